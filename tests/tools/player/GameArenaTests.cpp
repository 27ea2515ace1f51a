#include "ContentSource.h"
#include "Support/TestPaths.h"

#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The arena of the game bundle (content/game): the names the game's scripts
// find in a playing level are there, the arena-first bundle keeps the game
// bundle's settings, and a stage plays headless with the trigger held.
namespace Velto {
namespace {

namespace fs = std::filesystem;

// The string constants of a name class (scripts/gameplay/Names/CLASS.cs), by
// constant name.
std::map<std::string, std::string> StringConstants(const std::string& className)
{
    const std::string text = ReadText(VELTO_GAME_NAMES + "/" + className + ".cs");
    EXPECT_FALSE(text.empty()) << className;
    std::map<std::string, std::string> constants;
    const std::regex constant("const string (\\w+) = \"([^\"]*)\";");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), constant); match != std::sregex_iterator();
         ++match)
        constants[(*match)[1]] = (*match)[2];
    EXPECT_FALSE(constants.empty()) << className;
    return constants;
}

// The name of the first stage's level: the stage levels' prefix and 1.
std::string StageOne()
{
    return StringConstants("LevelNames").at("StagePrefix") + "1";
}

BundleSource LoadSource(const std::string& file)
{
    BundleSource bundle;
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadBundleSource(file, bundle, errors)) << (errors.empty() ? "" : errors[0]);
    return bundle;
}

const SceneSource* Level(const BundleSource& bundle, const std::string& name)
{
    for (const SceneSource& level : bundle.levels) {
        const std::string levelName =
            level.levelName.empty() ? fs::path(level.path).stem().string() : level.levelName;
        if (levelName == name)
            return &level;
    }
    return nullptr;
}

// The arena (the arena-first bundle's, made of the scene files the game
// bundle's arena is) holds every object the scripts find by name (the game
// state's by its script's name, which is also a script of the level), every
// clip the player's vitals play and the player named as its tag.
TEST(GameArenaTests, TheArenaHoldsWhatTheScriptsFindByName)
{
    const BundleSource bundle = LoadSource(VELTO_GAME_SOURCES + "/arena-first.txt");
    const SceneSource* arena = Level(bundle, StageOne());
    ASSERT_NE(arena, nullptr);
    std::set<std::string> objects;
    std::set<std::string> scripts;
    std::map<std::string, std::string> tags;
    for (const SceneObjectSource& object : arena->objects) {
        if (object.prefab >= 0)
            continue;
        objects.insert(object.name);
        tags[object.name] = object.tag;
        for (const SceneScriptSource& script : object.scripts)
            scripts.insert(script.className);
    }
    std::set<std::string> clips;
    for (const SceneClipSource& clip : arena->clips)
        clips.insert(clip.name);

    // Object names are looked up in the level the script runs in: the arena's
    // HUD and the control kit's start point are each in their own levels.
    // So are the scripts taken by name: the arena's, the menu's dialog.
    std::set<std::string> levelObjects;
    std::set<std::string> levelScripts;
    for (const SceneSource& level : LoadSource(VELTO_GAME_SOURCES + "/bundle.txt").levels)
        for (const SceneObjectSource& object : level.objects)
            if (object.prefab < 0) {
                levelObjects.insert(object.name);
                for (const SceneScriptSource& script : object.scripts)
                    levelScripts.insert(script.className);
            }
    for (const auto& [constant, name] : StringConstants("ObjectNames"))
        EXPECT_TRUE(levelObjects.count(name)) << "no object " << name << " (ObjectNames." << constant << ")";
    for (const auto& [constant, name] : StringConstants("ScriptNames"))
        EXPECT_TRUE(levelScripts.count(name)) << "no script " << name << " (ScriptNames." << constant << ")";
    for (const char* constant : {"GameState", "HealthBar", "WeaponController"})
        EXPECT_TRUE(scripts.count(StringConstants("ScriptNames").at(constant))) << constant << " not in the arena";
    const std::string gameState = StringConstants("ScriptNames").at("GameState");
    EXPECT_TRUE(objects.count(gameState)) << "the game state's object is named after its script";
    for (const auto& [constant, name] : StringConstants("AnimationNames")) {
        if (constant.rfind("Player", 0) == 0) {
            EXPECT_TRUE(clips.count(name)) << "no clip " << name << " (AnimationNames." << constant << ")";
        }
    }
    // The enemy plays its taunts, hits and deaths as prefix + 1 .. 3 and its
    // strikes as prefix + 1 .. 2.
    const std::map<std::string, int> enemyClips = {
        {"EnemyTaunt", 3}, {"EnemyStrike", 2}, {"EnemyHit", 3}, {"EnemyDeath", 3}};
    for (const auto& [constant, count] : enemyClips) {
        const std::string prefix = StringConstants("AnimationNames").at(constant);
        for (int number = 1; number <= count; ++number) {
            EXPECT_TRUE(clips.count(prefix + std::to_string(number)))
                << "no clip " << prefix << number << " (AnimationNames." << constant << ")";
        }
    }
    const std::string player = StringConstants("GameTags").at("Player");
    ASSERT_TRUE(objects.count(player)) << "the player is named as its tag";
    EXPECT_EQ(tags[player], player);
}

// The default of a float field of a game script (the initialiser of its
// declaration "public float NAME = VALUE;" in scripts/gameplay/FOLDER/CLASS.cs).
float ScriptDefault(const std::string& folder, const std::string& className, const std::string& field)
{
    const std::string text = ReadText(VELTO_GAME_NAMES + "/../" + folder + "/" + className + ".cs");
    std::smatch match;
    const std::regex declaration("public float " + field + " = ([-0-9.]+)f;");
    EXPECT_TRUE(std::regex_search(text, match, declaration)) << className << "." << field;
    return match.empty() ? 0.0f : std::stof(match[1]);
}

// A float field of a script line: the scene's value, else the script's default.
float ScriptField(const SceneScriptSource& script, const std::string& folder, const std::string& field)
{
    for (const SceneFieldSource& set : script.fields) {
        if (set.name == field && set.words.size() == 1)
            return std::stof(set.words[0]);
    }
    return ScriptDefault(folder, script.className, field);
}

const SceneScriptSource* FindScript(const SceneObjectSource& object, const std::string& className)
{
    for (const SceneScriptSource& script : object.scripts) {
        if (script.className == className)
            return &script;
    }
    return nullptr;
}

// Whether the object's animation component lists the clip.
bool HasClip(const SceneObjectSource& object, const std::string& clip)
{
    for (const SceneAnimationSource& animation : object.animations) {
        if (std::find(animation.clips.begin(), animation.clips.end(), clip) != animation.clips.end())
            return true;
    }
    return false;
}

// What the weapon buttons, the twin-stick control and the grenades' blast
// need of the game's levels: every level with a fire or grenade button holds
// an object with the player-model tag (a press plays that object's clips, and
// throws without one) that has the idle and shooting clips; the twin-stick
// control's body has the same two, its run and its action; the arena's player
// model carries the clips the buttons cross-fade, its idle playing from the
// start; and an explosion whose blast damage removes it does so no earlier
// than its effect's controller would (after the effect's lifetime), so that
// the effect plays out whole.
TEST(GameArenaTests, TheWeaponButtonsAndTheBlastFindWhatTheyPlay)
{
    const std::string playerModel = StringConstants("GameTags").at("PlayerModel");
    const std::map<std::string, std::string> animations = StringConstants("AnimationNames");
    for (const SceneSource& level : LoadSource(VELTO_GAME_SOURCES + "/bundle.txt").levels) {
        SCOPED_TRACE(level.levelName.empty() ? level.path : level.levelName);
        bool buttons = false;
        const SceneObjectSource* model = nullptr;
        std::vector<std::string> stickBodies;
        std::map<std::string, const SceneObjectSource*> objects;
        for (const SceneObjectSource& object : level.objects) {
            if (object.prefab >= 0)
                continue;
            objects.emplace(object.name, &object);
            for (const char* button : {"FireButton", "Special1Button", "Special2Button"})
                buttons = buttons || FindScript(object, button) != nullptr;
            if (object.tag == playerModel && model == nullptr)
                model = &object;
            if (const SceneScriptSource* control = FindScript(object, "TwinStickShooterControl")) {
                for (const SceneFieldSource& field : control->fields) {
                    if (field.name == "animatedBody" && field.words.size() == 1)
                        stickBodies.push_back(field.words[0]);
                }
            }
        }
        if (buttons) {
            ASSERT_NE(model, nullptr) << "a fire or grenade button, and no object tagged " << playerModel;
            for (const char* constant : {"ModelIdle", "ModelShoot"})
                EXPECT_TRUE(HasClip(*model, animations.at(constant))) << model->name << " has no " << constant;
        }
        for (const std::string& name : stickBodies) {
            SCOPED_TRACE(name);
            const auto body = objects.find(name);
            ASSERT_NE(body, objects.end()) << "no body " << name;
            for (const char* constant : {"ModelIdle", "ModelShoot", "StickRun", "StickAction"})
                EXPECT_TRUE(HasClip(*body->second, animations.at(constant))) << "no " << constant;
        }
    }

    const BundleSource bundle = LoadSource(VELTO_GAME_SOURCES + "/arena-first.txt");
    const SceneSource* arena = Level(bundle, StageOne());
    ASSERT_NE(arena, nullptr);
    std::set<std::string> clips;
    for (const SceneClipSource& clip : arena->clips)
        clips.insert(clip.name);
    const SceneObjectSource* model = nullptr;
    for (const SceneObjectSource& object : arena->objects) {
        if (object.prefab < 0 && object.tag == playerModel)
            model = &object;
    }
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->animations.size(), 1u);
    const SceneAnimationSource& animation = model->animations[0];
    ASSERT_FALSE(animation.clips.empty());
    EXPECT_EQ(animation.clips[0], animations.at("ModelIdle")) << "the idle clip is the one played from the start";
    EXPECT_TRUE(animation.playAutomatically);
    for (const char* constant : {"ModelIdle", "ModelShoot", "ModelThrow"}) {
        const std::string& clip = animations.at(constant);
        EXPECT_NE(std::find(animation.clips.begin(), animation.clips.end(), clip), animation.clips.end())
            << "the player model has no clip " << clip << " (AnimationNames." << constant << ")";
        EXPECT_TRUE(clips.count(clip)) << "no clip " << clip << " in the arena";
    }

    std::vector<const SceneObjectSource*> candidates;
    for (const SceneObjectSource& object : arena->objects)
        candidates.push_back(&object);
    for (const ScenePrefabSource& prefab : arena->prefabs) {
        for (const SceneObjectSource& object : prefab.objects)
            candidates.push_back(&object);
    }
    int blasts = 0;
    for (const SceneObjectSource* candidate : candidates) {
        const SceneObjectSource& object = *candidate;
        const SceneScriptSource* damage = FindScript(object, "BlastDamage");
        const SceneScriptSource* effect = FindScript(object, "BlastController");
        if (damage == nullptr || effect == nullptr)
            continue;
        SCOPED_TRACE(object.name);
        ++blasts;
        EXPECT_GE(ScriptField(*damage, "Assembly-VeltoScript", "blastLifetime"),
                  ScriptField(*effect, "Assembly-CSharp", "lifetime"));
    }
    EXPECT_GE(blasts, 1) << "no explosion with both the blast damage and the effect";
}

// The arena-first bundle is the game bundle with other levels: the same
// tags, layers, assemblies and settings.
TEST(GameArenaTests, TheArenaFirstBundleKeepsTheGameBundlesSettings)
{
    const BundleSource game = LoadSource(VELTO_GAME_SOURCES + "/bundle.txt");
    const BundleSource arenaFirst = LoadSource(VELTO_GAME_SOURCES + "/arena-first.txt");
    auto names = [](const std::vector<BundleNameSource>& list) {
        std::map<int, std::string> byNumber;
        for (const BundleNameSource& entry : list)
            byNumber[entry.number] = entry.name;
        return byNumber;
    };
    EXPECT_EQ(names(arenaFirst.userTags), names(game.userTags));
    EXPECT_EQ(names(arenaFirst.userLayers), names(game.userLayers));
    EXPECT_EQ(arenaFirst.assemblies, game.assemblies);
    ASSERT_FALSE(arenaFirst.levels.empty());
    EXPECT_EQ(arenaFirst.levels[0].levelName, StageOne());
}

// The fire button's centre in a frame (the touch script presses it there):
// dark in its pressed image, light in its normal one.
bool FireButtonPressed(const std::string& frame)
{
    Testing::DecodedPng image;
    std::string error;
    EXPECT_TRUE(Testing::DecodePngFile(frame, image, error)) << frame << ": " << error;
    if (image.width != 480 || image.height != 320 || image.channels != 3)
        return false;
    const uint8_t* pixel = &image.pixels[(282 * 480 + 418) * 3];
    return pixel[0] + pixel[1] + pixel[2] < 300;
}

// The arena-first bundle played headless, 30 frames a second, seeded, with a
// touch script of content/game, its frames and log written to output (and
// its preferences to a home of its own).
PlayerRun PlayArena(const std::string& touches, int frames, const Testing::TemporaryDirectory& output)
{
    Testing::TemporaryDirectory home;
    return RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", std::to_string(frames),
                      "--touch-script", VELTO_GAME_SOURCES + "/" + touches, "--output", output.Path(),
                      VELTO_GAME_ARENA_FIRST_BUNDLE},
                     "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
}

// Headless, 30 frames a second and seeded, with the trigger held twice: the
// stage plays without a script error and the button takes the presses from
// level 0's first frames on.
TEST(GameArenaTests, AStagePlaysHeadlessWithTheTriggerHeld)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = PlayArena("fire-held.touches", 240, output);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(output / "frame-00240.png"));
    // Pressed at frame 15, released at 130, pressed again at 150.
    EXPECT_FALSE(FireButtonPressed(output / "frame-00010.png"));
    EXPECT_TRUE(FireButtonPressed(output / "frame-00020.png"));
    EXPECT_FALSE(FireButtonPressed(output / "frame-00140.png"));
    EXPECT_TRUE(FireButtonPressed(output / "frame-00160.png"));
}

// Headless, 30 frames a second and seeded, a fight (fight.touches): the
// first wave walks at the player, two enemies die under fire, the grenades go
// off among the crates and the last enemy strikes the player down; the
// whole stage runs without a script error or an engine message.
TEST(GameArenaTests, AFightPlaysHeadlessWithoutErrors)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = PlayArena("fight.touches", 1100, output);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    // The scripts' own log lines (the story of the fight) name no source
    // file; an engine message names its own.
    EXPECT_FALSE(std::regex_search(log, std::regex("\\(Filename: [^ ]"))) << log;
    EXPECT_TRUE(fs::exists(output / "frame-01100.png"));
}

} // namespace
} // namespace Velto
