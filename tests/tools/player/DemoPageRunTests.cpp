// The demo's page (docs/demo.md) tells the truth about the demo run: its
// quoted log lines, frame counts and background colours are read from the
// page and checked against a run of the player on the demo bundle.
#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace Velto {
namespace {

// The demo's page with every run of white space (line breaks too) made one
// space, so a quotation wrapped across lines reads as one.
std::string DemoPageText()
{
    const std::string text = ReadText(VELTO_DEMO_PAGE);
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::string Captured(const std::string& text, const char* pattern)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern)))
        return std::string();
    return match[1].str();
}

std::array<int, 3> ParseColour(const std::string& text)
{
    std::array<int, 3> colour{-1, -1, -1};
    std::sscanf(text.c_str(), "%d, %d, %d", &colour[0], &colour[1], &colour[2]);
    return colour;
}

// The top right corner of a frame: the camera's background.
std::array<int, 3> BackgroundOf(const std::string& path)
{
    Testing::DecodedPng image;
    std::string error;
    if (!Testing::DecodePngFile(path, image, error) || image.channels < 3)
        return {-1, -1, -1};
    const size_t at = (static_cast<size_t>(5) * image.width + image.width - 10) * image.channels;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

TEST(DemoPageRunTests, TheDemoRunPrintsWhatThePageQuotes)
{
    const std::string page = DemoPageText();
    struct Quote {
        const char* name;
        const char* pattern;   // captures the quoted line
    };
    const Quote quotes[] = {
        {"the player's last line", "\\(`(-> player finished after [^`]*)`"},
        {"the Drone's quit", "\\(`(Drone quits after [0-9]+ frames)`"},
        {"the arm's bend", "`(Bender: 90 degrees)`"},
        {"the effect switch", "logs `(EffectSwitcher: PlainShaderPass on from frame [0-9]+)`"},
    };
    Testing::TemporaryDirectory output;
    const PlayerRun run = RunPlayer({"--fast", "--frames", "300", "--output", output.Path(), VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    for (const Quote& quote : quotes) {
        SCOPED_TRACE(quote.name);
        const std::string line = Captured(page, quote.pattern);
        ASSERT_FALSE(line.empty()) << "the demo's page quotes no such line";
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // One frame file per presented frame, as the last line counts them.
    const std::string written = Captured(page, "\\(`-> player finished after [0-9]+ frames \\([0-9]+ presented, ([0-9]+) written\\)");
    ASSERT_FALSE(written.empty());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(output.Path()))
        files += entry.path().filename().string().rfind("frame-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, std::stoi(written));

    // The background before and after the greyscale switch.
    const std::array<int, 3> blue = ParseColour(Captured(page, "the blue background \\(([0-9, ]+)\\) becomes"));
    const std::array<int, 3> grey = ParseColour(Captured(page, "becomes \\(([0-9, ]+)\\), from"));
    const std::string firstGrey = Captured(page, "becomes \\([0-9, ]+\\), from `build/run/(frame-[0-9]+\\.png)` on");
    ASSERT_FALSE(firstGrey.empty());
    const int firstGreyIndex = std::stoi(firstGrey.substr(6, 5));
    char before[32];
    std::snprintf(before, sizeof(before), "frame-%05d.png", firstGreyIndex - 1);
    char last[32];
    std::snprintf(last, sizeof(last), "frame-%05d.png", std::stoi(written));
    EXPECT_EQ(BackgroundOf(output / "frame-00001.png"), blue);
    EXPECT_EQ(BackgroundOf(output / before), blue);
    EXPECT_EQ(BackgroundOf(output / firstGrey), grey);
    EXPECT_EQ(BackgroundOf(output / last), grey);
}

} // namespace
} // namespace Velto
