#include "PlatformDependent/LinuxPlayer/FrameTimer.h"

#include "PlatformDependent/LinuxPlayer/FrameClock.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

TEST(FrameTimerTests, TheRestOfTheFrameBudgetIsSlept)
{
    struct Case {
        const char* name;
        double elapsed;
        double period;
        double rest;
    };
    const Case cases[] = {
        {"quick frame", 0.010, 1.0 / 30.0, 1.0 / 30.0 - 0.010},
        {"exactly on time", 1.0 / 30.0, 1.0 / 30.0, 0.0},
        {"overrun of 0.5 ms starts the next frame at once", 1.0 / 30.0 + 0.0005, 1.0 / 30.0, 0.0},
        {"overrun of 1.5 ms still sleeps 1 ms", 1.0 / 30.0 + 0.0015, 1.0 / 30.0, 0.001},
        {"long overrun", 0.5, 1.0 / 30.0, 0.001},
        {"quick frame at 60 frames per second", 0.010, 1.0 / 60.0, 1.0 / 60.0 - 0.010},
        {"a 30 Hz frame overruns at 60 frames per second", 1.0 / 30.0, 1.0 / 60.0, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FrameTimer::RestAfterFrame(c.elapsed, c.period), c.rest, 1e-12);
    }
    EXPECT_EQ(FrameTimer::RestAfterFrame(0.010), FrameTimer::RestAfterFrame(0.010, 1.0 / 30.0))
        << "30 frames per second by default";
}

// Frames are due one period apart: a frame started late keeps its due time
// (the next frames catch up), one started after a stall starts the schedule
// again.
TEST(FrameTimerTests, ALateRunCatchesUpUnlessItStalled)
{
    struct Case {
        const char* name;
        double due;
        double frameStart;
        double now;
        double dueTime;
    };
    const Case cases[] = {
        {"on time", 1.0, 1.0, 1.005, 1.0},
        {"a slow frame", 1.0, 1.0, 1.2, 1.0},
        {"started late, behind by less than the largest lag", 1.0, 1.1, 1.3, 1.0},
        {"a stall", 1.0, 1.0, 1.5, 1.0},
        {"started after a stall", 1.0, 2.0, 2.01, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameTimer::DueTimeOfFrame(c.due, c.frameStart, c.now), c.dueTime);
    }
    // Ten frames of 5 ms after one of 150 ms: the schedule is kept, and the
    // quick frames start at once until the run is back on time.
    double due = 0.0;
    double now = 0.0;
    for (int frame = 0; frame < 11; ++frame) {
        const double start = now;
        now += frame == 0 ? 0.15 : 0.005;
        due = FrameTimer::DueTimeOfFrame(due, start, now);
        now += FrameTimer::RestAfterFrame(now - due);
        due += FrameTimer::kFramePeriod;
    }
    EXPECT_NEAR(now, 11.0 * FrameTimer::kFramePeriod, 1e-9) << "the eleventh frame ends on time";
}

TEST(FrameTimerTests, TheFrameClockStandsStillWithinAFrameAndStepsByThePeriod)
{
    struct Case {
        const char* name;
        double period;
        int64_t frame;
        double time;
    };
    const Case cases[] = {
        {"before the first frame", 1.0 / 30.0, 0, 0.0},
        {"first frame", 1.0 / 30.0, 1, 1.0 / 30.0},
        {"a minute at 30", 1.0 / 30.0, 1800, 60.0},
        {"a day at 30, without drift", 1.0 / 30.0, 2592000, 86400.0},
        {"frame 3 at 60", 1.0 / 60.0, 3, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameClock clock(c.period);
        clock.SetFrame(c.frame);
        EXPECT_NEAR(clock.GetElapsedRealTime(), c.time, 1e-9);
        clock.Sleep(5.0);
        EXPECT_EQ(clock.GetElapsedRealTime(), static_cast<double>(c.frame) * c.period) << "sleeping takes no time";
    }
}

} // namespace
} // namespace Velto
