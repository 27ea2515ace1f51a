/*
 * Counts log lines per period. Allow opens a new period lazily once the current one is over and
 * moves its held-back count to m_EndedHeldBack, which TakeHeldBack hands out once.
 */
#include "Runtime/Network/LogLineBudget.h"

namespace Velto {

bool LogLineBudget::Allow(double now)
{
    if (IsOver(now)) {
        m_EndedHeldBack += m_HeldBack;
        m_HeldBack = 0;
        m_Lines = 0;
        m_PeriodStart = now;
        m_Started = true;
    }
    if (m_Lines < m_Limits.linesPerPeriod) {
        ++m_Lines;
        return true;
    }
    ++m_HeldBack;
    return false;
}

int32_t LogLineBudget::TakeHeldBack(double now)
{
    // An expired period's count is closed here, but no new period starts until the next Allow.
    if (IsOver(now)) {
        m_EndedHeldBack += m_HeldBack;
        m_HeldBack = 0;
    }
    const int32_t heldBack = m_EndedHeldBack;
    m_EndedHeldBack = 0;
    return heldBack;
}

int32_t LogLineBudget::TakeAllHeldBack()
{
    const int32_t heldBack = m_EndedHeldBack + m_HeldBack;
    m_EndedHeldBack = 0;
    m_HeldBack = 0;
    return heldBack;
}

} // namespace Velto
