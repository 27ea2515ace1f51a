#pragma once
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velto {

class TouchTracker;

// A recorded sequence of touches and accelerometer values that headless runs
// replay, frame by frame, in place of a touch screen.
//
// Text format, one event a line; '#' starts a comment, blank lines are skipped,
// fields are separated by spaces or tabs:
//
//   <frame> <finger> <phase> <x> <y>      a touch event
//   <frame> accel <x> <y> <z>             the accelerometer reads (x, y, z) from then on
//   <frame> key down|up <name>            a key of a keyboard goes down or up (the
//                                         input manager's key names: "a", "left",
//                                         "left ctrl", "escape" ...), for the input
//                                         that touches cannot stand in for: keys
//                                         and the axes they drive ("Horizontal")
//
// frame   the player frame (0 = the first frame) before whose input step the
//         event is delivered; frames never decrease from one line to the next
// finger  a number naming the finger within the script (0 .. 1000000)
// phase   began, moved, stationary, ended or cancelled; a finger begins before
//         it moves and ends or is cancelled before it begins again
// x y     view points, origin at the top-left corner of the view (a
//         stationary or cancelled finger keeps its last place; x and y are
//         read but not used)
//
// Until an accel line, the accelerometer reads (0, 0, -1): a device lying
// face up.
//
//   # a tap at (100, 200), then a two-frame drag
//   0 0 began 100 200
//   0 0 ended 100 200
//   3 1 began 50 50
//   4 1 moved 60 50
//   5 1 ended 70 50
//   5 accel 0.2 0 -0.98
//   6 key down left ctrl
//   9 key up left ctrl
struct TouchScriptEvent {
    enum Kind : int { kTouch, kAcceleration, kKey };

    uint32_t frame = 0;
    Kind kind = kTouch;
    int32_t finger = 0;
    int32_t phase = 0;                         // TouchPhase
    Vector2f location{0.0f, 0.0f};             // view points, origin top-left
    Vector3f acceleration{0.0f, 0.0f, 0.0f};
    int key = 0;                               // key code of a key line
    bool keyDown = false;                      // down (true) or up
    int line = 0;                              // 1-based line of the text
};

struct TouchScript {
    std::vector<TouchScriptEvent> events;   // in the order of the text
};

// Parses a touch script. Every bad line is logged as an error naming the
// script and the line and left out of the events; false when there was any,
// and the player then refuses the whole script and stops before it starts.
bool ParseTouchScript(std::string_view text, std::string_view name, TouchScript& outScript);
// Reads and parses a script file; false (logged) when it is not a regular
// file (a FIFO is never opened, so nothing waits for a writer), cannot be
// read or a line is bad.
bool LoadTouchScript(const std::string& path, TouchScript& outScript);

// Replays a touch script through a touch tracker. Main thread only.
class TouchScriptReplayer {
public:
    static constexpr Vector3f kFaceUp{0.0f, 0.0f, -1.0f};

    // The tracker must outlive the replayer.
    TouchScriptReplayer(TouchScript script, TouchTracker& tracker);

    // Delivers, in order, every event of the frames up to and including this
    // one that has not been delivered, each as one touch event stamped with
    // the time stamp (seconds), a key's to the input manager; then hands the
    // accelerometer value to the touch table as this frame's sample. Call
    // once per frame before the input step.
    void DeliverFrame(uint32_t frame, double timestamp);

    bool IsFinished() const { return m_Next >= m_Script.events.size(); }
    const Vector3f& GetAcceleration() const { return m_Acceleration; }

private:
    void Deliver(const TouchScriptEvent& event, double timestamp);

    TouchScript m_Script;
    TouchTracker& m_Tracker;
    size_t m_Next = 0;
    Vector3f m_Acceleration = kFaceUp;
};

} // namespace Velto
