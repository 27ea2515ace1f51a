#pragma once
#include "Runtime/BaseClasses/GameManager.h"

namespace Velto {

// Where the time manager reads real time and how it waits for it. The
// player uses the device clock; tests install a manual one so that no test
// sleeps.
class RealTimeClock {
public:
    virtual ~RealTimeClock() = default;
    // Monotonic seconds.
    virtual double GetElapsedRealTime() = 0;
    virtual void Sleep(double seconds) = 0;
};

// Replaces the clock of every time manager and of the log's count of repeated
// reports; null returns to the device clock (GetElapsedRealTime and
// Thread::Sleep). The caller keeps the clock alive.
void SetTimeManagerClock(RealTimeClock* clock);
RealTimeClock& GetTimeManagerClock();

// The game clock: the per-frame time and delta derived from the real clock
// (clamped, scaled and smoothed), the fixed-step clock that drives physics
// and FixedUpdate, the frame counters, and the wait that holds the frame rate
// to a target. The player loop drives it once per pass; everything else reads
// the active record (the fixed one while a fixed step runs, else the
// per-frame one). Main thread only.
class TimeManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    // One clock: times in seconds.
    struct TimeHolder {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0f;
        float m_SmoothDeltaTime = 0.0f;
        float m_InvDeltaTime = 0.0f;
    };

    TimeManager(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Per pass (player loop) ----
    // Holds the frame rate to `rate` frames per second (0 or less: no wait).
    void WaitForTargetFrameRate(int32_t rate);
    // Advances the per-frame clock; the first update after a reset does not
    // move it, the one after a discard advances it by 0.02 s x time scale.
    virtual void UpdateFrameTime();
    // True when one more fixed step is due; the fixed record is then active.
    // The player loop calls it until it answers false.
    bool AdvanceFixedStep();
    // The pass counter: passes since creation, never reset.
    int32_t GetPassCounter() const { return m_PassCounter; }
    void IncrementPassCounter() { ++m_PassCounter; }

    // ---- Control ----
    void SetTime(double time);
    void ResetTime();
    // The next frame update takes a fixed 0.02 s step (pause and resume).
    void DiscardNextFrameDelta() { m_DiscardNextDelta = true; }
    // Below 100 (0 stops game time); anything else is refused and logged.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }

    // ---- The active record ----
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    double GetLastFrameTime() const { return m_ActiveTime.m_LastFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTime() const { return m_FixedTime; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }

    int32_t GetFrameCount() const { return m_FrameCount; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    // Real seconds since the last reset.
    double RealtimeSinceStartup() const;
    double GetLastFrameRateDeadline() const { return m_LastFrameRateDeadline; }

    // ---- Object overrides ----
    void ActivateAfterLoad(int loadMode) override;
    void CheckConsistency() override;

protected:
    ~TimeManager() override = default;

private:
    void SetActiveTime(const TimeHolder& time) { m_ActiveTime = time; }

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrame = true;
    bool m_DiscardNextDelta = true;
    bool m_FirstFixedFrame = true;
    int32_t m_FrameCount = 0;
    int32_t m_PassCounter = 0;
    double m_ZeroTime = 0.0;    // real time at game time 0
    double m_StartTime = 0.0;   // real time of the last reset
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
    double m_LastFrameRateDeadline = 0.0;
};

// The manager of slot 7, or null.
TimeManager* GetTimeManager();

} // namespace Velto
