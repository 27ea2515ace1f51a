#pragma once
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"

#include <functional>

namespace Velto::Testing {

// Where the rest of the engine's work would run in a pass, for tests that
// step scripts without the player: each runs there when set.
struct ScriptFrameMarks {
    std::function<void()> beforeStartOfFrameCalls;   // where loads are integrated
    std::function<void()> beforeFixedUpdate;         // the audio fixed update
    std::function<void()> afterFixedUpdate;          // animation and the physics step
    std::function<void()> afterFixedSteps;
    std::function<void()> afterUpdate;               // animation, physics and the network
    std::function<void()> beforeEndOfFrame;          // audio, particles, rendering
};

// The scripts' part of one player-loop pass, in PlayerLoop's order (which
// PlayerLoopTests checks on the real loop), after the caller's frame-time
// update: finalizer releases, the start-of-frame delayed calls, each due
// fixed step (FixedUpdate, then the delayed calls of the step), Update and
// LateUpdate with their delayed calls, and the end-of-frame delayed calls.
inline void StepScriptFrame(const ScriptFrameMarks& marks = {})
{
    const auto mark = [](const std::function<void()>& action) {
        if (action)
            action();
    };
    const auto runDelayedCalls = [](int32_t phase) {
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->RunDelayedCalls(phase);
    };
    ProcessFinalizerReleases();
    mark(marks.beforeStartOfFrameCalls);
    runDelayedCalls(kRunStartOfFrame);
    if (TimeManager* time = GetTimeManager()) {
        while (time->AdvanceFixedStep()) {
            mark(marks.beforeFixedUpdate);
            GetFixedBehaviourManager().UpdateAll();
            mark(marks.afterFixedUpdate);
            runDelayedCalls(kRunAfterFixedStep);
        }
    }
    mark(marks.afterFixedSteps);
    GetBehaviourManager().UpdateAll();
    runDelayedCalls(kRunAfterUpdate);
    mark(marks.afterUpdate);
    GetLateBehaviourManager().UpdateAll();
    runDelayedCalls(kRunAfterUpdate);
    mark(marks.beforeEndOfFrame);
    runDelayedCalls(kRunEndOfFrame);
}

} // namespace Velto::Testing
