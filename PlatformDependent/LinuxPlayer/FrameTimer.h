#pragma once

namespace Velto {

// The shell's frame timer: one frame every 1/30 s. After a frame that took
// `elapsed` seconds, the rest of the budget is slept; an overrun of more than
// 1 ms still sleeps 1 ms (so the system gets the processor back), a smaller
// overrun starts the next frame at once.
class FrameTimer {
public:
    static constexpr double kFramePeriod = 1.0 / 30.0;
    static constexpr double kOverrunSleep = 0.001;

    // Seconds to sleep after a frame of that length; 0 for none.
    static double RestAfterFrame(double elapsed);
};

} // namespace Velto
