/*
 * Checks DecodeSound, which turns raw bytes into SoundData, across AIFF and AIFF-C layouts and
 * across codings that libsndfile writes into memory. It also checks that broken or unknown input
 * is refused, and tests the reader of 80-bit extended rates. Fixtures come from MakeAiffBytes,
 * MakeWavBytes and EncodeWithSndFile. Each test decodes a fixture and compares type, channels,
 * bits, frame count, rate and samples against the source, within one sample step or within the
 * error of the coding. The last test goes through createSound to see the same AIFF facts reported
 * by Sound.
 */
#include "Runtime/Audio/Kit/SoundDecoder.h"

#include "Runtime/Audio/Kit/AiffFormat.h"
#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SignalAnalysis.h"
#include "Runtime/Audio/Kit/SndFileFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::AiffLayout;
using Testing::MakeAiffBytes;
using Testing::MakeWavBytes;

// ---- 80-bit rates ----

TEST(AiffRateTests, ExtendedFloatsReadBackAsTheirRate)
{
    // Rates with fractions, up to 768000 (a case further down refuses a rate beyond 768 kHz), must
    // come back exactly after AppendExtended's 10-byte encoding.
    for (const double rate : {44100.0, 22050.9, 8000.0, 48000.0, 11025.25, 768000.0}) {
        SCOPED_TRACE(rate);
        std::vector<uint8_t> bytes;
        Testing::AppendExtended(bytes, rate);
        ASSERT_EQ(bytes.size(), 10u);
        EXPECT_DOUBLE_EQ(ReadExtendedRate(bytes.data()), rate);
    }
    struct Bad {
        const char* name;
        uint8_t bytes[10];
    };
    const Bad bad[] = {
        {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative", {0xc0, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0}},
        {"infinite", {0x7f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    // A zero, a negative and an infinite value each answer 0.0 instead of a rate.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(ReadExtendedRate(b.bytes), 0.0);
    }
}

// ---- AIFF ----

struct AiffCase {
    const char* name;
    int32_t channels;
    AiffLayout layout;
    float tolerance;   // one step of the sample size
};
// Each tolerance is 2^-(bits-1), one step of the sample size. For example, 8 bits give 1/128 and
// 24 bits give 1/8388608.
const AiffCase kAiffCases[] = {
    {"16-bit mono", 1, {16, false, false}, 1.0f / 32768.0f},
    {"8-bit mono", 1, {8, false, false}, 1.0f / 128.0f},
    {"24-bit stereo", 2, {24, false, false}, 1.0f / 8388608.0f},
    {"32-bit stereo", 2, {32, false, false}, 1.0f / 2147483648.0f},
    {"AIFF-C without compression", 2, {16, true, false}, 1.0f / 32768.0f},
    {"AIFF-C little-endian 16-bit", 1, {16, true, true}, 1.0f / 32768.0f},
};

TEST(AiffDecoderTests, DecodesEveryLayoutWithExactFrameCountsAndRate)
{
    // The ramp reaches -1.0 and 0.999, the two ends of the range. On two channels its ten samples
    // make five frames.
    const std::vector<float> ramp = {0.0f, 0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -1.0f, 0.999f, 0.125f, -0.125f};
    for (const AiffCase& c : kAiffCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = MakeAiffBytes(ramp, c.channels, 22050.9, c.layout);
        const std::unique_ptr<SoundData> data = DecodeSound(bytes.data(), bytes.size());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->type, kSoundTypeAiff);
        EXPECT_EQ(data->channels, c.channels);
        EXPECT_EQ(data->frames, ramp.size() / static_cast<size_t>(c.channels));
        EXPECT_EQ(data->bits, c.layout.bits);
        EXPECT_FLOAT_EQ(data->frequency, 22050.9f);   // the rate as stored; the clip truncates it
        ASSERT_EQ(data->samples.size(), ramp.size() + static_cast<size_t>(c.channels));   // and a guard frame
        for (size_t i = 0; i < ramp.size(); ++i)
            EXPECT_NEAR(data->samples[i], ramp[i], c.tolerance) << i;
    }
}

// Byte edits of a good 16-bit mono file that must be refused.
TEST(AiffDecoderTests, BrokenFilesAreRefusedWithoutReadingPastTheEnd)
{
    // 100 mono frames at 44100 Hz. The assert proves that the untouched file decodes, so each
    // refusal below comes from its one edit.
    const std::vector<uint8_t> good = MakeAiffBytes(std::vector<float>(100, 0.5f), 1, 44100.0);
    ASSERT_NE(DecodeSound(good.data(), good.size()), nullptr);
    constexpr size_t kChannelsAt = 20;   // FORM header (12), COMM id and size (8)
    constexpr size_t kFramesAt = 22;
    constexpr size_t kRateAt = 28;
    // Each case writes bytes at an offset and may then cut the file; keep 0 leaves the size alone.
    // "frame count beyond the data" writes 101 where only 100 frames exist.
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;   // written at offset
        size_t keep;                  // 0: the whole file, else its first bytes
    };
    const Case cases[] = {
        {"truncated samples", 0, {}, good.size() - 10},
        {"frame count beyond the data", kFramesAt, {0, 0, 0, 101}, 0},
        {"three channels", kChannelsAt, {0, 3}, 0},
        {"rate zero", kRateAt, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"rate beyond 768 kHz", kRateAt, {0x40, 0x20, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"not a FORM", 0, {'R', 'I', 'F', 'F'}, 0},
        {"form type unknown", 8, {'A', 'I', 'F', 'X'}, 0},
        {"chunk size beyond the file", 16, {0x7f, 0xff, 0xff, 0xff}, 0},
        {"header only", 0, {}, 12},
        {"nothing", 0, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        if (c.keep != 0)
            bytes.resize(c.keep);
        // A copy of exactly the kept size, so that a read past it is seen by the sanitizers.
        const std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        EXPECT_EQ(DecodeSound(exact.data(), exact.size()), nullptr);
    }
    // AIFF-C with a compression the decoding library does not read (MACE).
    std::vector<uint8_t> compressed = MakeAiffBytes(std::vector<float>(100, 0.5f), 1, 44100.0, {16, true, false});
    // std::end("NONE") - 1 drops the literal's terminating zero, so the search looks only for the
    // four letters of the compression type.
    const auto type = std::search(compressed.begin(), compressed.end(), std::begin("NONE"), std::end("NONE") - 1);
    ASSERT_NE(type, compressed.end());
    std::memcpy(&*type, "MAC3", 4);
    EXPECT_EQ(DecodeSound(compressed.data(), compressed.size()), nullptr);
}

TEST(AiffDecoderTests, SampleSizesBetweenWholeBytesReadFromTheirWords)
{
    // AIFF stores a 12-bit sample left-justified in two bytes: the 16-bit
    // data of the fixture read as 12-bit keeps its values.
    const std::vector<float> ramp = {0.0f, 0.25f, -0.5f, 0.75f};
    // The 16-bit fixture, with only the low byte of the bits field (offset 27) changed to 12.
    std::vector<uint8_t> bytes = MakeAiffBytes(ramp, 1, 44100.0);
    constexpr size_t kBitsAt = 26;
    bytes[kBitsAt + 1] = 12;
    const std::unique_ptr<SoundData> data = DecodeSound(bytes.data(), bytes.size());
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->frames, ramp.size());
    // 1/2048 is 2^-11, one step of a 12-bit sample.
    for (size_t i = 0; i < ramp.size(); ++i)
        EXPECT_NEAR(data->samples[i], ramp[i], 1.0f / 2048.0f) << i;
}

// ---- Codings the decoding library adds ----

struct CodingCase {
    const char* name;
    int format;           // libsndfile's type and coding
    int32_t type;         // the kit's sound type
    int32_t bits;
    float tolerance;      // of a decoded sample
};
// The tolerance follows the coding. The logarithmic mu-law and A-law codings and ADPCM lose
// precision, while the wide PCM and float codings lose only float rounding. bits is what the
// decoder reports: 16 for the compressed codings.
const CodingCase kCodingCases[] = {
    {"WAVE mu-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, kSoundTypeWav, 16, 0.02f},
    {"WAVE A-law", SF_FORMAT_WAV | SF_FORMAT_ALAW, kSoundTypeWav, 16, 0.02f},
    {"WAVE IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, kSoundTypeWav, 16, 0.05f},
    {"WAVE 64-bit float", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, kSoundTypeWav, 64, 1e-6f},
    {"WAVE extensible 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, kSoundTypeWav, 24, 1e-6f},
    {"AIFF-C IMA ADPCM", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, kSoundTypeAiff, 16, 0.05f},
    {"AIFF-C 32-bit float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, kSoundTypeAiff, 32, 1e-6f},
};

TEST(SoundDecoderTests, CompressedAndWideCodingsDecode)
{
    // 4410 samples at 22050 Hz are 0.2 s of a 441 Hz sine, at exactly 50 samples per period.
    const std::vector<float> sine = Testing::Sine(441.0, 0.5f, 4410, 22050.0);
    for (const CodingCase& c : kCodingCases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::vector<uint8_t> bytes = Testing::EncodeWithSndFile(c.format, 1, 22050, sine, why);
        // ASSERT ends the whole test at the first coding that this machine's libsndfile cannot
        // write, and prints the reason.
        ASSERT_FALSE(bytes.empty()) << why;
        const std::unique_ptr<SoundData> data = DecodeSound(bytes.data(), bytes.size());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->type, c.type);
        EXPECT_EQ(data->bits, c.bits);
        EXPECT_EQ(data->channels, 1);
        EXPECT_FLOAT_EQ(data->frequency, 22050.0f);
        // ADPCM codes whole blocks: the decoded sound may be padded to one.
        ASSERT_GE(data->frames, sine.size());
        EXPECT_LT(data->frames, sine.size() + 1024);
        for (size_t i = 100; i < sine.size(); ++i)   // past an ADPCM coder's settling
            ASSERT_NEAR(data->samples[i], sine[i], c.tolerance) << i;
    }
}

TEST(SoundDecoderTests, NonFiniteFloatSamplesBecomeSilence)
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    // NaN and both infinities, written as 32-bit floats, must each decode as 0.0. The finite 0.5
    // and -0.5 are exactly representable, so EXPECT_EQ compares exactly.
    const std::vector<float> samples = {0.5f, std::numeric_limits<float>::quiet_NaN(), kInfinity, -kInfinity, -0.5f};
    std::string why;
    const std::vector<uint8_t> bytes =
        Testing::EncodeWithSndFile(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, samples, why);
    ASSERT_FALSE(bytes.empty()) << why;
    const std::unique_ptr<SoundData> data = DecodeSound(bytes.data(), bytes.size());
    ASSERT_NE(data, nullptr);
    const float expected[] = {0.5f, 0.0f, 0.0f, 0.0f, -0.5f};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(data->samples[i], expected[i]) << i;
}

TEST(SoundDecoderTests, WavesStillDecodeAndUnknownBytesDoNot)
{
    const std::vector<uint8_t> wav = MakeWavBytes(std::vector<float>(441, 0.25f), 1, 44100);
    const std::unique_ptr<SoundData> data = DecodeSound(wav.data(), wav.size());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, kSoundTypeWav);
    EXPECT_EQ(data->frames, 441u);
    // 64 bytes of 0x5a match no format. A null pointer with size 0 also answers nullptr.
    const std::vector<uint8_t> noise(64, 0x5a);
    EXPECT_EQ(DecodeSound(noise.data(), noise.size()), nullptr);
    EXPECT_EQ(DecodeSound(nullptr, 0), nullptr);
}

TEST(SoundDecoderTests, TheKitMakesAiffSoundsAndReportsTheirFormat)
{
    Testing::KitFixture kit;
    const std::vector<uint8_t> bytes = MakeAiffBytes(std::vector<float>(22050, 0.5f), 1, 22050.9);
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.length = static_cast<uint32_t>(bytes.size());
    Sound* sound = nullptr;
    // Through createSound, the AIFF's fractional rate 22050.9 is kept as the sound's default
    // frequency, and its 22050 frames become the PCM length.
    ASSERT_EQ(kit.System().createSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory, &info, &sound),
              kOK);
    int32_t type = 0;
    int32_t format = 0;
    int32_t channels = 0;
    int32_t bits = 0;
    EXPECT_EQ(sound->getFormat(&type, &format, &channels, &bits), kOK);
    EXPECT_EQ(type, kSoundTypeAiff);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    float frequency = 0.0f;
    EXPECT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), kOK);
    EXPECT_FLOAT_EQ(frequency, 22050.9f);
    uint32_t frames = 0;
    EXPECT_EQ(sound->getLength(&frames, kTimeUnitPCM), kOK);
    EXPECT_EQ(frames, 22050u);
}

} // namespace
} // namespace Velto
