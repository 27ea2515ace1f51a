/*
 * Exercises the time manager against a manual clock that the fixture advances by hand, so each
 * frame update sees an exact real delta. Tests drive UpdateFrameTime, SetTime and AdvanceFixedStep
 * and check the dynamic and fixed time records, smoothing, clamping, load-time checks and
 * serialized field order. After a reset the first update does not move time and the second takes a
 * discarded default step, so most tests call StartRunning before measuring. FrameRateWaitTests
 * reuse the fixture to check how WaitForTargetFrameRate sleeps toward a deadline schedule kept
 * against the same clock.
 */
#include "Runtime/Input/TimeManager.h"

#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SerializedFileRoundTrip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Velto {
namespace {

using Testing::ScopedObject;

// Default maximum allowed timestep; a frame whose real delta is longer advances by this instead,
// as the stall cases show.
constexpr float kMaximumTimestep = 1.0f / 3.0f;

// The time manager's fields in stream order.
Testing::StreamBuilder TimeManagerFields(float fixedTimestep, float maximumTimestep, float timeScale)
{
    // Field order in the stream is fixed step, maximum step, time scale; the overload below reads
    // the three from a manager for value comparisons.
    Testing::StreamBuilder stream;
    stream.Field("Fixed Timestep", fixedTimestep).Field("Maximum Allowed Timestep", maximumTimestep);
    stream.Field("m_TimeScale", timeScale);
    return stream;
}
Testing::StreamBuilder TimeManagerFields(const TimeManager& time)
{
    return TimeManagerFields(time.GetFixedDeltaTime(), time.GetMaximumTimestep(), time.GetTimeScale());
}

class TimeManagerTests : public testing::Test {
protected:
    // Advances the real clock, then runs one frame update.
    void Frame(double realSeconds)
    {
        // The clock moves before the update so UpdateFrameTime reads the new real time.
        m_Clock.now += realSeconds;
        m_Time->UpdateFrameTime();
    }
    // Past the first update (no movement) and the discarded one.
    void StartRunning()
    {
        // The first call records the starting point without moving; the second takes the default
        // 0.02 step times the scale and ignores the real time elapsed.
        m_Time->UpdateFrameTime();
        m_Time->UpdateFrameTime();
    }
    // Reads the serialized fields as a file would give them, then the load steps.
    void Load(float fixedTimestep, float maximumTimestep, float timeScale)
    {
        ASSERT_TRUE(
            Testing::ReadFields(*m_Time.Get(), TimeManagerFields(fixedTimestep, maximumTimestep, timeScale).Get()));
        // CheckConsistency runs before ActivateAfterLoad so the fixed record is prepared from
        // corrected steps, e.g. a zero fixed step becomes 0.0001 before its inverse is taken.
        m_Time->CheckConsistency();
        m_Time->ActivateAfterLoad(1);
    }
    int CountFixedSteps()
    {
        int steps = 0;
        // AdvanceFixedStep returns false once the fixed clock has caught up with the frame time,
        // ending the loop.
        while (m_Time->AdvanceFixedStep())
            ++steps;
        return steps;
    }

    Testing::ObjectModelReady m_Ready;
    Testing::ManualClock m_Clock;
    ScopedObject<TimeManager> m_Time = ScopedObject<TimeManager>::Create();
};

TEST_F(TimeManagerTests, FirstUpdateDoesNotMoveAndTheNextTakesADiscardedStep)
{
    struct ScaleCase {
        float scale;
        double second;
    };
    // The discarded second step is 0.02 times the scale, 0.02, 0.01 and 0.04, and the 5 s of real
    // time between updates never shows.
    for (const ScaleCase c : {ScaleCase{1.0f, 0.02}, ScaleCase{0.5f, 0.01}, ScaleCase{2.0f, 0.04}}) {
        SCOPED_TRACE(c.scale);
        m_Time->SetTimeScale(c.scale);
        m_Time->ResetTime();
        Frame(5.0);
        EXPECT_EQ(m_Time->GetCurTime(), 0.0);
        EXPECT_EQ(m_Time->GetFrameCount(), 1);
        Frame(5.0);
        EXPECT_NEAR(m_Time->GetCurTime(), c.second, 1e-7);
        EXPECT_EQ(m_Time->GetFrameCount(), 2);
    }
}

TEST_F(TimeManagerTests, FrameDeltasAreClampedScaledAndFollowTheRealClock)
{
    struct DeltaCase {
        const char* name;
        float scale;
        double realDelta;
        double expectedAdvance;
    };
    // Real deltas above kMaximumTimestep are clamped, then scaled, so a 2 s stall at scale 0.5
    // advances 1/6. A real delta below 0.00001 advances by 0.00001 unscaled, so at scale 0 time
    // still moves when the real delta is 0, while an ordinary frame at scale 0 does not.
    const DeltaCase cases[] = {
        {"unscaled frame takes the real delta", 1.0f, 0.05, 0.05},
        {"a stall advances by the maximum step", 1.0f, 2.0, static_cast<double>(kMaximumTimestep)},
        {"a scaled stall advances by the scaled maximum", 0.5f, 2.0, static_cast<double>(kMaximumTimestep * 0.5f)},
        {"scaled frame", 2.0f, 0.05, static_cast<double>(0.05f * 2.0f)},
        {"time scale 0 stands still", 0.0f, 0.05, 0.0},
        {"a very short frame still advances", 1.0f, 0.000001, static_cast<double>(0.00001f)},
        {"a very short frame advances unscaled even at scale 0", 0.0f, 0.0, static_cast<double>(0.00001f)},
    };
    for (const DeltaCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Time->SetTimeScale(1.0f);
        m_Time->ResetTime();
        // Each case starts from a reset at scale 1 plus one ordinary frame, so the scale under
        // test applies only to the measured frame.
        StartRunning();
        Frame(0.1);
        m_Time->SetTimeScale(c.scale);
        const double before = m_Time->GetCurTime();
        Frame(c.realDelta);
        EXPECT_NEAR(m_Time->GetCurTime() - before, c.expectedAdvance, 1e-9);
        EXPECT_NEAR(m_Time->GetDeltaTime(), c.expectedAdvance, 1e-7);
    }
}

TEST_F(TimeManagerTests, AClampedStallIsNotCaughtUpLater)
{
    StartRunning();
    Frame(2.0);
    const double afterStall = m_Time->GetCurTime();
    Frame(0.05);
    // The stall contributed only the clamped 1/3; the rest of its real time is dropped, not
    // carried into the next frame.
    EXPECT_NEAR(m_Time->GetCurTime() - afterStall, 0.05, 1e-9);
}

TEST_F(TimeManagerTests, DiscardedDeltaHidesAPausedSpan)
{
    StartRunning();
    Frame(0.1);
    const double before = m_Time->GetCurTime();
    // The next frame takes the default 0.02 instead of its real 0.3, then time runs normally
    // again: 0.02 + 0.05 = 0.07.
    m_Time->DiscardNextFrameDelta();
    Frame(0.3);   // the paused span
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.02, 1e-7);
    Frame(0.05);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.07, 1e-7);
}

TEST_F(TimeManagerTests, DeltaIsSmoothedAndInverted)
{
    StartRunning();
    // The discarded step started the smoothing at 0.02.
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    Frame(0.1);
    // Smoothing blends 20% of the new delta with 80% of the previous smoothed value: 0.2 × 0.1 +
    // 0.8 × 0.02 = 0.036, while the inverse is 1 / 0.1 = 10.
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.2f * 0.1f + 0.8f * 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 10.0f);
    m_Time->SetTimeScale(0.0f);
    Frame(0.1);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0f);   // no division by a zero delta
}

TEST_F(TimeManagerTests, SetTimeOfZeroCountsAsADefaultStep)
{
    // From time 0, SetTime(0.0) has no difference to measure, so the delta takes the default 0.02;
    // SetTime(0.5) then gives 0.5 - 0 and keeps 0 as the last frame time.
    m_Time->SetTime(0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    m_Time->SetTime(0.5);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.5f);
    EXPECT_EQ(m_Time->GetCurTime(), 0.5);
    EXPECT_EQ(m_Time->GetLastFrameTime(), 0.0);
}

TEST_F(TimeManagerTests, FirstFixedStepDoesNotAdvanceAndAnExactlyEqualStepIsTaken)
{
    Load(0.25f, 1.0f, 1.0f);
    // After loading a 0.25 fixed step, ResetTime puts the clocks back to 0.
    m_Time->ResetTime();
    // Right after a reset one fixed step runs at fixed time 0.
    EXPECT_TRUE(m_Time->AdvanceFixedStep());
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.25f);
    EXPECT_FALSE(m_Time->AdvanceFixedStep());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());

    // With the frame time at 0.5, fixed steps run at 0.25 and 0.5; the second is allowed because
    // it lands exactly on the frame time, not past it.
    m_Time->SetTime(0.5);
    EXPECT_TRUE(m_Time->AdvanceFixedStep());
    EXPECT_EQ(m_Time->GetCurTime(), 0.25);
    EXPECT_TRUE(m_Time->AdvanceFixedStep());   // ends exactly at the frame time
    EXPECT_EQ(m_Time->GetCurTime(), 0.5);
    EXPECT_EQ(m_Time->GetLastFrameTime(), 0.25);
    EXPECT_FALSE(m_Time->AdvanceFixedStep());
    EXPECT_EQ(m_Time->GetCurTime(), 0.5);   // the frame record is active again
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
}

TEST_F(TimeManagerTests, FixedStepsPerFrameFollowTheFixedClocksPhase)
{
    StartRunning();
    // Drains the fixed steps pending after startup so each counted frame measures only its own
    // steps.
    CountFixedSteps();
    std::vector<int> stepsPerFrame;
    // Each 0.05 s frame spans 2.5 fixed steps of 0.02, so the remainder carries over and frames
    // take 2 or 3; ten frames cover 0.5 s, about 25 steps.
    for (int frame = 0; frame < 10; ++frame) {
        Frame(0.05);
        stepsPerFrame.push_back(CountFixedSteps());
    }
    int total = 0;
    for (const int steps : stepsPerFrame) {
        EXPECT_TRUE(steps == 2 || steps == 3) << steps;
        total += steps;
    }
    EXPECT_NEAR(total, 25, 1);
    // The fixed clock never runs ahead of the frame clock.
    EXPECT_LE(m_Time->GetFixedTime().m_CurFrameTime, m_Time->GetDynamicTime().m_CurFrameTime);
}

TEST_F(TimeManagerTests, LoadingChecksTheStepsAndPreparesTheFixedRecord)
{
    struct LoadCase {
        const char* name;
        float fixed, maximum;
        float expectedFixed, expectedMaximum;
    };
    // Loading clamps the fixed step into 0.0001..10 and raises the maximum step to at least the
    // fixed step; the fixed record's smoothed delta and inverse follow the corrected fixed step.
    const LoadCase cases[] = {
        {"defaults", 0.02f, kMaximumTimestep, 0.02f, kMaximumTimestep},
        {"a zero fixed step is raised", 0.0f, kMaximumTimestep, 0.0001f, kMaximumTimestep},
        {"a huge fixed step is lowered", 50.0f, 100.0f, 10.0f, 100.0f},
        {"the maximum step is raised to the fixed step", 0.5f, 0.1f, 0.5f, 0.5f},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.fixed, c.maximum, 1.0f);
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectedFixed);
        EXPECT_EQ(m_Time->GetMaximumTimestep(), c.expectedMaximum);
        EXPECT_EQ(m_Time->GetFixedTime().m_SmoothDeltaTime, c.expectedFixed);
        EXPECT_EQ(m_Time->GetFixedTime().m_InvDeltaTime, 1.0f / c.expectedFixed);
    }
}

TEST_F(TimeManagerTests, SerializedFieldsKeepTheirOrder)
{
    Load(0.04f, 0.5f, 0.75f);
    // Writing yields exactly the three fields, in order, with the values given to Load.
    EXPECT_EQ(Testing::WriteFields(*m_Time.Get()), TimeManagerFields(0.04f, 0.5f, 0.75f).Get());
    EXPECT_EQ(Testing::FieldNames(*m_Time.Get()),
              (Testing::FieldNameList{"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"}));
}

TEST_F(TimeManagerTests, SettingsRoundTripThroughAFileInTheirStreamOrder)
{
    Load(0.05f, 0.25f, 0.5f);
    ScopedObject<TimeManager> defaults = ScopedObject<TimeManager>::Create();
    // The values are chosen so SameValues finds nothing in common with a fresh manager, so the
    // round trip cannot pass on defaults alone.
    EXPECT_THAT(Testing::SameValues(TimeManagerFields(*m_Time.Get()), TimeManagerFields(*defaults.Get())),
                testing::IsEmpty());

    Testing::SerializedFileRoundTrip file;
    ASSERT_TRUE(file.Write({m_Time.Get()}));
    EXPECT_EQ(file.StoredBytes(), TimeManagerFields(0.05f, 0.25f, 0.5f).Get());
    ScopedObject<TimeManager> loaded = file.Load<TimeManager>();
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(TimeManagerFields(*loaded.Get()).Values(), TimeManagerFields(*m_Time.Get()).Values());
    EXPECT_EQ(loaded->GetFixedTime().m_InvDeltaTime, 1.0f / 0.05f);   // activated after loading
}

TEST_F(TimeManagerTests, TimeScaleMustStayBelowOneHundred)
{
    struct ScaleCase {
        float scale;
        bool accepted;
    };
    // A scale of 100 or more is rejected with the range message and the previous scale stays; 0
    // and 99.9 are accepted.
    for (const ScaleCase c : {ScaleCase{99.9f, true}, ScaleCase{0.0f, true}, ScaleCase{0.5f, true},
                              ScaleCase{100.0f, false}, ScaleCase{1000.0f, false}}) {
        SCOPED_TRACE(c.scale);
        // Starting from 1 makes a rejected value observable as the unchanged 1.
        m_Time->SetTimeScale(1.0f);
        Testing::ConsoleCapture capture;
        m_Time->SetTimeScale(c.scale);
        EXPECT_EQ(m_Time->GetTimeScale(), c.accepted ? c.scale : 1.0f);
        EXPECT_EQ(capture.Contains("Time.timeScale is out of range. Needs to be between 0.01 and 100."), !c.accepted);
    }
}

TEST_F(TimeManagerTests, ResetStartsTheClocksAgainButKeepsThePassCounter)
{
    StartRunning();
    Frame(0.1);
    m_Time->IncrementPassCounter();
    m_Time->IncrementPassCounter();
    // Real time since startup follows the clock: 0.1 from the frame plus the 3.0 added directly.
    m_Clock.now += 3.0;
    EXPECT_NEAR(m_Time->RealtimeSinceStartup(), 3.1, 1e-9);
    // ResetTime zeroes time, frame count and real time since startup and restores the default 0.02
    // delta, but leaves the pass counter at 2.
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetPassCounter(), 2);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);   // the world is playing
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    EXPECT_EQ(m_Time->RealtimeSinceStartup(), 0.0);
}

class FrameRateWaitTests : public TimeManagerTests {
protected:
    // One frame at the target rate less 0.0001 s: 30 gives 1/30 - 0.0001 ≈ 0.03323.
    static constexpr double Period(int rate) { return 1.0 / rate - 0.0001; }
};

TEST_F(FrameRateWaitTests, WaitsUntilOnePeriodAfterThePreviousDeadline)
{
    m_Time->WaitForTargetFrameRate(0);   // no target: the deadline is now
    const double start = m_Clock.now;
    EXPECT_EQ(m_Time->GetLastFrameRateDeadline(), start);
    EXPECT_TRUE(m_Clock.sleeps.empty());

    m_Clock.now += 0.01;   // the frame's work
    // 0.01 s of work has already passed, so the single sleep lasts Period(30) - 0.01 and ends on
    // the deadline start + Period(30).
    m_Time->WaitForTargetFrameRate(30);
    ASSERT_EQ(m_Clock.sleeps.size(), 1u);
    EXPECT_NEAR(m_Clock.sleeps[0], Period(30) - 0.01, 1e-12);
    EXPECT_NEAR(m_Clock.now, start + Period(30), 1e-12);
    EXPECT_NEAR(m_Time->GetLastFrameRateDeadline(), start + Period(30), 1e-12);

    // A late wake-up does not move the schedule.
    m_Clock.stepPerReading = 0.0005;
    // Each clock reading now advances 0.0005, so the wait ends late, yet the next deadline is
    // still the previous one plus one period.
    m_Time->WaitForTargetFrameRate(30);
    EXPECT_NEAR(m_Time->GetLastFrameRateDeadline(), start + 2 * Period(30), 1e-12);
}

TEST_F(FrameRateWaitTests, NoTargetOrALateFrameRestartsTheScheduleWithoutWaiting)
{
    struct LateCase {
        const char* name;
        int rate;
        double work;
    };
    // 0.05 s of work is longer than the 30 fps period, so that frame is already late.
    const LateCase cases[] = {
        {"no target", 0, 0.001},
        {"negative target", -1, 0.001},
        {"frame already late", 30, 0.05},
    };
    for (const LateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first restarts the schedule at the current time and clears the recorded
        // sleeps.
        m_Time->WaitForTargetFrameRate(0);
        m_Clock.sleeps.clear();
        m_Clock.now += c.work;
        m_Time->WaitForTargetFrameRate(c.rate);
        EXPECT_TRUE(m_Clock.sleeps.empty());
        EXPECT_EQ(m_Time->GetLastFrameRateDeadline(), m_Clock.now);
    }
}

TEST_F(FrameRateWaitTests, AStuckClockCannotHoldTheWait)
{
    m_Time->WaitForTargetFrameRate(0);
    const double start = m_Clock.now;
    // A stuck clock never advances between readings; the wait must still end after a bounded
    // number of readings, at most 1003 here, with one sleep, and the deadline still moves by one
    // period.
    m_Clock.stuck = true;
    m_Clock.readings = 0;
    m_Time->WaitForTargetFrameRate(60);
    EXPECT_EQ(m_Clock.sleeps.size(), 1u);
    EXPECT_LE(m_Clock.readings, 1003);
    EXPECT_NEAR(m_Time->GetLastFrameRateDeadline(), start + Period(60), 1e-12);
}

} // namespace
} // namespace Velto
