#pragma once
#include "PlatformDependent/LinuxPlayer/TouchInput.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Velto {

// Where a finger comes from: an input device and a finger on it (the mouse is
// one device with one finger).
struct TouchSourceKey {
    int64_t device = 0;
    int64_t finger = 0;
    bool operator==(const TouchSourceKey&) const = default;
};

// The platform's touch objects on Linux: turns presses, drags and releases of
// fingers and the mouse into platform touches with stable identities, previous
// locations, time stamps and tap counts, and hands every change to the touch
// table as one event (ProcessTouches: the changed touch and the complete set
// of touches on the screen). Main thread only.
//
// Tap count: a touch that begins at most kTapInterval seconds after the last
// touch ended, and at most kTapDistance view points from where that touch
// ended, counts one more tap than it; any other touch counts 1. A cancelled
// touch is no tap. The count is fixed when the touch begins.
class TouchTracker {
public:
    static constexpr double kTapInterval = 0.3;    // seconds
    static constexpr float kTapDistance = 20.0f;   // view points

    // Locations are view points with the origin top-left; time stamps seconds.
    // A begin for a finger already down cancels the old touch first; the other
    // calls ignore fingers that are not down.
    void Begin(const TouchSourceKey& source, const Vector2f& location, double timestamp);
    void Move(const TouchSourceKey& source, const Vector2f& location, double timestamp);
    void Stationary(const TouchSourceKey& source, double timestamp);
    void End(const TouchSourceKey& source, const Vector2f& location, double timestamp);
    void Cancel(const TouchSourceKey& source, double timestamp);
    // Cancels every finger still down (focus lost, shutdown).
    void CancelAll(double timestamp);

    bool IsDown(const TouchSourceKey& source) const;
    size_t GetDownCount() const { return m_Touches.size(); }

    // For inspection: the events handed to the touch table so far, and the
    // last one's changed touch and complete set (valid until the next call).
    uint64_t GetEventCount() const { return m_EventCount; }
    const PlatformTouch& GetLastChanged() const { return m_LastChanged; }
    std::span<const PlatformTouch> GetLastCompleteSet() const { return m_AllTouches; }

private:
    struct TrackedTouch {
        TouchSourceKey source;
        PlatformTouch touch;
    };

    TrackedTouch* Find(const TouchSourceKey& source);
    // Updates the touch and sends the event; end phases then remove it.
    void Change(TrackedTouch& tracked, int32_t phase, const Vector2f& location, double timestamp);
    int32_t CountTap(const Vector2f& location, double timestamp) const;

    std::vector<TrackedTouch> m_Touches;   // fingers down, in the order they began
    std::vector<PlatformTouch> m_AllTouches;   // the complete set of the last event
    PlatformTouch m_LastChanged;
    uint64_t m_EventCount = 0;
    uint64_t m_NextIdentity = 1;
    // The touch that ended last, for tap counting.
    bool m_HasLastTap = false;
    Vector2f m_LastTapLocation{0.0f, 0.0f};
    double m_LastTapTime = 0.0;
    int32_t m_LastTapCount = 0;
};

} // namespace Velto
