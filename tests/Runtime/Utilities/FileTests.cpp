/*
 * Tests exercise File, which tracks a current position next to its open stream, along with the
 * whole-file helpers, directory listing and creation, recursive deletion and lock detection, all
 * inside a per-test temporary directory. Errors are checked through a ConsoleCapture that must
 * hold exactly one error with a given message, unless the silent flag is passed. Retried opens go
 * through a sleep hook that the retry fixture swaps in; the hook records each delay and can create
 * the missing file after a chosen sleep. Relative paths resolve through a base folder, which
 * TearDown clears.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"

#include <cstring>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Velto;
using Velto::Testing::ConsoleCapture;
using Velto::Testing::TemporaryDirectory;

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An ASSERT in a void helper returns only from the helper, so the calling test keeps running
    // after a failed open.
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string ReadText(const std::string& path)
{
    std::string text;
    // EXPECT rather than ASSERT because the helper returns a value; a failed read is recorded and
    // the text is returned anyway.
    EXPECT_TRUE(ReadFileToString(text, path)) << path;
    return text;
}

void ExpectSingleError(const ConsoleCapture& capture, const std::string& message)
{
    // ASSERT stops the helper before it indexes Reports()[0] when the count is not one, and prints
    // the captured text.
    ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
    EXPECT_EQ(capture.Reports()[0].message, message);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
}

class FileTest : public testing::Test {
protected:
    // The base folder is process-wide state that several tests set, so clearing it keeps later
    // relative paths from resolving into this test's directory.
    void TearDown() override { SetBaseFolderPath(""); }
    TemporaryDirectory m_Temp;
};

// ---- Retry sleeps ----

struct RetryRecord {
    std::vector<double> sleeps;
    int createOnSleep = 0;   // the sleep after which the file appears; 0 = never
    std::string path;
};
// Global because the hook is a plain function pointer with no context argument; SetUp resets it
// before each retry test.
RetryRecord g_Retry;

void RecordRetrySleep(double seconds)
{
    g_Retry.sleeps.push_back(seconds);
    // When the sleep count reaches createOnSleep, the file is written and the following attempt
    // finds it; with 0 the count, which is at least 1 here, never matches.
    if (static_cast<int>(g_Retry.sleeps.size()) == g_Retry.createOnSleep)
        WriteText(g_Retry.path, "late");
}

class FileRetryTest : public FileTest {
protected:
    void SetUp() override
    {
        g_Retry = RetryRecord();
        g_Retry.path = m_Temp / "late.txt";
        SetFileRetrySleepFunction(&RecordRetrySleep);
    }
    void TearDown() override
    {
        // Handing back null keeps later tests from calling a hook that writes into this fixture's
        // record.
        SetFileRetrySleepFunction(nullptr);
        FileTest::TearDown();
    }
};

} // namespace

// ---- File ----

TEST_F(FileTest, WriteAtAndReadFollowThePosition)
{
    const std::string path = m_Temp / "data.bin";
    File file;
    ASSERT_TRUE(file.Open(path, kFileWrite));
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_TRUE(file.WriteAt(0, "hello", 5));
    // WriteAt at 0 leaves the position at 5, Write continues to 11, and rewriting one byte at 0
    // moves the position back to 1.
    EXPECT_EQ(file.GetPosition(), 5);
    EXPECT_TRUE(file.Write(" world", 6));
    EXPECT_EQ(file.GetPosition(), 11);
    EXPECT_TRUE(file.WriteAt(0, "J", 1));
    EXPECT_EQ(file.GetPosition(), 1);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // Closing clears the path as well as the open state.
    EXPECT_EQ(file.GetPath(), "");

    ASSERT_TRUE(file.Open(path, kFileRead));
    char buffer[16] = {};
    EXPECT_EQ(file.Read(6, buffer, 5), 5u);
    EXPECT_STREQ(buffer, "world");
    // Read seeks to 6 and the position ends at 6 + 5 = 11.
    EXPECT_EQ(file.GetPosition(), 11);
    std::memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(file.Read(0, buffer, 16), 11u);   // a short read at the end is no error
    EXPECT_STREQ(buffer, "Jello world");
    EXPECT_EQ(file.GetPosition(), 11);
    EXPECT_EQ(file.Read(11, buffer, 4), 0u);
    file.Close();
}

TEST_F(FileTest, OpenModesCreateTruncateUpdateAndAppend)
{
    const std::string path = m_Temp / "modes.txt";
    WriteText(path, "0123456789");

    File file;
    ASSERT_TRUE(file.Open(path, kFileReadWrite));
    // Read-write keeps the existing content: "ab" at offset 2 overwrites "23".
    EXPECT_TRUE(file.WriteAt(2, "ab", 2));
    char buffer[3] = {};
    EXPECT_EQ(file.Read(4, buffer, 2), 2u);   // read right after a write, no seek in between
    EXPECT_STREQ(buffer, "45");
    file.Close();
    EXPECT_EQ(ReadText(path), "01ab456789");

    ASSERT_TRUE(file.Open(path, kFileAppend));
    // Append opens with the position at the end, 10 for the ten digits; kFileWrite below truncates
    // to empty.
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_TRUE(file.Write("xy", 2));
    EXPECT_EQ(file.GetPosition(), 12);
    file.Close();
    EXPECT_EQ(ReadText(path), "01ab456789xy");

    ASSERT_TRUE(file.Open(path, kFileWrite));
    file.Close();
    EXPECT_EQ(ReadText(path), "");

    ConsoleCapture capture;
    // Read-write does not create a missing file, and the silent flag keeps the failure out of the
    // console.
    EXPECT_FALSE(file.Open(m_Temp / "missing.txt", kFileReadWrite, kFileOpenSilent));
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(FileTest, OpenClosesTheFileStillOpenAndUsesTheBaseFolder)
{
    WriteText(m_Temp / "a.txt", "A");
    WriteText(m_Temp / "b.txt", "B");
    SetBaseFolderPath(m_Temp.Path());

    File file;
    ASSERT_TRUE(file.Open("a.txt", kFileRead));
    // Opening again replaces a.txt; the stored path is the relative one given, while the 'B' read
    // shows the stream was opened under the base folder.
    ASSERT_TRUE(file.Open("b.txt", kFileRead));
    EXPECT_EQ(file.GetPath(), "b.txt");
    char c = 0;
    EXPECT_EQ(file.Read(0, &c, 1), 1u);
    EXPECT_EQ(c, 'B');
}

TEST_F(FileTest, FailedOpenIsReportedWithThePathUnlessSilent)
{
    const std::string path = m_Temp / "missing.txt";
    File file;
    {
        ConsoleCapture capture;
        EXPECT_FALSE(file.Open(path, kFileRead));
        ExpectSingleError(capture, "Failed to open file at path: " + path);
        EXPECT_FALSE(file.IsOpen());
    }
    {
        ConsoleCapture capture;
        EXPECT_FALSE(file.Open(path, kFileRead, kFileOpenSilent));
        EXPECT_TRUE(capture.Reports().empty());
    }
}

TEST_F(FileTest, OperationsWithoutAnOpenFileAreReported)
{
    File file;
    char buffer[4];
    const struct {
        const char* name;
        // Each operation returns true on success, so Read's byte count becomes a bool in which 0
        // bytes means failure.
        bool (*operation)(File&, char*);
        const char* message;
    } cases[] = {
        {"Read", [](File& f, char* b) { return f.Read(0, b, 4) != 0; }, "Reading failed because the file was not opened"},
        {"WriteAt", [](File& f, char* b) { return f.WriteAt(0, b, 4); }, "Writing failed because the file was not opened"},
        {"Write", [](File& f, char* b) { return f.Write(b, 4); }, "Writing failed because the file was not opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture capture;
        EXPECT_FALSE(c.operation(file, buffer));
        ExpectSingleError(capture, c.message);
    }
}

TEST_F(FileTest, ReadAtTheCurrentPositionDoesNotSeekAndAFailedSeekIsReported)
{
    // A pipe cannot seek: reads continue without a seek, a jump back fails.
    const std::string path = m_Temp / "pipe";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // On Linux, opening the FIFO read-write does not wait for a reader, and holding it open lets
    // File's read-only open below return at once.
    const int writer = open(path.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "abcdef", 6), 6);

    File file;
    ASSERT_TRUE(file.Open(path, kFileRead));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(0, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "abc");
    // Offset 3 equals the position after the first read, so no seek is made and the pipe read just
    // continues.
    EXPECT_EQ(file.Read(3, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "def");
    {
        ConsoleCapture capture;
        EXPECT_EQ(file.Read(0, buffer, 3), 0u);
        ExpectSingleError(capture, "Seeking in file " + path);
        // After the failed seek the position is -1, so the next positioned call has to seek again.
        EXPECT_EQ(file.GetPosition(), -1);
    }
    {
        ConsoleCapture capture;
        EXPECT_FALSE(file.WriteAt(0, "x", 1));
        ExpectSingleError(capture, "Seeking in file " + path);
    }
    file.Close();
    close(writer);
}

TEST_F(FileTest, FailedReadIsReportedAndForgetsThePosition)
{
    // A directory opens as a stream on Linux but every read fails.
    File file;
    ASSERT_TRUE(file.Open(m_Temp.Path(), kFileRead));
    ConsoleCapture capture;
    char buffer[4];
    EXPECT_EQ(file.Read(0, buffer, 4), 0u);
    ExpectSingleError(capture, "Reading from file " + m_Temp.Path());
    EXPECT_EQ(file.GetPosition(), -1);
}

TEST_F(FileTest, FailedWritesAreReported)
{
    const std::string path = m_Temp / "read-only-stream.txt";
    WriteText(path, "0123");
    File file;
    ASSERT_TRUE(file.Open(path, kFileRead));
    {
        ConsoleCapture capture;
        EXPECT_FALSE(file.Write("x", 1));
        ExpectSingleError(capture, "Writing to file " + path);
        EXPECT_EQ(file.GetPosition(), 0);   // Write leaves the position alone
    }
    {
        ConsoleCapture capture;
        EXPECT_FALSE(file.WriteAt(0, "x", 1));
        ExpectSingleError(capture, "Writing to file " + path);
        // A failed WriteAt, unlike Write, sets the position to -1.
        EXPECT_EQ(file.GetPosition(), -1);
    }
    // The next positioned operation seeks again and succeeds.
    char c = 0;
    // With the position at -1, Read seeks to 1 first, giving '1' and position 2.
    EXPECT_EQ(file.Read(1, &c, 1), 1u);
    EXPECT_EQ(c, '1');
    EXPECT_EQ(file.GetPosition(), 2);
}

TEST_F(FileTest, FailedCloseIsReportedAndFailsTheWholeFileWrite)
{
    // Writes to /dev/full fail for lack of space; the one expected report comes from closing, so
    // the bytes only reach the device when the stream is flushed on close.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    ConsoleCapture capture;
    EXPECT_FALSE(WriteBytesToFile("lost", 4, "/dev/full"));
    ExpectSingleError(capture, "Closing file /dev/full");
}

TEST_F(FileTest, DestructorClosesAndFlushesTheFile)
{
    const std::string path = m_Temp / "flushed.txt";
    {
        File file;
        ASSERT_TRUE(file.Open(path, kFileWrite));
        ASSERT_TRUE(file.Write("kept", 4));
    }
    EXPECT_EQ(ReadText(path), "kept");
}

// ---- Retries ----

TEST_F(FileRetryTest, RetryTakesFiveAttemptsAndFourSleepsThenReportsOnce)
{
    ConsoleCapture capture;
    File file;
    EXPECT_FALSE(file.Open(g_Retry.path, kFileRead, kFileOpenRetry));
    // Five attempts with a 0.2-second sleep between each pair give four sleeps; the file never
    // appears, and one error follows the last attempt.
    EXPECT_THAT(g_Retry.sleeps, testing::ElementsAre(0.2, 0.2, 0.2, 0.2));
    ExpectSingleError(capture, "Failed to open file at path: " + g_Retry.path);
}

TEST_F(FileRetryTest, RetryOpensAFileThatAppearsBeforeTheLastAttempt)
{
    const struct {
        int createOnSleep;
        size_t expectedSleeps;
    } cases[] = {{1, 1}, {4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.createOnSleep);
        std::remove(g_Retry.path.c_str());
        g_Retry.sleeps.clear();
        g_Retry.createOnSleep = c.createOnSleep;
        ConsoleCapture capture;
        File file;
        EXPECT_TRUE(file.Open(g_Retry.path, kFileRead, kFileOpenRetry | kFileOpenSilent));
        EXPECT_EQ(g_Retry.sleeps.size(), c.expectedSleeps);
        EXPECT_TRUE(capture.Reports().empty());
    }
}

TEST_F(FileRetryTest, WithoutTheRetryFlagThereIsOneAttempt)
{
    File file;
    EXPECT_FALSE(file.Open(g_Retry.path, kFileRead, kFileOpenSilent));
    EXPECT_TRUE(g_Retry.sleeps.empty());
}

// ---- Whole files ----

TEST_F(FileTest, WholeFileRoundTrip)
{
    const std::string path = m_Temp / "whole.bin";
    // The length is passed explicitly so the two embedded zero bytes are kept.
    const std::string content("bytes\0with\0zeros", 16);
    ASSERT_TRUE(WriteBytesToFile(content.data(), content.size(), path));
    EXPECT_EQ(GetFileLength(path), 16);

    std::string text = "stale";
    // The stale text is replaced, not appended to.
    EXPECT_TRUE(ReadFileToString(text, path));
    EXPECT_EQ(text, content);

    char prefix[6] = {};
    EXPECT_TRUE(ReadFileBytes(path, prefix, 5));
    EXPECT_STREQ(prefix, "bytes");
    std::vector<char> all(16);
    EXPECT_TRUE(ReadFileBytes(path, all.data(), all.size()));
    std::vector<char> more(17);
    // Asking for more than the 16 bytes in the file fails, while fewer bytes read just the prefix.
    EXPECT_FALSE(ReadFileBytes(path, more.data(), more.size()));

    ASSERT_TRUE(WriteBytesToFile("", 0, path));
    EXPECT_EQ(GetFileLength(path), 0);
    EXPECT_TRUE(ReadFileToString(text, path));
    EXPECT_EQ(text, "");
}

TEST_F(FileTest, WholeFileOperationsOnMissingFilesAndDirectories)
{
    const std::string missing = m_Temp / "missing";
    ConsoleCapture capture;
    std::string text = "stale";
    char byte;
    EXPECT_EQ(GetFileLength(missing), 0);
    EXPECT_FALSE(ReadFileToString(text, missing));
    // A failed read still empties the output string.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ReadFileBytes(missing, &byte, 1));
    EXPECT_FALSE(WriteBytesToFile("x", 1, m_Temp / "no/such/folder/file"));
    EXPECT_EQ(capture.Reports().size(), 4u);
    EXPECT_TRUE(capture.Contains("Failed to open file at path: " + missing));

    // A directory has no length and no content.
    EXPECT_EQ(GetFileLength(m_Temp.Path()), 0);
    text = "stale";
    EXPECT_FALSE(ReadFileToString(text, m_Temp.Path()));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ReadFileBytes(m_Temp.Path(), &byte, 1));

    // Nor has a FIFO, which is not even opened: nothing waits for a writer
    // that never comes.
    const std::string fifo = m_Temp / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(GetFileLength(fifo), 0);
    text = "stale";
    EXPECT_FALSE(ReadFileToString(text, fifo));
    EXPECT_EQ(text, "");
    // The directory and FIFO calls add no reports, so the count stays four.
    EXPECT_EQ(capture.Reports().size(), 4u);
}

// ---- Directories ----

TEST_F(FileTest, ListDirectorySkipsIgnoredNames)
{
    // The ignored names cover CVS in either case, a trailing ~, a leading dot and .tmp in either
    // case; tmp, x.tmp2 and cvs2 only resemble them and are kept.
    for (const char* name : {"CVS", "cvs", "notes~", ".hidden", "A.TMP", "b.tmp", "tmp", "x.tmp2", "cvs2", "keep.txt"})
        WriteText(m_Temp / name, "");
    ASSERT_EQ(mkdir((m_Temp / "sub").c_str(), 0755), 0);

    std::set<std::string> absolute;
    EXPECT_TRUE(ListDirectory(m_Temp.Path(), absolute));
    // Results are full paths in set order, and the subdirectory is listed like a file.
    EXPECT_THAT(absolute, testing::ElementsAre(m_Temp / "cvs2", m_Temp / "keep.txt", m_Temp / "sub",
                                               m_Temp / "tmp", m_Temp / "x.tmp2"));

    // Entries are joined to the path as given, which is opened through the base folder.
    SetBaseFolderPath(PathParentDirectory(m_Temp.Path()));
    std::set<std::string> relative = {"already/there"};
    const std::string given = PathLastComponent(m_Temp.Path()) + "/";
    EXPECT_TRUE(ListDirectory(given, relative));
    // Five entries are added next to the one already there, giving six; the set is not cleared.
    EXPECT_EQ(relative.size(), 6u);
    EXPECT_TRUE(relative.count("already/there"));
    EXPECT_TRUE(relative.count(given + "keep.txt"));

    std::set<std::string> none;
    EXPECT_FALSE(ListDirectory(m_Temp / "missing", none));
    EXPECT_TRUE(none.empty());
}

TEST_F(FileTest, ExistenceTests)
{
    WriteText(m_Temp / "file", "x");
    ASSERT_EQ(mkdir((m_Temp / "dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink((m_Temp / "file").c_str(), (m_Temp / "link").c_str()), 0);
    const struct {
        const char* name;
        bool directory;
        bool regularFile;
    } cases[] = {
        {"file", false, true}, {"dir", true, false}, {"missing", false, false}, {"link", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DirectoryExists(m_Temp / c.name), c.directory);
        EXPECT_EQ(RegularFileExists(m_Temp / c.name), c.regularFile);
    }
}

TEST_F(FileTest, CreateDirectoryIfMissing)
{
    WriteText(m_Temp / "file", "x");
    // A path held by a file fails, an existing directory succeeds, and a missing parent is not
    // created.
    EXPECT_FALSE(CreateDirectoryIfMissing(m_Temp / "file"));
    EXPECT_TRUE(CreateDirectoryIfMissing(m_Temp.Path()));
    EXPECT_TRUE(CreateDirectoryIfMissing(m_Temp / "new"));
    EXPECT_TRUE(DirectoryExists(m_Temp / "new"));
    EXPECT_FALSE(CreateDirectoryIfMissing(m_Temp / "no/parent"));

    struct stat status;
    ASSERT_EQ(stat((m_Temp / "new").c_str(), &status), 0);
    const mode_t mask = umask(0);
    umask(mask);
    // umask is read by setting it and putting it back; the mode is 0755 minus the mask, so a mask
    // of 0077 gives 0700.
    EXPECT_EQ(status.st_mode & 0777, 0755 & ~mask);
}

TEST_F(FileTest, MakeDirectoryPathCreatesMissingParents)
{
    EXPECT_TRUE(MakeDirectoryPath(m_Temp / "a/b/c"));
    EXPECT_TRUE(DirectoryExists(m_Temp / "a/b/c"));
    // A second call on an existing path succeeds, and a trailing slash is accepted.
    EXPECT_TRUE(MakeDirectoryPath(m_Temp / "a/b/c"));
    EXPECT_TRUE(MakeDirectoryPath(m_Temp / "a/d/"));
    EXPECT_TRUE(DirectoryExists(m_Temp / "a/d"));

    SetBaseFolderPath(m_Temp.Path());
    EXPECT_TRUE(MakeDirectoryPath("rel/x"));
    EXPECT_TRUE(DirectoryExists(m_Temp / "rel/x"));

    WriteText(m_Temp / "a/file", "");
    // A file in the way fails the call, whether it is a parent or the last component.
    EXPECT_FALSE(MakeDirectoryPath(m_Temp / "a/file/below"));
    EXPECT_FALSE(MakeDirectoryPath(m_Temp / "a/file"));
}

TEST_F(FileTest, DeletePathRecursiveRemovesTreesButNotLinkTargets)
{
    ASSERT_TRUE(MakeDirectoryPath(m_Temp / "tree/a/b"));
    ASSERT_TRUE(MakeDirectoryPath(m_Temp / "outside"));
    WriteText(m_Temp / "outside/keep", "k");
    WriteText(m_Temp / "tree/top", "");
    WriteText(m_Temp / "tree/.hidden", "");
    WriteText(m_Temp / "tree/a/b/deep", "");
    // The link points out of the tree; deletion removes the link itself, so outside/keep survives.
    ASSERT_EQ(symlink((m_Temp / "outside").c_str(), (m_Temp / "tree/a/link").c_str()), 0);

    EXPECT_TRUE(DeletePathRecursive(m_Temp / "tree"));
    EXPECT_FALSE(DirectoryExists(m_Temp / "tree"));
    EXPECT_TRUE(RegularFileExists(m_Temp / "outside/keep"));

    WriteText(m_Temp / "single", "");
    EXPECT_TRUE(DeletePathRecursive(m_Temp / "single"));
    EXPECT_FALSE(RegularFileExists(m_Temp / "single"));
    EXPECT_FALSE(DeletePathRecursive(m_Temp / "missing"));
}

// ---- Locks ----

TEST_F(FileTest, IsFileOrFolderLockedSeesLocksHeldThroughAnotherDescriptor)
{
    ASSERT_TRUE(MakeDirectoryPath(m_Temp / "folder/sub"));
    const std::string file = m_Temp / "folder/sub/data";
    const std::string ignored = m_Temp / "folder/.lock";
    WriteText(file, "x");
    WriteText(ignored, "x");

    const struct {
        const char* name;
        const std::string* lockedPath;   // null: nothing is locked
        int operation;
        bool fileLocked;
        bool folderLocked;
    } cases[] = {
        {"no lock", nullptr, 0, false, false},
        {"exclusive lock", &file, LOCK_EX, true, true},
        {"shared lock", &file, LOCK_SH, true, true},
        {"lock on an ignored name", &ignored, LOCK_EX, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int holder = -1;
        if (c.lockedPath != nullptr) {
            holder = open(c.lockedPath->c_str(), O_RDONLY);
            ASSERT_GE(holder, 0);
            // LOCK_NB makes the test fail instead of hanging if the lock cannot be taken.
            ASSERT_EQ(flock(holder, c.operation | LOCK_NB), 0);
        }
        EXPECT_EQ(IsFileOrFolderLocked(file), c.fileLocked);
        EXPECT_EQ(IsFileOrFolderLocked(m_Temp / "folder"), c.folderLocked);
        if (holder >= 0)
            close(holder);
    }
    // The test's own attempt must not leave a lock behind.
    const int other = open(file.c_str(), O_RDONLY);
    // If the check had left its own lock held, this non-blocking exclusive lock would fail.
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);

    EXPECT_FALSE(IsFileOrFolderLocked(m_Temp / "missing"));
}

TEST_F(FileTest, IsFileOrFolderLockedSeesLocksOfAnotherProcess)
{
    const std::string path = m_Temp / "shared";
    WriteText(path, "x");
    int locked[2];
    int release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    // The child locks the file, reports through one pipe, then holds the lock until the parent
    // writes to the other pipe.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(path.c_str(), O_RDONLY);
        const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(locked[1], &ok, 1);
        char done;
        (void)!read(release[0], &done, 1);
        // _exit skips the test framework's exit handlers in the forked copy.
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(locked[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_TRUE(IsFileOrFolderLocked(path));
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    // Once the child exits, its descriptor closes and the lock is gone.
    waitpid(child, &status, 0);
    EXPECT_FALSE(IsFileOrFolderLocked(path));
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        close(fd);
}

TEST_F(FileTest, IsFileOrFolderLockedDoesNotFollowDirectoryLinks)
{
    ASSERT_TRUE(MakeDirectoryPath(m_Temp / "loop/inner"));
    // The link points back up to loop, so following it would never end; returning false shows
    // links are not followed.
    ASSERT_EQ(symlink((m_Temp / "loop").c_str(), (m_Temp / "loop/inner/back").c_str()), 0);
    EXPECT_FALSE(IsFileOrFolderLocked(m_Temp / "loop"));
}
