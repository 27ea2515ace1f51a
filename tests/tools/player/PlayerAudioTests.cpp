// The player's audio outputs on the demo bundle, headless and unpaced.
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Velto {
namespace {

TEST(PlayerAudioTests, EngineBootsFromTheBundleWithTheNullOutput)
{
    const PlayerRun run = RunPlayer({"--frames", "10", "--fast", "--audio", "null", VELTO_DEMO_BUNDLE});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("FMOD failed"), std::string::npos) << run.output;
}

TEST(PlayerAudioTests, RecordingHoldsOneFramePeriodPerFrameWithTheBeaconOnTheRight)
{
    Testing::TemporaryDirectory output;
    const std::string path = output / "mix.wav";
    const PlayerRun run = RunPlayer({"--frames", "30", "--fast", "--audio", "wav:" + path, VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string bytes = ReadText(path);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(ReadU32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
    EXPECT_EQ(ReadU16(bytes, 20), 1);        // integer PCM
    EXPECT_EQ(ReadU16(bytes, 22), 2);        // stereo
    EXPECT_EQ(ReadU32(bytes, 24), 44100u);   // Hz
    EXPECT_EQ(ReadU16(bytes, 34), 16);       // bits
    EXPECT_EQ(bytes.compare(36, 4, "data"), 0);
    // 30 frames of 1/30 s: one second of 4-byte stereo frames.
    EXPECT_EQ(ReadU32(bytes, 40), 44100u * 4);
    EXPECT_EQ(bytes.size(), 44u + 44100u * 4);
    // The demo's beacon plays to the listener's right: the right channel is louder.
    uint64_t left = 0;
    uint64_t right = 0;
    for (size_t offset = 44; offset + 4 <= bytes.size(); offset += 4) {
        left += static_cast<uint64_t>(std::abs(static_cast<int16_t>(ReadU16(bytes, offset))));
        right += static_cast<uint64_t>(std::abs(static_cast<int16_t>(ReadU16(bytes, offset + 2))));
    }
    EXPECT_GT(right, 0u);
    EXPECT_GT(right, left * 2);
}

TEST(PlayerAudioTests, ARecordingEndedByAScriptsQuitHoldsTheQuittingFrame)
{
    // The demo's Drone quits through Application.Quit long before the 300
    // frames: the recording holds one frame period for every frame run, the
    // frame in which the script quit included.
    Testing::TemporaryDirectory output;
    const std::string path = output / "mix.wav";
    const PlayerRun run = RunPlayer({"--frames", "300", "--fast", "--output", output.Path(), "--audio", "wav:" + path,
                                     VELTO_DEMO_BUNDLE});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    ASSERT_NE(log.find("Drone quits after 90 frames"), std::string::npos) << log;
    const size_t finished = log.find("-> player finished after ");
    ASSERT_NE(finished, std::string::npos) << log;
    unsigned frames = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + finished, "-> player finished after %u frames", &frames), 1);
    ASSERT_LT(frames, 100u);
    const std::string bytes = ReadText(path);
    ASSERT_GE(bytes.size(), 44u);
    // 1/30 s at 44.1 kHz is 1,470 stereo 16-bit frames.
    EXPECT_EQ(ReadU32(bytes, 40), frames * 1470u * 4u);
    EXPECT_EQ(bytes.size(), 44u + frames * 1470u * 4u);
}

TEST(PlayerAudioTests, UnknownOutputIsAUsageError)
{
    for (const char* choice : {"speaker", "wav:", ""}) {
        SCOPED_TRACE(choice);
        const PlayerRun run = RunPlayer({"--audio", choice, VELTO_DEMO_BUNDLE});
        EXPECT_EQ(run.status, 2) << run.output;
    }
}

} // namespace
} // namespace Velto
