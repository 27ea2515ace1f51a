#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Velto {
namespace {

using Testing::TemporaryDirectory;

class PlayerPrefsTests : public testing::Test {
protected:
    void SetUp() override { UseFile(m_Path); }
    void TearDown() override { SetPlayerPrefsPath(nullptr); }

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

TEST_F(PlayerPrefsTests, AFailedSaveIsReportedAndKeepsThePreviousFile)
{
    struct FailureCase {
        const char* name;
        std::string path;
        const char* message;
    };
    const std::string blocker = m_Folder / "a file";
    ASSERT_TRUE(WriteBytesToFile("x", 1, blocker));
    const std::string folderInTheWay = m_Folder / "folder.prefs";
    ASSERT_TRUE(CreateDirectoryIfMissing(folderInTheWay));
    const FailureCase cases[] = {
        {"the folder cannot be created", blocker + "/player.prefs", "cannot create the folder"},
        {"a folder stands where the file goes", folderInTheWay, "the previous values stay on disk"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseFile(c.path);
        PlayerPrefs::SetInt("key", 1);
        Testing::ConsoleCapture capture;
        EXPECT_FALSE(SavePlayerPrefs());
        EXPECT_TRUE(capture.Contains("Failed to save preferences")) << capture.Text();
        EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
        ASSERT_FALSE(capture.Reports().empty());
        EXPECT_EQ(capture.Reports().back().type, kLogTypeError);
    }
    EXPECT_TRUE(DirectoryExists(folderInTheWay));
    std::set<std::string> entries;
    ListDirectory(m_Folder.Path(), entries);
    EXPECT_EQ(entries.size(), 2u);   // no temporary file left behind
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
    // kills it once `bytes` bytes have arrived.
    template<class Body>
    void RunAndKill(Body body, int bytes)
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

} // namespace
} // namespace Velto
