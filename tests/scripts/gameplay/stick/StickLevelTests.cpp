#include "PlayerRun.h"
#include "Support/PngDecoder.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The control kit's stick levels, each run headless with a probe beside it
// and a touch script (a file of this folder): the probe logs the joysticks'
// outputs and the characters' places every frame; the tables below say what
// they must be. The probe's frame numbers run 3 ahead of the touch script's.
namespace Velto {
namespace {

// ---- The probe's log ----

struct StickFrame {
    bool active = false;
    bool held = false;
    float axes[2] = {};
    int taps = 0;
    std::string owner;   // "none" or "(x, y)", the owning touch in screen pixels
    float inset[2] = {};
    float alpha = 0.0f;
};

struct BodyFrame {
    float position[3] = {};
    float local[3] = {};
    float angles[3] = {};
};

struct TwinFrame {
    std::string clips;   // the playing clips, joined by '+'
    bool firing = false;
    int ammo = -1;
};

struct StickHome {
    float inset[4] = {};
    float half[2] = {};
    float centre[2] = {};
    float travelMin[2] = {};
    float travelMax[2] = {};
    float place[3] = {};
};

using FrameKey = std::pair<int, std::string>;

struct StickLog {
    std::map<FrameKey, StickFrame> sticks;
    std::map<FrameKey, BodyFrame> bodies;
    std::map<int, TwinFrame> twin;
    std::map<int, int> loads;
    std::map<std::string, StickHome> homes;
};

const char* const kNumber = "([-\\d.]+)";

std::string Pair()
{
    return std::string("\\(") + kNumber + ", " + kNumber + "\\)";
}

std::string Triple()
{
    return std::string("\\(") + kNumber + ", " + kNumber + ", " + kNumber + "\\)";
}

void ReadNumbers(const std::smatch& match, size_t first, int count, float* outValues)
{
    for (int i = 0; i < count; ++i)
        outValues[i] = std::stof(match[first + i]);
}

StickLog ReadStickLog(const std::string& output)
{
    const std::regex stick("frame (\\d+) stick (.+) active (\\w+) held (\\w+) axes " + Pair() + " taps (\\d+) owner (none|\\([^)]*\\)) inset "
                           + Pair() + " alpha " + kNumber);
    const std::regex body("frame (\\d+) body (.+) at " + Triple() + " local " + Triple() + " angles " + Triple());
    const std::regex twin("frame (\\d+) twin (\\S+) firing (\\w+) ammo (\\d+)");
    const std::regex load("frame (\\d+) load (\\d+) screen \\d+ \\d+");
    const std::regex home("home (.+) inset \\(" + std::string(kNumber) + ", " + kNumber + ", " + kNumber + ", " + kNumber
                          + "\\) half " + Pair() + " centre " + Pair() + " travel " + Pair() + " " + Pair() + " place " + Triple());
    StickLog log;
    std::istringstream text(output);
    std::string line;
    const std::string marker = "KitProbe: ";
    while (std::getline(text, line)) {
        const size_t at = line.find(marker);
        if (at == std::string::npos)
            continue;
        const std::string entry = line.substr(at + marker.size());
        std::smatch match;
        if (std::regex_match(entry, match, stick)) {
            StickFrame& frame = log.sticks[{std::stoi(match[1]), match[2]}];
            frame.active = match[3] == "True";
            frame.held = match[4] == "True";
            ReadNumbers(match, 5, 2, frame.axes);
            frame.taps = std::stoi(match[7]);
            frame.owner = match[8];
            ReadNumbers(match, 9, 2, frame.inset);
            frame.alpha = std::stof(match[11]);
        } else if (std::regex_match(entry, match, body)) {
            BodyFrame& frame = log.bodies[{std::stoi(match[1]), match[2]}];
            ReadNumbers(match, 3, 3, frame.position);
            ReadNumbers(match, 6, 3, frame.local);
            ReadNumbers(match, 9, 3, frame.angles);
        } else if (std::regex_match(entry, match, twin)) {
            log.twin[std::stoi(match[1])] = {match[2], match[3] == "True", std::stoi(match[4])};
        } else if (std::regex_match(entry, match, load)) {
            log.loads[std::stoi(match[1])] = std::stoi(match[2]);
        } else if (std::regex_match(entry, match, home)) {
            StickHome& record = log.homes[match[1]];
            ReadNumbers(match, 2, 4, record.inset);
            ReadNumbers(match, 6, 2, record.half);
            ReadNumbers(match, 8, 2, record.centre);
            ReadNumbers(match, 10, 2, record.travelMin);
            ReadNumbers(match, 12, 2, record.travelMax);
            ReadNumbers(match, 14, 3, record.place);
        } else {
            ADD_FAILURE() << "unread probe line: " << entry;
        }
    }
    return log;
}

// Runs a stick probe bundle (<kind>-bundle) with its touch script
// (<kind>-touches.txt) at a fixed 30 frames a second and a fixed seed, with
// a preferences store of its own; the probe quits when it is done.
PlayerRun RunStickLevel(const std::string& kind, const std::vector<std::string>& extra = {})
{
    Testing::TemporaryDirectory home;
    std::vector<std::string> arguments = {"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "600",
                                          "--touch-script", std::string(VELTO_STICK_SOURCES + "/") + kind + "-touches.txt"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(std::string(VELTO_STICK_BUNDLES + "/") + kind + "-bundle");
    return RunPlayer(arguments, "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
}

// The log of a clean run (no script error).
StickLog RunAndRead(const std::string& kind)
{
    const PlayerRun run = RunStickLevel(kind);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    return ReadStickLog(run.output);
}

const StickFrame& StickAt(const StickLog& log, int frame, const std::string& name)
{
    static const StickFrame missing;
    const auto found = log.sticks.find({frame, name});
    EXPECT_NE(found, log.sticks.end()) << name << " at frame " << frame;
    return found != log.sticks.end() ? found->second : missing;
}

const BodyFrame& BodyAt(const StickLog& log, int frame, const std::string& name)
{
    static const BodyFrame missing;
    const auto found = log.bodies.find({frame, name});
    EXPECT_NE(found, log.bodies.end()) << name << " at frame " << frame;
    return found != log.bodies.end() ? found->second : missing;
}

// ---- Tables ----

constexpr int kAnyTaps = -1;

// A joystick's state after a frame: held, output, tap count (kAnyTaps: not
// checked) and owning touch ("none", a place in screen pixels, or nullptr:
// not checked).
struct StickRow {
    int frame;
    const char* stick;
    const char* what;
    bool held;
    float x;
    float y;
    int taps;
    const char* owner;
};

void CheckStickRows(const StickLog& log, const StickRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const StickRow& row = rows[i];
        SCOPED_TRACE(std::to_string(row.frame) + " " + row.stick + ": " + row.what);
        const StickFrame& frame = StickAt(log, row.frame, row.stick);
        EXPECT_EQ(frame.held, row.held);
        EXPECT_NEAR(frame.axes[0], row.x, 0.0001f);
        EXPECT_NEAR(frame.axes[1], row.y, 0.0001f);
        if (row.taps != kAnyTaps) {
            EXPECT_EQ(frame.taps, row.taps);
        }
        if (row.owner != nullptr) {
            EXPECT_EQ(frame.owner, row.owner);
        }
    }
}

constexpr float kAnyHeight = NAN;

// How far a body moved between two frames (world x, y, z; a height change of
// kAnyHeight is not checked), within a tolerance.
struct MoveRow {
    int from;
    int to;
    const char* body;
    const char* what;
    float dx;
    float dy;
    float dz;
    float tolerance;
};

void CheckMoveRows(const StickLog& log, const MoveRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const MoveRow& row = rows[i];
        SCOPED_TRACE(std::to_string(row.from) + ".." + std::to_string(row.to) + " " + row.body + ": " + row.what);
        const BodyFrame& from = BodyAt(log, row.from, row.body);
        const BodyFrame& to = BodyAt(log, row.to, row.body);
        EXPECT_NEAR(to.position[0] - from.position[0], row.dx, row.tolerance);
        if (!std::isnan(row.dy)) {
            EXPECT_NEAR(to.position[1] - from.position[1], row.dy, row.tolerance);
        }
        EXPECT_NEAR(to.position[2] - from.position[2], row.dz, row.tolerance);
    }
}

// A body's Euler angles (degrees, 0..360) after a frame.
struct TurnRow {
    int frame;
    const char* body;
    const char* what;
    float pitch;
    float yaw;
};

void CheckTurnRows(const StickLog& log, const TurnRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const TurnRow& row = rows[i];
        SCOPED_TRACE(std::to_string(row.frame) + " " + row.body + ": " + row.what);
        const BodyFrame& frame = BodyAt(log, row.frame, row.body);
        EXPECT_NEAR(frame.angles[0], row.pitch, 0.01f);
        EXPECT_NEAR(frame.angles[1], row.yaw, 0.01f);
    }
}

// The frames in [first, last] at which the body left the ground (its height
// rose above the height it had at first by more than 0.1 after a frame at
// that height).
std::vector<int> TakeOffs(const StickLog& log, const std::string& body, int first, int last)
{
    std::vector<int> frames;
    const float ground = BodyAt(log, first, body).position[1];
    bool grounded = true;
    for (int frame = first; frame <= last; ++frame) {
        const float height = BodyAt(log, frame, body).position[1];
        if (grounded && height > ground + 0.1f) {
            frames.push_back(frame);
            grounded = false;
        } else if (std::fabs(height - ground) < 0.001f) {
            grounded = true;
        }
    }
    return frames;
}

// ---- The first-person level ----

const StickRow kFirstPersonStickRows[] = {
    {12, "Move Stick", "no touches yet", false, 0, 0, 0, "none"},
    {13, "Move Stick", "a finger lands on the thumb", true, 0, 0, 1, "(90.0000, 116.0000)"},
    {14, "Move Stick", "pushed up by its half size: full up", true, 0, 1, 1, "(90.0000, 148.0000)"},
    {44, "Move Stick", "the finger lifts: free and centred", false, 0, 0, kAnyTaps, "none"},
    {45, "Move Stick", "the tap window has closed", false, 0, 0, 0, "none"},
    {64, "Move Stick", "right and down by 16 points: raw 0.5, rescaled past the 0.1 dead zone", true, 0.4444f,
     -0.4444f, 1, "(106.0000, 100.0000)"},
    {94, "Move Stick", "lifted", false, 0, 0, kAnyTaps, "none"},
    {112, "Look Pad", "free", false, 0, 0, 0, "none"},
    {113, "Look Pad", "a finger lands on the pad: its origin", true, 0, 0, 1, "(390.0000, 90.0000)"},
    {114, "Look Pad", "slid right by a quarter of the pad", true, 0.5f, 0, 1, "(425.0000, 90.0000)"},
    {144, "Look Pad", "lifted", false, 0, 0, kAnyTaps, "none"},
    {173, "Look Pad", "the first tap of a double tap", true, 0, 0, 1, nullptr},
    {174, "Look Pad", "it lifts", false, 0, 0, 1, "none"},
    {176, "Look Pad", "the second tap within 0.3 s", true, 0, 0, 2, nullptr},
    {183, "Look Pad", "the window still counts two", false, 0, 0, 2, "none"},
    {184, "Look Pad", "a third tap 0.37 s after the first opens a new window", true, 0, 0, 1, nullptr},
    {244, "Zone Stick", "raw 0.6 past a 0.2 dead zone: 0.5", true, 0.5f, 0, 1, nullptr},
    {249, "Zone Stick", "raw -0.1 inside the dead zone: 0", true, 0, 0, kAnyTaps, nullptr},
    {254, "Zone Stick", "raw 0 stays 0", true, 0, 0, kAnyTaps, nullptr},
    {259, "Zone Stick", "a full-left drag: exactly -1", true, -1, 0, kAnyTaps, nullptr},
    {264, "Zone Stick", "lifted", false, 0, 0, kAnyTaps, "none"},
    // A dead zone of 1 (beyond the range) with rescaling: full deflection
    // still gives 1, not a division by zero.
    {274, "Wide Zone Stick", "a full-right drag past a dead zone of 1", true, 1, 0, 1, nullptr},
    {279, "Wide Zone Stick", "half right: inside the dead zone", true, 0, 0, kAnyTaps, nullptr},
    {290, "Wide Zone Stick", "no touches: free and centred", false, 0, 0, kAnyTaps, "none"},
};

// At 30 frames a second: the first frame of a move is the one after the
// stick's output changed.
const MoveRow kFirstPersonMoveRows[] = {
    {14, 44, "Stick Walker", "forward at 4 m/s for 30 frames", 0, 0, 4, 0.001f},
    // (0.444, -0.444): |y| is not above |x|, so the strafe speed (1) times
    // 0.444, along the stick's direction.
    {64, 94, "Stick Walker", "strafing, not backwards", 0.4444f / std::sqrt(2.0f), 0, -0.4444f / std::sqrt(2.0f), 0.001f},
    {94, 170, "Stick Walker", "standing while it looks around", 0, 0, 0, 0.0001f},
};

// The tilt walker has no look stick: the accelerometer turns it (each
// reading from the frame it arrives, for 30 frames).
const TurnRow kFirstPersonTurnRows[] = {
    {114, "Stick Walker", "before the look pad turns it", 0, 0},
    {144, "Stick Walker", "half deflection of the look pad: 25 degrees a second for a second", 0, 25},
    {302, "Tilt Walker", "lying face up: no turn", 0, 0},
    {302, "Tilt Pivot", "lying face up: no pitch", 0, 0},
    {332, "Tilt Walker", "(-0.7, 0.05, -0.5): |y| inside the pitch dead zone, no yaw", 0, 0},
    {332, "Tilt Pivot", "(-0.7, 0.05, -0.5): r.y 0.25, the pivot pitches up 6.25 degrees a second", 360 - 6.25f, 0},
    {362, "Tilt Walker", "(-0.7, -0.3, -0.5): r.x 0.444, 22.2 degrees a second", 0, 22.2222f},
    {392, "Tilt Walker", "(-0.7, 0.3, -0.5): r.x -0.222, back by 11.1 degrees a second", 0, 11.1111f},
    {392, "Tilt Pivot", "r.y 0.25 all along: 6.25 degrees a second for three seconds", 360 - 18.75f, 11.1111f},
    {420, "Tilt Walker", "face up again: no turn", 0, 11.1111f},
};

TEST(StickLevelTests, FirstPersonLevelFollowsItsTables)
{
    const StickLog log = RunAndRead("firstperson");

    // The move stick's GUI texture at (0.1, 0.2) with the inset (10, 20, 64,
    // 64) on the 480 x 320 screen: its place folds into the inset.
    const auto home = log.homes.find("Move Stick");
    ASSERT_NE(home, log.homes.end());
    const StickHome& move = home->second;
    const float expectedInset[] = {58, 84, 64, 64};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(move.inset[i], expectedInset[i]) << i;
    EXPECT_EQ(move.half[0], 32);
    EXPECT_EQ(move.half[1], 32);
    EXPECT_EQ(move.centre[0], 90);
    EXPECT_EQ(move.centre[1], 116);
    EXPECT_EQ(move.travelMin[0], 26);
    EXPECT_EQ(move.travelMax[0], 90);
    EXPECT_EQ(move.travelMin[1], 52);
    EXPECT_EQ(move.travelMax[1], 116);
    EXPECT_EQ(move.place[0], 0);
    EXPECT_EQ(move.place[1], 0);
    EXPECT_EQ(move.place[2], 1) << "z kept";

    CheckStickRows(log, kFirstPersonStickRows, std::size(kFirstPersonStickRows));
    CheckMoveRows(log, kFirstPersonMoveRows, std::size(kFirstPersonMoveRows));
    CheckTurnRows(log, kFirstPersonTurnRows, std::size(kFirstPersonTurnRows));

    // The pad dims while free and brightens while held; the stick's thumb
    // keeps its colour.
    EXPECT_NEAR(StickAt(log, 112, "Look Pad").alpha, 0.025f, 0.0001f);
    EXPECT_NEAR(StickAt(log, 120, "Look Pad").alpha, 0.15f, 0.0001f);
    EXPECT_NEAR(StickAt(log, 144, "Look Pad").alpha, 0.025f, 0.0001f);
    EXPECT_NEAR(StickAt(log, 20, "Move Stick").alpha, 1.0f, 0.0001f);

    // The double tap jumps once: up from the frame after the second tap,
    // back on the ground later; the third tap does not jump again.
    EXPECT_EQ(TakeOffs(log, "Stick Walker", 170, 239), std::vector<int>{177});
    EXPECT_GT(BodyAt(log, 190, "Stick Walker").position[1], BodyAt(log, 176, "Stick Walker").position[1] + 1.5f);
    EXPECT_NEAR(BodyAt(log, 239, "Stick Walker").position[1], BodyAt(log, 176, "Stick Walker").position[1], 0.001f);
}

// ---- The over-the-shoulder level ----

const StickRow kThirdPersonStickRows[] = {
    {13, "Move Stick", "the first finger lands", true, 0, 0, 1, "(80.0000, 80.0000)"},
    {14, "Move Stick", "and pushes it fully up", true, 0, 1, 1, "(80.0000, 112.0000)"},
    {23, "Move Stick", "a second finger on the thumb takes it over", true, 0, 0.8125f, 1, "(80.0000, 106.0000)"},
    {24, "Move Stick", "the first finger, off the thumb, moves without effect", true, 0, 0.8125f, 1,
     "(80.0000, 106.0000)"},
    {25, "Move Stick", "the second finger drags it right", true, 0.625f, 0, 1, "(100.0000, 80.0000)"},
    {33, "Move Stick", "the second finger lifts: free, though the first is still down", false, 0, 0, kAnyTaps, "none"},
    {52, "Move Stick", "free", false, 0, 0, 0, "none"},
    {53, "Move Stick", "two fingers on the thumb: both claim it, the later owns it", true, 0.125f, -0.125f, 2,
     "(84.0000, 76.0000)"},
    {54, "Move Stick", "each claims it again: two taps a frame", true, 0.125f, -0.125f, 4, "(84.0000, 76.0000)"},
    {55, "Move Stick", "and again", true, 0.125f, -0.125f, 6, "(84.0000, 76.0000)"},
    {57, "Move Stick", "both lift", false, 0, 0, kAnyTaps, "none"},
    {74, "Move Stick", "dragged past its travel to the left: exactly -1", true, -1, 0, kAnyTaps, nullptr},
    {134, "Look Stick", "fully right and half up", true, 1, 0.5f, 1, nullptr},
    {196, "Look Stick", "the second tap of a double tap", true, 0, 0, 2, nullptr},
};

const MoveRow kThirdPersonMoveRows[] = {
    {88, 118, "Stick Walker", "strafing left at 1 m/s", -1, 0, 0, 0.001f},
    {119, 196, "Stick Walker", "standing while it looks around", 0, 0, 0, 0.0001f},
};

const TurnRow kThirdPersonTurnRows[] = {
    {134, "Stick Walker", "before the look stick turns it", 0, 0},
    {164, "Stick Walker", "full right: 50 degrees a second for a second", 0, 50},
    {164, "Camera Pivot", "half up: the pivot pitches 12.5 degrees a second (down in the view)", 12.5f, 50},
};

TEST(StickLevelTests, ThirdPersonLevelFollowsItsTables)
{
    const StickLog log = RunAndRead("thirdperson");
    CheckStickRows(log, kThirdPersonStickRows, std::size(kThirdPersonStickRows));
    CheckMoveRows(log, kThirdPersonMoveRows, std::size(kThirdPersonMoveRows));
    CheckTurnRows(log, kThirdPersonTurnRows, std::size(kThirdPersonTurnRows));

    // Strafing left slides the pivot right, towards 0.5 with a 0.3 s
    // smoothing time, never past it; it eases home once the stick is free.
    float last = BodyAt(log, 74, "Camera Pivot").local[0];
    for (int frame = 75; frame <= 118; ++frame) {
        const float x = BodyAt(log, frame, "Camera Pivot").local[0];
        EXPECT_GE(x, last) << frame;
        EXPECT_LE(x, 0.5f) << frame;
        last = x;
    }
    EXPECT_NEAR(BodyAt(log, 95, "Camera Pivot").local[0], 0.4731f, 0.001f);
    EXPECT_GT(BodyAt(log, 118, "Camera Pivot").local[0], 0.499f);
    EXPECT_LT(BodyAt(log, 160, "Camera Pivot").local[0], 0.01f);

    // The double tap jumps: up from the frame after the second tap; in the
    // air the pivot slides back towards a quarter of the jump speed (4).
    EXPECT_EQ(TakeOffs(log, "Stick Walker", 190, 245), std::vector<int>{197});
    EXPECT_LT(BodyAt(log, 210, "Camera Pivot").local[2], -2.0f);

    // Backwards, facing 50 degrees: 1 m/s against its facing, the pivot back
    // towards 0.75 of the stick.
    const float yaw = 50.0f * 3.14159265f / 180.0f;
    const BodyFrame& from = BodyAt(log, 254, "Stick Walker");
    const BodyFrame& to = BodyAt(log, 284, "Stick Walker");
    EXPECT_NEAR(to.position[0] - from.position[0], -std::sin(yaw), 0.002f);
    EXPECT_NEAR(to.position[2] - from.position[2], -std::cos(yaw), 0.002f);
    EXPECT_NEAR(BodyAt(log, 284, "Camera Pivot").local[2], -0.75f, 0.01f);
}

// ---- The side-scrolling level ----

const StickRow kSideScrollStickRows[] = {
    {14, "Move Stick", "fully right", true, 1, 0, 1, nullptr},
    {62, "Jump Pad", "free and dim", false, 0, 0, 0, "none"},
    {63, "Jump Pad", "a finger lands on the pad", true, 0, 0, 1, "(400.0000, 80.0000)"},
    {103, "Jump Pad", "slid right by half the pad's width: full", true, 1, 0, 1, "(460.0000, 80.0000)"},
    {113, "Jump Pad", "and further: still full", true, 1, 0, 1, "(475.0000, 80.0000)"},
    {122, "Jump Pad", "still held after two seconds", true, 1, 0, kAnyTaps, "(475.0000, 80.0000)"},
    {123, "Jump Pad", "lifted", false, 0, 0, kAnyTaps, "none"},
    {221, "Move Stick", "its control stopped: a finger on its place finds nothing", false, 0, 0, kAnyTaps, "none"},
};

const MoveRow kSideScrollMoveRows[] = {
    {14, 44, "Stick Walker", "right at 4 m/s for a second", 4, 0, 0, 0.001f},
    {150, 180, "Stick Walker", "in the air the stick steers at a quarter of the speed", 1, kAnyHeight, 0, 0.001f},
    {185, 200, "Stick Walker", "back on the ground at full speed", 2, 0, 0, 0.001f},
    {215, 250, "Stick Walker", "its control stopped: it stays, not even falling", 0, 0, 0, 0},
};

TEST(StickLevelTests, SideScrollLevelFollowsItsTables)
{
    const StickLog log = RunAndRead("sidescroll");
    CheckStickRows(log, kSideScrollStickRows, std::size(kSideScrollStickRows));
    CheckMoveRows(log, kSideScrollMoveRows, std::size(kSideScrollMoveRows));
    EXPECT_NEAR(StickAt(log, 63, "Jump Pad").alpha, 0.15f, 0.0001f);
    EXPECT_NEAR(StickAt(log, 123, "Jump Pad").alpha, 0.025f, 0.0001f);

    // The pad held for two seconds jumps once; pressed again, once more.
    EXPECT_EQ(TakeOffs(log, "Stick Walker", 60, 240), (std::vector<int>{64, 144}));

    // Stopping the control (after the probe's log of frame 215) disables
    // both sticks' game objects.
    for (const char* stick : {"Move Stick", "Jump Pad"}) {
        SCOPED_TRACE(stick);
        EXPECT_TRUE(StickAt(log, 215, stick).active);
        EXPECT_FALSE(StickAt(log, 216, stick).active);
        EXPECT_FALSE(StickAt(log, 250, stick).active);
    }
}

// ---- The twin-stick level ----

const StickRow kTwinStickRows[] = {
    {14, "Move Stick", "half right", true, 0.5f, 0, 1, nullptr},
    {64, "Aim Stick", "fully up, alone", true, 0, 1, 1, nullptr},
    {94, "Aim Stick", "lifted", false, 0, 0, kAnyTaps, "none"},
    // After the stage clear the new level's sticks respond, and the one the
    // finger slides onto takes it from the other.
    {303, "Move Stick", "a finger on the new level's move stick", true, 0, 0, 1, "(80.0000, 80.0000)"},
    {304, "Move Stick", "fully right", true, 1, 0, 1, "(112.0000, 80.0000)"},
    {318, "Move Stick", "the finger far off the thumb still drives it", true, 1, 0, 1, "(330.0000, 80.0000)"},
    {318, "Aim Stick", "not yet reached", false, 0, 0, 0, "none"},
    {319, "Aim Stick", "the finger reaches the aim stick: it claims it", true, 0, 0, 1, "(424.0000, 56.0000)"},
    {319, "Move Stick", "and the move stick lets go", false, 0, 0, kAnyTaps, "none"},
    {324, "Aim Stick", "lifted", false, 0, 0, kAnyTaps, "none"},
    {333, "Move Stick", "after game over the stick still answers", true, 1, 0, kAnyTaps, nullptr},
};

const MoveRow kTwinMoveRows[] = {
    {13, 43, "Twin Player", "half right: along the view's right at 2.5 m/s", 2.5f, 0, 0, 0.001f},
    {63, 95, "Twin Player", "aiming alone moves nothing", 0, 0, 0, 0.0001f},
    {304, 318, "Twin Player", "after the stage clear: fully right at 5 m/s", 14 * 5.0f / 30, 0, 0, 0.001f},
    {319, 328, "Twin Player", "the move stick let go", 0, 0, 0, 0.0001f},
    {328, 350, "Twin Player", "after game over the character stays", 0, 0, 0, 0},
};

const TurnRow kTwinTurnRows[] = {
    {13, "Twin Player", "facing ahead", 0, 0},
    {14, "Twin Player", "faces its motion", 0, 90},
    {63, "Twin Player", "still facing its last motion", 0, 90},
    {64, "Twin Player", "turned to aim up the view", 0, 0},
    {328, "Twin Player", "facing its last motion", 0, 90},
    {340, "Twin Player", "after game over it does not turn to the stick", 0, 90},
};

// The playing clips and the firing flag after a frame (the stick fire mode
// is on in the level's first load).
struct TwinRow {
    int frame;
    const char* what;
    const char* clip;   // must be among the playing clips
    bool firing;
};

const TwinRow kTwinRows[] = {
    {12, "no stick held", "idle", false},
    {13, "the move stick held: running", "stick-run", false},
    {63, "the aim stick held alone: shooting", "shoot", false},
    {64, "firing while the aim stick is held", "shoot", true},
    {93, "still held", "shoot", true},
    {94, "the aim stick free: no longer firing", "shoot", false},
    {120, "idle again", "idle", false},
    {340, "after game over the move stick starts no run", "idle", false},
};

TEST(StickLevelTests, TwinStickLevelFollowsItsTablesAcrossAStageClear)
{
    const StickLog log = RunAndRead("twin");
    CheckStickRows(log, kTwinStickRows, std::size(kTwinStickRows));
    CheckMoveRows(log, kTwinMoveRows, std::size(kTwinMoveRows));
    CheckTurnRows(log, kTwinTurnRows, std::size(kTwinTurnRows));
    for (const TwinRow& row : kTwinRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const auto found = log.twin.find(row.frame);
        ASSERT_NE(found, log.twin.end());
        EXPECT_NE(found->second.clips.find(row.clip), std::string::npos) << found->second.clips;
        EXPECT_EQ(found->second.firing, row.firing);
    }

    // The move stick that lost its finger is back home.
    EXPECT_EQ(StickAt(log, 319, "Move Stick").inset[0], 48);
    EXPECT_EQ(StickAt(log, 319, "Move Stick").inset[1], 48);

    // The stage clear (started at frame 100) loads the level again after 6 s.
    ASSERT_EQ(log.loads.count(280), 1u);
    EXPECT_EQ(log.loads.at(280), 1);
    ASSERT_EQ(log.loads.count(300), 1u);
    EXPECT_EQ(log.loads.at(300), 2);
    for (int frame = 328; frame <= 350; ++frame)
        EXPECT_EQ(log.twin.at(frame).clips.find("stick-run"), std::string::npos) << "no run after game over, frame " << frame;
}

// The twin-stick level in the fire button's mode (twinbutton-touches.txt):
// the fire button, held from script frame 20 to 50, fires the character's gun
// a shot every fourth frame; the level's body carries the player-model tag
// the button's press looks for, and the clips the button and the stick
// control share: the press cross-fades the body from the idle to the shot,
// whose recoil moves it back along its local z; once the button is released
// the stick control takes it back to the idle.
struct TwinButtonRow {
    int frame;
    const char* what;
    bool firing;
    int ammo;
    const char* clips;   // the body's playing clips, exactly
    float recoil;        // the body's local z
};

const TwinButtonRow kTwinButtonRows[] = {
    {22, "not yet pressed", false, 20, "idle", 0},
    {23, "pressed: firing, the idle cross-fades to the shot", true, 20, "idle+shoot", 0},
    {25, "the shot's recoil", true, 20, "shoot", -0.0489f},
    {26, "the first shot, the recoil at its deepest", true, 19, "shoot", -0.06f},
    {29, "the recoil over, to start again", true, 19, "shoot", 0},
    {52, "still held", true, 13, "shoot", -0.0244f},
    {53, "released: no longer firing, back to the idle", false, 13, "idle+shoot", 0},
    {60, "the clip keeps what is left", false, 13, "idle+shoot", -0.0122f},
    {68, "idle", false, 13, "idle", 0},
};

TEST(StickLevelTests, TwinStickLevelFiresFromItsButton)
{
    const StickLog log = RunAndRead("twinbutton");
    for (const TwinButtonRow& row : kTwinButtonRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const auto found = log.twin.find(row.frame);
        ASSERT_NE(found, log.twin.end());
        EXPECT_EQ(found->second.firing, row.firing);
        EXPECT_EQ(found->second.ammo, row.ammo);
        EXPECT_EQ(found->second.clips, row.clips);
        EXPECT_NEAR(BodyAt(log, row.frame, "Twin Body").local[2], row.recoil, 0.001f);
    }
}

// ---- The picture of a held stick ----

// A pixel's colour, top row first.
std::vector<int> PixelAt(const Testing::DecodedPng& image, int x, int y)
{
    std::vector<int> colour;
    for (int c = 0; c < 3; ++c)
        colour.push_back(image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels + c]);
    return colour;
}

int ColourDistance(const std::vector<int>& a, const std::vector<int>& b)
{
    int most = 0;
    for (size_t c = 0; c < a.size(); ++c)
        most = std::max(most, std::abs(a[c] - b[c]));
    return most;
}

// The over-the-shoulder level with a finger dragging the move stick up and
// right by 24 points: the 18th frame written shows its thumb centred under
// the finger (104, 216 from the top left), where the 8th (written before the
// finger lands; a written frame's number runs one ahead of the touch
// script's) shows it centred on its rest place (80, 240). The held frame stays in the test's build folder
// as held-stick.png.
TEST(StickLevelTests, HeldStickDrawsItsThumbUnderTheFinger)
{
    Testing::TemporaryDirectory output;
    Testing::TemporaryDirectory home;
    const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "18", "--output",
                                     output.Path(), "--touch-script", VELTO_STICK_SOURCES + "/thumb-touches.txt",
                                     VELTO_STICK_BUNDLES + "/thirdperson-bundle"},
                                    "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    Testing::DecodedPng rest;
    Testing::DecodedPng held;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00008.png", rest, error)) << error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00018.png", held, error)) << error;
    ASSERT_EQ(held.width, 480);
    ASSERT_EQ(held.height, 320);
    std::filesystem::copy_file(output / "frame-00018.png", VELTO_STICK_BUNDLES + "/held-stick.png",
                               std::filesystem::copy_options::overwrite_existing);

    // The thumb's middle and a point on its rim, at rest and held.
    const int offsets[][2] = {{0, 0}, {-6, -6}, {8, 0}, {0, 10}};
    for (const auto& offset : offsets) {
        SCOPED_TRACE(std::to_string(offset[0]) + ", " + std::to_string(offset[1]));
        EXPECT_LE(ColourDistance(PixelAt(held, 104 + offset[0], 216 + offset[1]),
                                 PixelAt(rest, 80 + offset[0], 240 + offset[1])),
                  6);
    }
    EXPECT_GT(ColourDistance(PixelAt(held, 80, 240), PixelAt(rest, 80, 240)), 30) << "the rest place is bare";
}

} // namespace
} // namespace Velto
