#include "PlatformDependent/LinuxPlayer/TouchTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace Velto {
namespace {

// One event the tracker handed to the touch table.
struct SentEvent {
    PlatformTouch changed;
    std::vector<PlatformTouch> all;
};

SentEvent LastEventOf(const TouchTracker& tracker)
{
    const std::span<const PlatformTouch> all = tracker.GetLastCompleteSet();
    return {tracker.GetLastChanged(), std::vector<PlatformTouch>(all.begin(), all.end())};
}

// The tracker hands its events to the touch table, which starts empty.
class TouchTrackerTests : public testing::Test {
protected:
    TouchTrackerTests() { ResetTouchInput(); }
    ~TouchTrackerTests() override { ResetTouchInput(); }
    SentEvent Last() const { return LastEventOf(m_Tracker); }

    TouchTracker m_Tracker;
};

// The touch table's slot holding the touch; null when none does.
const TouchSlot* SlotOf(uint64_t identity)
{
    for (const TouchSlot& slot : GetTouchSlots()) {
        if (slot.platformTouch == identity)
            return &slot;
    }
    return nullptr;
}

constexpr TouchSourceKey kFingerA{7, 1};
constexpr TouchSourceKey kFingerB{7, 2};

TEST_F(TouchTrackerTests, AFingerKeepsOneIdentityAndEveryEventCarriesTheCompleteSet)
{
    m_Tracker.Begin(kFingerA, Vector2f(10, 10), 1.0);
    const uint64_t a = Last().changed.identity;
    EXPECT_NE(a, 0u);
    EXPECT_NE(SlotOf(a), nullptr);   // the touch table took it
    EXPECT_EQ(Last().changed.phase, kTouchBegan);
    EXPECT_EQ(Last().changed.previousLocation, Vector2f(10, 10));
    ASSERT_EQ(Last().all.size(), 1u);

    m_Tracker.Begin(kFingerB, Vector2f(100, 100), 1.1);
    const uint64_t b = Last().changed.identity;
    EXPECT_NE(b, a);
    ASSERT_EQ(Last().all.size(), 2u);

    m_Tracker.Move(kFingerA, Vector2f(12, 15), 1.2);
    EXPECT_EQ(Last().changed.identity, a);
    EXPECT_EQ(Last().changed.phase, kTouchMoved);
    EXPECT_EQ(Last().changed.location, Vector2f(12, 15));
    EXPECT_EQ(Last().changed.previousLocation, Vector2f(10, 10));
    EXPECT_EQ(Last().changed.timestamp, 1.2);

    m_Tracker.Stationary(kFingerB, 1.3);
    EXPECT_EQ(Last().changed.phase, kTouchStationary);
    EXPECT_EQ(Last().changed.location, Last().changed.previousLocation);

    // The ending touch is still in the event's complete set, then gone.
    m_Tracker.End(kFingerA, Vector2f(13, 15), 1.4);
    EXPECT_EQ(Last().changed.phase, kTouchEnded);
    EXPECT_EQ(Last().all.size(), 2u);
    EXPECT_FALSE(m_Tracker.IsDown(kFingerA));
    EXPECT_EQ(m_Tracker.GetDownCount(), 1u);

    // The same finger again is a new touch.
    m_Tracker.Begin(kFingerA, Vector2f(200, 200), 2.0);
    EXPECT_NE(Last().changed.identity, a);
    EXPECT_NE(Last().changed.identity, b);
}

TEST_F(TouchTrackerTests, FingersThatAreNotDownAreIgnoredAndABeginTwiceCancelsFirst)
{
    m_Tracker.Move(kFingerA, Vector2f(1, 1), 0.0);
    m_Tracker.End(kFingerA, Vector2f(1, 1), 0.0);
    m_Tracker.Cancel(kFingerA, 0.0);
    m_Tracker.Stationary(kFingerA, 0.0);
    EXPECT_EQ(m_Tracker.GetEventCount(), 0u);

    m_Tracker.Begin(kFingerA, Vector2f(1, 1), 0.0);
    const uint64_t first = Last().changed.identity;
    m_Tracker.Begin(kFingerA, Vector2f(5, 5), 0.1);
    ASSERT_EQ(m_Tracker.GetEventCount(), 3u);
    // The second event cancelled the first touch: in the frame it began, the
    // table holds the cancellation for the next frame.
    const TouchSlot* firstSlot = SlotOf(first);
    ASSERT_NE(firstSlot, nullptr);
    EXPECT_EQ(firstSlot->pendingPhase, kTouchCancelled);
    EXPECT_NE(Last().changed.identity, first);
    EXPECT_EQ(Last().changed.phase, kTouchBegan);
    EXPECT_EQ(m_Tracker.GetDownCount(), 1u);

    m_Tracker.Begin(kFingerB, Vector2f(5, 5), 0.1);
    m_Tracker.CancelAll(0.2);
    EXPECT_EQ(m_Tracker.GetDownCount(), 0u);
    EXPECT_EQ(Last().changed.phase, kTouchCancelled);
    EXPECT_EQ(Last().all.size(), 1u);
}

// A touch beginning at most 0.3 s after the last one ended, within 20 points
// of where it ended, counts one more tap.
TEST_F(TouchTrackerTests, TapsCountWhenCloseInTimeAndPlace)
{
    struct TapCase {
        const char* name;
        double gap;         // seconds from the last end to the next begin
        Vector2f offset;    // from the last end to the next begin
        bool lastCancelled;
        int32_t tapCount;
    };
    const TapCase cases[] = {
        {"quick and near", 0.1, Vector2f(3, 4), false, 2},
        {"just inside the time limit", 0.29, Vector2f(0, 0), false, 2},
        {"at the distance limit", 0.1, Vector2f(12, 16), false, 2},
        {"too late", 0.31, Vector2f(0, 0), false, 1},
        {"too far", 0.1, Vector2f(15, 15), false, 1},
        {"after a cancelled touch", 0.1, Vector2f(0, 0), true, 1},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTouchInput();
        TouchTracker tracker;
        const Vector2f place(100, 100);
        tracker.Begin(kFingerA, place, 10.0);
        EXPECT_EQ(tracker.GetLastChanged().tapCount, 1);
        if (c.lastCancelled)
            tracker.Cancel(kFingerA, 10.05);
        else
            tracker.End(kFingerA, place, 10.05);
        tracker.Begin(kFingerB, place + c.offset, 10.05 + c.gap);
        EXPECT_EQ(tracker.GetLastChanged().tapCount, c.tapCount);
    }
}

TEST_F(TouchTrackerTests, ATripleTapCountsThreeAndTheCountStaysForTheTouchesLife)
{
    const Vector2f place(50, 50);
    for (int tap = 1; tap <= 3; ++tap) {
        m_Tracker.Begin(kFingerA, place, tap * 0.2);
        EXPECT_EQ(Last().changed.tapCount, tap);
        m_Tracker.Move(kFingerA, place + Vector2f(30, 0), tap * 0.2 + 0.05);
        EXPECT_EQ(Last().changed.tapCount, tap);
        m_Tracker.End(kFingerA, place, tap * 0.2 + 0.1);
        EXPECT_EQ(Last().changed.tapCount, tap);
    }
}

} // namespace
} // namespace Velto
