/*
 * Runs one pass's script phases in a fixed order and calls the given PlayerLoopPhases hooks
 * between them. Each batch of behaviour updates and each run of delayed calls is timed under the
 * scripts frame stage. Fixed steps are drained from the time manager. While the world is not
 * playing, due steps are still consumed, but no hooks or scripts run for them.
 */
#include "Runtime/Misc/PlayerLoopScriptPhases.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/FrameStageTimes.h"
#include "Runtime/Misc/PlayerLoopPhases.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"

namespace Velto {

namespace {

void RunDelayedCallsOfPhase(int32_t phase)
{
    const FrameStageTimes::Scope scope(kFrameStageScripts);
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->RunDelayedCalls(phase);
}

void UpdateBehaviours(BaseBehaviourManager& manager)
{
    const FrameStageTimes::Scope scope(kFrameStageScripts);
    manager.UpdateAll();
}

void RunFixedSteps(bool worldPlaying, PlayerLoopPhases& phases)
{
    TimeManager* timeManager = GetTimeManager();
    bool first = true;
    // Each AdvanceFixedStep consumes one due step, and the loop runs until none is left. Without a
    // time manager no step runs.
    while (timeManager != nullptr && timeManager->AdvanceFixedStep()) {
        if (!worldPlaying)
            continue;
        // BeforeFixedSteps fires once, before the first step that actually runs, while
        // AfterFixedSteps fires even when no step was due.
        if (first)
            phases.BeforeFixedSteps();
        first = false;
        phases.FixedStepBeforeScripts();
        UpdateBehaviours(GetFixedBehaviourManager());
        phases.FixedStepAfterScripts();
        RunDelayedCallsOfPhase(kRunAfterFixedStep);
    }
    if (worldPlaying)
        phases.AfterFixedSteps();
}

} // namespace

void RunScriptPhasesOfFrame(bool worldPlaying, bool reachesEndOfFrame, PlayerLoopPhases& phases)
{
    ProcessFinalizerReleases();
    phases.IntegrateLoadedOperations();
    RunDelayedCallsOfPhase(kRunStartOfFrame);
    phases.AfterStartOfFrameCalls();
    RunFixedSteps(worldPlaying, phases);

    phases.BeforeUpdate();
    UpdateBehaviours(GetBehaviourManager());
    RunDelayedCallsOfPhase(kRunAfterUpdate);
    phases.AfterUpdate();

    UpdateBehaviours(GetLateBehaviourManager());
    // LateUpdate's delayed calls run under the same kRunAfterUpdate phase as Update's.
    RunDelayedCallsOfPhase(kRunAfterUpdate);
    phases.BeforeEndOfFrame();

    if (reachesEndOfFrame)
        RunEndOfFrameDelayedCalls();
}

void RunEndOfFrameDelayedCalls()
{
    RunDelayedCallsOfPhase(kRunEndOfFrame);
}

} // namespace Velto
