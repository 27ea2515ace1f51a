/*
 * Filters log lines by the debug level. Every public call reaches LogAtLevel, which formats a line
 * only when the level meets that line's minimum. At level 1, informational lines also pass through
 * the line budget, and SummariseLeftOutLines writes a single line for what the budget held back.
 */
#include "Runtime/Network/NetworkLog.h"

#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <string>

namespace Velto {

void NetworkLog::LogAtLevel(int32_t minimumLevel, int32_t mode, InstanceID context, const char* format,
                            va_list args) const
{
    // Errors have minimum 0, so they pass at every non-negative level; the format work is skipped
    // for lines that are filtered out.
    if (m_DebugLevel < minimumLevel)
        return;
    const std::string text = FormatStringV(format, args);
    LogMessageString(text, 0, __FILE__, __LINE__, mode, context);
}

void NetworkLog::LogError(InstanceID context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogAtLevel(0, kLogModeError, context, format, args);
    va_end(args);
}

void NetworkLog::LogInfo(InstanceID context, const char* format, ...) const
{
    // The budget is consulted only at level 1; at level 2 every informational line is written, and
    // at level 0 the budget is never touched.
    if (m_DebugLevel < 1 || (m_DebugLevel < 2 && !m_InfoLines.Allow(RealTimeSinceStartup())))
        return;
    va_list args;
    va_start(args, format);
    LogAtLevel(1, kLogModeLog, context, format, args);
    va_end(args);
}

void NetworkLog::LogFull(InstanceID context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogAtLevel(2, kLogModeLog, context, format, args);
    va_end(args);
}

void NetworkLog::SummariseLeftOutLines(double now, bool all)
{
    // Taking the held-back count clears it even at level 0, where nothing is written, so old
    // counts never pile into a later summary.
    const int32_t leftOut = all ? m_InfoLines.TakeAllHeldBack() : m_InfoLines.TakeHeldBack(now);
    if (leftOut == 0 || m_DebugLevel < 1)
        return;
    const LogLineBudget::Limits& limits = m_InfoLines.GetLimits();
    LogMessageString(FormatString("Left out %d informational network lines: at most %d are written every %.0f "
                                  "seconds (debug level 2 writes them all)",
                                  leftOut, limits.linesPerPeriod, limits.periodSeconds),
                     0, __FILE__, __LINE__, kLogModeLog, 0);
}

} // namespace Velto
