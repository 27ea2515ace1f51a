#include "Runtime/Network/BadMessageLimiter.h"

#include <gtest/gtest.h>

#include <vector>

namespace Velto {
namespace {

using Verdict = BadMessageLimiter::Verdict;

const SystemAddress kA {0x7F000001u, 4000};
const SystemAddress kB {0x7F000001u, 4001};

// Two refusals logged, four within the budget, periods of 10 seconds.
BadMessageLimiter SmallLimiter()
{
    BadMessageLimiter limiter;
    limiter.SetLimits({2, 4, 10.0});
    return limiter;
}

TEST(BadMessageLimiterTests, RefusalsAreLoggedThenCountedAndTheBudgetDisconnectsOnce)
{
    struct Step {
        const char* name;
        double time;
        SystemAddress peer;
        Verdict verdict;
    };
    const Step kSteps[] = {
        {"A's first", 0.0, kA, Verdict::Log},
        {"A's second", 1.0, kA, Verdict::Log},
        {"B's first: each peer has its own count", 1.5, kB, Verdict::Log},
        {"A's third", 2.0, kA, Verdict::Count},
        {"A's fourth: the last within the budget", 3.0, kA, Verdict::Count},
        {"A's fifth: past the budget", 4.0, kA, Verdict::Disconnect},
        {"A's sixth: already disconnected", 5.0, kA, Verdict::Count},
        {"A's first of a new period", 10.0, kA, Verdict::Log},
        {"B's second, still in its period", 11.0, kB, Verdict::Log},
    };
    BadMessageLimiter limiter = SmallLimiter();
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(limiter.Refuse(step.peer, step.time), step.verdict);
    }
    // A's first period ended with its new refusal: its summary waits to be
    // taken. B logged both of its refusals and has none.
    const std::vector<BadMessageLimiter::Summary> summaries = limiter.TakeEndedPeriods(11.0);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].peer, kA);
    EXPECT_EQ(summaries[0].unlogged, 3);
    EXPECT_EQ(summaries[0].refusals, 6);
    EXPECT_DOUBLE_EQ(summaries[0].seconds, 10.0);
    EXPECT_EQ(limiter.GetTrackedPeerCount(), 2u);
}

TEST(BadMessageLimiterTests, PeriodsEndByTimeByPeerOrAllTogether)
{
    struct Case {
        const char* name;
        std::vector<BadMessageLimiter::Summary> (*end)(BadMessageLimiter&);
        std::vector<SystemAddress> summarised;
        size_t trackedAfter;
    };
    const Case kCases[] = {
        {"before the period is over", [](BadMessageLimiter& l) { return l.TakeEndedPeriods(9.9); }, {}, 2},
        {"once A's period is over", [](BadMessageLimiter& l) { return l.TakeEndedPeriods(10.0); }, {kA}, 1},
        {"A's period ended by a new connection", [](BadMessageLimiter& l) { return l.EndPeriodOf(kA, 5.0); },
         {kA}, 1},
        {"a new connection of B, whose lines were all logged",
         [](BadMessageLimiter& l) { return l.EndPeriodOf(kB, 5.0); }, {}, 1},
        {"every period at once", [](BadMessageLimiter& l) { return l.EndAllPeriods(5.0); }, {kA}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BadMessageLimiter limiter = SmallLimiter();
        for (int i = 0; i < 3; ++i)
            limiter.Refuse(kA, 0.0);
        limiter.Refuse(kB, 1.0);
        std::vector<SystemAddress> summarised;
        for (const BadMessageLimiter::Summary& summary : c.end(limiter))
            summarised.push_back(summary.peer);
        EXPECT_EQ(summarised, c.summarised);
        EXPECT_EQ(limiter.GetTrackedPeerCount(), c.trackedAfter);
    }
}

} // namespace
} // namespace Velto
