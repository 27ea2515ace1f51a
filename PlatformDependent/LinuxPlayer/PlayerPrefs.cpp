#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"

#include "PlatformDependent/LinuxPlayer/BackgroundSaver.h"
#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Utilities/AtomicFileWrite.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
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
#include <mutex>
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
// writes it anew; so is a file past kLargestPlayerPrefsFile, which is not
// read at all. A save keeps the file's mode and, for a symbolic link,
// replaces the link's target when that is a regular file; anything else (a
// device node, a FIFO, a folder) is refused and left as it is.
constexpr std::string_view kHeader = "VeltoPlayerPrefs 1";

using PrefValue = std::variant<int64_t, double, std::string>;
using PrefTable = std::map<std::string, PrefValue, std::less<>>;

bool WriteStore(std::string& outError);

struct PrefsStore {
    // Guards the fields below it: the store's calls take it on the main
    // thread, a save in the background while it takes its snapshot.
    std::mutex mutex;
    PrefTable values;
    bool loaded = false;
    // The file the values were read from, which saves write.
    std::string path;
    // The file on disk holds what could not be read: the next save moves it
    // aside first rather than overwrite it.
    bool keepUnreadFile = false;
    std::optional<std::string> pathOverride;

    std::atomic<PlayerPrefsWriteHook> midWriteHook{nullptr};
    std::atomic<bool> trace{false};
    BackgroundSaver saver{&WriteStore};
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

// The store's values, read from its file at the first call; with the store's
// mutex held.
PrefTable& LoadedValues(PrefsStore& store)
{
    if (store.loaded)
        return store.values;
    store.loaded = true;
    store.keepUnreadFile = false;
    store.values.clear();
    store.path = store.pathOverride ? *store.pathOverride : DefaultPath();
    const std::string& path = store.path;
    if (path.empty())
        return store.values;
    RemoveStaleSaveFiles(ResolveLinks(path));
    if (!RegularFileExists(path))
        return store.values;
    const int64_t length = GetFileLength(path);
    if (length > kLargestPlayerPrefsFile) {
        VELTO_ERROR("Preferences file '%s' is too large to be a preferences file (%lld bytes); starting with no "
                    "preferences, and the file is kept",
                    path.c_str(), static_cast<long long>(length));
        store.keepUnreadFile = true;
        return store.values;
    }
    std::string text;
    if (!ReadFileToString(text, path)) {
        VELTO_ERROR("Failed to read preferences from '%s': %s", path.c_str(), std::strerror(errno));
        store.keepUnreadFile = true;
        return store.values;
    }
    store.keepUnreadFile = !Parse(text, path, store.values);
    return store.values;
}

// Moves the unread file aside (MoveFileAside) and reports both paths; false
// with the reason when it cannot be moved.
bool MoveUnreadFileAside(const std::string& file, std::string& outError)
{
    std::string aside;
    if (MoveFileAside(file, aside)) {
        VELTO_ERROR("Preferences file '%s' could not be read whole; it was moved to '%s' and a new file is written",
                    file.c_str(), aside.c_str());
        return true;
    }
    outError = FormatString("Failed to save preferences: the unreadable file '%s' could not be moved aside to '%s': %s",
                            file.c_str(), aside.c_str(), std::strerror(errno));
    return false;
}

// The store's write (BackgroundSaver::WriteFunction): a snapshot of the
// values, written whole over the file.
bool WriteStore(std::string& outError)
{
    PrefsStore& store = Store();
    std::string givenPath;
    std::string text;
    bool moveAside = false;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        if (!store.loaded)
            return true;
        givenPath = store.path;
        text = Serialize(store.values);
        moveAside = store.keepUnreadFile;
    }
    if (givenPath.empty()) {
        outError = "Failed to save preferences: there is no preferences folder (no home folder)";
        return false;
    }
    // Through a symbolic link, its target is replaced, and only a regular one.
    const std::string path = ResolveLinks(givenPath);
    RemoveStaleSaveFiles(path);
    const std::string folder = PathParentDirectory(path);
    errno = 0;
    if (!MakeDirectoryPath(folder)) {
        outError = FormatString("Failed to save preferences: cannot create the folder '%s': %s", folder.c_str(),
                                std::strerror(errno));
        return false;
    }
    if (!IsReplaceableFile(path)) {
        outError =
            FormatString("Failed to save preferences: '%s' is not a regular file; it is left as it is", path.c_str());
        return false;
    }
    if (moveAside && ::access(path.c_str(), F_OK) == 0 && !MoveUnreadFileAside(path, outError))
        return false;
    if (moveAside) {
        // The file is out of the way: later saves replace the new one.
        std::lock_guard<std::mutex> lock(store.mutex);
        store.keepUnreadFile = false;
    }
    errno = 0;
    if (!ReplaceFileAtomically(path, text, store.midWriteHook.load())) {
        outError = FormatString("Failed to save preferences to '%s': %s; the previous values stay on disk",
                                path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    PrefsStore& store = Store();
    if (store.trace.load())
        ConsolePrintf("PlayerPrefs: SetInt \"%s\" %d\n", key.c_str(), value);
    // Storing the value a key already holds changes nothing to save, as
    // deleting a missing key does: a save then skips the rewrite and its
    // disk flushes. A file that could not be read is still set aside and
    // written anew.
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        PrefTable& values = LoadedValues(store);
        const PrefValue stored(static_cast<int64_t>(value));
        const auto [entry, added] = values.try_emplace(key, stored);
        if (!added && entry->second == stored && !store.keepUnreadFile)
            return true;
        entry->second = stored;
    }
    store.saver.MarkChanged();
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    PrefsStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    const PrefTable& values = LoadedValues(store);
    const auto found = values.find(key);
    if (found == values.end())
        return defaultValue;
    if (const int64_t* integer = std::get_if<int64_t>(&found->second))
        return static_cast<int>(*integer);
    return defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    PrefsStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    const PrefTable& values = LoadedValues(store);
    return values.find(key) != values.end();
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    PrefsStore& store = Store();
    if (store.trace.load())
        ConsolePrintf("PlayerPrefs: DeleteKey \"%s\"\n", key.c_str());
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        if (LoadedValues(store).erase(key) == 0)
            return;
    }
    store.saver.MarkChanged();
}

bool SavePlayerPrefs()
{
    return Store().saver.SaveNow();
}

void SetPlayerPrefsBackgroundSaves(bool on)
{
    Store().saver.SetBackgroundSaves(on);
}

std::string GetPlayerPrefsPath()
{
    PrefsStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.pathOverride ? *store.pathOverride : DefaultPath();
}

void SetPlayerPrefsPath(const char* path)
{
    PrefsStore& store = Store();
    store.saver.Forget([&] {
        std::lock_guard<std::mutex> lock(store.mutex);
        if (path != nullptr)
            store.pathOverride = path;
        else
            store.pathOverride.reset();
        store.values.clear();
        store.loaded = false;
        store.path.clear();
        store.keepUnreadFile = false;
    });
}

void SetPlayerPrefsMidWriteHook(PlayerPrefsWriteHook hook)
{
    Store().midWriteHook.store(hook);
}

void SetPlayerPrefsTrace(bool on)
{
    Store().trace.store(on);
}

} // namespace Velto
