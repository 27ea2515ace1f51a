#include "Runtime/Utilities/AtomicFileWrite.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Velto {

namespace {

// Temporary files of a save are named "<file name>.save-<process ID>-XXXXXX"
// beside the file.
std::string TemporaryPrefix(const std::string& file)
{
    return PathLastComponent(file) + ".save-";
}

} // namespace

void RemoveStaleSaveFiles(const std::string& file)
{
    const std::string folder = PathParentDirectory(file);
    const std::string prefix = TemporaryPrefix(file);
    DIR* const directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6)
            continue;
        const std::string digits(rest.substr(0, dash));
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const pid_t owner = static_cast<pid_t>(std::stol(digits));
        if (owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            stale.emplace_back(name);
    }
    ::closedir(directory);
    for (const std::string& name : stale)
        ::unlink(AppendPathComponent(folder, name).c_str());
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
