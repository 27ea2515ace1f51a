/*
 * Parses touch-script text into events and replays them frame by frame. ParseTouchScript splits
 * each line into fields, checks that frames never go back, reads the fields for the line's kind,
 * and tracks which fingers are down across all lines; a bad line is logged and left out, and it
 * makes the result false. LoadTouchScript first reads a regular file into text.
 * TouchScriptReplayer moves a cursor through the events: touches go to the tracker, keys go to the
 * input manager, and the latest accel value is fed to the touch table once per frame.
 */
#include "PlatformDependent/LinuxPlayer/TouchScript.h"

#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "PlatformDependent/LinuxPlayer/TouchTracker.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <charconv>
#include <cmath>
#include <set>
#include <utility>

namespace Velto {

namespace {

// Script fingers come from a device of their own.
constexpr int64_t kScriptTouchDevice = -2;
// Upper bound that ParseEventFields checks; its error text repeats the number.
constexpr int32_t kMaxScriptFinger = 1000000;
// What becomes of a script with any fault: the player does not run it.
constexpr const char* kRefused = "the player refuses the script and stops";

// Maps each script word to its TouchPhase; ParsePhase needs an exact, case-sensitive match.
struct PhaseName {
    std::string_view name;
    int32_t phase;
};
constexpr PhaseName kPhaseNames[] = {
    {"began", kTouchBegan},         {"moved", kTouchMoved},       {"stationary", kTouchStationary},
    {"ended", kTouchEnded},         {"cancelled", kTouchCancelled},
};

// Cuts the line at the first '#', then returns the runs between spaces, tabs and carriage returns.
// A blank or comment-only line gives no fields. For example, "3 1 began 50 50 # drag" gives five
// fields.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    const size_t comment = line.find('#');
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    std::vector<std::string_view> fields;
    size_t position = 0;
    while (position < line.size()) {
        // '\r' is a separator, so a line ending in CRLF splits the same as one ending in LF.
        const size_t start = line.find_first_not_of(" \t\r", position);
        if (start == std::string_view::npos)
            break;
        size_t end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        position = end;
    }
    return fields;
}

// Succeeds only when from_chars consumes the whole field, so "12x" and an empty field both fail,
// as does a value out of T's range.
template<class T>
bool ParseNumber(std::string_view field, T& outValue)
{
    const char* const end = field.data() + field.size();
    const std::from_chars_result result = std::from_chars(field.data(), end, outValue);
    return result.ec == std::errc() && result.ptr == end;
}

bool ParseCoordinate(std::string_view field, float& outValue)
{
    // from_chars also accepts infinity and NaN spellings; isfinite rejects them.
    return ParseNumber(field, outValue) && std::isfinite(outValue);
}

bool ParsePhase(std::string_view field, int32_t& outPhase)
{
    for (const PhaseName& entry : kPhaseNames) {
        if (entry.name == field) {
            outPhase = entry.phase;
            return true;
        }
    }
    return false;
}

// Reads the fields after the frame of one line into the event; the error
// text when they do not form an event.
// "key down|up NAME": the name is the rest of the line, its words one blank apart.
const char* ParseKeyFields(const std::vector<std::string_view>& fields, TouchScriptEvent& event)
{
    // Needs at least frame, "key", a direction and one word of the name.
    if (fields.size() < 4 || (fields[2] != "down" && fields[2] != "up"))
        return "a key line needs down or up and a key name";
    // Rebuilds the name with one blank between words, so "left   ctrl" is read as "left ctrl".
    std::string name(fields[3]);
    for (size_t i = 4; i < fields.size(); ++i)
        name.append(" ").append(fields[i]);
    event.kind = TouchScriptEvent::kKey;
    event.keyDown = fields[2] == "down";
    event.key = GetKeyCode(name);
    // A key code of 0 is taken to mean the name is unknown.
    return event.key != 0 ? nullptr : "the key name is not one of the input manager's";
}

// Precondition: fields has at least two entries, which the caller checks. The second field picks
// the kind: "key", "accel", or otherwise a finger number for a touch line.
const char* ParseEventFields(const std::vector<std::string_view>& fields, TouchScriptEvent& event)
{
    if (fields[1] == "key")
        return ParseKeyFields(fields, event);
    if (fields[1] == "accel") {
        if (fields.size() != 5)
            return "an accel line needs x, y and z";
        event.kind = TouchScriptEvent::kAcceleration;
        if (!ParseCoordinate(fields[2], event.acceleration.x) || !ParseCoordinate(fields[3], event.acceleration.y)
            || !ParseCoordinate(fields[4], event.acceleration.z))
            return "the acceleration is not three numbers";
        return nullptr;
    }
    // A touch line has exactly five fields; x and y must parse even for stationary and cancelled,
    // where they go unused.
    if (fields.size() != 5)
        return "a touch line needs frame, finger, phase, x and y";
    event.kind = TouchScriptEvent::kTouch;
    if (!ParseNumber(fields[1], event.finger) || event.finger < 0 || event.finger > kMaxScriptFinger)
        return "the finger is not a number from 0 to 1000000";
    if (!ParsePhase(fields[2], event.phase))
        return "the phase is not began, moved, stationary, ended or cancelled";
    if (!ParseCoordinate(fields[3], event.location.x) || !ParseCoordinate(fields[4], event.location.y))
        return "the position is not two numbers";
    return nullptr;
}

// A finger begins only when it is up and changes only while it is down.
const char* CheckFingerState(const TouchScriptEvent& event, std::set<int32_t>& fingersDown)
{
    if (event.kind != TouchScriptEvent::kTouch)
        return nullptr;
    const bool down = fingersDown.count(event.finger) != 0;
    if (event.phase == kTouchBegan) {
        if (down)
            return "the finger is already down";
        fingersDown.insert(event.finger);
        return nullptr;
    }
    if (!down)
        return "the finger is not down";
    if (event.phase == kTouchEnded || event.phase == kTouchCancelled)
        fingersDown.erase(event.finger);
    return nullptr;
}

} // namespace

// Lines are counted from 1, blank ones included, so logged numbers match the text. Parsing goes on
// after a bad line, so every error is logged in one pass.
bool ParseTouchScript(std::string_view text, std::string_view name, TouchScript& outScript)
{
    outScript.events.clear();
    std::set<int32_t> fingersDown;
    uint32_t lastFrame = 0;
    bool ok = true;
    int lineNumber = 0;
    size_t position = 0;
    // The condition uses <= so the text after the last newline is also visited. Setting position
    // to end + 1 past the size ends the loop.
    while (position <= text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;

        const std::vector<std::string_view> fields = SplitFields(line);
        if (fields.empty())
            continue;
        TouchScriptEvent event;
        event.line = lineNumber;
        const char* error = nullptr;
        if (fields.size() < 2 || !ParseNumber(fields[0], event.frame))
            error = "a line starts with a frame number and a finger, accel or key";
        else if (event.frame < lastFrame)
            error = "the frame is before the frame of an earlier line";
        // Each check runs only when the earlier ones passed, so the finger-state check only ever
        // sees well-formed touch events.
        if (error == nullptr)
            error = ParseEventFields(fields, event);
        if (error == nullptr)
            error = CheckFingerState(event, fingersDown);
        if (error != nullptr) {
            const std::string scriptName(name);
            VELTO_ERROR("Touch script '%s' line %d: %s; %s", scriptName.c_str(), lineNumber, error, kRefused);
            ok = false;
            continue;
        }
        lastFrame = event.frame;
        outScript.events.push_back(event);
    }
    return ok;
}

// The file is read only when DescribeUnreadableFile returns no text.
bool LoadTouchScript(const std::string& path, TouchScript& outScript)
{
    // Only a regular file is opened: opening a FIFO would wait for a writer.
    std::string problem = DescribeUnreadableFile(path);
    std::string text;
    if (problem.empty() && !ReadFileToString(text, path))
        problem = "it cannot be read whole";
    if (!problem.empty()) {
        VELTO_ERROR("Touch script '%s' could not be read: %s; %s", path.c_str(), problem.c_str(), kRefused);
        // Events are cleared on a read failure too, just as ParseTouchScript clears them at its
        // start.
        outScript.events.clear();
        return false;
    }
    return ParseTouchScript(text, path, outScript);
}

TouchScriptReplayer::TouchScriptReplayer(TouchScript script, TouchTracker& tracker)
    : m_Script(std::move(script)), m_Tracker(tracker)
{
}

// Delivers every pending event whose frame is at or before this one, so skipped frame numbers
// catch up. With events at frames 0, 0 and 3, DeliverFrame(0) delivers two, DeliverFrame(2) none,
// and DeliverFrame(5) the third. A sample is added on every call, even when no event is due.
void TouchScriptReplayer::DeliverFrame(uint32_t frame, double timestamp)
{
    while (m_Next < m_Script.events.size() && m_Script.events[m_Next].frame <= frame)
        Deliver(m_Script.events[m_Next++], timestamp);
    AddAccelerationSample(m_Acceleration.x, m_Acceleration.y, m_Acceleration.z, timestamp);
}

void TouchScriptReplayer::Deliver(const TouchScriptEvent& event, double timestamp)
{
    // An accel event only stores the value; DeliverFrame hands it on after the loop.
    if (event.kind == TouchScriptEvent::kAcceleration) {
        m_Acceleration = event.acceleration;
        return;
    }
    if (event.kind == TouchScriptEvent::kKey) {
        // A key event is dropped when there is no input manager.
        if (InputManager* input = GetInputManager())
            input->SetKeyState(event.key, event.keyDown);
        return;
    }
    // Script fingers are keyed under their own device number, so they never match a source that
    // has another device number.
    const TouchSourceKey source{kScriptTouchDevice, event.finger};
    switch (event.phase) {
    case kTouchBegan: m_Tracker.Begin(source, event.location, timestamp); break;
    case kTouchMoved: m_Tracker.Move(source, event.location, timestamp); break;
    case kTouchStationary: m_Tracker.Stationary(source, timestamp); break;
    case kTouchEnded: m_Tracker.End(source, event.location, timestamp); break;
    // Only cancelled can reach the default, because ParsePhase accepts just the five phases.
    default: m_Tracker.Cancel(source, timestamp); break;
    }
}

} // namespace Velto
