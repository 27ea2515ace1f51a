#include "Runtime/Audio/Kit/ModuleFormat.h"

#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SoundDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Velto {
namespace {

using namespace AudioKit;

// ---- A module written by the test ----

struct ModuleNote {
    int pattern;
    int row;
    int channel;
    int sample;   // 0: none
    int period;   // 0: none
    int effect;
    int param;
};

// One sample, the song's orders and the notes of its patterns.
struct ModuleFixture {
    std::vector<int8_t> sample;
    uint16_t loopStartWords = 0;
    uint16_t loopLengthWords = 0;
    uint8_t volume = 64;
    std::vector<uint8_t> orders {0};
    std::vector<ModuleNote> notes;
    std::string tag = "M.K.";
    int channels = 4;
};

// 32 bytes of a square wave of amplitude 64, looping as a whole.
ModuleFixture SquareFixture()
{
    ModuleFixture fixture;
    for (int i = 0; i < 32; ++i)
        fixture.sample.push_back(static_cast<int8_t>(i < 16 ? 64 : -64));
    fixture.loopStartWords = 0;
    fixture.loopLengthWords = 16;
    return fixture;
}

std::vector<uint8_t> MakeModuleBytes(const ModuleFixture& fixture)
{
    std::vector<uint8_t> bytes(1084, 0);
    std::memcpy(bytes.data(), "test module", 11);
    uint8_t* header = bytes.data() + 20;   // sample 1
    const uint16_t words = static_cast<uint16_t>(fixture.sample.size() / 2);
    header[22] = static_cast<uint8_t>(words >> 8);
    header[23] = static_cast<uint8_t>(words);
    header[25] = fixture.volume;
    header[26] = static_cast<uint8_t>(fixture.loopStartWords >> 8);
    header[27] = static_cast<uint8_t>(fixture.loopStartWords);
    header[28] = static_cast<uint8_t>(fixture.loopLengthWords >> 8);
    header[29] = static_cast<uint8_t>(fixture.loopLengthWords);
    bytes[950] = static_cast<uint8_t>(fixture.orders.size());
    std::copy(fixture.orders.begin(), fixture.orders.end(), bytes.begin() + 952);
    std::memcpy(bytes.data() + 1080, fixture.tag.data(), 4);
    int patterns = 0;
    for (uint8_t order : fixture.orders)
        patterns = std::max(patterns, order + 1);
    const size_t rowBytes = static_cast<size_t>(fixture.channels) * 4;
    bytes.resize(1084 + static_cast<size_t>(patterns) * 64 * rowBytes, 0);
    for (const ModuleNote& note : fixture.notes) {
        uint8_t* cell = bytes.data() + 1084 + (static_cast<size_t>(note.pattern) * 64 + note.row) * rowBytes +
                        static_cast<size_t>(note.channel) * 4;
        cell[0] = static_cast<uint8_t>((note.sample & 0xf0) | ((note.period >> 8) & 0x0f));
        cell[1] = static_cast<uint8_t>(note.period);
        cell[2] = static_cast<uint8_t>(((note.sample & 0x0f) << 4) | note.effect);
        cell[3] = static_cast<uint8_t>(note.param);
    }
    bytes.insert(bytes.end(), fixture.sample.begin(), fixture.sample.end());
    return bytes;
}

std::unique_ptr<SoundData> Decode(const ModuleFixture& fixture)
{
    const std::vector<uint8_t> bytes = MakeModuleBytes(fixture);
    return DecodeSound(bytes.data(), bytes.size());
}

constexpr uint32_t kTickFrames = 882;   // 44,100 Hz * 2.5 / 125
constexpr int kPeriodC2 = 428;

// ---- Song length ----

struct LengthCase {
    const char* name;
    std::vector<uint8_t> orders;
    std::vector<ModuleNote> notes;
    uint32_t frames;
};

// The module library tells the tracker a module was made with by the
// commands it uses; one of older commands only plays as NoiseTracker played
// it, which breaks to row 0 whatever the break's row. A tempo command at the
// default tempo (F7D) marks the module as ProTracker's without changing it.
constexpr ModuleNote kProTrackerMark = {0, 0, 1, 0, 0, 0xF, 0x7D};

TEST(ModuleDecoderTests, TheSongPlaysItsRowsAndStopsWhereItEnds)
{
    const LengthCase cases[] = {
        {"one pattern", {0}, {{0, 0, 0, 1, kPeriodC2, 0, 0}}, 64 * 6 * kTickFrames},
        {"a pattern break after 32 rows", {0}, {{0, 0, 0, 1, kPeriodC2, 0, 0}, {0, 31, 1, 0, 0, 0xD, 0}},
         32 * 6 * kTickFrames},
        // A tick lasts 2.5 / 80 s, 1378.125 frames: 192 of them.
        {"speed 3 at tempo 80", {0}, {{0, 0, 2, 0, 0, 0xF, 3}, {0, 0, 3, 0, 0, 0xF, 80}}, 264600},
        {"a jump back ends the song", {0, 0}, {{0, 3, 0, 0, 0, 0xB, 0}}, 4 * 6 * kTickFrames},
        {"a break into row 10 of the next order", {0, 1}, {kProTrackerMark, {0, 63, 0, 0, 0, 0xD, 0x10}},
         (64 + 54) * 6 * kTickFrames},
        {"NoiseTracker breaks into row 0", {0, 1}, {{0, 63, 0, 0, 0, 0xD, 0x10}}, (64 + 64) * 6 * kTickFrames},
        // The library plays on through F00 (speed 0), as most trackers do.
        {"F00 does not stop the song", {0}, {kProTrackerMark, {0, 5, 0, 0, 0, 0xF, 0}}, 64 * 6 * kTickFrames},
        {"a jump past the last order ends it", {0, 1}, {{0, 1, 0, 0, 0, 0xB, 9}}, 2 * 6 * kTickFrames},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleFixture fixture = SquareFixture();
        fixture.orders = c.orders;
        fixture.notes = c.notes;
        const std::unique_ptr<SoundData> data = Decode(fixture);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->frames, c.frames);
        EXPECT_EQ(data->channels, 2);
        EXPECT_EQ(data->type, kSoundTypeMod);
        EXPECT_EQ(data->frequency, static_cast<float>(kModuleRate));
        EXPECT_EQ(data->samples.size(), (static_cast<size_t>(c.frames) + 1) * 2);
    }
}

// ---- What is heard ----

// The summed magnitudes of each side over the first row of the song.
std::pair<double, double> SideLevels(const SoundData& data)
{
    double left = 0.0;
    double right = 0.0;
    for (uint32_t frame = 0; frame < 6 * kTickFrames && frame < data.frames; ++frame) {
        left += std::fabs(data.samples[2 * frame]);
        right += std::fabs(data.samples[2 * frame + 1]);
    }
    return {left, right};
}

TEST(ModuleDecoderTests, ChannelsPanLeftRightRightLeftAndVolumesScale)
{
    struct Case {
        const char* name;
        int channel;
        int effect;
        int param;
        bool left;        // the louder side
        double level;     // of both sides, over that of a note at volume 64 on channel 1
    };
    const Case cases[] = {
        {"channel 1 on the left", 0, 0, 0, true, 1.0},
        {"channel 2 on the right", 1, 0, 0, false, 1.0},
        {"channel 3 on the right", 2, 0, 0, false, 1.0},
        {"channel 4 on the left", 3, 0, 0, true, 1.0},
        {"volume 32", 0, 0xC, 32, true, 0.5},
        {"volume above 64 is 64", 0, 0xC, 99, true, 1.0},
    };
    double reference = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleFixture fixture = SquareFixture();
        fixture.notes = {{0, 0, c.channel, 1, kPeriodC2, c.effect, c.param}};
        const std::unique_ptr<SoundData> data = Decode(fixture);
        ASSERT_NE(data, nullptr);
        const auto [left, right] = SideLevels(*data);
        // The library mixes the sides with some separation, not hard apart.
        EXPECT_GT(c.left ? left : right, 2.0 * (c.left ? right : left));
        if (reference == 0.0)
            reference = left + right;
        EXPECT_NEAR((left + right) / reference, c.level, 0.02);
    }
}

TEST(ModuleDecoderTests, ANoteSoundsAtThePitchOfItsPeriod)
{
    // Period 428 plays the sample at 3,546,894.6 / 428 = 8,287 bytes a second:
    // the 32-byte square repeats 259 times a second.
    ModuleFixture fixture = SquareFixture();
    fixture.notes = {{0, 0, 0, 1, kPeriodC2, 0, 0}};
    const std::unique_ptr<SoundData> data = Decode(fixture);
    ASSERT_NE(data, nullptr);
    int crossings = 0;
    for (uint32_t frame = 1; frame < static_cast<uint32_t>(kModuleRate); ++frame)
        crossings += (data->samples[2 * frame] > 0.0f) != (data->samples[2 * (frame - 1)] > 0.0f) ? 1 : 0;
    EXPECT_NEAR(crossings / 2, 3546894.6 / kPeriodC2 / 32.0, 1.0);
}

TEST(ModuleDecoderTests, ASampleWithoutALoopPlaysOnce)
{
    // After a sample without a loop ends, the player repeats its first word,
    // as the Amiga did: a sample starts with a silent one.
    ModuleFixture fixture = SquareFixture();
    fixture.sample[0] = 0;
    fixture.sample[1] = 0;
    fixture.loopLengthWords = 1;   // one word: no loop
    fixture.notes = {{0, 0, 0, 1, kPeriodC2, 0, 0}};
    const std::unique_ptr<SoundData> data = Decode(fixture);
    ASSERT_NE(data, nullptr);
    // 32 bytes at 8,287 a second last about 170 output frames; after them
    // the square wave stops and only the emulated Amiga output filter's
    // slow settling is left: no more swings through zero, fading away.
    EXPECT_NE(data->samples[2 * 100], 0.0f);
    int crossings = 0;
    for (uint32_t frame = 401; frame < 4000; ++frame)
        crossings += (data->samples[2 * frame] > 0.0f) != (data->samples[2 * (frame - 1)] > 0.0f) ? 1 : 0;
    EXPECT_EQ(crossings, 0);
    EXPECT_LT(std::fabs(data->samples[2 * 4000]), 0.5f * std::fabs(data->samples[2 * 400]));
}

TEST(ModuleDecoderTests, SixAndEightChannelTagsAreRead)
{
    for (const auto& [tag, channels] : {std::pair<const char*, int> {"6CHN", 6}, {"8CHN", 8}}) {
        SCOPED_TRACE(tag);
        ModuleFixture fixture = SquareFixture();
        fixture.tag = tag;
        fixture.channels = channels;
        fixture.notes = {{0, 0, 4, 1, kPeriodC2, 0, 0}};   // the fifth channel pans like the first: left
        const std::unique_ptr<SoundData> data = Decode(fixture);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->frames, 64 * 6 * kTickFrames);
        const auto [left, right] = SideLevels(*data);
        EXPECT_GT(left, 2.0 * right);
    }
}

// ---- Refusals ----

TEST(ModuleDecoderTests, BrokenModulesAreRefusedOrSalvagedWithoutReadingPastTheEnd)
{
    const ModuleFixture good = SquareFixture();
    const std::vector<uint8_t> bytes = MakeModuleBytes(good);
    ASSERT_NE(DecodeSound(bytes.data(), bytes.size()), nullptr);
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> edit;
        size_t keep;      // 0: the whole module, else its first bytes
        bool salvaged;    // the library plays what the module holds, as trackers do
    };
    const Case cases[] = {
        {"sample data cut short", 0, {}, bytes.size() - 1, true},
        {"pattern data cut short", 0, {}, 1084 + 100, true},
        {"header only", 0, {}, 1084, true},
        {"song length 0", 950, {0}, 0, true},
        {"song length beyond 128", 950, {129}, 0, true},
        {"an order beyond 127", 952 + 5, {200}, 0, true},
        {"an order naming a pattern that is not there", 952 + 5, {3}, 0, true},
        {"unknown tag", 1080, {'X', 'X', 'X', 'X'}, 0, false},
        {"too short for a header", 0, {}, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> broken = bytes;
        std::copy(c.edit.begin(), c.edit.end(), broken.begin() + static_cast<std::ptrdiff_t>(c.offset));
        if (c.keep != 0)
            broken.resize(c.keep);
        // A copy of exactly the kept size, so that a read past it is seen by the sanitizers.
        const std::vector<uint8_t> exact(broken.begin(), broken.end());
        const std::unique_ptr<SoundData> data = DecodeModule(exact.data(), exact.size());
        if (!c.salvaged) {
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        EXPECT_GT(data->frames, 0u);
        EXPECT_LE(data->frames, static_cast<uint32_t>(kModuleRate) * kModuleMaxSeconds);
    }
}

TEST(ModuleDecoderTests, OtherTrackerFormatsPlayWithTheirOwnType)
{
    // A small Scream Tracker 3 module: a header, the orders (pattern 0, then
    // the end mark), no instruments and one pattern of 64 empty rows.
    std::vector<uint8_t> s3m(0x60, 0);
    std::memcpy(s3m.data(), "test", 4);
    s3m[0x1C] = 0x1A;   // marker
    s3m[0x1D] = 16;     // module type: S3M
    s3m[0x20] = 2;      // order count (even)
    s3m[0x24] = 1;      // pattern count
    s3m[0x28] = 0x20;   // made with Scream Tracker 3.20
    s3m[0x29] = 0x13;
    s3m[0x2A] = 2;      // unsigned samples
    std::memcpy(s3m.data() + 0x2C, "SCRM", 4);
    s3m[0x30] = 64;     // global volume
    s3m[0x31] = 6;      // speed
    s3m[0x32] = 125;    // tempo
    s3m[0x33] = 0xB0;   // master volume, stereo
    for (int channel = 0; channel < 32; ++channel)
        s3m[0x40 + channel] = channel < 4 ? static_cast<uint8_t>(channel) : 0xFF;
    s3m.insert(s3m.end(), {0, 0xFF});   // the orders
    constexpr size_t kPatternAt = 0x70;  // in 16-byte paragraphs from the start
    s3m.insert(s3m.end(), {kPatternAt / 16, 0});
    s3m.resize(kPatternAt, 0);
    s3m.insert(s3m.end(), {66, 0});      // the packed pattern's length, these two bytes included
    s3m.insert(s3m.end(), 64, 0);        // 64 rows that end at once
    const std::unique_ptr<SoundData> data = DecodeSound(s3m.data(), s3m.size());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, kSoundTypeS3m);
    EXPECT_EQ(data->frames, 64 * 6 * kTickFrames);
}

TEST(ModuleDecoderTests, TheKitMakesModuleSounds)
{
    Testing::KitFixture kit;
    ModuleFixture fixture = SquareFixture();
    fixture.notes = {{0, 0, 0, 1, kPeriodC2, 0xD, 0}};   // one row
    const std::vector<uint8_t> bytes = MakeModuleBytes(fixture);
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.length = static_cast<uint32_t>(bytes.size());
    Sound* sound = nullptr;
    ASSERT_EQ(kit.System().createSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory, &info, &sound),
              kOK);
    int32_t type = 0;
    int32_t channels = 0;
    EXPECT_EQ(sound->getFormat(&type, nullptr, &channels, nullptr), kOK);
    EXPECT_EQ(type, kSoundTypeMod);
    EXPECT_EQ(channels, 2);
    uint32_t milliseconds = 0;
    EXPECT_EQ(sound->getLength(&milliseconds, kTimeUnitMilliseconds), kOK);
    EXPECT_EQ(milliseconds, 120u);   // 6 ticks of 20 ms
}

} // namespace
} // namespace Velto
