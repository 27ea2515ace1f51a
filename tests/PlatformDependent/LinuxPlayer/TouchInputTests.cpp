/*
 * Tests the touch table by feeding it platform touch events and checking what scripts, the mouse
 * emulation and the GUI queue see after each flush. Each event goes through ProcessTouches with
 * one changed touch and the identities still on screen. FlushTouchInput then turns the events
 * gathered since the last flush into the frame's touches, mouse buttons, mouse position and queued
 * GUI events. RunFrames drives table-style scenarios frame by frame, while the later tests call
 * Deliver and FlushTouchInput directly and read slots, counts, the console and the input manager.
 */
#include "PlatformDependent/LinuxPlayer/TouchInput.h"

#include "Runtime/GUI/GUIEventManager.h"
#include "Support/ConsoleCapture.h"
#include "TouchTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::CurrentTouches;

// A platform touch: identity, phase, location and previous location (view
// points, top-left origin), time stamp, tap count.
PlatformTouch Platform(uint64_t identity, int32_t phase, Vector2f location, Vector2f previous, double time = 0.0,
                       int32_t taps = 1)
{
    PlatformTouch touch;
    touch.identity = identity;
    touch.phase = phase;
    touch.location = location;
    touch.previousLocation = previous;
    touch.timestamp = time;
    touch.tapCount = taps;
    return touch;
}

// One touch event: the touch that changed and the touches still on the screen
// (the changed one included unless it is missing on purpose).
struct TouchEvent {
    PlatformTouch changed;
    // Identities only: Deliver builds each entry of the complete set from its identity alone, so
    // nothing else about these touches reaches the table.
    std::vector<uint64_t> onScreen;
};

// What a script reads of one touch after the frame's flush.
struct SeenTouch {
    // The slot the touch holds; a slot freed after its ended frame goes to the next touch that
    // begins.
    int32_t fingerId;
    int32_t phase;
    // Pixels with y flipped against the screen height, so view point (10, 20) on the 480-high
    // screen is (10, 460).
    Vector2f position;
    // The frame's summed movement in pixels; its y sign is the reverse of the view movement.
    Vector2f delta;
};

// One frame: events delivered before the flush, and the touches seen after it.
struct Frame {
    std::vector<TouchEvent> events;
    std::vector<SeenTouch> seen;
};

// Hands one event to the table: a one-element span over the changed touch, and a complete set of
// bare touches carrying just identities, which lets the table notice touches that vanished.
void Deliver(const TouchEvent& event)
{
    std::vector<PlatformTouch> all;
    for (const uint64_t identity : event.onScreen) {
        PlatformTouch touch;
        touch.identity = identity;
        all.push_back(touch);
    }
    ProcessTouches(std::span<const PlatformTouch>(&event.changed, 1), all);
}

// For each frame, delivers its events in order, flushes once, then compares the script-visible
// touches in slot order with the expected list; CurrentTouches and GetTouchCount must both agree
// on the count.
void RunFrames(const std::vector<Frame>& frames)
{
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        for (const TouchEvent& event : frames[f].events)
            Deliver(event);
        FlushTouchInput();
        const std::vector<Touch> touches = CurrentTouches();
        // On a count mismatch ASSERT_EQ returns from RunFrames, skipping any later frames and
        // keeping the loop below from indexing past either vector.
        ASSERT_EQ(touches.size(), frames[f].seen.size());
        EXPECT_EQ(GetTouchCount(), static_cast<int>(frames[f].seen.size()));
        for (size_t i = 0; i < touches.size(); ++i) {
            const SeenTouch& expected = frames[f].seen[i];
            EXPECT_EQ(touches[i].fingerId, expected.fingerId);
            EXPECT_EQ(touches[i].phase, expected.phase);
            EXPECT_EQ(touches[i].position, expected.position);
            EXPECT_EQ(touches[i].deltaPosition, expected.delta);
        }
    }
}

class TouchInputTests : public Testing::TouchInputTest {};

// The screen is 480 pixels high: a view point (x, y) is the pixel (x, 480 - y).
TEST_F(TouchInputTests, TouchesGoThroughTheirPhasesFrameByFrame)
{
    const Vector2f zero(0.0f, 0.0f);
    const Vector2f at(10.0f, 20.0f);
    // The same point as pixels: 480 - 20 = 460.
    const Vector2f pixels(10.0f, 460.0f);
    struct Scenario {
        const char* name;
        std::vector<Frame> frames;
    };
    // In the third scenario two moves in one frame, (10, 20) to (15, 20) to (15, 30), add up to a
    // view movement of (5, 10), seen as (5, -10) in pixels because y is flipped.
    const Scenario scenarios[] = {
        {"a tap began and ended in one batch shows began, then ended, then frees its slot",
         {
             {{{Platform(1, kTouchBegan, at, at), {1}}, {Platform(1, kTouchEnded, at, at), {1}}},
              {{0, kTouchBegan, pixels, zero}}},
             {{}, {{0, kTouchEnded, pixels, zero}}},
             {{}, {}},
             // The next touch takes slot 0 again: the tap's slot was freed.
             {{{Platform(2, kTouchBegan, Vector2f(30, 40), Vector2f(30, 40)), {2}}},
              {{0, kTouchBegan, Vector2f(30, 440), zero}}},
         }},
        {"a finger that does not move is stationary with no movement",
         {
             {{{Platform(1, kTouchBegan, at, at), {1}}}, {{0, kTouchBegan, pixels, zero}}},
             {{}, {{0, kTouchStationary, pixels, zero}}},
             {{{Platform(1, kTouchMoved, Vector2f(15, 20), at), {1}}},
              {{0, kTouchMoved, Vector2f(15, 460), Vector2f(5, 0)}}},
             {{}, {{0, kTouchStationary, Vector2f(15, 460), zero}}},
         }},
        {"moves within one frame add up; moved beats stationary in either order",
         {
             {{{Platform(1, kTouchBegan, at, at), {1}}}, {{0, kTouchBegan, pixels, zero}}},
             {{{Platform(1, kTouchMoved, Vector2f(15, 20), at), {1}},
               {Platform(1, kTouchMoved, Vector2f(15, 30), Vector2f(15, 20)), {1}}},
              {{0, kTouchMoved, Vector2f(15, 450), Vector2f(5, -10)}}},
             {{{Platform(1, kTouchStationary, Vector2f(15, 30), Vector2f(15, 30)), {1}},
               {Platform(1, kTouchMoved, Vector2f(16, 30), Vector2f(15, 30)), {1}}},
              {{0, kTouchMoved, Vector2f(16, 450), Vector2f(1, 0)}}},
             {{{Platform(1, kTouchMoved, Vector2f(17, 30), Vector2f(16, 30)), {1}},
               {Platform(1, kTouchStationary, Vector2f(17, 30), Vector2f(17, 30)), {1}}},
              {{0, kTouchMoved, Vector2f(17, 450), Vector2f(1, 0)}}},
             {{{Platform(1, kTouchEnded, Vector2f(17, 30), Vector2f(17, 30)), {1}}},
              {{0, kTouchEnded, Vector2f(17, 450), zero}}},
             {{}, {}},
         }},
        {"a cancelled touch is seen once, like an ended one",
         {
             {{{Platform(1, kTouchBegan, at, at), {1}}}, {{0, kTouchBegan, pixels, zero}}},
             {{{Platform(1, kTouchCancelled, at, at), {1}}}, {{0, kTouchCancelled, pixels, zero}}},
             {{}, {}},
         }},
        {"two fingers take slots in order; the second keeps its slot after the first ends",
         {
             {{{Platform(1, kTouchBegan, at, at), {1}}, {Platform(2, kTouchBegan, Vector2f(50, 60), Vector2f(50, 60)), {1, 2}}},
              {{0, kTouchBegan, pixels, zero}, {1, kTouchBegan, Vector2f(50, 420), zero}}},
             {{{Platform(1, kTouchEnded, at, at), {1, 2}}},
              {{0, kTouchEnded, pixels, zero}, {1, kTouchStationary, Vector2f(50, 420), zero}}},
             {{}, {{1, kTouchStationary, Vector2f(50, 420), zero}}},
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // Resets between scenarios so each starts with empty slots and no pending phases; slot
        // numbers then begin at 0.
        ResetTouchInput();
        RunFrames(scenario.frames);
    }
}

TEST_F(TouchInputTests, PositionsArePixelsWithYFlippedAtTheScreenScale)
{
    GetScreenManager()->SetScreenSize(640, 960);
    // The fixture's destructor destroys the screen manager and puts the scale back to 1, so these
    // settings do not outlive the test.
    SetScreenScale(2.0f);
    // At scale 2 on a 960-high screen, view (10, 20) becomes (20, 960 - 40) = (20, 920); the move
    // to (12, 25) gives (24, 910) and a delta of (4, -10).
    RunFrames({
        {{{Platform(1, kTouchBegan, Vector2f(10, 20), Vector2f(10, 20)), {1}}},
         {{0, kTouchBegan, Vector2f(20, 920), Vector2f(0, 0)}}},
        {{{Platform(1, kTouchMoved, Vector2f(12, 25), Vector2f(10, 20)), {1}}},
         {{0, kTouchMoved, Vector2f(24, 910), Vector2f(4, -10)}}},
    });
    // As checked here, ConvertTouchPoint only flips y against the 960-pixel height: (7, 100)
    // becomes (7, 960 - 100) with x unscaled.
    EXPECT_EQ(ConvertTouchPoint(Vector2f(7, 100)), Vector2f(7, 860));
}

TEST_F(TouchInputTests, DeltaTimeAndTapCountFollowThePlatformTouch)
{
    const Vector2f at(10, 20);
    Deliver({Platform(1, kTouchBegan, at, at, 1.0, 2), {1}});
    FlushTouchInput();
    Touch touch;
    ASSERT_TRUE(GetTouch(0, touch));
    // A touch's first frame reports no elapsed time, whatever its time stamp.
    EXPECT_EQ(touch.deltaTime, 0.0f);
    EXPECT_EQ(touch.tapCount, 2);

    Deliver({Platform(1, kTouchMoved, Vector2f(11, 20), at, 1.25, 2), {1}});
    Deliver({Platform(1, kTouchMoved, Vector2f(12, 20), Vector2f(11, 20), 1.5, 2), {1}});
    FlushTouchInput();
    ASSERT_TRUE(GetTouch(0, touch));
    // The two moves at 1.25 and 1.5 follow the touch's last time, 1.0, so the frame's deltaTime
    // sums 0.25 + 0.25 = 0.5; EXPECT_FLOAT_EQ allows for float rounding.
    EXPECT_FLOAT_EQ(touch.deltaTime, 0.5f);

    // A time stamp going backwards adds nothing.
    Deliver({Platform(1, kTouchMoved, Vector2f(13, 20), Vector2f(12, 20), 1.0, 2), {1}});
    FlushTouchInput();
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.deltaTime, 0.0f);
    // Only slot 0 is in use, so index 1 and a negative index both fail.
    EXPECT_FALSE(GetTouch(1, touch));
    EXPECT_FALSE(GetTouch(-1, touch));
}

TEST_F(TouchInputTests, ATouchMissingFromTheCompleteSetIsCancelledAsStale)
{
    const Vector2f at(10, 20);
    Deliver({Platform(1, kTouchBegan, at, at), {1}});
    // The second event's complete set lists both touches, so touch 1 is not taken for stale here.
    Deliver({Platform(2, kTouchBegan, at, at), {1, 2}});
    FlushTouchInput();
    ASSERT_EQ(GetActiveTouchCount(), 2);

    // Captures what the table logs from here on, so the stale report can be counted and read.
    Testing::ConsoleCapture capture;
    // Touch 1 vanished without an end event.
    Deliver({Platform(2, kTouchMoved, Vector2f(20, 20), at), {2}});
    // Checked before any flush: the stale touch is cancelled while the event is processed.
    EXPECT_EQ(GetTouchSlots()[0].touch.phase, kTouchCancelled);
    EXPECT_EQ(GetTouchSlots()[1].touch.phase, kTouchMoved);
    EXPECT_EQ(GetActiveTouchCount(), 1);
    // Exactly one error, and the captured text names the source file that logged it.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Stale touch detected!");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    EXPECT_TRUE(capture.Contains("PlatformDependent/LinuxPlayer/TouchInput.cpp"));

    // Touches that ended or wait for their end are not stale.
    Deliver({Platform(3, kTouchBegan, at, at), {2, 3}});
    Deliver({Platform(3, kTouchEnded, at, at), {2}});
    Deliver({Platform(2, kTouchEnded, at, at), {}});
    // Still one report: touch 1, already cancelled, is not reported again though it stays missing
    // from each later set.
    EXPECT_EQ(capture.Reports().size(), 1u);
}

TEST_F(TouchInputTests, ASeventeenthTouchIsIgnored)
{
    std::vector<uint64_t> onScreen;
    for (uint64_t id = 1; id <= 17; ++id) {
        onScreen.push_back(id);
        // Each event's set grows by one and holds every touch begun so far, so no touch looks
        // stale.
        Deliver({Platform(id, kTouchBegan, Vector2f(1, 1), Vector2f(1, 1)), onScreen});
    }
    FlushTouchInput();
    // Both counts stop at kTouchSlotCount after the flush, so the seventeenth begin takes no slot.
    EXPECT_EQ(GetTouchCount(), kTouchSlotCount);
    EXPECT_EQ(GetActiveTouchCount(), kTouchSlotCount);
}

// One to three active touches hold mouse buttons 0 to 2 (key codes 323-325).
TEST_F(TouchInputTests, ActiveTouchesDriveTheMouseButtons)
{
    struct ButtonCase {
        int fingers;
        bool held[3];
        bool wentDown[3];
        bool wentUp[3];
    };
    // Rows run in order on the fingers left by the row before. Going to 4 fingers adds only button
    // 2's press, as a fourth finger has no button; from 3 to 1, buttons 1 and 2 go up; at 0,
    // button 0 goes up.
    const ButtonCase cases[] = {
        {1, {true, false, false}, {true, false, false}, {false, false, false}},
        {2, {true, true, false}, {false, true, false}, {false, false, false}},
        {4, {true, true, true}, {false, false, true}, {false, false, false}},
        {3, {true, true, true}, {false, false, false}, {false, false, false}},
        {1, {true, false, false}, {false, false, false}, {false, true, true}},
        {0, {false, false, false}, {false, false, false}, {true, false, false}},
    };
    std::vector<uint64_t> down;
    uint64_t nextId = 1;
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.fingers);
        // New fingers are appended, each begin listing every finger down so far.
        while (static_cast<int>(down.size()) < c.fingers) {
            down.push_back(nextId);
            Deliver({Platform(nextId++, kTouchBegan, Vector2f(5, 5), Vector2f(5, 5)), down});
        }
        // Lifts the most recent finger first; its end event still lists it in the complete set.
        while (static_cast<int>(down.size()) > c.fingers) {
            const uint64_t id = down.back();
            down.pop_back();
            std::vector<uint64_t> all = down;
            all.push_back(id);
            Deliver({Platform(id, kTouchEnded, Vector2f(5, 5), Vector2f(5, 5)), all});
        }
        FlushTouchInput();
        for (int button = 0; button < 3; ++button) {
            SCOPED_TRACE(button);
            EXPECT_EQ(Input().GetKey(kFirstMouseButtonKey + button), c.held[button]);
            EXPECT_EQ(Input().GetKeyDown(kFirstMouseButtonKey + button), c.wentDown[button]);
            EXPECT_EQ(Input().GetKeyUp(kFirstMouseButtonKey + button), c.wentUp[button]);
        }
        // EndFrame clears the down and up flags, so each row's flags show only its own flush.
        Input().EndFrame();
    }
}

TEST_F(TouchInputTests, TheMouseFollowsTheAverageTouchAndQueuesGUIEvents)
{
    Deliver({Platform(1, kTouchBegan, Vector2f(10, 20), Vector2f(10, 20), 0.0, 1), {1}});
    Deliver({Platform(2, kTouchBegan, Vector2f(30, 40), Vector2f(30, 40), 0.0, 3), {1, 2}});
    FlushTouchInput();
    // The average of view points (10, 20) and (30, 40) is (20, 30), which in pixels is (20, 480 -
    // 30) = (20, 450).
    EXPECT_EQ(Input().GetMousePosition(), Vector2f(20, 450));
    EXPECT_EQ(Input().GetMouseDelta(), Vector3f(20, 450, 0));
    // GUI positions are measured from the top: the view point again.
    ASSERT_EQ(GUIEvents().size(), 3u);
    struct ExpectedEvent {
        int32_t type;
        Vector2f mousePosition;
        int32_t button;
        float pressure;
        int32_t clickCount;
    };
    // A drag to the average with button 1, then a press for each finger, buttons 0 and 1. All
    // carry click count 3, the tap count given to touch 2 rather than touch 1's 1.
    const ExpectedEvent expected[] = {
        {kEventPointerDrag, Vector2f(20, 30), 1, 1.0f, 3},
        {kEventPointerDown, Vector2f(20, 30), 0, 1.0f, 3},
        {kEventPointerDown, Vector2f(20, 30), 1, 1.0f, 3},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GUIEvents()[i].type, expected[i].type);
        EXPECT_EQ(GUIEvents()[i].mousePosition, expected[i].mousePosition);
        EXPECT_EQ(GUIEvents()[i].button, expected[i].button);
        EXPECT_EQ(GUIEvents()[i].pressure, expected[i].pressure);
        EXPECT_EQ(GUIEvents()[i].clickCount, expected[i].clickCount);
    }
    Input().EndFrame();

    // Both fingers lift: the frame still averages them; both buttons go up.
    Deliver({Platform(1, kTouchEnded, Vector2f(10, 20), Vector2f(10, 20)), {1, 2}});
    // The lifted fingers' last points are (10, 20) and (50, 20), averaging (30, 20), which is (30,
    // 460) in pixels.
    Deliver({Platform(2, kTouchEnded, Vector2f(50, 20), Vector2f(30, 40)), {2}});
    FlushTouchInput();
    EXPECT_EQ(Input().GetMousePosition(), Vector2f(30, 460));
    ASSERT_EQ(GUIEvents().size(), 3u);
    // The lifting frame queues a move with click count 1 instead of a drag, then one release per
    // button.
    EXPECT_EQ(GUIEvents()[0].type, kEventPointerMove);
    EXPECT_EQ(GUIEvents()[0].clickCount, 1);
    EXPECT_EQ(GUIEvents()[1].type, kEventPointerUp);
    EXPECT_EQ(GUIEvents()[1].button, 0);
    EXPECT_EQ(GUIEvents()[2].type, kEventPointerUp);
    EXPECT_EQ(GUIEvents()[2].button, 1);
    Input().EndFrame();

    // No touches: the position stays and nothing is queued.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        // With no touches two flushes in a row keep the last mouse position and queue no GUI
        // events.
        FlushTouchInput();
        EXPECT_EQ(Input().GetMousePosition(), Vector2f(30, 460));
        EXPECT_TRUE(GUIEvents().empty());
    }
}

// The GUI's mouse events go straight into the GUI event queue, in the form it
// dispatches: no modifiers, character, key code, command name or delta. A
// move only becomes the queue's last event; drags, presses and releases queue.
TEST_F(TouchInputTests, TouchesReachTheGUIEventQueueAsMouseEvents)
{
    InitGUIEventManager();
    Deliver({Platform(1, kTouchBegan, Vector2f(100, 200), Vector2f(100, 200), 0.0, 2), {1}});
    FlushTouchInput();
    const GUIEventManager& gui = *GetGUIEventManager();
    // Here the pointer events land in the GUI manager's queue, not just the emulation's list
    // checked in the test above.
    EXPECT_EQ(gui.GetQueuedEventCount(), 2u);   // a drag to the touch, then the press
    const InputEvent& last = gui.GetLastEvent();
    EXPECT_EQ(last.type, kEventPointerDown);
    // GUI positions stay in top-origin view points, so no flip applies.
    EXPECT_EQ(last.mousePosition, Vector2f(100.0f, 200.0f));
    EXPECT_EQ(last.delta, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(last.button, 0);
    EXPECT_EQ(last.clickCount, 2);
    EXPECT_EQ(last.pressure, 1.0f);
    EXPECT_EQ(last.modifiers, 0);
    EXPECT_EQ(last.character, 0);
    EXPECT_EQ(last.keyCode, 0);
    EXPECT_EQ(last.commandName, nullptr);
    Input().EndFrame();

    Deliver({Platform(1, kTouchEnded, Vector2f(100, 200), Vector2f(100, 200)), {1}});
    FlushTouchInput();
    // The second flush, with no touches left, adds nothing: the count of 3 is the drag, the press
    // and the release.
    FlushTouchInput();
    EXPECT_EQ(gui.GetQueuedEventCount(), 3u);
    EXPECT_EQ(gui.GetLastEvent().type, kEventPointerUp);
    CleanupGUIEventManager();
}

TEST_F(TouchInputTests, AccelerationAndDeviceOrientation)
{
    // The sample is readable at once, before any flush.
    AddAccelerationSample(0.1f, -0.2f, -0.9f, 3.0);
    EXPECT_EQ(GetAcceleration(), Vector3f(0.1f, -0.2f, -0.9f));
    // A reset zeroes the acceleration, and the test expects the input frame to read 1 afterwards.
    ResetTouchInput();
    EXPECT_EQ(GetAcceleration(), Vector3f(0, 0, 0));
    EXPECT_EQ(GetInputFrame(), 1u);

    ResetInputState();
    // After ResetInputState orientation notifications are off until SetDeviceOrientation is
    // called.
    EXPECT_FALSE(IsGeneratingDeviceOrientationNotifications());
    SetDeviceOrientation(3);
    EXPECT_EQ(GetDeviceOrientation(), 3);
    EXPECT_TRUE(IsGeneratingDeviceOrientationNotifications());
    ResetInputState();
    EXPECT_FALSE(IsGeneratingDeviceOrientationNotifications());
    // The test ends with orientation 1 set and notifications on.
    SetDeviceOrientation(1);
}

} // namespace
} // namespace Velto
