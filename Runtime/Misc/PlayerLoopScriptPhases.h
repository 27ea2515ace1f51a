#pragma once

namespace Velto {

// Work of other subsystems between the script phases of a pass; each null
// entry is skipped.
struct PlayerLoopPhaseHooks {
    // Finished background loads are integrated (completion callbacks resume
    // the coroutines waiting for them), before the frame-start calls.
    void (*integrateLoadedOperations)() = nullptr;
    // Right after the frame-start calls, before the fixed steps (the physics
    // step of a stopped clock).
    void (*afterStartOfFrameCalls)() = nullptr;
    // Before the first fixed step of the pass (only while playing).
    void (*beforeFixedSteps)() = nullptr;
    // In each fixed step, before FixedUpdate (audio) and after it (animation,
    // physics), before the delayed calls of the step.
    void (*fixedStepBeforeScripts)() = nullptr;
    void (*fixedStepAfterScripts)() = nullptr;
    // After the fixed steps (only while playing; also when none was due).
    void (*afterFixedSteps)() = nullptr;
    // Before Update, playing or not (GUI input events).
    void (*beforeUpdate)() = nullptr;
    // Between Update (with its delayed calls) and LateUpdate: animation,
    // physics and network updates.
    void (*afterUpdate)() = nullptr;
    // After LateUpdate and its delayed calls, before the end of the frame:
    // audio, particles, plugin messages, rendering and the GUI repaint.
    void (*beforeEndOfFrame)() = nullptr;
};

// The script-facing part of one player-loop pass, in the loop's order (the
// time manager's frame update comes first, from the caller):
//  1. the releases managed finalizers queued;
//  2. the integration of finished loads (hook);
//  3. the delayed calls due at the start of the frame (queued Awake and
//     Start calls, resumed coroutines);
//  4. each due fixed step: FixedUpdate and the delayed calls after the step
//     (the steps are consumed but do nothing while the world is not playing);
//  5. Update, then the delayed calls after it;
//  6. LateUpdate, then the delayed calls after it;
//  7. when the pass reaches the end of the frame (it renders): the
//     end-of-frame delayed calls.
// The player loop runs exactly this order; tests step it to check the calls
// scripts receive. Main thread.
void RunScriptPhasesOfFrame(bool worldPlaying, bool reachesEndOfFrame, const PlayerLoopPhaseHooks& hooks = {});

// The end-of-frame delayed calls (WaitForEndOfFrame), after rendering.
void RunEndOfFrameDelayedCalls();

} // namespace Velto
