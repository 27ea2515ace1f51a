#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/RepeatedLogReports.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Velto {

namespace {

std::atomic<LogCallback> g_LogCallback{nullptr};
std::atomic<bool> g_LogCallbackAllThreads{false};
std::atomic<LogMessageHook> g_LogHook{nullptr};
std::atomic<bool> g_ConsoleReady{false};
std::atomic<std::FILE*> g_ConsoleOverride{nullptr};
std::atomic<std::FILE*> g_ConsoleCopy{nullptr};
// Chosen at the first write after the player settings exist, then kept.
std::atomic<std::FILE*> g_ConsoleStream{nullptr};

// 1 while this thread is inside WriteLogMessage: a report made from the log
// callback on the same thread is dropped instead of recursing.
thread_local bool t_InsideWriteLog = false;

std::FILE* ConsoleStream()
{
    if (std::FILE* over = g_ConsoleOverride.load())
        return over;
    if (std::FILE* chosen = g_ConsoleStream.load())
        return chosen;
    if (g_ConsoleReady.load()) {
        g_ConsoleStream.store(stdout);
        return stdout;
    }
    return stderr;
}

void ConsoleVPrintf(const char* format, va_list args)
{
    std::FILE* stream = ConsoleStream();
    if (std::FILE* copy = g_ConsoleCopy.load()) {
        va_list copyArgs;
        va_copy(copyArgs, args);
        std::vfprintf(copy, format, copyArgs);
        va_end(copyArgs);
        std::fflush(copy);
    }
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

void ConsoleWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleWrite(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(format, args);
    va_end(args);
}

std::string VFormatString(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0)
        return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    std::vsnprintf(result.data(), result.size() + 1, format, args);
    return result;
}

// Marks this thread as writing a report while it lives, unless it already
// was (a report from inside the log callback): then Entered() is false and
// the report is dropped.
class WritingReport {
public:
    WritingReport() : m_Entered(!t_InsideWriteLog) { t_InsideWriteLog = true; }
    ~WritingReport()
    {
        if (m_Entered)
            t_InsideWriteLog = false;
    }
    WritingReport(const WritingReport&) = delete;
    WritingReport& operator=(const WritingReport&) = delete;
    bool Entered() const { return m_Entered; }

private:
    const bool m_Entered;
};

// The log callback's half of a report: main-thread reports, and every
// thread's when it was installed for all threads.
void CallLogCallback(const char* message, const char* stackTrace, int32_t mode)
{
    const LogCallback callback = g_LogCallback.load();
    if (callback != nullptr && (g_LogCallbackAllThreads.load() || CurrentThreadIsMainThread()))
        callback(message != nullptr ? message : "", stackTrace != nullptr ? stackTrace : "", LogTypeFromMode(mode));
}

// The console's half: the message, the console stack trace under it when
// given, and the source in parentheses (on its own line after a multi-line
// text).
void WriteConsoleReport(const char* message, const char* consoleStackTrace, int32_t errorNumber, const char* file,
                        int32_t line)
{
    std::string text = message != nullptr ? message : "";
    if (file == nullptr)
        file = "";
    if (consoleStackTrace != nullptr) {
        text += '\n';
        text += consoleStackTrace;
    }
    const bool multiline = text.find('\n') != std::string::npos;
    const long number = errorNumber;
    const long lineNumber = line;
    if (errorNumber != 0) {
        if (multiline)
            ConsoleWrite("%s \n(Error: %li Filename: %s Line: %li)\n\n", text.c_str(), number, file, lineNumber);
        else
            ConsoleWrite("%s (Error: %li Filename: %s Line: %li)\n", text.c_str(), number, file, lineNumber);
    } else {
        if (multiline)
            ConsoleWrite("%s \n(Filename: %s Line: %li)\n\n", text.c_str(), file, lineNumber);
        else
            ConsoleWrite("%s (Filename: %s Line: %li)\n", text.c_str(), file, lineNumber);
    }
}

// Whether the console line of this report is written, or only counted in
// the summary of its place (an error, assert or warning repeated from where
// it was written last, with the same text). Plain log lines and the scripts'
// own log calls are written as they come: they are the story a run tells, at
// the pace its writer chose.
bool WritesConsoleLine(const char* message, int32_t errorNumber, const std::string& file, int32_t line,
                       int32_t mode)
{
    const LogType type = LogTypeFromMode(mode);
    // A report made inside the log callback is dropped, not counted.
    if (type == kLogTypeLog || (mode & kLogModeFromScript) != 0 || t_InsideWriteLog)
        return true;
    return ReportLogPlace({message != nullptr ? message : "", file, line, errorNumber, std::to_string(type)});
}

} // namespace

LogType LogTypeFromMode(int32_t mode)
{
    if (mode & kLogModeException)
        return kLogTypeException;
    if (mode & 0x2951)
        return kLogTypeError;
    if (mode & kLogModeAssert)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, int32_t mode,
                int32_t instanceID)
{
    std::string stackTrace;
    std::string consoleStackTrace;
    std::string fileString = file != nullptr ? file : "";
    if (const LogMessageHook hook = g_LogHook.load())
        hook(message, stackTrace, consoleStackTrace, errorNumber, fileString, line, mode, instanceID);
    if (!WritesConsoleLine(message, errorNumber, fileString, line, mode)) {
        PassLogMessageToCallback(message, stackTrace.c_str(), mode);
        return;
    }
    WriteLogMessage(message, stackTrace.c_str(), consoleStackTrace.c_str(), errorNumber, fileString.c_str(), line,
                    mode, instanceID);
}

void LogMessageString(const std::string& message, int32_t errorNumber, const char* file, int32_t line,
                      int32_t mode, int32_t instanceID)
{
    LogMessage(message.c_str(), errorNumber, file, line, mode, instanceID);
}

void WriteLogMessage(const char* message, const char* stackTrace, const char* consoleStackTrace,
                     int32_t errorNumber, const char* file, int32_t line, int32_t mode, int32_t instanceID)
{
    const WritingReport writing;
    if (!writing.Entered())
        return;
    CallLogCallback(message, stackTrace, mode);
    WriteConsoleReport(message, consoleStackTrace, errorNumber, file, line);
}

void PassLogMessageToCallback(const char* message, const char* stackTrace, int32_t mode)
{
    const WritingReport writing;
    if (writing.Entered())
        CallLogCallback(message, stackTrace, mode);
}

void WriteLogMessageToConsole(const char* message, const char* consoleStackTrace, int32_t errorNumber,
                              const char* file, int32_t line)
{
    const WritingReport writing;
    if (writing.Entered())
        WriteConsoleReport(message, consoleStackTrace, errorNumber, file, line);
}

bool IsWritingLogMessage()
{
    return t_InsideWriteLog;
}

void SetLogMessageCallback(LogCallback callback, bool allThreads)
{
    g_LogCallbackAllThreads.store(allThreads);
    g_LogCallback.store(callback);
}

void SetLogMessageHook(LogMessageHook hook)
{
    g_LogHook.store(hook);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(format, args);
    va_end(args);
}

void SetConsoleReady(bool playerSettingsExist)
{
    g_ConsoleReady.store(playerSettingsExist);
}

bool IsConsoleReady()
{
    return g_ConsoleReady.load();
}

void SetConsoleStreamOverride(std::FILE* stream)
{
    g_ConsoleOverride.store(stream);
}

void SetConsoleCopyStream(std::FILE* stream)
{
    g_ConsoleCopy.store(stream);
}

void SystemLogPrintf(const char* format, ...)
{
    std::FILE* log = g_ConsoleCopy.load();
    if (log == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fflush(log);
}

void LogFormatted(int32_t mode, int32_t instanceID, const char* file, int32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = VFormatString(format, args);
    va_end(args);
    LogMessage(message.c_str(), 0, file, line, mode, instanceID);
}

void AssertFailed(const char* condition, const char* message, const char* file, int32_t line)
{
    LogFormatted(kLogModeAssert, 0, file, line, "Assertion failed: %s (%s)", message != nullptr ? message : "",
                 condition);
}

} // namespace Velto
