#pragma once
#include "Runtime/Input/TimeManager.h"

#include <vector>

namespace Velto::Testing {

// A real-time clock that moves only when told: Sleep advances it by the time
// asked (unless stuck), and every reading may advance it by a fixed step.
// Installed for every time manager while it lives.
class ManualClock final : public RealTimeClock {
public:
    ManualClock() { SetTimeManagerClock(this); }
    ~ManualClock() override { SetTimeManagerClock(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double GetElapsedRealTime() override
    {
        ++readings;
        const double time = now;
        now += stepPerReading;
        return time;
    }
    void Sleep(double seconds) override
    {
        sleeps.push_back(seconds);
        if (!stuck)
            now += seconds;
    }

    double now = 100.0;
    double stepPerReading = 0.0;
    bool stuck = false;   // Sleep does not move the clock
    int readings = 0;
    std::vector<double> sleeps;
};

} // namespace Velto::Testing
