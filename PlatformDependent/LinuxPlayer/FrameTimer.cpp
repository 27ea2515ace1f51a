#include "PlatformDependent/LinuxPlayer/FrameTimer.h"

namespace Velto {

double FrameTimer::RestAfterFrame(double elapsed)
{
    double rest = kFramePeriod - elapsed;
    if (rest < -kOverrunSleep)
        rest = kOverrunSleep;
    return rest > 0.0 ? rest : 0.0;
}

} // namespace Velto
