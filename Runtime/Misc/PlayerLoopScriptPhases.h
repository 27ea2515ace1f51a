#pragma once

namespace Velto {

class PlayerLoopPhases;

// The script-facing part of one player-loop pass, in the loop's order (the
// time manager's frame update comes first, from the caller):
//  1. the releases managed finalizers queued;
//  2. the integration of finished loads (a phase of the phases given);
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
// The other subsystems' work runs between them through the phases given.
void RunScriptPhasesOfFrame(bool worldPlaying, bool reachesEndOfFrame, PlayerLoopPhases& phases);

// The end-of-frame delayed calls (WaitForEndOfFrame), after rendering.
void RunEndOfFrameDelayedCalls();

} // namespace Velto
