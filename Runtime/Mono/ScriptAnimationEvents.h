#pragma once

namespace Velto {

class AnimationState;
class Component;
struct AnimationEvent;

// The script host's part of animation playback: delivering clip events to
// script behaviours (MonoScriptHost::SendAnimationEvent, while the runtime
// runs) and dropping the managed twins of states that go away (listening
// while the runtime runs; removed at its shutdown).
void InstallAnimationScriptHooks();
void RemoveAnimationScriptHooks();

// Calls the behaviour's method named by the event, with the event's value
// its one parameter takes.
void SendAnimationEventToScript(Component& component, AnimationEvent& event, AnimationState& state);

} // namespace Velto
