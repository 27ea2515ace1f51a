#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Velto {
namespace {

using Testing::TemporaryDirectory;

class PlayerPrefsTests : public testing::Test {
protected:
    void SetUp() override { UseFile(m_Path); }
    void TearDown() override
    {
        SetPlayerPrefsBackgroundSaves(false);
        SetPlayerPrefsMidWriteHook(nullptr);
        SetPlayerPrefsPath(nullptr);
    }

    // Points the store at a file and forgets what it had read.
    static void UseFile(const std::string& path) { SetPlayerPrefsPath(path.c_str()); }
    void Reread() { UseFile(m_Path); }

    TemporaryDirectory m_Folder;
    std::string m_Path = m_Folder / "player.prefs";
};

TEST_F(PlayerPrefsTests, IntegersAreStoredReadAndDeleted)
{
    EXPECT_FALSE(PlayerPrefs::HasKey("score"));
    EXPECT_EQ(PlayerPrefs::GetInt("score", 7), 7);
    EXPECT_TRUE(PlayerPrefs::SetInt("score", 42));
    EXPECT_TRUE(PlayerPrefs::HasKey("score"));
    EXPECT_EQ(PlayerPrefs::GetInt("score", 7), 42);
    PlayerPrefs::DeleteKey("score");
    EXPECT_FALSE(PlayerPrefs::HasKey("score"));
    EXPECT_EQ(PlayerPrefs::GetInt("score", 7), 7);
    PlayerPrefs::DeleteKey("never stored");
}

// The trace prints each change as it happens, in order (the file is kept in
// key order); reads print nothing, and nothing prints once it is off.
TEST_F(PlayerPrefsTests, TheTracePrintsEveryChangeInOrder)
{
    Testing::ConsoleCapture console;
    SetPlayerPrefsTrace(true);
    PlayerPrefs::SetInt("zebra", 1);
    PlayerPrefs::SetInt("apple", -2);
    PlayerPrefs::GetInt("zebra", 0);
    PlayerPrefs::HasKey("apple");
    PlayerPrefs::DeleteKey("zebra");
    PlayerPrefs::SetInt("with space", 3);
    SetPlayerPrefsTrace(false);
    PlayerPrefs::SetInt("untraced", 4);
    EXPECT_EQ(console.Text(), "PlayerPrefs: SetInt \"zebra\" 1\n"
                              "PlayerPrefs: SetInt \"apple\" -2\n"
                              "PlayerPrefs: DeleteKey \"zebra\"\n"
                              "PlayerPrefs: SetInt \"with space\" 3\n");
}

TEST_F(PlayerPrefsTests, SavedValuesSurviveARereadWithAnyKey)
{
    const std::pair<std::string, int> values[] = {
        {"plain", 1},           {"with space", -2},     {"new\nline", INT_MAX}, {"tab\tand\rreturn", INT_MIN},
        {"back\\slash\\s", 0},  {"", 5},                {"Screenmanager Resolution Width", 480},
        {"ünïcödé", 9},
    };
    for (const auto& [key, value] : values)
        PlayerPrefs::SetInt(key, value);
    PlayerPrefs::SetInt("deleted", 3);
    PlayerPrefs::DeleteKey("deleted");
    ASSERT_TRUE(SavePlayerPrefs());

    PlayerPrefs::SetInt("unsaved", 1);
    Reread();
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        EXPECT_EQ(PlayerPrefs::GetInt(key, 123), value);
    }
    EXPECT_FALSE(PlayerPrefs::HasKey("deleted"));
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
}

TEST_F(PlayerPrefsTests, ValuesOfOtherKindsReadAsTheDefaultButExist)
{
    const std::string text = "VeltoPlayerPrefs 1\n"
                             "f volume 0.5\n"
                             "s name Player\\sOne\n"
                             "i level 3\n";
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), m_Path));
    Reread();
    EXPECT_EQ(PlayerPrefs::GetInt("volume", 7), 7);
    EXPECT_TRUE(PlayerPrefs::HasKey("volume"));
    EXPECT_EQ(PlayerPrefs::GetInt("name", 7), 7);
    EXPECT_TRUE(PlayerPrefs::HasKey("name"));
    EXPECT_EQ(PlayerPrefs::GetInt("level", 7), 3);

    // Values of other kinds are kept through a save.
    PlayerPrefs::SetInt("level", 4);
    ASSERT_TRUE(SavePlayerPrefs());
    std::string saved;
    ASSERT_TRUE(ReadFileToString(saved, m_Path));
    EXPECT_NE(saved.find("f volume 0.5\n"), std::string::npos);
    EXPECT_NE(saved.find("s name Player\\sOne\n"), std::string::npos);
    EXPECT_NE(saved.find("i level 4\n"), std::string::npos);
}

int g_PrefsWrites = 0;

void CountPrefsWrite()
{
    ++g_PrefsWrites;
}

// A save writes the file only when a set changed what the store holds:
// storing the value a key already has leaves the file as it is, while a new
// key (also one set to 0), a new value or a value of another kind is written.
TEST_F(PlayerPrefsTests, StoringTheValueAKeyAlreadyHoldsWritesNothing)
{
    struct SetCase {
        const char* name;
        const char* key;
        int value;
        bool written;
    };
    const SetCase cases[] = {
        {"the same integer", "level", 3, false},
        {"another integer", "level", 4, true},
        {"a new key set to 0", "fresh", 0, true},
        {"an integer over a float", "volume", 0, true},
        {"an integer over a text", "name", 0, true},
    };
    const std::string text = "VeltoPlayerPrefs 1\n"
                             "f volume 0\n"
                             "s name 0\n"
                             "i level 3\n";
    SetPlayerPrefsMidWriteHook(&CountPrefsWrite);
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), m_Path));
        Reread();
        g_PrefsWrites = 0;
        EXPECT_TRUE(PlayerPrefs::SetInt(c.key, c.value));
        ASSERT_TRUE(SavePlayerPrefs());
        EXPECT_EQ(g_PrefsWrites, c.written ? 1 : 0);
        Reread();
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.value);
    }
    // A file that could not be read whole is set aside and written anew even
    // when the set repeats a value that was read.
    const std::string badEntry = "VeltoPlayerPrefs 1\ni good 1\ni bad notanumber\n";
    ASSERT_TRUE(WriteBytesToFile(badEntry.data(), badEntry.size(), m_Path));
    Reread();
    g_PrefsWrites = 0;
    PlayerPrefs::SetInt("good", 1);
    Testing::ConsoleCapture capture;
    ASSERT_TRUE(SavePlayerPrefs());
    EXPECT_EQ(g_PrefsWrites, 1);
    EXPECT_TRUE(capture.Contains("moved to '" + m_Path + ".corrupt'")) << capture.Text();
    SetPlayerPrefsMidWriteHook(nullptr);
}

TEST_F(PlayerPrefsTests, UnreadableEntriesAreSkippedAndReported)
{
    const std::string text = "VeltoPlayerPrefs 1\n"
                             "i good 1\n"
                             "i bad notanumber\n"
                             "x strange kind\n"
                             "i bad\\escape 2\n"
                             "garbage\n"
                             "i alsogood 2";   // no final line break
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), m_Path));
    Reread();
    Testing::ConsoleCapture capture;
    EXPECT_EQ(PlayerPrefs::GetInt("good"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("alsogood"), 2);
    EXPECT_FALSE(PlayerPrefs::HasKey("bad"));
    EXPECT_TRUE(capture.Contains("has 4 unreadable entries"));

    const std::string other = "not a preferences file\ni good 1\n";
    ASSERT_TRUE(WriteBytesToFile(other.data(), other.size(), m_Path));
    Reread();
    EXPECT_FALSE(PlayerPrefs::HasKey("good"));
    EXPECT_TRUE(capture.Contains("is not a preferences file"));
}

TEST_F(PlayerPrefsTests, FilesWithCRLFLineEndingsOrWithoutAFinalLineBreakAreRead)
{
    struct TextCase {
        const char* name;
        std::string text;
        int level;   // -1: no entry at all
    };
    const TextCase cases[] = {
        {"CRLF", "VeltoPlayerPrefs 1\r\ni level 3\r\ns name Player\\sOne\r\n", 3},
        {"CRLF, no final line break", "VeltoPlayerPrefs 1\r\ni level 4", 4},
        {"header alone, no final line break", "VeltoPlayerPrefs 1", -1},
        {"header alone, CRLF", "VeltoPlayerPrefs 1\r\n", -1},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytesToFile(c.text.data(), c.text.size(), m_Path));
        Reread();
        Testing::ConsoleCapture capture;
        EXPECT_EQ(PlayerPrefs::GetInt("level", -1), c.level);
        EXPECT_TRUE(capture.Reports().empty()) << capture.Text();
        // A save keeps the values and sets nothing aside.
        PlayerPrefs::SetInt("saved", 1);
        ASSERT_TRUE(SavePlayerPrefs());
        EXPECT_TRUE(capture.Reports().empty()) << capture.Text();
        EXPECT_FALSE(RegularFileExists(m_Path + ".corrupt"));
        Reread();
        EXPECT_EQ(PlayerPrefs::GetInt("level", -1), c.level);
        EXPECT_EQ(PlayerPrefs::GetInt("saved", -1), 1);
    }
}

TEST_F(PlayerPrefsTests, AFileThatCannotBeReadWholeIsMovedAsideBeforeASave)
{
    const std::string notPrefs = "not a preferences file\ni good 1\n";
    const std::string badEntry = "VeltoPlayerPrefs 1\ni good 1\ni bad notanumber\n";
    struct AsideCase {
        const char* name;
        std::string text;
        std::string aside;   // where the old file goes: earlier ones are taken
    };
    const AsideCase cases[] = {
        {"not a preferences file", notPrefs, m_Path + ".corrupt"},
        {"an unreadable entry", badEntry, m_Path + ".corrupt.1"},
        {"not a preferences file again", notPrefs, m_Path + ".corrupt.2"},
    };
    for (const AsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytesToFile(c.text.data(), c.text.size(), m_Path));
        Reread();
        PlayerPrefs::SetInt("new", 2);
        Testing::ConsoleCapture capture;
        ASSERT_TRUE(SavePlayerPrefs());
        EXPECT_TRUE(capture.Contains("'" + m_Path + "'")) << capture.Text();
        EXPECT_TRUE(capture.Contains("moved to '" + c.aside + "'")) << capture.Text();
        ASSERT_FALSE(capture.Reports().empty());
        EXPECT_EQ(capture.Reports().back().type, kLogTypeError);
        const size_t reports = capture.Reports().size();
        std::string aside;
        ASSERT_TRUE(ReadFileToString(aside, c.aside));
        EXPECT_EQ(aside, c.text);
        // The new file holds what was read and set.
        Reread();
        EXPECT_EQ(PlayerPrefs::GetInt("new", -1), 2);
        EXPECT_EQ(PlayerPrefs::HasKey("good"), c.text == badEntry);
        // Once written anew, the file is saved over as usual.
        PlayerPrefs::SetInt("new", 3);
        ASSERT_TRUE(SavePlayerPrefs());
        EXPECT_EQ(capture.Reports().size(), reports) << capture.Text();
    }
}

TEST_F(PlayerPrefsTests, ASaveKeepsTheFilesModeAndWritesThroughASymbolicLink)
{
    for (const mode_t mode : {0644, 0640, 0600, 0664}) {
        SCOPED_TRACE(mode);
        PlayerPrefs::SetInt("mode", static_cast<int>(mode));
        ASSERT_TRUE(SavePlayerPrefs());
        ASSERT_EQ(chmod(m_Path.c_str(), mode), 0);
        PlayerPrefs::SetInt("mode", static_cast<int>(mode) + 1);
        ASSERT_TRUE(SavePlayerPrefs());
        struct stat status;
        ASSERT_EQ(stat(m_Path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }

    // A link (relative, through a second link) to a file in another folder.
    const std::string realFolder = m_Folder / "real";
    ASSERT_TRUE(CreateDirectoryIfMissing(realFolder));
    const std::string target = realFolder + "/player.prefs";
    const std::string middle = m_Folder / "middle.prefs";
    const std::string text = "VeltoPlayerPrefs 1\ni kept 5\n";
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), target));
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(symlink("real/player.prefs", middle.c_str()), 0);
    const std::string link = m_Folder / "linked.prefs";
    ASSERT_EQ(symlink(middle.c_str(), link.c_str()), 0);
    UseFile(link);
    EXPECT_EQ(PlayerPrefs::GetInt("kept", -1), 5);
    PlayerPrefs::SetInt("added", 6);
    ASSERT_TRUE(SavePlayerPrefs());
    struct stat status;
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(lstat(middle.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(lstat(target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    UseFile(target);
    EXPECT_EQ(PlayerPrefs::GetInt("kept", -1), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("added", -1), 6);
    std::set<std::string> entries;
    ListDirectory(realFolder, entries);
    EXPECT_EQ(entries.size(), 1u);   // the temporary file went beside the target and is gone
}

TEST_F(PlayerPrefsTests, AFailedSaveIsReportedAndKeepsThePreviousFile)
{
    struct FailureCase {
        const char* name;
        std::string path;
        std::string message;
    };
    const std::string blocker = m_Folder / "a file";
    ASSERT_TRUE(WriteBytesToFile("x", 1, blocker));
    const std::string folderInTheWay = m_Folder / "folder.prefs";
    ASSERT_TRUE(CreateDirectoryIfMissing(folderInTheWay));
    // A FIFO stands for a device node (making one needs no special rights);
    // the link to it lives in another folder, as a link in a home folder to
    // a device would.
    const std::string nodes = m_Folder / "nodes";
    ASSERT_TRUE(CreateDirectoryIfMissing(nodes));
    const std::string fifo = nodes + "/node";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFifo = m_Folder / "linked.prefs";
    ASSERT_EQ(symlink(fifo.c_str(), linkToFifo.c_str()), 0);
    const FailureCase cases[] = {
        {"the folder cannot be created", blocker + "/player.prefs", "cannot create the folder"},
        {"a folder stands where the file goes", folderInTheWay, "is not a regular file; it is left as it is"},
        {"a FIFO stands where the file goes", fifo, "is not a regular file; it is left as it is"},
        {"the file links to a FIFO", linkToFifo, "'" + fifo + "' is not a regular file; it is left as it is"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseFile(c.path);
        PlayerPrefs::SetInt("key", 1);
        Testing::ConsoleCapture capture;
        EXPECT_FALSE(SavePlayerPrefs());
        EXPECT_TRUE(capture.Contains("Failed to save preferences")) << capture.Text();
        EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
        ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
        EXPECT_EQ(capture.Reports().back().type, kLogTypeError);
    }
    EXPECT_TRUE(DirectoryExists(folderInTheWay));
    struct stat status;
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(lstat(linkToFifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    std::set<std::string> entries;
    ListDirectory(m_Folder.Path(), entries);
    EXPECT_EQ(entries.size(), 4u);   // no temporary file left behind
    std::set<std::string> nodeEntries;
    ListDirectory(nodes, nodeEntries);
    EXPECT_EQ(nodeEntries.size(), 1u);
}

TEST_F(PlayerPrefsTests, TheDefaultFileLivesInThePreferencesFolder)
{
    SetPreferencesFolderPath(m_Folder.Path().c_str());
    SetPlayerPrefsPath(nullptr);
    const std::string path = GetPlayerPrefsPath();
    EXPECT_EQ(path.rfind(m_Folder.Path() + "/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 6), ".prefs");
    PlayerPrefs::SetInt("VeltoGraphicsQuality", 4);
    ASSERT_TRUE(SavePlayerPrefs());
    EXPECT_TRUE(RegularFileExists(path));
    SetPreferencesFolderPath(nullptr);
}

// A file too large to be a preferences file is not read (a sparse file of
// 16 GB would take its size in memory): one line, the store starts empty, and
// the file stays as it is until a save moves it aside whole, never over it.
// A file of the largest size taken is read.
TEST_F(PlayerPrefsTests, AFileTooLargeToBePreferencesIsNotReadAndIsMovedAsideWhole)
{
    struct SizeCase {
        const char* name;
        int64_t size;
        bool read;
    };
    const SizeCase cases[] = {
        {"the largest size taken", kLargestPlayerPrefsFile, true},
        {"a byte more", kLargestPlayerPrefsFile + 1, false},
        {"16 GB", int64_t{16} << 30, false},
    };
    const std::string entries = "VeltoPlayerPrefs 1\ni kept 5\n";
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sparse: the zeros after the entries take no disk space.
        ASSERT_TRUE(WriteBytesToFile(entries.data(), entries.size(), m_Path));
        ASSERT_EQ(truncate(m_Path.c_str(), c.size), 0);
        Reread();
        Testing::ConsoleCapture capture;
        EXPECT_EQ(PlayerPrefs::GetInt("kept", -1), c.read ? 5 : -1);
        ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
        if (!c.read) {
            EXPECT_TRUE(capture.Contains("is too large to be a preferences file")) << capture.Text();
            EXPECT_EQ(GetFileLength(m_Path), c.size) << "the file is left as it is";
        }
        PlayerPrefs::SetInt("new", 2);
        ASSERT_TRUE(SavePlayerPrefs());
        EXPECT_TRUE(capture.Contains("moved to '" + m_Path + ".corrupt'")) << capture.Text();
        EXPECT_EQ(GetFileLength(m_Path + ".corrupt"), c.size);
        Reread();
        EXPECT_EQ(PlayerPrefs::GetInt("new", -1), 2);
        EXPECT_EQ(PlayerPrefs::GetInt("kept", -1), c.read ? 5 : -1);
        ASSERT_EQ(unlink((m_Path + ".corrupt").c_str()), 0);
    }
}

// ---- A process killed while it saves ----

constexpr int kKeyCount = 2000;

std::string KeyName(int i)
{
    return "progress key " + std::to_string(i);
}

void SetAllKeys(int value)
{
    for (int i = 0; i < kKeyCount; ++i)
        PlayerPrefs::SetInt(KeyName(i), value);
}

// Every key holds the same value (one complete save); returns it.
int ReadConsistentValue()
{
    const int value = PlayerPrefs::GetInt(KeyName(0), -1);
    for (int i = 1; i < kKeyCount; ++i) {
        const int other = PlayerPrefs::GetInt(KeyName(i), -1);
        if (other != value) {
            ADD_FAILURE() << "key " << i << " holds " << other << ", key 0 holds " << value;
            return -1;
        }
    }
    return value;
}

int g_ChildSignal = -1;

void SignalParentAndStop()
{
    const char byte = 'h';
    (void)!write(g_ChildSignal, &byte, 1);
    for (;;)
        pause();
}

class PlayerPrefsCrashTests : public PlayerPrefsTests {
protected:
    // Runs body in a child process that reports progress through the pipe;
    // kills it once `bytes` bytes have arrived and beforeKill has returned.
    template<class Body>
    void RunAndKill(Body body, int bytes, const std::function<void()>& beforeKill = {})
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            g_ChildSignal = fds[1];
            body();
            _exit(0);
        }
        close(fds[1]);
        for (int received = 0; received < bytes;) {
            char buffer[64];
            const ssize_t count = read(fds[0], buffer, std::min<size_t>(sizeof(buffer), bytes - received));
            ASSERT_GT(count, 0) << "the saving process ended early";
            received += static_cast<int>(count);
        }
        if (beforeKill)
            beforeKill();
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
};

TEST_F(PlayerPrefsCrashTests, KillInTheMiddleOfASaveKeepsThePreviousValues)
{
    SetAllKeys(1);
    ASSERT_TRUE(SavePlayerPrefs());

    RunAndKill(
        [] {
            SetAllKeys(2);
            SetPlayerPrefsMidWriteHook(&SignalParentAndStop);
            SavePlayerPrefs();
        },
        1);

    Reread();
    EXPECT_EQ(ReadConsistentValue(), 1);
    // The next save replaces the file as usual.
    SetAllKeys(3);
    ASSERT_TRUE(SavePlayerPrefs());
    Reread();
    EXPECT_EQ(ReadConsistentValue(), 3);
}

TEST_F(PlayerPrefsCrashTests, TemporaryFilesOfKilledSavesAreRemovedByTheNextLoad)
{
    SetAllKeys(1);
    ASSERT_TRUE(SavePlayerPrefs());
    const auto killASave = [this] {
        RunAndKill(
            [] {
                SetAllKeys(2);
                SetPlayerPrefsMidWriteHook(&SignalParentAndStop);
                SavePlayerPrefs();
            },
            1);
    };
    killASave();
    std::set<std::string> entries;
    ListDirectory(m_Folder.Path(), entries);
    ASSERT_EQ(entries.size(), 2u) << "the killed save leaves its temporary file";

    // Files that are not a dead process's temporary file stay: another
    // running process's save, other files of the folder.
    const std::string running = m_Path + ".save-" + std::to_string(getppid()) + "-Ab12Cd";
    const std::string others[] = {running, m_Path + ".backup", m_Path + ".save-x-abcdef",
                                  m_Folder / "other.prefs.save-1-abcdef"};
    for (const std::string& other : others)
        ASSERT_TRUE(WriteBytesToFile("x", 1, other));
    Reread();
    EXPECT_EQ(ReadConsistentValue(), 1);
    entries.clear();
    ListDirectory(m_Folder.Path(), entries);
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert(m_Path);
    EXPECT_EQ(entries, expected);

    // A save removes them too.
    killASave();
    entries.clear();
    ListDirectory(m_Folder.Path(), entries);
    ASSERT_EQ(entries.size(), expected.size() + 1);
    SetAllKeys(3);
    ASSERT_TRUE(SavePlayerPrefs());
    entries.clear();
    ListDirectory(m_Folder.Path(), entries);
    EXPECT_EQ(entries, expected);
}

TEST_F(PlayerPrefsCrashTests, KillDuringRepeatedSavesLeavesOneCompleteSave)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SetAllKeys(0);
        ASSERT_TRUE(SavePlayerPrefs());
        const int savesBeforeKill = 5 + 3 * round;
        RunAndKill(
            [] {
                for (int value = 1;; ++value) {
                    SetAllKeys(value);
                    if (!SavePlayerPrefs())
                        _exit(2);
                    const char byte = 's';
                    (void)!write(g_ChildSignal, &byte, 1);
                }
            },
            savesBeforeKill);
        Reread();
        EXPECT_GE(ReadConsistentValue(), savesBeforeKill);
    }
}

// ---- Saves in the background ----

// The latest text of the file once it satisfies the test, waiting for a
// background save; the text it has when the (generous) bound passes.
std::string WaitForFileText(const std::string& path, const std::function<bool(const std::string&)>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text;
    for (;;) {
        ReadFileToString(text, path);
        if (done(text) || std::chrono::steady_clock::now() > giveUp)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::function<bool(const std::string&)> Holds(const std::string& entry)
{
    return [entry](const std::string& text) { return text.find(entry) != std::string::npos; };
}

// A save that stops in its middle until the test lets it go on, and tells
// which thread ran it and how many saves ran at once.
struct HeldSave {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool released = false;
    int running = 0;
    int mostAtOnce = 0;
    std::thread::id thread;

    void Enter()
    {
        std::unique_lock<std::mutex> lock(mutex);
        const bool first = entered++ == 0;
        mostAtOnce = std::max(mostAtOnce, ++running);
        if (first)
            thread = std::this_thread::get_id();
        changed.notify_all();
        if (first)
            changed.wait(lock, [this] { return released; });
        --running;
    }
    void WaitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered > 0; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

HeldSave* g_HeldSave = nullptr;

void EnterHeldSave()
{
    g_HeldSave->Enter();
}

// With background saves on, a change (score 1) whose write is held in its
// middle.
class PlayerPrefsHeldSaveTests : public PlayerPrefsTests {
protected:
    void SetUp() override
    {
        PlayerPrefsTests::SetUp();
        g_HeldSave = &m_Held;
        SetPlayerPrefsMidWriteHook(&EnterHeldSave);
        SetPlayerPrefsBackgroundSaves(true);
        PlayerPrefs::SetInt("score", 1);
        m_Held.WaitUntilEntered();
    }
    void TearDown() override
    {
        m_Held.Release();
        PlayerPrefsTests::TearDown();
        g_HeldSave = nullptr;
    }

    HeldSave m_Held;
};

// A change is written soon, without a save being asked for, by a thread
// other than the caller's; a change made while that write runs is written by
// the next one.
TEST_F(PlayerPrefsHeldSaveTests, BackgroundSavesWriteEveryChangeSoonOnAThreadOfTheirOwn)
{
    EXPECT_NE(m_Held.thread, std::this_thread::get_id());
    PlayerPrefs::SetInt("score", 2);
    PlayerPrefs::SetInt("stage", 3);
    m_Held.Release();
    const std::string text = WaitForFileText(m_Path, Holds("i score 2\ni stage 3\n"));
    EXPECT_EQ(text, "VeltoPlayerPrefs 1\ni score 2\ni stage 3\n");
    SetPlayerPrefsBackgroundSaves(false);
    EXPECT_EQ(m_Held.mostAtOnce, 1);
}

// A save asked for while a background write runs waits for it, and the
// older snapshot never replaces what it wrote.
TEST_F(PlayerPrefsHeldSaveTests, ASaveAskedForWaitsForABackgroundWriteAndIsNotOverwritten)
{
    PlayerPrefs::SetInt("score", 2);
    bool saved = false;
    std::thread pause([&saved] { saved = SavePlayerPrefs(); });
    // The save asked for has a moment to run into the held one (it must not).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_Held.Release();
    pause.join();
    EXPECT_TRUE(saved);
    std::string text;
    ASSERT_TRUE(ReadFileToString(text, m_Path));
    EXPECT_EQ(text, "VeltoPlayerPrefs 1\ni score 2\n");
    // Turning the background saves off waits for them; nothing is left to write.
    SetPlayerPrefsBackgroundSaves(false);
    ASSERT_TRUE(ReadFileToString(text, m_Path));
    EXPECT_EQ(text, "VeltoPlayerPrefs 1\ni score 2\n");
    EXPECT_EQ(m_Held.mostAtOnce, 1);
    EXPECT_EQ(m_Held.entered, 2);
}

// A failing background save reports its failure once, not at every change;
// a save asked for reports it again.
TEST_F(PlayerPrefsTests, AFailingBackgroundSaveReportsOnce)
{
    ASSERT_TRUE(CreateDirectoryIfMissing(m_Path));   // a folder where the file goes
    UseFile(m_Path);
    PlayerPrefs::HasKey("read");   // read before the capture
    Testing::ConsoleCapture capture;
    SetPlayerPrefsBackgroundSaves(true);
    PlayerPrefs::SetInt("score", 1);
    const auto reported = [&capture] { return capture.Contains("is not a regular file"); };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reported() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Two more changes, each half a second apart, and each tried in the background.
    for (int value = 2; value <= 3; ++value) {
        PlayerPrefs::SetInt("score", value);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    SetPlayerPrefsBackgroundSaves(false);
    EXPECT_EQ(capture.Reports().size(), 1u) << capture.Text();
    EXPECT_FALSE(SavePlayerPrefs());
    EXPECT_EQ(capture.Reports().size(), 2u) << capture.Text();
    EXPECT_TRUE(DirectoryExists(m_Path));
}

// A player killed after a background save keeps what it saved; one killed in
// the middle of a background write keeps the previous file whole, and the
// killed write's temporary file goes when the file is next read.
TEST_F(PlayerPrefsCrashTests, AKilledProcessKeepsWhatItsBackgroundSavesWrote)
{
    SetAllKeys(1);
    ASSERT_TRUE(SavePlayerPrefs());

    // Killed once the file holds the change, without any save asked for.
    RunAndKill(
        [] {
            SetPlayerPrefsBackgroundSaves(true);
            SetAllKeys(2);
            const char byte = 'c';
            (void)!write(g_ChildSignal, &byte, 1);
            for (;;)
                pause();
        },
        1, [this] { WaitForFileText(m_Path, Holds("i progress\\skey\\s999 2\n")); });
    Reread();
    EXPECT_EQ(ReadConsistentValue(), 2);

    // Killed in the middle of a background write.
    RunAndKill(
        [] {
            SetPlayerPrefsMidWriteHook(&SignalParentAndStop);
            SetPlayerPrefsBackgroundSaves(true);
            SetAllKeys(3);
            for (;;)
                pause();
        },
        1);
    std::set<std::string> entries;
    ListDirectory(m_Folder.Path(), entries);
    EXPECT_EQ(entries.size(), 2u) << "the killed write leaves its temporary file";
    Reread();
    EXPECT_EQ(ReadConsistentValue(), 2);
    entries.clear();
    ListDirectory(m_Folder.Path(), entries);
    EXPECT_EQ(entries, std::set<std::string>{m_Path});
}

} // namespace
} // namespace Velto
