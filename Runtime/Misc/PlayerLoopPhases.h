#pragma once

namespace Velto {

// Work of other subsystems between the script phases of a pass
// (RunScriptPhasesOfFrame): the player's own (PlayerLoop), or
// NullPlayerLoopPhases, which does nothing, for passes built without the
// player (tests derive from it). Main thread.
class PlayerLoopPhases {
public:
    virtual ~PlayerLoopPhases() = default;

    // Finished background loads are integrated (completion callbacks resume
    // the coroutines waiting for them), before the frame-start calls.
    virtual void IntegrateLoadedOperations() = 0;
    // Right after the frame-start calls, before the fixed steps (the physics
    // step of a stopped clock).
    virtual void AfterStartOfFrameCalls() = 0;
    // Before the first fixed step of the pass (only while playing).
    virtual void BeforeFixedSteps() = 0;
    // In each fixed step, before FixedUpdate (audio) and after it (animation,
    // physics), before the delayed calls of the step.
    virtual void FixedStepBeforeScripts() = 0;
    virtual void FixedStepAfterScripts() = 0;
    // After the fixed steps (only while playing; also when none was due).
    virtual void AfterFixedSteps() = 0;
    // Before Update, playing or not (GUI input events).
    virtual void BeforeUpdate() = 0;
    // Between Update (with its delayed calls) and LateUpdate: animation,
    // physics and network updates.
    virtual void AfterUpdate() = 0;
    // After LateUpdate and its delayed calls, before the end of the frame:
    // audio, particles, plugin messages, rendering and the GUI repaint.
    virtual void BeforeEndOfFrame() = 0;
};

} // namespace Velto
