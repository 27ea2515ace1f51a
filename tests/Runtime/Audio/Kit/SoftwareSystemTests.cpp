/*
 * Drives the software audio system through its public calls, with null and recording sinks: error
 * texts, argument checks on the set-up calls, the init and close cycle, sound creation from memory
 * and from part of a file, the stop of the timed null sink, and the layout of a WAV recording.
 * Each test builds its own SoftwareSystem, KitFixture or sink, so no state passes from one test to
 * the next. Set-up calls succeed only before init, and succeed again after close.
 */
#include "Runtime/Audio/Kit/SoftwareSystem.h"

#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/NullSink.h"
#include "Support/TemporaryDirectory.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::KitFixture;

// ---- Error texts ----

TEST(KitErrorTests, EveryResultHasItsOwnText)
{
    // Values with no text of their own, here 98 and -1, answer one shared fallback text. The loop
    // below then requires that no known result uses it.
    EXPECT_STREQ(ErrorString(kOK), "No errors.");
    EXPECT_STREQ(ErrorString(98), "Unknown error.");
    EXPECT_STREQ(ErrorString(-1), "Unknown error.");
    EXPECT_NE(std::string(ErrorString(kErrFormat)).find("format"), std::string::npos);
    EXPECT_NE(std::string(ErrorString(kErrInvalidHandle)).find("invalid"), std::string::npos);
    // Every text from 0 to kLastResult goes into a set, so any two results that share a text leave
    // the set smaller than kLastResult + 1.
    std::set<std::string> texts;
    for (Result result = 0; result <= kLastResult; ++result) {
        const std::string text = ErrorString(result);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, "Unknown error.");
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), static_cast<size_t>(kLastResult + 1));
}

// ---- Set-up ----

TEST(SoftwareSystemTests, DefaultsBeforeInit)
{
    // Before init, the queries still answer defaults: 44100 Hz, no drivers, and stereo for driver
    // 0. The calls that need a running mixer refuse with kErrUninitialized.
    SoftwareSystem system(std::make_unique<NullSink>(false));
    int32_t rate = 0;
    EXPECT_EQ(system.getSoftwareFormat(&rate), kOK);
    EXPECT_EQ(rate, 44100);
    int32_t drivers = -1;
    EXPECT_EQ(system.getNumDrivers(&drivers), kOK);
    EXPECT_EQ(drivers, 0);
    int32_t speakerMode = -1;
    // Null out-pointers are accepted here; only the speaker mode is asked for.
    EXPECT_EQ(system.getDriverCaps(0, nullptr, nullptr, nullptr, &speakerMode), kOK);
    EXPECT_EQ(speakerMode, kSpeakerModeStereo);
    ChannelGroup* master = nullptr;
    EXPECT_EQ(system.getMasterChannelGroup(&master), kErrUninitialized);
    Sound* sound = nullptr;
    EXPECT_EQ(system.createSound("x", 0, nullptr, &sound), kErrUninitialized);
}

// One set-up call and the result it must give on a fresh system. call takes a System& so that the
// table can hold lambdas without captures, which convert to plain function pointers.
struct SetupCase {
    const char* name;
    Result (*call)(System& system);
    Result expected;
};
// Three methods appear with both an accepted and a refused argument: speaker mode, DSP buffer size
// and rate. The listener index 1, a NaN Doppler scale and init with zero channels are tried only
// as refusals.
const SetupCase kSetupCases[] = {
    {"speaker mode 5", [](System& s) { return s.setSpeakerMode(5); }, kOK},
    {"speaker mode out of range", [](System& s) { return s.setSpeakerMode(99); }, kErrInvalidParam},
    {"DSP buffer 512 x 4", [](System& s) { return s.setDSPBufferSize(512, 4); }, kOK},
    {"DSP buffer of 0", [](System& s) { return s.setDSPBufferSize(0, 4); }, kErrInvalidParam},
    {"rate 24 kHz", [](System& s) { return s.setSoftwareFormat(24000); }, kOK},
    {"rate 0", [](System& s) { return s.setSoftwareFormat(0); }, kErrInvalidParam},
    {"no-sound output", [](System& s) { return s.setOutput(kOutputNoSound); }, kOK},
    {"stream buffer in raw bytes", [](System& s) { return s.setStreamBufferSize(64000, kTimeUnitRawBytes); }, kOK},
    {"listener 1", [](System& s) { return s.set3DListenerAttributes(1, nullptr, nullptr, nullptr, nullptr); },
     kErrInvalidParam},
    {"NaN Doppler scale", [](System& s) { return s.set3DSettings(std::nanf(""), 1.0f, 1.0f); }, kErrInvalidParam},
    {"no channels", [](System& s) { return s.init(0, 0, nullptr); }, kErrInvalidParam},
};

TEST(SoftwareSystemTests, SetupCallsCheckTheirArguments)
{
    for (const SetupCase& c : kSetupCases) {
        SCOPED_TRACE(c.name);
        // A new system for each case, so that no earlier call, such as an accepted
        // setSoftwareFormat, is still in effect when the next one runs.
        SoftwareSystem system(std::make_unique<NullSink>(false));
        EXPECT_EQ(c.call(system), c.expected);
    }
}

TEST(SoftwareSystemTests, InitTwiceAnswersAlreadyInitializedAndCloseAllowsAnother)
{
    SoftwareSystem system(std::make_unique<NullSink>(false));
    EXPECT_EQ(system.init(100, 0, nullptr), kOK);
    EXPECT_EQ(system.init(100, 0, nullptr), kErrAlreadyInitialized);
    // Once the system is initialized the format can no longer change. close returns the system to
    // its set-up state, where the format can change and init works again.
    EXPECT_EQ(system.setSoftwareFormat(22050), kErrAlreadyInitialized);
    EXPECT_EQ(system.close(), kOK);
    EXPECT_EQ(system.setSoftwareFormat(22050), kOK);
    EXPECT_EQ(system.init(100, 0, nullptr), kOK);
    // The voice count passed to init (100) becomes the mixer's voice count.
    EXPECT_EQ(system.GetMixer().GetVoiceCount(), 100u);
}

TEST(SoftwareSystemTests, CloseEndsVoicesAndReleasesObjects)
{
    KitFixture kit;
    // A looping sound, so the channel is still playing when close runs.
    Channel channel = kit.Play(kit.MakeConstantSound(0.5f, 100, kModeLoopNormal));
    EXPECT_EQ(kit.System().close(), kOK);
    bool playing = false;
    // close ends the voice, and the old handle then answers kErrInvalidHandle.
    EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
}

// ---- Sounds ----

TEST(SoftwareSystemTests, SoundReportsFormatDefaultsAndLength)
{
    KitFixture kit;
    // 2 * 22050 interleaved floats on 2 channels make 22050 frames at 22050 Hz. That is 1000 ms,
    // and the float data is reported as 16-bit PCM.
    Sound* sound = kit.MakeSound(std::vector<float>(2 * 22050, 0.1f), kModeLoopOff, 2, 22050);
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t format = 0;
    // Passing null for an unwanted out-value (the type) is accepted.
    EXPECT_EQ(sound->getFormat(nullptr, &format, &channels, &bits), kOK);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(format, kSoundFormatPCM16);
    float frequency = 0.0f;
    EXPECT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), kOK);
    EXPECT_EQ(frequency, 22050.0f);
    uint32_t length = 0;
    EXPECT_EQ(sound->getLength(&length, kTimeUnitMilliseconds), kOK);
    EXPECT_EQ(length, 1000u);
    EXPECT_EQ(sound->getLength(&length, kTimeUnitPCM), kOK);
    EXPECT_EQ(length, 22050u);
}

struct BadDataCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST(SoftwareSystemTests, DataThatIsNotASupportedWaveAnswersFormat)
{
    // Each bad case is cut from or edited in a valid mono WAVE of two samples, so each breaks one
    // thing. 30 bytes end inside the header, the first 44 bytes keep no frame, byte 22 becomes 3,
    // and bytes 16 to 19 hold the little-endian value 0x7fffffff.
    std::vector<uint8_t> good = Testing::MakeWavBytes({0.5f, 0.25f}, 1, 44100);
    std::vector<uint8_t> truncatedHeader(good.begin(), good.begin() + 30);
    std::vector<uint8_t> noFrames(good.begin(), good.begin() + 44);
    std::vector<uint8_t> threeChannels = good;
    threeChannels[22] = 3;
    std::vector<uint8_t> hugeChunk = good;
    hugeChunk[16] = 0xff;
    hugeChunk[17] = 0xff;
    hugeChunk[18] = 0xff;
    hugeChunk[19] = 0x7f;
    const BadDataCase cases[] = {
        {"mp3-like bytes", {0xff, 0xfb, 0x90, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"truncated header", truncatedHeader},
        {"no frames", noFrames},
        {"three channels", threeChannels},
        {"format chunk larger than the data", hugeChunk},
    };
    KitFixture kit;
    for (const BadDataCase& c : cases) {
        SCOPED_TRACE(c.name);
        CreateSoundExInfo info {};
        // With kModeOpenMemory the name argument is the data itself, and info.length gives its
        // size.
        info.length = static_cast<uint32_t>(c.bytes.size());
        // sound starts as a non-null dummy, so the check below proves that a failed createSound
        // writes nullptr rather than leaving the out-value as it was.
        Sound* sound = reinterpret_cast<Sound*>(1);
        EXPECT_EQ(kit.System().createSound(reinterpret_cast<const char*>(c.bytes.data()), kModeOpenMemory, &info,
                                           &sound),
                  kErrFormat);
        EXPECT_EQ(sound, nullptr);
    }
}

TEST(SoftwareSystemTests, SoundFromAFilePartAndMissingFiles)
{
    Testing::TemporaryDirectory folder;
    const std::vector<uint8_t> wave = Testing::MakeWavBytes({0.5f, 0.25f, 0.125f}, 1, 44100);
    // The wave is embedded after 100 filler bytes of 0xAB, so a read that ignored fileOffset would
    // find filler where the header should be.
    std::vector<uint8_t> file(100 + wave.size(), 0xAB);   // the sound sits at offset 100 of a bigger file
    std::copy(wave.begin(), wave.end(), file.begin() + 100);
    const std::string path = folder.Path() + "/resource";
    ASSERT_TRUE(WriteBytesToFile(file.data(), file.size(), path));

    KitFixture kit;
    CreateSoundExInfo info {};
    info.fileOffset = 100;
    info.length = static_cast<uint32_t>(wave.size());
    Sound* sound = nullptr;
    EXPECT_EQ(kit.System().createSound(path.c_str(), kModeCreateStream, &info, &sound), kOK);
    ASSERT_NE(sound, nullptr);
    uint32_t frames = 0;
    EXPECT_EQ(sound->getLength(&frames, kTimeUnitPCM), kOK);
    // Three mono samples give three PCM frames.
    EXPECT_EQ(frames, 3u);

    // One byte more than the embedded wave reaches one byte past the end of the file, which holds
    // 100 + wave.size() bytes, so the answer is kErrFileEnd. A path that does not exist answers
    // kErrFileNotFound even without info.
    info.length = static_cast<uint32_t>(wave.size() + 1);   // past the end of the file
    EXPECT_EQ(kit.System().createSound(path.c_str(), kModeCreateStream, &info, &sound), kErrFileEnd);
    EXPECT_EQ(kit.System().createSound((folder.Path() + "/missing").c_str(), 0, nullptr, &sound), kErrFileNotFound);
}

// ---- The timed null output ----

// The timer thread mixes a block per block period; a stop must not wait out
// the period it is sleeping in (the player's exit waited up to a block).
TEST(NullSinkTests, AStopEndsTheTimerThreadWithoutWaitingOutItsBlock)
{
    // At 1000 Hz a 10000-frame block lasts ten seconds. A Stop that waited out its block would
    // take far longer than the 5-second bound below.
    constexpr int32_t kRate = 1000;
    constexpr uint32_t kTenSecondBlock = 10 * kRate;
    Mixer mixer(kRate);
    NullSink sink(true);
    for (int run = 0; run < 2; ++run) {   // the second start must not be cut short or hang either
        SCOPED_TRACE(run);
        ASSERT_TRUE(sink.Start(mixer, kRate, kTenSecondBlock));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // into its wait
        const auto stopping = std::chrono::steady_clock::now();
        sink.Stop();
        // The time is measured from just before Stop, so only the wait inside Stop counts.
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
    }
}

// ---- The WAV recording ----

TEST(WavSinkTests, RecordingIsAValidStereoWaveOfTheMixedFrames)
{
    Testing::TemporaryDirectory folder;
    const std::string path = folder.Path() + "/mix.wav";
    // The raw pointer keeps access to the sink after ownership moves into the system. It is used
    // only inside the block where the system lives.
    auto sink = std::make_unique<WavSink>(path);
    WavSink* recorder = sink.get();
    {
        SoftwareSystem system(std::move(sink));
        ASSERT_EQ(system.init(100, 0, nullptr), kOK);
        // 44100 / 30 * 7 = 10290 frames. At 4 bytes per 16-bit stereo frame, that is 41160 data
        // bytes after the 44-byte header checked below.
        recorder->Advance(44100 / 30 * 7);
    }   // close stops the sink, which writes the file
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, path));
    ASSERT_EQ(bytes.size(), 44u + 44100 / 30 * 7 * 4);
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    // The fields at offsets 22, 24 and 34 are copied as raw bytes into native integers. This
    // matches the little-endian WAVE layout when the host is little-endian.
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&bits, bytes.data() + 34, 2);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(bits, 16);
}

} // namespace
} // namespace Velto
