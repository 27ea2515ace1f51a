#include "Runtime/Utilities/LogAssert.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Velto;
using Velto::Testing::ConsoleCapture;

struct ModeCase {
    int32_t mode;
    LogType type;
};

TEST(LogAssertTests, LogTypeFromModeTestsInOrder)
{
    const ModeCase cases[] = {
        {0x20104, kLogTypeException}, {0x20001, kLogTypeException}, {0x4401, kLogTypeError},
        {0x1, kLogTypeError},         {0x11, kLogTypeError},        {0x8011, kLogTypeError},
        {0x44, kLogTypeError},        {0x804, kLogTypeError},       {0x4100, kLogTypeError},
        {0x2000, kLogTypeError},      {0x202, kLogTypeAssert},      {0x2, kLogTypeAssert},
        {0x4200, kLogTypeWarning},    {0x80, kLogTypeWarning},      {0x1000, kLogTypeWarning},
        {0x4, kLogTypeLog},           {0x400, kLogTypeLog},         {0x4400, kLogTypeLog},
        {0, kLogTypeLog},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(LogTypeFromMode(c.mode), c.type);
    }
}

struct FormatCase {
    const char* name;
    const char* message;
    const char* consoleStackTrace;   // null: WriteLogMessage without one
    int32_t errorNumber;
    const char* expected;
};

TEST(LogAssertTests, ConsoleFormatByErrorNumberAndNewline)
{
    const FormatCase cases[] = {
        {"number, one line", "Bad", nullptr, 5, "Bad (Error: 5 Filename: F Line: 7)\n"},
        {"number, newline", "Bad", "", 5, "Bad\n \n(Error: 5 Filename: F Line: 7)\n\n"},
        {"no number, one line", "Bad", nullptr, 0, "Bad (Filename: F Line: 7)\n"},
        {"no number, newline", "Bad", "trace", 0, "Bad\ntrace \n(Filename: F Line: 7)\n\n"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture capture;
        WriteLogMessage(c.message, "", c.consoleStackTrace, c.errorNumber, "F", 7, kLogModeError, 0);
        EXPECT_EQ(capture.Text(), c.expected);
    }
}

TEST(LogAssertTests, LogMessageAlwaysPrintsTheNewlineForm)
{
    ConsoleCapture capture;
    LogMessage("Layer index out of bounds", 0, "Runtime/BaseClasses/Tags", 136, kLogModeError, 0);
    EXPECT_EQ(capture.Text(), "Layer index out of bounds\n \n(Filename: Runtime/BaseClasses/Tags Line: 136)\n\n");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Layer index out of bounds");
    EXPECT_EQ(capture.Reports()[0].stackTrace, "");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
}

namespace {
int g_CallbackCalls = 0;
void ReentrantCallback(const std::string&, const std::string&, LogType)
{
    ++g_CallbackCalls;
    LogMessage("from inside", 0, "F", 1, kLogModeError, 0);
}
void CountingCallback(const std::string&, const std::string&, LogType)
{
    ++g_CallbackCalls;
}
bool g_WritingInCallback = false;
void HalvesFromInsideCallback(const std::string&, const std::string&, LogType)
{
    ++g_CallbackCalls;
    g_WritingInCallback = IsWritingLogMessage();
    PassLogMessageToCallback("half from inside", "", kLogModeError);
    WriteLogMessageToConsole("half from inside", nullptr, 0, "F", 1);
}
void HookReplacingFile(const char*, std::string& stackTrace, std::string&, int32_t, std::string& file,
                       int32_t& line, int32_t, int32_t)
{
    stackTrace = "hooked trace";
    file = "Assets/Script.cs";
    line = 42;
}
} // namespace

TEST(LogAssertTests, ReportFromInsideTheCallbackIsDropped)
{
    ConsoleCapture capture;
    SetLogMessageCallback(&ReentrantCallback, false);
    g_CallbackCalls = 0;
    LogMessage("outer", 0, "F", 1, kLogModeError, 0);
    EXPECT_EQ(g_CallbackCalls, 1);
    EXPECT_EQ(capture.Text().find("from inside"), std::string::npos);
    EXPECT_NE(capture.Text().find("outer"), std::string::npos);
}

// A report may go one way only: to the log callback alone or to the console
// alone. Either half made from inside the callback is dropped, as a whole
// report is.
TEST(LogAssertTests, EachHalfOfAReportGoesItsOwnWay)
{
    {
        ConsoleCapture capture;
        PassLogMessageToCallback("heard", "trace", kLogModeException | kLogModeScriptError);
        WriteLogMessageToConsole("shown", nullptr, 0, "F", 7);
        EXPECT_EQ(capture.Text(), "shown (Filename: F Line: 7)\n");
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, "heard");
        EXPECT_EQ(capture.Reports()[0].stackTrace, "trace");
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeException);
    }
    ConsoleCapture capture;
    SetLogMessageCallback(&HalvesFromInsideCallback, false);
    g_CallbackCalls = 0;
    EXPECT_FALSE(IsWritingLogMessage());
    PassLogMessageToCallback("outer", "", kLogModeError);
    EXPECT_EQ(g_CallbackCalls, 1);
    EXPECT_TRUE(g_WritingInCallback);
    EXPECT_FALSE(IsWritingLogMessage());
    EXPECT_EQ(capture.Text(), "");
}

TEST(LogAssertTests, WorkerThreadReachesTheCallbackOnlyWithAllThreads)
{
    ConsoleCapture capture;
    for (const bool allThreads : {false, true}) {
        SCOPED_TRACE(allThreads);
        SetLogMessageCallback(&CountingCallback, allThreads);
        g_CallbackCalls = 0;
        std::thread worker([] { LogMessage("from worker", 0, "F", 1, kLogModeError, 0); });
        worker.join();
        EXPECT_EQ(g_CallbackCalls, allThreads ? 1 : 0);
    }
    EXPECT_NE(capture.Text().find("from worker"), std::string::npos);
}

TEST(LogAssertTests, HookReplacesFileLineAndTrace)
{
    ConsoleCapture capture;
    SetLogMessageHook(&HookReplacingFile);
    LogMessage("msg", 0, "Runtime/X", 3, kLogModeError, 0);
    SetLogMessageHook(nullptr);
    EXPECT_EQ(capture.Text(), "msg\n \n(Filename: Assets/Script.cs Line: 42)\n\n");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].stackTrace, "hooked trace");
}

TEST(LogAssertTests, ExternalTextIsDataNotFormat)
{
    ConsoleCapture capture;
    const char* hostile = "%s%s%n";
    VELTO_ERROR("%s", hostile);
    EXPECT_TRUE(capture.Contains("%s%s%n"));
}

TEST(LogAssertTests, ConsoleGoesToStderrUntilThePlayerSettingsExist)
{
    const bool saved = IsConsoleReady();
    SetConsoleReady(false);
    testing::internal::CaptureStderr();
    ConsolePrintf("before %d\n", 1);
    const std::string early = testing::internal::GetCapturedStderr();
    EXPECT_EQ(early, "before 1\n");
    SetConsoleReady(saved);
}
