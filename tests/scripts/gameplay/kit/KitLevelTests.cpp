#include "PlayerRun.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The control kit's levels of the game bundle, each run headless with a probe
// beside it and a touch script: the probes check the scripts' rules and log
// what the tables below compare.
namespace Velto {
namespace {

// Runs the probe bundle with the touch script (a file of this folder) at a
// fixed 30 frames a second and a fixed seed, without writing frames; the
// probe quits when it is done. The output holds the log.
PlayerRun RunKitLevel(const std::string& bundle, const char* touches)
{
    return RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "900", "--touch-script",
                      std::string(VELTO_KIT_SOURCES + "/") + touches, bundle});
}

std::vector<std::string> ProbeLines(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream text(log);
    std::string line;
    const std::string marker = "KitProbe: " + prefix;
    while (std::getline(text, line)) {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            lines.push_back(line.substr(at + marker.size()));
    }
    return lines;
}

// ---- The roll level ----

// The rules the roll probe checks, each of which must have held.
const char* const kRollRules[] = {
    "tilt push face up",
    "tilt circumference of radius 0.5",
    "tilt quarter along x turns -90 about z",
    "tilt quarter along z turns 90 about x",
    "tilt circumference back along x turns once",
    "tilt circumference of no width",
    "tilt of no width moves without turning",
    "tilt push follows the accelerometer",
    "clamp range",
    "clamp y 80 -> 70",
    "clamp y 0 -> 10",
    "clamp y 50 -> 50",
    "clamp y 345 -> 10",
    "clamp y 10 -> 10",
    "clamp y 140 -> 70",
    "clamp snap 20 -> 15",
    "clamp snap 15 stays",
    "dolly zoom clamped to its maximum",
    "dolly settles at its zoom",
    "dolly jumps in front of a wall in the same frame",
    "dolly looks through layer 8",
    "dolly looks through layer 2",
    "dolly eases back over its seek time",
    "dolly back at its zoom",
    "oblique with the near plane keeps the matrix (near 0.3)",
    "oblique with the near plane keeps the matrix (near 1)",
    "oblique with the near plane keeps the matrix (near 0.01)",
    "oblique keeps what lies below the plane",
    "oblique cuts what lies above the plane",
    "oblique puts the plane on the near plane",
    "lifetime 2 s ends in the frame it runs out",
    "lifetime 0 goes in its first frame",
    "emitter on in the first frame after its start",
    "emitter off once 10 s have passed",
    "emitter held its times",
    "fountain delays in their ranges",
    "fountain wears one of its two looks",
    "band offsets follow the frame time",
    "band at the default speed after 10 s",
    "side camera keeps its depth",
    "real-time wait ends after 1.5 s with the time scale at 0",
    "game time stands while the time scale is 0",
    "band stands while the time scale is 0",
};

TEST(KitLevelTests, RollLevelScriptsKeepTheirRules)
{
    const PlayerRun run = RunKitLevel(VELTO_KIT_ROLL_BUNDLE, "roll-touches.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    for (const std::string& failure : ProbeLines(run.output, "FAIL "))
        ADD_FAILURE() << failure;
    const std::vector<std::string> passed = ProbeLines(run.output, "ok ");
    for (const char* rule : kRollRules) {
        SCOPED_TRACE(rule);
        EXPECT_NE(std::find(passed.begin(), passed.end(), rule), passed.end());
    }
    EXPECT_EQ(ProbeLines(run.output, "done").size(), 1u) << run.output;

    // Dragging the narrow slider's thumb to the top sets the value to 10.
    const std::vector<std::string> slider = ProbeLines(run.output, "slider ");
    ASSERT_FALSE(slider.empty()) << run.output;
    EXPECT_EQ(slider.back().substr(0, 7), "10.0000") << slider.back();
}


// ---- The tap level ----

// One frame of the tap probe's log.
struct TapFrame {
    std::string state;
    bool walking = false;
    float target[3] = {};
    float position[3] = {};
    float zoom = 0.0f;
    float yaw = 0.0f;
    float pivot = 0.0f;
    int splatters = 0;
    int newSplatters = 0;
    int decals = 0;
    int fingers[2] = {};
};

std::map<int, TapFrame> TapFrames(const std::string& log)
{
    const std::regex line(
        "frame (\\d+) state (\\w+) walking (\\w+) target \\(([-\\d.]+), ([-\\d.]+), ([-\\d.]+)\\) "
        "at \\(([-\\d.]+), ([-\\d.]+), ([-\\d.]+)\\) zoom ([-\\d.]+) yaw ([-\\d.]+) pivot ([-\\d.]+) "
        "splatters (\\d+) new (\\d+) decals (\\d+) fingers (-?\\d+) (-?\\d+)");
    std::map<int, TapFrame> frames;
    for (const std::string& text : ProbeLines(log, "frame ")) {
        std::smatch match;
        const std::string whole = "frame " + text;
        if (!std::regex_match(whole, match, line)) {
            ADD_FAILURE() << "unread probe line: " << whole;
            continue;
        }
        TapFrame frame;
        frame.state = match[2];
        frame.walking = match[3] == "True";
        for (int i = 0; i < 3; ++i) {
            frame.target[i] = std::stof(match[4 + i]);
            frame.position[i] = std::stof(match[7 + i]);
        }
        frame.zoom = std::stof(match[10]);
        frame.yaw = std::stof(match[11]);
        frame.pivot = std::stof(match[12]);
        frame.splatters = std::stoi(match[13]);
        frame.newSplatters = std::stoi(match[14]);
        frame.decals = std::stoi(match[15]);
        frame.fingers[0] = std::stoi(match[16]);
        frame.fingers[1] = std::stoi(match[17]);
        frames[std::stoi(match[1])] = frame;
    }
    return frames;
}

float HorizontalDistance(const float a[3], const float b[3])
{
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

bool SameTarget(const TapFrame& a, const TapFrame& b)
{
    return a.target[0] == b.target[0] && a.target[1] == b.target[1] && a.target[2] == b.target[2];
}

// The gesture state after each frame of the tap level's touch script
// (tap-touches.txt; the probe's frame numbers run 3 ahead of the script's),
// with the finger slots it tracks (touches are numbered by their slot).
struct GestureRow {
    int frame;
    const char* what;
    const char* state;
    int finger0;
    int finger1;
    // Goo thrown this frame: the emulated mouse button going down (the first
    // finger of a touch sequence) is a tap for the tap effect, wherever it
    // lands, unless its ray hits nothing.
    int goo;
};

const GestureRow kGestureRows[] = {
    {12, "no touches", "Idle", -1, -1, 0},
    {13, "a finger lands at the wall's foot", "FirstFingerDown", 0, -1, 1},
    {14, "it lifts at once: a tap", "MovingCharacter", 0, -1, 0},
    {15, "no touches again", "Idle", -1, -1, 0},
    {83, "a tap on the sky lands", "FirstFingerDown", 0, -1, 0},
    {84, "and lifts", "MovingCharacter", 0, -1, 0},
    {85, "no touches", "Idle", -1, -1, 0},
    {103, "a tap on the ground lands", "FirstFingerDown", 0, -1, 1},
    {104, "and lifts", "MovingCharacter", 0, -1, 0},
    {173, "a finger lands to be held", "FirstFingerDown", 0, -1, 1},
    {180, "held 0.233 s", "FirstFingerDown", 0, -1, 0},
    {181, "held 0.267 s: past the hold time", "MovingCharacter", 0, -1, 0},
    {187, "lifted after sliding", "MovingCharacter", 0, -1, 0},
    {188, "no touches", "Idle", -1, -1, 0},
    {213, "a tap at the character's feet lands", "FirstFingerDown", 0, -1, 1},
    {214, "and lifts", "MovingCharacter", 0, -1, 0},
    {233, "a tap on the jump button lands", "FirstFingerDown", 0, -1, 1},
    {234, "and lifts", "MovingCharacter", 0, -1, 0},
    {273, "two fingers land together", "TwoFingersDown", 0, 1, 1},
    {275, "spread by 20 points: not yet a pinch", "TwoFingersDown", 0, 1, 0},
    {276, "spread by 30 points", "Pinching", 0, 1, 0},
    {279, "both lift", "Pinching", 0, 1, 0},
    {280, "no touches", "Idle", -1, -1, 0},
    {303, "two fingers land together", "TwoFingersDown", 0, 1, 1},
    {304, "turned by 4 degrees: not yet a twist", "TwoFingersDown", 0, 1, 0},
    {305, "turned by 8 degrees", "Twisting", 0, 1, 0},
    {320, "both lift", "Twisting", 0, 1, 0},
    {321, "no touches", "Idle", -1, -1, 0},
    {353, "two fingers land together", "TwoFingersDown", 0, 1, 1},
    {354, "held still", "TwoFingersDown", 0, 1, 0},
    {355, "a third finger lands: it takes the second slot, measured from the second's place", "Twisting", 0, 2, 0},
    {357, "all lift", "Twisting", 0, 2, 0},
    {358, "no touches", "Idle", -1, -1, 0},
};

TEST(KitLevelTests, TapLevelGesturesFollowTheirTable)
{
    const PlayerRun run = RunKitLevel(VELTO_KIT_TAP_BUNDLE, "tap-touches.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::map<int, TapFrame> frames = TapFrames(run.output);
    ASSERT_GE(frames.size(), 400u) << run.output;
    const auto at = [&frames](int frame) -> const TapFrame& {
        static const TapFrame missing;
        const auto found = frames.find(frame);
        EXPECT_NE(found, frames.end()) << "frame " << frame;
        return found != frames.end() ? found->second : missing;
    };
    for (const GestureRow& row : kGestureRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const TapFrame& frame = at(row.frame);
        EXPECT_EQ(frame.state, row.state);
        EXPECT_EQ(frame.fingers[0], row.finger0);
        EXPECT_EQ(frame.fingers[1], row.finger1);
        EXPECT_EQ(frame.newSplatters, row.goo);
    }

    // The tap at the wall's foot: goo on the wall (a splatter and its decals,
    // those high on the wall gone at once) and a walk to the wall, which ends
    // less than 1 m (horizontally) from the target.
    EXPECT_EQ(at(12).splatters, 0);
    EXPECT_EQ(at(13).splatters, 1);
    EXPECT_GT(at(14).decals, 0);
    EXPECT_TRUE(at(14).walking);
    EXPECT_NEAR(at(14).target[2], 5.75f, 0.01f) << "the wall's face";
    EXPECT_FALSE(at(80).walking);
    EXPECT_LT(HorizontalDistance(at(80).position, at(80).target), 1.0f);
    EXPECT_GE(HorizontalDistance(at(79).position, at(14).position), 6.0f) << "it walked";

    // The tap on the sky hits nothing: no splatter, no new target, no walk.
    EXPECT_EQ(at(82).splatters, 0) << "the first splatter went after 2 s";
    EXPECT_EQ(at(84).splatters, 0);
    EXPECT_TRUE(SameTarget(at(84), at(82)));
    EXPECT_FALSE(at(84).walking);

    // The tap on open ground: a new target, walked to.
    EXPECT_FALSE(SameTarget(at(104), at(102)));
    EXPECT_TRUE(at(104).walking);
    EXPECT_FALSE(at(170).walking);
    EXPECT_LT(HorizontalDistance(at(170).position, at(104).target), 1.0f);

    // The held finger steers once held past 0.25 s: the target follows the
    // ground under it every frame it slides.
    EXPECT_TRUE(SameTarget(at(180), at(172)));
    for (int frame = 182; frame <= 186; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(SameTarget(at(frame), at(frame - 1)));
        EXPECT_TRUE(at(frame).walking);
    }

    // A tap on the character itself (within 1 m of it) keeps the target; the
    // walk to it (also within 1 m) stops at once.
    EXPECT_LT(HorizontalDistance(at(212).position, at(212).target), 1.0f);
    EXPECT_TRUE(SameTarget(at(214), at(212)));
    EXPECT_FALSE(at(214).walking);

    // The jump button's tap jumps in the frame the finger lifts.
    EXPECT_GT(at(234).position[1], at(233).position[1] + 0.1f);
    EXPECT_GT(at(245).position[1], at(233).position[1] + 0.5f);
    EXPECT_NEAR(at(268).position[1], at(233).position[1], 0.01f) << "landed";

    // The pinch: the zoom grows by (distance change per frame) x rate x
    // frame time = 10 x 0.5 / 30 in each pinching frame (three of them).
    EXPECT_EQ(at(275).zoom, 0.0f);
    EXPECT_NEAR(at(276).zoom, 1.0f / 6.0f, 0.001f);
    EXPECT_NEAR(at(280).zoom, 0.5f, 0.001f);

    // The twist: the yaw target follows the finger line's turn (4 degrees a
    // frame for 15 frames) and wraps into 0..360; the pivot eases after it
    // but its clamp holds it within 45 degrees of its start.
    EXPECT_EQ(at(304).yaw, 0.0f);
    EXPECT_NEAR(at(305).yaw, 356.0f, 0.05f);
    EXPECT_NEAR(at(321).yaw, 300.0f, 0.1f);
    float lowestPivot = 360.0f;
    for (const auto& [frame, record] : frames) {
        if (record.pivot > 180.0f)
            lowestPivot = std::min(lowestPivot, record.pivot);
        else
            EXPECT_LE(record.pivot, 45.01f) << "frame " << frame;
    }
    EXPECT_GE(lowestPivot, 314.99f);
    EXPECT_NEAR(at(350).pivot, 315.0f, 0.5f);
    EXPECT_NEAR(at(358).yaw, 300.0f, 0.1f) << "the third finger's twist is measured from the second's place";
}

} // namespace
} // namespace Velto
