#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Network/LogLineBudget.h"

#include <cstdarg>
#include <cstdint>

namespace Velto {

// The network's log lines by debug level ("m_DebugLevel"): 0 errors only,
// 1 connection information too, 2 every packet. The manager is one; the
// services and the connection tester log through it. At level 1 the
// informational lines are written up to a budget per period (LogLineBudget,
// 300 a minute by default), so that players joining and leaving on many
// addresses cannot grow the log without end; past it they are counted, and
// SummariseLeftOutLines writes one line for them once their period is over.
// At level 2 every line is written. Main thread only.
class NetworkLog {
public:
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }

    void LogError(InstanceID context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void LogInfo(InstanceID context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void LogFull(InstanceID context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // Whether LogFull writes: the per-packet paths build its arguments only then.
    bool IsLoggingFull() const { return m_DebugLevel >= 2; }

    const LogLineBudget::Limits& GetInfoLineLimits() const { return m_InfoLines.GetLimits(); }
    void SetInfoLineLimits(const LogLineBudget::Limits& limits) { m_InfoLines.SetLimits(limits); }
    // One line for the informational lines left out in the periods over at
    // now (in every period with all).
    void SummariseLeftOutLines(double now, bool all);

protected:
    int32_t m_DebugLevel = 0;   // "m_DebugLevel"

private:
    void LogAtLevel(int32_t minimumLevel, int32_t mode, InstanceID context, const char* format, va_list args) const
        __attribute__((format(printf, 5, 0)));

    // The log's own bookkeeping, kept by the const log calls.
    mutable LogLineBudget m_InfoLines;
};

} // namespace Velto
