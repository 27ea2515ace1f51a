#pragma once
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class Animation;
class AnimationClip;

// Script-facing wrap modes of a state.
enum WrapMode : int32_t {
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

// Where the next event of a state lies relative to its wrapped time.
enum AnimationEventCursor : uint8_t {
    kEventCursorValid = 0,
    kEventCursorResync = 2,      // find it again from the wrapped time
    kEventCursorExhausted = 4,   // no further event in the play direction
    kEventCursorHeld = 6,        // a callback set the speed to 0 at this event
};

// The playback of one clip inside one Animation: time, wrapped time, speed,
// weight and fade, wrap mode, layer, blend mode and the next event to fire.
// The Animation owns its states; each state is also a user of its clip, so
// that a reloaded or destroyed clip reaches it. Main thread only.
// The game time animations run on (0 before the time manager exists).
double CurrentGlobalTime();

class AnimationState {
public:
    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& stateName, AnimationClip* stateClip, double globalTime, int32_t mode, bool isClone);

    // speed / clip range end (per second of the clip range).
    float GetNormalizedSpeed() const { return speed / clipRangeEnd; }
    // time / clip range end, computed in double precision.
    float GetNormalizedTime() const { return static_cast<float>(time / static_cast<double>(clipRangeEnd)); }

    void SetTime(double t);
    void SetWrapMode(int32_t mode);
    void SetSpeed(float v);
    void SetEnabled(bool on);
    void SetWeight(float w, bool stopWhenFaded);
    void SetWeightTarget(float target, float length, bool stopWhenFaded);
    void SetFadeOutLength(float length) { fadeOutLength = length; }
    void SetLayer(int32_t newLayer);
    void Stop();

    // One step to the global time; true when the state stopped at the end of
    // a fade. Events go to the sender's scripts; when one of them destroys
    // the sender, the step returns false at once (the caller checks the
    // sender's alive token before touching anything).
    bool UpdateAnimationState(double globalTime, Animation& sender);

    // One null entry per bound curve of the Animation.
    void AllocateCurves(size_t count);
    void ReleaseCurves();
    // Takes over the other state's curve entries (kept up to date by the
    // Animation's rebinding, which refills every state).
    void ShareCurvesFrom(const AnimationState& other);

    // The state takes part in one more sample at its saved last time with a
    // weight just above the blending threshold.
    void SetupHoldSample();
    void RestoreAfterHoldSample();

    // The time inside [start, end] for the wrap mode: only a time at or beyond
    // the end or before the start changes.
    static double WrapTime(double t, float start, float end, int32_t mode);

    // ---- Fields (the blending routines and the Animation read them) ----
    float weight = 0.0f;
    int32_t layer = 0;
    double time = 0.0;               // unwrapped play time in seconds
    float wrappedTime = 0.0f;        // the time inside the clip used for sampling
    double lastGlobalTime = 0.0;
    float speed = 1.0f;
    float stopTime = 0.0f;
    float fadeOutLength = 0.0f;
    float targetWeight = 0.0f;
    float fadeSpeed = 0.0f;
    float clipRangeStart = 0.0f;
    float clipRangeEnd = 1.0f;       // end of the clip's time range
    AnimationClip* clip = nullptr;
    bool enabled = false;
    bool fading = false;
    bool stopWhenFaded = false;
    bool autoCleanup = false;        // queued clones: removed once stopped
    bool autoFadeOutStarted = false;
    bool removeAtNextUpdate = false;
    bool hasEvents = false;
    bool isClone = false;
    uint8_t eventCursor = kEventCursorResync;
    int32_t eventIndex = -1;
    int32_t dirtyMask = 0;           // bit 0 rebind the curves, bit 1 re-sort the states
    int32_t wrapMode = kWrapModeDefault;
    // One entry per curve bound by the Animation: non-null where this state's
    // clip animates that curve (a float, Vector3 or quaternion clip curve).
    std::vector<const void*> curves;
    int32_t blendMode = 0;           // 0 blended, 1 additive
    float savedWrappedTime = 0.0f;
    float savedWeight = 0.0f;
    std::string name;
    std::string parentName;          // for a queued clone: the state it was cloned from
    ListNode<AnimationState> clipUserNode;
    // The managed twin's handle (0: none); freed by the script host's hook.
    uint32_t managedHandle = 0;

private:
    void UpdateStopTime();
    bool UpdateFading(float dt);
    // Fires the due events up to limit, in the play direction. A callback
    // that changes the time or the direction ends the pass (kEventsEnded);
    // one that destroys the Animation ends it with kEventsSenderGone, after
    // which nothing of the state may be touched. origin, cycleBase and
    // reversed give the play time of a clip time on this leg:
    // cycleBase + (clip time - origin), negated when reversed.
    enum { kEventsSenderGone = -1, kEventsEnded = 0, kEventsDone = 1 };
    int FireEvents(float limit, bool forward, Animation& sender, float origin, double cycleBase, bool reversed);
    // The event-cursor direction of a held state resuming at speed v.
    int ResumeDirection(float v) const;

    bool m_WrappedTimeChanged = false;   // a callback set the time during this step
};

// Installed as the clip change callback: refreshes range and events of
// every user state, and drops the clip when it goes away.
void OnAnimationClipChanged(AnimationClip* clip, List<AnimationState>& users, int loadMode);

// Told, in the order added, that a state with a managed twin goes away (the
// script host frees the handle and clears the twin's native pointer).
using AnimationStateReleasedListener = void (*)(AnimationState& state);
void AddAnimationStateReleasedListener(AnimationStateReleasedListener listener);
void RemoveAnimationStateReleasedListener(AnimationStateReleasedListener listener);

} // namespace Velto
