/*
 * Checks the layer table of LayerOrder.h against the source tree and the build. PlaceHolds matches
 * a place either as a folder prefix or as a path's stem, LibraryOf picks the longest place that
 * holds a path, and LibraryIndex turns that place's library name into a layer position, where a
 * lower index is a lower layer. EngineIncludes gathers the quoted includes of every source file
 * under the engine's top folders. ReadLibrarySources and ReadLibraryLinks parse the files the
 * build writes. The tests require each built file to sit in the library its place names, each
 * engine folder to have a place, and no include or link to reach a higher layer, and they pin the
 * path rules with worked cases.
 */
#include "Runtime/Layers/LayerOrder.h"
#include "Support/TestPaths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Velto;

namespace {

namespace fs = std::filesystem;

// The top folders the include scan walks; EngineFolder also treats only paths under these as
// engine paths.
constexpr const char* kEngineTops[] = {"Runtime", "PlatformDependent", "External"};

// One quoted include, kept with its 1-based line so a failure can point at file:line.
struct QuotedInclude {
    std::string file;       // "Runtime/Misc/Player.cpp", from the source root
    int line;
    std::string included;   // as written between the quotes
};

// "Runtime/Misc/Sub/X.h" and "Runtime/Misc/X.h" are both in "Runtime/Misc";
// a path outside the engine's top folders (or a bare name) has no folder.
std::string EngineFolder(const std::string& path)
{
    // Worked example: for "Runtime/Misc/Sub/X.h", first is 7 and the top "Runtime" is an engine
    // top, second is 12, and the result is "Runtime/Misc". "Runtime/Loose.h" has no second slash,
    // so it yields an empty folder.
    const size_t first = path.find('/');
    if (first == std::string::npos)
        return {};
    const std::string top = path.substr(0, first);
    if (std::find(std::begin(kEngineTops), std::end(kEngineTops), top) == std::end(kEngineTops))
        return {};
    const size_t second = path.find('/', first + 1);
    return second == std::string::npos ? std::string() : path.substr(0, second);
}

// The index of a library in the table, none for a name missing from it.
std::optional<size_t> LibraryIndex(std::string_view library)
{
    // A linear scan. The position found is the layer, so kLibraries must stay in bottom-up order
    // for every comparison below.
    for (size_t i = 0; i < std::size(LayerOrder::kLibraries); ++i)
        if (LayerOrder::kLibraries[i] == library)
            return i;
    return std::nullopt;
}

// Holds a path either as a folder or as a file without its extension. The folder test needs a '/'
// right after the place, so "Runtime/Audio/Kit" does not hold "Runtime/Audio/KitLike.h".
bool PlaceHolds(std::string_view place, const std::string& path)
{
    if (path.size() > place.size() && path.compare(0, place.size(), place) == 0 && path[place.size()] == '/')
        return true;
    // A dot counts only after the last slash, so a dot in a folder name is never stripped.
    // "Runtime/GfxDevice/RecordingGfxDevice.h" gives the stem
    // "Runtime/GfxDevice/RecordingGfxDevice", which equals that place.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
        ? path.substr(0, dot)
        : path;
    return stem == place;
}

// The layer index of the library a file builds into (or, for a header, the
// library whose place holds it); none outside every place of the table.
std::optional<size_t> LibraryOf(const std::string& path)
{
    // The longest holding place wins, and a tie keeps the earlier entry. For
    // "Runtime/Misc/PreloadManager.h", "Runtime/Misc" holds it as a folder and
    // "Runtime/Misc/PreloadManager" holds it by stem; the longer one gives velto_loading. A place
    // naming a library outside kLibraries yields none here.
    const LayerOrder::Place* best = nullptr;
    for (const LayerOrder::Place& place : LayerOrder::kPlaces)
        if (PlaceHolds(place.path, path) && (best == nullptr || place.path.size() > best->path.size()))
            best = &place;
    return best != nullptr ? LibraryIndex(best->library) : std::nullopt;
}

bool IsSourceFile(const fs::path& p)
{
    const std::string ext = p.extension().string();
    // Extensions compare case-sensitively, and files with other extensions are never scanned.
    return ext == ".h" || ext == ".cpp" || ext == ".inl" || ext == ".c" || ext == ".hpp";
}

std::vector<QuotedInclude> ReadIncludes(const fs::path& root, const fs::path& file)
{
    // Only quoted includes are captured; an angle-bracket include never matches. The regex is
    // static, so it is compiled once for all files.
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<QuotedInclude> result;
    std::ifstream in(file);
    std::string text;
    std::smatch match;
    for (int line = 1; std::getline(in, text); ++line)
        if (std::regex_search(text, match, include))
            result.push_back({fs::relative(file, root).generic_string(), line, match[1]});
    return result;
}

std::vector<QuotedInclude> EngineIncludes(const fs::path& root)
{
    std::vector<QuotedInclude> result;
    // The directory iterator throws if a top folder is missing under the root, which fails the
    // calling test.
    for (const char* top : kEngineTops)
        for (const auto& entry : fs::recursive_directory_iterator(root / top))
            if (entry.is_regular_file() && IsSourceFile(entry.path()))
                for (QuotedInclude& inc : ReadIncludes(root, entry.path()))
                    result.push_back(std::move(inc));
    // Sorts by file, then line, so failures come out in the same order whatever order the
    // directories are walked in.
    std::sort(result.begin(), result.end(), [](const QuotedInclude& a, const QuotedInclude& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return result;
}

// The build's links of each library ("name: linked linked ..." per line).
std::map<std::string, std::vector<std::string>> ReadLibraryLinks(const std::string& path)
{
    // A line without a colon is skipped. A name that appears on several lines keeps appending to
    // one list. A missing file yields an empty map, so the links test then fails for every
    // library.
    std::map<std::string, std::vector<std::string>> result;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        const size_t colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        std::vector<std::string>& links = result[text.substr(0, colon)];
        std::istringstream words(text.substr(colon + 1));
        for (std::string word; words >> word;)
            links.push_back(word);
    }
    return result;
}

// The build's sources of each library, from the source root, without the
// files it generates ("name: folder|source|source ..." per line; relative
// sources are relative to the folder).
std::map<std::string, std::vector<std::string>> ReadLibrarySources(const std::string& path)
{
    // Both roots are made canonical so the relative checks below compare real paths rather than
    // spellings.
    const fs::path root = fs::weakly_canonical(VELTO_SOURCE_DIR);
    const fs::path build = fs::weakly_canonical(VELTO_BINARY_DIR);
    std::map<std::string, std::vector<std::string>> result;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        // This format splits on ": ", unlike the links file, which splits on ':' alone.
        const size_t colon = text.find(": ");
        if (colon == std::string::npos)
            continue;
        std::vector<std::string>& sources = result[text.substr(0, colon)];
        std::istringstream fields(text.substr(colon + 2));
        std::string folder;
        // The first '|' field is the folder. An absolute source replaces it entirely when joined
        // with operator/.
        std::getline(fields, folder, '|');
        for (std::string source; std::getline(fields, source, '|');) {
            // Empty fields, such as the one after a trailing '|', are skipped.
            if (source.empty())
                continue;
            const fs::path file = fs::weakly_canonical(fs::path(folder) / source);
            const std::string relative = fs::relative(file, root).generic_string();
            // Relative to the root, a leading ".." means outside the source tree. Relative to the
            // build, no leading ".." means inside the build folder. Either one drops the file.
            if (relative.rfind("..", 0) == 0 || fs::relative(file, build).generic_string().rfind("..", 0) != 0)
                continue;   // outside the source tree, or generated into the build folder
            sources.push_back(relative);
        }
    }
    return result;
}

} // namespace

TEST(LayerOrderTests, EveryFileBuildsIntoTheLibraryItsPlaceNames)
{
    const std::map<std::string, std::vector<std::string>> sources = ReadLibrarySources(VELTO_LIBRARY_SOURCES_FILE);
    size_t checked = 0;
    // The loop runs over the table, so a library the build names but the table does not is never
    // checked here.
    for (const std::string_view library : LayerOrder::kLibraries) {
        const auto found = sources.find(std::string(library));
        if (found == sources.end()) {
            ADD_FAILURE() << library << " has no sources line in " << VELTO_LIBRARY_SOURCES_FILE;
            continue;
        }
        for (const std::string& file : found->second) {
            ++checked;
            // LibraryOf is asked for the library the file's place names; it is compared by name
            // with the library the build put it in.
            const std::optional<size_t> place = LibraryOf(file);
            if (!place)
                ADD_FAILURE() << file << " builds into " << library << " but no place of the layer table holds it";
            else if (LayerOrder::kLibraries[*place] != library)
                ADD_FAILURE() << file << " builds into " << library << " but the layer table places it in "
                              << LayerOrder::kLibraries[*place];
        }
    }
    // A sources file whose lines survive the filters with almost nothing would otherwise pass with
    // little or nothing checked.
    EXPECT_GT(checked, 100u) << "the build's sources were not read";
}

TEST(LayerOrderTests, EveryEngineFolderHasALibrary)
{
    std::set<std::string> missing;
    // Both the including file and the included path are tried. An included path counts only when
    // written from the source root under an engine top; a bare name has no folder and is skipped.
    for (const QuotedInclude& inc : EngineIncludes(VELTO_SOURCE_DIR))
        for (const std::string& path : {inc.file, inc.included})
            if (!EngineFolder(path).empty() && !LibraryOf(path))
                missing.insert(EngineFolder(path));
    for (const std::string& folder : missing)
        ADD_FAILURE() << folder << " is not in the layer table (tests/Runtime/Layers/LayerOrder.h)";
}

TEST(LayerOrderTests, EveryPlaceNamesALibraryOfTheTable)
{
    // A place naming a library outside the table would make LibraryOf return none for its files,
    // hiding them from every other test.
    for (const LayerOrder::Place& place : LayerOrder::kPlaces)
        EXPECT_TRUE(LibraryIndex(place.library)) << place.path << " names " << place.library;
}

TEST(LayerOrderTests, NoFileIncludesALibraryAboveItsOwn)
{
    for (const QuotedInclude& inc : EngineIncludes(VELTO_SOURCE_DIR)) {
        const std::optional<size_t> from = LibraryOf(inc.file);
        const std::optional<size_t> to = LibraryOf(inc.included);
        // Includes within a layer or downward pass, and so does an include where either side has
        // no library. Example: a velto_misc file (index 18) may include
        // Runtime/Misc/PreloadManager.h (velto_loading, 17), but not the other way round.
        if (!from || !to || *to <= *from)
            continue;
        ADD_FAILURE() << inc.file << ":" << inc.line << " includes \"" << inc.included << "\": "
                      << LayerOrder::kLibraries[*from] << " lies below " << LayerOrder::kLibraries[*to]
                      << "; declare an interface below and install its implementation from above";
    }
}

TEST(LayerOrderTests, EveryLibraryOfTheTableIsBuiltAndLinksOnlyLibrariesBelowIt)
{
    const std::map<std::string, std::vector<std::string>> links = ReadLibraryLinks(VELTO_LIBRARY_LINKS_FILE);
    // i is the layer of the library being checked.
    for (size_t i = 0; i < std::size(LayerOrder::kLibraries); ++i) {
        const std::string library(LayerOrder::kLibraries[i]);
        const auto found = links.find(library);
        if (found == links.end()) {
            ADD_FAILURE() << library << " has no links line in " << VELTO_LIBRARY_LINKS_FILE
                          << " (tests/Runtime/Layers/CMakeLists.txt lists the libraries)";
            continue;
        }
        for (const std::string& linked : found->second) {
            // Links to libraries outside the table give none and are ignored. A self-link fails,
            // since its index equals i.
            const std::optional<size_t> to = LibraryIndex(linked);
            if (to && *to >= i)
                ADD_FAILURE() << library << " links " << linked << ", which does not lie below it";
        }
    }
}

TEST(LayerOrderTests, FoldersAreNamedByTheirFirstTwoPathParts)
{
    // Each path with the folder EngineFolder must give; an empty string means no folder.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"Runtime/Misc/Player.cpp", "Runtime/Misc"},
        {"Runtime/GfxDevice/opengles20/GfxDeviceGLES20.cpp", "Runtime/GfxDevice"},
        {"PlatformDependent/LinuxPlayer/TouchInput.h", "PlatformDependent/LinuxPlayer"},
        {"External/shadertext/Library/pass.h", "External/shadertext"},
        {"Runtime/Mono/MonoTypes.h", "Runtime/Mono"},
        {"tests/Support/ManualClock.h", ""},
        {"MonoTypes.h", ""},
        {"Runtime/Loose.h", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineFolder(c.path), c.folder) << c.path;
}

TEST(LayerOrderTests, TheLongestPlaceDecidesAFilesLibrary)
{
    // The cases pin the longest-place rule. "PreloadManagerLike.h" shows that a stem must equal a
    // place exactly, not just start with it, and "RecordingGfxDeviceTypes.h" falls back to its
    // folder's place.
    const struct {
        const char* path;
        const char* library;   // "" none
    } cases[] = {
        {"Runtime/Misc/Player.cpp", "velto_misc"},
        {"Runtime/Misc/PreloadManager.h", "velto_loading"},
        {"Runtime/Misc/SaveAndLoadHelper.cpp", "velto_loading"},
        {"Runtime/Misc/PreloadManagerLike.h", "velto_misc"},
        {"Runtime/Misc/GameObjectUtility.cpp", "velto_misc_core"},
        {"Runtime/Audio/AudioManager.h", "velto_audio"},
        {"Runtime/Audio/Kit/Mixer.cpp", "velto_audio_kit"},
        {"Runtime/Audio/KitLike.h", "velto_audio"},
        {"Runtime/GfxDevice/opengles20/GfxDeviceGLES20.cpp", "velto_gfxdevice"},
        {"Runtime/GfxDevice/RecordingGfxDevice.cpp", "velto_recording_device"},
        {"Runtime/GfxDevice/RecordingGfxDevice.h", "velto_recording_device"},
        {"Runtime/GfxDevice/RecordingGfxDeviceTypes.h", "velto_gfxdevice"},
        {"External/shadertext/Library/pass.h", "velto_shadertext"},
        {"PlatformDependent/LinuxPlayer/TouchInput.h", "velto_linuxplayer"},
        {"Runtime/Unknown/X.h", ""},
        {"tests/Support/ManualClock.h", ""},
        {"MonoTypes.h", ""},
    };
    for (const auto& c : cases) {
        const std::optional<size_t> library = LibraryOf(c.path);
        // No library is turned into "" so it compares with the table's empty expectations.
        EXPECT_EQ(library ? std::string(LayerOrder::kLibraries[*library]) : std::string(), c.library) << c.path;
    }
}
