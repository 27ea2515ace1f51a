#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Utilities/RepeatedLogReports.h"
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

namespace {
// The log's clock in the tests of repeated reports: seconds the test sets.
double g_LogNow = 0.0;
double LogNow()
{
    return g_LogNow;
}

// Installs that clock at 0 while it lives; the summaries pending at its end
// are written to the capture's console.
class ScopedLogClock {
public:
    ScopedLogClock()
    {
        g_LogNow = 0.0;
        SetLogReportClock(&LogNow);
    }
    ~ScopedLogClock() { SetLogReportClock(nullptr); }
    ScopedLogClock(const ScopedLogClock&) = delete;
    ScopedLogClock& operator=(const ScopedLogClock&) = delete;
};

// What a report case does: a call, then two calls within its second (the same
// or differing from the first), then the end of the seconds.
struct RepeatCase {
    const char* name;
    int32_t mode;
    int32_t errorNumber;
    // The later two reports: their line and text (the first is "Clip missing" at line 7).
    int32_t laterLine;
    const char* laterMessage;
    const char* console;   // everything the console holds when the second is up
};

constexpr const char* kWhole = "Clip missing\n \n(Filename: F Line: 7)\n\n";
} // namespace

// An error, assert or warning repeated from one place (its file and line,
// with the same text) is written whole once; its repeats are counted and
// written as one line when its second is up. A plain log line, a script's own
// log call and reports that differ in their place or text are written whole
// each time. The log callback hears every report.
TEST(LogAssertTests, AnErrorOrWarningRepeatedFromOnePlaceIsWrittenOnceThenCounted)
{
    const std::string whole = kWhole;
    const std::string twice = whole + "Clip missing (repeated 2 more times in the last second) (Filename: F Line: 7)\n";
    const std::string threeTimes = whole + whole + whole;
    const std::string numbered = "Clip missing\n \n(Error: 5 Filename: F Line: 7)\n\n"
                                 "Clip missing (repeated 2 more times in the last second) (Error: 5 Filename: F "
                                 "Line: 7)\n";
    const std::string otherLine = whole + "Clip missing\n \n(Filename: F Line: 8)\n\n" +
                                  "Clip missing (repeated 1 more time in the last second) (Filename: F Line: 8)\n";
    const std::string otherText = whole + "Clip run missing\n \n(Filename: F Line: 7)\n\n" +
                                  "Clip run missing (repeated 1 more time in the last second) (Filename: F Line: 7)\n";
    const RepeatCase cases[] = {
        {"an error", kLogModeError, 0, 7, "Clip missing", twice.c_str()},
        {"an error with a number", kLogModeError, 5, 7, "Clip missing", numbered.c_str()},
        {"a warning", kLogModeWarning, 0, 7, "Clip missing", twice.c_str()},
        {"an engine warning", kLogModeEngineWarning, 0, 7, "Clip missing", twice.c_str()},
        {"an assert", kLogModeAssert, 0, 7, "Clip missing", twice.c_str()},
        {"a script binding error", 0x804, 0, 7, "Clip missing", twice.c_str()},
        {"a plain log line", kLogModeLog, 0, 7, "Clip missing", threeTimes.c_str()},
        {"a script's error", kLogModeFromScript | kLogModeScriptError, 0, 7, "Clip missing", threeTimes.c_str()},
        {"a script's warning", kLogModeFromScript | kLogModeWarning, 0, 7, "Clip missing", threeTimes.c_str()},
        {"an error from another line", kLogModeError, 0, 8, "Clip missing", otherLine.c_str()},
        {"an error with another text", kLogModeError, 0, 7, "Clip run missing", otherText.c_str()},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture capture;
        ScopedLogClock clock;
        LogMessage("Clip missing", c.errorNumber, "F", 7, c.mode, 0);
        for (const double time : {0.3, 0.6}) {
            g_LogNow = time;
            LogMessage(c.laterMessage, c.errorNumber, "F", c.laterLine, c.mode, 0);
        }
        g_LogNow = 0.99;
        WriteDueLogSummaries();
        EXPECT_EQ(capture.Text().find("(repeated"), std::string::npos) << "not before a second is up";
        // The second of a place first reported at 0.3 is up at 1.3.
        g_LogNow = 1.3;
        WriteDueLogSummaries();
        EXPECT_EQ(capture.Text(), c.console);
        ASSERT_EQ(capture.Reports().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(capture.Reports()[i].message, i == 0 ? "Clip missing" : c.laterMessage);
            EXPECT_EQ(capture.Reports()[i].type, LogTypeFromMode(c.mode));
        }
    }
}

// The count pending when all summaries are written (a level change, the end
// of the run) is written then, before its second is up, and the place is
// forgotten: its next report is whole again. Reports of another thread and
// reports made inside the log callback are neither counted nor summarised.
TEST(LogAssertTests, PendingCountsAreWrittenWhenAllSummariesAre)
{
    const std::string whole = kWhole;
    ConsoleCapture capture;
    ScopedLogClock clock;
    for (int i = 0; i < 3; ++i)
        LogMessage("Clip missing", 0, "F", 7, kLogModeError, 0);
    g_LogNow = 0.5;
    WriteAllLogSummaries();
    const std::string flushed =
        whole + "Clip missing (repeated 2 more times in the last second) (Filename: F Line: 7)\n";
    EXPECT_EQ(capture.Text(), flushed);
    LogMessage("Clip missing", 0, "F", 7, kLogModeError, 0);
    EXPECT_EQ(capture.Text(), flushed + whole);

    // Another thread's repeats are written whole and leave the main thread's
    // place alone.
    std::thread worker([] {
        LogMessage("Clip missing", 0, "F", 7, kLogModeError, 0);
        LogMessage("Clip missing", 0, "F", 7, kLogModeError, 0);
    });
    worker.join();
    EXPECT_EQ(capture.Text(), flushed + whole + whole + whole);
    SetLogMessageCallback(&ReentrantCallback, false);
    g_CallbackCalls = 0;
    LogMessage("outer", 0, "F", 1, kLogModeError, 0);
    LogMessage("outer", 0, "F", 1, kLogModeError, 0);
    EXPECT_EQ(g_CallbackCalls, 2);
    g_LogNow = 1.0;
    WriteAllLogSummaries();
    const std::string outer = "outer\n \n(Filename: F Line: 1)\n\n";
    EXPECT_EQ(capture.Text(), flushed + whole + whole + whole + outer +
                                  "outer (repeated 1 more time in the last second) (Filename: F Line: 1)\n");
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
