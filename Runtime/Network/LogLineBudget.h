#pragma once
#include <cstdint>

namespace Velto {

// Lets at most so many log lines through per period, so that a flood of
// events cannot grow the log faster than that: past the budget a line is
// only counted, and once its period is over the count is handed out for one
// summary line. A period starts with the first line after the last one ended.
// Times are in seconds on one clock. Not thread-safe: its owner serialises
// the calls.
class LogLineBudget {
public:
    struct Limits {
        int32_t linesPerPeriod = 300;
        double periodSeconds = 60.0;
    };

    LogLineBudget() = default;
    explicit LogLineBudget(const Limits& limits) : m_Limits(limits) {}

    // Whether a line at time now may be written; when not, it is counted.
    bool Allow(double now);
    // The lines held back in the periods over by now, once (0 when none).
    int32_t TakeHeldBack(double now);
    // The lines held back so far, over or not, once.
    int32_t TakeAllHeldBack();

    const Limits& GetLimits() const { return m_Limits; }
    void SetLimits(const Limits& limits) { m_Limits = limits; }

private:
    bool IsOver(double now) const { return !m_Started || now - m_PeriodStart >= m_Limits.periodSeconds; }

    Limits m_Limits;
    double m_PeriodStart = 0.0;
    int32_t m_Lines = 0;       // written in the current period
    int32_t m_HeldBack = 0;    // held back in the current period
    int32_t m_EndedHeldBack = 0;   // held back in periods over, not yet taken
    bool m_Started = false;
};

} // namespace Velto
