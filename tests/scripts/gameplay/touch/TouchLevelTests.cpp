#include "PlayerRun.h"
#include "Support/TestPaths.h"

#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
using Testing::TemporaryDirectory;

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
                                         "--touch-script", VELTO_TOUCH_SOURCES + "/buttons-touches.txt",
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

// ---- The game's levels ----

// One level change of the flow probe's log.
struct LevelChange {
    std::string name;
    int index = -1;
    double time = 0.0;
};

std::vector<LevelChange> LevelChanges(const std::string& log)
{
    const std::regex line("(\\S+) index (\\d+) frame \\d+ time ([\\d.]+)");
    std::vector<LevelChange> changes;
    for (const std::string& text : ProbeLines(log, "level ")) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "unread probe line: " << text;
            continue;
        }
        changes.push_back({match[1], std::stoi(match[2]), std::stod(match[3])});
    }
    return changes;
}

// The level changes of the game's levels (flow-touches.txt): the start-up
// level goes to the menu after 3 s; the fire-mode window stores the stick;
// play starts stage 1 a second after its release; the player dies 2 s into
// it and the game-over level follows 5 s later; its button goes to the menu.
struct FlowRow {
    const char* level;
    int index;
    double earliest;
    double latest;
};

// A touch of script frame F is read in player frame F + 3, at game time
// (F + 3 - 4.4) / 30 s or so: the windows allow for it.
const FlowRow kFlowRows[] = {
    {"startup", 0, 0.0, 0.1},
    {"menu", 1, 3.0, 3.0 + 3.0 / 30.0},
    // Released at script frame 171: 1 s later, and a frame for the load.
    {"stage1", 10, 171.0 / 30.0 + 1.0 - 3.0 / 30.0, 171.0 / 30.0 + 1.0 + 3.0 / 30.0},
    {"gameover", 11, 0.0, 0.0},   // 7 s after the stage's start; checked below
    {"menu", 1, 441.0 / 30.0 - 3.0 / 30.0, 441.0 / 30.0 + 3.0 / 30.0},
};

// The flow bundle played with flow-touches.txt from saved progress at stage
// 5, which the reset window deletes; played once per test process and read
// by the tests of the flow.
struct FlowRun {
    PlayerRun run;
    std::string prefs;    // the preferences file after the run
    std::string scores;   // the game services' scores file beside it
};

const FlowRun& TheFlowRun()
{
    static const FlowRun flow = [] {
        TemporaryDirectory home;
        fs::create_directories(home.Path() + "/velto");
        std::ofstream(home.Path() + "/velto/velto-player.prefs")
            << "VeltoPlayerPrefs 1\ni progress 1\ni score 40\ni stage 5\n";
        FlowRun result;
        result.run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "600", "--touch-script",
                                VELTO_TOUCH_SOURCES + "/flow-touches.txt", VELTO_TOUCH_FLOW_BUNDLE},
                               "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
        result.prefs = ReadText(home.Path() + "/velto/velto-player.prefs");
        result.scores = ReadText(home.Path() + "/velto/velto-player.prefs.scores");
        return result;
    }();
    return flow;
}

TEST(TouchLevelTests, TheGameGoesFromStartUpToTheMenuAStageGameOverAndBack)
{
    const PlayerRun& run = TheFlowRun().run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(ProbeLines(run.output, "done").size(), 1u) << run.output;

    const std::vector<LevelChange> changes = LevelChanges(run.output);
    ASSERT_EQ(changes.size(), std::size(kFlowRows)) << run.output;
    for (size_t i = 0; i < changes.size(); ++i) {
        const FlowRow& row = kFlowRows[i];
        SCOPED_TRACE(std::to_string(i) + ": " + row.level);
        EXPECT_EQ(changes[i].name, row.level);
        EXPECT_EQ(changes[i].index, row.index);
        if (row.latest > 0.0) {
            EXPECT_GE(changes[i].time, row.earliest - 1e-4);
            EXPECT_LE(changes[i].time, row.latest);
        }
    }
    // Death 2 s into the stage, game over 2.5 s + 2.5 s later.
    EXPECT_NEAR(changes[3].time - changes[2].time, 7.0, 3.0 / 30.0);

    // The dialog's second fire-mode button stored the stick, in the game
    // state and in its key; the reset window's first button deleted the
    // progress, so play started stage 1, whose start wrote fresh progress and
    // kept the fire mode.
    const std::vector<std::string> stage = ProbeLines(run.output, "stage ");
    ASSERT_EQ(stage.size(), 1u);
    EXPECT_EQ(stage[0], "1 fire mode 1");
    const std::string& prefs = TheFlowRun().prefs;
    EXPECT_NE(prefs.find("i fire\\smode 1\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("i progress 1\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("i stage 1\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("i score 0\n"), std::string::npos) << prefs;
    // The continue button chose the saved stage 5 when the menu started.
    EXPECT_NE(prefs.find("i random\\sstage 0\n"), std::string::npos) << prefs;

    // The menu logged the player in to the local leaderboard service, so the
    // game-over level's reports count: a score of 0, no stage cleared, no
    // kills; the running kill total is kept in the preferences.
    EXPECT_NE(run.output.find("Game services: local mode"), std::string::npos) << run.output;
    EXPECT_EQ(TheFlowRun().scores,
              "VeltoGameServices 1\nscore velto.shooter.kills 0\nscore velto.shooter.score 0\n"
              "score velto.shooter.stages 0\n");
    EXPECT_NE(prefs.find("i total\\skills 0\n"), std::string::npos) << prefs;
}

// What a playing level's fire controls show and do after a frame (the flow
// probe's "fire" lines).
struct FireFrame {
    std::string button;   // the fire button: "shown" or "hidden"
    std::string aim;      // the aim stick: "shown" or "hidden"
    bool held = false;
    bool firing = false;
    int ammo = -1;
};

std::map<int, FireFrame> FireFrames(const std::string& log)
{
    const std::regex line("(\\d+) button (\\w+) aim (\\w+) held (\\w+) firing (\\w+) ammo (\\d+)");
    std::map<int, FireFrame> frames;
    for (const std::string& text : ProbeLines(log, "fire frame ")) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "unread probe line: " << text;
            continue;
        }
        frames[std::stoi(match[1])] = {match[2], match[3], match[4] == "True", match[5] == "True",
                                       std::stoi(match[6])};
    }
    return frames;
}

// Stage 1 of the flow, in the stick fire mode that the fire-mode window
// chose: a finger holds the aim stick from script frame 215 to 240 (player
// frames 218 to 243).
struct StickFireRow {
    int frame;
    const char* what;
    bool held;
    bool firing;
    int ammo;
};

const StickFireRow kStickFireRows[] = {
    {205, "the stage's first frame: the aim stick free, the clip full", false, false, 20},
    {218, "no finger yet", false, false, 20},
    {220, "the finger holds the aim stick: the weapon fires", true, true, 20},
    {223, "the first shot", true, true, 19},
    {243, "still held: a shot every fourth frame", true, true, 14},
    {244, "lifted: no longer firing", false, false, 14},
    {265, "the clip keeps what is left", false, false, 14},
};

TEST(TouchLevelTests, InTheStickFireModeTheStageHidesTheFireButtonAndTheAimStickFires)
{
    const PlayerRun& run = TheFlowRun().run;
    ASSERT_EQ(run.status, 0) << run.output;
    const std::map<int, FireFrame> frames = FireFrames(run.output);
    ASSERT_FALSE(frames.empty()) << run.output;
    for (const auto& [frame, fire] : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(fire.button, "hidden");
        EXPECT_EQ(fire.aim, "shown");
    }
    for (const StickFireRow& row : kStickFireRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const auto found = frames.find(row.frame);
        ASSERT_NE(found, frames.end());
        EXPECT_EQ(found->second.held, row.held);
        EXPECT_EQ(found->second.firing, row.firing);
        EXPECT_EQ(found->second.ammo, row.ammo);
    }
}

// The next-stage level, reached with a saved stage: the stage levels 2 to 9
// stand at the indices of their stages and are loaded; any other saved stage
// (stage 1, whose level stands elsewhere, one past the last stage level, the
// menu's index, this level's own, none, a negative one) goes to the menu,
// never into a reload of itself.
struct NextStageRow {
    const char* what;
    const char* savedStage;   // empty: no stage key
    const char* level;
    int index;
};

const NextStageRow kNextStageRows[] = {
    {"stage 2", "2", "stage2", 2},
    {"stage 9", "9", "stage9", 9},
    {"stage 1: its level is not at index 1", "1", "menu", 1},
    {"stage 10: past the last stage level", "10", "menu", 1},
    {"stage 11: the game-over level's index", "11", "menu", 1},
    {"stage 12: the next-stage level's own index", "12", "menu", 1},
    {"no saved stage", "", "menu", 1},
    {"a negative stage", "-3", "menu", 1},
};

TEST(TouchLevelTests, TheNextStageLevelLoadsOnlyStageLevelsByIndex)
{
    for (const NextStageRow& row : kNextStageRows) {
        SCOPED_TRACE(row.what);
        TemporaryDirectory home;
        std::string prefs = "VeltoPlayerPrefs 1\ni probejump 1\n";
        if (row.savedStage[0] != '\0')
            prefs += std::string("i stage ") + row.savedStage + "\n";
        fs::create_directories(home.Path() + "/velto");
        std::ofstream(home.Path() + "/velto/velto-player.prefs") << prefs;
        const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "40",
                                         VELTO_TOUCH_FLOW_BUNDLE},
                                        "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        const std::vector<LevelChange> changes = LevelChanges(run.output);
        ASSERT_EQ(changes.size(), 3u) << run.output;
        EXPECT_EQ(changes[1].name, "nextstage");
        EXPECT_EQ(changes[1].index, 12);
        EXPECT_EQ(changes[2].name, row.level);
        EXPECT_EQ(changes[2].index, row.index);
        // Half a second in the next-stage level, and a frame for the load.
        EXPECT_NEAR(changes[2].time - changes[1].time, 0.5 + 1.0 / 30.0, 1.5 / 30.0);
        // A stage in the default fire mode: the fire button, no sticks.
        const std::map<int, FireFrame> fireFrames = FireFrames(run.output);
        EXPECT_EQ(fireFrames.empty(), std::string(row.level).rfind("stage", 0) != 0);
        for (const auto& [frame, fire] : fireFrames) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(fire.button, "shown");
            EXPECT_EQ(fire.aim, "hidden");
        }
    }
}

// The colour of a pixel of a frame (x from the left, y from the top).
struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
};

Pixel PixelAt(const std::string& frame, int x, int y)
{
    Testing::DecodedPng image;
    std::string error;
    EXPECT_TRUE(Testing::DecodePngFile(frame, image, error)) << frame << ": " << error;
    if (image.width != 480 || image.height != 320 || image.channels < 3)
        return {};
    const uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * 480 + static_cast<size_t>(x)) * image.channels];
    return {pixel[0], pixel[1], pixel[2]};
}

// The game bundle itself, headless with the flow's first touches: the menu
// shows its buttons, and the options button opens the fire-mode window over
// the backdrop at the left while the buttons stay.
TEST(TouchLevelTests, TheMenuShowsItsButtonsAndTheDialogOpensOverIt)
{
    TemporaryDirectory home;
    TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "122",
                                     "--touch-script", VELTO_TOUCH_SOURCES + "/flow-touches.txt", "--output",
                                     output.Path(), VELTO_GAME_BUNDLE},
                                    "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    // The play button's orange, at (330, 96), before and after.
    for (const char* frame : {"frame-00100.png", "frame-00120.png"}) {
        SCOPED_TRACE(frame);
        const Pixel play = PixelAt(output / frame, 330, 96);
        EXPECT_GT(play.r, 100);
        EXPECT_GT(play.r, play.b + 60);
    }
    // The window's first button, at (40, 225): the backdrop's dark hills
    // before, the button's blue after.
    const Pixel before = PixelAt(output / "frame-00100.png", 40, 225);
    const Pixel after = PixelAt(output / "frame-00120.png", 40, 225);
    EXPECT_GT(after.b, after.r + 40);
    EXPECT_GT(std::abs(after.r - before.r) + std::abs(after.g - before.g) + std::abs(after.b - before.b), 60)
        << "before " << before.r << " " << before.g << " " << before.b << ", after " << after.r << " " << after.g
        << " " << after.b;
}

} // namespace
} // namespace Velto
