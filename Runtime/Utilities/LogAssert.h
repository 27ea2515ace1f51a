#pragma once
#include <cstdint>
#include <string>

// The engine's one log: every report goes through LogMessage (or the macros
// below, which fill in the source file and line), is classified into a log
// type, handed to the log callback and written to the console. An error,
// assert or warning repeated from one place reaches the console once and then
// as a count a second (RepeatedLogReports.h); the log callback hears each.
namespace Velto {

// Log type handed to the log callback; the same numbers as the managed LogType.
enum LogType : int32_t {
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Mode bits of a report. Only LogTypeFromMode reads them; callers pass the
// combinations the engine has always used (0x11, 0x804, 0x4400, 0x20104 ...).
enum LogMode : int32_t {
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatalError = 0x10,
    kLogModeAssemblyError = 0x40,
    kLogModeEngineWarning = 0x80,
    kLogModeScriptError = 0x100,
    kLogModeWarning = 0x200,
    kLogModeScriptLog = 0x400,
    kLogModeScriptBindingError = 0x800,
    kLogModeOtherWarning = 0x1000,
    kLogModeOtherError = 0x2000,
    kLogModeFromScript = 0x4000,
    kLogModeBugReport = 0x8000,
    kLogModeException = 0x20000,
};

// Receives every report made on the main thread (and on other threads when
// installed with allThreads). Runs on the reporting thread.
using LogCallback = void (*)(const std::string& message, const std::string& stackTrace, LogType type);

// Called by LogMessage before writing, when one is installed; may fill both
// stack traces and replace the file and the line. The player installs none
// (managed exceptions reach WriteLogMessage with their traces directly);
// tests install one to see each report's mode and object. The script host
// removes it when it shuts down. Null is a valid state, not a missing service.
using LogMessageHook = void (*)(const char* message, std::string& stackTrace, std::string& consoleStackTrace,
                                int32_t errorNumber, std::string& file, int32_t& line, int32_t mode,
                                int32_t instanceID);

// The log type of a mode word: exception, then error, assert, warning, log.
LogType LogTypeFromMode(int32_t mode);

// A report that repeats the text of an error, assert or warning made from the
// same file and line within the second goes to the log callback alone; the
// console gets its count in the place's summary. Plain log lines (log type
// log) and the scripts' own log calls (kLogModeFromScript) are always written.
void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, int32_t mode,
                int32_t instanceID);
void LogMessageString(const std::string& message, int32_t errorNumber, const char* file, int32_t line,
                      int32_t mode, int32_t instanceID);

// The writer behind LogMessage: writes the report whole, repeated or not.
// stackTrace is never null; consoleStackTrace may be null and is printed under
// the message when given.
void WriteLogMessage(const char* message, const char* stackTrace, const char* consoleStackTrace,
                     int32_t errorNumber, const char* file, int32_t line, int32_t mode, int32_t instanceID);

// The two halves of WriteLogMessage, for a report that goes only one way: to
// the log callback alone (a repeat whose console line a summary stands for)
// or to the console alone (that summary). Like WriteLogMessage,
// both drop a report made while this thread is writing another.
void PassLogMessageToCallback(const char* message, const char* stackTrace, int32_t mode);
void WriteLogMessageToConsole(const char* message, const char* consoleStackTrace, int32_t errorNumber,
                              const char* file, int32_t line);

// True while this thread is writing a report (inside the log callback): a
// report made now is dropped.
bool IsWritingLogMessage();

void SetLogMessageCallback(LogCallback callback, bool allThreads);
void SetLogMessageHook(LogMessageHook hook);

// printf-style console output without classification or callback.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Console output goes to standard output once the player settings exist and to
// standard error before that, so that a start-up failure is never silent: the
// first write while they exist chooses standard output for good. The object
// model's manager table says so whenever its player-settings slot changes.
// Any thread.
void SetConsoleReady(bool playerSettingsExist);
bool IsConsoleReady();

// Tests capture the console here; null restores the normal streams.
void SetConsoleStreamOverride(std::FILE* stream);

// A second stream that receives a copy of all console output (the player's
// log file); null stops the copy.
void SetConsoleCopyStream(std::FILE* stream);

// printf-style output to the system log: the console's copy stream (the
// player's log file) alone, never the console; nothing when there is none.
void SystemLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats a report and passes it to LogMessage. Text from outside the engine
// (scripts, files, peers) is always an argument, never the format.
void LogFormatted(int32_t mode, int32_t instanceID, const char* file, int32_t line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

void AssertFailed(const char* condition, const char* message, const char* file, int32_t line);

} // namespace Velto

// __FILE__ is relative to the repository root (the build maps the prefix away).
#define VELTO_LOG_MODE(mode, instanceID, ...) \
    ::Velto::LogFormatted((mode), (instanceID), __FILE__, __LINE__, __VA_ARGS__)
#define VELTO_ERROR(...) VELTO_LOG_MODE(::Velto::kLogModeError, 0, __VA_ARGS__)
#define VELTO_ERROR_OBJECT(instanceID, ...) VELTO_LOG_MODE(::Velto::kLogModeError, (instanceID), __VA_ARGS__)
#define VELTO_WARNING(...) VELTO_LOG_MODE(::Velto::kLogModeWarning, 0, __VA_ARGS__)
#define VELTO_WARNING_OBJECT(instanceID, ...) VELTO_LOG_MODE(::Velto::kLogModeWarning, (instanceID), __VA_ARGS__)
#define VELTO_LOG(...) VELTO_LOG_MODE(::Velto::kLogModeLog, 0, __VA_ARGS__)

// Programmer errors: logged as assert reports (mode 2) with the condition; the
// engine goes on. Checked in every build, so tests see them.
#define VELTO_ASSERT(condition, message)                                             \
    do {                                                                             \
        if (!(condition))                                                            \
            ::Velto::AssertFailed(#condition, (message), __FILE__, __LINE__);        \
    } while (0)
