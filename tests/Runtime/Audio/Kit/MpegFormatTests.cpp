/*
 * Tests MPEG layer III decoding by encoding a sine with the sound-file library and decoding it
 * both directly and through the kit's createSound. Each test skips itself when EncodeMp3 returns
 * no bytes, which happens when this machine's library cannot write MPEG. The kit finds MPEG only
 * when the caller suggests it: without the suggestion both DecodeSound and createSound refuse the
 * stream. With it, the frame count must come within kCodecPadding of what was encoded. Truncated,
 * random and all-zero data must be refused by both paths.
 */
#include "Runtime/Audio/Kit/MpegFormat.h"

#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SndFileFixtures.h"
#include "Runtime/Audio/Kit/SoundDecoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::KitFixture;

// Encodes a sine of the given frames as MPEG layer III. Empty with the
// library's reason in `why` when this machine's library cannot write MPEG.
std::vector<uint8_t> EncodeMp3(int32_t channels, int32_t rate, sf_count_t frames, std::string& why)
{
    // The size frames * channels is computed in sf_count_t before the cast, so the interleaved
    // buffer holds every sample of every channel.
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    // Dividing the interleaved index by channels gives the frame, so every channel of a frame gets
    // the same value. For example, with 2 channels, indices 4 and 5 both use frame 2, at phase
    // 0.1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(static_cast<float>(i / static_cast<size_t>(channels)) * 0.05f);
    return Testing::EncodeWithSndFile(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, channels, rate, samples, why);
}

// One MPEG frame of layer III holds 1,152 samples (576 at MPEG-2 rates); the
// encoder's delay and its padding to whole frames stay within two frames.
constexpr int64_t kCodecPadding = 2 * 1152;

// One stream to encode: its channel count, its rate in Hz and the number of sine frames written.
struct Mp3Case {
    const char* name;
    int32_t channels;
    int32_t rate;
    sf_count_t frames;
};
// The 22.05 kHz case is an MPEG-2 rate, where a frame holds 576 samples, so kCodecPadding is
// looser there than needed.
const Mp3Case kMp3Cases[] = {
    {"mono 44.1 kHz", 1, 44100, 22050},
    {"stereo 48 kHz", 2, 48000, 10000},
    {"stereo 22.05 kHz", 2, 22050, 4410},
};

TEST(MpegDecoderTests, DecodesWrittenStreamsWithTheirChannelsRateAndLength)
{
    for (const Mp3Case& c : kMp3Cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::vector<uint8_t> bytes = EncodeMp3(c.channels, c.rate, c.frames, why);
        // GTEST_SKIP returns from the whole test, so if one encoding fails, the cases after it are
        // skipped too.
        if (bytes.empty())
            GTEST_SKIP() << why;
        // Without the suggestion the kit's own decoders refuse the stream...
        EXPECT_EQ(DecodeSound(bytes.data(), bytes.size()), nullptr);
        // ...and the retry as MPEG decodes it.
        const std::unique_ptr<SoundData> data = DecodeSound(bytes.data(), bytes.size(), kSoundTypeMpeg);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->type, kSoundTypeMpeg);
        EXPECT_EQ(data->channels, c.channels);
        EXPECT_EQ(data->frequency, static_cast<float>(c.rate));
        // For example, 22050 encoded frames pass if anything from 19746 to 24354 frames is
        // decoded.
        EXPECT_LE(std::llabs(static_cast<int64_t>(data->frames) - c.frames), kCodecPadding);
        // The samples hold one frame more than frames reports, interleaved by channel.
        ASSERT_EQ(data->samples.size(), (static_cast<size_t>(data->frames) + 1) * static_cast<size_t>(c.channels));
        float peak = 0.0f;
        for (float sample : data->samples)
            peak = std::max(peak, std::fabs(sample));
        EXPECT_GT(peak, 0.25f);   // the sine came through, not silence
        EXPECT_LT(peak, 1.0f);
    }
}

TEST(MpegDecoderTests, TheKitRetriesUndecodableDataAsMpeg)
{
    std::string why;
    const std::vector<uint8_t> bytes = EncodeMp3(1, 44100, 4410, why);
    if (bytes.empty())
        GTEST_SKIP() << why;
    KitFixture kit;
    CreateSoundExInfo info {};
    info.length = static_cast<uint32_t>(bytes.size());
    Sound* sound = nullptr;
    const char* data = reinterpret_cast<const char*>(bytes.data());
    // Given only the length and no suggested type, createSound reports a format error rather than
    // trying MPEG.
    EXPECT_EQ(kit.System().createSound(data, kModeOpenMemory, &info, &sound), kErrFormat);
    info.suggestedSoundType = kSoundTypeMpeg;
    ASSERT_EQ(kit.System().createSound(data, kModeOpenMemory, &info, &sound), kOK);
    ASSERT_NE(sound, nullptr);
    uint32_t frames = 0;
    EXPECT_EQ(sound->getLength(&frames, kTimeUnitPCM), kOK);
    EXPECT_LE(std::llabs(static_cast<int64_t>(frames) - 4410), kCodecPadding);
}

TEST(MpegDecoderTests, TruncatedOrGarbageDataIsRefusedWithoutACrash)
{
    std::string why;
    const std::vector<uint8_t> mp3 = EncodeMp3(2, 44100, 22050, why);
    if (mp3.empty())
        GTEST_SKIP() << why;
    std::vector<uint8_t> garbage(4096);
    uint32_t state = 12345;
    for (uint8_t& b : garbage) {
        // A linear congruential generator with a fixed seed, so the garbage is the same on every
        // run. Each byte is the top byte of the state.
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    struct BadCase {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<BadCase> cases = {
        {"the first 64 bytes", {mp3.begin(), mp3.begin() + 64}},
        {"cut in half", {mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(mp3.size() / 2)}},
        {"random bytes", garbage},
        {"zeros", std::vector<uint8_t>(4096, 0)},
        {"one byte", {0xff}},
    };
    KitFixture kit;
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must be refused both by the decoder called directly and by createSound with
        // MPEG suggested.
        EXPECT_EQ(DecodeMpeg(c.bytes.data(), c.bytes.size()), nullptr);
        CreateSoundExInfo info {};
        info.length = static_cast<uint32_t>(c.bytes.size());
        info.suggestedSoundType = kSoundTypeMpeg;
        Sound* sound = nullptr;
        EXPECT_EQ(kit.System().createSound(reinterpret_cast<const char*>(c.bytes.data()), kModeOpenMemory, &info,
                                           &sound),
                  kErrFormat);
        // A refused createSound must leave the output pointer null.
        EXPECT_EQ(sound, nullptr);
    }
    // A null pointer with length zero is refused too.
    EXPECT_EQ(DecodeMpeg(nullptr, 0), nullptr);
}

} // namespace
} // namespace Velto
