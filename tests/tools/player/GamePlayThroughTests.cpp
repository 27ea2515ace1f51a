#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The game bundle played through headless as tools/run-game plays it
// (content/game/play-through.touches, 30 frames a second, seed 7, no saved
// progress): the scripts' log tells the story in order, and a second run with
// the same seed tells the same story. The stick fire mode's run
// (content/game/stick-fire.touches) tells its own, and keeps its progress
// when it is killed. A copy of the bundle whose stage 1 has a damaged
// animation throws or fails to play a state every frame and logs it in
// summaries.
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

// The player's arguments for a touch script of the game's sources played
// with the game's seed: no frames are written, the stories are told by the
// log alone, and writing thousands of PNG files would take a third of the run.
std::vector<std::string> PlayArguments(int frames, const std::string& touches,
                                       const std::string& bundle = VELTO_GAME_BUNDLE)
{
    return {"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", std::to_string(frames),
            "--touch-script", VELTO_GAME_SOURCES + "/" + touches, bundle};
}

// The environment settings (NAME=VALUE) that give a run a home of its own:
// its preferences and data folders.
std::vector<std::string> OwnHome(const Testing::TemporaryDirectory& home)
{
    return {"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.Path(), "XDG_DATA_HOME=" + home.Path()};
}

// The same settings as the words before a command (RunPlayer's environment).
std::string ShellWords(const std::vector<std::string>& settings)
{
    std::string words;
    for (const std::string& setting : settings) {
        const size_t equals = setting.find('=');
        words += " " + setting.substr(0, equals + 1) + "'" + setting.substr(equals + 1) + "'";
    }
    return words;
}

// A touch script of the game's sources (the play-through by default) played
// with preferences of its own; its log is the run's output.
PlayerRun PlayThrough(int frames, const std::string& touches = "play-through.touches",
                      const std::string& bundle = VELTO_GAME_BUNDLE)
{
    Testing::TemporaryDirectory home;
    return RunPlayer(PlayArguments(frames, touches, bundle), ShellWords(OwnHome(home)));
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

// ---- A damaged stage ----

// The index of the level of that name among the level lines of the game's
// bundle file (named by "as NAME", else by its file's name); -1 when none.
int LevelIndex(const std::string& name)
{
    std::istringstream lines(ReadText(VELTO_GAME_SOURCES + "/bundle.txt"));
    int index = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword, file, as, levelName;
        if (!(words >> keyword >> file) || keyword != "level")
            continue;
        if (!(words >> as >> levelName) || as != "as")
            levelName = std::filesystem::path(file).stem().string();
        if (levelName == name)
            return index;
        ++index;
    }
    return -1;
}

// One entry of a serialized file's object table.
struct ObjectEntry {
    size_t at;           // where the entry is in the file
    uint32_t pathID;
    size_t start;        // where the object's bytes are in the file
    uint32_t size;
    uint16_t classID;
};

void Write32(std::string& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// The object table of a serialized file as the content tool writes it: a
// count, then for each object its path ID, start (from the data offset), size
// and type ID (32 bits each) and its class ID and destroyed flag (16 bits
// each), the path IDs numbering the objects from 1. It is the first such
// count after the header whose entries all hold; empty when there is none.
std::vector<ObjectEntry> ObjectTable(const std::string& bytes)
{
    if (bytes.size() < 20)
        return {};
    const size_t dataOffset = __builtin_bswap32(ReadU32(bytes, 12));   // the header is big-endian
    const size_t tableEnd = std::min(dataOffset, bytes.size());
    for (size_t at = 20; at + 4 <= tableEnd; ++at) {
        const uint32_t count = ReadU32(bytes, at);
        if (count == 0 || count > (tableEnd - at - 4) / 20)
            continue;
        std::vector<ObjectEntry> entries;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t entry = at + 4 + 20 * size_t(i);
            const ObjectEntry object = {entry, ReadU32(bytes, entry), dataOffset + ReadU32(bytes, entry + 4),
                                        ReadU32(bytes, entry + 8), ReadU16(bytes, entry + 16)};
            if (object.pathID != i + 1 || ReadU32(bytes, entry + 12) != object.classID ||
                ReadU16(bytes, entry + 18) != 0 || object.start + object.size > bytes.size())
                break;
            entries.push_back(object);
        }
        if (entries.size() == count)
            return entries;
    }
    return {};
}

// Damages the animation clip of that name in a shared-assets file as a bad
// write could: its entry in the object table names a class the engine does
// not know, so the clip is not loaded and every reference to it is null. A
// clip's bytes begin with its name.
bool DamageClip(const std::string& path, const std::string& clipName)
{
    std::string bytes = ReadText(path);
    constexpr uint16_t kAnimationClip = 74;
    constexpr uint16_t kUnknownClass = 0x7ABC;
    for (const ObjectEntry& clip : ObjectTable(bytes)) {
        if (clip.classID != kAnimationClip || clip.size < 4 + clipName.size() ||
            ReadU32(bytes, clip.start) != clipName.size() || bytes.compare(clip.start + 4, clipName.size(), clipName) != 0)
            continue;
        std::memcpy(bytes.data() + clip.at + 16, &kUnknownClass, sizeof(kUnknownClass));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return true;
    }
    return false;
}

// Damages the component list of the game object of that name in a level file
// as flipped bits could: its Transform entry names the game object of the
// Transform's first child instead, the next entry's class ID is one no class
// has and the one after names a path ID the file does not hold. A game
// object's bytes begin with its component list (a count, then a class ID, file
// ID and path ID each), then its layer and name; a Transform's children follow
// its game object (file ID, path ID) and its pose (ten floats).
bool DamageComponentList(const std::string& path, const std::string& gameObjectName)
{
    std::string bytes = ReadText(path);
    const std::vector<ObjectEntry> table = ObjectTable(bytes);
    const auto objectOfPath = [&](uint32_t pathID) -> const ObjectEntry* {
        return pathID >= 1 && pathID <= table.size() ? &table[pathID - 1] : nullptr;
    };
    constexpr uint16_t kGameObject = 1;
    constexpr uint16_t kTransform = 4;
    for (const ObjectEntry& gameObject : table) {
        if (gameObject.classID != kGameObject || gameObject.size < 4)
            continue;
        const uint32_t count = ReadU32(bytes, gameObject.start);
        const size_t list = gameObject.start + 4;
        const size_t name = list + 12 * size_t(count) + 4;
        if (count < 3 || name + 4 + gameObjectName.size() > gameObject.start + gameObject.size ||
            ReadU32(bytes, name) != gameObjectName.size() ||
            bytes.compare(name + 4, gameObjectName.size(), gameObjectName) != 0)
            continue;
        const ObjectEntry* const transform = objectOfPath(ReadU32(bytes, list + 8));
        if (ReadU32(bytes, list) != kTransform || transform == nullptr || transform->classID != kTransform ||
            transform->size < 60 || ReadU32(bytes, transform->start + 48) == 0)
            return false;
        const ObjectEntry* const child = objectOfPath(ReadU32(bytes, transform->start + 56));
        if (child == nullptr || child->classID != kTransform)
            return false;
        Write32(bytes, list + 8, ReadU32(bytes, child->start + 4));
        Write32(bytes, list + 12, ReadU32(bytes, list + 12) ^ 0x1000);
        Write32(bytes, list + 32, ReadU32(bytes, list + 32) ^ 0x100000);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return true;
    }
    return false;
}

// Flips 8 bits of the clip table of the Animations that play the clips of
// those two names, in a shared-assets file: the top four bits of their path
// IDs, so that the entries name objects the file does not hold and the
// states of those names are missing. An Animation's bytes: its game object,
// the enabled flag (padded to 4 bytes) and its first clip, then the table: a
// count and references of a file and a path ID (32 bits each).
bool DamageClipTable(const std::string& path, const std::string& firstClip, const std::string& secondClip)
{
    std::string bytes = ReadText(path);
    const std::vector<ObjectEntry> table = ObjectTable(bytes);
    constexpr uint16_t kAnimationClip = 74;
    constexpr uint16_t kAnimation = 111;
    std::vector<uint32_t> pathIDs;
    for (const std::string& name : {firstClip, secondClip}) {
        for (const ObjectEntry& clip : table) {
            if (clip.classID == kAnimationClip && clip.size >= 4 + name.size() &&
                ReadU32(bytes, clip.start) == name.size() && bytes.compare(clip.start + 4, name.size(), name) == 0)
                pathIDs.push_back(clip.pathID);
        }
    }
    if (pathIDs.size() != 2)
        return false;
    constexpr size_t kTable = 20;
    int flipped = 0;
    for (const ObjectEntry& animation : table) {
        if (animation.classID != kAnimation || animation.size < kTable + 4)
            continue;
        const size_t clips = animation.start + kTable;
        const uint32_t count = ReadU32(bytes, clips);
        for (uint32_t i = 0; i < count && i < 256 && clips + 12 + 8 * size_t(i) <= bytes.size(); ++i) {
            const size_t reference = clips + 4 + 8 * size_t(i);
            const uint32_t pathID = ReadU32(bytes, reference + 4);
            if (ReadU32(bytes, reference) != 0 || std::find(pathIDs.begin(), pathIDs.end(), pathID) == pathIDs.end())
                continue;
            Write32(bytes, reference + 4, pathID ^ 0xF0000000u);
            flipped += 4;
        }
    }
    if (flipped != 8)
        return false;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

int CountLinesWith(const std::string& log, const std::string& text)
{
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A copy of the game bundle in a temporary folder, with stage 1's shared
// assets damaged by the function given.
template<class Damage>
void CopyBundleWithDamagedStage1(const Testing::TemporaryDirectory& bundle, const Damage& damage)
{
    std::filesystem::copy(VELTO_GAME_BUNDLE, bundle.Path(), std::filesystem::copy_options::recursive);
    const int stage = LevelIndex("stage1");
    ASSERT_GE(stage, 0);
    ASSERT_TRUE(damage(bundle / ("Data/sharedassets" + std::to_string(stage) + ".assets")));
}

// Stage 1 with a damaged animation in its shared assets: the enemies' intro
// clip is not loaded, and every enemy throws from the same line of its
// Update every frame, thousands of exceptions in the 700 frames. Each place
// is written whole once and then counted, one summary line a second, so that
// the log stays short (and the play goes on).
TEST(GamePlayThroughTests, AStageThrowingEveryFrameLogsEachPlaceOnceAndThenSummaries)
{
    Testing::TemporaryDirectory bundle;
    CopyBundleWithDamagedStage1(bundle, [](const std::string& path) { return DamageClip(path, "intro"); });
    if (HasFatalFailure())
        return;

    const PlayerRun run = PlayThrough(kRepeatFrames, "play-through.touches", bundle.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_LT(CountLinesWith(run.output, "Exception"), 100) << run.output;
    // Every exception is counted: the whole reports and the repeats of the
    // summaries.
    const LogReportCount thrown =
        CountReportsInLog(run.output, "NullReferenceException: Object reference not set to an instance of an object");
    EXPECT_GT(thrown.Total(), 1000) << run.output;
    const std::vector<std::string> lines = ScriptLines(run.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Wave 1 of stage 1: 4 enemies"), lines.end()) << run.output;
}

// Stage 1 with 8 bits flipped in the clip table of the enemies' Animation:
// their walk and run states are missing, and the enemies ask for one or the
// other every frame, thousands of engine errors from one line of the engine
// in the 700 frames (about 630 KB of log when each was written whole). Each
// state's error is written whole once and then counted, one summary line a
// second, so that the log stays under 60 KB (and the play goes on).
TEST(GamePlayThroughTests, ADamagedClipTableLogsEachMissingStateOnceAndThenSummaries)
{
    Testing::TemporaryDirectory bundle;
    CopyBundleWithDamagedStage1(bundle, [](const std::string& path) { return DamageClipTable(path, "walk", "run"); });
    if (HasFatalFailure())
        return;

    const PlayerRun run = PlayThrough(kRepeatFrames, "play-through.touches", bundle.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_LT(run.output.size(), 60u * 1024u) << run.output;
    for (const char* state : {"walk", "run"}) {
        SCOPED_TRACE(state);
        const std::string lastLine = "Please attach an animation clip with the name '" + std::string(state) +
                                     "' or call this function only for existing animations.";
        const LogReportCount missing = CountReportsInLog(run.output, lastLine);
        EXPECT_GE(missing.whole, 1) << run.output;
        EXPECT_LT(missing.whole, 10) << run.output;
        EXPECT_GT(missing.Total(), 500) << run.output;
    }
    const std::vector<std::string> lines = ScriptLines(run.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Wave 1 of stage 1: 4 enemies"), lines.end()) << run.output;
}

// Stage 1 with a damaged gun (its component list as DamageComponentList
// leaves it): each bad entry is reported once and refused, the gun's own
// Transform, which no game object lists any more, leaves the gun's models,
// and the 700 frames play to a clean end (destroying the stage reaches
// nothing destroyed before). Not a case of GamePlayThroughTests: the sanitizer
// pass runs it.
TEST(DamagedStageTests, AGunWithADamagedComponentListIsReportedAndThePlayEndsCleanly)
{
    Testing::TemporaryDirectory bundle;
    std::filesystem::copy(VELTO_GAME_BUNDLE, bundle.Path(), std::filesystem::copy_options::recursive);
    const int stage = LevelIndex("stage1");
    ASSERT_GE(stage, 1);
    // Level 0 is the bundle's mainData; level k is the file level<k-1>.
    ASSERT_TRUE(DamageComponentList(bundle / ("Data/level" + std::to_string(stage - 1)), "Gun"));

    const PlayerRun run = PlayThrough(kRepeatFrames, "play-through.touches", bundle.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* report : {
             "Component Transform of the game object names a GameObject, which is not a component! Removing it!",
             " is listed as unknown class ",
             " could not be loaded when loading game object. Cleaning up!",
             "Transform component could not be found on game object. Adding one!",
             "Component Transform names the game object \"Gun\", which does not list it! Detaching it!",
             "has no game object; it leaves the hierarchy and its children become roots",
         })
        EXPECT_EQ(CountLinesWith(run.output, report), 1) << report << "\n" << run.output;
    const std::vector<std::string> lines = ScriptLines(run.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Wave 1 of stage 1: 4 enemies"), lines.end()) << run.output;
}

// The integer entries of a preferences file ("i <key> <value>" lines; the
// keys read here hold no escaped character but the space).
std::map<std::string, long long> IntegerPreferences(const std::string& path)
{
    std::map<std::string, long long> entries;
    std::istringstream lines(ReadText(path));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        std::string key;
        long long value = 0;
        if (!(words >> kind >> key >> value) || kind != "i")
            continue;
        for (size_t at = key.find("\\s"); at != std::string::npos; at = key.find("\\s", at + 1))
            key.replace(at, 2, " ");
        entries[key] = value;
    }
    return entries;
}

// The scores of the log's kill lines ("Kill N of M: score S").
std::vector<long long> KillScores(const std::string& log)
{
    std::vector<long long> scores;
    for (const std::string& line : ScriptLines(log)) {
        const size_t at = line.find(": score ");
        if (line.rfind("Kill ", 0) == 0 && at != std::string::npos)
            scores.push_back(std::stoll(line.substr(at + 8)));
    }
    return scores;
}

// A player killed (SIGKILL: no clean-up, no save at exit) in stage 1 of the
// stick fire mode, after its first kill and once it had a moment to save,
// leaves its progress on disk: the score of a kill, stage 1 and the stick's
// fire mode. The next start reads them and keeps them.
TEST(GamePlayThroughTests, APlayerKilledAfterItsFirstKillKeepsItsProgress)
{
    Testing::TemporaryDirectory home;
    const std::string prefs = home / "velto/velto-player.prefs";
    const std::string output = home / "killed-run.txt";
    // More frames than the wait needs: a player that saves only at its exit
    // ends by itself first.
    PlayerProcess player(PlayArguments(3000, "stick-fire.touches"), output, OwnHome(home));
    const auto saved = [&prefs] {
        std::map<std::string, long long> entries = IntegerPreferences(prefs);
        return entries["score"] > 0 && entries["progress"] == 1 && entries["fire mode"] == 1;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(8);
    int status = 0;
    while (!saved()) {
        ASSERT_FALSE(player.HasEnded(status)) << "the player ended before its progress was on disk\n"
                                              << ReadText(output);
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << ReadText(output);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    status = player.Kill(SIGKILL);
    const std::string log = ReadText(output);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << log;
    ASSERT_EQ(log.find("applicationWillTerminate"), std::string::npos)
        << "the progress reached the disk only as the player ended (its frames ran out)\n"
        << log;
    ExpectStory(log, kStickFireStory, std::size(kStickFireStory));
    std::map<std::string, long long> entries = IntegerPreferences(prefs);
    const std::vector<long long> kills = KillScores(log);
    EXPECT_NE(std::find(kills.begin(), kills.end(), entries["score"]), kills.end())
        << "saved score " << entries["score"] << "\n" << log;
    EXPECT_EQ(entries["stage"], 1);

    // The next start, to the menu and out.
    const std::map<std::string, long long> killed = entries;
    const PlayerRun next = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "150",
                                      VELTO_GAME_BUNDLE},
                                     ShellWords(OwnHome(home)));
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(next.output.find("Preferences file"), std::string::npos) << next.output;
    entries = IntegerPreferences(prefs);
    for (const char* key : {"progress", "stage", "score", "fire mode", "kills target"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(entries[key], killed.at(key));
    }
}

} // namespace
} // namespace Velto
