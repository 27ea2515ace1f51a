/*
 * Advances one clip's playback in global-time steps: the unwrapped time moves by speed times
 * elapsed time, the wrap mode maps it into the clip range, clip events between the old and new
 * wrapped time fire in play direction, and the weight fades. eventIndex and eventCursor carry the
 * next event across steps; SetTime and speed sign changes set the cursor to resync. Event
 * callbacks may change time or speed or destroy the sender, and each step checks for this after
 * every event.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Notification.h"

#include <cmath>
#include <limits>
#include <memory>

namespace Velto {

namespace {

constinit Notification<AnimationState&> g_Released;

int Sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

double RepeatDouble(double t, double length)
{
    return t - std::floor(t / length) * length;
}

double PingPongDouble(double t, double length)
{
    return length - std::fabs(RepeatDouble(t, length * 2.0) - length);
}

} // namespace

void AddAnimationStateReleasedListener(AnimationStateReleasedListener listener)
{
    g_Released.AddListener(listener);
}

void RemoveAnimationStateReleasedListener(AnimationStateReleasedListener listener)
{
    g_Released.RemoveListener(listener);
}

AnimationState::AnimationState()
{
    clipUserNode.SetOwner(this);
}

AnimationState::~AnimationState()
{
    name.clear();
    ReleaseCurves();
    // Leaving the clip's user list keeps OnAnimationClipChanged from reaching a destroyed state;
    // only states with a managed handle are announced.
    clipUserNode.Unlink();
    if (managedHandle != 0)
        g_Released.Notify(*this);
    managedHandle = 0;
}

void AnimationState::Init(const std::string& stateName, AnimationClip* stateClip, double globalTime, int32_t mode,
                          bool clone)
{
    isClone = clone;
    clip = stateClip;
    if (clip != nullptr) {
        const std::pair<float, float> range = clip->GetRange();
        clipRangeStart = range.first;
        clipRangeEnd = range.second;
        // Unlinking first lets a re-initialised state change clips without its node sitting in two
        // user lists.
        clipUserNode.Unlink();
        clip->GetUsers().PushBack(clipUserNode);
        name = stateName;
        hasEvents = !clip->GetEvents().empty();
    }
    eventIndex = -1;
    blendMode = 0;
    eventCursor = kEventCursorResync;
    layer = 0;
    time = 0.0;
    lastGlobalTime = globalTime;
    weight = 0.0f;
    fadeOutLength = 0.0f;
    wrappedTime = 0.0f;
    speed = 1.0f;
    fading = false;
    enabled = false;
    stopWhenFaded = false;
    autoCleanup = false;
    autoFadeOutStarted = false;
    removeAtNextUpdate = false;
    SetWrapMode(mode);
    SetTime(0.0);
    dirtyMask = 3;
}

double AnimationState::WrapTime(double t, float start, float end, int32_t mode)
{
    // Times in [start, end) pass unchanged in every mode, and Default passes all times. Range [0,
    // 2]: t 5 loops to 1 and ping-pongs to 1 (Repeat(5, 4) is 1, then 2 - |1 - 2| is 1); a
    // zero-length range gives start.
    if (t < end && t >= start)
        return t;
    const double length = static_cast<double>(end) - start;
    switch (mode) {
    case kWrapModeLoop:
        return length > 0.0 ? start + RepeatDouble(t - start, length) : start;
    case kWrapModeOnce:
    case kWrapModeClampForever:
        return t >= end ? end : start;
    case kWrapModePingPong:
        return length > 0.0 ? start + PingPongDouble(t - start, length) : start;
    default:
        return t;
    }
}

void AnimationState::SetTime(double t)
{
    time = t;
    wrappedTime = static_cast<float>(WrapTime(t, clipRangeStart, clipRangeEnd, wrapMode));
    // Resync makes the next event be found from the new wrapped time; the flag tells a step
    // running an event callback to keep this time.
    eventCursor = kEventCursorResync;
    m_WrappedTimeChanged = true;
}

void AnimationState::SetWrapMode(int32_t mode)
{
    wrapMode = mode;
    wrappedTime = static_cast<float>(WrapTime(time, clipRangeStart, clipRangeEnd, wrapMode));
    UpdateStopTime();
}

void AnimationState::UpdateStopTime()
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Loop, PingPong and ClampForever never stop; Default and Once stop at the range end when
    // speed is 0 or more, else at the start.
    if (wrapMode > kWrapModeOnce)
        stopTime = speed >= 0.0f ? kInf : -kInf;
    else
        stopTime = speed >= 0.0f ? clipRangeEnd : clipRangeStart;
}

int AnimationState::ResumeDirection(float v) const
{
    int direction = Sign(v);
    const float length = clipRangeEnd - clipRangeStart;
    // Ping-pong clip time runs backward on odd cycles, so the event direction flips: range [0, 2]
    // at time 3 is cycle 1.
    if (wrapMode == kWrapModePingPong && length > 0.0f) {
        const double cycle = std::floor((time - clipRangeStart) / length);
        if (std::fmod(std::fabs(cycle), 2.0) == 1.0)
            direction = -direction;
    }
    return direction;
}

void AnimationState::SetSpeed(float v)
{
    // A held state resumes one index past its event so that event does not fire twice; otherwise
    // any sign change, to or from 0 too, resyncs since the next event lies the other way.
    if (eventCursor == kEventCursorHeld && v != 0.0f) {
        eventIndex += ResumeDirection(v);
        eventCursor = kEventCursorValid;
    } else if (Sign(v) != Sign(speed)) {
        eventCursor = kEventCursorResync;
    }
    speed = v;
    UpdateStopTime();
}

void AnimationState::SetEnabled(bool on)
{
    // Restarting the clock keeps the first step from covering time spent disabled.
    if (on && !enabled)
        lastGlobalTime = CurrentGlobalTime();
    enabled = on;
}

void AnimationState::SetWeight(float w, bool stop)
{
    weight = w;
    stopWhenFaded = stop;
    fading = false;
    autoFadeOutStarted = false;
}

void AnimationState::SetWeightTarget(float target, float length, bool stop)
{
    // Weight 0 to 1 over 0.5 s gives 2 per second; a length of 1 ms or less uses 1000 times the
    // difference. A faster fade already heading to the same target is kept.
    const float candidate = length > 0.001f ? (target - weight) / length : (target - weight) * 1000.0f;
    const bool keepCurrent =
        fading && std::fabs(targetWeight - target) < 1e-4f && std::fabs(fadeSpeed) > std::fabs(candidate);
    if (!keepCurrent)
        fadeSpeed = candidate;
    targetWeight = target;
    fading = true;
    stopWhenFaded = stop;
    autoFadeOutStarted = false;
    // A near-zero speed, as when the weight already equals the target, becomes 1000 so the next
    // step with time passing snaps to the target and ends the fade.
    if (std::fabs(fadeSpeed) < 1e-4f)
        fadeSpeed = 1000.0f;
}

void AnimationState::SetLayer(int32_t newLayer)
{
    layer = newLayer;
    dirtyMask |= 2;
}

void AnimationState::Stop()
{
    if (enabled && autoCleanup)
        removeAtNextUpdate = true;
    enabled = false;
    SetTime(0.0);
    fading = false;
    stopWhenFaded = false;
}

bool AnimationState::UpdateFading(float dt)
{
    // Default and Once start their own fade to 0 within fadeOutLength of stopTime, once: with end
    // 2 and length 0.3, forward play starts it after time 1.7.
    if (!autoFadeOutStarted && (wrapMode == kWrapModeDefault || wrapMode == kWrapModeOnce) &&
        ((speed >= 0.0f && time > stopTime - fadeOutLength) || (speed < 0.0f && time < stopTime + fadeOutLength))) {
        SetWeightTarget(0.0f, fadeOutLength, true);
        autoFadeOutStarted = true;
    }
    if (!fading)
        return false;
    weight += dt * fadeSpeed;
    if ((fadeSpeed > 0.0f && weight > targetWeight) || (fadeSpeed <= 0.0f && weight < targetWeight)) {
        weight = targetWeight;
        fading = false;
        autoFadeOutStarted = false;
        // The wrapped time is kept for a later hold sample before Stop resets it to 0.
        if (stopWhenFaded) {
            savedWrappedTime = wrappedTime;
            Stop();
            return true;
        }
    }
    return false;
}

// ---- Events ----

int AnimationState::FireEvents(float limit, bool forward, Animation& sender, float origin, double cycleBase,
                               bool reversed)
{
    std::vector<AnimationEvent>& events = clip->GetEvents();
    const int count = static_cast<int>(events.size());
    // Forward, resync takes the first event at or after the wrapped time, backward the last at or
    // before it; with none the index sits just outside the list and the cursor is exhausted.
    if (eventCursor == kEventCursorResync) {
        int found = -1;
        if (forward) {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[static_cast<size_t>(i)].time >= wrappedTime)
                    found = i;
        } else {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[static_cast<size_t>(i)].time <= wrappedTime)
                    found = i;
        }
        if (found >= 0) {
            eventIndex = found;
            eventCursor = kEventCursorValid;
        } else {
            eventIndex = forward ? count : -1;
            eventCursor = kEventCursorExhausted;
        }
    }
    if (eventCursor != kEventCursorValid)
        return kEventsDone;
    const float speedBefore = speed;
    // Events exactly at limit fire; the first one beyond it ends the pass and stays the next
    // event.
    while (eventIndex >= 0 && eventIndex < count) {
        // The list may change under a callback (a reloaded clip): re-read it each time.
        const float eventTime = clip->GetEvents()[static_cast<size_t>(eventIndex)].time;
        if (forward ? eventTime > limit : eventTime < limit)
            return kEventsDone;
        const float wrappedBefore = wrappedTime;
        const std::weak_ptr<int> alive = sender.GetAliveToken();
        FireAnimationEvent(clip->GetEvents()[static_cast<size_t>(eventIndex)], *this, sender);
        if (alive.expired())
            return kEventsSenderGone;   // this state went with it: touch nothing
        if (clip == nullptr)
            return kEventsEnded;
        // Resync means the callback called SetTime or flipped the speed sign. A changed wrapped
        // time or an unchanged sign ends the pass, keeping what the callback set.
        if (eventCursor == kEventCursorResync) {
            if (Sign(speed) == Sign(speedBefore) || wrappedTime != wrappedBefore)
                return kEventsEnded;
            // The callback reversed the direction without touching the time:
            // continue from exactly this event.
            wrappedTime = eventTime;
            // The leg mapping rebuilds the unwrapped time: cycleBase 4, origin 0 and event time
            // 0.5 give 4.5, or 3.5 when reversed.
            const double offset = static_cast<double>(eventTime) - origin;
            time = cycleBase + (reversed ? -offset : offset);
            m_WrappedTimeChanged = true;
            // Speed 0 parks the cursor here for SetSpeed to resume; otherwise it moves past this
            // event by the new speed's sign.
            if (speed == 0.0f) {
                eventCursor = kEventCursorHeld;
            } else {
                eventIndex += speed > 0.0f ? 1 : -1;
                eventCursor = kEventCursorValid;
            }
            return kEventsEnded;
        }
        eventIndex += forward ? 1 : -1;
    }
    return kEventsDone;
}

bool AnimationState::UpdateAnimationState(double globalTime, Animation& sender)
{
    // Elapsed global time is narrowed to float; a zero delta leaves time, wrapped time and events
    // alone and only fades.
    const float dt = static_cast<float>(globalTime - lastGlobalTime);
    lastGlobalTime = globalTime;
    const float delta = speed * dt;
        if (delta != 0.0f) {
        time += delta;
        double w = static_cast<double>(wrappedTime) + delta;
        const bool forward = speed >= 0.0f;
        const float start = clipRangeStart;
        const float end = clipRangeEnd;
        const double length = static_cast<double>(end) - start;
        const bool events = hasEvents && clip != nullptr;
        m_WrappedTimeChanged = false;
        bool senderGone = false;
        // Fire answers true only for a pass that reached its limit, so the second pass across a
        // wrap runs only when no callback intervened.
        auto Fire = [&](float limit, bool dir, Animation& to, float origin, double base, bool reversed) {
            const int result = FireEvents(limit, dir, to, origin, base, reversed);
            senderGone = result == kEventsSenderGone;
            return result == kEventsDone;
        };
        switch (wrapMode) {
        case kWrapModeLoop:
            // Crossing a loop boundary fires the rest of the old cycle, then restarts the cursor
            // at the list's other end and fires up to the new w. Range [0, 2], time 3.5 plus delta
            // 1: w 0.5, base 4 starts the new cycle, so the passes use bases 2 and 4.
            if (w >= end || w < start) {
                const bool pastEnd = w >= end;
                w = length > 0.0 ? start + RepeatDouble(time - start, length) : start;
                if (events) {
                    const int count = static_cast<int>(clip->GetEvents().size());
                    const double base = time - (w - start);
                    if (pastEnd) {
                        if (Fire(end, forward, sender, start, base - length, false)) {
                            eventIndex = 0;
                            eventCursor = kEventCursorValid;
                            Fire(static_cast<float>(w), forward, sender, start, base, false);
                        }
                    } else if (Fire(start, forward, sender, start, base + length, false)) {
                        eventIndex = count - 1;
                        eventCursor = kEventCursorValid;
                        Fire(static_cast<float>(w), forward, sender, start, base, false);
                    }
                }
            } else if (events) {
                Fire(static_cast<float>(w), forward, sender, start, time - (w - start), false);
            }
            break;
        case kWrapModeOnce:
        case kWrapModeClampForever:
            // Clamped modes pin w to the range; events fire up to the unwrapped time with base
            // start, which maps a clip time to itself.
            w = time < start ? start : (time > end ? end : time);
            if (events)
                Fire(static_cast<float>(time), forward, sender, start, start, false);
            break;
        case kWrapModeDefault:
            if (events)
                Fire(static_cast<float>(w), forward, sender, start, time - (w - start), false);
            break;
        case kWrapModePingPong: {
            if (length <= 0.0) {
                w = start;
                break;
            }
            // i and k are the cycles of the old and new time; the clip runs backward on odd
            // cycles, so dir is the clip direction of the leg ending at w. Range [0, 2], forward,
            // 1.5 to 2.5: k 1, dir backward, w 1.5.
            const double oldTime = time - delta;
            w = start + PingPongDouble(time - start, length);
            const double i = std::floor((oldTime - start) / length);
            const double k = std::floor((time - start) / length);
            const bool kOdd = std::fmod(std::fabs(k), 2.0) == 1.0;
            const bool dir = forward != kOdd;
            if (!events)
                break;
            // The unwrapped time of a clip time on the leg that ends at w:
            // base + (clip time - origin), negated when clip and play time run opposite ways.
            const bool turnAtStart = dir;
            // The leg starts at origin, its turning point, at unwrapped time base: in the example
            // origin 2 and base 2.5 - 0.5 = 2, reversed since the clip runs against play time.
            const float origin = turnAtStart ? start : end;
            const double fromOrigin = turnAtStart ? (w - start) : (end - w);
            const double base = forward ? time - fromOrigin : time + fromOrigin;
            const bool reversed = dir != forward;
            if (i == k) {
                Fire(static_cast<float>(w), dir, sender, origin, base, reversed);
                break;
            }
            // After a turn the rest of the previous leg fires toward the turning point; both legs
            // meet there at base, so negating reversed maps its times. The cursor then restarts at
            // that end of the list, past an event lying exactly on the turn, which the first pass
            // fired.
            if (Fire(turnAtStart ? start : end, !dir, sender, origin, base, !reversed)) {
                const std::vector<AnimationEvent>& list = clip->GetEvents();
                const int count = static_cast<int>(list.size());
                if (turnAtStart)
                    eventIndex = count > 0 && list.front().time == start ? 1 : 0;
                else
                    eventIndex = count > 0 && list.back().time == end ? count - 2 : count - 1;
                eventCursor = kEventCursorValid;
                Fire(static_cast<float>(w), dir, sender, origin, base, reversed);
            }
            break;
        }
        default:
            VELTO_ERROR("Unknown wrapMode");
            break;
        }
        // A destroyed sender may have taken this state with it, so nothing more is touched.
        if (senderGone)
            return false;
        if (!m_WrappedTimeChanged)
            wrappedTime = static_cast<float>(w);
    }
    return UpdateFading(dt);
}

// ---- Curves and hold samples ----

void AnimationState::AllocateCurves(size_t count)
{
    curves.assign(count, nullptr);
}

void AnimationState::ReleaseCurves()
{
    curves.clear();
    curves.shrink_to_fit();
}

void AnimationState::ShareCurvesFrom(const AnimationState& other)
{
    curves = other.curves;
}

void AnimationState::SetupHoldSample()
{
    // savedWrappedTime is filled when a fade stops the state, so the hold sample shows its last
    // time; RestoreAfterHoldSample undoes the swap, so the calls must pair.
    std::swap(wrappedTime, savedWrappedTime);
    savedWeight = weight;
    weight = 0.0001001f;
    enabled = true;
}

void AnimationState::RestoreAfterHoldSample()
{
    std::swap(wrappedTime, savedWrappedTime);
    weight = savedWeight;
    enabled = false;
}

void OnAnimationClipChanged(AnimationClip* clip, List<AnimationState>& users, int)
{
    for (ListNode<AnimationState>* node = users.First(); node != nullptr; node = users.Next(node)) {
        AnimationState& state = *node->GetOwner();
        if (clip != nullptr) {
            const std::pair<float, float> range = clip->GetRange();
            state.clipRangeStart = range.first;
            state.clipRangeEnd = range.second;
            state.hasEvents = !clip->GetEvents().empty();
        } else {
            state.clip = nullptr;
            state.hasEvents = false;
        }
        state.dirtyMask |= 1;
    }
    // Users are unlinked only after the loop, so the traversal never loses its node.
    if (clip == nullptr)
        users.ClearList();
}

double CurrentGlobalTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

} // namespace Velto
