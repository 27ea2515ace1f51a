// Runs the real velto-player executable on generated bundles, headless and
// without frame pacing.
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/AssemblyDigests.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/PngDecoder.h"
#include "Support/StoredTexturePatch.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace Velto {
namespace {

namespace fs = std::filesystem;

// A bundle folder holding the demo bundle's managed assemblies and the given
// manager file (local ID = position + 1).
void WriteBundleWithManagers(const std::string& bundle, const std::vector<ClassID>& managerClasses)
{
    Testing::InitializeObjectModelForTests();
    fs::create_directories(bundle + "/Data");
    fs::copy(VELTO_DEMO_BUNDLE + "/Data/Managed", bundle + "/Data/Managed", fs::copy_options::recursive);
    std::vector<Object*> objects;
    for (const ClassID classID : managerClasses) {
        Object* object = CreateObjectOfClass(classID);
        object->ResetToDefaults();
        objects.push_back(object);
    }
    ASSERT_TRUE(WriteSerializedFile(bundle + "/Data/mainData", objects));
    for (Object* object : objects)
        DeleteObjectInstance(object);
}

// The global managers in slot order, as a valid "mainData" holds them.
std::vector<ClassID> GlobalManagerClasses()
{
    Testing::InitializeObjectModelForTests();
    std::vector<ClassID> classes;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        classes.push_back(GetManagerTable().classIDs[slot]);
    return classes;
}

// The lines of the log that the demo's TouchReporter wrote, in order.
std::vector<std::string> TouchReports(const std::string& log)
{
    std::vector<std::string> reports;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* prefix : {"Touch ", "Mouse button ", "Acceleration "}) {
            if (line.rfind(prefix, 0) == 0)
                reports.push_back(line);
        }
    }
    return reports;
}

TEST(PlayerEndToEndTests, DemoBundleRunsHeadlessToACleanExitWithFramesAndLog)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "8", "--output", output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string log = ReadText(output / "player.log");
    // The start-up registration's line goes to the log alone, first, without
    // an address.
    EXPECT_EQ(FirstLine(log), "-> registered mono modules (nil)") << log;
    EXPECT_EQ(run.output.find("registered mono modules"), std::string::npos) << run.output;
    EXPECT_NE(log.find("-> applicationDidFinishLaunching()"), std::string::npos) << log;
    EXPECT_NE(log.find("-> applicationWillTerminate()"), std::string::npos) << log;
    EXPECT_NE(log.find("-> player finished after 8 frames"), std::string::npos) << log;
    // The demo's script reports the configuration level 0 gave it when it starts,
    // on the scripts' console, which reaches the player's log.
    EXPECT_NE(log.find("Crate waves: waves of 3 5 8 every 2.5 s from Spawner offset (0, 0.5, 0), looping"),
              std::string::npos)
        << log;
    // It then adds a second behaviour by class name, found in the bundle's
    // script set, whose Start reports.
    EXPECT_NE(log.find("Wave Director: wave announcer started"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't add component"), std::string::npos) << log;
    // The curve field level 0 gives its probe, evaluated at start.
    EXPECT_NE(log.find("Curve at 0.5 = 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("Mono Class AnimationCurve couldn't be found"), std::string::npos) << log;
    EXPECT_EQ(log.find("Mono Class Keyframe couldn't be found"), std::string::npos) << log;
    // No touch script: no touches, and the device lies face up the whole run.
    EXPECT_EQ(TouchReports(log), std::vector<std::string>{"Acceleration (0.0, 0.0, -1.0)"}) << log;

    // The demo asks for landscape: every presented frame is an RGB PNG of the
    // rotated screen.
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(output.Path()))
        frames += entry.path().filename().string().rfind("frame-", 0) == 0 ? 1 : 0;
    EXPECT_GE(frames, 6);
    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00001.png", image, error)) << error;
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.width, 480);
    EXPECT_EQ(image.height, 320);
}

// Level 0's Fountain sends up particles to the right of the crate: after two
// seconds the picture there holds particle colours (white to orange) over the
// grey ground.
TEST(PlayerEndToEndTests, TheFountainsParticlesShowInTheFrames)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "60", "--output", output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    EXPECT_EQ(log.find("Not built yet: particles"), std::string::npos) << log;
    EXPECT_EQ(log.find("Mono Class Particle couldn't be found"), std::string::npos) << log;
    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00060.png", image, error)) << error;
    ASSERT_EQ(image.channels, 3);
    int particlePixels = 0;
    for (int y = 40; y < 200; ++y) {
        for (int x = 250; x < 380; ++x) {
            const uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
            // Warm: the ground and the crate behind are neutral grey.
            particlePixels += pixel[0] > 150 && pixel[0] - pixel[2] > 20 ? 1 : 0;
        }
    }
    EXPECT_GT(particlePixels, 20);
}

// Level 0's Lamp (a point light at -2 2 0 with a halo): after 30 paced frames
// the lamp's screen position is brighter than the clear colour.
TEST(PlayerEndToEndTests, TheDemosLampIsBrighterThanTheClearColour)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--frames", "30", "--output", output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00030.png", image, error)) << error;
    ASSERT_EQ(image.channels, 3);
    const auto brightness = [&image](int x, int y) {
        const uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
        return pixel[0] + pixel[1] + pixel[2];
    };
    // The camera's clear colour (0.2, 0.3, 0.5) in bytes.
    const int clear = 51 + 76 + 128;
    // The lamp projects to about (184, 115) of the 480 x 320 frame.
    EXPECT_GT(brightness(184, 115), clear);
}

// Level 0's crate is lit by the sun and the ambient light on both devices: the
// centre of the screen (the crate) is grey, brighter than the ambient light
// alone makes it (0.2 x 0.5, doubled by the diffuse shader: 51) and unlike the
// sky, and it changes as the crate turns.
TEST(PlayerEndToEndTests, TheDemosCrateIsLitAndTurnsOnBothDevices)
{
    for (const std::vector<std::string>& device : {std::vector<std::string>{}, std::vector<std::string>{"--gles1"}}) {
        const std::string name = device.empty() ? "ES 2.0" : "ES 1.1";
        Testing::TemporaryDirectory output;
        std::vector<std::string> options = {"--fast", "--frames", "60", "--output", output.Path()};
        options.insert(options.end(), device.begin(), device.end());
        options.push_back(VELTO_DEMO_BUNDLE);
        const PlayerRun run = RunPlayer(options);
        ASSERT_EQ(run.status, 0) << name << run.output;
        const std::string log = ReadText(output / "player.log");
        for (const char* line : {"GL error", "No valid subshaders"})
            EXPECT_EQ(log.find(line), std::string::npos) << name << ": " << line << "\n" << log;
        // The camera's greyscale effect is an ES 2.0 program: on ES 1.1 its
        // shader alone is unsupported (and the effect switches itself off).
        std::string unsupported = log;
        const std::string greyscale = "Unsupported: Velto/ImageEffects/Greyscale\n";
        for (size_t at; !device.empty() && (at = unsupported.find(greyscale)) != std::string::npos;)
            unsupported.erase(at, greyscale.size());
        EXPECT_EQ(unsupported.find("Unsupported"), std::string::npos) << name << "\n" << log;
        std::array<std::array<int, 3>, 2> centres{};
        for (int i = 0; i < 2; ++i) {
            Testing::DecodedPng image;
            std::string error;
            ASSERT_TRUE(Testing::DecodePngFile(output / (i == 0 ? "frame-00010.png" : "frame-00060.png"), image, error))
                << error;
            ASSERT_EQ(image.channels, 3);
            const size_t at = (static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 3;
            centres[i] = {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
        }
        for (const std::array<int, 3>& centre : centres) {
            EXPECT_NEAR(centre[0], centre[1], 3) << name;
            EXPECT_NEAR(centre[0], centre[2], 3) << name;
            EXPECT_GT(centre[0], 51 + 10) << name;
            EXPECT_LT(centre[0], 250) << name;
        }
        EXPECT_GT(std::abs(centres[0][0] - centres[1][0]), 5) << name << ": the crate turns";
    }
}

// Runs the demo headless for the given number of frames and decodes the last
// frame (RGB).
void RenderDemoFrame(int frames, Testing::DecodedPng& outImage)
{
    Testing::TemporaryDirectory output;
    const std::string count = std::to_string(frames);
    const PlayerRun run =
        RunPlayer({"--fast", "--frames", count.c_str(), "--output", output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", frames);
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / name, outImage, error)) << error;
    ASSERT_EQ(outImage.channels, 3);
}

std::array<int, 3> PixelFromTop(const Testing::DecodedPng& image, int x, int yFromTop)
{
    const size_t at = (static_cast<size_t>(yFromTop) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

// The main camera's greyscale effect switches on at frame 70: on ES 2.0 the
// frames turn grey from there (the blue background (51, 77, 128) becomes
// (75, 75, 75)); on ES 1.1 the effect cannot run, switches itself off and the
// colour stays.
TEST(PlayerEndToEndTests, TheDemosCameraTurnsGreyFromFrame70WhereTheShaderRuns)
{
    struct Case {
        const char* name;
        std::vector<std::string> device;
        std::array<int, 3> corner69;
        std::array<int, 3> corner80;
        bool grey;
    };
    const Case cases[] = {
        {"ES 2.0", {}, {75, 75, 75}, {75, 75, 75}, true},
        {"ES 1.1", {"--gles1"}, {51, 77, 128}, {51, 77, 128}, false},
    };
    for (const Case& c : cases) {
        Testing::TemporaryDirectory output;
        std::vector<std::string> options = {"--fast", "--frames", "85", "--output", output.Path()};
        options.insert(options.end(), c.device.begin(), c.device.end());
        options.push_back(VELTO_DEMO_BUNDLE);
        const PlayerRun run = RunPlayer(options);
        ASSERT_EQ(run.status, 0) << c.name << run.output;
        struct Frame {
            const char* file;
            std::array<int, 3> corner;
        };
        // frame-00068.png shows the engine's frame 70 (the first file is its
        // frame 3, drawn before the screen turned), the last one in colour.
        const Frame frames[] = {{"frame-00010.png", {51, 77, 128}}, {"frame-00068.png", {51, 77, 128}},
                                {"frame-00069.png", c.corner69}, {"frame-00080.png", c.corner80}};
        for (const Frame& frame : frames) {
            Testing::DecodedPng image;
            std::string error;
            ASSERT_TRUE(Testing::DecodePngFile(output / frame.file, image, error)) << error;
            ASSERT_EQ(image.channels, 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(image.pixels[i], frame.corner[i], 2) << c.name << " " << frame.file << " channel " << i;
        }
        Testing::DecodedPng image;
        std::string error;
        ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00080.png", image, error)) << error;
        // The camera's picture right of the HUD panel and outside the HUD's
        // window: the scripts' GUI draws after the camera's effects and keeps
        // its colours.
        constexpr int kRightOfTheHud = 220;
        const auto inWindow = [](int x, int y) { return x >= 250 && x < 470 && y >= 175 && y < 315; };
        int widestSpread = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = kRightOfTheHud; x < image.width; ++x) {
                if (inWindow(x, y))
                    continue;
                const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3;
                const auto [low, high] = std::minmax({image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]});
                widestSpread = std::max(widestSpread, static_cast<int>(high) - static_cast<int>(low));
            }
        }
        if (c.grey)
            EXPECT_LE(widestSpread, 2) << c.name << ": a pixel of frame 80 keeps colour";
        else
            EXPECT_GT(widestSpread, 2) << c.name << ": frame 80 keeps its colours";
    }
}

TEST(PlayerEndToEndTests, TheDemosBadgeShowsCheckerPixelsOverTheCameraColour)
{
    // The camera's GUI layer draws the badge's GUI texture: 64 x 64 pixels at
    // x 10 from the left and y 272 from the bottom (cut by the top edge).
    Testing::DecodedPng image;
    RenderDemoFrame(5, image);
    if (HasFatalFailure())
        return;
    const auto pixel = [&](int x, int yFromTop) { return PixelFromTop(image, x, yFromTop); };
    const std::array<int, 3> camera = pixel(300, 20);
    EXPECT_NEAR(camera[0], 51, 3);
    EXPECT_NEAR(camera[1], 76, 3);
    EXPECT_NEAR(camera[2], 127, 3);
    int dark = 0;
    int light = 0;
    for (int y = 2; y < 46; y += 3) {
        for (int x = 12; x < 72; x += 3) {
            const std::array<int, 3> p = pixel(x, y);
            dark += p[0] < 90 && p[0] == p[2] ? 1 : 0;
            light += p[0] > 180 && p[0] == p[2] ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20);
    EXPECT_GT(light, 20);
    EXPECT_EQ(pixel(5, 20), camera);
    EXPECT_EQ(pixel(80, 20), camera);
    EXPECT_EQ(pixel(40, 60), camera);
}

TEST(PlayerEndToEndTests, TheDemosFrameCounterShowsGlyphsNearTheTopRight)
{
    // The frame counter's GUI text: white glyphs whose block ends at the top
    // right, 2% in from the edges, over the camera colour.
    Testing::DecodedPng image;
    RenderDemoFrame(5, image);
    if (HasFatalFailure())
        return;
    const auto isGlyph = [&](int x, int yFromTop) {
        const std::array<int, 3> p = PixelFromTop(image, x, yFromTop);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    };
    int near = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 380; x < 480; ++x)
            near += isGlyph(x, y) ? 1 : 0;
    }
    EXPECT_GT(near, 40);
    int elsewhere = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 100; x < 360; ++x)
            elsewhere += isGlyph(x, y) ? 1 : 0;
    }
    EXPECT_EQ(elsewhere, 0);
    for (int y = 0; y < 32; ++y)
        EXPECT_FALSE(isGlyph(475, y)) << "the block ends before the right edge, row " << y;
}

TEST(PlayerEndToEndTests, ATapOnTheFrameCounterIsAHitOfItsGUIText)
{
    // A tap inside the counter's glyphs at the top right (view points from
    // the top-left corner), then one on the left of the screen.
    Testing::TemporaryDirectory output;
    const std::string touches = output / "touches.txt";
    std::ofstream(touches) << "2 0 began 440 12\n3 0 ended 440 12\n";
    const PlayerRun run = RunPlayer({"--fast", "--frames", "5", "--touch-script", touches, "--output",
                                     output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    EXPECT_NE(log.find("FrameCounter: hit"), std::string::npos) << log;

    Testing::TemporaryDirectory elsewhere;
    const std::string away = elsewhere / "touches.txt";
    std::ofstream(away) << "2 0 began 100 200\n3 0 ended 100 200\n";
    const PlayerRun missed = RunPlayer({"--fast", "--frames", "5", "--touch-script", away, "--output",
                                        elsewhere.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(missed.status, 0) << missed.output;
    EXPECT_EQ(ReadText(elsewhere / "player.log").find("FrameCounter: hit"), std::string::npos);
}

TEST(PlayerEndToEndTests, APressOnTheDemosSliderTrackJumpsItToThePressedValue)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "30", "--touch-script", VELTO_DEMO_GUI_TOUCHES, "--output",
                                     output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    // The press lands at 75 % of the track; the thumb's middle goes under it.
    const std::string line = "HudPanel: slider ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    const double value = std::atof(log.c_str() + at + line.size());
    EXPECT_GE(value, 0.70) << log;
    EXPECT_LE(value, 0.80) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "one change only: " << log;
}

TEST(PlayerEndToEndTests, TheDemosScreenshotIsAPngOfTheWholeScreen)
{
    // The render manager's display rectangle sizes the capture: the rotated
    // 480 x 320 screen, written into the documents folder (made when missing).
    Testing::TemporaryDirectory output;
    Testing::TemporaryDirectory data;
    const std::string documents = data / "velto";
    const PlayerRun run = RunPlayer({"--fast", "--frames", "8", "--output", output.Path(), VELTO_DEMO_BUNDLE},
                                    "XDG_DATA_HOME='" + data.Path() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    EXPECT_NE(log.find("Screenshot velto-demo.png requested at frame 5"), std::string::npos) << log;
    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(documents + "/velto-demo.png", image, error)) << error << log;
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.width, 480);
    EXPECT_EQ(image.height, 320);
}

// The x positions the demo's Drone logs, frame by frame.
std::vector<double> DronePositions(const std::string& log)
{
    std::vector<double> positions;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        int frame = 0;
        if (std::sscanf(line.c_str(), "Drone at (%lf, %lf, %lf) after frame %d", &x, &y, &z, &frame) == 4)
            positions.push_back(x);
    }
    return positions;
}

TEST(PlayerEndToEndTests, TheDemosDroneMovesEveryFrameAndQuitsTheRun)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "300", "--output", output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;

    // Level 0 configures the Mover at x = -4, moving along x, quitting after 90 frames.
    const std::string log = ReadText(output / "player.log");
    const std::vector<double> positions = DronePositions(log);
    ASSERT_EQ(positions.size(), 90u) << log;
    EXPECT_GT(positions.front(), -4.0);
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_GE(positions[i], positions[i - 1]) << "frame " << i + 1;
    EXPECT_GT(positions.back(), positions.front());
    EXPECT_NE(log.find("Drone quits after 90 frames"), std::string::npos) << log;
    // The script's quit ends the run long before the 300 frames.
    const size_t finished = log.find("-> player finished after ");
    ASSERT_NE(finished, std::string::npos) << log;
    long long frames = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + finished, "-> player finished after %lld frames", &frames), 1);
    EXPECT_LT(frames, 100);
}

TEST(PlayerEndToEndTests, ATouchScriptReachesTheInputManagerOfAHeadlessRun)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "16", "--touch-script", VELTO_DEMO_TOUCHES, "--output",
                                     output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;

    // The demo's script reads Input's touches and mouse buttons every frame.
    // The screen is landscape, 480 x 320: y is flipped from the view's top-left
    // origin; the second tap, close to the first and soon after it, counts two;
    // the drag's fingers drive mouse buttons 0 and 1.
    const std::vector<std::string> expected = {
        "Acceleration (0.0, 0.0, -1.0)",
        "Touch 0 Began at (100.0, 120.0) moved (0.0, 0.0) taps 1",
        "Mouse button 0 down",
        "Touch 0 Ended at (100.0, 120.0) moved (0.0, 0.0) taps 1",
        "Mouse button 0 up",
        "Touch 0 Began at (104.0, 122.0) moved (0.0, 0.0) taps 2",
        "Mouse button 0 down",
        "Touch 0 Ended at (104.0, 122.0) moved (0.0, 0.0) taps 2",
        "Mouse button 0 up",
        "Touch 0 Began at (50.0, 270.0) moved (0.0, 0.0) taps 1",
        "Touch 1 Began at (300.0, 270.0) moved (0.0, 0.0) taps 1",
        "Mouse button 0 down",
        "Mouse button 1 down",
        "Touch 0 Moved at (60.0, 265.0) moved (10.0, -5.0) taps 1",
        "Touch 1 Stationary at (300.0, 270.0) moved (0.0, 0.0) taps 1",
        "Touch 0 Stationary at (60.0, 265.0) moved (0.0, 0.0) taps 1",
        "Touch 1 Moved at (310.0, 280.0) moved (10.0, 10.0) taps 1",
        "Touch 0 Ended at (60.0, 265.0) moved (0.0, 0.0) taps 1",
        "Touch 1 Ended at (310.0, 280.0) moved (0.0, 0.0) taps 1",
        "Mouse button 0 up",
        "Mouse button 1 up",
        "Acceleration (0.5, 0.0, -0.5)",
    };
    const std::string log = ReadText(output / "player.log");
    EXPECT_EQ(TouchReports(log), expected) << log;
}

TEST(PlayerEndToEndTests, TheDemosHudButtonIsDrawnWithTheBuiltinSkinAndClickedByBothTaps)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "20", "--touch-script", VELTO_DEMO_TOUCHES, "--output",
                                     output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    size_t clicks = 0;
    for (size_t at = log.find("HudPanel: button clicked"); at != std::string::npos;
         at = log.find("HudPanel: button clicked", at + 1))
        ++clicks;
    EXPECT_EQ(clicks, 2u) << log;
    EXPECT_EQ(log.find("Unable to find style"), std::string::npos) << log;
    // The two-finger drag begins over the password field.
    EXPECT_NE(log.find("HudPanel: keyboard opened (secure)"), std::string::npos) << log;

    // The button (60, 180, 120 x 40 in GUI coordinates from the top left)
    // shows the skin's button image's colour around (120, 200).
    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00001.png", image, error)) << error;
    ASSERT_EQ(image.channels, 3);
    const size_t at = (static_cast<size_t>(200) * static_cast<size_t>(image.width) + 120) * 3;
    EXPECT_NEAR(image.pixels[at], 64, 3);
    EXPECT_NEAR(image.pixels[at + 1], 96, 3);
    EXPECT_NEAR(image.pixels[at + 2], 160, 3);
}

TEST(PlayerEndToEndTests, TheDemosSettingsWindowIsDrawnAndItsToggleFlipsOnATap)
{
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "30", "--touch-script", VELTO_DEMO_GUI_TOUCHES, "--output",
                                     output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    EXPECT_NE(log.find("HudPanel: toggle on"), std::string::npos) << log;
    EXPECT_EQ(log.find("HudPanel: toggle off"), std::string::npos) << log;

    // The window (250, 175, 220 x 140) draws the skin's dark window frame
    // over the ground at its title bar.
    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00001.png", image, error)) << error;
    ASSERT_EQ(image.channels, 3);
    const size_t at = (static_cast<size_t>(185) * static_cast<size_t>(image.width) + 260) * 3;
    EXPECT_NEAR(image.pixels[at], 57, 3);
    EXPECT_NEAR(image.pixels[at + 1], 61, 3);
    EXPECT_NEAR(image.pixels[at + 2], 72, 3);
}

TEST(PlayerEndToEndTests, StartUpCreatesTheDeviceOfTheContextAndLogsIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* line;
    };
    const Case cases[] = {
        {"ES 2.0 first", {}, "-> graphics device for OpenGL ES 2.0 (API 2), renderer 'llvmpipe"},
        {"ES 1.1 asked for", {"--gles1"}, "-> graphics device for OpenGL ES 1.1 (API 1), renderer '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--fast", "--frames", "2"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(VELTO_DEMO_BUNDLE);
        const PlayerRun run = RunPlayer(arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
    }
}

TEST(PlayerEndToEndTests, TheES11DeviceIsCreatedAndLoggedWithItsRenderer)
{
    const PlayerRun run = RunPlayer({"--fast", "--frames", "2", "--gles1", VELTO_DEMO_BUNDLE});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Creating OpenGLES1.x graphics device"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> graphics device for OpenGL ES 1.1 (API 1), renderer '"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("renderer ''"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
}

TEST(PlayerEndToEndTests, TheES20DeviceIsCreatedAndLogged)
{
    const PlayerRun run = RunPlayer({"--fast", "--frames", "2", VELTO_DEMO_BUNDLE});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Creating OpenGLES2.0 graphics device"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
}

TEST(PlayerEndToEndTests, StartUpFailuresPrintTheirLinesAndExitWithStatusOne)
{
    Testing::TemporaryDirectory folder;
    // No mainData at all.
    const std::string empty = folder / "empty";
    fs::create_directories(empty + "/Data/Managed");
    // PlayerSettings missing: local ID 1 holds an input manager.
    const std::string noSettings = folder / "no-settings";
    std::vector<ClassID> shifted = GlobalManagerClasses();
    shifted[0] = ClassIDs::InputManager;
    WriteBundleWithManagers(noSettings, shifted);
    // The time manager's place holds another global manager.
    const std::string wrongTime = folder / "wrong-time";
    std::vector<ClassID> wrong = GlobalManagerClasses();
    wrong[kTimeManagerSlot] = ClassIDs::InputManager;
    WriteBundleWithManagers(wrongTime, wrong);

    struct Case {
        const char* name;
        std::string bundle;
        std::string environment;
        std::string lines;
    };
    const Case cases[] = {
        {"no mainData", empty, "", "The folder '" + empty + "' holds no bundle: Data/mainData is missing\n"},
        {"a preloaded manager missing", noSettings, "",
         "PlayerInitEngineNoGraphics settings: Could not preload global game manager #0\n"
         "   engine intialization failed\n"},
        {"a global manager of the wrong class", wrongTime, "",
         "PlayerInitEngineGraphics: Could not load global game manager #7\n\n   gfx intialization failed\n"},
        {"no OpenGL ES driver", VELTO_DEMO_BUNDLE, "__EGL_VENDOR_LIBRARY_FILENAMES=/velto-no-such-vendor.json",
         "   gfx device intialization failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayerRun run = RunPlayer({"--fast", "--frames", "2", c.bundle}, c.environment);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.lines), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("applicationWillTerminate"), std::string::npos) << run.output;
    }
}

// Eight changed bytes in level 0's file ("mainData"): the demo's Checker
// texture, 64 x 64, claims 2048 x 2048 over the same image bytes. The player
// refuses the texture with one error naming it and runs to the end; the
// badge that shows it is drawn without it.
TEST(PlayerEndToEndTests, ATextureWhoseSizeDisagreesWithItsImageIsRefusedAndTheRunGoesOn)
{
    Testing::TemporaryDirectory folder;
    const std::string bundle = folder / "bundle";
    fs::copy(VELTO_DEMO_BUNDLE, bundle, fs::copy_options::recursive);
    const std::string level = bundle + "/Data/mainData";
    std::vector<uint8_t> bytes;
    {
        std::ifstream file(level, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const size_t width = Testing::FindStoredTextureField(bytes, "Checker", Testing::StoredTextureField::Width);
    ASSERT_NE(width, std::string::npos);
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin() + width, bytes.begin() + width + 8),
              (std::vector<uint8_t> {64, 0, 0, 0, 64, 0, 0, 0}));
    ASSERT_TRUE(Testing::PatchStoredTextureField(bytes, "Checker", Testing::StoredTextureField::Width, 2048));
    ASSERT_TRUE(Testing::PatchStoredTextureField(bytes, "Checker", Testing::StoredTextureField::Height, 2048));
    std::ofstream(level, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));

    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "20", "--output", output.Path(), bundle});
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    EXPECT_NE(log.find("-> player finished after 20 frames"), std::string::npos) << log;
    const std::string refusal = "Texture 'Checker' is refused: its image size 16383 is not the 16777215 bytes of 2048 "
                                "x 2048 in format 3 with mipmaps; it is left without data";
    const size_t first = log.find(refusal);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Checker'", first + refusal.size()), std::string::npos) << "one error names it:\n" << log;
}

TEST(PlayerEndToEndTests, AGameAssemblyThatCannotBeLoadedIsNamedWithTheReasonBeforeTheScriptErrors)
{
    struct Case {
        const char* name;
        bool halve;   // cut to half its size; otherwise removed (and replaced by bytes when given)
        const char* bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", false, nullptr, "it is missing"},
        {"truncated", true, nullptr, "it is not a valid assembly"},
        {"not an assembly", false, "public class Mover {}\n", "it is not a valid assembly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TemporaryDirectory folder;
        const std::string bundle = folder / "bundle";
        fs::copy(VELTO_DEMO_BUNDLE, bundle, fs::copy_options::recursive);
        const std::string assembly = bundle + "/Data/Managed/DemoScripts.dll";
        if (c.halve)
            fs::resize_file(assembly, fs::file_size(assembly) / 2);
        else
            fs::remove(assembly);
        if (c.bytes != nullptr)
            std::ofstream(assembly, std::ios::binary) << c.bytes;
        // As a bundle built with these bytes: its digests are theirs, so the
        // assembly reaches the loader.
        std::string error;
        ASSERT_TRUE(WriteAssemblyDigests(bundle + "/Data/Managed", {"VeltoEngine.dll", "DemoScripts.dll"}, error))
            << error;
        const PlayerRun run = RunPlayer({"--fast", "--frames", "3", bundle});
        EXPECT_EQ(run.status, 0) << run.output;
        const size_t line =
            run.output.find(std::string("Script assembly 'Managed/DemoScripts.dll' could not be loaded: ") + c.reason);
        ASSERT_NE(line, std::string::npos) << run.output;
        // The scripts' own complaints stay, after the cause.
        const size_t scriptLine = run.output.find("does not match the file name");
        EXPECT_NE(scriptLine, std::string::npos) << run.output;
        EXPECT_LT(line, scriptLine) << run.output;
    }
}

// One line says what is wrong and where the options are; the usage itself
// is --help's.
TEST(PlayerEndToEndTests, BadCommandLinesAreRefusedInOneLinePointingToHelp)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--frames"},
        {"--screen", "0x0", "bundle"},
        {"--frames", "-1", "bundle"},
        {"--frames", "inf", "bundle"},
        {"--frames", "1e30", "bundle"},
        {"--seconds", "nan", "bundle"},
        {"--what"},
    };
    for (const auto& arguments : cases) {
        std::string commandLine;
        for (const std::string& argument : arguments)
            commandLine += argument + " ";
        SCOPED_TRACE(commandLine);
        const PlayerRun run = RunPlayer(arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(run.output.rfind("velto-player: ", 0), 0u) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find(" --help' lists the options)\n"), std::string::npos) << run.output;
    }
    const PlayerRun help = RunPlayer({"--help"});
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_EQ(help.output.rfind("usage: velto-player", 0), 0u) << help.output;
}

TEST(PlayerEndToEndTests, AnUnreadableTouchScriptStopsTheRunBeforeTheEngineStarts)
{
    Testing::TemporaryDirectory folder;
    const PlayerRun run =
        RunPlayer({"--fast", "--frames", "4", "--touch-script", folder / "missing.txt", VELTO_DEMO_BUNDLE});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("missing.txt"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Mono path"), std::string::npos) << run.output;
}

} // namespace
} // namespace Velto
