#include "PlayerRun.h"
#include "Support/TestPaths.h"

#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
    {47, "lifted outside: released", false, "fire", 1, "weapon1", "weapon2-pressed", false, true, "toggle-weapon0"},
    {49, "pressed again", true, "fire-pressed", 1, "weapon1", "weapon2-pressed", false, true, "toggle-weapon0"},
    {51, "another finger lifted elsewhere: still held", true, "fire-pressed", 1, "weapon1", "weapon2-pressed", false,
     true, "toggle-weapon0"},
    {53, "another finger began outside", true, "fire-pressed", 1, "weapon1", "weapon2-pressed", false, true,
     "toggle-weapon0"},
    {55, "and ended inside: still held, its finger is down", true, "fire-pressed", 1, "weapon1", "weapon2-pressed",
     false, true, "toggle-weapon0"},
    {56, "the holding finger lifted elsewhere: released", false, "fire", 1, "weapon1", "weapon2-pressed", false,
     true, "toggle-weapon0"},
    {57, "pressed once more", true, "fire-pressed", 1, "weapon1", "weapon2-pressed", false, true, "toggle-weapon0"},
    {59, "its finger cancelled: released", false, "fire", 1, "weapon1", "weapon2-pressed", false, true,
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
    {183, "the trigger pressed", true, "fire-pressed", 0, "weapon1-pressed", "weapon2", true, false,
     "toggle-weapon0"},
    {187, "a second finger pressed it too", true, "fire-pressed", 0, "weapon1-pressed", "weapon2", true, false,
     "toggle-weapon0"},
    {191, "the second lifted inside: the first still holds it", true, "fire-pressed", 0, "weapon1-pressed",
     "weapon2", true, false, "toggle-weapon0"},
    {196, "held to the first finger's lift", true, "fire-pressed", 0, "weapon1-pressed", "weapon2", true, false,
     "toggle-weapon0"},
    {197, "the first lifted: released", false, "fire", 0, "weapon1-pressed", "weapon2", true, false,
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

// What the weapon's buttons show and start after one frame of the buttons
// level (the probe's "weapon frame" lines).
struct WeaponButtonFrame {
    std::string model;   // the model's playing clips, "+"-joined, or "none"
    int special1 = -1;
    int special2 = -1;
    std::string image1;
    std::string image2;
    std::string reload;
    bool reloading = false;
    int ammo = -1;
    std::string board;
};

std::map<int, WeaponButtonFrame> WeaponButtonFrames(const std::string& log)
{
    const std::regex line("(\\d+) model (\\S+) specials (\\d+) (\\d+) images (\\S+) (\\S+) reload (\\S+) "
                          "reloading (\\w+) ammo (\\d+) board (\\S+)");
    std::map<int, WeaponButtonFrame> frames;
    for (const std::string& text : ProbeLines(log, "weapon frame ")) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "unread probe line: " << text;
            continue;
        }
        frames[std::stoi(match[1])] = {match[2], std::stoi(match[3]), std::stoi(match[4]), match[5], match[6],
                                       match[7], match[8] == "True", std::stoi(match[9]), match[10]};
    }
    return frames;
}

struct WeaponButtonRow {
    int frame;
    const char* what;
    const char* model;
    int special1;
    int special2;
    const char* image1;
    const char* image2;
    const char* reload;
    bool reloading;
    int ammo;
    const char* board;
};

// The player model idles until a press cross-fades it to the shot, and idles
// again once the shot has played out; the trigger's held frames fired three
// shots before these rows.
const WeaponButtonRow kWeaponButtonRows[] = {
    {42, "at rest: the model idles", "idle", 3, 3, "special1", "special2", "reload", false, 20, "scores"},
    {43, "the trigger pressed: the idle cross-fades to the shot", "idle+shoot", 3, 3, "special1",
     "special2", "reload", false, 20, "scores"},
    {102, "before the first special button", "idle", 3, 3, "special1", "special2", "reload", false, 17,
     "scores"},
    {103, "the first special button: one launched, its pressed image, the cross-fade to the shot",
     "idle+shoot", 2, 3, "special1-pressed", "special2", "reload", false, 17, "scores"},
    {104, "released", "idle+shoot", 2, 3, "special1", "special2", "reload", false, 17, "scores"},
    {109, "pressed again while the shot plays: launched, no cross-fade", "shoot", 1, 3, "special1-pressed",
     "special2", "reload", false, 17, "scores"},
    {115, "the third press empties the stock", "shoot", 0, 3, "special1-pressed", "special2", "reload", false,
     17, "scores"},
    {116, "its release finds the stock empty: no touch read, the pressed image stays", "shoot", 0, 3,
     "special1-pressed", "special2", "reload", false, 17, "scores"},
    {121, "a press on the empty button: nothing launched, no cross-fade", "idle", 0, 3, "special1-pressed",
     "special2", "reload", false, 17, "scores"},
    {127, "two fingers on the second special button: two launches", "idle+shoot", 0, 1,
     "special1-pressed", "special2-pressed", "reload", false, 17, "scores"},
    {128, "both released", "idle+shoot", 0, 1, "special1-pressed", "special2", "reload", false, 17,
     "scores"},
    {133, "the reload button: the reload runs", "shoot", 0, 1, "special1-pressed", "special2",
     "reload-pressed", true, 17, "scores"},
    {134, "released: the reload runs on", "shoot", 0, 1, "special1-pressed", "special2", "reload", true, 17,
     "scores"},
    {143, "the leaderboard button pressed", "idle", 0, 1, "special1-pressed", "special2", "reload", true, 17,
     "scores-pressed"},
    {144, "released: the leaderboard view opens", "idle", 0, 1, "special1-pressed", "special2", "reload", true,
     17, "scores"},
    {177, "a frame before the reload's 1.5 s", "idle", 0, 1, "special1-pressed", "special2", "reload", true,
     17, "scores"},
    {178, "the clip full", "idle", 0, 1, "special1-pressed", "special2", "reload", false, 20, "scores"},
};

TEST(TouchLevelTests, TheSpecialReloadAndLeaderboardButtonsKeepTheirRules)
{
    const std::map<int, WeaponButtonFrame> frames = WeaponButtonFrames(ButtonsLog());
    for (const WeaponButtonRow& row : kWeaponButtonRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const auto found = frames.find(row.frame);
        ASSERT_NE(found, frames.end());
        const WeaponButtonFrame& frame = found->second;
        EXPECT_EQ(frame.model, row.model);
        EXPECT_EQ(frame.special1, row.special1);
        EXPECT_EQ(frame.special2, row.special2);
        EXPECT_EQ(frame.image1, row.image1);
        EXPECT_EQ(frame.image2, row.image2);
        EXPECT_EQ(frame.reload, row.reload);
        EXPECT_EQ(frame.reloading, row.reloading);
        EXPECT_EQ(frame.ammo, row.ammo);
        EXPECT_EQ(frame.board, row.board);
    }
    // The level's leaderboard service logged the player in to the local
    // services at its start; the release opened the view once.
    const std::string& log = ButtonsLog();
    const std::string view = "Game services: leaderboard view (time scope 2)";
    const size_t opened = log.find(view);
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_EQ(log.find(view, opened + 1), std::string::npos);
    EXPECT_GT(opened, log.find("TouchProbe: weapon frame 143 "));
    EXPECT_LT(opened, log.find("TouchProbe: weapon frame 144 "));
}

// ---- The game's levels ----

// One level change of the flow probe's log.
struct LevelChange {
    std::string name;
    int index = -1;
    double time = 0.0;
    int frame = -1;   // the level's first frame
};

std::vector<LevelChange> LevelChanges(const std::string& log)
{
    const std::regex line("(\\S+) index (\\d+) frame (\\d+) time ([\\d.]+)");
    std::vector<LevelChange> changes;
    for (const std::string& text : ProbeLines(log, "level ")) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "unread probe line: " << text;
            continue;
        }
        changes.push_back({match[1], std::stoi(match[2]), std::stod(match[4]), std::stoi(match[3])});
    }
    return changes;
}

// The names of the levels a run went through, in order.
std::vector<std::string> LevelNamesOf(const std::vector<LevelChange>& changes)
{
    std::vector<std::string> names;
    for (const LevelChange& change : changes)
        names.push_back(change.name);
    return names;
}

// A game lost and the next one begun: the start-up level, the menu, stage 1,
// the game-over level, the menu and stage 1 again.
const std::vector<std::string> kNextGameLevels = {"startup", "menu", "stage1", "gameover", "menu", "stage1"};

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

    // The leaderboard button opened the view once.
    const std::string view = "Game services: leaderboard view (time scope 2)";
    ASSERT_NE(run.output.find(view), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(view, run.output.find(view) + 1), std::string::npos);
}

// The banner rotator is kept across level loads once: every level of the
// flow, the menu after the game over too, has one.
TEST(TouchLevelTests, EveryMenuVisitKeepsOneBanner)
{
    const PlayerRun& run = TheFlowRun().run;
    const std::vector<std::string> banners = ProbeLines(run.output, "banners ");
    ASSERT_EQ(banners.size(), std::size(kFlowRows)) << run.output;
    for (size_t i = 0; i < banners.size(); ++i) {
        SCOPED_TRACE(kFlowRows[i].level);
        EXPECT_EQ(banners[i], std::string(i == 0 ? "0" : "1") + " in " + kFlowRows[i].level);
    }
}

// The impact grenade thrown in the flow's stage goes off 1.2 s later; its
// explosion is not removed before its effect has played out (its blast
// damage waits as long as the effect): here the level's end takes it.
TEST(TouchLevelTests, TheGrenadesExplosionOutlivesItsEffect)
{
    const PlayerRun& run = TheFlowRun().run;
    const std::vector<std::string> made = ProbeLines(run.output, "blast made frame ");
    ASSERT_EQ(made.size(), 1u) << run.output;
    EXPECT_NEAR(std::stoi(made[0]), 248 + 36, 2);
    const std::vector<std::string> gone = ProbeLines(run.output, "blast gone ");
    ASSERT_EQ(gone.size(), 1u) << run.output;
    const std::regex line("(with its level )?after ([\\d.]+) s");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(gone[0], match, line)) << gone[0];
    EXPECT_TRUE(match[1].matched) << "removed before the level ended: " << gone[0];
    EXPECT_GT(std::stod(match[2]), 4.0);
}

// What a playing level's fire controls show and do after a frame (the flow
// probe's "fire" lines).
struct FireFrame {
    std::string button;   // the fire button: "shown" or "hidden"
    std::string aim;      // the aim stick: "shown" or "hidden"
    bool held = false;
    bool firing = false;
    int ammo = -1;
    bool reloading = false;
    std::string model;   // the player model's playing clips, "+"-joined, or "none"
    bool over = false;      // the game is over
    bool cleared = false;   // the stage is cleared
    std::string pose;       // the player model's local place and angles
    double time = 0.0;      // game time
    bool paused = false;    // the pause window is open
    int health = -1;
    int score = -1;
    int weapon = -1;
    std::string specials;   // the two special counts, "S1,S2"
    int enemies = -1;       // living enemies
    std::string places;     // the sum of their places, "X,Z"
    int dead = -1;          // fallen enemies
    std::string kills;      // the stage's kills and target, "K / T", as the HUD shows them
};

std::map<int, FireFrame> FireFrames(const std::string& log)
{
    const std::regex line("(\\d+) button (\\w+) aim (\\w+) held (\\w+) firing (\\w+) ammo (\\d+) reloading (\\w+) "
                          "model (\\S+) over (\\w+) cleared (\\w+) pose (\\S+) time ([\\d.]+) paused (\\w+) "
                          "health (-?\\d+) score (\\d+) weapon (\\d+) specials (\\S+) enemies (\\d+) at (\\S+) "
                          "dead (\\d+) kills (\\d+ / \\d+)");
    std::map<int, FireFrame> frames;
    for (const std::string& text : ProbeLines(log, "fire frame ")) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "unread probe line: " << text;
            continue;
        }
        FireFrame& frame = frames[std::stoi(match[1])];
        frame.button = match[2];
        frame.aim = match[3];
        frame.held = match[4] == "True";
        frame.firing = match[5] == "True";
        frame.ammo = std::stoi(match[6]);
        frame.reloading = match[7] == "True";
        frame.model = match[8];
        frame.over = match[9] == "True";
        frame.cleared = match[10] == "True";
        frame.pose = match[11];
        frame.time = std::stod(match[12]);
        frame.paused = match[13] == "True";
        frame.health = std::stoi(match[14]);
        frame.score = std::stoi(match[15]);
        frame.weapon = std::stoi(match[16]);
        frame.specials = match[17];
        frame.enemies = std::stoi(match[18]);
        frame.places = match[19];
        frame.dead = std::stoi(match[20]);
        frame.kills = match[21];
    }
    return frames;
}

// Stage 1 of the flow, in the stick fire mode that the fire-mode window
// chose: a finger holds the aim stick from script frame 215 to 240 (player
// frames 218 to 243), and the stick control cross-fades the player model to
// the shot, which plays once, and the idle follows it while the stick is
// still held; the impact grenade's button is pressed at 245 (its press
// cross-fades the idle to the shot, until the stick control takes it back to
// the idle) and the reload button at 250.
struct StickFireRow {
    int frame;
    const char* what;
    bool held;
    bool firing;
    int ammo;
    bool reloading;
    const char* model;
};

const StickFireRow kStickFireRows[] = {
    {205, "the stage's first frame: the aim stick free, the clip full, the model idle", false, false, 20, false,
     "idle"},
    {218, "no finger yet", false, false, 20, false, "idle"},
    {220, "the finger holds the aim stick: the weapon fires, the idle cross-fades to the shot", true, true, 20,
     false, "idle+shoot"},
    {223, "the first shot", true, true, 19, false, "idle+shoot"},
    {236, "the shot's last frame", true, true, 16, false, "shoot"},
    {237, "the shot played out: the idle, the stick still held", true, true, 16, false, "idle"},
    {243, "still held: a shot every fourth frame, no second shot clip", true, true, 14, false, "idle"},
    {244, "lifted: no longer firing", false, false, 14, false, "idle"},
    {248, "the grenade's button: the idle cross-fades to the shot", false, false, 14, false, "idle+shoot"},
    {253, "the reload button: the reload runs", false, false, 14, true, "idle+shoot"},
    {256, "the stick control cross-fades the shot back to the idle", false, false, 14, true, "idle+shoot"},
    {265, "the clip keeps what is left until the reload ends", false, false, 14, true, "idle+shoot"},
    {267, "idle again", false, false, 14, true, "idle"},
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
        EXPECT_EQ(found->second.reloading, row.reloading);
        EXPECT_EQ(found->second.model, row.model);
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

// The flow bundle played with a touch script of this folder (or one at an
// absolute path) from a preferences file holding the entries (none at all: a
// fresh install); the preferences file after the run in outPrefs, the game
// services' scores file beside it in outScores when asked for.
PlayerRun PlayFlow(const std::string& entries, const std::string& touches, int frames, std::string& outPrefs,
                   std::string* outScores = nullptr)
{
    TemporaryDirectory home;
    if (!entries.empty()) {
        fs::create_directories(home.Path() + "/velto");
        std::ofstream(home.Path() + "/velto/velto-player.prefs") << "VeltoPlayerPrefs 1\n" << entries;
    }
    std::vector<std::string> arguments = {"--fast", "--fixed-fps", "30", "--seed", "7", "--frames",
                                          std::to_string(frames)};
    if (!touches.empty()) {
        arguments.push_back("--touch-script");
        arguments.push_back(fs::path(touches).is_absolute() ? touches : VELTO_TOUCH_SOURCES + "/" + touches);
    }
    arguments.push_back(VELTO_TOUCH_FLOW_BUNDLE);
    PlayerRun run = RunPlayer(arguments, "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
    outPrefs = ReadText(home.Path() + "/velto/velto-player.prefs");
    if (outScores != nullptr)
        *outScores = ReadText(home.Path() + "/velto/velto-player.prefs.scores");
    return run;
}

// The menu's continue and play buttons with no stage saved, or a saved
// stage that is none (0, negative, not a number): each starts stage 1, a
// second after its touch, and writes that stage 1 was not drawn at random.
struct SavedStageRow {
    const char* what;
    const char* entries;   // of the preferences file; empty: no file at all
    const char* touches;
};

const SavedStageRow kSavedStageRows[] = {
    {"continue on a fresh install", "", "continue-touches.txt"},
    {"continue with progress and no stage", "i progress 1\n", "continue-touches.txt"},
    {"continue with stage 0", "i progress 1\ni stage 0\n", "continue-touches.txt"},
    {"continue with stage -3", "i progress 1\ni stage -3\n", "continue-touches.txt"},
    {"continue with a stage that is no number", "i progress 1\ns stage x\n", "continue-touches.txt"},
    {"play with progress and no stage", "i progress 1\n", "play-touches.txt"},
    {"play with stage 0", "i progress 1\ni stage 0\n", "play-touches.txt"},
    {"play with stage -3", "i progress 1\ni stage -3\n", "play-touches.txt"},
    {"play with a stage that is no number", "i progress 1\ns stage x\n", "play-touches.txt"},
};

TEST(TouchLevelTests, ContinueAndPlayStartStageOneWithoutASavedStage)
{
    for (const SavedStageRow& row : kSavedStageRows) {
        SCOPED_TRACE(row.what);
        std::string prefs;
        const PlayerRun run = PlayFlow(row.entries, row.touches, 160, prefs);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("couldn't be loaded"), std::string::npos) << run.output;
        const std::vector<LevelChange> changes = LevelChanges(run.output);
        ASSERT_EQ(changes.size(), 3u) << run.output;
        EXPECT_EQ(changes[1].name, "menu");
        EXPECT_EQ(changes[2].name, "stage1");
        EXPECT_EQ(changes[2].index, 10);
        // Continue loads a second after its press (script frame 110), play a
        // second after its release (111); a frame more for the load.
        const double touched = std::string(row.touches) == "play-touches.txt" ? 111.0 : 110.0;
        EXPECT_NEAR(changes[2].time, touched / 30.0 + 1.0, 3.0 / 30.0);
        EXPECT_NE(prefs.find("i random\\sstage 0\n"), std::string::npos) << prefs;
    }
}

// What the menu's play and continue buttons disable while the stage they
// load comes in: the images (GUITexture) and texts (GUIText) of the page,
// never the buttons' click sounds, though each button object has an audio
// source and its script beside its image. The play button hides the whole
// page, the continue button the two buttons and the title.
struct MenuHiddenItemsRow {
    const char* button;
    const char* items;
};

const MenuHiddenItemsRow kMenuHiddenItemsRows[] = {
    {"play",
     "Play Button:GUITexture,Continue Button:GUITexture,Scores Button:GUITexture,Options Button:GUITexture,"
     "Reset Button:GUITexture,Help Button:GUITexture,Skins Button:GUITexture,Title:GUIText,Footer:GUIText,"
     "Backdrop:GUITexture"},
    {"continue", "Play Button:GUITexture,Continue Button:GUITexture,Title:GUIText"},
};

TEST(TouchLevelTests, ThePlayAndContinueButtonsHideTheMenusImagesNotItsSounds)
{
    std::string prefs;
    const PlayerRun run = PlayFlow("i progress 1\ni stage 1\n", "", 100, prefs);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const MenuHiddenItemsRow& row : kMenuHiddenItemsRows) {
        SCOPED_TRACE(row.button);
        const std::vector<std::string> lines = ProbeLines(run.output, std::string("menu ") + row.button + " hides ");
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_EQ(lines[0], row.items);
    }
}

// A game over in mid-reload (reload-touches.txt): stage 1 in the stick fire
// mode, the reload button pressed 1.3 s before the game-over level loads, so
// that the load ends the reload before it could clear its flag; back to the
// menu and on to stage 1 again, whose start clears the flag: the aim stick
// fires there.
TEST(TouchLevelTests, AfterAGameOverInMidReloadTheStickFiresInTheNextGame)
{
    std::string prefs;
    const PlayerRun run = PlayFlow(
        "i progress 1\ni stage 1\ni ammo 20\ni kills\\starget 20\ni special1 3\ni special2 3\ni fire\\smode 1\n",
        "reload-touches.txt", 480, prefs);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::vector<LevelChange> changes = LevelChanges(run.output);
    ASSERT_EQ(LevelNamesOf(changes), kNextGameLevels) << run.output;
    const std::vector<std::string> flags = ProbeLines(run.output, "flags ");
    ASSERT_EQ(flags.size(), kNextGameLevels.size());
    EXPECT_EQ(flags[3], "reloading True firing False") << "the game-over level came in mid-reload";
    EXPECT_EQ(flags[4], "reloading True firing False") << "and the menu after it";
    EXPECT_EQ(flags[5], "reloading False firing False") << "the stage's start cleared the flag";

    // The finger holds the aim stick from script frame 440 to 460.
    const std::map<int, FireFrame> frames = FireFrames(run.output);
    const int second = static_cast<int>(std::lround(changes[5].time * 30.0)) - 4;
    int shots = 0;
    for (const auto& [frame, fire] : frames) {
        if (frame < 445 || frame > 463)
            continue;
        SCOPED_TRACE(frame);
        EXPECT_GT(frame, second);
        EXPECT_TRUE(fire.held);
        EXPECT_TRUE(fire.firing);
        EXPECT_FALSE(fire.reloading);
        shots = 20 - fire.ammo;
    }
    EXPECT_EQ(shots, 4) << "a shot every fourth frame";
}

// The shots fired in the frames after `from` up to `to`: what the clip lost
// from one frame to the next (a reload's refill is no shot).
int ShotsAfter(const std::map<int, FireFrame>& frames, int from, int to)
{
    int shots = 0;
    for (auto at = frames.upper_bound(from); at != frames.end() && at->first <= to; ++at) {
        const auto previous = frames.find(at->first - 1);
        if (previous != frames.end() && at->second.ammo < previous->second.ammo)
            shots += previous->second.ammo - at->second.ammo;
    }
    return shots;
}

// The stage's kills of a frame (the first number of its "K / T").
std::string KillsOf(const FireFrame& frame)
{
    return frame.kills.substr(0, frame.kills.find(' '));
}

// The last frame of a playing level that began at frame `from` (up to the
// next level's first frame `to`).
const FireFrame& LastFrameBefore(const std::map<int, FireFrame>& frames, int from, int to)
{
    auto at = frames.lower_bound(to);
    EXPECT_NE(at, frames.begin());
    --at;
    EXPECT_GE(at->first, from);
    return at->second;
}

// A death with the trigger held (death-fire-touches.txt), played in each fire
// mode from saved progress at stage 1, one kill short of its target (1): the
// trigger (the fire button, or the aim stick in its place) is held from
// script frame 170 through the death (the probe strikes the player down 2 s
// into the stage and puts an enemy 4 m ahead of the gun) and lifted 0.2 s
// later, at script frame 207 (read in player frame 210). The runs are made
// once per test process, in each mode, and read by the tests below.
struct PlayedFlow {
    PlayerRun run;
    std::string prefs;   // the preferences file after the run
};

// The flow played from saved progress at stage 1 with the preferences'
// further entries and the fire mode, with the touches, for 480 frames: once
// per test process and fire mode, kept in runs.
const PlayedFlow& PlayStageOnce(std::map<int, PlayedFlow>& runs, int fireMode, const std::string& entries,
                                const std::string& touches)
{
    const auto found = runs.find(fireMode);
    if (found != runs.end())
        return found->second;
    PlayedFlow& made = runs[fireMode];
    made.run = PlayFlow("i progress 1\ni stage 1\ni ammo 20\ni special1 3\ni special2 3\n" + entries +
                            "i fire\\smode " + std::to_string(fireMode) + "\n",
                        touches, 480, made.prefs);
    return made;
}

const PlayedFlow& TheDeathFireRun(int fireMode)
{
    static std::map<int, PlayedFlow> runs;
    return PlayStageOnce(runs, fireMode, "i kills\\starget 1\ni probefoe 1\n", "death-fire-touches.txt");
}

struct FireModeRow {
    const char* what;
    int fireMode;
};

const FireModeRow kFireModeRows[] = {
    {"the fire button", 0},
    {"the aim stick", 1},
};

// No shot follows the lift; the enemy ahead, killed after the death by a shot
// already under way, neither counts nor scores (the HUD's counter, the
// game-over line and the saved score agree) and does not clear the lost
// stage, which saves nothing. The
// reload button pressed while the game is over (script frame 240) reloads;
// the game-over level's button, the menu and continue start stage 1 again
// with the trigger free, and there the trigger held from script frame 440
// to 460 fires until its lift and no longer.
TEST(TouchLevelTests, ATriggerHeldAtTheDeathStopsAtItsLiftAndALostStageIsNotCleared)
{
    for (const FireModeRow& row : kFireModeRows) {
        SCOPED_TRACE(row.what);
        const PlayedFlow& made = TheDeathFireRun(row.fireMode);
        const PlayerRun& run = made.run;
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        const std::vector<LevelChange> changes = LevelChanges(run.output);
        ASSERT_EQ(LevelNamesOf(changes), kNextGameLevels) << run.output;

        const std::map<int, FireFrame> frames = FireFrames(run.output);
        int death = -1;
        for (const auto& [frame, fire] : frames) {
            if (fire.over) {
                death = frame;
                break;
            }
        }
        ASSERT_GT(death, changes[2].frame);
        ASSERT_LT(death, 210) << "the player dies before the lift";
        EXPECT_GT(ShotsAfter(frames, changes[2].frame, death), 0) << "the held trigger fired before the death";
        EXPECT_EQ(ShotsAfter(frames, 210, changes[3].frame), 0) << "shots after the lift";

        // The enemy fell after the death: the kill belongs to no game. The
        // stage is lost, neither shown cleared nor saved as cleared.
        const std::regex gameOverLine("Game over at stage 1: 0 kills, score (\\d+)");
        std::smatch gameOver;
        ASSERT_TRUE(std::regex_search(run.output, gameOver, gameOverLine)) << run.output;
        const int finalScore = std::stoi(gameOver[1]);
        EXPECT_EQ(run.output.find("Kill ", gameOver.position(0)), std::string::npos) << "a kill after the death";
        ASSERT_EQ(frames.count(death), 1u);
        EXPECT_EQ(frames.at(death).dead, 0) << "an enemy fell before the death";
        int fallen = 0;
        for (auto at = frames.find(death); at != frames.end() && at->first < changes[3].frame; ++at) {
            SCOPED_TRACE(at->first);
            fallen = std::max(fallen, at->second.dead);
            EXPECT_EQ(at->second.kills, "0 / 1");
            EXPECT_EQ(at->second.score, finalScore);
        }
        EXPECT_EQ(fallen, 1) << "the enemy ahead did not fall after the death";
        EXPECT_NE(made.prefs.find("i score " + std::to_string(finalScore) + "\n"), std::string::npos) << made.prefs;
        EXPECT_EQ(run.output.find("Stage 1 cleared"), std::string::npos);
        int clearedFrames = 0;
        for (const auto& [frame, fire] : frames)
            clearedFrames += fire.cleared ? 1 : 0;
        EXPECT_EQ(clearedFrames, 0) << "frames with the stage cleared";
        EXPECT_NE(made.prefs.find("i stage 1\n"), std::string::npos) << made.prefs;
        EXPECT_NE(made.prefs.find("i kills\\starget 1\n"), std::string::npos) << made.prefs;

        // The reload, started while the game is over, filled the clip.
        ASSERT_EQ(frames.count(250), 1u);
        EXPECT_TRUE(frames.at(250).reloading);
        ASSERT_EQ(frames.count(300), 1u);
        EXPECT_FALSE(frames.at(300).reloading);
        EXPECT_EQ(frames.at(300).ammo, 20);

        // Stage 1 again: the trigger free at its start, firing while held
        // and not after its lift (read in player frame 463), up to the
        // probe's end of the run (frame 480).
        const std::vector<std::string> flags = ProbeLines(run.output, "flags ");
        ASSERT_EQ(flags.size(), kNextGameLevels.size());
        EXPECT_EQ(flags[5], "reloading False firing False");
        EXPECT_EQ(ShotsAfter(frames, changes[5].frame, 443), 0) << "shots before the press";
        EXPECT_GT(ShotsAfter(frames, 443, 463), 0) << "no shot while held";
        EXPECT_EQ(ShotsAfter(frames, 463, 480), 0) << "shots after the lift";
    }
}

// The stage's pause (pause-touches.txt), played once per test process in
// each fire mode from saved progress at stage 1, with the probe's blow held
// off past the run's end. The trigger pressed, slid to mid-screen and lifted
// there (read in player frame 183) stops firing. The trigger held into the
// pause (its button tapped at script frame 300) lets go as the pause begins;
// while the window is open game time stands, and the trigger pressed and
// held, the reload, weapon, grenade and toggle buttons and a drag over the
// move stick's place change nothing. Resume (script frame 371) goes on from
// the pause's state: one frame of game time later, with the same health,
// ammunition and enemies, and the trigger free until pressed again (script
// frames 400 to 420). Paused again, quit loads the menu and leaves the saved
// stage and score as they were.
const PlayedFlow& ThePauseRun(int fireMode)
{
    static std::map<int, PlayedFlow> runs;
    return PlayStageOnce(runs, fireMode, "i kills\\starget 20\ni probedeathdelay 600000\n", "pause-touches.txt");
}

TEST(TouchLevelTests, APausedStageStandsStillTakesNoTouchAndGoesOnWhereItStopped)
{
    for (const FireModeRow& row : kFireModeRows) {
        SCOPED_TRACE(row.what);
        const PlayedFlow& made = ThePauseRun(row.fireMode);
        const PlayerRun& run = made.run;
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        const std::vector<LevelChange> changes = LevelChanges(run.output);
        const std::vector<std::string> levels = {"startup", "menu", "stage1", "menu"};
        ASSERT_EQ(LevelNamesOf(changes), levels) << run.output;
        EXPECT_NEAR(changes[3].frame, 461, 3) << "the quit button's load";
        const std::map<int, FireFrame> frames = FireFrames(run.output);

        // The trigger lifted away from its button stops at the lift.
        EXPECT_GT(ShotsAfter(frames, 172, 183), 0) << "the trigger did not fire while held";
        EXPECT_EQ(ShotsAfter(frames, 186, 273), 0) << "shots after the lift";

        // The pause: from the frame that reads the tap to the resume.
        int pausedFrom = -1;
        int resumedAt = -1;
        for (const auto& [frame, fire] : frames) {
            if (pausedFrom < 0 && fire.paused)
                pausedFrom = frame;
            else if (pausedFrom >= 0 && resumedAt < 0 && !fire.paused)
                resumedAt = frame;
        }
        ASSERT_GE(pausedFrom, 303);
        ASSERT_LE(pausedFrom, 304);
        ASSERT_GE(resumedAt, 374);
        ASSERT_LE(resumedAt, 376);
        EXPECT_GT(ShotsAfter(frames, 273, pausedFrom), 0) << "the trigger did not fire before the pause";
        // The pause's second frame: in its first, the physics' fixed steps
        // still catch up with the game time the pause stopped at.
        const FireFrame& still = frames.at(pausedFrom + 2);
        EXPECT_GT(still.enemies, 0) << "no enemy on the field at the pause";
        EXPECT_FALSE(still.firing);
        EXPECT_FALSE(still.held);
        for (int frame = pausedFrom + 2; frame < resumedAt; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_EQ(frames.count(frame), 1u);
            const FireFrame& fire = frames.at(frame);
            EXPECT_EQ(fire.time, still.time) << "game time moved";
            EXPECT_FALSE(fire.firing);
            EXPECT_FALSE(fire.held);
            EXPECT_EQ(fire.ammo, still.ammo);
            EXPECT_FALSE(fire.reloading);
            EXPECT_EQ(fire.weapon, still.weapon);
            EXPECT_EQ(fire.specials, still.specials);
            EXPECT_EQ(fire.health, still.health);
            EXPECT_EQ(fire.enemies, still.enemies);
            EXPECT_EQ(fire.places, still.places);
            EXPECT_EQ(fire.pose, still.pose);
        }
        EXPECT_EQ(still.specials, "3,3");

        // The resume goes on where the pause began: the frame that reads it
        // holds the pause's state, and game time moves on in the next by one
        // frame's period.
        const FireFrame& resumed = frames.at(resumedAt);
        EXPECT_EQ(resumed.time, still.time);
        EXPECT_EQ(resumed.health, still.health);
        EXPECT_EQ(resumed.ammo, still.ammo);
        EXPECT_EQ(resumed.enemies, still.enemies);
        EXPECT_EQ(resumed.places, still.places);
        ASSERT_EQ(frames.count(resumedAt + 5), 1u);
        EXPECT_NEAR(frames.at(resumedAt + 1).time - still.time, 1.0 / 30.0, 1e-3);
        EXPECT_NE(frames.at(resumedAt + 5).places, still.places) << "the enemies stand still after the resume";
        EXPECT_EQ(ShotsAfter(frames, pausedFrom, 403), 0) << "the trigger fired after the resume unpressed";
        EXPECT_GT(ShotsAfter(frames, 403, 423), 0) << "the trigger pressed again did not fire";
        EXPECT_EQ(ShotsAfter(frames, 426, changes[3].frame), 0) << "shots after its lift";

        // Quit leaves what is saved as it was: no clear, no death. The
        // stage's kills join the running total.
        const FireFrame& last = frames.rbegin()->second;
        EXPECT_FALSE(last.over);
        EXPECT_FALSE(last.cleared);
        EXPECT_NE(made.prefs.find("i stage 1\n"), std::string::npos) << made.prefs;
        EXPECT_NE(made.prefs.find("i kills\\starget 20\n"), std::string::npos) << made.prefs;
        EXPECT_NE(made.prefs.find("i score " + std::to_string(last.score) + "\n"), std::string::npos) << made.prefs;
        EXPECT_NE(made.prefs.find("i total\\skills " + KillsOf(last) + "\n"), std::string::npos) << made.prefs;
        EXPECT_EQ(run.output.find("Game over at stage"), std::string::npos);
    }
}

// A blow that would kill the player after the stage is cleared
// (clear-death-touches.txt), from saved progress at stage 1 with a kill target
// of 1: the fire button kills the enemy the probe puts ahead of the gun,
// which clears the stage, and the probe strikes the player down a while
// later, during the stage-cleared message (3.5 s), or after the stage-clear
// screen came (2.5 s more). The stage is won at its clear: the blow changes
// nothing, there is no game over, and the next stage is saved and loaded 6 s
// after the clear.
struct ClearedHitRow {
    const char* what;
    int delayMs;   // from the clear to the blow
};

const ClearedHitRow kClearedHitRows[] = {
    {"0.5 s after the clear", 500},
    {"2 s after the clear", 2000},
    {"4 s after the clear, the stage-clear screen shown", 4000},
};

TEST(TouchLevelTests, ABlowAfterTheStageIsClearedEndsNothing)
{
    for (const ClearedHitRow& row : kClearedHitRows) {
        SCOPED_TRACE(row.what);
        std::string prefs;
        const PlayerRun run = PlayFlow("i progress 1\ni stage 1\ni ammo 20\ni kills\\starget 1\ni special1 3\n"
                                       "i special2 3\ni probefoe 1\ni probeclearedhit " +
                                           std::to_string(row.delayMs) + "\ni fire\\smode 0\n",
                                       "clear-death-touches.txt", 440, prefs);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        const std::vector<LevelChange> changes = LevelChanges(run.output);
        const std::vector<std::string> levels = {"startup", "menu", "stage1", "nextstage", "stage2"};
        ASSERT_EQ(LevelNamesOf(changes), levels) << run.output;

        const std::vector<std::string> cleared = ProbeLines(run.output, "cleared frame ");
        ASSERT_EQ(cleared.size(), 1u) << run.output;
        const int clearedFrame = std::stoi(cleared[0]);
        const std::vector<std::string> struck = ProbeLines(run.output, "struck frame ");
        ASSERT_EQ(struck.size(), 1u) << run.output;
        const std::regex blow("(\\d+) health (\\d+) to (\\d+) over (\\w+)");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(struck[0], match, blow)) << struck[0];
        EXPECT_NEAR(std::stoi(match[1]) - clearedFrame, row.delayMs * 30 / 1000, 1);
        EXPECT_EQ(match[3], match[2]) << "the blow took health";
        EXPECT_EQ(match[4], "False") << "the blow ended the game";

        // One outcome: the stage cleared, never the game over.
        EXPECT_EQ(run.output.find("Game over at stage"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Stage 1 cleared"), std::string::npos) << run.output;
        const std::map<int, FireFrame> frames = FireFrames(run.output);
        for (const auto& [frame, fire] : frames) {
            SCOPED_TRACE(frame);
            EXPECT_FALSE(fire.over);
        }
        EXPECT_NEAR(changes[3].frame - clearedFrame, 6 * 30, 2) << "the next stage 6 s after the clear";
        EXPECT_NE(prefs.find("i stage 2\n"), std::string::npos) << prefs;
        EXPECT_NE(prefs.find("i kills\\starget 3\n"), std::string::npos) << prefs;
    }
}

// A pause during a stage's last wait (wait-pause-touches.txt) holds it: the
// level that ends the wait comes as long after its start as without the
// pause, in game time, and that many frames later plus the paused ones. The
// wait of a clear (kill target 1, the enemy ahead killed) loads the
// next-stage level 6 s after the clear; the wait of a game over (the probe's
// blow 2 s into the stage) loads the game-over level 5 s after the death.
struct WaitPauseRow {
    const char* what;
    const char* entries;
    const char* level;   // the level the wait ends in
    double wait;         // seconds of game time
};

const WaitPauseRow kWaitPauseRows[] = {
    {"the clear's wait", "i kills\\starget 1\ni probefoe 1\ni probeclearedhit 500\n", "nextstage", 6.0},
    {"the game over's wait", "i kills\\starget 20\n", "gameover", 5.0},
};

TEST(TouchLevelTests, APauseHoldsTheWaitOfAClearOrAGameOver)
{
    for (const WaitPauseRow& row : kWaitPauseRows) {
        SCOPED_TRACE(row.what);
        std::string prefs;
        const PlayerRun run = PlayFlow(std::string("i progress 1\ni stage 1\ni ammo 20\ni fire\\smode 0\n") +
                                           row.entries,
                                       "wait-pause-touches.txt", 480, prefs);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        const std::vector<LevelChange> changes = LevelChanges(run.output);
        ASSERT_GE(changes.size(), 4u) << run.output;
        EXPECT_EQ(changes[3].name, row.level);
        const std::map<int, FireFrame> frames = FireFrames(run.output);
        int waitFrom = -1;
        int pausedFrames = 0;
        for (const auto& [frame, fire] : frames) {
            if (waitFrom < 0 && (fire.cleared || fire.over))
                waitFrom = frame;
            pausedFrames += fire.paused ? 1 : 0;
        }
        ASSERT_GT(waitFrom, 0) << "neither a clear nor a death";
        ASSERT_LT(waitFrom, 283) << "the wait began after the pause";
        EXPECT_NEAR(pausedFrames, 60, 2);
        EXPECT_NEAR(changes[3].time - frames.at(waitFrom).time, row.wait, 2.0 / 30.0);
        EXPECT_NEAR(changes[3].frame - waitFrom, row.wait * 30 + pausedFrames, 3);
    }
}

// A quit from the pause during a stage's last wait (pause-quit-touches.txt)
// keeps the stage's outcome, which its target or the death has decided: the
// fire button kills the enemy the probe puts ahead of the gun 2 s into
// stage 1; with a kill target of 1 that clears the stage, otherwise the
// probe strikes the player down 4 s into it. The pause comes during the
// clear's or the game over's wait, and its quit goes to the menu: the clear
// is saved as the wait's end saves it (continue then plays stage 2), or the
// lost game is reported as the game-over level reports it (continue then
// plays stage 1 again). Either way the stage's kills reach the running total
// once.
struct PauseQuitRow {
    const char* what;
    const char* entries;
    const char* next;          // the level continue loads after the quit
    const char* savedStage;    // the stage and target saved after the quit
    const char* savedTarget;
    bool lost;
};

const PauseQuitRow kPauseQuitRows[] = {
    {"the clear's wait", "i kills\\starget 1\ni probedeathdelay 600000\n", "stage2", "2", "3", false},
    {"the game over's wait", "i kills\\starget 20\ni probedeathdelay 4000\n", "stage1", "1", "20", true},
};

TEST(TouchLevelTests, AQuitFromThePauseKeepsTheStagesOutcome)
{
    for (const PauseQuitRow& row : kPauseQuitRows) {
        SCOPED_TRACE(row.what);
        std::string prefs;
        std::string scores;
        const PlayerRun run = PlayFlow(std::string("i progress 1\ni stage 1\ni ammo 20\ni special1 3\n"
                                                   "i special2 3\ni fire\\smode 0\ni probefoe 1\n"
                                                   "i probefoedelay 2000\n") +
                                           row.entries,
                                       "pause-quit-touches.txt", 380, prefs, &scores);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        const std::vector<LevelChange> changes = LevelChanges(run.output);
        const std::vector<std::string> levels = {"startup", "menu", "stage1", "menu", row.next};
        ASSERT_EQ(LevelNamesOf(changes), levels) << run.output;
        EXPECT_NEAR(changes[3].frame, 304, 3) << "the quit button's load";

        // The pause came in the wait: the stage decided, its level not yet
        // left.
        const std::map<int, FireFrame> frames = FireFrames(run.output);
        int pausedInWait = 0;
        for (const auto& [frame, fire] : frames) {
            if (frame < changes[3].frame && fire.paused && (row.lost ? fire.over : fire.cleared))
                ++pausedInWait;
        }
        EXPECT_GT(pausedInWait, 10) << "no pause in the wait";
        const FireFrame& last = LastFrameBefore(frames, changes[2].frame, changes[3].frame);
        EXPECT_NE(KillsOf(last), "0") << "the enemy ahead did not fall";

        EXPECT_NE(prefs.find(std::string("i stage ") + row.savedStage + "\n"), std::string::npos) << prefs;
        EXPECT_NE(prefs.find(std::string("i kills\\starget ") + row.savedTarget + "\n"), std::string::npos) << prefs;
        EXPECT_NE(run.output.find(std::string("Stage ") + row.savedStage + " loaded: " + row.savedTarget +
                                  " kills to clear"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(prefs.find("i total\\skills " + KillsOf(last) + "\n"), std::string::npos) << prefs;
        EXPECT_NE(prefs.find("i score " + std::to_string(last.score) + "\n"), std::string::npos) << prefs;
        if (row.lost) {
            EXPECT_NE(run.output.find("Game over at stage 1: " + KillsOf(last) + " kills, score " +
                                      std::to_string(last.score)),
                      std::string::npos)
                << run.output;
            EXPECT_EQ(scores, "VeltoGameServices 1\nscore velto.shooter.kills " + KillsOf(last) +
                                  "\nscore velto.shooter.score " + std::to_string(last.score) +
                                  "\nscore velto.shooter.stages 0\n");
        } else {
            EXPECT_NE(run.output.find("Stage 1 cleared: score " + std::to_string(last.score)), std::string::npos)
                << run.output;
            EXPECT_NE(prefs.find("i special1 " + last.specials.substr(0, last.specials.find(',')) + "\n"),
                      std::string::npos)
                << prefs;
            EXPECT_EQ(run.output.find("Game over at stage"), std::string::npos);
            EXPECT_EQ(scores.find("score velto.shooter"), std::string::npos) << scores;
        }
    }
}

// The application's end during a clear's wait (clear-death-touches.txt, from
// saved progress at stage 1 with a kill target of 1): the fire button kills
// the enemy the probe puts ahead of the gun 2 s into the stage, which clears
// it, and the run ends 2 s later, before the wait's end would save the
// clear. The clear stays won: the next stage and its target are saved, and
// the stage's kills reach the running total.
TEST(TouchLevelTests, TheApplicationsEndDuringAClearsWaitKeepsTheClear)
{
    std::string prefs;
    const PlayerRun run = PlayFlow("i progress 1\ni stage 1\ni ammo 20\ni kills\\starget 1\ni special1 3\n"
                                   "i special2 3\ni probefoe 1\ni probefoedelay 2000\ni probedeathdelay 600000\n"
                                   "i fire\\smode 0\n",
                                   "clear-death-touches.txt", 270, prefs);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::vector<LevelChange> changes = LevelChanges(run.output);
    const std::vector<std::string> levels = {"startup", "menu", "stage1"};
    ASSERT_EQ(LevelNamesOf(changes), levels) << run.output;
    const std::vector<std::string> cleared = ProbeLines(run.output, "cleared frame ");
    ASSERT_EQ(cleared.size(), 1u) << run.output;
    EXPECT_LT(std::stoi(cleared[0]), 270 - 30) << "the run did not end in the clear's wait";

    const std::map<int, FireFrame> frames = FireFrames(run.output);
    ASSERT_FALSE(frames.empty());
    const FireFrame& last = frames.rbegin()->second;
    EXPECT_TRUE(last.cleared);
    EXPECT_NE(KillsOf(last), "0");
    EXPECT_NE(prefs.find("i stage 2\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("i kills\\starget 3\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("i total\\skills " + KillsOf(last) + "\n"), std::string::npos) << prefs;
}

// A run that clears stage 1 and loses stage 2 (clear-death-touches.txt, from
// saved progress at stage 1 with a kill target of 1): the fire button kills
// the enemy the probe puts ahead of the gun 2 s into stage 1, which clears
// it (the probe's blow 4 s into it comes after the clear and counts
// nothing); in stage 2 the blow ends the game. The game-over level reports
// the kills of both stages in the running total, and one stage cleared.
TEST(TouchLevelTests, TheTotalOfKillsCountsTheClearedStagesAndTheLostOne)
{
    std::string prefs;
    std::string scores;
    const PlayerRun run = PlayFlow("i progress 1\ni stage 1\ni ammo 20\ni kills\\starget 1\ni special1 3\n"
                                   "i special2 3\ni probefoe 1\ni probefoedelay 2000\ni probedeathdelay 4000\n"
                                   "i total\\skills 5\ni fire\\smode 0\ni probeframes 700\n",
                                   "clear-death-touches.txt", 700, prefs, &scores);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::vector<LevelChange> changes = LevelChanges(run.output);
    const std::vector<std::string> levels = {"startup", "menu", "stage1", "nextstage", "stage2", "gameover"};
    ASSERT_EQ(LevelNamesOf(changes), levels) << run.output;

    const std::map<int, FireFrame> frames = FireFrames(run.output);
    const FireFrame& first = LastFrameBefore(frames, changes[2].frame, changes[3].frame);
    const FireFrame& second = LastFrameBefore(frames, changes[4].frame, changes[5].frame);
    EXPECT_TRUE(first.cleared);
    EXPECT_FALSE(first.over);
    EXPECT_TRUE(second.over);
    const int clearedKills = std::stoi(KillsOf(first));
    const int lostKills = std::stoi(KillsOf(second));
    EXPECT_GE(clearedKills, 1);
    EXPECT_NE(run.output.find("Game over at stage 2: " + std::to_string(lostKills) + " kills, score " +
                              std::to_string(second.score)),
              std::string::npos)
        << run.output;
    const std::string total = std::to_string(5 + clearedKills + lostKills);
    EXPECT_NE(prefs.find("i total\\skills " + total + "\n"), std::string::npos) << prefs;
    EXPECT_EQ(scores, "VeltoGameServices 1\nscore velto.shooter.kills " + total + "\nscore velto.shooter.score " +
                          std::to_string(second.score) + "\nscore velto.shooter.stages 1\n");
}

// ---- Taps and the application's end around the end of a stage's wait ----

// A stage decided by the kill of clear-death-touches.txt, from saved progress
// at stage 1: a kill target of 1 clears it (its wait loads the next-stage
// level 6 s later), or the probe strikes the player down 4 s into it with a
// target of 20 (the wait loads the game-over level 5 s after the death).
struct WaitEndRow {
    const char* what;
    const char* entries;
    const char* level;   // the level the wait's end asks for
    bool lost;
};

const WaitEndRow kWaitEndRows[] = {
    {"the clear's wait", "i kills\\starget 1\ni probedeathdelay 600000\n", "nextstage", false},
    {"the game over's wait", "i kills\\starget 20\ni probedeathdelay 4000\n", "gameover", true},
};

std::string WaitEndEntries(const WaitEndRow& row, int frames)
{
    return std::string("i progress 1\ni stage 1\ni ammo 20\ni special1 3\ni special2 3\ni fire\\smode 0\n"
                       "i probefoe 1\ni probefoedelay 2000\ni probeframes ") +
           std::to_string(frames) + "\n" + row.entries;
}

// The row's stage played without a further touch: the frame in which the
// wait's end asks for its level (the frame before that level's first), and
// the stage's last frame.
struct WaitEnd {
    int askedFrame = -1;
    FireFrame last;
};

WaitEnd FindWaitEnd(const WaitEndRow& row)
{
    std::string prefs;
    const PlayerRun run = PlayFlow(WaitEndEntries(row, 420), "clear-death-touches.txt", 420, prefs);
    WaitEnd end;
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<LevelChange> changes = LevelChanges(run.output);
    changes.resize(std::min<size_t>(changes.size(), 4));
    const std::vector<std::string> levels = {"startup", "menu", "stage1", row.level};
    EXPECT_EQ(LevelNamesOf(changes), levels) << run.output;
    if (LevelNamesOf(changes) != levels)
        return end;
    end.askedFrame = changes[3].frame - 1;
    end.last = LastFrameBefore(FireFrames(run.output), changes[2].frame, changes[3].frame);
    EXPECT_NE(KillsOf(end.last), "0") << "the enemy ahead did not fall";
    EXPECT_EQ(end.last.over, row.lost);
    return end;
}

// The two taps on the pause window's buttons (view points).
struct WindowAction {
    const char* what;
    int x;
    int y;
};

const WindowAction kWindowActions[] = {{"quit", 180, 197}, {"resume", 320, 197}};

// A touch script that taps a view point with one finger at a script frame
// (read in player frame + 3).
std::string Tap(int frame, int finger, int x, int y)
{
    std::ostringstream tap;
    tap << frame << ' ' << finger << " began " << x << ' ' << y << '\n'
        << frame + 1 << ' ' << finger << " ended " << x << ' ' << y << '\n';
    return tap.str();
}

// The pause button (view (240, 28)) tapped on each frame from three before
// to three after the one in which a stage's wait ends by asking for the next
// level; 20 frames later the pause window's quit or resume button, then (the
// game over's wait) the game-over level's menu button (view (240, 240)),
// and 80 frames after that the menu's continue button. A tap that came in
// time pauses the old level, whose window's buttons work as ever; a later one
// finds the next level. Either way game time never stays stopped: the
// continue button (or the wait) brings the next stage (stage 2 after the
// clear, stage 1 again after the lost game), whose time goes on.
void SweepThePauseAroundTheWaitsEnd(const WaitEndRow& row)
{
    const WaitEnd end = FindWaitEnd(row);
    ASSERT_GT(end.askedFrame, 0);
    const std::string base = ReadText(VELTO_TOUCH_SOURCES + "/clear-death-touches.txt");
    TemporaryDirectory folder;
    const int frames = end.askedFrame + 230;
    for (const WindowAction& action : kWindowActions) {
        for (int offset = -3; offset <= 3; ++offset) {
            const int tapped = end.askedFrame + offset;   // the player frame that reads the pause's tap
            SCOPED_TRACE(std::string(action.what) + ", the pause read in frame " + std::to_string(tapped) +
                         " (the wait ends in " + std::to_string(end.askedFrame) + ")");
            const int script = tapped - 3;
            std::string touches = base + Tap(script, 2, 240, 28) + Tap(script + 20, 3, action.x, action.y);
            if (row.lost)
                touches += Tap(script + 40, 5, 240, 240);
            touches += Tap(script + 100, 4, 384, 141);
            const std::string path = folder / "touches.txt";
            std::ofstream(path) << touches;

            std::string prefs;
            std::string scores;
            const PlayerRun run = PlayFlow(WaitEndEntries(row, frames), path, frames, prefs, &scores);
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
            const std::vector<LevelChange> changes = LevelChanges(run.output);
            ASSERT_GE(changes.size(), 5u) << run.output;
            const std::map<int, FireFrame> frameLines = FireFrames(run.output);

            // A tap before the wait's end pauses the old level, and its quit
            // leaves it for the menu; one after it finds the next level,
            // which came when it would have without the tap.
            bool pausedInStage = false;
            for (const auto& [frame, fire] : frameLines)
                pausedInStage = pausedInStage || (frame < changes[3].frame && fire.paused);
            if (offset < 0) {
                EXPECT_TRUE(pausedInStage);
                EXPECT_EQ(changes[3].name, std::string(action.what) == "quit" ? "menu" : row.level) << run.output;
            } else if (offset > 0) {
                EXPECT_FALSE(pausedInStage);
                EXPECT_EQ(changes[3].name, row.level);
                EXPECT_EQ(changes[3].frame, end.askedFrame + 1);
            }

            // The next stage plays, and its time goes on.
            const LevelChange& played = changes.back();
            EXPECT_EQ(played.name, row.lost ? "stage1" : "stage2") << run.output;
            if (row.lost)
                EXPECT_NE(changes[changes.size() - 2].name, "stage1") << "stage 1 again, after the game over";
            else
                EXPECT_NE(run.output.find("Stage 2 loaded: 3 kills to clear"), std::string::npos) << run.output;
            const auto last = frameLines.rbegin();
            ASSERT_NE(last, frameLines.rend());
            ASSERT_GE(last->first - played.frame, 40) << "the next stage came too late to watch";
            const auto earlier = frameLines.find(last->first - 30);
            ASSERT_NE(earlier, frameLines.end());
            EXPECT_FALSE(last->second.paused);
            EXPECT_NEAR(last->second.time - earlier->second.time, 1.0, 0.01) << "game time stands still";

            // The lost game is reported once, by the pause's quit or by the
            // game-over level.
            if (row.lost) {
                EXPECT_EQ(scores, "VeltoGameServices 1\nscore velto.shooter.kills " + KillsOf(end.last) +
                                      "\nscore velto.shooter.score " + std::to_string(end.last.score) +
                                      "\nscore velto.shooter.stages 0\n");
            }
        }
    }
}

TEST(TouchLevelTests, APauseTappedAsTheClearsWaitEndsNeverStopsTheGame)
{
    SweepThePauseAroundTheWaitsEnd(kWaitEndRows[0]);
}

TEST(TouchLevelTests, APauseTappedAsTheGameOversWaitEndsNeverStopsTheGame)
{
    SweepThePauseAroundTheWaitsEnd(kWaitEndRows[1]);
}

// The application's end (the probe's quit) on each frame from three before
// to two after the one in which the wait's end asks for the next level keeps
// the stage's outcome: the clear saved, or the lost game reported, from the
// stage level or from the game-over level; the stage's kills reach the
// running total either way.
TEST(TouchLevelTests, TheApplicationsEndAsAWaitEndsKeepsTheStagesOutcome)
{
    for (const WaitEndRow& row : kWaitEndRows) {
        SCOPED_TRACE(row.what);
        const WaitEnd end = FindWaitEnd(row);
        ASSERT_GT(end.askedFrame, 0);
        for (int ending = end.askedFrame - 3; ending <= end.askedFrame + 2; ++ending) {
            SCOPED_TRACE("the application ends in frame " + std::to_string(ending) + " (the wait ends in " +
                         std::to_string(end.askedFrame) + ")");
            std::string prefs;
            std::string scores;
            const PlayerRun run =
                PlayFlow(WaitEndEntries(row, ending), "clear-death-touches.txt", ending + 10, prefs, &scores);
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
            EXPECT_EQ(ProbeLines(run.output, "done").size(), 1u) << run.output;
            EXPECT_NE(prefs.find("i total\\skills " + KillsOf(end.last) + "\n"), std::string::npos) << prefs;
            if (row.lost) {
                EXPECT_EQ(scores, "VeltoGameServices 1\nscore velto.shooter.kills " + KillsOf(end.last) +
                                      "\nscore velto.shooter.score " + std::to_string(end.last.score) +
                                      "\nscore velto.shooter.stages 0\n");
            } else {
                EXPECT_NE(prefs.find("i stage 2\n"), std::string::npos) << prefs;
                EXPECT_NE(prefs.find("i kills\\starget 3\n"), std::string::npos) << prefs;
            }
        }
    }
}

// The player model's clips in the runs of the death with the trigger held:
// in either mode the press (of the fire button, or of the aim stick) cross-
// fades the idle to the shot, which plays once, and the idle follows it while
// the trigger is still held.
struct ModelClipRow {
    int fireMode;
    int frame;
    const char* what;
    const char* clips;
};

const ModelClipRow kModelClipRows[] = {
    {0, 172, "before the press", "idle"},
    {0, 173, "the press cross-fades the idle to the shot", "idle+shoot"},
    {0, 180, "the shot", "shoot"},
    {0, 191, "the shot played out: the idle again", "idle"},
    {0, 204, "the trigger still held before the death: idle", "idle"},
    {0, 443, "the next game's press", "idle+shoot"},
    {0, 461, "its shot played out", "idle"},
    {0, 480, "idle on", "idle"},
    {1, 173, "before the aim stick", "idle"},
    {1, 175, "the aim stick held: the idle cross-fades to the shot", "idle+shoot"},
    {1, 190, "the shot", "shoot"},
    {1, 195, "still held: the idle after the shot, no second shot", "idle"},
    {1, 204, "the aim stick still held before the death: idle", "idle"},
    {1, 463, "the next game's shot played out: the idle", "idle"},
    {1, 480, "idle on, the aim stick free", "idle"},
};

// Frames in which the model must move: its pose changes from each frame to
// the next.
struct ModelMotionRow {
    int fireMode;
    int from;
    int to;
    const char* what;
};

const ModelMotionRow kModelMotionRows[] = {
    {0, 192, 204, "swaying after the shot"},
    {0, 462, 480, "swaying after the next game's shot"},
    {1, 193, 204, "swaying while the aim stick is still held"},
    {1, 464, 480, "swaying on after the next game's shot"},
};

TEST(TouchLevelTests, ThePlayerModelIdlesAgainAfterAShot)
{
    for (const ModelClipRow& row : kModelClipRows) {
        SCOPED_TRACE(std::to_string(row.fireMode) + " " + std::to_string(row.frame) + ": " + row.what);
        const std::map<int, FireFrame> frames = FireFrames(TheDeathFireRun(row.fireMode).run.output);
        const auto found = frames.find(row.frame);
        ASSERT_NE(found, frames.end());
        EXPECT_EQ(found->second.model, row.clips);
    }
    for (const ModelMotionRow& row : kModelMotionRows) {
        SCOPED_TRACE(std::to_string(row.fireMode) + " " + row.what);
        const std::map<int, FireFrame> frames = FireFrames(TheDeathFireRun(row.fireMode).run.output);
        for (int frame = row.from; frame < row.to; ++frame) {
            ASSERT_EQ(frames.count(frame), 1u) << frame;
            ASSERT_EQ(frames.count(frame + 1), 1u) << frame + 1;
            EXPECT_NE(frames.at(frame).pose, frames.at(frame + 1).pose) << "still from frame " << frame;
        }
    }
}

// How far the player model's pose (local place and angles,
// "X,Y,Z,RX,RY,RZ") points up, in degrees: a turn about x by a negative
// angle lifts the gun.
double PitchUp(const std::string& pose)
{
    std::vector<double> values;
    std::istringstream text(pose);
    for (std::string value; std::getline(text, value, ',');)
        values.push_back(std::stod(value));
    if (values.size() != 6) {
        ADD_FAILURE() << "unread pose: " << pose;
        return 0.0;
    }
    return values[3] > 180.0 ? 360.0 - values[3] : -values[3];
}

// A long hold of the aim stick in the stick fire mode (stick-hold-touches.txt,
// from saved progress at stage 1; the probe strikes the player only after a
// clear, which this run does not reach): the stick, pushed up from script
// frame 150 to 300, fires the clip, the weapon reloads, and it fires again.
// The hold's first frame cross-fades the gun to the shot's kick (up to about
// 7 degrees), which plays once; for the rest of the hold the gun idles on the
// aim, so that the shots, which leave along the gun, do not climb with a kick
// played again every 0.6 s (and the gun no longer kicks while it reloads).
TEST(TouchLevelTests, AHeldAimStickKicksTheGunOnceAndItsShotsStayOnTheAim)
{
    std::string prefs;
    const PlayerRun run =
        PlayFlow("i progress 1\ni stage 1\ni ammo 20\ni kills\\starget 20\ni special1 3\ni special2 3\n"
                 "i probeclearedhit 1000\ni fire\\smode 1\n",
                 "stick-hold-touches.txt", 320, prefs);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(ProbeLines(run.output, "struck ").size(), 0u) << "the player was struck";
    const std::map<int, FireFrame> frames = FireFrames(run.output);
    int first = -1;
    int last = -1;
    for (const auto& [frame, fire] : frames) {
        if (fire.held) {
            first = first < 0 ? frame : first;
            last = frame;
        }
    }
    ASSERT_NEAR(first, 153, 2) << run.output;
    ASSERT_NEAR(last, 303, 2) << run.output;

    double kick = 0.0;
    for (int frame = first; frame <= first + 10; ++frame) {
        ASSERT_EQ(frames.count(frame), 1u) << frame;
        kick = std::max(kick, PitchUp(frames.at(frame).pose));
    }
    EXPECT_GT(kick, 5.0) << "the hold's first shot kicks the gun";

    // From 0.8 s into the hold (the kick and its cross-fade played out) to
    // its end: the idle's sway, well within a degree of the aim.
    const int steady = first + 24;
    for (int frame = steady; frame <= last; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(frames.count(frame), 1u);
        const FireFrame& fire = frames.at(frame);
        EXPECT_TRUE(fire.held);
        EXPECT_EQ(fire.model, "idle");
        EXPECT_LT(std::abs(PitchUp(fire.pose)), 1.0) << fire.pose;
    }
    EXPECT_GT(ShotsAfter(frames, steady, last), 15) << "the shots of the steady hold";
}

// The game-over level adds the stage's kills to the saved running total: a
// saved total that is negative or no integer counts from 0, one past a
// billion is held there.
struct TotalKillsRow {
    const char* what;
    const char* entry;   // empty: none saved
    const char* total;
};

const TotalKillsRow kTotalKillsRows[] = {
    {"none saved", "", "0"},
    {"12", "i total\\skills 12\n", "12"},
    {"negative", "i total\\skills -5\n", "0"},
    {"no number", "s total\\skills x\n", "0"},
    {"a fraction", "f total\\skills 3.5\n", "0"},
    {"the largest integer", "i total\\skills 2147483647\n", "1000000000"},
};

TEST(TouchLevelTests, TheGameOverLevelTakesASavedKillTotalOnlyInItsRange)
{
    for (const TotalKillsRow& row : kTotalKillsRows) {
        SCOPED_TRACE(row.what);
        std::string prefs;
        const PlayerRun run = PlayFlow(std::string("i probegameover 1\n") + row.entry, "", 20, prefs);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        const std::vector<LevelChange> changes = LevelChanges(run.output);
        ASSERT_EQ(changes.size(), 2u) << run.output;
        EXPECT_EQ(changes[1].name, "gameover");
        EXPECT_NE(prefs.find(std::string("i total\\skills ") + row.total + "\n"), std::string::npos) << prefs;
    }
}

// The front end's screens from the menu and back (frontend-touches.txt): the
// help pages and the skin showcase each have a pause window whose quit
// button goes back to the menu, after a resume and a second pause; the menu
// then opens the help pages again. A level change follows the touch that
// makes it (its last script frame) by 2 to 6 frames; game time stands while
// a pause window is open (two spans of 20 script frames in each screen), so
// that a resume which did not resume would show as 20 more frames stood.
struct FrontEndRow {
    const char* level;
    int touched;        // the script frame of the touch that loads the level
    int pausedFrames;   // frames in the level before this one with game time standing
};

const FrontEndRow kFrontEndRows[] = {
    {"startup", 0, 0},
    {"menu", 0, 0},
    {"frontend", 111, 0},
    {"menu", 231, 40},   // the help pages' pause window, quit
    {"showcase", 271, 0},
    {"menu", 411, 40},   // the showcase's pause window, in front of its popup, quit
    {"frontend", 441, 0},
};

TEST(TouchLevelTests, TheHelpAndSkinsScreensGoBackToTheMenuThroughTheirPauseWindows)
{
    std::string prefs;
    const PlayerRun run = PlayFlow("", "frontend-touches.txt", 480, prefs);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("couldn't be loaded"), std::string::npos) << run.output;
    EXPECT_EQ(ProbeLines(run.output, "done").size(), 1u) << run.output;
    const std::vector<LevelChange> changes = LevelChanges(run.output);
    ASSERT_EQ(changes.size(), std::size(kFrontEndRows)) << run.output;
    for (size_t i = 0; i < changes.size(); ++i) {
        const FrontEndRow& row = kFrontEndRows[i];
        SCOPED_TRACE(std::to_string(i) + ": " + row.level);
        EXPECT_EQ(changes[i].name, row.level);
        if (row.touched > 0) {
            EXPECT_GE(changes[i].frame, row.touched + 2);
            EXPECT_LE(changes[i].frame, row.touched + 6);
        }
        if (i > 0 && row.touched > 0) {
            const int running = changes[i].frame - changes[i - 1].frame - row.pausedFrames;
            EXPECT_NEAR(changes[i].time - changes[i - 1].time, running / 30.0, 3.0 / 30.0);
        }
    }
}

// The page a front-end screen shows after a frame (the flow probe's "page"
// lines): the help pages' target page and scroll position, or the skin
// showcase's page, and whether the pause window is open.
struct PageFrame {
    std::string screen;   // "help" or "showcase"
    int page = -1;
    double position = -1.0;   // the help pages' scroll position
    bool paused = false;
};

std::map<int, PageFrame> PageFrames(const std::string& log)
{
    const std::regex help("(\\d+) help (\\d+) at (-?[\\d.]+) paused (\\w+)");
    const std::regex showcase("(\\d+) showcase (\\d+) paused (\\w+)");
    std::map<int, PageFrame> frames;
    for (const std::string& text : ProbeLines(log, "page frame ")) {
        std::smatch match;
        if (std::regex_match(text, match, help))
            frames[std::stoi(match[1])] = {"help", std::stoi(match[2]), std::stod(match[3]), match[4] == "True"};
        else if (std::regex_match(text, match, showcase))
            frames[std::stoi(match[1])] = {"showcase", std::stoi(match[2]), -1.0, match[3] == "True"};
        else
            ADD_FAILURE() << "unread probe line: " << text;
    }
    return frames;
}

// Behind the front end's pause windows (frontend-pause-touches.txt) no page
// turns: on the help pages the next and back buttons, a swipe and a tap on
// the page and a swipe over the weapons' row; on the skin showcase its next
// and back buttons. After the resume next turns a page again.
struct PausedPageRow {
    int frame;
    const char* what;
    const char* screen;
    int page;
    bool paused;
};

const PausedPageRow kPausedPageRows[] = {
    {172, "the help pages' second page, before the pause", "help", 1, false},
    {175, "paused", "help", 1, true},
    {200, "next and back tapped, the page swiped", "help", 1, true},
    {232, "the page tapped, the weapons swiped: still the second page", "help", 1, true},
    {240, "resumed", "help", 1, false},
    {260, "next after the resume: the third page", "help", 2, false},
    {375, "the showcase's third page, before the pause", "showcase", 2, false},
    {385, "paused", "showcase", 2, true},
    {412, "next and back tapped behind the window", "showcase", 2, true},
    {425, "resumed", "showcase", 2, false},
    {440, "next after the resume: the fourth page", "showcase", 3, false},
};

TEST(TouchLevelTests, BehindTheFrontEndsPauseWindowsNoPageTurns)
{
    std::string prefs;
    const PlayerRun run = PlayFlow("", "frontend-pause-touches.txt", 480, prefs);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::vector<std::string> levels = {"startup", "menu", "frontend", "menu", "showcase"};
    ASSERT_EQ(LevelNamesOf(LevelChanges(run.output)), levels) << run.output;
    const std::map<int, PageFrame> frames = PageFrames(run.output);
    for (const PausedPageRow& row : kPausedPageRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const auto found = frames.find(row.frame);
        ASSERT_NE(found, frames.end());
        EXPECT_EQ(found->second.screen, row.screen);
        EXPECT_EQ(found->second.page, row.page);
        EXPECT_EQ(found->second.paused, row.paused);
    }
    // The help pages follow no finger behind the window: from the pause to
    // the resume the scroll position only settles on the second page (in
    // real time, as the list does while game time stands).
    for (int frame = 175; frame <= 232; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(frames.count(frame), 1u);
        ASSERT_EQ(frames.count(frame + 1), 1u);
        EXPECT_GE(frames.at(frame + 1).position, frames.at(frame).position);
        EXPECT_LE(frames.at(frame).position, 1.0 + 1e-3);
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

// The game bundle itself, headless: a frame under "LOADING", a second after
// the play or the continue button (the stage comes in a few frames later).
// Each point of the page shows its button (shown) or the camera's near-black
// clear colour (hidden): the play button hides the whole page, the continue
// button the two buttons and the title.
struct LoadingFrameRow {
    const char* touches;
    const char* what;
    int x;
    int y;
    bool shown;
};

const LoadingFrameRow kLoadingFrameRows[] = {
    {"play-touches.txt", "the play button", 335, 96, false},
    {"play-touches.txt", "the continue button", 335, 141, false},
    {"play-touches.txt", "the scores button", 335, 185, false},
    {"play-touches.txt", "the help button", 20, 66, false},
    {"continue-touches.txt", "the play button", 335, 96, false},
    {"continue-touches.txt", "the continue button", 335, 141, false},
    {"continue-touches.txt", "the scores button", 335, 185, true},
    {"continue-touches.txt", "the help button", 20, 66, true},
};

TEST(TouchLevelTests, UnderLoadingThePlayAndContinueButtonsLeaveTheirImagesHidden)
{
    std::map<std::string, std::string> folders;
    std::vector<std::unique_ptr<TemporaryDirectory>> outputs;
    for (const char* touches : {"play-touches.txt", "continue-touches.txt"}) {
        TemporaryDirectory home;
        outputs.push_back(std::make_unique<TemporaryDirectory>());
        const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "126",
                                         "--touch-script", VELTO_TOUCH_SOURCES + "/" + touches, "--output",
                                         outputs.back()->Path(), VELTO_GAME_BUNDLE},
                                        "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        folders[touches] = outputs.back()->Path();
    }
    for (const LoadingFrameRow& row : kLoadingFrameRows) {
        SCOPED_TRACE(std::string(row.touches) + ": " + row.what);
        const Pixel pixel = PixelAt(folders[row.touches] + "/frame-00125.png", row.x, row.y);
        const bool clear = pixel.r < 40 && pixel.g < 40 && pixel.b < 40;
        EXPECT_EQ(clear, !row.shown) << pixel.r << " " << pixel.g << " " << pixel.b;
    }
}

// The menu takes one choice at a time (menu-dialog-touches.txt): while the
// reset or the fire-mode window is open, play and continue tapped beside or
// behind it start nothing, and the button that opened the window lifts its
// image with its finger; once continue has begun loading its stage, help
// tapped under the LOADING goes nowhere and the stage loads. The flow
// probe's "menu frame" lines give, after each frame, whether a window is
// shown, whether a stage is loading and the two buttons' images.
struct MenuFrame {
    bool dialog = false;
    bool loading = false;
    std::string options;
    std::string reset;
};

std::map<int, MenuFrame> MenuFrames(const std::string& log)
{
    const std::regex line("(\\d+) dialog (\\w+) loading (\\w+) options (\\S+) reset (\\S+)");
    std::map<int, MenuFrame> frames;
    for (const std::string& text : ProbeLines(log, "menu frame ")) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "unread probe line: " << text;
            continue;
        }
        frames[std::stoi(match[1])] = {match[2] == "True", match[3] == "True", match[4], match[5]};
    }
    return frames;
}

struct MenuChoiceRow {
    int frame;
    const char* what;
    bool dialog;
    bool loading;
    const char* options;
    const char* reset;
};

const MenuChoiceRow kMenuChoiceRows[] = {
    {112, "before the reset button", false, false, "options", "reset"},
    {113, "the reset window opened", true, false, "options", "reset-pressed"},
    {114, "the reset button's finger lifted: its image back", true, false, "options", "reset"},
    {130, "play tapped beside the window", true, false, "options", "reset"},
    {145, "the window's second button closed it", false, false, "options", "reset"},
    {153, "the fire-mode window opened", true, false, "options-pressed", "reset"},
    {154, "the options button's finger lifted", true, false, "options", "reset"},
    {170, "continue tapped behind the window", true, false, "options", "reset"},
    {185, "the window's first button closed it", false, false, "options", "reset"},
    {204, "continue: the stage loading", false, true, "options", "reset"},
    {216, "help tapped under the LOADING", false, true, "options", "reset"},
};

TEST(TouchLevelTests, TheMenuTakesOneChoiceAtATime)
{
    std::string prefs;
    const PlayerRun run = PlayFlow("i progress 1\ni stage 3\ni fire\\smode 1\n", "menu-dialog-touches.txt", 260,
                                   prefs);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::vector<LevelChange> changes = LevelChanges(run.output);
    const std::vector<std::string> levels = {"startup", "menu", "stage3"};
    ASSERT_EQ(LevelNamesOf(changes), levels) << run.output;
    // Continue loads a second after its press (script frame 200); a frame
    // more for the load.
    EXPECT_NEAR(changes[2].time, 200.0 / 30.0 + 1.0, 3.0 / 30.0);

    const std::map<int, MenuFrame> frames = MenuFrames(run.output);
    for (const MenuChoiceRow& row : kMenuChoiceRows) {
        SCOPED_TRACE(std::to_string(row.frame) + ": " + row.what);
        const auto found = frames.find(row.frame);
        ASSERT_NE(found, frames.end());
        EXPECT_EQ(found->second.dialog, row.dialog);
        EXPECT_EQ(found->second.loading, row.loading);
        EXPECT_EQ(found->second.options, row.options);
        EXPECT_EQ(found->second.reset, row.reset);
    }
    // The reset window kept the progress; the fire-mode window's first
    // button chose the fire button.
    EXPECT_NE(prefs.find("i progress 1\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("i fire\\smode 0\n"), std::string::npos) << prefs;
}

} // namespace
} // namespace Velto
