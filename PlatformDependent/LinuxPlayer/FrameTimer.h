#pragma once

namespace Velto {

// The shell's frame timer: one frame every frame period (1/30 s unless the
// run asks for another rate), each due one period after the one before.
// After a frame, the rest of the budget up to the next due time is slept; an
// overrun of more than 1 ms still sleeps 1 ms (so the system gets the
// processor back), a smaller overrun starts the next frame at once. A run
// behind its schedule (a few slow frames) thus catches up, so that frame N
// starts about N periods after the first, as the game time of an unpaced run
// says; behind by more than kLargestLag (a stall), the schedule starts again
// from the late frame instead of making the time up with a burst of frames.
class FrameTimer {
public:
    static constexpr int kDefaultFramesPerSecond = 30;
    static constexpr double kFramePeriod = 1.0 / kDefaultFramesPerSecond;
    static constexpr double kOverrunSleep = 0.001;
    static constexpr double kLargestLag = 1.0 / 3.0;

    // Seconds to sleep after a frame, `elapsed` seconds after the time it was
    // due; 0 for none.
    static double RestAfterFrame(double elapsed, double framePeriod = kFramePeriod);
    // The time the frame that started at frameStart counts as due at: `due`,
    // or frameStart when that was more than kLargestLag late by `now`.
    static double DueTimeOfFrame(double due, double frameStart, double now);
};

} // namespace Velto
