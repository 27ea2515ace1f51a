#include "Runtime/Layers/LayerOrder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace Velto;

namespace {

namespace fs = std::filesystem;

struct QuotedInclude {
    std::string file;       // "Runtime/Misc/Player.cpp", from the source root
    int line;
    std::string included;   // as written between the quotes
};

// "Runtime/Misc/Sub/X.h" and "Runtime/Misc/X.h" are both in "Runtime/Misc";
// a path outside Runtime/ and PlatformDependent/ (or a bare name) has no folder.
std::string EngineFolder(const std::string& path)
{
    const size_t first = path.find('/');
    if (first == std::string::npos)
        return {};
    const std::string top = path.substr(0, first);
    if (top != "Runtime" && top != "PlatformDependent")
        return {};
    const size_t second = path.find('/', first + 1);
    return second == std::string::npos ? std::string() : path.substr(0, second);
}

// The layer index of a folder, none for a folder missing from the table.
std::optional<size_t> LayerOf(const std::string& folder)
{
    for (size_t i = 0; i < std::size(LayerOrder::kLayers); ++i)
        for (std::string_view f : LayerOrder::kLayers[i].folders)
            if (!f.empty() && f == folder)
                return i;
    return std::nullopt;
}

bool IsSourceFile(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".inl" || ext == ".c" || ext == ".hpp";
}

std::vector<QuotedInclude> ReadIncludes(const fs::path& root, const fs::path& file)
{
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
    for (const char* top : {"Runtime", "PlatformDependent"})
        for (const auto& entry : fs::recursive_directory_iterator(root / top))
            if (entry.is_regular_file() && IsSourceFile(entry.path()))
                for (QuotedInclude& inc : ReadIncludes(root, entry.path()))
                    result.push_back(std::move(inc));
    std::sort(result.begin(), result.end(), [](const QuotedInclude& a, const QuotedInclude& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return result;
}

} // namespace

TEST(LayerOrderTests, EveryEngineFolderHasALayer)
{
    std::set<std::string> missing;
    for (const QuotedInclude& inc : EngineIncludes(VELTO_SOURCE_DIR))
        for (const std::string& folder : {EngineFolder(inc.file), EngineFolder(inc.included)})
            if (!folder.empty() && !LayerOf(folder))
                missing.insert(folder);
    for (const std::string& folder : missing)
        ADD_FAILURE() << folder << " is not in the layer table (tests/Runtime/Layers/LayerOrder.h)";
}

TEST(LayerOrderTests, NoFileIncludesALayerAboveItsOwn)
{
    for (const QuotedInclude& inc : EngineIncludes(VELTO_SOURCE_DIR)) {
        const std::optional<size_t> from = LayerOf(EngineFolder(inc.file));
        const std::optional<size_t> to = LayerOf(EngineFolder(inc.included));
        if (!from || !to || *to <= *from)
            continue;
        ADD_FAILURE() << inc.file << ":" << inc.line << " includes \"" << inc.included << "\": "
                      << EngineFolder(inc.file) << " (" << LayerOrder::kLayers[*from].library << ") lies below "
                      << EngineFolder(inc.included) << " (" << LayerOrder::kLayers[*to].library
                      << "); declare an interface below and install its implementation from above";
    }
}

TEST(LayerOrderTests, FoldersAreNamedByTheirFirstTwoPathParts)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"Runtime/Misc/Player.cpp", "Runtime/Misc"},
        {"Runtime/GfxDevice/opengles20/GfxDeviceGLES20.cpp", "Runtime/GfxDevice"},
        {"PlatformDependent/LinuxPlayer/TouchInput.h", "PlatformDependent/LinuxPlayer"},
        {"Runtime/Mono/MonoTypes.h", "Runtime/Mono"},
        {"tests/Support/ManualClock.h", ""},
        {"MonoTypes.h", ""},
        {"Runtime/Loose.h", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineFolder(c.path), c.folder) << c.path;
}
