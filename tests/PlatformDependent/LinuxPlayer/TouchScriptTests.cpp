/*
 * Tests the touch script text format and its replay. ParseTouchScript turns lines that start with
 * a frame number, then hold a touch, accel or key entry, into TouchScriptEvents. On a bad line it
 * logs an error with the script's name and line and returns false, keeping the valid lines.
 * LoadTouchScript reads a file first and refuses anything that is not an existing regular file. A
 * TouchScriptReplayer built from a parsed script and a TouchTracker hands each frame's due events
 * on in DeliverFrame, and the FlushTouchInput after it makes replayed fingers reach the touch
 * table, mouse, acceleration and keys like live input.
 */
#include "PlatformDependent/LinuxPlayer/TouchScript.h"

#include "PlatformDependent/LinuxPlayer/TouchTracker.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"
#include "TouchTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace Velto {
namespace {

using Testing::CurrentTouches;

TEST(TouchScriptParseTests, ReadsTouchAndAccelerationLines)
{
    // Covers a full comment line, a blank line, a trailing comment, tab separators and a CRLF
    // ending.
    const char* const text =
        "# a tap, then a drag\n"
        "0 0 began 100 200\n"
        "\n"
        "0 0 ended 100.5 200   # lifted\n"
        "3\t1\tbegan\t50\t50\r\n"
        "4 1 stationary 50 50\n"
        "5 1 cancelled 0 0\n"
        "5 accel 0.25 -0.5 -0.75\n";
    TouchScript script;
    ASSERT_TRUE(ParseTouchScript(text, "tap", script));
    // Eight lines give six events: the comment line and the blank line add none.
    ASSERT_EQ(script.events.size(), 6u);
    EXPECT_EQ(script.events[0].frame, 0u);
    EXPECT_EQ(script.events[0].kind, TouchScriptEvent::kTouch);
    EXPECT_EQ(script.events[0].phase, kTouchBegan);
    EXPECT_EQ(script.events[0].location, Vector2f(100, 200));
    EXPECT_EQ(script.events[1].phase, kTouchEnded);
    EXPECT_EQ(script.events[1].location, Vector2f(100.5f, 200));
    EXPECT_EQ(script.events[1].line, 4);
    // Finger 1 comes from the tab-separated line ending in CRLF.
    EXPECT_EQ(script.events[2].finger, 1);
    EXPECT_EQ(script.events[3].phase, kTouchStationary);
    EXPECT_EQ(script.events[4].phase, kTouchCancelled);
    EXPECT_EQ(script.events[5].kind, TouchScriptEvent::kAcceleration);
    EXPECT_EQ(script.events[5].acceleration, Vector3f(0.25f, -0.5f, -0.75f));
}

TEST(TouchScriptParseTests, BadLinesAreLoggedAndTheScriptIsRefused)
{
    struct BadLine {
        const char* text;   // follows a valid "2 0 began 1 1"
        const char* error;
    };
    const BadLine cases[] = {
        {"3", "a line starts with a frame number"},
        {"x 0 moved 1 1", "a line starts with a frame number"},
        {"-1 0 moved 1 1", "a line starts with a frame number"},
        {"1 0 moved 1 1", "the frame is before the frame of an earlier line"},
        {"3 0 moved 1", "a touch line needs frame, finger, phase, x and y"},
        {"3 0 moved 1 2 3", "a touch line needs frame, finger, phase, x and y"},
        {"3 -4 moved 1 1", "the finger is not a number from 0 to 1000000"},
        {"3 1000001 began 1 1", "the finger is not a number from 0 to 1000000"},
        {"3 0 wiggled 1 1", "the phase is not began, moved, stationary, ended or cancelled"},
        {"3 0 moved 1 nan", "the position is not two numbers"},
        {"3 0 moved 1 2px", "the position is not two numbers"},
        {"3 accel 0 0", "an accel line needs x, y and z"},
        {"3 accel 0 0 inf", "the acceleration is not three numbers"},
        {"3 key down", "a key line needs down or up and a key name"},
        {"3 key pressed a", "a key line needs down or up and a key name"},
        {"3 key down hyper", "the key name is not one of the input manager's"},
        {"3 key up left  shift and more", "the key name is not one of the input manager's"},
        {"3 0 began 1 1", "the finger is already down"},
        {"3 1 moved 1 1", "the finger is not down"},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.text);
        Testing::ConsoleCapture capture;
        TouchScript script;
        const std::string text = std::string("2 0 began 1 1\n") + c.text + "\n3 0 ended 1 1\n";
        EXPECT_FALSE(ParseTouchScript(text, "bad.touches", script));
        // Both surrounding lines still parse: the bad line is skipped, not the rest of the script.
        EXPECT_EQ(script.events.size(), 2u);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
        EXPECT_NE(capture.Reports()[0].message.find("Touch script 'bad.touches' line 2: "), std::string::npos);
        EXPECT_NE(capture.Reports()[0].message.find(c.error), std::string::npos);
        EXPECT_NE(capture.Reports()[0].message.find("; the player refuses the script and stops"), std::string::npos)
            << capture.Reports()[0].message;
    }
}

TEST(TouchScriptParseTests, LoadsFilesAndReportsMissingOnes)
{
    Testing::TemporaryDirectory folder;
    const std::string path = folder / "run.touches";
    // 14 is the byte length of the line including its newline.
    ASSERT_TRUE(WriteBytesToFile("0 0 began 1 2\n", 14, path));
    TouchScript script;
    EXPECT_TRUE(LoadTouchScript(path, script));
    EXPECT_EQ(script.events.size(), 1u);

    // A FIFO is refused without being opened: opening it would wait for a
    // writer that never comes.
    const std::string fifo = folder / "fifo.touches";
    // Creates the FIFO with owner read and write permission; the test needs the call to succeed.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Unreadable {
        std::string path;
        const char* message;
    };
    const Unreadable cases[] = {
        {folder / "missing.touches", "missing.touches' could not be read: it is missing; "},
        {fifo, "fifo.touches' could not be read: it is not a regular file; "},
        {folder.Path(), "' could not be read: it is not a regular file; "},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.path);
        Testing::ConsoleCapture capture;
        EXPECT_FALSE(LoadTouchScript(c.path, script));
        // The previous successful load left one event in script, so a failed load also empties it.
        EXPECT_TRUE(script.events.empty());
        ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
        EXPECT_NE(capture.Reports().back().message.find(c.message), std::string::npos)
            << capture.Reports().back().message;
        EXPECT_NE(capture.Reports().back().message.find("the player refuses the script and stops"),
                  std::string::npos);
    }
}

class TouchScriptReplayTests : public Testing::TouchInputTest {
protected:
    // Runs frames 0..count-1 as the shell does: deliver, then flush.
    void RunFrame(uint32_t frame)
    {
        // The time is frame / 30.0 seconds, so frame 3 is at 0.1 s.
        m_Replayer->DeliverFrame(frame, frame / 30.0);
        FlushTouchInput();
    }
    void Start(const char* text)
    {
        TouchScript script;
        // Stops the test if the text does not parse, leaving m_Replayer unset.
        ASSERT_TRUE(ParseTouchScript(text, "test", script));
        m_Replayer = std::make_unique<TouchScriptReplayer>(std::move(script), m_Tracker);
    }

    // Declared before m_Replayer, so it is destroyed after the replayer.
    TouchTracker m_Tracker;
    std::unique_ptr<TouchScriptReplayer> m_Replayer;
};

TEST_F(TouchScriptReplayTests, ReplayedTouchesReachTheTouchTableAndTheMouse)
{
    Start("0 0 began 100 200\n"
          "0 0 ended 100 200\n"
          "2 1 began 50 80\n"
          "3 1 moved 60 80\n"
          "5 1 ended 60 80\n"
          "5 accel 0.5 0 -0.5\n");
    struct Expected {
        size_t count;
        int32_t phase;
        Vector2f position;
        bool button0;
    };
    // View (100, 200) is pixel (100, 480 - 200) = (100, 280); (50, 80) is (50, 400). Finger 0
    // began and ended on frame 0, so frame 1 shows the end; frame 4 has no line, so finger 1 is
    // stationary.
    const Expected frames[] = {
        {1, kTouchBegan, Vector2f(100, 280), true},  {1, kTouchEnded, Vector2f(100, 280), false},
        {1, kTouchBegan, Vector2f(50, 400), true},   {1, kTouchMoved, Vector2f(60, 400), true},
        {1, kTouchStationary, Vector2f(60, 400), true}, {1, kTouchEnded, Vector2f(60, 400), false},
        {0, 0, Vector2f(0, 0), false},
    };
    for (uint32_t frame = 0; frame < std::size(frames); ++frame) {
        SCOPED_TRACE(frame);
        RunFrame(frame);
        const std::vector<Touch> touches = CurrentTouches();
        ASSERT_EQ(touches.size(), frames[frame].count);
        EXPECT_EQ(Input().GetMouseButton(0), frames[frame].button0);
        if (!touches.empty()) {
            EXPECT_EQ(touches[0].fingerId, 0);
            EXPECT_EQ(touches[0].phase, frames[frame].phase);
            EXPECT_EQ(touches[0].position, frames[frame].position);
            EXPECT_EQ(Input().GetMousePosition(), frames[frame].position);
        }
        // Until the accel line on frame 5 the test expects (0, 0, -1); from then the script's
        // sample holds.
        const Vector3f acceleration = frame < 5 ? Vector3f(0, 0, -1) : Vector3f(0.5f, 0, -0.5f);
        EXPECT_EQ(GetAcceleration(), acceleration);
        Input().EndFrame();
    }
    // The replayer counts as finished once the last line's frame has run.
    EXPECT_TRUE(m_Replayer->IsFinished());
}

// Keys go down and up on their frames: held in between, with their press and
// release events on their own frames, and the axes they drive follow.
TEST_F(TouchScriptReplayTests, KeyLinesPressAndReleaseKeysAndDriveTheirAxes)
{
    TouchScript script;
    // Key names may contain spaces, as "left ctrl" shows.
    ASSERT_TRUE(ParseTouchScript("1 key down d\n1 key down left ctrl\n3 key up d\n4 key up left ctrl\n", "keys",
                                 script));
    ASSERT_EQ(script.events.size(), 4u);
    EXPECT_EQ(script.events[1].kind, TouchScriptEvent::kKey);
    EXPECT_EQ(script.events[1].key, GetKeyCode("left ctrl"));
    EXPECT_TRUE(script.events[1].keyDown);
    EXPECT_FALSE(script.events[3].keyDown);
    m_Replayer = std::make_unique<TouchScriptReplayer>(std::move(script), m_Tracker);
    Input().GetAxes().clear();
    // Rebuilds the default axes so the first one is Horizontal for the check below.
    Input().MakeDefaultAxes();
    const InputAxis& horizontal = Input().GetAxes()[0];
    ASSERT_EQ(horizontal.GetName(), "Horizontal");
    struct Expected {
        bool held;
        bool down;
        bool up;
        bool ctrlHeld;
    };
    // d goes down on frame 1 and up on frame 3: held on frames 1 and 2, down only on 1, up only on
    // 3. Left ctrl stays held through frame 3 and is up on frame 4.
    const Expected frames[] = {
        {false, false, false, false}, {true, true, false, true}, {true, false, false, true},
        {false, false, true, true},   {false, false, false, false},
    };
    const int d = GetKeyCode("d");
    for (uint32_t frame = 0; frame < std::size(frames); ++frame) {
        SCOPED_TRACE(frame);
        RunFrame(frame);
        EXPECT_EQ(Input().GetKey(d), frames[frame].held);
        EXPECT_EQ(Input().GetKeyDown(d), frames[frame].down);
        EXPECT_EQ(Input().GetKeyUp(d), frames[frame].up);
        EXPECT_EQ(Input().GetKey(GetKeyCode("left ctrl")), frames[frame].ctrlHeld);
        // ProcessInput updates the axes from the keys before the raw value is read.
        Input().ProcessInput();
        EXPECT_EQ(horizontal.GetValueRaw(), frames[frame].held ? 1.0f : 0.0f) << "d drives the horizontal axis";
        Input().EndFrame();
    }
}

TEST_F(TouchScriptReplayTests, SkippedFramesDeliverTheirEventsLate)
{
    Start("1 0 began 10 10\n"
          "2 0 moved 20 10\n"
          "3 1 began 30 10\n");
    RunFrame(0);
    // Frame 0 has no lines, so no touch exists yet.
    EXPECT_EQ(GetTouchCount(), 0);
    // Jumping to frame 3 delivers the lines of frames 1, 2 and 3 together before one flush.
    RunFrame(3);
    const std::vector<Touch> touches = CurrentTouches();
    ASSERT_EQ(touches.size(), 2u);
    // Began and moved in one frame: still began, with the movement.
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    // The move from (10, 10) to (20, 10) gives (10, 0); y is unchanged, so the flip does not show.
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(10, 0));
    EXPECT_EQ(touches[1].fingerId, 1);
    // Finished after frame 3, the last frame with a line.
    EXPECT_TRUE(m_Replayer->IsFinished());
}

} // namespace
} // namespace Velto
