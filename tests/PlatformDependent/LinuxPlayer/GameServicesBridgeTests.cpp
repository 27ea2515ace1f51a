#include "PlatformDependent/LinuxPlayer/GameServicesBridge.h"

#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Misc/PluginMessages.h"
#include "Runtime/Mono/NativeEntryPoints.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The game-services bridge's local mode: the login completes on a later
// frame, reports count only once it has, the scores file beside the
// preferences is replaced whole, and the banner's events go through the
// native-plugin queue.
namespace Velto {
namespace {

using Testing::TemporaryDirectory;

int32_t g_Frame = 0;

int32_t TestFrame()
{
    return g_Frame;
}

// The bridge's functions, as scripts call them.
template<typename Function>
Function* Entry(const char* name)
{
    RegisterGameServicesBridge();
    void* const address = FindNativeEntryPoint(kGameServicesLibraryName, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Function*>(address);
}

class GameServicesBridgeTests : public testing::Test {
protected:
    void SetUp() override
    {
        SetPlayerPrefsPath(m_Prefs.c_str());
        SetGameServicesFrameSource(&TestFrame);
        SetGameServicesLocalMode(true);
        g_Frame = 10;
        DeliverPluginMessages();
    }

    void TearDown() override
    {
        SetGameServicesBackgroundSaves(false);
        SetGameServicesMidWriteHook(nullptr);
        SetGameServicesLocalMode(false);
        SetGameServicesFrameSource(nullptr);
        SetPlayerPrefsPath(nullptr);
    }

    std::string Scores() const
    {
        std::string text;
        ReadFileToString(text, m_Prefs + ".scores");
        return text;
    }

    TemporaryDirectory m_Folder;
    std::string m_Prefs = m_Folder / "player.prefs";

    int32_t (*m_IsAvailable)() = Entry<int32_t()>("_VeltoGameCenterIsAvailable");
    void (*m_Authenticate)() = Entry<void()>("_VeltoGameCenterAuthenticateLocalPlayer");
    int32_t (*m_IsAuthenticated)() = Entry<int32_t()>("_VeltoGameCenterIsLocalPlayerAuthenticated");
    void (*m_ReportScore)(int64_t, const char*) = Entry<void(int64_t, const char*)>("_VeltoGameCenterReportScore");
    void (*m_ReportAchievement)(const char*, double) =
        Entry<void(const char*, double)>("_VeltoGameCenterReportAchievement");
    void (*m_BannerCreate)(int32_t) = Entry<void(int32_t)>("_VeltoBannerCreate");
    void (*m_BannerEvents)(int32_t) = Entry<void(int32_t)>("_VeltoBannerEnableEvents");
};

TEST_F(GameServicesBridgeTests, ScoresCountOnlyOnceTheLoginHasCompleted)
{
    EXPECT_EQ(m_IsAvailable(), 1);
    struct Step {
        const char* what;
        bool authenticate;
        int frame;
        int64_t score;
        bool authenticated;
        const char* file;
    };
    const Step steps[] = {
        {"before any login", false, 10, 5, false, ""},
        {"in the frame of the login's request", true, 10, 6, false, ""},
        {"a frame later", false, 11, 7, true, "VeltoGameServices 1\nscore board 7\n"},
        {"a lower score keeps the best", false, 12, 3, true, "VeltoGameServices 1\nscore board 7\n"},
        {"a higher one replaces it", false, 13, 9, true, "VeltoGameServices 1\nscore board 9\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        g_Frame = step.frame;
        if (step.authenticate)
            m_Authenticate();
        m_ReportScore(step.score, "board");
        EXPECT_EQ(m_IsAuthenticated(), step.authenticated ? 1 : 0);
        EXPECT_EQ(Scores(), step.file);
    }
    // Identifiers the file cannot hold and percentages outside 0..100 are
    // refused; a good achievement is kept beside the scores.
    m_ReportScore(1, "two words");
    m_ReportScore(1, "");
    m_ReportAchievement("line\nbreak", 50.0);
    m_ReportAchievement("first", 150.0);
    m_ReportAchievement("first", 50.0);
    EXPECT_EQ(Scores(), "VeltoGameServices 1\nscore board 9\nachievement first 50\n");

    // A new run (the file is read again) keeps the best values.
    SetGameServicesLocalMode(true);
    m_Authenticate();
    g_Frame = 20;
    m_ReportScore(8, "board");
    m_ReportScore(2, "other");
    EXPECT_EQ(Scores(), "VeltoGameServices 1\nscore board 9\nscore other 2\nachievement first 50\n");
}

TEST_F(GameServicesBridgeTests, WithoutTheLocalModeNothingIsAvailableOrKept)
{
    SetGameServicesLocalMode(false);
    EXPECT_EQ(m_IsAvailable(), 0);
    m_Authenticate();
    g_Frame = 50;
    EXPECT_EQ(m_IsAuthenticated(), 0);
    m_ReportScore(5, "board");
    m_BannerCreate(1);
    m_BannerEvents(1);
    EXPECT_EQ(Scores(), "");
    EXPECT_EQ(GetQueuedPluginMessageCount(), 0u);
}

TEST_F(GameServicesBridgeTests, BannerEventsGoThroughThePluginQueue)
{
    m_BannerCreate(1);
    EXPECT_EQ(GetQueuedPluginMessageCount(), 0u) << "events are off";
    m_BannerEvents(1);
    EXPECT_EQ(GetQueuedPluginMessageCount(), 1u) << "the banner there is announced";
    m_BannerEvents(1);
    EXPECT_EQ(GetQueuedPluginMessageCount(), 1u) << "once";
    DeliverPluginMessages();
    EXPECT_EQ(GetQueuedPluginMessageCount(), 0u);
}

// The file that a process killed in the middle of writing it leaves behind is
// the previous one, whole.
int g_Signal = -1;

void SignalAndStop()
{
    const char byte = 'h';
    (void)!write(g_Signal, &byte, 1);
    for (;;)
        pause();
}

TEST_F(GameServicesBridgeTests, AKillInTheMiddleOfAWriteKeepsThePreviousFile)
{
    m_Authenticate();
    g_Frame = 11;
    m_ReportScore(100, "board");
    const std::string before = Scores();
    ASSERT_EQ(before, "VeltoGameServices 1\nscore board 100\n");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        g_Signal = fds[1];
        SetGameServicesMidWriteHook(&SignalAndStop);
        m_ReportScore(200, "board");
        _exit(0);
    }
    close(fds[1]);
    char byte = 0;
    ASSERT_EQ(read(fds[0], &byte, 1), 1) << "the writing process ended early";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Scores(), before);

    // The next run's write replaces it as usual (and clears the killed
    // write's leftover).
    SetGameServicesLocalMode(true);
    m_Authenticate();
    g_Frame = 12;
    m_ReportScore(300, "board");
    EXPECT_EQ(Scores(), "VeltoGameServices 1\nscore board 300\n");
}

// An unreadable file is moved aside, not overwritten.
TEST_F(GameServicesBridgeTests, AnUnreadableFileIsMovedAside)
{
    const std::string corrupt = "not a scores file\n";
    ASSERT_TRUE(WriteBytesToFile(corrupt.data(), corrupt.size(), m_Prefs + ".scores"));
    m_Authenticate();
    g_Frame = 11;
    m_ReportScore(4, "board");
    EXPECT_EQ(Scores(), "VeltoGameServices 1\nscore board 4\n");
    std::string aside;
    ASSERT_TRUE(ReadFileToString(aside, m_Prefs + ".scores.corrupt"));
    EXPECT_EQ(aside, "not a scores file\n");
}

// A scores file too large to be one is not read (a sparse file of 16 GB
// would take its size in memory): it is moved aside whole, after the files
// set aside before it, and the values start empty. One of the largest size
// taken is read (its zeros make it unreadable, so it goes aside too).
TEST_F(GameServicesBridgeTests, AScoresFileTooLargeToBeOneIsMovedAsideWhole)
{
    struct SizeCase {
        const char* name;
        int64_t size;
        const char* aside;
        const char* message;
    };
    const SizeCase cases[] = {
        {"the largest size taken", kLargestPlayerPrefsFile, ".corrupt.1", "could not be read;"},
        {"a byte more", kLargestPlayerPrefsFile + 1, ".corrupt.2", "(too large to be a scores file)"},
        {"16 GB", int64_t{16} << 30, ".corrupt.3", "(too large to be a scores file)"},
    };
    const std::string scores = m_Prefs + ".scores";
    const std::string earlier = "an earlier file set aside\n";
    ASSERT_TRUE(WriteBytesToFile(earlier.data(), earlier.size(), scores + ".corrupt"));
    const std::string text = "VeltoGameServices 1\nscore board 50\n";
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), scores));
        ASSERT_EQ(truncate(scores.c_str(), c.size), 0);
        SetGameServicesLocalMode(true);
        g_Frame = 10;
        m_Authenticate();
        g_Frame = 11;
        Testing::ConsoleCapture capture;
        m_ReportScore(4, "board");
        ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
        EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
        EXPECT_TRUE(capture.Contains("moved to '" + scores + c.aside + "'")) << capture.Text();
        EXPECT_EQ(GetFileLength(scores + c.aside), c.size);
        EXPECT_EQ(Scores(), "VeltoGameServices 1\nscore board 4\n");
    }
    std::string kept;
    ASSERT_TRUE(ReadFileToString(kept, scores + ".corrupt"));
    EXPECT_EQ(kept, earlier);
}

// With background saves, a report is written a moment later by a thread of
// their own, not by the reporting call; a save asked for writes at once.
std::atomic<bool> g_WrittenOnAnotherThread{false};
std::thread::id g_ReportingThread;

void NoteWritingThread()
{
    if (std::this_thread::get_id() != g_ReportingThread)
        g_WrittenOnAnotherThread.store(true);
}

TEST_F(GameServicesBridgeTests, BackgroundSavesWriteReportsOnAThreadOfTheirOwn)
{
    g_ReportingThread = std::this_thread::get_id();
    g_WrittenOnAnotherThread.store(false);
    SetGameServicesMidWriteHook(&NoteWritingThread);
    SetGameServicesBackgroundSaves(true);
    m_Authenticate();
    g_Frame = 11;
    m_ReportScore(100, "board");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Scores().empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Scores(), "VeltoGameServices 1\nscore board 100\n");
    EXPECT_TRUE(g_WrittenOnAnotherThread.load());

    m_ReportScore(200, "board");
    EXPECT_TRUE(SaveGameServicesScores());
    EXPECT_EQ(Scores(), "VeltoGameServices 1\nscore board 200\n");
}

// A scores path that names a FIFO (as a device node would) is never read or
// replaced: the score is refused with one line.
TEST_F(GameServicesBridgeTests, AScoresPathThatIsNoRegularFileIsLeftAsItIs)
{
    const std::string scores = m_Prefs + ".scores";
    ASSERT_EQ(mkfifo(scores.c_str(), 0600), 0);
    m_Authenticate();
    g_Frame = 11;
    Testing::ConsoleCapture capture;
    m_ReportScore(4, "board");
    ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
    EXPECT_TRUE(capture.Contains("is not a regular file; it is left as it is")) << capture.Text();
    struct stat status;
    ASSERT_EQ(lstat(scores.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

} // namespace
} // namespace Velto
