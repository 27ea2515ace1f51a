#include "PlatformDependent/LinuxPlayer/FrameTimer.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

TEST(FrameTimerTests, TheRestOfTheFrameBudgetIsSlept)
{
    struct Case {
        const char* name;
        double elapsed;
        double rest;
    };
    const Case cases[] = {
        {"quick frame", 0.010, 1.0 / 30.0 - 0.010},
        {"exactly on time", 1.0 / 30.0, 0.0},
        {"overrun of 0.5 ms starts the next frame at once", 1.0 / 30.0 + 0.0005, 0.0},
        {"overrun of 1.5 ms still sleeps 1 ms", 1.0 / 30.0 + 0.0015, 0.001},
        {"long overrun", 0.5, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FrameTimer::RestAfterFrame(c.elapsed), c.rest, 1e-12);
    }
}

} // namespace
} // namespace Velto
