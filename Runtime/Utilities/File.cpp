#include "Runtime/Utilities/File.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velto {

namespace {

FileRetrySleepFunction g_RetrySleep = &Thread::Sleep;

const char* StreamModeString(int32_t mode)
{
    switch (mode) {
    case kFileRead: return "rb";
    case kFileWrite: return "wb";
    case kFileReadWrite: return "r+b";
    case kFileAppend: return "ab";
    default: return nullptr;
    }
}

// Opens the absolute form of the path, once or with retries, and reports a
// failure unless told to stay silent. Shared by File::Open and the whole-file
// operations so that all of them report the same way.
std::FILE* OpenStream(const std::string& path, int32_t mode, int32_t flags)
{
    const char* streamMode = StreamModeString(mode);
    VELTO_ASSERT(streamMode != nullptr, "File open mode must be one of kFileRead, kFileWrite, kFileReadWrite, kFileAppend");
    std::FILE* stream = nullptr;
    if (streamMode != nullptr) {
        const std::string absolutePath = PathToAbsolute(path);
        const int attempts = (flags & kFileOpenRetry) != 0 ? kFileOpenAttempts : 1;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            stream = std::fopen(absolutePath.c_str(), streamMode);
            if (stream != nullptr || attempt == attempts)
                break;
            g_RetrySleep(kFileOpenRetryDelay);
        }
    }
    if (stream == nullptr && (flags & kFileOpenSilent) == 0)
        VELTO_ERROR("Failed to open file at path: %s", path.c_str());
    return stream;
}

// Opens a regular file for reading, as OpenStream does with kFileRead and no
// flags. Anything else at the path (a FIFO, a device, a folder) is never
// opened, and null comes back without a report: the whole-file reads have no
// use for it, and opening a FIFO would wait for a writer that may never
// come. The open itself does not wait either, so that a FIFO put in the
// file's place after the check cannot block it.
std::FILE* OpenRegularFileForReading(const std::string& path)
{
    const std::string absolutePath = PathToAbsolute(path);
    struct stat status;
    int descriptor = -1;
    if (stat(absolutePath.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return nullptr;
        descriptor = open(absolutePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* stream = nullptr;
    if (descriptor >= 0 && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0)
        stream = fdopen(descriptor, "rb");
    if (stream == nullptr) {
        if (descriptor >= 0)
            close(descriptor);
        VELTO_ERROR("Failed to open file at path: %s", path.c_str());
    }
    return stream;
}

// Size of an open stream found by seeking to its end; -1 when that fails or
// the stream is not a regular file (the end of a directory is no size).
int64_t StreamLength(std::FILE* stream)
{
    struct stat status;
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    const int64_t length = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    return length;
}

// A name ListDirectory leaves out: hidden, version-control, backup and
// temporary files.
bool IsIgnoredFileName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.back() == '~')
        return true;
    if (name.size() == 3 && strncasecmp(name.data(), "cvs", 3) == 0)
        return true;
    return name.size() >= 4 && strncasecmp(name.data() + name.size() - 4, ".tmp", 4) == 0;
}

bool IsDotOrDotDot(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool DeleteAbsolutePathRecursive(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
        return unlink(path.c_str()) == 0;

    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return false;
    bool removedAll = true;
    while (const dirent* entry = readdir(directory)) {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        if (!DeleteAbsolutePathRecursive(AppendPathComponent(path, entry->d_name))) {
            removedAll = false;
            break;
        }
    }
    closedir(directory);
    return removedAll && rmdir(path.c_str()) == 0;
}

bool IsRegularFileLocked(const std::string& path)
{
    std::FILE* stream = OpenStream(path, kFileRead, 0);
    if (stream == nullptr)
        return true;
    const int descriptor = fileno(stream);
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        flock(descriptor, LOCK_UN);
    std::fclose(stream);
    return locked;
}

// Walks real directories only: a link to a directory is not followed, so a
// link back up the tree cannot make the walk endless.
bool IsAnyFileBelowLocked(const std::string& directory)
{
    std::set<std::string> entries;
    ListDirectory(directory, entries);
    for (const std::string& entry : entries) {
        struct stat status;
        if (lstat(entry.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            if (IsAnyFileBelowLocked(entry))
                return true;
        } else if (stat(entry.c_str(), &status) == 0 && S_ISREG(status.st_mode) && IsRegularFileLocked(entry)) {
            return true;
        }
    }
    return false;
}

} // namespace

void SetFileRetrySleepFunction(FileRetrySleepFunction sleep)
{
    g_RetrySleep = sleep != nullptr ? sleep : &Thread::Sleep;
}

// ---- File ----

File::~File()
{
    if (m_Handle != nullptr)
        Close();
}

bool File::Open(const std::string& path, int32_t mode, int32_t flags)
{
    Close();
    m_Path = path;
    m_Handle = OpenStream(path, mode, flags);
    if (m_Handle == nullptr)
        return false;
    m_Position = 0;
    if (mode == kFileAppend) {
        const long offset = std::ftell(m_Handle);
        m_Position = offset >= 0 ? static_cast<int32_t>(offset) : -1;
    }
    return true;
}

bool File::Close()
{
    bool closed = true;
    if (m_Handle != nullptr && std::fclose(m_Handle) != 0) {
        VELTO_ERROR("Closing file %s", m_Path.c_str());
        closed = false;
    }
    m_Handle = nullptr;
    m_Path.clear();
    return closed;
}

bool File::LockExclusive()
{
    return m_Handle != nullptr && flock(fileno(m_Handle), LOCK_EX | LOCK_NB) == 0;
}

// The stream stays where the last operation left it; an unknown position (-1)
// always seeks.
bool File::SeekIfNeeded(int32_t offset)
{
    if (offset == m_Position && m_Position >= 0)
        return true;
    if (std::fseek(m_Handle, offset, SEEK_SET) != 0) {
        Fail("Seeking in file");
        return false;
    }
    m_Position = offset;
    return true;
}

// Forgets the position and reports the failure. The stream's error flag is
// cleared so that a later end of file is not taken for another failure.
void File::Fail(const char* what)
{
    m_Position = -1;
    std::clearerr(m_Handle);
    VELTO_ERROR("%s %s", what, m_Path.c_str());
}

size_t File::Read(int32_t offset, void* buffer, size_t size)
{
    if (m_Handle == nullptr) {
        VELTO_ERROR("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekIfNeeded(offset))
        return 0;
    const size_t read = std::fread(buffer, 1, size, m_Handle);
    if (read < size && std::ferror(m_Handle)) {
        Fail("Reading from file");
        return 0;
    }
    m_Position += static_cast<int32_t>(read);
    return read;
}

bool File::WriteAt(int32_t offset, const void* data, size_t size)
{
    if (m_Handle == nullptr) {
        VELTO_ERROR("Writing failed because the file was not opened");
        return false;
    }
    if (!SeekIfNeeded(offset))
        return false;
    if (std::fwrite(data, 1, size, m_Handle) != size) {
        Fail("Writing to file");
        return false;
    }
    m_Position += static_cast<int32_t>(size);
    return true;
}

bool File::Write(const void* data, size_t size)
{
    if (m_Handle == nullptr) {
        VELTO_ERROR("Writing failed because the file was not opened");
        return false;
    }
    if (std::fwrite(data, 1, size, m_Handle) != size) {
        std::clearerr(m_Handle);
        VELTO_ERROR("Writing to file %s", m_Path.c_str());
        return false;
    }
    // An unknown position stays unknown: the next positioned operation seeks.
    if (m_Position >= 0)
        m_Position += static_cast<int32_t>(size);
    return true;
}

// ---- Whole files ----

bool WriteBytesToFile(const void* data, size_t size, const std::string& path)
{
    File file;
    if (!file.Open(path, kFileWrite))
        return false;
    const bool written = file.Write(data, size);
    const bool closed = file.Close();
    return written && closed;
}

int64_t GetFileLength(const std::string& path)
{
    std::FILE* stream = OpenRegularFileForReading(path);
    if (stream == nullptr)
        return 0;
    const int64_t length = StreamLength(stream);
    std::fclose(stream);
    return length > 0 ? length : 0;
}

bool ReadFileToString(std::string& outString, const std::string& path)
{
    outString.clear();
    std::FILE* stream = OpenRegularFileForReading(path);
    if (stream == nullptr)
        return false;
    const int64_t length = StreamLength(stream);
    bool complete = false;
    if (length >= 0) {
        outString.resize(static_cast<size_t>(length));
        complete = std::fread(outString.data(), 1, outString.size(), stream) == outString.size();
        if (!complete)
            outString.clear();
    }
    std::fclose(stream);
    return complete;
}

bool ReadFileBytes(const std::string& path, void* buffer, size_t count)
{
    std::FILE* stream = OpenStream(path, kFileRead, 0);
    if (stream == nullptr)
        return false;
    const bool complete = std::fread(buffer, 1, count, stream) == count;
    std::fclose(stream);
    return complete;
}

// ---- Directories ----

bool ListDirectory(const std::string& path, std::set<std::string>& outPaths)
{
    DIR* directory = opendir(PathToAbsolute(path).c_str());
    if (directory == nullptr)
        return false;
    while (const dirent* entry = readdir(directory)) {
        if (!IsIgnoredFileName(entry->d_name))
            outPaths.insert(AppendPathComponent(path, entry->d_name));
    }
    closedir(directory);
    return true;
}

bool DirectoryExists(const std::string& path)
{
    DIR* directory = opendir(PathToAbsolute(path).c_str());
    if (directory == nullptr)
        return false;
    closedir(directory);
    return true;
}

bool RegularFileExists(const std::string& path)
{
    struct stat status;
    return stat(PathToAbsolute(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string DescribeUnreadableFile(const std::string& path)
{
    const std::string absolutePath = PathToAbsolute(path);
    struct stat status;
    if (stat(absolutePath.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "it is missing";
        return std::string("it cannot be read: ") + std::strerror(errno);
    }
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    // A FIFO put in the file's place meanwhile does not block the open.
    const int descriptor = open(absolutePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::string("it cannot be read: ") + std::strerror(errno);
    close(descriptor);
    return std::string();
}

bool CreateDirectoryIfMissing(const std::string& path)
{
    const std::string absolutePath = PathToAbsolute(path);
    struct stat status;
    if (stat(absolutePath.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode))
            return false;
        if (S_ISDIR(status.st_mode))
            return true;
    }
    return mkdir(absolutePath.c_str(), 0755) == 0;
}

bool MakeDirectoryPath(const std::string& path)
{
    const std::string absolutePath = PathToAbsolute(path);
    if (DirectoryExists(absolutePath))
        return true;
    // Each parent in turn, from the root down; the first '/' is the root itself.
    for (size_t slash = absolutePath.find('/', 1); slash != std::string::npos;
         slash = absolutePath.find('/', slash + 1)) {
        if (!CreateDirectoryIfMissing(absolutePath.substr(0, slash)))
            return false;
    }
    return CreateDirectoryIfMissing(absolutePath);
}

bool DeletePathRecursive(const std::string& path)
{
    return DeleteAbsolutePathRecursive(PathToAbsolute(path));
}

bool RenamePath(const std::string& from, const std::string& to)
{
    return std::rename(PathToAbsolute(from).c_str(), PathToAbsolute(to).c_str()) == 0;
}

bool IsFileOrFolderLocked(const std::string& path)
{
    const std::string absolutePath = PathToAbsolute(path);
    struct stat status;
    if (stat(absolutePath.c_str(), &status) != 0)
        return false;
    if (S_ISREG(status.st_mode))
        return IsRegularFileLocked(absolutePath);
    return S_ISDIR(status.st_mode) && IsAnyFileBelowLocked(absolutePath);
}

} // namespace Velto
