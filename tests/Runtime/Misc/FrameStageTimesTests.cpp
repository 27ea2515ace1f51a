/*
 * Tests the global frame-stage timer: SetEnabled switches timing on or off, BeginFrame and
 * EndFrame bracket a frame, a Scope charges its lifetime to a stage, and the getters read the
 * frame just ended. The timer's state is shared by every test, so each test switches timing off
 * when it ends.
 */
#include "Runtime/Misc/FrameStageTimes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Velto {
namespace {

// sleep_for waits at least this long, so only lower bounds on measured time are checked.
constexpr double kPause = 0.002;   // seconds a scope of a case lasts at least

void Pause()
{
    std::this_thread::sleep_for(std::chrono::duration<double>(kPause));
}

// The scopes of a case: one, or one with another inside it.
void TimeScopes(FrameStage outer, bool nested, FrameStage inner)
{
    // The inner scope is built and destroyed inside the outer one's lifetime, so its time lies
    // within the outer stage's time.
    const FrameStageTimes::Scope scope(outer);
    Pause();
    if (nested) {
        const FrameStageTimes::Scope innerScope(inner);
        Pause();
    }
}

TEST(FrameStageTimesTests, ScopesAddTheirTimeToTheirStageOnlyWhenOn)
{
    struct Case {
        const char* name;
        bool enabled;
        FrameStage outer;
        bool nested;
        FrameStage inner;
        // The third case expects 2 * kPause on the outer stage, while the inner stage must read
        // exactly 0, so the nested time is charged wholly to the outer stage.
        double outerAtLeast;   // seconds the outer stage must hold; 0: exactly 0
    };
    const Case cases[] = {
        {"off: nothing is timed", false, kFrameStagePhysics, true, kFrameStageScripts, 0.0},
        {"on: the scope's stage", true, kFrameStageParticles, false, kFrameStageScripts, kPause},
        {"a scope inside another times nothing of its own", true, kFrameStagePhysics, true, kFrameStageScripts,
         2 * kPause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three cases share the global timer in sequence, so BeginFrame must reset each stage.
        FrameStageTimes::SetEnabled(c.enabled);
        FrameStageTimes::BeginFrame();
        TimeScopes(c.outer, c.nested, c.inner);
        FrameStageTimes::EndFrame();
        // Every stage other than the outer one, and the outer one too when the bound is 0, must
        // read exactly zero.
        for (int stage = 0; stage < kFrameStageCount; ++stage) {
            const double seconds = FrameStageTimes::GetStageSeconds(static_cast<FrameStage>(stage));
            if (stage == c.outer && c.outerAtLeast > 0.0)
                EXPECT_GE(seconds, c.outerAtLeast);
            else
                EXPECT_EQ(seconds, 0.0) << FrameStageTimes::GetStageName(static_cast<FrameStage>(stage));
        }
        // With timing off the bound is 0, so only the enabled cases constrain the frame time.
        EXPECT_GE(FrameStageTimes::GetFrameSeconds(), c.outerAtLeast);
    }
    FrameStageTimes::SetEnabled(false);
}

TEST(FrameStageTimesTests, AFrameStartsWithEmptyStages)
{
    FrameStageTimes::SetEnabled(true);
    FrameStageTimes::BeginFrame();
    TimeScopes(kFrameStageRendering, false, kFrameStageRendering);
    FrameStageTimes::EndFrame();
    ASSERT_GT(FrameStageTimes::GetStageSeconds(kFrameStageRendering), 0.0);
    // An empty frame after a timed one must clear the stage, which shows BeginFrame does not carry
    // totals over.
    FrameStageTimes::BeginFrame();
    FrameStageTimes::EndFrame();
    EXPECT_EQ(FrameStageTimes::GetStageSeconds(kFrameStageRendering), 0.0);
    FrameStageTimes::SetEnabled(false);
}

TEST(FrameStageTimesTests, StagesHaveTheFileColumnNames)
{
    const char* const names[kFrameStageCount] = {"scripts", "physics", "animation", "particles", "rendering"};
    for (int stage = 0; stage < kFrameStageCount; ++stage)
        EXPECT_STREQ(FrameStageTimes::GetStageName(static_cast<FrameStage>(stage)), names[stage]);
    // The count itself, one past the last stage, names nothing.
    EXPECT_STREQ(FrameStageTimes::GetStageName(kFrameStageCount), "");
}

} // namespace
} // namespace Velto
