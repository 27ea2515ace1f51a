#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

// A thin file layer over the C streams and POSIX calls. Every path given here
// may be relative: it is made absolute against the base folder
// (PathToAbsolute) before the file system sees it. Nothing throws; failures
// come back as results and, where noted, as error reports.
namespace Velto {

// Open modes of File::Open.
enum FileOpenMode : int32_t {
    kFileRead = 0,        // "rb"
    kFileWrite = 1,       // "wb"
    kFileReadWrite = 2,   // "r+b"
    kFileAppend = 3,      // "ab"
};

// Open flags of File::Open, combined with '|'.
enum FileOpenFlags : int32_t {
    kFileOpenSilent = 1,   // a failure is not reported
    kFileOpenRetry = 2,    // up to kFileOpenAttempts attempts
};

constexpr int kFileOpenAttempts = 5;
constexpr double kFileOpenRetryDelay = 0.2;   // seconds slept after each failed attempt but the last

// Sleeps the calling thread between the attempts of a retried open. Tests
// install their own to count the attempts without waiting; null restores the
// real sleep.
using FileRetrySleepFunction = void (*)(double seconds);
void SetFileRetrySleepFunction(FileRetrySleepFunction sleep);

// An open file with a remembered position, so that reads and writes at the
// offset where the last one ended need no seek. Belongs to one thread at a time.
class File {
public:
    File() = default;
    ~File();   // closes a file still open
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes any file still open, then opens the path in the mode; the position
    // is 0, or the end of the file for kFileAppend. A failure is reported as
    // "Failed to open file at path: <path>" unless kFileOpenSilent is given.
    bool Open(const std::string& path, int32_t mode, int32_t flags = 0);

    // False when closing failed (buffered data could not be written).
    bool Close();

    // Takes an exclusive advisory lock (flock) on the open file without
    // waiting; false when someone else holds one. It lasts until Close, and
    // the system drops it when the process dies. IsFileOrFolderLocked reports
    // the file as locked meanwhile, even within this process.
    bool LockExclusive();

    // Reads up to size bytes at the offset; returns the count read (short at the
    // end of the file), 0 on failure.
    size_t Read(int32_t offset, void* buffer, size_t size);

    // Writes at the offset, or at the stream's current offset for Write.
    bool WriteAt(int32_t offset, const void* data, size_t size);
    bool Write(const void* data, size_t size);

    bool IsOpen() const { return m_Handle != nullptr; }
    // Where the next Write continues; -1 after a failed operation.
    int32_t GetPosition() const { return m_Position; }
    // The path as given to Open (empty when closed).
    const std::string& GetPath() const { return m_Path; }

private:
    bool SeekIfNeeded(int32_t offset);
    void Fail(const char* what);

    int32_t m_Position = 0;
    std::string m_Path;
    std::FILE* m_Handle = nullptr;
};

// Creates or replaces the file with the bytes.
bool WriteBytesToFile(const void* data, size_t size, const std::string& path);

// Size of the file in bytes; 0 when it cannot be opened. These two read
// regular files only: anything else (a FIFO, a device, a folder) is never
// opened, so that they never wait for a writer.
int64_t GetFileLength(const std::string& path);

// The whole file; false (and an empty string) when it cannot be read completely.
bool ReadFileToString(std::string& outString, const std::string& path);

// The first count bytes of the file; false when it is shorter or cannot be opened.
bool ReadFileBytes(const std::string& path, void* buffer, size_t count);

// Inserts every entry of the directory, joined to the given path, into
// outPaths. Entries starting with '.', named "cvs" (any case), ending with '~'
// or with ".tmp" (any case) are left out. False when the directory cannot be
// opened.
bool ListDirectory(const std::string& path, std::set<std::string>& outPaths);

bool DirectoryExists(const std::string& path);
bool RegularFileExists(const std::string& path);

// Why the path cannot be opened for reading as a regular file, for messages:
// "it is missing", "it is not a regular file" or "it cannot be read: <system
// reason>"; empty when it can be read.
std::string DescribeUnreadableFile(const std::string& path);

// False when a regular file is in the way; true when the directory exists or
// was created (permissions 0755).
bool CreateDirectoryIfMissing(const std::string& path);

// Creates the directory and any missing parents; true when it exists afterwards.
bool MakeDirectoryPath(const std::string& path);

// Renames a file or directory within one file system; false when it fails.
bool RenamePath(const std::string& from, const std::string& to);

// Removes a file or symbolic link, or a directory with everything in it (links
// are removed, never followed). True only when everything was removed.
bool DeletePathRecursive(const std::string& path);

// For a file: someone else holds a flock on it (or it cannot be opened). For a
// directory: any listed file below it is locked. Anything else is not locked.
bool IsFileOrFolderLocked(const std::string& path);

} // namespace Velto
