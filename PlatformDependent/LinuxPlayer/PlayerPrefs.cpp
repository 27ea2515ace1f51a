#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <variant>

namespace Velto {

namespace {

// File form: a header line, then one line per key in key order:
//   i <key> <decimal integer>
//   f <key> <floating-point number>
//   s <key> <text>
// Keys and texts escape '\', space, tab, CR and LF so that every entry is one line.
constexpr std::string_view kHeader = "VeltoPlayerPrefs 1";

using PrefValue = std::variant<int64_t, double, std::string>;
using PrefTable = std::map<std::string, PrefValue, std::less<>>;

struct PrefsStore {
    PrefTable values;
    bool loaded = false;
    bool dirty = false;
    std::optional<std::string> pathOverride;
    PlayerPrefsWriteHook midWriteHook = nullptr;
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

PrefTable Parse(const std::string& text, const std::string& path)
{
    PrefTable values;
    std::string_view rest(text);
    const size_t headerEnd = rest.find('\n');
    if (rest.substr(0, headerEnd) != kHeader) {
        VELTO_ERROR("Preferences file '%s' is not a preferences file; starting with no preferences", path.c_str());
        return values;
    }
    rest.remove_prefix(headerEnd + 1);
    int skipped = 0;
    while (!rest.empty()) {
        const size_t lineEnd = rest.find('\n');
        const std::string_view line = rest.substr(0, lineEnd);
        if (!line.empty() && !ParseLine(line, values))
            ++skipped;
        if (lineEnd == std::string_view::npos)
            break;
        rest.remove_prefix(lineEnd + 1);
    }
    if (skipped != 0)
        VELTO_ERROR("Preferences file '%s' has %d unreadable entries; they were skipped", path.c_str(), skipped);
    return values;
}

std::string DefaultPath()
{
    const std::string folder = GetPreferencesFolderPath();
    if (folder.empty())
        return std::string();
    return AppendPathComponent(folder, std::string(program_invocation_short_name) + ".prefs");
}

PrefTable& LoadedValues()
{
    PrefsStore& store = Store();
    if (store.loaded)
        return store.values;
    store.loaded = true;
    store.dirty = false;
    store.values.clear();
    const std::string path = GetPlayerPrefsPath();
    if (path.empty() || !RegularFileExists(path))
        return store.values;
    std::string text;
    if (!ReadFileToString(text, path)) {
        VELTO_ERROR("Failed to read preferences from '%s': %s", path.c_str(), std::strerror(errno));
        return store.values;
    }
    store.values = Parse(text, path);
    return store.values;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes the text to a new file beside the path, makes it durable, then
// renames it over the path, so that readers see the old file or the new one
// whole. On failure errno tells why and the old file is untouched.
bool ReplaceFileAtomically(const std::string& path, const std::string& text, PlayerPrefsWriteHook midWriteHook)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const size_t half = text.size() / 2;
    bool ok = WriteAll(fd, text.data(), half);
    if (ok && midWriteHook != nullptr)
        midWriteHook();
    ok = ok && WriteAll(fd, text.data() + half, text.size() - half);
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int failure = errno != 0 ? errno : savedErrno;
        ::unlink(temporary.c_str());
        errno = failure;
        return false;
    }
    // The rename itself is durable once the folder is.
    const int folder = ::open(PathParentDirectory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    LoadedValues()[key] = PrefValue(static_cast<int64_t>(value));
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
    if (LoadedValues().erase(key) != 0)
        Store().dirty = true;
}

bool SavePlayerPrefs()
{
    PrefsStore& store = Store();
    if (!store.loaded || !store.dirty)
        return true;
    const std::string path = GetPlayerPrefsPath();
    if (path.empty()) {
        VELTO_ERROR("Failed to save preferences: there is no preferences folder (no home folder)");
        return false;
    }
    const std::string folder = PathParentDirectory(path);
    errno = 0;
    if (!MakeDirectoryPath(folder)) {
        VELTO_ERROR("Failed to save preferences: cannot create the folder '%s': %s", folder.c_str(),
                    std::strerror(errno));
        return false;
    }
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
}

void SetPlayerPrefsMidWriteHook(PlayerPrefsWriteHook hook)
{
    Store().midWriteHook = hook;
}

} // namespace Velto
