#include "Runtime/Input/TimeManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformServices.h"
#include "Runtime/Utilities/RepeatedLogReports.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

constexpr float kDefaultFixedTimestep = 0.02f;
// The step taken by the first update after a discard, before scaling.
constexpr float kDiscardedFrameStep = 0.02f;
// Frames shorter than this advance time by exactly this much.
constexpr float kMinimumFrameStep = 0.00001f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
// Subtracted from the frame period so that the deadline stays ahead of the display.
constexpr double kFrameRateMargin = 0.0001;
// The frame-rate wait compares the clock with its value this many polls earlier.
constexpr int kPollsPerClockCheck = 1000;

class DeviceClock final : public RealTimeClock {
public:
    double GetElapsedRealTime() override { return GetPlatformServices().GetElapsedRealTime(); }
    void Sleep(double seconds) override { Thread::Sleep(seconds); }
};

DeviceClock g_DeviceClock;
RealTimeClock* g_Clock = &g_DeviceClock;

double Now()
{
    return g_Clock->GetElapsedRealTime();
}

float InverseDelta(float delta)
{
    return delta > 0.00001f ? 1.0f / delta : 1.0f;
}

float SmoothDelta(float smoothed, float delta)
{
    return smoothed == 0.0f ? delta : 0.2f * delta + 0.8f * smoothed;
}

} // namespace

void SetTimeManagerClock(RealTimeClock* clock)
{
    g_Clock = clock != nullptr ? clock : &g_DeviceClock;
    // The log counts repeated reports a second at a time on the same clock,
    // so that a run on a frame clock logs alike each time; the device clock
    // and the log's own steady clock are the same seconds.
    SetLogReportClock(clock != nullptr ? &Now : nullptr);
}

RealTimeClock& GetTimeManagerClock()
{
    return *g_Clock;
}

VELTO_IMPLEMENT_OBJECT_CLASS(TimeManager, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TimeManager)

TimeManager::TimeManager(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_FixedTime.m_SmoothDeltaTime = kDefaultFixedTimestep;
    m_FixedTime.m_InvDeltaTime = 1.0f / kDefaultFixedTimestep;
    ResetTime();
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}

void TimeManager::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_FixedTime.m_DeltaTime = std::clamp(m_FixedTime.m_DeltaTime, kMinimumFixedTimestep, kMaximumFixedTimestep);
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedTime.m_DeltaTime);
}

void TimeManager::ResetTime()
{
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_FrameCount = 0;
    if (IsWorldPlaying()) {
        m_DynamicTime.m_DeltaTime = 0.02f;
        m_DynamicTime.m_InvDeltaTime = 50.0f;
    } else {
        m_DynamicTime.m_DeltaTime = 0.0f;
        m_DynamicTime.m_InvDeltaTime = 0.0f;
    }
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    SetActiveTime(m_DynamicTime);
    m_InFixedStep = false;
    m_FirstFrame = true;
    m_DiscardNextDelta = true;
    m_FirstFixedFrame = true;
    m_ZeroTime = Now();
    m_StartTime = m_ZeroTime;
}

void TimeManager::SetTime(double time)
{
    TimeHolder& dynamic = m_DynamicTime;
    dynamic.m_LastFrameTime = dynamic.m_CurFrameTime;
    dynamic.m_CurFrameTime = time;
    dynamic.m_DeltaTime = time == 0.0 ? 0.02f : static_cast<float>(time - dynamic.m_LastFrameTime);
    dynamic.m_InvDeltaTime = InverseDelta(dynamic.m_DeltaTime);
    dynamic.m_SmoothDeltaTime = SmoothDelta(dynamic.m_SmoothDeltaTime, dynamic.m_DeltaTime);
    SetActiveTime(dynamic);
    // The next real-clock reading measures from now.
    m_ZeroTime = Now() - dynamic.m_CurFrameTime;
}

void TimeManager::UpdateFrameTime()
{
    ++m_FrameCount;
    if (m_FirstFrame) {
        m_FirstFrame = false;
        return;
    }
    const double current = m_DynamicTime.m_CurFrameTime;
    if (m_DiscardNextDelta) {
        m_DiscardNextDelta = false;
        SetTime(current + static_cast<double>(kDiscardedFrameStep * m_TimeScale));
        return;
    }

    const double real = Now() - m_ZeroTime;
    const double delta = real - current;
    if (delta > static_cast<double>(m_MaximumTimestep)) {
        // A stall: the game slows down instead of taking one huge step.
        SetTime(current + static_cast<double>(m_MaximumTimestep * m_TimeScale));
    } else if (delta < static_cast<double>(kMinimumFrameStep)) {
        SetTime(current + static_cast<double>(kMinimumFrameStep));
    } else if (std::fabs(m_TimeScale - 1.0f) < 1e-6f) {
        // Unscaled: follow the real clock directly, leaving the zero time alone.
        TimeHolder& dynamic = m_DynamicTime;
        dynamic.m_LastFrameTime = current;
        dynamic.m_CurFrameTime = real;
        dynamic.m_DeltaTime = static_cast<float>(delta);
        dynamic.m_InvDeltaTime = InverseDelta(dynamic.m_DeltaTime);
        dynamic.m_SmoothDeltaTime = SmoothDelta(dynamic.m_SmoothDeltaTime, dynamic.m_DeltaTime);
        SetActiveTime(dynamic);
    } else {
        SetTime(current + static_cast<double>(static_cast<float>(delta) * m_TimeScale));
    }
}

bool TimeManager::AdvanceFixedStep()
{
    const double next = m_FixedTime.m_CurFrameTime + static_cast<double>(m_FixedTime.m_DeltaTime);
    if (next > m_DynamicTime.m_CurFrameTime && !m_FirstFixedFrame) {
        m_InFixedStep = false;
        SetActiveTime(m_DynamicTime);
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrame)
        m_FixedTime.m_CurFrameTime = next;
    SetActiveTime(m_FixedTime);
    m_FirstFixedFrame = false;
    m_InFixedStep = true;
    return true;
}

void TimeManager::WaitForTargetFrameRate(int32_t rate)
{
    const double now = Now();
    if (rate > 0) {
        const double period = 1.0 / rate - kFrameRateMargin;
        const double elapsed = now - m_LastFrameRateDeadline;
        if (period > elapsed) {
            g_Clock->Sleep(period - elapsed);
            // Poll out the rest; a clock that stops moving cannot hold us here.
            double checkpoint = Now();
            for (int polls = 1;; ++polls) {
                const double clock = Now();
                if (clock - m_LastFrameRateDeadline >= period)
                    break;
                if (polls % kPollsPerClockCheck == 0) {
                    if (clock == checkpoint)
                        break;
                    checkpoint = clock;
                }
            }
            // The schedule does not drift with late wake-ups.
            m_LastFrameRateDeadline += period;
            return;
        }
    }
    m_LastFrameRateDeadline = Now();
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale < 100.0f) {
        m_TimeScale = scale;
        return;
    }
    VELTO_ERROR("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

double TimeManager::RealtimeSinceStartup() const
{
    return Now() - m_StartTime;
}

TimeManager* GetTimeManager()
{
    return DynamicObjectCast<TimeManager>(GetManagerByIndex(kTimeManagerSlot));
}

} // namespace Velto
