#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// The game bundle played through headless as tools/run-game plays it
// (content/game/play-through.touches, 30 frames a second, seed 7, no saved
// progress): the scripts' log tells the story in order, and a second run with
// the same seed tells the same story. The stick fire mode's run
// (content/game/stick-fire.touches) tells its own.
namespace Velto {
namespace {

// The frames of tools/run-game's run, and of the shorter runs compared with
// each other: past the first kills and the first grenade.
constexpr int kPlayThroughFrames = 2340;
constexpr int kRepeatFrames = 700;
// The stick fire mode's run, past its first kill.
constexpr int kStickFireFrames = 450;

// The scripts' log lines of a player log: the message before each
// "(Filename:  Line: 0)" line, which names no source file.
std::vector<std::string> ScriptLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream stream(log);
    std::string message;
    for (std::string line; std::getline(stream, line);) {
        if (line == "(Filename:  Line: 0)")
            lines.push_back(message);
        else if (!line.empty() && line != " ")
            message = line;
    }
    return lines;
}

// A touch script of the game's sources (the play-through by default) played
// with preferences of its own; its log is the run's output. No frames are
// written: the stories are told by the log alone, and writing thousands of
// PNG files would take a third of the run.
PlayerRun PlayThrough(int frames, const std::string& touches = "play-through.touches")
{
    Testing::TemporaryDirectory home;
    return RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", std::to_string(frames),
                      "--touch-script", VELTO_GAME_SOURCES + "/" + touches, VELTO_GAME_BUNDLE},
                     "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "' XDG_DATA_HOME='" + home.Path() +
                         "'");
}

// The story's steps, each the start of a script line, in the order the log
// must hold them (other lines may come between).
struct StoryStep {
    const char* what;
    const char* lineStart;
};

constexpr StoryStep kStory[] = {
    {"the menu loaded", "Menu loaded"},
    {"stage 1 loaded", "Stage 1 loaded: 20 kills to clear"},
    {"the first wave spawned", "Wave 1 of stage 1: "},
    {"a kill", "Kill 1 of 20: score "},
    {"kills of the blaster and the grenades", "Kill 17 of 20: score "},
    {"game over", "Game over at stage 1: 17 kills"},
    {"the menu again", "Menu loaded"},
};

// The stick fire mode's run: the menu's options choose the stick, and stage
// 1 is fought with the two sticks, the right-hand one firing.
constexpr StoryStep kStickFireStory[] = {
    {"the menu loaded", "Menu loaded"},
    {"stage 1 loaded", "Stage 1 loaded: 20 kills to clear"},
    {"the first wave spawned", "Wave 1 of stage 1: "},
    {"a kill by the stick's fire", "Kill 1 of 20: score "},
};

// A clean log (no script error, no missing class) holds the steps in order.
void ExpectStory(const std::string& log, const StoryStep* steps, size_t count)
{
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    EXPECT_EQ(log.find("couldn't be found"), std::string::npos) << log;
    const std::vector<std::string> lines = ScriptLines(log);
    size_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        const StoryStep& step = steps[i];
        SCOPED_TRACE(step.what);
        while (next < lines.size() && lines[next].rfind(step.lineStart, 0) != 0)
            ++next;
        ASSERT_LT(next, lines.size()) << "no line starting \"" << step.lineStart << "\" in its place\n" << log;
        ++next;
    }
}

TEST(GamePlayThroughTests, TheLogTellsThePlayThroughInOrder)
{
    const PlayerRun run = PlayThrough(kPlayThroughFrames);
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectStory(run.output, kStory, std::size(kStory));
}

TEST(GamePlayThroughTests, TheStickFireRunKillsWithTheStick)
{
    const PlayerRun run = PlayThrough(kStickFireFrames, "stick-fire.touches");
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectStory(run.output, kStickFireStory, std::size(kStickFireStory));
}

// Two runs with the same seed and touches, past the first kills and the
// first grenade's blast, log the same script lines.
TEST(GamePlayThroughTests, TwoRunsWithTheSameSeedLogAlike)
{
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& lines : runs) {
        const PlayerRun run = PlayThrough(kRepeatFrames);
        ASSERT_EQ(run.status, 0) << run.output;
        lines = ScriptLines(run.output);
    }
    EXPECT_GT(runs[0].size(), 10u) << "the runs end before their first kills";
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
} // namespace Velto
