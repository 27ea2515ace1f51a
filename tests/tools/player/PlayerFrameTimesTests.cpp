// The player's --frame-times file on the demo bundle: a header and one row per
// frame of stage times that fit in their frame, and a file that cannot be
// created stops the run before the engine starts.
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace Velto {
namespace {

// The header names the frame's number, its total, then the five stage columns in the order
// FrameRow::stageMs holds them.
constexpr const char* kHeader = "frame,frame_ms,scripts_ms,physics_ms,animation_ms,particles_ms,rendering_ms";

// One row: the frame's number, its milliseconds, then each stage's.
struct FrameRow {
    long long frame = 0;
    double frameMs = 0.0;
    std::array<double, 5> stageMs{};
};

// Reads one CSV row into outRow and returns true only for exactly seven numbers covering the whole
// line. %n stores how many characters were read but is not counted in sscanf's return. It is
// reached only after all seven conversions match, so on a short row consumed stays 0. A row with
// trailing text, such as "1,2.0,0,0,0,0,0,x", or with an eighth field, has seven fields but
// consumed falls short of line.size(), and the row is refused.
bool ParseRow(const std::string& line, FrameRow& outRow)
{
    int consumed = 0;
    const int fields = std::sscanf(line.c_str(), "%lld,%lf,%lf,%lf,%lf,%lf,%lf%n", &outRow.frame, &outRow.frameMs,
                                   &outRow.stageMs[0], &outRow.stageMs[1], &outRow.stageMs[2], &outRow.stageMs[3],
                                   &outRow.stageMs[4], &consumed);
    return fields == 7 && static_cast<size_t>(consumed) == line.size();
}

TEST(PlayerFrameTimesTests, EveryFrameHasARowOfStageTimesWithinItsFrame)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        long long frames;
        const char* end;
    };
    // The demo's Drone quits by a script after 88 of the player's frames.
    const Case cases[] = {
        {"the frames asked for", {"--frames", "12"}, 12, "the frames asked for were run"},
        {"fewer frames than start-up draws", {"--frames", "1"}, 1, "the frames asked for were run"},
        {"as many frames as start-up draws", {"--frames", "2"}, 2, "the frames asked for were run"},
        {"one frame after start-up", {"--frames", "3"}, 3, "the frames asked for were run"},
        {"no frame", {"--frames", "0"}, 0, "the frames asked for were run"},
        {"a script quits in its last frame", {}, 88, "quit by a script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TemporaryDirectory folder;
        // Putting the case's options at position 3 leaves the bundle path last. For example,
        // {"--frames", "12"} gives --fast --frame-times <csv> --frames 12 <bundle>.
        std::vector<std::string> arguments = {"--fast", "--frame-times", folder / "frames.csv", VELTO_DEMO_BUNDLE};
        arguments.insert(arguments.begin() + 3, c.arguments.begin(), c.arguments.end());
        const PlayerRun run = RunPlayer(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.end), std::string::npos) << run.output;
        const std::string frames = std::to_string(c.frames);
        // The finish line must report the same count for frames run and frames presented.
        EXPECT_NE(run.output.find("-> player finished after " + frames + " frames (" + frames + " presented"),
                  std::string::npos)
            << run.output;

        std::istringstream file(ReadText(folder / "frames.csv"));
        std::string line;
        ASSERT_TRUE(std::getline(file, line));
        EXPECT_EQ(line, kHeader);
        long long rows = 0;
        while (std::getline(file, line)) {
            SCOPED_TRACE(line);
            FrameRow row;
            ASSERT_TRUE(ParseRow(line, row));
            // Rows must be numbered 1, 2, 3 and so on, with no gap or repeat, since each is
            // compared with the running count.
            EXPECT_EQ(row.frame, ++rows);
            double stages = 0.0;
            for (const double ms : row.stageMs) {
                EXPECT_GE(ms, 0.0);
                stages += ms;
            }
            // The stages never overlap; each value is rounded to 0.1 us.
            EXPECT_LE(stages, row.frameMs + 0.0003);
            // This bound rejects any frame time of a minute or more.
            EXPECT_LT(row.frameMs, 60000.0);
        }
        // With --frames 0 the file holds only the header, so no rows are read and the count stays
        // 0.
        EXPECT_EQ(rows, c.frames);
    }
}

// Two runs with the same seed and frame count, only one with --frame-times, must leave
// byte-identical log and frame images.
TEST(PlayerFrameTimesTests, TheOptionLeavesTheLogAndTheFramesAsTheyAre)
{
    Testing::TemporaryDirectory timed;
    Testing::TemporaryDirectory plain;
    const PlayerRun timedRun = RunPlayer({"--fast", "--frames", "20", "--seed", "7", "--output", timed.Path(),
                                          "--frame-times", timed / "frames.csv", VELTO_DEMO_BUNDLE});
    const PlayerRun plainRun =
        RunPlayer({"--fast", "--frames", "20", "--seed", "7", "--output", plain.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(timedRun.status, 0) << timedRun.output;
    ASSERT_EQ(plainRun.status, 0) << plainRun.output;
    // The frames' files and the log, one for one; the log says nothing of the
    // timing.
    EXPECT_EQ(ReadText(timed / "player.log"), ReadText(plain / "player.log"));
    // Only the twentieth frame's image is compared.
    EXPECT_EQ(ReadText(timed / "frame-00020.png"), ReadText(plain / "frame-00020.png"));
    EXPECT_FALSE(ReadText(timed / "frames.csv").empty());
}

TEST(PlayerFrameTimesTests, AFileThatCannotBeCreatedStopsTheRunBeforeTheEngineStarts)
{
    Testing::TemporaryDirectory folder;
    // The subfolder "missing" is never made, so the player cannot create the file inside it.
    const std::string path = folder / "missing/frames.csv";
    const PlayerRun run = RunPlayer({"--fast", "--frames", "4", "--frame-times", path, VELTO_DEMO_BUNDLE});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Could not create the frame times file '" + path + "'"), std::string::npos)
        << run.output;
    // The absence of the "Mono path" line is how the test checks that the engine never started.
    EXPECT_EQ(run.output.find("Mono path"), std::string::npos) << run.output;
}

} // namespace
} // namespace Velto
