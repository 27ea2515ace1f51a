/*
 * Computes the sleep after each frame and restarts the schedule when it has fallen far behind.
 */
#include "PlatformDependent/LinuxPlayer/FrameTimer.h"

namespace Velto {

double FrameTimer::RestAfterFrame(double elapsed, double framePeriod)
{
    double rest = framePeriod - elapsed;
    // Example: period 1/30 s, elapsed 0.05 s sleeps 0.001 s; elapsed 0.034 s sleeps 0.
    if (rest < -kOverrunSleep)
        rest = kOverrunSleep;
    return rest > 0.0 ? rest : 0.0;
}

double FrameTimer::DueTimeOfFrame(double due, double frameStart, double now)
{
    return now - due > kLargestLag ? frameStart : due;
}

} // namespace Velto
