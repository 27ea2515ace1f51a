#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Utilities/AtomicFileWrite.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace Velto {

namespace {

// File form: a header line, then one line per key in key order:
//   i <key> <decimal integer>
//   f <key> <floating-point number>
//   s <key> <text>
// Keys and texts escape '\', space, tab, CR and LF so that every entry is one
// line; lines may end in LF or CRLF (a file edited by hand). A file that could
// not be read whole is moved aside ("<file>.corrupt") before the next save
// writes it anew. A save keeps the file's mode and, for a symbolic link,
// replaces the link's target when that is a regular file; anything else (a
// device node, a FIFO, a folder) is refused and left as it is.
constexpr std::string_view kHeader = "VeltoPlayerPrefs 1";

using PrefValue = std::variant<int64_t, double, std::string>;
using PrefTable = std::map<std::string, PrefValue, std::less<>>;

struct PrefsStore {
    PrefTable values;
    bool loaded = false;
    bool dirty = false;
    // The file on disk holds what could not be read: the next save moves it
    // aside first rather than overwrite it.
    bool keepUnreadFile = false;
    std::optional<std::string> pathOverride;
    PlayerPrefsWriteHook midWriteHook = nullptr;
    bool trace = false;
};

PrefsStore& Store()
{
    static PrefsStore store;
    return store;
}

void Escape(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ' ': out += "\\s"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c; break;
        }
    }
}

std::optional<std::string> Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 's': out += ' '; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::string Serialize(const PrefTable& values)
{
    std::string text(kHeader);
    text += '\n';
    for (const auto& [key, value] : values) {
        char number[64];
        if (const int64_t* integer = std::get_if<int64_t>(&value)) {
            text += "i ";
            Escape(text, key);
            std::snprintf(number, sizeof(number), " %" PRId64 "\n", *integer);
            text += number;
        } else if (const double* real = std::get_if<double>(&value)) {
            text += "f ";
            Escape(text, key);
            std::snprintf(number, sizeof(number), " %.17g\n", *real);
            text += number;
        } else {
            text += "s ";
            Escape(text, key);
            text += ' ';
            Escape(text, std::get<std::string>(value));
            text += '\n';
        }
    }
    return text;
}

std::optional<PrefValue> ParseValue(char kind, const std::string& text)
{
    const char* const begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (kind == 'i') {
        const long long value = std::strtoll(begin, &end, 10);
        if (end == begin || *end != '\0' || errno != 0)
            return std::nullopt;
        return PrefValue(static_cast<int64_t>(value));
    }
    if (kind == 'f') {
        const double value = std::strtod(begin, &end);
        if (end == begin || *end != '\0')
            return std::nullopt;
        return PrefValue(value);
    }
    if (kind == 's')
        return PrefValue(text);
    return std::nullopt;
}

// One entry line into the table; false when it is malformed.
bool ParseLine(std::string_view line, PrefTable& values)
{
    if (line.size() < 3 || line[1] != ' ')
        return false;
    const size_t keyEnd = line.find(' ', 2);
    if (keyEnd == std::string_view::npos)
        return false;
    const std::optional<std::string> key = Unescape(line.substr(2, keyEnd - 2));
    const std::optional<std::string> text = Unescape(line.substr(keyEnd + 1));
    if (!key || !text)
        return false;
    std::optional<PrefValue> value = ParseValue(line[0], *text);
    if (!value)
        return false;
    values[*key] = std::move(*value);
    return true;
}

// The next line of the text without its line break (LF or CRLF); false at the end.
bool NextLine(std::string_view& rest, std::string_view& outLine)
{
    if (rest.empty())
        return false;
    const size_t lineEnd = rest.find('\n');
    outLine = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
    // A raw CR is always escaped in entries: one at the end comes from CRLF line endings.
    if (!outLine.empty() && outLine.back() == '\r')
        outLine.remove_suffix(1);
    return true;
}

// The file's entries; false when any part of it could not be read (reported).
bool Parse(const std::string& text, const std::string& path, PrefTable& values)
{
    values.clear();
    std::string_view rest(text);
    std::string_view line;
    if (!NextLine(rest, line) || line != kHeader) {
        VELTO_ERROR("Preferences file '%s' is not a preferences file; starting with no preferences", path.c_str());
        return false;
    }
    int skipped = 0;
    while (NextLine(rest, line)) {
        if (!line.empty() && !ParseLine(line, values))
            ++skipped;
    }
    if (skipped != 0)
        VELTO_ERROR("Preferences file '%s' has %d unreadable entries; they were skipped", path.c_str(), skipped);
    return skipped == 0;
}

std::string DefaultPath()
{
    const std::string folder = GetPreferencesFolderPath();
    if (folder.empty())
        return std::string();
    return AppendPathComponent(folder, std::string(program_invocation_short_name) + ".prefs");
}

// The file a path names once symbolic links are followed (the path itself
// when it is no link). A save replaces that file, so the link stays a link.
std::string ResolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof(target) - 1);
        if (length < 0)
            return path;
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : AppendPathComponent(PathParentDirectory(path), target);
    }
    return path;
}

PrefTable& LoadedValues()
{
    PrefsStore& store = Store();
    if (store.loaded)
        return store.values;
    store.loaded = true;
    store.dirty = false;
    store.keepUnreadFile = false;
    store.values.clear();
    const std::string path = GetPlayerPrefsPath();
    if (path.empty())
        return store.values;
    RemoveStaleSaveFiles(ResolveLinks(path));
    if (!RegularFileExists(path))
        return store.values;
    std::string text;
    if (!ReadFileToString(text, path)) {
        VELTO_ERROR("Failed to read preferences from '%s': %s", path.c_str(), std::strerror(errno));
        store.keepUnreadFile = true;
        return store.values;
    }
    store.keepUnreadFile = !Parse(text, path, store.values);
    return store.values;
}

// Renames the file to the first free name of "<file>.corrupt", "<file>.corrupt.1", ...
// and reports both paths; false (reported) when it cannot be moved.
bool MoveUnreadFileAside(const std::string& file)
{
    std::string aside = file + ".corrupt";
    for (int i = 1; ::access(aside.c_str(), F_OK) == 0; ++i)
        aside = file + ".corrupt." + std::to_string(i);
    if (::rename(file.c_str(), aside.c_str()) == 0) {
        VELTO_ERROR("Preferences file '%s' could not be read whole; it was moved to '%s' and a new file is written",
                    file.c_str(), aside.c_str());
        return true;
    }
    VELTO_ERROR("Failed to save preferences: the unreadable file '%s' could not be moved aside to '%s': %s",
                file.c_str(), aside.c_str(), std::strerror(errno));
    return false;
}

} // namespace

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    if (Store().trace)
        ConsolePrintf("PlayerPrefs: SetInt \"%s\" %d\n", key.c_str(), value);
    // Storing the value a key already holds changes nothing to save, as
    // deleting a missing key does: a save then skips the rewrite and its
    // disk flushes. A file that could not be read is still set aside and
    // written anew.
    PrefTable& values = LoadedValues();
    const PrefValue stored(static_cast<int64_t>(value));
    const auto [entry, added] = values.try_emplace(key, stored);
    if (!added && entry->second == stored && !Store().keepUnreadFile)
        return true;
    entry->second = stored;
    Store().dirty = true;
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    const PrefTable& values = LoadedValues();
    const auto found = values.find(key);
    if (found == values.end())
        return defaultValue;
    if (const int64_t* integer = std::get_if<int64_t>(&found->second))
        return static_cast<int>(*integer);
    return defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    const PrefTable& values = LoadedValues();
    return values.find(key) != values.end();
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    if (Store().trace)
        ConsolePrintf("PlayerPrefs: DeleteKey \"%s\"\n", key.c_str());
    if (LoadedValues().erase(key) != 0)
        Store().dirty = true;
}

bool SavePlayerPrefs()
{
    PrefsStore& store = Store();
    if (!store.loaded || !store.dirty)
        return true;
    const std::string givenPath = GetPlayerPrefsPath();
    if (givenPath.empty()) {
        VELTO_ERROR("Failed to save preferences: there is no preferences folder (no home folder)");
        return false;
    }
    // Through a symbolic link, its target is replaced, and only a regular one.
    const std::string path = ResolveLinks(givenPath);
    RemoveStaleSaveFiles(path);
    const std::string folder = PathParentDirectory(path);
    errno = 0;
    if (!MakeDirectoryPath(folder)) {
        VELTO_ERROR("Failed to save preferences: cannot create the folder '%s': %s", folder.c_str(),
                    std::strerror(errno));
        return false;
    }
    if (!IsReplaceableFile(path)) {
        VELTO_ERROR("Failed to save preferences: '%s' is not a regular file; it is left as it is", path.c_str());
        return false;
    }
    if (store.keepUnreadFile && ::access(path.c_str(), F_OK) == 0) {
        if (!MoveUnreadFileAside(path))
            return false;
    }
    store.keepUnreadFile = false;
    errno = 0;
    if (!ReplaceFileAtomically(path, Serialize(store.values), store.midWriteHook)) {
        VELTO_ERROR("Failed to save preferences to '%s': %s; the previous values stay on disk", path.c_str(),
                    std::strerror(errno));
        return false;
    }
    store.dirty = false;
    return true;
}

std::string GetPlayerPrefsPath()
{
    const PrefsStore& store = Store();
    return store.pathOverride ? *store.pathOverride : DefaultPath();
}

void SetPlayerPrefsPath(const char* path)
{
    PrefsStore& store = Store();
    if (path != nullptr)
        store.pathOverride = path;
    else
        store.pathOverride.reset();
    store.values.clear();
    store.loaded = false;
    store.dirty = false;
    store.keepUnreadFile = false;
}

void SetPlayerPrefsMidWriteHook(PlayerPrefsWriteHook hook)
{
    Store().midWriteHook = hook;
}

void SetPlayerPrefsTrace(bool on)
{
    Store().trace = on;
}

} // namespace Velto
