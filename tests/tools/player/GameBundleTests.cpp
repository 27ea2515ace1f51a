#include "ContentSource.h"
#include "Support/TestPaths.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"
#include "tools/player/PlayerRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The game bundle (content/game): its names agree with the scripts' name
// classes, its resources are found by path, and the player runs it
// repeatably; the arena shows the generated figures (game-arena/).
namespace Velto {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The constants of a name class (scripts/gameplay/Names/CLASS.cs) of a type
// ("string" or "int"), by constant name: their values as written (strings
// without their quotes).
std::map<std::string, std::string> Constants(const std::string& className, const std::string& type)
{
    const std::string text = ReadText(VELTO_GAME_NAMES + "/" + className + ".cs");
    EXPECT_FALSE(text.empty()) << className;
    std::map<std::string, std::string> constants;
    const std::regex constant("const " + type + " (\\w+) = \"?([^\";]*)\"?;");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), constant); match != std::sregex_iterator();
         ++match)
        constants[(*match)[1]] = (*match)[2];
    return constants;
}

// The values of a name class's string constants.
std::set<std::string> StringConstants(const std::string& className)
{
    std::set<std::string> values;
    for (const auto& [name, value] : Constants(className, "string"))
        values.insert(value);
    return values;
}

const BundleSource& GameSource()
{
    static const BundleSource source = [] {
        BundleSource bundle;
        std::vector<std::string> errors;
        EXPECT_TRUE(LoadBundleSource(VELTO_GAME_SOURCES + "/bundle.txt", bundle, errors))
            << (errors.empty() ? "" : errors[0]);
        return bundle;
    }();
    return source;
}

// Every text the game's scripts look for names a tag, layer, level or
// resource of the bundle, and every one of the bundle's has its constant.
TEST(GameBundleTests, TheScriptsNamesAreTheBundlesNames)
{
    const BundleSource& bundle = GameSource();
    std::set<std::string> tags = {"Player"};   // the engine's, which the game uses
    for (const BundleNameSource& tag : bundle.userTags)
        tags.insert(tag.name);
    EXPECT_EQ(StringConstants("GameTags"), tags);

    std::set<std::string> layers;
    std::map<std::string, int> layerNumbers;
    for (const BundleNameSource& layer : bundle.userLayers) {
        layers.insert(layer.name);
        layerNumbers[layer.name] = layer.number;
    }
    EXPECT_EQ(StringConstants("GameLayers"), layers);
    // Each layer's number constant ("PlayerLayer") is the number of the layer
    // its name constant ("Player") names.
    const std::map<std::string, std::string> layerNames = Constants("GameLayers", "string");
    for (const auto& [constant, number] : Constants("GameLayers", "int")) {
        SCOPED_TRACE(constant);
        const auto name = layerNames.find(constant.substr(0, constant.size() - std::string("Layer").size()));
        ASSERT_NE(name, layerNames.end());
        EXPECT_EQ(std::to_string(layerNumbers[name->second]), number);
    }

    // The stage levels are the prefix and their number, the others have a
    // constant each.
    std::vector<std::string> levelOrder;
    for (const SceneSource& level : bundle.levels)
        levelOrder.push_back(level.levelName.empty() ? fs::path(level.path).stem().string() : level.levelName);
    const std::set<std::string> levels(levelOrder.begin(), levelOrder.end());
    EXPECT_EQ(levels.size(), levelOrder.size()) << "two levels share a name";
    std::map<std::string, std::string> levelNames = Constants("LevelNames", "string");
    const std::string stagePrefix = levelNames.at("StagePrefix");
    levelNames.erase("StagePrefix");
    const int stageLevels = std::stoi(Constants("LevelNames", "int").at("StageLevelCount"));
    std::set<std::string> expectedLevels;
    for (const auto& [constant, name] : levelNames)
        expectedLevels.insert(name);
    for (int stage = 1; stage <= stageLevels; ++stage)
        expectedLevels.insert(stagePrefix + std::to_string(stage));
    EXPECT_EQ(expectedLevels, levels);
    // The loaders' indices: the start-up level first, the menu at 1 (where
    // the start-up level goes; also the front end's menu level), and stage k
    // of 2 to 9 at index k (where the next-stage level finds the saved stage).
    ASSERT_GE(levelOrder.size(), 10u);
    EXPECT_EQ(levelOrder[0], levelNames.at("StartUp"));
    EXPECT_EQ(levelOrder[1], levelNames.at("Menu"));
    EXPECT_EQ(levelOrder[1], Constants("../../frontend/shared/FrontEndNames", "string").at("MenuLevel"));
    for (int stage = 2; stage <= 9; ++stage)
        EXPECT_EQ(levelOrder[static_cast<size_t>(stage)], stagePrefix + std::to_string(stage));
    // The stages are one scene file, given once per stage.
    std::set<std::string> stageFiles;
    for (const SceneSource& level : bundle.levels) {
        if (level.levelName.rfind(stagePrefix, 0) == 0)
            stageFiles.insert(level.path);
    }
    EXPECT_EQ(stageFiles.size(), 1u);

    std::set<std::string> resources;
    for (const SceneSource& level : bundle.levels) {
        for (const SceneResourceSource& resource : level.resources)
            resources.insert(resource.path);
    }
    EXPECT_EQ(StringConstants("ResourcePaths"), resources);

    // Preference keys are the scripts' alone: distinct.
    EXPECT_EQ(StringConstants("PreferenceKeys").size(), Constants("PreferenceKeys", "string").size())
        << "two keys share a text";

    // Objects found by name stand in some level.
    std::set<std::string> objects;
    for (const SceneSource& level : bundle.levels) {
        for (const SceneObjectSource& object : level.objects)
            objects.insert(object.name);
    }
    for (const std::string& name : StringConstants("ObjectNames"))
        EXPECT_EQ(objects.count(name), 1u) << name;
}

// The shader names declared by the bundle's shader lines.
std::set<std::string> BundleShaderNames()
{
    std::set<std::string> names;
    const std::regex declared("Shader \"([^\"]+)\"");
    for (const BundleShaderSource& shader : GameSource().shaders) {
        std::smatch match;
        if (std::regex_search(shader.text, match, declared))
            names.insert(match[1]);
    }
    return names;
}

// The explosion's texts: its shaders are the bundle's, the parts it adds by
// name are classes of the game's C# module, and the names the engine gives
// (a copy's suffix, the light's class) are the engine's.
TEST(GameBundleTests, TheExplosionsNamesAreTheBundlesAndTheScripts)
{
    const std::map<std::string, std::string> names = Constants("ExplosionNames", "string");
    const std::set<std::string> shaders = BundleShaderNames();
    for (const char* shader : {"ParticleShaderA", "ParticleShaderB", "DistortionShader"}) {
        SCOPED_TRACE(shader);
        ASSERT_EQ(names.count(shader), 1u);
        EXPECT_EQ(shaders.count(names.at(shader)), 1u) << names.at(shader);
    }
    for (const char* part : {"Controller", "Emitter", "TripleCloud", "Ring", "Fallout", "Plume", "Haze", "Flash", "Push",
                             "Distortion"}) {
        SCOPED_TRACE(part);
        ASSERT_EQ(names.count(part), 1u);
        const std::string text = ReadText(VELTO_GAME_NAMES + "/../Assembly-CSharp/" + names.at(part) + ".cs");
        EXPECT_NE(text.find("public class " + names.at(part) + " : "), std::string::npos) << names.at(part);
    }
    EXPECT_EQ(names.at("CopySuffix"), "(Clone)");
    EXPECT_EQ(names.at("LightChild"), "Light");
}

// The game time of the run's last frame, from the player's closing line.
double LastGameTime(const std::string& log)
{
    const size_t at = log.find("-> player finished after ");
    double time = -1.0;
    if (at != std::string::npos) {
        const size_t timeAt = log.find("at game time ", at);
        if (timeAt != std::string::npos)
            std::sscanf(log.c_str() + timeAt, "at game time %lf", &time);
    }
    return time;
}

// Two unpaced runs of the game bundle with a fixed frame rate and seed give
// the same log and the same frames, byte for byte; a paced run of the same
// length ends at the same game time, within a frame.
TEST(GameBundleTests, FixedRateSeededRunsRepeatExactlyAndMatchAPacedRun)
{
    const std::vector<std::string> options = {"--fast", "--fixed-fps", "30", "--frames", "60", "--seed", "7"};
    Testing::TemporaryDirectory first;
    Testing::TemporaryDirectory second;
    for (const Testing::TemporaryDirectory* output : {&first, &second}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--output", output->Path(), VELTO_GAME_BUNDLE});
        const PlayerRun run = RunPlayer(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
    }
    const std::string log = ReadText(first / "player.log");
    EXPECT_EQ(log, ReadText(second / "player.log"));
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(first.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) != 0)
            continue;
        ++frames;
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(second / name));
    }
    EXPECT_EQ(frames, 60);
    const double fastTime = LastGameTime(log);
    EXPECT_GT(fastTime, 1.9) << log;

    // A paced run follows the real clock: on a busy machine (or in a
    // sanitizer build) a frame may start late, so it gets three tries to come
    // within a frame. A run whose frames came late shows a later game time,
    // but never one beyond the real time the run took, nor an earlier one.
    std::vector<double> pacedTimes;
    std::vector<double> wallTimes;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Testing::TemporaryDirectory paced;
        const auto start = std::chrono::steady_clock::now();
        const PlayerRun run = RunPlayer({"--frames", "60", "--seed", "7", "--output", paced.Path(), VELTO_GAME_BUNDLE});
        wallTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ASSERT_EQ(run.status, 0) << run.output;
        pacedTimes.push_back(LastGameTime(ReadText(paced / "player.log")));
        if (std::fabs(pacedTimes.back() - fastTime) <= 1.0 / 30.0)
            break;
    }
    const std::string times = "unpaced " + testing::PrintToString(fastTime) + " s, paced " +
                              testing::PrintToString(pacedTimes) + " s, taking " + testing::PrintToString(wallTimes) +
                              " s";
    if (std::fabs(pacedTimes.back() - fastTime) > 1.0 / 30.0) {
        for (size_t i = 0; i < pacedTimes.size(); ++i) {
            EXPECT_GT(pacedTimes[i], fastTime - 1.0 / 30.0) << times;
            EXPECT_LE(pacedTimes[i], wallTimes[i]) << times;
        }
    }
}

// The menu's help and skins buttons open the front end's screens in the game
// bundle, headless with the touch scripts of content/game/frontend: the help
// pages flick to the second page and step to the third; the showcase steps
// through its eight pages, each frame of them a picture of its own.
TEST(GameBundleTests, TheMenuOpensTheFrontEndsScreens)
{
    struct Case {
        const char* touches;
        std::vector<int> distinctFrames;   // the menu, then the screen's states
    };
    const Case cases[] = {
        {"frontend.touches", {105, 125, 153, 200, 240, 275}},
        {"showcase.touches", {105, 125, 145, 165, 185, 205, 225, 245, 265}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touches);
        Testing::TemporaryDirectory home;
        Testing::TemporaryDirectory output;
        const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "280", "--touch-script",
                                         std::string(VELTO_GAME_SOURCES + "/frontend/") + c.touches, "--output",
                                         output.Path(), VELTO_GAME_BUNDLE},
                                        "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string log = ReadText(output / "player.log");
        EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
        std::set<std::vector<uint8_t>> pictures;
        for (int frame : c.distinctFrames) {
            char name[32];
            std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
            EXPECT_TRUE(pictures.insert(ReadBytes(output / name)).second) << name << " repeats an earlier frame";
        }
    }
}

// The columns of a frame's band of rows (top row first) that hold a light
// pixel (the frame-rate label's white text): the first and the last.
std::pair<int, int> LightColumns(const Testing::DecodedPng& image, int top, int bottom, int left, int right)
{
    std::pair<int, int> found{-1, -1};
    for (int x = left; x < right; ++x) {
        for (int y = top; y < bottom; ++y) {
            const uint8_t* rgb = &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
            if (rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200) {
                if (found.first < 0)
                    found.first = x;
                found.second = x;
                break;
            }
        }
    }
    return found;
}

// The frame-rate label's light columns: its text whole, from a few pixels
// into the screen to short of the backdrop's edge.
void ExpectAWholeFrameRateLabel(const std::pair<int, int>& label, int backdrop)
{
    EXPECT_GE(label.first, 3) << "the first letter is cut at the screen's edge";
    EXPECT_LE(label.second, backdrop - 3) << "the text runs under the backdrop";
    EXPECT_NEAR(label.second - label.first, 70, 2) << "not the whole text";
}

// The front end's help pages (content/game/frontend/frontend.touches): the
// tap on the next button lands where the page picture used to cover it, and
// steps to the third page (the list's own touch handling set the page back
// while the page lay over the button); the frame-rate label, at the lower
// left beside the backdrop, shows its whole text ("FPS: 30.0", 70 pixels
// wide): its first letter clear of the screen's left edge, none of it under
// the backdrop.
TEST(GameBundleTests, TheHelpPagesStepAtATapOnTheirButtonAndTheFrameRateShowsWhole)
{
    Testing::TemporaryDirectory home;
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "240", "--touch-script",
                                     VELTO_GAME_SOURCES + "/frontend/frontend.touches", "--output", output.Path(),
                                     VELTO_GAME_BUNDLE},
                                    "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    // The page settled on the second page before the tap (frame 200), on the
    // third after it (frame 240): the page area differs.
    Testing::DecodedPng before;
    Testing::DecodedPng after;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00200.png", before, error)) << error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00240.png", after, error)) << error;
    ASSERT_EQ(before.width, 480);
    ASSERT_EQ(before.height, 320);
    int changed = 0;
    for (int y = 80; y < 250; ++y) {
        for (int x = 150; x < 330; ++x) {
            const size_t at = (static_cast<size_t>(y) * 480 + x) * before.channels;
            changed += before.pixels[at] != after.pixels[at] || before.pixels[at + 1] != after.pixels[at + 1] ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 1000) << "the tap on the next button did not step the page";

    const std::pair<int, int> label = LightColumns(before, 290, 320, 0, 90);
    ExpectAWholeFrameRateLabel(label, 80);
}

// The game bundle played headless with the touches (lines of a touch script)
// for the frames, on the screen given (--screen, portrait points; empty: the
// default 480 x 320 landscape view); the frames in the output folder.
PlayerRun PlayTouches(const Testing::TemporaryDirectory& output, const std::string& touches, int frames,
                      const std::string& screen = "")
{
    Testing::TemporaryDirectory home;
    const std::string script = output / "touches.txt";
    std::ofstream(script) << touches;
    std::vector<std::string> arguments = {"--fast", "--fixed-fps", "30", "--seed", "7", "--frames",
                                          std::to_string(frames), "--touch-script", script, "--output", output.Path()};
    if (!screen.empty())
        arguments.insert(arguments.end(), {"--screen", screen});
    arguments.push_back(VELTO_GAME_BUNDLE);
    return RunPlayer(arguments, "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() + "'");
}

Testing::DecodedPng Frame(const Testing::TemporaryDirectory& output, int frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
    Testing::DecodedPng image;
    std::string error;
    EXPECT_TRUE(Testing::DecodePngFile(output / name, image, error)) << name << ": " << error;
    return image;
}

const uint8_t* Pixel(const Testing::DecodedPng& image, int x, int y)
{
    return &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
}

// The leftmost column of the rows that holds the help pages' orange frame
// (red strong, green and blue weaker: no yellow, white or night-sky purple),
// however faded; -1 when none does.
int FirstPageFrameColumn(const Testing::DecodedPng& image, int top, int bottom)
{
    for (int x = 0; x < image.width; ++x) {
        for (int y = top; y < bottom; ++y) {
            const uint8_t* rgb = Pixel(image, x, y);
            if (rgb[0] > 90 && rgb[0] > 1.5 * rgb[1] && rgb[0] > 3 * rgb[2])
                return x;
        }
    }
    return -1;
}

// Which of the help pages' three dots (16 pixels apart, centred 100 pixels
// below the pivot (240, 170) of a 480 x 320 screen) is the orange one; -1
// when none is.
int ActiveHelpDot(const Testing::DecodedPng& image)
{
    int active = -1;
    for (int dot = 0; dot < 3; ++dot) {
        const uint8_t* rgb = Pixel(image, 224 + 16 * dot, 270);
        if (rgb[0] > 200 && rgb[1] > 140 && rgb[2] < 120)
            active = active < 0 ? dot : 99;
    }
    return active;
}

// The help pages, drawn 184 pixels wide from 256-pixel pictures, follow the
// finger: a drag of 92 points to the left, held, moves the first page 92
// pixels, half a page (with the pictures' width it moved 66). Released there,
// the pages settle back on the first; a tap near either end of the next
// button turns a page.
TEST(GameBundleTests, AHelpPageMovesWithTheFingerAndNextTurnsItAtEitherEnd)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = PlayTouches(output,
                                      "110 9 began 67 66\n111 9 ended 67 66\n"
                                      "150 0 began 330 170\n151 0 moved 238 170\n175 0 ended 238 170\n"
                                      "215 1 began 312 267\n216 1 ended 312 267\n"
                                      "255 2 began 388 293\n256 2 ended 388 293\n",
                                      290);
    ASSERT_EQ(run.status, 0) << run.output;
    const Testing::DecodedPng still = Frame(output, 149);
    const Testing::DecodedPng held = Frame(output, 170);
    ASSERT_EQ(still.width, 480);
    const int before = FirstPageFrameColumn(still, 150, 190);
    const int during = FirstPageFrameColumn(held, 150, 190);
    ASSERT_GE(before, 0);
    ASSERT_GE(during, 0);
    EXPECT_NEAR(before - during, 92, 1) << "the first page's left edge at x " << before << ", then " << during;

    EXPECT_EQ(ActiveHelpDot(Frame(output, 210)), 0);
    EXPECT_EQ(ActiveHelpDot(Frame(output, 250)), 1) << "the tap by the next button's top-left corner";
    EXPECT_EQ(ActiveHelpDot(Frame(output, 290)), 2) << "the tap by the next button's bottom-right corner";
}

// The help pages' frame-rate label stands at the lower left of any screen,
// beside the backdrop (a square of the screen's height in the middle): its
// whole text ("FPS: 30.0", 70 pixels, a pixel more or less as the glyphs
// fall) in the screen's bottom 30 rows, no light pixel of it above them. A
// screen's sides come in either order (960x640 is the screen of 640x960,
// held upright) and give the same frames.
TEST(GameBundleTests, TheFrameRateLabelStandsAtTheLowerLeftOfAnyScreen)
{
    struct Case {
        const char* screen;   // --screen, points; empty: the default
        int width;
        int height;
        const char* touches;   // the menu's help button
    };
    const Case cases[] = {
        {"", 480, 320, "110 9 began 67 66\n111 9 ended 67 66\n"},
        {"640x960", 960, 640, "110 9 began 134 132\n111 9 ended 134 132\n"},
        {"960x640", 960, 640, "110 9 began 134 132\n111 9 ended 134 132\n"},
    };
    std::vector<std::vector<uint8_t>> largeFrames;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Testing::TemporaryDirectory output;
        const PlayerRun run = PlayTouches(output, c.touches, 150, c.screen);
        ASSERT_EQ(run.status, 0) << run.output;
        const Testing::DecodedPng image = Frame(output, 150);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        const int beside = (c.width - c.height) / 2;
        const std::pair<int, int> label = LightColumns(image, c.height - 30, c.height, 0, beside);
        ExpectAWholeFrameRateLabel(label, 80);
        EXPECT_EQ(LightColumns(image, 0, c.height - 30, 0, beside), std::make_pair(-1, -1));
        if (c.width == 960)
            largeFrames.push_back(image.pixels);
    }
    ASSERT_EQ(largeFrames.size(), 2u);
    EXPECT_TRUE(largeFrames[0] == largeFrames[1]) << "960x640 and 640x960 drew different frames";
}

// The built bundle's resource table, as the player reads it from the main
// data file: each of the explosion's six paths gives its texture of
// content/game/art/explosion.
TEST(GameBundleTests, TheResourcePathsGiveTheExplosionsTextures)
{
    Testing::InitializeObjectModelForTests();
    Testing::ConsoleCapture capture;
    const std::string baseFolder = GetBaseFolderPath();
    SetBaseFolderPath(VELTO_GAME_BUNDLE + "/Data");
    PathNamePersistentManager persistent(4);
    std::vector<int32_t> localIDs;
    {
        Mutex::AutoLock lock(persistent.GetFileMutex());
        SerializedFile* file = persistent.GetSerializedFile("mainData");
        ASSERT_NE(file, nullptr);
        file->ListLoadableObjects(localIDs);
    }
    const ResourceManager* resources = nullptr;
    for (const int32_t localID : localIDs) {
        if (persistent.GetClassIDOfLocalObject("mainData", localID) == ClassIDs::ResourceManager)
            resources = DynamicObjectCast<ResourceManager>(
                PPtrToObject(persistent.InstanceIDForPathAndLocalID("mainData", localID)));
    }
    ASSERT_NE(resources, nullptr);
    struct Case {
        const char* path;
        const char* texture;
        int width, height;
    };
    const Case cases[] = {
        {"explosion/burst", "Explosion Burst", 256, 128},   {"explosion/smoke", "Explosion Smoke", 256, 128},
        {"explosion/plume", "Explosion Plume", 128, 128},   {"explosion/fallout", "Explosion Fallout", 32, 32},
        {"explosion/haze", "Explosion Haze", 128, 128},     {"explosion/distortion", "Explosion Distortion", 128, 128},
        {"Explosion/SMOKE", "Explosion Smoke", 256, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ResourceManager::Range range = resources->GetPathRange(c.path);
        ASSERT_EQ(std::distance(range.first, range.second), 1);
        const Texture2D* texture = DynamicObjectCast<Texture2D>(range.first->second.Get());
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), c.texture);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
    }
    EXPECT_EQ(resources->GetPathRange("explosion/none").first, resources->GetPathRange("explosion/none").second);
    SetBaseFolderPath(baseFolder);
}

// The empty arena with the generated enemy before the camera, the gun on
// the camera and the HUD pictures (tests/tools/player/game-arena): each
// shows where it was placed, in its own colours.
TEST(GameBundleTests, TheArenaShowsTheGeneratedEnemyGunAndHud)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", "10", "--output",
                                     output.Path(), VELTO_GAME_ARENA_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    // No engine message but the script host's notes on classes the engine
    // assembly leaves out.
    const auto count = [&log](const std::string& text) {
        size_t found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("(Filename: "), count("(Filename: Runtime/Mono/MonoManager.cpp Line: 363)")) << log;
    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00010.png", image, error)) << error;
    ASSERT_EQ(image.width, 480);
    ASSERT_EQ(image.height, 320);
    enum Look { kSky, kFloor, kGreen, kRed, kWhite, kDark };
    struct Spot {
        const char* what;
        int x, y;
        Look look;
    };
    const Spot spots[] = {
        {"the sky over the north wall", 380, 100, kSky},
        {"the floor", 200, 250, kFloor},
        {"the enemy's chest", 262, 160, kGreen},
        {"the enemy's shoulder", 258, 140, kGreen},
        {"the health bar's cross", 20, 25, kRed},
        {"the health bar's first segments", 60, 25, kGreen},
        {"the joystick pad", 60, 255, kWhite},
        {"the gun's body", 330, 280, kDark},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.what);
        const uint8_t* rgb =
            &image.pixels[(static_cast<size_t>(spot.y) * image.width + static_cast<size_t>(spot.x)) * image.channels];
        const int r = rgb[0], g = rgb[1], b = rgb[2];
        switch (spot.look) {
        case kSky: EXPECT_GT(b, r + 60) << r << " " << g << " " << b; break;
        case kFloor: EXPECT_TRUE(r >= g && g >= b && r > 50 && r < 120) << r << " " << g << " " << b; break;
        case kGreen: EXPECT_TRUE(g > r && g > b) << r << " " << g << " " << b; break;
        case kRed: EXPECT_TRUE(r > 200 && g < 100 && b < 100) << r << " " << g << " " << b; break;
        case kWhite: EXPECT_TRUE(r > 220 && g > 220 && b > 220) << r << " " << g << " " << b; break;
        case kDark: EXPECT_LT(r + g + b, 90) << r << " " << g << " " << b; break;
        }
    }
}

} // namespace
} // namespace Velto
