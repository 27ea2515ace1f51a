#include "Runtime/Utilities/AtomicFileWrite.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Velto {

namespace {

// A temporary file untouched this long belongs to no save: a save writes its
// file at once.
constexpr time_t kAbandonedSaveSeconds = 60 * 60;

// Temporary files of a save are named "<file name>.save-<process ID>-XXXXXX"
// beside the file.
constexpr std::string_view kSaveMarker = ".save-";

std::string TemporaryPrefix(const std::string& file)
{
    return PathLastComponent(file) + std::string(kSaveMarker);
}

// The name of the file a save's temporary file belongs to, and the process
// that wrote it; false when the name is not a save's temporary file.
bool ParseTemporaryName(std::string_view name, std::string_view& outFileName, pid_t& outOwner)
{
    const size_t marker = name.rfind(kSaveMarker);
    if (marker == 0 || marker == std::string_view::npos)
        return false;
    const std::string_view rest = name.substr(marker + kSaveMarker.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6)
        return false;
    const std::string digits(rest.substr(0, dash));
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return false;
    outFileName = name.substr(0, marker);
    outOwner = static_cast<pid_t>(std::stol(digits));
    return true;
}

// Whether no save writes the temporary file any more.
bool IsStaleTemporary(const std::string& path, pid_t owner)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
        return true;
    return ::time(nullptr) - status.st_mtime > kAbandonedSaveSeconds;
}

// Removes the stale temporary files of the folder that belong to a file the
// test accepts.
void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& belongs)
{
    const std::string directoryPath = folder.empty() ? std::string(".") : folder;
    DIR* const directory = ::opendir(directoryPath.c_str());
    if (directory == nullptr)
        return;
    std::vector<std::pair<std::string, pid_t>> temporaries;
    while (const dirent* entry = ::readdir(directory)) {
        std::string_view fileName;
        pid_t owner = 0;
        if (ParseTemporaryName(entry->d_name, fileName, owner) && belongs(fileName))
            temporaries.emplace_back(entry->d_name, owner);
    }
    ::closedir(directory);
    for (const auto& [name, owner] : temporaries) {
        const std::string path = AppendPathComponent(directoryPath, name);
        if (IsStaleTemporary(path, owner))
            ::unlink(path.c_str());
    }
}

} // namespace

void RemoveStaleSaveFiles(const std::string& file)
{
    const std::string fileName = PathLastComponent(file);
    RemoveStaleTemporaries(PathParentDirectory(file), [&](std::string_view name) { return name == fileName; });
}

void RemoveStaleSaveFilesInFolder(const std::string& folder, std::string_view fileNameSuffix)
{
    RemoveStaleTemporaries(folder, [&](std::string_view name) {
        return name.size() > fileNameSuffix.size() && name.ends_with(fileNameSuffix);
    });
}

bool MoveFileAside(const std::string& file, std::string& outAside)
{
    outAside = file + ".corrupt";
    for (int i = 1; ::access(outAside.c_str(), F_OK) == 0; ++i)
        outAside = file + ".corrupt." + std::to_string(i);
    return ::rename(file.c_str(), outAside.c_str()) == 0;
}

bool IsReplaceableFile(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return S_ISREG(status.st_mode);
    return errno == ENOENT;
}

namespace {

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

} // namespace

bool ReplaceFileAtomically(const std::string& path, const std::string& text, SaveWriteHook midWriteHook)
{
    if (!IsReplaceableFile(path)) {
        errno = EINVAL;
        return false;
    }
    std::string temporary =
        AppendPathComponent(PathParentDirectory(path), TemporaryPrefix(path) + std::to_string(::getpid()) + "-XXXXXX");
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    struct stat existing;
    bool ok = true;
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    const size_t half = text.size() / 2;
    ok = ok && WriteAll(fd, text.data(), half);
    if (ok && midWriteHook != nullptr)
        midWriteHook();
    ok = ok && WriteAll(fd, text.data() + half, text.size() - half);
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    // Checked again just before the rename: something else may have been put
    // at the path while the new file was written.
    if (ok && !IsReplaceableFile(path)) {
        ok = false;
        errno = EINVAL;
    }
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

} // namespace Velto
