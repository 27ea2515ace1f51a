/*
 * Turns per-finger begin, move, stationary, end and cancel calls into platform touch events.
 * m_Touches holds the fingers down in the order they began. Every change goes through Change,
 * which updates the touch, snapshots all touches as the complete set, removes a touch once it
 * ends, and calls ProcessTouches with the changed touch and that set. The state for tap counting
 * is recorded only in End.
 */
#include "PlatformDependent/LinuxPlayer/TouchTracker.h"

#include <algorithm>

namespace Velto {

// Linear search. The returned pointer points into m_Touches and becomes invalid after any
// push_back or erase.
TouchTracker::TrackedTouch* TouchTracker::Find(const TouchSourceKey& source)
{
    const auto it = std::find_if(m_Touches.begin(), m_Touches.end(),
                                 [&source](const TrackedTouch& tracked) { return tracked.source == source; });
    return it != m_Touches.end() ? &*it : nullptr;
}

bool TouchTracker::IsDown(const TouchSourceKey& source) const
{
    return std::any_of(m_Touches.begin(), m_Touches.end(),
                       [&source](const TrackedTouch& tracked) { return tracked.source == source; });
}

// Example: the last touch ended at (100, 200) at t = 1.0 with count 1. A touch beginning at (110,
// 210) at t = 1.2 has a squared offset of 200 ≤ 400 and is 0.2 s after, so it counts 2. A negative
// interval counts 1.
int32_t TouchTracker::CountTap(const Vector2f& location, double timestamp) const
{
    if (!m_HasLastTap)
        return 1;
    const double sinceLastTap = timestamp - m_LastTapTime;
    const Vector2f offset = location - m_LastTapLocation;
    const bool near = offset.x * offset.x + offset.y * offset.y <= kTapDistance * kTapDistance;
    return sinceLastTap >= 0.0 && sinceLastTap <= kTapInterval && near ? m_LastTapCount + 1 : 1;
}

void TouchTracker::Begin(const TouchSourceKey& source, const Vector2f& location, double timestamp)
{
    // The old touch gets a cancelled event of its own before the new one begins.
    if (Find(source) != nullptr)
        Cancel(source, timestamp);
    TrackedTouch tracked;
    tracked.source = source;
    // Identities start at 1 and only increase, so 0 is never given out and none is reused.
    tracked.touch.identity = m_NextIdentity++;
    tracked.touch.location = location;
    tracked.touch.tapCount = CountTap(location, timestamp);
    m_Touches.push_back(tracked);
    // Uses back() because the push_back may have moved earlier elements.
    Change(m_Touches.back(), kTouchBegan, location, timestamp);
}

void TouchTracker::Move(const TouchSourceKey& source, const Vector2f& location, double timestamp)
{
    if (TrackedTouch* const tracked = Find(source))
        Change(*tracked, kTouchMoved, location, timestamp);
}

void TouchTracker::Stationary(const TouchSourceKey& source, double timestamp)
{
    if (TrackedTouch* const tracked = Find(source))
        Change(*tracked, kTouchStationary, tracked->touch.location, timestamp);
}

void TouchTracker::End(const TouchSourceKey& source, const Vector2f& location, double timestamp)
{
    TrackedTouch* const tracked = Find(source);
    if (tracked == nullptr)
        return;
    // Only End records the last tap; Cancel leaves it alone, so a cancelled touch never raises a
    // later count.
    m_HasLastTap = true;
    m_LastTapLocation = location;
    m_LastTapTime = timestamp;
    m_LastTapCount = tracked->touch.tapCount;
    Change(*tracked, kTouchEnded, location, timestamp);
}

void TouchTracker::Cancel(const TouchSourceKey& source, double timestamp)
{
    if (TrackedTouch* const tracked = Find(source))
        Change(*tracked, kTouchCancelled, tracked->touch.location, timestamp);
}

void TouchTracker::CancelAll(double timestamp)
{
    // Change erases the front touch on each cancel, so the loop ends. Each finger is sent as a
    // separate event.
    while (!m_Touches.empty())
        Change(m_Touches.front(), kTouchCancelled, m_Touches.front().touch.location, timestamp);
}

void TouchTracker::Change(TrackedTouch& tracked, int32_t phase, const Vector2f& location, double timestamp)
{
    PlatformTouch& touch = tracked.touch;
    // A began touch has its previous location set to its current one.
    touch.previousLocation = phase == kTouchBegan ? location : touch.location;
    touch.location = location;
    touch.phase = phase;
    touch.timestamp = timestamp;

    // The complete set is taken before the erase, so an ending touch is still in the set reported
    // with it, and ProcessTouches does not cancel its slot as stale.
    m_AllTouches.clear();
    for (const TrackedTouch& other : m_Touches)
        m_AllTouches.push_back(other.touch);
    // Copied before the erase, which invalidates the reference to touch.
    m_LastChanged = touch;
    if (phase == kTouchEnded || phase == kTouchCancelled) {
        const uint64_t identity = touch.identity;
        std::erase_if(m_Touches, [identity](const TrackedTouch& other) { return other.touch.identity == identity; });
    }
    ++m_EventCount;
    ProcessTouches(std::span<const PlatformTouch>(&m_LastChanged, 1), m_AllTouches);
}

} // namespace Velto
