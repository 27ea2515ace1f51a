#include "Runtime/Audio/Kit/ModuleFormat.h"

#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SoundDecoder.h"

#include <gtest/gtest.h>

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

TEST(ModuleDecoderTests, TheSongPlaysItsRowsAndStopsWhereItEnds)
{
    const LengthCase cases[] = {
        {"one pattern", {0}, {{0, 0, 0, 1, kPeriodC2, 0, 0}}, 64 * 6 * kTickFrames},
        {"a pattern break after 32 rows", {0}, {{0, 0, 0, 1, kPeriodC2, 0, 0}, {0, 31, 1, 0, 0, 0xD, 0}},
         32 * 6 * kTickFrames},
        {"speed 3 at tempo 80", {0}, {{0, 0, 2, 0, 0, 0xF, 3}, {0, 0, 3, 0, 0, 0xF, 80}}, 64 * 3 * 1378},
        {"a jump back ends the song", {0, 0}, {{0, 3, 0, 0, 0, 0xB, 0}}, 4 * 6 * kTickFrames},
        {"a break into row 10 of the next order", {0, 1}, {{0, 63, 0, 0, 0, 0xD, 0x10}},
         (64 + 54) * 6 * kTickFrames},
        {"F00 stops the song", {0}, {{0, 5, 0, 0, 0, 0xF, 0}}, 5 * 6 * kTickFrames},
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

// Frame 0 of a note on channel at volume: the square's first byte (64) at that volume, half gain.
TEST(ModuleDecoderTests, ChannelsPanLeftRightRightLeftAndVolumesScale)
{
    struct Case {
        const char* name;
        int channel;
        int effect;
        int param;
        float left;
        float right;
    };
    const Case cases[] = {
        {"channel 1 on the left", 0, 0, 0, 0.25f, 0.0f},
        {"channel 2 on the right", 1, 0, 0, 0.0f, 0.25f},
        {"channel 3 on the right", 2, 0, 0, 0.0f, 0.25f},
        {"channel 4 on the left", 3, 0, 0, 0.25f, 0.0f},
        {"volume 32", 0, 0xC, 32, 0.125f, 0.0f},
        {"volume above 64 is 64", 0, 0xC, 99, 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleFixture fixture = SquareFixture();
        fixture.notes = {{0, 0, c.channel, 1, kPeriodC2, c.effect, c.param}};
        const std::unique_ptr<SoundData> data = Decode(fixture);
        ASSERT_NE(data, nullptr);
        EXPECT_FLOAT_EQ(data->samples[0], c.left);
        EXPECT_FLOAT_EQ(data->samples[1], c.right);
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
    ModuleFixture fixture = SquareFixture();
    fixture.loopLengthWords = 1;   // one word: no loop
    fixture.notes = {{0, 0, 0, 1, kPeriodC2, 0, 0}};
    const std::unique_ptr<SoundData> data = Decode(fixture);
    ASSERT_NE(data, nullptr);
    // 32 bytes at 8,287 a second last about 170 output frames.
    EXPECT_NE(data->samples[2 * 100], 0.0f);
    EXPECT_EQ(data->samples[2 * 400], 0.0f);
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
        EXPECT_FLOAT_EQ(data->samples[0], 0.25f);
    }
}

// ---- Refusals ----

TEST(ModuleDecoderTests, BrokenModulesAreRefusedWithoutReadingPastTheEnd)
{
    const ModuleFixture good = SquareFixture();
    const std::vector<uint8_t> bytes = MakeModuleBytes(good);
    ASSERT_NE(DecodeSound(bytes.data(), bytes.size()), nullptr);
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> edit;
        size_t keep;   // 0: the whole module, else its first bytes
    };
    const Case cases[] = {
        {"sample data cut short", 0, {}, bytes.size() - 1},
        {"pattern data cut short", 0, {}, 1084 + 100},
        {"header only", 0, {}, 1084},
        {"unknown tag", 1080, {'X', 'X', 'X', 'X'}, 0},
        {"song length 0", 950, {0}, 0},
        {"song length beyond 128", 950, {129}, 0},
        {"an order beyond 127", 952 + 5, {200}, 0},
        {"an order naming a pattern that is not there", 952 + 5, {3}, 0},
        {"too short for a header", 0, {}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> broken = bytes;
        std::copy(c.edit.begin(), c.edit.end(), broken.begin() + static_cast<std::ptrdiff_t>(c.offset));
        if (c.keep != 0)
            broken.resize(c.keep);
        const std::vector<uint8_t> exact(broken.begin(), broken.end());
        EXPECT_EQ(DecodeModule(exact.data(), exact.size()), nullptr);
    }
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
