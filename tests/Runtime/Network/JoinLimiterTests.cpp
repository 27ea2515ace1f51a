#include "Runtime/Network/JoinLimiter.h"

#include <gtest/gtest.h>

#include <array>

namespace Velto {
namespace {

constexpr uint32_t kHostA = 0x7F000001u;
constexpr uint32_t kHostB = 0x7F000002u;

TEST(JoinLimiterTests, AHostJoinsInABurstThenAtTheRefillRate)
{
    struct Step {
        const char* name;
        double time;
        uint32_t host;
        bool accepted;
        bool log;
        int32_t refusedSinceLine;
    };
    // Three joins at once, then one every 2 seconds; a line a minute at most.
    const Step kSteps[] = {
        {"A's first", 0.0, kHostA, true, false, 0},
        {"A's second", 0.0, kHostA, true, false, 0},
        {"A's third: the burst is used up", 0.1, kHostA, true, false, 0},
        {"A's fourth: refused, with a line", 0.2, kHostA, false, true, 0},
        {"A's fifth: refused and counted", 0.3, kHostA, false, false, 0},
        {"B has a bucket of its own", 0.4, kHostB, true, false, 0},
        {"A after one refill period", 2.2, kHostA, true, false, 0},
        {"A again at once: refused and counted", 2.3, kHostA, false, false, 0},
        {"A a minute later: a full burst again", 60.2, kHostA, true, false, 0},
        {"A once more", 60.2, kHostA, true, false, 0},
        {"A's third of the new burst", 60.3, kHostA, true, false, 0},
        {"A refused a minute after its line: logged with the two counted since", 60.4, kHostA, false, true, 2},
        {"and counted after it", 60.5, kHostA, false, false, 0},
    };
    JoinLimiter limiter;
    limiter.SetLimits({3, 0.5, 60.0});
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        const JoinLimiter::Verdict verdict = limiter.Join(step.host, step.time);
        EXPECT_EQ(verdict.accepted, step.accepted);
        EXPECT_EQ(verdict.log, step.log);
        EXPECT_EQ(verdict.RefusedSinceLine(), step.refusedSinceLine);
    }
}

// The connections a peer refused or closed before they finished connecting
// count with the refused joins: one line per host and interval, with the
// counts of each kind since the last.
TEST(JoinLimiterTests, RefusalsOfEveryKindShareTheHostsLines)
{
    using Refusal = JoinLimiter::Refusal;
    struct Step {
        const char* name;
        double time;
        uint32_t host;
        bool join;         // else a refusal of the kind below
        Refusal refusal;
        bool accepted;
        bool log;
        std::array<int32_t, JoinLimiter::kRefusalKinds> refusedSinceLine;
    };
    const Step kSteps[] = {
        {"A past its unfinished connections: logged", 0.0, kHostA, false, Refusal::TooManyUnfinished, false, true,
         {0, 0, 0}},
        {"and again: counted", 0.1, kHostA, false, Refusal::TooManyUnfinished, false, false, {0, 0, 0}},
        {"A's joins are untouched", 0.2, kHostA, true, Refusal::JoinedTooOften, true, false, {0, 0, 0}},
        {"one of A's connections closed unfinished: counted", 5.0, kHostA, false, Refusal::Unfinished, false,
         false, {0, 0, 0}},
        {"B's first closed unfinished: logged", 5.0, kHostB, false, Refusal::Unfinished, false, true, {0, 0, 0}},
        {"A's join refused a minute on: logged with both counted", 60.5, kHostA, true, Refusal::JoinedTooOften,
         false, true, {0, 1, 1}},
    };
    JoinLimiter limiter;
    limiter.SetLimits({1, 0.001, 60.0});
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        const JoinLimiter::Verdict verdict =
            step.join ? limiter.Join(step.host, step.time) : limiter.Refuse(step.host, step.time, step.refusal);
        EXPECT_EQ(verdict.accepted, step.accepted);
        EXPECT_EQ(verdict.log, step.log);
        EXPECT_EQ(verdict.refusedSinceLine, step.refusedSinceLine);
    }
}

// Refusals from many hosts cannot grow the log without bound either: past the
// lines of all hosts together a host's refusal stays counted for its next
// line, and one summary counts them once the interval is over.
TEST(JoinLimiterTests, TheLinesOfAllHostsTogetherAreBounded)
{
    JoinLimiter limiter;
    JoinLimiter::Limits limits;
    limits.linesPerInterval = 2;
    limiter.SetLimits(limits);
    constexpr JoinLimiter::Refusal kUnfinished = JoinLimiter::Refusal::Unfinished;
    EXPECT_TRUE(limiter.Refuse(0x0A000001u, 0.0, kUnfinished).log);
    EXPECT_TRUE(limiter.Refuse(0x0A000002u, 1.0, kUnfinished).log);
    for (uint32_t host = 3; host <= 10; ++host)
        EXPECT_FALSE(limiter.Refuse(0x0A000000u + host, 2.0, kUnfinished).log);
    EXPECT_EQ(limiter.TakeHeldBack(59.0), 0);
    EXPECT_EQ(limiter.TakeHeldBack(60.0), 8);
    const JoinLimiter::Verdict later = limiter.Refuse(0x0A000003u, 61.0, kUnfinished);
    EXPECT_TRUE(later.log);
    EXPECT_EQ(later.RefusedSinceLine(), 1) << "the refusal held back goes with the host's next line";
}

// A flood of hosts cannot grow the table without bound: the host quiet the
// longest goes first, and the recent ones stay limited.
TEST(JoinLimiterTests, TheTableOfHostsIsBounded)
{
    JoinLimiter limiter;
    limiter.SetLimits({1, 0.01, 60.0});
    ASSERT_TRUE(limiter.Join(kHostA, 0.0).accepted);
    for (uint32_t host = 1; host <= JoinLimiter::kMaxTrackedHosts + 10; ++host)
        limiter.Join(0x0A000000u + host, 1.0);
    EXPECT_LE(limiter.GetTrackedHostCount(), JoinLimiter::kMaxTrackedHosts);
    EXPECT_FALSE(limiter.Join(0x0A000000u + JoinLimiter::kMaxTrackedHosts + 10, 1.0).accepted)
        << "a recent host is still limited";
}

} // namespace
} // namespace Velto
