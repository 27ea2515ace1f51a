#include "PlayerRun.h"

#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The game's touch buttons and level flow, run headless by the player with
// touch scripts: the buttons level's probe logs what the buttons show and
// set every frame, which the tables below hold to their rules; the game's
// levels with a probe that follows the level changes.
namespace Velto {
namespace {

namespace fs = std::filesystem;

// The probe lines of a log ("TouchProbe: " and the text), without the prefix.
std::vector<std::string> ProbeLines(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream text(log);
    std::string line;
    const std::string marker = "TouchProbe: " + prefix;
    while (std::getline(text, line)) {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            lines.push_back(line.substr(at + marker.size()));
    }
    return lines;
}

// ---- The buttons level ----

// What the buttons show and set after one frame of the buttons level.
struct ButtonFrame {
    std::string edge;
    std::string fire;
    bool firing = false;
    int weapon = -1;
    std::string first;
    std::string second;
    bool skinned = false;
    bool mesh = false;
    std::string toggle;
};

std::map<int, ButtonFrame> ButtonFrames(const std::string& log)
{
    const std::regex line(
        "(\\d+) touches.* edge (\\S+) fire (\\S+) firing (\\w+) weapon (\\d+) first (\\S+) second (\\S+) "
        "skinned (\\w+) mesh (\\w+) toggle (\\S+)");
    std::map<int, ButtonFrame> frames;
    for (const std::string& text : ProbeLines(log, "frame ")) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "unread probe line: " << text;
            continue;
        }
        ButtonFrame frame;
        frame.edge = match[2];
        frame.fire = match[3];
        frame.firing = match[4] == "True";
        frame.weapon = std::stoi(match[5]);
        frame.first = match[6];
        frame.second = match[7];
        frame.skinned = match[8] == "True";
        frame.mesh = match[9] == "True";
        frame.toggle = match[10];
        frames[std::stoi(match[1])] = frame;
    }
    return frames;
}

// Runs the buttons bundle with buttons-touches.txt; the probe's frame
// numbers run 3 ahead of the script's.
const std::string& ButtonsLog()
{
    static const std::string log = [] {
        const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "300",
                                         "--touch-script", VELTO_TOUCH_SOURCES "/buttons-touches.txt",
                                         VELTO_TOUCH_BUTTONS_BUNDLE});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        EXPECT_EQ(ProbeLines(run.output, "done").size(), 1u) << run.output;
        return run.output;
    }();
    return log;
}

// The edge button ([100, 140) x [100, 120) of the screen) after each touch
// of the edge table.
struct EdgeRow {
    int frame;
    const char* what;
    bool pressed;
};

const EdgeRow kEdgeRows[] = {
    {12, "no touch yet", false},
    {13, "began on the left edge: inside", true},
    {15, "ended on the right edge: outside, no release", true},
    {17, "began on the top edge: outside", true},
    {19, "ended on the top edge: outside", true},
    {21, "began right of the button", true},
    {23, "ended inside, by the bottom right corner: released though never pressed", false},
    {25, "began on the bottom edge: inside", true},
    {27, "moved out", true},
    {29, "ended outside: the button stays pressed", true},
    {31, "began left of the left edge: outside", true},
    {33, "moved inside: nothing", true},
    {35, "cancelled inside: nothing", true},
    {37, "began elsewhere", true},
    {39, "ended inside: released", false},
};

TEST(TouchLevelTests, ButtonRectanglesAreHalfOpen)
{
    const std::map<int, ButtonFrame> frames = ButtonFrames(ButtonsLog());
    ASSERT_EQ(ProbeLines(ButtonsLog(), "edge rect ").size(), 1u);
    EXPECT_EQ(ProbeLines(ButtonsLog(), "edge rect ")[0], "100 100 40 20");
    for (const EdgeRow& row : kEdgeRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const auto frame = frames.find(row.frame);
        ASSERT_NE(frame, frames.end());
        EXPECT_EQ(frame->second.edge, row.pressed ? "fire-pressed" : "fire");
    }
}

// The trigger and the weapon buttons after each touch.
struct WeaponRow {
    int frame;
    const char* what;
    bool firing;
    const char* fire;
    int weapon;
    const char* first;
    const char* second;
    bool skinned;
    bool mesh;
    const char* toggle;
};

const WeaponRow kWeaponRows[] = {
    {2, "the level starts with weapon 1: its button pressed, the mesh shown", false, "fire", 1, "weapon1",
     "weapon2-pressed", false, true, "toggle-weapon0"},
    {43, "the trigger pressed", true, "fire-pressed", 1, "weapon1", "weapon2-pressed", false, true, "toggle-weapon0"},
    {45, "the finger slid off", true, "fire-pressed", 1, "weapon1", "weapon2-pressed", false, true,
     "toggle-weapon0"},
    {47, "lifted outside: firing stays set", true, "fire-pressed", 1, "weapon1", "weapon2-pressed", false, true,
     "toggle-weapon0"},
    {53, "another finger began outside", true, "fire-pressed", 1, "weapon1", "weapon2-pressed", false, true,
     "toggle-weapon0"},
    {55, "and ended inside: released", false, "fire", 1, "weapon1", "weapon2-pressed", false, true,
     "toggle-weapon0"},
    {63, "the first weapon button: weapon 0, the skinned model, the second deselected", false, "fire", 0,
     "weapon1-pressed", "weapon2", true, false, "toggle-weapon0"},
    {64, "the release changes nothing", false, "fire", 0, "weapon1-pressed", "weapon2", true, false,
     "toggle-weapon0"},
    {69, "the second: weapon 1, the mesh model, the first deselected", false, "fire", 1, "weapon1",
     "weapon2-pressed", false, true, "toggle-weapon0"},
    {75, "the first again", false, "fire", 0, "weapon1-pressed", "weapon2", true, false, "toggle-weapon0"},
    {79, "the first once more: the same", false, "fire", 0, "weapon1-pressed", "weapon2", true, false,
     "toggle-weapon0"},
    {87, "the toggle from weapon 0: weapon 1 and its image, the models and buttons as they were", false, "fire", 1,
     "weapon1-pressed", "weapon2", true, false, "toggle-weapon1"},
    {93, "the toggle again: weapon 0 and its image", false, "fire", 0, "weapon1-pressed", "weapon2", true, false,
     "toggle-weapon0"},
};

TEST(TouchLevelTests, TheTriggerAndTheWeaponButtonsKeepTheirRules)
{
    const std::map<int, ButtonFrame> frames = ButtonFrames(ButtonsLog());
    for (const WeaponRow& row : kWeaponRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const auto found = frames.find(row.frame);
        ASSERT_NE(found, frames.end());
        const ButtonFrame& frame = found->second;
        EXPECT_EQ(frame.firing, row.firing);
        EXPECT_EQ(frame.fire, row.fire);
        EXPECT_EQ(frame.weapon, row.weapon);
        EXPECT_EQ(frame.first, row.first);
        EXPECT_EQ(frame.second, row.second);
        EXPECT_EQ(frame.skinned, row.skinned);
        EXPECT_EQ(frame.mesh, row.mesh);
        EXPECT_EQ(frame.toggle, row.toggle);
    }
}

} // namespace
} // namespace Velto
