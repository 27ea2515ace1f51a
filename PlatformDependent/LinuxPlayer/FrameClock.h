#pragma once
#include "Runtime/Input/TimeManager.h"

#include <cstdint>

namespace Velto {

// The clock of an unpaced (--fast) run: "real" time that stands still within
// a frame and moves on by exactly one frame period from one frame to the
// next, so that game time, real time since start-up and the shell's own
// reports advance as in a run paced at that rate, however fast the frames are
// actually drawn. Sleeping returns at once. Main thread only.
class FrameClock final : public RealTimeClock {
public:
    explicit FrameClock(double framePeriod) : m_FramePeriod(framePeriod) {}

    // Seconds since the run started: the frame number times the period
    // (computed, not summed, so no rounding builds up over a long run).
    double GetElapsedRealTime() override { return static_cast<double>(m_Frame) * m_FramePeriod; }
    void Sleep(double) override {}

    // The clock shows the start of timed frame `frame` (the shell's start-up
    // frames and its first timed frame run at 0).
    void SetFrame(int64_t frame) { m_Frame = frame; }

private:
    double m_FramePeriod;
    int64_t m_Frame = 0;
};

} // namespace Velto
