#include "Runtime/Network/BadMessageLimiter.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace Velto {
namespace {

using Verdict = BadMessageLimiter::Verdict;

const SystemAddress kA {0x7F000001u, 4000};
const SystemAddress kANewPort {0x7F000001u, 4002};   // A connecting again from another port
const SystemAddress kB {0x7F000002u, 4001};

// A summary's host, unlogged refusals, refusals and disconnections, to be checked at once.
std::tuple<uint32_t, int32_t, int32_t, int32_t> CountsOf(const BadMessageLimiter::Summary& summary)
{
    return {summary.host, summary.unlogged, summary.refusals, summary.disconnections};
}

// Two refusals logged, four within the budget, periods of 10 seconds.
BadMessageLimiter SmallLimiter()
{
    BadMessageLimiter limiter;
    limiter.SetLimits({2, 4, 10.0});
    return limiter;
}

TEST(BadMessageLimiterTests, RefusalsAreLoggedThenCountedAndTheBudgetDisconnects)
{
    struct Step {
        const char* name;
        double time;
        SystemAddress peer;
        bool connects;   // a new connection from the peer instead of a refusal
        Verdict verdict;
    };
    const Step kSteps[] = {
        {"A's first", 0.0, kA, false, Verdict::Log},
        {"A's second", 1.0, kA, false, Verdict::Log},
        {"B's first: each peer has its own count", 1.5, kB, false, Verdict::Log},
        {"A's third", 2.0, kA, false, Verdict::Count},
        {"A's fourth: the last within the budget", 3.0, kA, false, Verdict::Count},
        {"A's fifth: past the budget", 4.0, kA, false, Verdict::Disconnect},
        {"A's sixth: already being disconnected", 5.0, kA, false, Verdict::Count},
        {"A connects again", 6.0, kA, true, Verdict::Log},
        {"A's seventh: disconnected again, without a line", 7.0, kA, false, Verdict::DisconnectQuietly},
        {"A's eighth", 8.0, kA, false, Verdict::Count},
        {"A from a new port: the host's count goes on, so it is cut off at once", 8.5, kANewPort, false,
         Verdict::DisconnectQuietly},
        {"A from the new port once more: already being disconnected", 8.6, kANewPort, false, Verdict::Count},
        {"A's first of a new period", 10.0, kA, false, Verdict::Log},
        {"B's second, still in its period", 11.0, kB, false, Verdict::Log},
    };
    BadMessageLimiter limiter = SmallLimiter();
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        if (step.connects)
            limiter.Connected(step.peer);
        else
            EXPECT_EQ(limiter.Refuse(step.peer, step.time), step.verdict);
    }
    // A's first period ended with its new refusal: its summary waits to be
    // taken. B logged both of its refusals and has none.
    const std::vector<BadMessageLimiter::Summary> summaries = limiter.TakeEndedPeriods(11.0);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(CountsOf(summaries[0]), std::make_tuple(kA.host, 5, 10, 3));
    EXPECT_DOUBLE_EQ(summaries[0].seconds, 10.0);
    EXPECT_EQ(limiter.GetTrackedHostCount(), 2u);
}

// The manager tells which connections it disconnected: they stay so until a
// new connection comes from their port or their host's period ends.
TEST(BadMessageLimiterTests, ADisconnectedPeerIsKnownUntilItConnectsAgain)
{
    BadMessageLimiter limiter = SmallLimiter();
    for (int i = 0; i < 4; ++i)
        limiter.Refuse(kA, 0.0);
    ASSERT_EQ(limiter.Refuse(kA, 0.0), Verdict::Disconnect);
    EXPECT_FALSE(limiter.IsDisconnected(kA)) << "only once the manager has done it";
    limiter.Disconnected(kA);
    EXPECT_TRUE(limiter.IsDisconnected(kA));
    EXPECT_FALSE(limiter.IsDisconnected(kB));
    EXPECT_FALSE(limiter.IsDisconnected(kANewPort)) << "another connection of the same host";
    limiter.Connected(kA);
    EXPECT_FALSE(limiter.IsDisconnected(kA));
    limiter.Disconnected(kA);
    limiter.TakeEndedPeriods(10.0);
    EXPECT_FALSE(limiter.IsDisconnected(kA));
}

TEST(BadMessageLimiterTests, PeriodsEndByTimeOrAllTogether)
{
    struct Case {
        const char* name;
        std::vector<BadMessageLimiter::Summary> (*end)(BadMessageLimiter&);
        std::vector<uint32_t> summarised;
        size_t trackedAfter;
    };
    const Case kCases[] = {
        {"before the period is over", [](BadMessageLimiter& l) { return l.TakeEndedPeriods(9.9); }, {}, 2},
        {"once A's period is over (B logged all of its lines)",
         [](BadMessageLimiter& l) { return l.TakeEndedPeriods(11.0); }, {kA.host}, 0},
        {"every period at once", [](BadMessageLimiter& l) { return l.EndAllPeriods(5.0); }, {kA.host}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BadMessageLimiter limiter = SmallLimiter();
        for (int i = 0; i < 3; ++i)
            limiter.Refuse(kA, 0.0);
        limiter.Refuse(kB, 1.0);
        std::vector<uint32_t> summarised;
        for (const BadMessageLimiter::Summary& summary : c.end(limiter))
            summarised.push_back(summary.host);
        EXPECT_EQ(summarised, c.summarised);
        EXPECT_EQ(limiter.GetTrackedHostCount(), c.trackedAfter);
    }
}

// Refusals from many hosts cannot grow the log without bound either: past
// the lines of all hosts together a refusal is only counted for its host's
// summary, a disconnection gets no line of its own, and a summary is left
// out; the lines held back so are handed out once their interval is over.
TEST(BadMessageLimiterTests, TheLinesOfAllHostsTogetherAreBounded)
{
    const SystemAddress kC {0x7F000003u, 4003};
    const SystemAddress kD {0x7F000004u, 4004};
    struct Step {
        const char* name;
        double time;
        SystemAddress peer;
        Verdict verdict;
    };
    const Step kSteps[] = {
        {"A's first", 0.0, kA, Verdict::Log},
        {"A's second", 1.0, kA, Verdict::Log},
        {"B's first: the last line of the interval", 1.5, kB, Verdict::Log},
        {"B's second: held back", 2.0, kB, Verdict::Count},
        {"C's first: held back", 3.0, kC, Verdict::Count},
        {"D's first: held back", 3.5, kD, Verdict::Count},
        {"A's third: past its own lines", 4.0, kA, Verdict::Count},
        {"A's fourth", 4.0, kA, Verdict::Count},
        {"A's fifth: disconnected without a line", 5.0, kA, Verdict::DisconnectQuietly},
    };
    BadMessageLimiter limiter;
    limiter.SetLimits({2, 4, 10.0, 3, 60.0});
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(limiter.Refuse(step.peer, step.time), step.verdict);
    }
    EXPECT_EQ(limiter.TakeHeldBackLines(59.0, false), 0) << "the interval is not over";
    // The periods end in the next interval: three of the four summaries fit.
    const std::vector<BadMessageLimiter::Summary> summaries = limiter.TakeEndedPeriods(60.0);
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(CountsOf(summaries[0]), std::make_tuple(kA.host, 2, 5, 1));
    EXPECT_FALSE(summaries[0].announced) << "its disconnection had no line of its own";
    EXPECT_EQ(CountsOf(summaries[1]), std::make_tuple(kB.host, 1, 2, 0));
    EXPECT_EQ(CountsOf(summaries[2]), std::make_tuple(kC.host, 1, 1, 0));
    EXPECT_EQ(limiter.TakeHeldBackLines(60.0, false), 4) << "B's, C's, D's refusals and A's disconnection";
    EXPECT_EQ(limiter.TakeHeldBackLines(60.0, false), 0) << "handed out once";
    EXPECT_EQ(limiter.TakeHeldBackLines(61.0, true), 1) << "D's summary, with the interval not over";
    EXPECT_EQ(limiter.Refuse(kD, 61.0), Verdict::Count) << "the interval's lines are spent";
}

} // namespace
} // namespace Velto
