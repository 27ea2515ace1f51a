#include "Runtime/Misc/PlayerLoopScriptPhases.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/FrameStageTimes.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"

namespace Velto {

namespace {

void RunHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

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

void RunFixedSteps(bool worldPlaying, const PlayerLoopPhaseHooks& hooks)
{
    TimeManager* timeManager = GetTimeManager();
    bool first = true;
    while (timeManager != nullptr && timeManager->AdvanceFixedStep()) {
        if (!worldPlaying)
            continue;
        if (first)
            RunHook(hooks.beforeFixedSteps);
        first = false;
        RunHook(hooks.fixedStepBeforeScripts);
        UpdateBehaviours(GetFixedBehaviourManager());
        RunHook(hooks.fixedStepAfterScripts);
        RunDelayedCallsOfPhase(kRunAfterFixedStep);
    }
    if (worldPlaying)
        RunHook(hooks.afterFixedSteps);
}

} // namespace

void RunScriptPhasesOfFrame(bool worldPlaying, bool reachesEndOfFrame, const PlayerLoopPhaseHooks& hooks)
{
    ProcessFinalizerReleases();
    RunHook(hooks.integrateLoadedOperations);
    RunDelayedCallsOfPhase(kRunStartOfFrame);
    RunHook(hooks.afterStartOfFrameCalls);
    RunFixedSteps(worldPlaying, hooks);

    RunHook(hooks.beforeUpdate);
    UpdateBehaviours(GetBehaviourManager());
    RunDelayedCallsOfPhase(kRunAfterUpdate);
    RunHook(hooks.afterUpdate);

    UpdateBehaviours(GetLateBehaviourManager());
    RunDelayedCallsOfPhase(kRunAfterUpdate);
    RunHook(hooks.beforeEndOfFrame);

    if (reachesEndOfFrame)
        RunEndOfFrameDelayedCalls();
}

void RunEndOfFrameDelayedCalls()
{
    RunDelayedCallsOfPhase(kRunEndOfFrame);
}

} // namespace Velto
