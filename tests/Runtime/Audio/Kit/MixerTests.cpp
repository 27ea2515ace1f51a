/*
 * Tests the software mixer through KitFixture: starts delayed on the mix clock, voice stealing and
 * stale handles, playback rate and cursor, group volumes, the gain ramp across a block, a whole
 * block against frame-by-frame mixing, and 3D pan, Doppler, cones and custom rolloff with its
 * per-step caching. Most tests advance the WAV sink by hand and read its recorded samples, which
 * are interleaved left and right int16 values. Others call Mixer::Mix directly, or read a Voice
 * through WithVoice with the handle's index and generation, which mixes no frames. The rolloff
 * tests share global callback answers and counters, and reset them before each check.
 */
#include "Runtime/Audio/Kit/Mixer.h"

#include "Runtime/Audio/Kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::KitFixture;

// ---- Delayed starts on the mix clock ----

struct DelayCase {
    const char* name;
    int32_t sampleRate;
    uint64_t framesBeforeRead;   // mixed before the clock is read
    uint64_t delay;              // added to the clock read
};
// Each start is the clock read after framesBeforeRead frames plus delay. For example "on a block
// boundary" reads 1024 and starts at 1024 + 2048 = 3072, a multiple of the sink's 1024-frame
// block, while "inside the first block" starts at frame 17, in the middle of a block.
constexpr DelayCase kDelayCases[] = {
    {"one second at 44.1 kHz", 44100, 0, 44100},
    {"one second after some mixing", 44100, 3000, 44100},
    {"inside the first block", 44100, 0, 17},
    {"on a block boundary", 44100, 1024, 2048},
    {"at 24 kHz", 24000, 500, 24000},
    {"at 22.05 kHz", 22050, 777, 22050},
};

// Each case gets a fresh fixture at its rate and a paused, 100000-frame constant sound. Because
// the sound is 0.5 everywhere, the first non-zero recorded frame is exactly the frame the voice
// began on.
TEST(MixerDelayTests, DelayedVoiceStartsExactlyOnItsClockTime)
{
    for (const DelayCase& c : kDelayCases) {
        SCOPED_TRACE(c.name);
        KitFixture kit(c.sampleRate);
        int32_t rate = 0;
        // The delay counts output frames, so the output rate must be the case's rate for one
        // second to be the case's delay.
        ASSERT_EQ(kit.System().getSoftwareFormat(&rate), kOK);
        EXPECT_EQ(rate, c.sampleRate);
        Sound* sound = kit.MakeConstantSound(0.5f, 100000);
        Channel channel = kit.Play(sound, true);
        kit.Sink().Advance(c.framesBeforeRead);

        // As the manager does it: the delay is set under the lock the clock is read under.
        ASSERT_EQ(kit.System().lockDSP(), kOK);
        // The clock counts frames mixed so far, so after 3000 frames at 44.1 kHz the start is 3000
        // + 44100 = 47100.
        const uint64_t start = kit.Clock() + c.delay;
        EXPECT_EQ(channel.setDelay(kDelayDSPClockStart, static_cast<uint32_t>(start >> 32),
                                   static_cast<uint32_t>(start)),
                  kOK);
        // Unpausing under the same lock keeps the mixer from running a block between setting the
        // start and releasing the voice.
        EXPECT_EQ(channel.setPaused(false), kOK);
        ASSERT_EQ(kit.System().unlockDSP(), kOK);

        // This mixes 5000 frames past the start, so the voice has time to sound after it.
        kit.Sink().Advance(c.delay + 5000);
        // The sink records from frame 0, the same origin as the clock, so the recorded index and
        // the clock value can be compared directly.
        EXPECT_EQ(kit.FirstSoundingFrame(), static_cast<int64_t>(start));
    }
}

// A start of 1000 is set when the clock already reads 4000, so the voice sounds on the next frame
// mixed, frame 4000.
TEST(MixerDelayTests, StartTimeAlreadyPastStartsAtOnce)
{
    KitFixture kit;
    Sound* sound = kit.MakeConstantSound(0.5f, 10000);
    kit.Sink().Advance(4000);
    Channel channel = kit.Play(sound, true);
    EXPECT_EQ(channel.setDelay(kDelayDSPClockStart, 0, 1000), kOK);
    EXPECT_EQ(channel.setPaused(false), kOK);
    kit.Sink().Advance(100);
    EXPECT_EQ(kit.FirstSoundingFrame(), 4000);
}

// The start time of 100 passes while the voice is paused, and nothing sounds through frame 299.
// Unpausing then starts the voice on the very next frame, 300, so the start time neither overrides
// the pause nor delays it further.
TEST(MixerDelayTests, PausedVoiceWaitsEvenWhenItsStartTimeHasCome)
{
    KitFixture kit;
    Sound* sound = kit.MakeConstantSound(0.5f, 10000);
    Channel channel = kit.Play(sound, true);
    EXPECT_EQ(channel.setDelay(kDelayDSPClockStart, 0, 100), kOK);
    kit.Sink().Advance(300);
    EXPECT_EQ(kit.FirstSoundingFrame(), -1);
    EXPECT_EQ(channel.setPaused(false), kOK);
    kit.Sink().Advance(10);
    EXPECT_EQ(kit.FirstSoundingFrame(), 300);
}

// hi is preset to 1 so the check shows that getDSPClock writes the high word as well as the low
// one.
TEST(MixerDelayTests, ClockCountsMixedFramesAcrossTheHighWord)
{
    KitFixture kit;
    kit.Sink().Advance(3000);
    EXPECT_EQ(kit.Clock(), 3000u);
    uint32_t hi = 1;
    uint32_t lo = 0;
    ASSERT_EQ(kit.System().getDSPClock(&hi, &lo), kOK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 3000u);
}

// ---- Voices, stealing and stale handles ----

TEST(MixerVoiceTests, StolenVoiceAnswersInvalidHandle)
{
    // With only two voices, the third play must take one of them. It gets the first voice's index,
    // yet the first handle then answers kErrInvalidHandle, so an index on its own does not make a
    // handle valid.
    KitFixture kit(44100, 2);
    Sound* sound = kit.MakeConstantSound(0.25f, 1000, kModeLoopNormal);
    Channel first = kit.Play(sound);
    Channel second = kit.Play(sound);
    Channel third = kit.Play(sound);   // takes the oldest of two equal voices
    bool paused = true;
    EXPECT_EQ(first.getPaused(&paused), kErrInvalidHandle);
    EXPECT_EQ(first.isPlaying(&paused), kErrInvalidHandle);
    EXPECT_EQ(first.setVolume(0.5f), kErrInvalidHandle);
    EXPECT_EQ(second.getPaused(&paused), kOK);
    EXPECT_EQ(third.getPaused(&paused), kOK);
    EXPECT_EQ(third.GetIndex(), first.GetIndex());
}

// A priority of 10 keeps its voice while a priority of 200 loses it, so a lower number means a
// more important voice.
TEST(MixerVoiceTests, LeastImportantVoiceIsStolenFirst)
{
    KitFixture kit(44100, 2);
    Sound* sound = kit.MakeConstantSound(0.25f, 1000, kModeLoopNormal);
    Channel important = kit.Play(sound);
    Channel unimportant = kit.Play(sound);
    EXPECT_EQ(important.setPriority(10), kOK);
    EXPECT_EQ(unimportant.setPriority(200), kOK);
    Channel newcomer = kit.Play(sound);
    bool paused = false;
    EXPECT_EQ(important.getPaused(&paused), kOK);
    EXPECT_EQ(unimportant.getPaused(&paused), kErrInvalidHandle);
    EXPECT_EQ(newcomer.getPaused(&paused), kOK);
}

// The only voice has priority 0. The new sound's priority is left as it is, so the play fails with
// kErrChannelAlloc and the handle stays empty, which converts to false.
TEST(MixerVoiceTests, NoVoiceIsTakenFromMoreImportantSounds)
{
    KitFixture kit(44100, 1);
    Sound* sound = kit.MakeConstantSound(0.25f, 1000, kModeLoopNormal);
    Channel important = kit.Play(sound);
    EXPECT_EQ(important.setPriority(0), kOK);
    Channel refused;
    EXPECT_EQ(kit.System().playSound(-1, sound, false, &refused), kErrChannelAlloc);
    EXPECT_FALSE(refused);
}

// The 100-frame sound does not loop, so 200 mixed frames run it off its end. The stopped voice
// ends at once, a default Channel was never valid, and the mixer counts no active voices
// afterwards.
TEST(MixerVoiceTests, EndedOrStoppedVoiceAnswersInvalidHandle)
{
    KitFixture kit;
    Sound* sound = kit.MakeConstantSound(0.25f, 100);
    Channel ended = kit.Play(sound);
    Channel stopped = kit.Play(sound);
    EXPECT_EQ(stopped.stop(), kOK);
    kit.Sink().Advance(200);
    bool playing = false;
    EXPECT_EQ(ended.isPlaying(&playing), kErrInvalidHandle);
    EXPECT_EQ(stopped.isPlaying(&playing), kErrInvalidHandle);
    EXPECT_EQ(Channel().isPlaying(&playing), kErrInvalidHandle);
    EXPECT_EQ(kit.System().GetMixer().CountActiveVoices(), 0u);
}

TEST(MixerVoiceTests, UserDataComesBackAsStored)
{
    KitFixture kit;
    Channel channel = kit.Play(kit.MakeConstantSound(0.25f, 100), true);
    int marker = 0;
    // Setting the low bit gives a pointer that is never dereferenced, so the check shows the value
    // comes back bit for bit.
    void* stored = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&marker) | 1);
    EXPECT_EQ(channel.setUserData(stored), kOK);
    void* back = nullptr;
    EXPECT_EQ(channel.getUserData(&back), kOK);
    EXPECT_EQ(back, stored);
}

// Releasing the sound ends its voice before release returns, and none of the 100 frames mixed
// afterwards is recorded as sound.
TEST(MixerVoiceTests, ReleasingASoundEndsItsVoices)
{
    KitFixture kit;
    Sound* sound = kit.MakeConstantSound(0.25f, 1000, kModeLoopNormal);
    Channel channel = kit.Play(sound);
    EXPECT_EQ(sound->release(), kOK);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
    kit.Sink().Advance(100);
    EXPECT_EQ(kit.FirstSoundingFrame(), -1);
}

// ---- Rate, pitch and the cursor ----

// A ramp 0, 1/n, 2/n ... so that the recorded value tells the cursor.
std::vector<float> Ramp(uint32_t frames)
{
    // Frame i holds i/frames, which records as about i/frames * 32767, so a recorded value tells
    // which frame the cursor read.
    std::vector<float> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float>(i) / static_cast<float>(frames);
    return samples;
}

// Each of NaN, +infinity and -infinity is accepted by setFrequency. The voice then stays silent
// for 2048 frames, and its cursor stays at frame 10.
TEST(MixerRateTests, NaNOrInfiniteRateIsSilentAndKeepsTheCursor)
{
    for (float frequency : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(frequency);
        KitFixture kit;
        Channel channel = kit.Play(kit.MakeConstantSound(0.5f, 1000), true);
        EXPECT_EQ(channel.setPosition(10, kTimeUnitPCM), kOK);
        EXPECT_EQ(channel.setFrequency(frequency), kOK);
        EXPECT_EQ(channel.setPaused(false), kOK);
        kit.Sink().Advance(2048);
        EXPECT_EQ(kit.FirstSoundingFrame(), -1);
        uint32_t position = 0;
        EXPECT_EQ(channel.getPosition(&position, kTimeUnitPCM), kOK);
        EXPECT_EQ(position, 10u);
    }
}

TEST(MixerRateTests, NegativeRatePlaysBackwardsFromTheCursorAndEndsAtTheStart)
{
    KitFixture kit;
    Channel channel = kit.Play(kit.MakeSound(Ramp(1000)), true);
    // Starts at frame 500 and steps back one frame per output frame. A pan of 1 puts everything on
    // the right side, so the odd indices hold the ramp.
    EXPECT_EQ(channel.setPosition(500, kTimeUnitPCM), kOK);
    EXPECT_EQ(channel.setFrequency(-44100.0f), kOK);
    EXPECT_EQ(channel.setPan(1.0f), kOK);
    EXPECT_EQ(channel.setPaused(false), kOK);
    kit.Sink().Advance(4);
    const std::vector<int16_t> samples = kit.Sink().GetSamples();
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(samples[2 * i + 1], samples[2 * (i - 1) + 1]) << "frame " << i;
    // Only 500 frames lie before the cursor, so 600 more frames pass frame 0, and the non-looping
    // voice ends.
    kit.Sink().Advance(600);   // runs off the start
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
}

// There is no expectation here: the test passes when 5000 frames mix at these steps on a 37-frame
// sound, looping and not looping, and every read stays inside the sound. 1e-30 gives a step close
// to zero.
TEST(MixerRateTests, HugeRatesNeverLeaveTheSound)
{
    for (float frequency : {1e30f, -1e30f, 3.0e9f, 1e-30f}) {
        SCOPED_TRACE(frequency);
        for (uint32_t mode : {kModeLoopOff, kModeLoopNormal}) {
            KitFixture kit;
            Channel channel = kit.Play(kit.MakeSound(Ramp(37), mode), true);
            EXPECT_EQ(channel.setFrequency(frequency), kOK);
            EXPECT_EQ(channel.setPaused(false), kOK);
            kit.Sink().Advance(5000);
        }
    }
}

TEST(MixerRateTests, RateIsFrequencyOverOutputRateWithLinearInterpolation)
{
    KitFixture kit;
    Channel channel = kit.Play(kit.MakeSound(Ramp(1000)), true);
    // 22050 / 44100 gives a step of 0.5 frames of the sound per output frame, so after 100 output
    // frames the cursor is at 50.
    EXPECT_EQ(channel.setFrequency(22050.0f), kOK);   // half speed
    EXPECT_EQ(channel.setPan(1.0f), kOK);
    EXPECT_EQ(channel.setPaused(false), kOK);
    kit.Sink().Advance(100);
    uint32_t position = 0;
    EXPECT_EQ(channel.getPosition(&position, kTimeUnitPCM), kOK);
    EXPECT_EQ(position, 50u);
    const std::vector<int16_t> samples = kit.Sink().GetSamples();
    // Frame 21 sits half-way between ramp values 10 and 11.
    EXPECT_NEAR(samples[2 * 21 + 1], 10.5f / 1000.0f * 32767.0f, 2.0f);
}

TEST(MixerRateTests, LoopingVoiceWrapsAndKeepsPlaying)
{
    KitFixture kit;
    // After 1050 frames, the 100-frame loop has wrapped ten times, and 1050 mod 100 leaves the
    // cursor at 50.
    Channel channel = kit.Play(kit.MakeConstantSound(0.5f, 100, kModeLoopNormal));
    kit.Sink().Advance(1050);
    uint32_t position = 0;
    EXPECT_EQ(channel.getPosition(&position, kTimeUnitPCM), kOK);
    EXPECT_EQ(position, 50u);
    const std::vector<int16_t> samples = kit.Sink().GetSamples();
    // Frame 1049 still sounds, so the looping voice did not end at the end of its sound.
    EXPECT_NE(samples[2 * 1049], 0);
}

// ---- Volumes, pans and groups ----

int16_t LeftAfterOneFrame(KitFixture& kit)
{
    // Reads index 0, the first recorded frame's left sample, so this holds only while nothing was
    // recorded before.
    kit.Sink().Advance(1);
    return kit.Sink().GetSamples()[0];
}

// A full-scale stereo frame under child, parent and master groups, each at 0.5, comes out at 0.5 *
// 0.5 * 0.5 = 0.125 of full scale.
TEST(MixerGroupTests, GroupTreeVolumesMultiply)
{
    KitFixture kit;
    ChannelGroup* master = nullptr;
    ChannelGroup* parent = nullptr;
    ChannelGroup* child = nullptr;
    ASSERT_EQ(kit.System().getMasterChannelGroup(&master), kOK);
    ASSERT_EQ(kit.System().createChannelGroup("Parent", &parent), kOK);
    ASSERT_EQ(kit.System().createChannelGroup("Child", &child), kOK);
    EXPECT_EQ(parent->addGroup(child), kOK);
    EXPECT_EQ(master->setVolume(0.5f), kOK);
    EXPECT_EQ(parent->setVolume(0.5f), kOK);
    EXPECT_EQ(child->setVolume(0.5f), kOK);
    Channel channel = kit.Play(kit.MakeSound({1.0f, 1.0f}, kModeLoopNormal, 2), true);
    EXPECT_EQ(channel.setChannelGroup(child), kOK);
    EXPECT_EQ(channel.setPaused(false), kOK);
    EXPECT_NEAR(LeftAfterOneFrame(kit), 0.125f * 32767.0f, 1.0f);

    // Releasing the parent hangs the child under the master group.
    EXPECT_EQ(parent->release(), kOK);
    ChannelGroup* childParent = nullptr;
    EXPECT_EQ(child->getParent(&childParent), kOK);
    EXPECT_EQ(childParent, master);
}

// ---- Gain ramp ----

TEST(MixerRampTests, AGainChangeRampsOverOneBlockAndThenHolds)
{
    constexpr uint32_t kBlock = 1024;   // the WAV sink's block
    // 0.5 converts to 16-bit PCM exactly, so each recorded sample can be compared for equality
    // with FloatToPCM16.
    constexpr float kSample = 16384.0f / 32768.0f;
    KitFixture kit;
    Channel channel = kit.Play(kit.MakeSound({kSample, kSample}, kModeLoopNormal, 2));
    kit.Sink().Advance(kBlock);   // the first block starts on its gain: no ramp from silence
    // The change lands between blocks: the second block ramps from gain 1 to 0.25, and the third
    // block holds 0.25.
    EXPECT_EQ(channel.setVolume(0.25f), kOK);
    kit.Sink().Advance(2 * kBlock);
    const std::vector<int16_t> samples = kit.Sink().GetSamples();
    ASSERT_EQ(samples.size(), 3u * kBlock * 2);
    // The ramp is built from the old left and right gains, the new mix, and the length of the
    // ramp. The tests expect the recorded frames to match it exactly.
    const GainRamp ramp = GainRamp::Between(1.0f, 1.0f, VoiceMix {0.25f, 0.25f, 1.0}, kBlock);
    struct Frame {
        const char* name;
        uint32_t frame;
        float gain;
    };
    const Frame frames[] = {
        {"first block", 0, 1.0f},
        {"last frame before the change", kBlock - 1, 1.0f},
        {"first frame of the ramp", kBlock, ramp.LeftAt(0)},
        {"middle of the ramp", kBlock + kBlock / 2, ramp.LeftAt(kBlock / 2)},
        {"last frame of the ramp", 2 * kBlock - 1, ramp.LeftAt(kBlock - 1)},
        {"after the ramp", 2 * kBlock, 0.25f},
        {"end", 3 * kBlock - 1, 0.25f},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(samples[2 * f.frame], FloatToPCM16(kSample * f.gain));
        EXPECT_EQ(samples[2 * f.frame + 1], FloatToPCM16(kSample * f.gain));
    }
    // The ramp reaches its target on the block's last frame, so the block after it starts with no
    // step.
    EXPECT_FLOAT_EQ(ramp.LeftAt(kBlock - 1), 0.25f);
    // Every step of the ramp is a small one: no jump anywhere in the block.
    for (uint32_t frame = kBlock; frame < 2 * kBlock; ++frame)
        ASSERT_LE(std::abs(samples[2 * frame] - samples[2 * (frame - 1)]), 16) << frame;   // a jump would be 12,000
}

TEST(MixerRampTests, APannedMonoVoiceRampsEachSideToItsOwnGain)
{
    constexpr uint32_t kBlock = 1024;
    KitFixture kit;
    // A centred mono voice is moved hard right after one block. By frame 2048 its left side is
    // silent, and its right side is louder than just before the change.
    Channel channel = kit.Play(kit.MakeSound({0.5f, 0.5f}, kModeLoopNormal));
    kit.Sink().Advance(kBlock);
    EXPECT_EQ(channel.setPan(1.0f), kOK);
    kit.Sink().Advance(2 * kBlock);
    const std::vector<int16_t> samples = kit.Sink().GetSamples();
    EXPECT_GT(samples[2 * (kBlock + 10)], 0);               // the left side fades...
    EXPECT_EQ(samples[2 * (2 * kBlock)], 0);                // ...to nothing by the next block
    EXPECT_GT(samples[2 * (2 * kBlock) + 1], samples[2 * (kBlock - 1) + 1]);   // the right grows
}

// ---- Whole blocks against frame by frame ----

// A block mixed in one call and the same frames mixed one call per frame
// (where no run is longer than a frame) come out bit for bit the same, at
// every rate, on both ends of the sound and across loop wraps. The gains hold
// after the first block, so the frame-by-frame calls ramp nothing.
struct BlockCase {
    const char* name;
    int32_t channels;
    float frequency;
    uint32_t mode;
    uint32_t soundFrames;
    uint32_t blockFrames;
};
// The odd block sizes (1023, 1021, 515, 7) put the run ends away from round numbers. The 13- and
// 5-frame loops wrap many times inside one block. At 3e7 Hz one output frame steps about 680
// frames of a 400-frame loop. The two non-looping sounds end partway through the compared block,
// for example 1500 frames at step 1 ends at frame 476 of the second block.
constexpr BlockCase kBlockCases[] = {
    {"mono at the output rate", 1, 44100.0f, kModeLoopNormal, 3000, 1024},
    {"stereo at the output rate", 2, 44100.0f, kModeLoopNormal, 3000, 1024},
    {"mono at half speed, odd block", 1, 22050.0f, kModeLoopNormal, 3000, 1023},
    {"stereo resampled up", 2, 60013.0f, kModeLoopNormal, 3000, 1021},
    {"mono resampled down", 1, 17011.0f, kModeLoopNormal, 3000, 7},
    {"mono backwards", 1, -30011.0f, kModeLoopNormal, 3000, 1024},
    {"stereo backwards", 2, -44100.0f, kModeLoopNormal, 3000, 515},
    {"short loop wrapping every few frames", 1, 52001.0f, kModeLoopNormal, 13, 1024},
    {"stereo short loop", 2, 91000.0f, kModeLoopNormal, 5, 1024},
    {"huge step", 1, 3.0e7f, kModeLoopNormal, 400, 1024},
    {"running off the end", 1, 44100.0f, kModeLoopOff, 1500, 1024},
    {"stereo running off the end", 2, 48000.0f, kModeLoopOff, 1200, 1024},
};

std::vector<float> Wobble(uint32_t samples)
{
    std::vector<float> values(samples);
    // Two sinusoids with unrelated periods, peaking at 0.7, so neighbouring values differ and any
    // difference in interpolation shows up in the output.
    for (uint32_t i = 0; i < samples; ++i)
        values[i] = 0.6f * std::sin(0.37f * static_cast<float>(i)) + 0.1f * std::cos(1.9f * static_cast<float>(i));
    return values;
}

// Plays the case's sound panned a little and mixes one block to settle its
// gains; then out gets frames mixed in calls of `chunk` frames.
std::vector<float> MixAfterFirstBlock(const BlockCase& c, uint32_t frames, uint32_t chunk)
{
    // Each call builds its own fixture, so the whole-block run and the frame-by-frame run start
    // from the same state.
    KitFixture kit;
    Channel channel = kit.Play(kit.MakeSound(Wobble(c.soundFrames * static_cast<uint32_t>(c.channels)), c.mode,
                                             c.channels),
                               true);
    EXPECT_EQ(channel.setFrequency(c.frequency), kOK);
    EXPECT_EQ(channel.setPan(0.3f), kOK);
    EXPECT_EQ(channel.setVolume(0.7f), kOK);
    EXPECT_EQ(channel.setPaused(false), kOK);
    Mixer& mixer = kit.System().GetMixer();
    // The first block goes into a scratch buffer and is thrown away. It only settles the gains, so
    // the compared frames are ramp-free.
    std::vector<float> first(c.blockFrames * 2);
    mixer.Mix(first.data(), c.blockFrames);
    std::vector<float> out(frames * 2);
    // The last call takes the remainder when frames is not a multiple of chunk.
    for (uint32_t done = 0; done < frames; done += chunk)
        mixer.Mix(out.data() + 2 * done, std::min(chunk, frames - done));
    return out;
}

TEST(MixerBlockTests, ABlockMixedAtOnceEqualsTheSameFramesMixedOneByOne)
{
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> whole = MixAfterFirstBlock(c, c.blockFrames, c.blockFrames);
        const std::vector<float> single = MixAfterFirstBlock(c, c.blockFrames, 1);
        ASSERT_EQ(whole.size(), single.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(whole[i], single[i]) << "sample " << i;
        // This guards against a comparison that passes only because both runs are all silence.
        EXPECT_NE(*std::max_element(whole.begin(), whole.end()), 0.0f);
    }
}

// A gain change ramps frame by frame over the next block: on a constant
// sound every frame is the sample times the ramp's gain for that frame, exactly.
TEST(MixerBlockTests, EveryFrameOfARampIsTheSampleTimesItsGain)
{
    constexpr float kValue = 16384.0f / 32768.0f;
    for (int32_t channels : {1, 2}) {
        for (uint32_t block : {1024u, 1023u, 6u}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, block " << block);
            KitFixture kit;
            Channel channel = kit.Play(kit.MakeSound(std::vector<float>(64 * static_cast<size_t>(channels), kValue),
                                                     kModeLoopNormal, channels));
            // On a constant sound, resampling at 31000 Hz still reads kValue at every position, so
            // each output frame is exactly kValue times its gain.
            EXPECT_EQ(channel.setFrequency(31000.0f), kOK);
            Mixer& mixer = kit.System().GetMixer();
            // Reads the voice's target mix through WithVoice, which mixes no frames.
            const auto currentMix = [&] {
                VoiceMix mix;
                mixer.WithVoice(channel.GetIndex(), channel.GetGeneration(), [&](Voice& voice) {
                    mix = mixer.ComputeVoiceMix(voice);
                    return kOK;
                });
                return mix;
            };
            std::vector<float> out(block * 2);
            mixer.Mix(out.data(), block);
            const VoiceMix before = currentMix();
            // The first frame already carries the full gain: a voice's first block does not ramp
            // up from silence.
            EXPECT_EQ(out[0], kValue * before.left);
            EXPECT_EQ(channel.setVolume(0.25f), kOK);
            EXPECT_EQ(channel.setPan(-0.5f), kOK);
            const VoiceMix after = currentMix();
            std::fill(out.begin(), out.end(), 0.0f);
            mixer.Mix(out.data(), block);
            // The ramp goes from the gains the last block ended on to the mix after the volume and
            // pan change. Every frame must match it exactly, on both sides, for each block length.
            const GainRamp ramp = GainRamp::Between(before.left, before.right, after, block);
            for (uint32_t k = 0; k < block; ++k) {
                ASSERT_EQ(out[2 * k], kValue * ramp.LeftAt(k)) << "frame " << k;
                ASSERT_EQ(out[2 * k + 1], kValue * ramp.RightAt(k)) << "frame " << k;
            }
        }
    }
}

TEST(MixerGroupTests, GroupNeverHangsBelowItself)
{
    KitFixture kit;
    ChannelGroup* a = nullptr;
    ChannelGroup* b = nullptr;
    ASSERT_EQ(kit.System().createChannelGroup("A", &a), kOK);
    ASSERT_EQ(kit.System().createChannelGroup("B", &b), kOK);
    EXPECT_EQ(a->addGroup(b), kOK);
    // Adding a to b would make a hang below itself, so the call leaves the tree as it is, and
    // still returns kOK.
    EXPECT_EQ(b->addGroup(a), kOK);   // ignored: a would hang below itself
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_NE(a->GetParent(), b);
}

struct SetterCase {
    const char* name;
    float value;
    float expected;
};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Volume is held to [0, 1] and pan to [-1, 1], and NaN becomes 0 in both.
constexpr SetterCase kVolumeCases[] = {
    {"inside", 0.25f, 0.25f}, {"above one", 3.0f, 1.0f}, {"negative", -1.0f, 0.0f}, {"NaN", kNaN, 0.0f}};
constexpr SetterCase kPanCases[] = {
    {"inside", -0.5f, -0.5f}, {"beyond right", 2.0f, 1.0f}, {"beyond left", -9.0f, -1.0f}, {"NaN", kNaN, 0.0f}};

TEST(MixerVoiceTests, SettersKeepValuesInRange)
{
    KitFixture kit;
    Channel channel = kit.Play(kit.MakeConstantSound(0.5f, 100), true);
    for (const SetterCase& c : kVolumeCases) {
        SCOPED_TRACE(c.name);
        // -7 lies outside both ranges, so a getter that wrote nothing would fail the check.
        float value = -7.0f;
        EXPECT_EQ(channel.setVolume(c.value), kOK);
        EXPECT_EQ(channel.getVolume(&value), kOK);
        EXPECT_EQ(value, c.expected);
    }
    for (const SetterCase& c : kPanCases) {
        SCOPED_TRACE(c.name);
        float value = -7.0f;
        EXPECT_EQ(channel.setPan(c.value), kOK);
        EXPECT_EQ(channel.getPan(&value), kOK);
        EXPECT_EQ(value, c.expected);
    }
}

// ---- 3D ----

class Mixer3DTests : public testing::Test {
protected:
    Mixer3DTests()
    {
        // The listener sits at the origin, and its other attributes are passed as null. The sound
        // is a long, looping 3D sound, started paused.
        const Vector3f origin = Vector3f::zero;
        m_Kit.System().set3DListenerAttributes(0, &origin, nullptr, nullptr, nullptr);
        m_Channel = m_Kit.Play(m_Kit.MakeConstantSound(0.5f, 100000, kModeLoopNormal | kMode3D), true);
    }
    // Moves the voice, unpauses it and returns the mix the mixer computes for it through
    // WithVoice. The sink is never advanced, so no frames are recorded.
    VoiceMix MixAt(const Vector3f& position, const Vector3f& velocity = Vector3f::zero)
    {
        m_Channel.set3DAttributes(&position, &velocity);
        Mixer& mixer = m_Kit.System().GetMixer();
        VoiceMix mix;
        m_Channel.setPaused(false);
        mixer.WithVoice(m_Channel.GetIndex(), m_Channel.GetGeneration(), [&](Voice& voice) {
            mix = mixer.ComputeVoiceMix(voice);
            return kOK;
        });
        return mix;
    }

    KitFixture m_Kit;
    Channel m_Channel;
};

TEST_F(Mixer3DTests, PanFollowsTheListenerRelativeDirectionBlendedByPanLevel)
{
    // A voice 5 units along +x is heard only on the right, and one along -x only on the left.
    const VoiceMix right = MixAt({5, 0, 0});
    EXPECT_GT(right.right, 0.0f);
    EXPECT_NEAR(right.left, 0.0f, 1e-6f);
    const VoiceMix left = MixAt({-5, 0, 0});
    EXPECT_NEAR(left.right, 0.0f, 1e-6f);

    // A pan level of 0 ignores the position and uses the voice's own pan, which here is centred.
    m_Channel.set3DPanLevel(0.0f);   // 2D: the voice's own pan (centre)
    const VoiceMix flat = MixAt({5, 0, 0});
    EXPECT_NEAR(flat.left, flat.right, 1e-6f);

    m_Channel.set3DPanLevel(1.0f);
    m_Channel.set3DSpread(360.0f);   // full spread: centred again
    const VoiceMix spread = MixAt({5, 0, 0});
    EXPECT_NEAR(spread.left, spread.right, 1e-6f);
}

TEST_F(Mixer3DTests, DopplerRaisesApproachingVoicesAndIsClamped)
{
    // The step of a still voice 10 units away is the reference. A velocity toward the listener (-z
    // from z = 10) raises it, and a velocity away from the listener lowers it.
    const double still = MixAt({0, 0, 10}).step;
    EXPECT_GT(MixAt({0, 0, 10}, {0, 0, -30}).step, still);
    EXPECT_LT(MixAt({0, 0, 10}, {0, 0, 30}).step, still);
    // Past the speed of sound, the Doppler factor is clamped to 10 for an approaching voice and to
    // 0.1 for a receding one.
    EXPECT_NEAR(MixAt({0, 0, 10}, {0, 0, -1e6f}).step, still * 10.0, 1e-6);   // faster than sound
    EXPECT_NEAR(MixAt({0, 0, 10}, {0, 0, 1e6f}).step, still * 0.1, 1e-6);
    const Vector3f origin = Vector3f::zero;
    const Vector3f fleeing {0, 0, -1e6f};
    m_Kit.System().set3DListenerAttributes(0, &origin, &fleeing, nullptr, nullptr);
    // A listener moving away from a still voice at 1e6 gives the same low clamp of 0.1.
    EXPECT_NEAR(MixAt({0, 0, 10}).step, still * 0.1, 1e-6);   // the listener outruns the sound
    m_Channel.set3DDopplerLevel(0.0f);
    EXPECT_EQ(MixAt({0, 0, 10}, {0, 0, -30}).step, still);
}

// ---- Cones ----

struct ConeCase {
    const char* name;
    float inside;          // degrees
    float outside;
    float outsideVolume;
    float angle;           // between the cone's axis and the way to the listener
    float panLevel;
    float expected;        // the voice's volume
};
// The angles are full cone widths, so 90 and 180 give edges at 45 and 90 degrees. At 67.5 degrees
// the voice is half way between the edges: 1 + (0.25 - 1) * 0.5 = 0.625. A pan level of 0.5 blends
// the outside volume 0.25 half way back to 1, which is also 0.625. In the last case the outside
// angle 40 is raised to 120, so 61 degrees is past both 60-degree edges.
const ConeCase kConeCases[] = {
    {"no cone", 360, 360, 0.25f, 180, 1, 1.0f},
    {"on the axis", 90, 180, 0.25f, 0, 1, 1.0f},
    {"on the inside edge", 90, 180, 0.25f, 45, 1, 1.0f},
    {"half way to the outside edge", 90, 180, 0.25f, 67.5f, 1, 0.625f},
    {"on the outside edge", 90, 180, 0.25f, 90, 1, 0.25f},
    {"behind", 90, 180, 0.25f, 180, 1, 0.25f},
    {"a narrow cone, beside it", 30, 60, 0.0f, 90, 1, 0.0f},
    {"outside, half 3D", 90, 180, 0.25f, 180, 0.5f, 0.625f},
    {"outside, 2D", 90, 180, 0.25f, 180, 0, 1.0f},
    {"an outside angle below the inside one is raised to it", 120, 40, 0.5f, 61, 1, 0.5f},
};

TEST_F(Mixer3DTests, TheConeLowersTheVoiceOutsideItsInsideAngle)
{
    // At the minimum distance the rolloff leaves the gain at 1, so the left and right gains
    // combine, through hypot, to the cone's volume alone.
    m_Channel.set3DMinMaxDistance(10.0f, 100.0f);   // no rolloff at 10 units
    m_Channel.set3DConeOrientation(&Vector3f::zAxis);
    for (const ConeCase& c : kConeCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_Channel.set3DConeSettings(c.inside, c.outside, c.outsideVolume), kOK);
        m_Channel.set3DPanLevel(c.panLevel);
        // The voice 10 units from the listener, which it sees at angle off its axis (+z).
        const float radians = c.angle * std::numbers::pi_v<float> / 180.0f;
        // The way from this position to the origin is 10 * (sin, 0, cos), which lies at the case's
        // angle from +z.
        const VoiceMix mix = MixAt({-10.0f * std::sin(radians), 0.0f, -10.0f * std::cos(radians)});
        EXPECT_NEAR(std::hypot(mix.left, mix.right), c.expected, 1e-4f);
    }
    // A cone without a direction (a zero orientation) leaves the voice alone.
    m_Channel.set3DConeSettings(10.0f, 20.0f, 0.0f);
    m_Channel.set3DConeOrientation(&Vector3f::zero);
    const VoiceMix pointless = MixAt({0, 0, 10});
    EXPECT_NEAR(std::hypot(pointless.left, pointless.right), 1.0f, 1e-4f);
}

// With the cone pointing +z, the voice at z = -10 has the listener on its axis, while the voice at
// z = +10 has the listener straight behind it. Both are at the minimum distance and centred, so
// the ratio of their recorded levels is the outside volume 0.3.
TEST(MixerConeTests, ARecordedVoiceBehindItsConeIsHeardAtTheOutsideVolume)
{
    double levels[2] = {};
    for (int behind = 0; behind < 2; ++behind) {
        KitFixture kit;
        Channel channel = kit.Play(kit.MakeConstantSound(0.5f, 44100, kModeLoopNormal | kMode3D), true);
        const Vector3f position {0, 0, behind != 0 ? 10.0f : -10.0f};
        channel.set3DAttributes(&position, nullptr);
        channel.set3DMinMaxDistance(10.0f, 100.0f);
        channel.set3DConeOrientation(&Vector3f::zAxis);
        channel.set3DConeSettings(60.0f, 120.0f, 0.3f);
        channel.setPaused(false);
        kit.Sink().Advance(4096);
        const std::vector<int16_t> samples = kit.Sink().GetSamples();
        double sum = 0.0;
        for (int16_t sample : samples)
            sum += static_cast<double>(sample) * sample;
        levels[behind] = std::sqrt(sum);
    }
    EXPECT_NEAR(levels[1] / levels[0], 0.3, 0.003);
}

// The answer every rolloff callback below returns, changed between cases.
float g_RolloffAnswer = 1.0f;
float AnswerRolloff(Channel, void*, float)
{
    return g_RolloffAnswer;
}

// The custom voice's rolloff is read right after set3DAttributes with no update in between, so
// setting the attributes asks the callback. Answers above 1 become 1, and negative or NaN answers
// become 0.
TEST_F(Mixer3DTests, CustomRolloffIsAskedAndClampedToUnitRange)
{
    m_Kit.System().set3DRolloffCallback(&AnswerRolloff);
    m_Channel.setMode(kMode3D);
    Channel custom = m_Kit.Play(m_Kit.MakeConstantSound(0.5f, 100, kMode3D | kMode3DCustomRolloff), true);
    struct RolloffCase {
        float answer;
        float expectedGainRatio;
    };
    for (const RolloffCase& c : {RolloffCase {0.5f, 0.5f}, RolloffCase {2.0f, 1.0f}, RolloffCase {-1.0f, 0.0f},
                                 RolloffCase {kNaN, 0.0f}}) {
        SCOPED_TRACE(c.answer);
        g_RolloffAnswer = c.answer;
        const Vector3f position {0, 0, 3};
        custom.set3DAttributes(&position, nullptr);
        Mixer& mixer = m_Kit.System().GetMixer();
        float rolloff = -1.0f;
        mixer.WithVoice(custom.GetIndex(), custom.GetGeneration(), [&](Voice& voice) {
            rolloff = voice.rolloff;
            return kOK;
        });
        EXPECT_EQ(rolloff, c.expectedGainRatio);
    }
}

Channel g_RolloffChannel;
void* g_RolloffUserData = nullptr;
float RecordRolloffQuestion(Channel channel, void* userData, float)
{
    // Stores the arguments of the latest call, so the test can see what the voice passed.
    g_RolloffChannel = channel;
    g_RolloffUserData = userData;
    return 1.0f;
}

TEST_F(Mixer3DTests, CustomRolloffIsAskedWithTheVoiceAndItsUserData)
{
    m_Kit.System().set3DRolloffCallback(&RecordRolloffQuestion);
    Channel custom = m_Kit.Play(m_Kit.MakeConstantSound(0.5f, 100, kMode3D | kMode3DCustomRolloff), true);
    int first = 0;
    int second = 0;
    const Vector3f position {0, 0, 3};
    for (void* userData : {static_cast<void*>(&first), static_cast<void*>(&second), static_cast<void*>(nullptr)}) {
        ASSERT_EQ(custom.setUserData(userData), kOK);
        g_RolloffChannel = Channel();
        // Preset to a value that neither expected answer can be, so a callback that was not called
        // fails the check.
        g_RolloffUserData = &g_RolloffChannel;   // neither of the answers
        custom.set3DAttributes(&position, nullptr);
        // The callback gets the voice's own handle and the user data stored on it at that moment.
        EXPECT_EQ(g_RolloffChannel, custom);
        EXPECT_EQ(g_RolloffUserData, userData);
    }
}

// Counts callback calls, so a test can tell whether a step reused the last answer.
int g_RolloffQuestions = 0;
float CountRolloff(Channel, void*, float)
{
    ++g_RolloffQuestions;
    return g_RolloffAnswer;
}

TEST_F(Mixer3DTests, AVoiceMovedInAStepIsNotAskedAgainByTheUpdateUnlessTheListenerMoved)
{
    m_Kit.System().set3DRolloffCallback(&CountRolloff);
    Channel custom = m_Kit.Play(m_Kit.MakeConstantSound(0.5f, 100, kMode3D | kMode3DCustomRolloff), true);
    auto rolloffOf = [&] {
        float rolloff = -1.0f;
        Mixer& mixer = m_Kit.System().GetMixer();
        mixer.WithVoice(custom.GetIndex(), custom.GetGeneration(), [&](Voice& voice) {
            rolloff = voice.rolloff;
            return kOK;
        });
        return rolloff;
    };
    const Vector3f position {0, 0, 3};
    const Vector3f origin = Vector3f::zero;

    // Without a step every update asks again (what the callback reads may
    // have changed).
    g_RolloffQuestions = 0;
    // Outside a step, set3DAttributes asks the callback once and the update asks again, which
    // makes two calls. Only the custom-rolloff voice asks.
    g_RolloffAnswer = 0.25f;
    custom.set3DAttributes(&position, nullptr);
    m_Kit.System().update();
    EXPECT_EQ(g_RolloffQuestions, 2);

    // Moved inside a step: the update keeps the answer.
    g_RolloffQuestions = 0;
    ASSERT_EQ(m_Kit.System().begin3DStep(), kOK);
    bool applied = false;
    const float panLevel = 0.5f;
    // With the only-when-playing flag set, a paused voice is not moved and the callback is not
    // asked.
    ASSERT_EQ(custom.set3DStep(Vector3f::zAxis, position, Vector3f::zero, &panLevel, nullptr, true, 0, &applied), kOK);
    EXPECT_FALSE(applied);   // paused: left alone
    EXPECT_EQ(g_RolloffQuestions, 0);
    // The same step with the flag cleared moves the voice, and the callback is asked once.
    ASSERT_EQ(custom.set3DStep(Vector3f::zAxis, position, Vector3f::zero, &panLevel, nullptr, false, 0, &applied), kOK);
    EXPECT_TRUE(applied);
    EXPECT_EQ(g_RolloffQuestions, 1);
    // The update inside the open step reuses the answer of 0.25.
    m_Kit.System().update();
    EXPECT_EQ(g_RolloffQuestions, 1);
    EXPECT_EQ(rolloffOf(), 0.25f);
    // The update closed the step: the next one asks again.
    g_RolloffAnswer = 0.5f;
    // That update closed the step, so this one asks again and picks up the new answer of 0.5.
    m_Kit.System().update();
    EXPECT_EQ(g_RolloffQuestions, 2);
    EXPECT_EQ(rolloffOf(), 0.5f);

    // A listener move, new 3D settings or a new callback inside the step close it.
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        g_RolloffQuestions = 0;
        m_Kit.System().begin3DStep();
        custom.set3DAttributes(&position, nullptr);
        if (change == 0)
            m_Kit.System().set3DListenerAttributes(0, &origin, nullptr, nullptr, nullptr);
        else if (change == 1)
            m_Kit.System().set3DSettings(1.0f, 1.0f, 1.0f);
        else
            m_Kit.System().set3DRolloffCallback(&CountRolloff);
        m_Kit.System().update();
        EXPECT_EQ(g_RolloffQuestions, 2);
    }

    // The step's call sets what the single calls set.
    Mixer& mixer = m_Kit.System().GetMixer();
    const Vector3f forward {0, 1, 0};
    const Vector3f velocity {1, 2, 3};
    const float spread = 400.0f;
    // A spread of 400 is stored as 360.
    custom.set3DStep(forward, position, velocity, &panLevel, &spread, false, 0, nullptr);
    mixer.WithVoice(custom.GetIndex(), custom.GetGeneration(), [&](Voice& voice) {
        EXPECT_EQ(voice.coneOrientation, forward);
        EXPECT_EQ(voice.position, position);
        EXPECT_EQ(voice.velocity, velocity);
        EXPECT_EQ(voice.panLevel, 0.5f);
        EXPECT_EQ(voice.spread, 360.0f);
        return kOK;
    });
    custom.stop();
    // After stop, the step answers kErrInvalidHandle.
    EXPECT_EQ(custom.set3DStep(forward, position, velocity, nullptr, nullptr, false, 0, nullptr), kErrInvalidHandle);
}

// A step's move with a name for the rolloff callback's inputs: what changed
// since the last answer decides whether the callback is asked again.
struct StepRolloffCase {
    const char* name;
    // Changes something before the next step; may change the step's position and name.
    void (*change)(SoftwareSystem& system, Channel& voice, Vector3f& position, uint64_t& inputs);
    bool asked;
    float distance = 4.0f;   // what the callback is asked about then (the voice starts 4 units away)
};

// Answers 1/max(distance, 1), so the stored rolloff shows which distance the callback was asked
// about.
float AnswerByDistance(Channel, void*, float distance)
{
    ++g_RolloffQuestions;
    return 1.0f / std::max(distance, 1.0f);
}

int g_UserDataTag = 0;

// The voice starts 4 units along +z. Moving it 1 along x gives sqrt(1 + 16) = sqrt(17). Moving the
// listener to z = 1 gives 3. A distance factor of 2 turns the 4 units into 2 in the question.
// Setting y to minus zero counts as a move, a name of 0 counts as a new name, and a listener set
// back at its old position only changes velocity, so the last answer is kept.
const StepRolloffCase kStepRolloffCases[] = {
    {"nothing", [](SoftwareSystem&, Channel&, Vector3f&, uint64_t&) {}, false},
    {"a new name", [](SoftwareSystem&, Channel&, Vector3f&, uint64_t& inputs) { inputs = 8; }, true},
    {"no name", [](SoftwareSystem&, Channel&, Vector3f&, uint64_t& inputs) { inputs = 0; }, true},
    {"the voice moved", [](SoftwareSystem&, Channel&, Vector3f& position, uint64_t&) { position.x += 1.0f; }, true,
     std::sqrt(17.0f)},
    {"the voice at minus zero",
     [](SoftwareSystem&, Channel&, Vector3f& position, uint64_t&) { position.y = -0.0f; }, true},
    {"the listener moved",
     [](SoftwareSystem& system, Channel&, Vector3f&, uint64_t&) {
         const Vector3f there {0, 0, 1};
         system.set3DListenerAttributes(0, &there, nullptr, nullptr, nullptr);
     },
     true, 3.0f},
    {"the listener set where it was",
     [](SoftwareSystem& system, Channel&, Vector3f&, uint64_t&) {
         const Vector3f origin = Vector3f::zero;
         const Vector3f velocity {5, 0, 0};
         system.set3DListenerAttributes(0, &origin, &velocity, nullptr, nullptr);
     },
     false},
    {"a new distance factor",
     [](SoftwareSystem& system, Channel&, Vector3f&, uint64_t&) { system.set3DSettings(1.0f, 2.0f, 1.0f); }, true,
     2.0f},
    {"a new rolloff scale",
     [](SoftwareSystem& system, Channel&, Vector3f&, uint64_t&) { system.set3DSettings(1.0f, 1.0f, 3.0f); }, true},
    {"the same 3D settings",
     [](SoftwareSystem& system, Channel&, Vector3f&, uint64_t&) { system.set3DSettings(1.0f, 1.0f, 1.0f); }, false},
    {"the callback set again",
     [](SoftwareSystem& system, Channel&, Vector3f&, uint64_t&) { system.set3DRolloffCallback(&AnswerByDistance); },
     true},
    {"new user data", [](SoftwareSystem&, Channel& voice, Vector3f&, uint64_t&) { voice.setUserData(&g_UserDataTag); },
     true},
    {"the mode set",
     [](SoftwareSystem&, Channel& voice, Vector3f&, uint64_t&) { voice.setMode(kMode3D | kMode3DCustomRolloff); },
     true},
    {"a single call's refresh",
     [](SoftwareSystem&, Channel& voice, Vector3f& position, uint64_t&) { voice.set3DAttributes(&position, nullptr); },
     true},
};

// Every case gets a fresh voice, whose first step (name 7, outside begin3DStep) asks once. The
// case then makes its change before an identical step inside begin3DStep, which must ask again
// only when the case says so.
TEST_F(Mixer3DTests, AStepKeepsTheRolloffWhileItsNameAndDistanceStayTheSame)
{
    SoftwareSystem& system = m_Kit.System();
    system.set3DRolloffCallback(&AnswerByDistance);
    for (const StepRolloffCase& c : kStepRolloffCases) {
        SCOPED_TRACE(c.name);
        const Vector3f origin = Vector3f::zero;
        system.set3DListenerAttributes(0, &origin, nullptr, nullptr, nullptr);
        system.set3DSettings(1.0f, 1.0f, 1.0f);
        Channel voice = m_Kit.Play(m_Kit.MakeConstantSound(0.5f, 100, kMode3D | kMode3DCustomRolloff), false);
        Vector3f position {0, 0, 4};
        uint64_t inputs = 7;
        ASSERT_EQ(voice.set3DStep(Vector3f::zAxis, position, Vector3f::zero, nullptr, nullptr, false, inputs, nullptr),
                  kOK);
        c.change(system, voice, position, inputs);
        g_RolloffQuestions = 0;
        system.begin3DStep();
        ASSERT_EQ(voice.set3DStep(Vector3f::zAxis, position, Vector3f::zero, nullptr, nullptr, false, inputs, nullptr),
                  kOK);
        EXPECT_EQ(g_RolloffQuestions, c.asked ? 1 : 0);
        // Either way the voice holds what the callback answers now, and the
        // update leaves it.
        system.GetMixer().WithVoice(voice.GetIndex(), voice.GetGeneration(), [&](Voice& v) {
            // Whether or not the callback was asked again, the stored rolloff equals the answer
            // for the case's distance, and the update after it asks nothing more.
            EXPECT_EQ(v.rolloff, 1.0f / std::max(c.distance, 1.0f));
            return kOK;
        });
        system.update();
        EXPECT_EQ(g_RolloffQuestions, c.asked ? 1 : 0);
        voice.stop();
    }
}

// The batched step gives each voice what one set3DStep per voice gives it,
// answers each voice's result, and leaves a paused voice alone when asked to.
TEST_F(Mixer3DTests, ABatchedStepSetsEachVoiceAsTheSingleCallDoes)
{
    SoftwareSystem& system = m_Kit.System();
    system.set3DRolloffCallback(&AnswerByDistance);
    const uint32_t mode = kModeLoopNormal | kMode3D | kMode3DCustomRolloff;
    struct Case {
        const char* name;
        bool paused;
        bool onlyWhenPlaying;
        bool stale;
        uint32_t values;
    };
    // Each case is played twice: one copy is moved by set3DStep, the other by the batch. The
    // copies must end with the same result and the same 3D state.
    const Case cases[] = {
        {"playing, first values", false, false, false, 0},
        {"playing, second values", false, true, false, 1},
        {"paused, moved anyway", true, false, false, 1},
        {"paused, left alone", true, true, false, 0},
        {"stale handle", false, false, true, 0},
    };
    Channel3DStepValues values[2];
    // values[0] carries a spread of 400, which the voice stores as 360, and the name 7. values[1]
    // carries a pan level of 2 and the name 0.
    values[0] = {Vector3f {0, 1, 0}, Vector3f {0, 0, 4}, Vector3f {1, 2, 3}, 0.5f, 400.0f, true, true, 7};
    values[1] = {Vector3f {1, 0, 0}, Vector3f {3, 0, 0}, Vector3f {0, 0, 1}, 2.0f, 10.0f, true, false, 0};
    // The same voices twice: one set moved voice by voice, one in a batch.
    std::vector<Channel> single;
    std::vector<Channel3DStepVoice> batch;
    for (const Case& c : cases)
        for (int copy = 0; copy < 2; ++copy) {
            Channel voice = m_Kit.Play(m_Kit.MakeConstantSound(0.5f, 1000, mode), c.paused);
            if (c.stale)
                voice.stop();
            if (copy == 0)
                single.push_back(voice);
            else
                batch.push_back({voice, c.values, c.onlyWhenPlaying, kOK, &batch});
        }
    // A null handle at the end must get kErrInvalidHandle in its result slot.
    batch.push_back({Channel(), 0, false, kOK, nullptr});   // a null handle

    std::vector<Result> singleResults;
    for (size_t i = 0; i < single.size(); ++i) {
        const Channel3DStepValues& v = values[cases[i].values];
        singleResults.push_back(single[i].set3DStep(v.orientation, v.position, v.velocity, &v.panLevel,
                                                    v.hasSpread ? &v.spread : nullptr, cases[i].onlyWhenPlaying,
                                                    v.rolloffInputs, nullptr));
    }
    // The counter is reset after the single calls, so it counts only the batch's questions.
    g_RolloffQuestions = 0;
    Channel::set3DSteps(batch.data(), batch.size(), values);
    // Of the five cases, the two playing voices and the paused voice that is moved anyway get
    // moved; the paused voice left alone and the stale handle do not.
    EXPECT_EQ(g_RolloffQuestions, 3);   // the moved voices, each asked once
    EXPECT_EQ(batch.back().result, kErrInvalidHandle);

    Mixer& mixer = system.GetMixer();
    for (size_t i = 0; i < single.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(batch[i].result, singleResults[i]);
        EXPECT_EQ(batch[i].user, &batch);
        if (cases[i].stale)
            continue;
        // The voice moved by set3DStep gives the expected fields, and the batch-moved copy must
        // match it, rolloff and name included.
        Voice expected;
        mixer.WithVoice(single[i].GetIndex(), single[i].GetGeneration(), [&](Voice& voice) {
            expected = voice;
            return kOK;
        });
        mixer.WithVoice(batch[i].channel.GetIndex(), batch[i].channel.GetGeneration(), [&](Voice& voice) {
            EXPECT_EQ(voice.coneOrientation, expected.coneOrientation);
            EXPECT_EQ(voice.position, expected.position);
            EXPECT_EQ(voice.velocity, expected.velocity);
            EXPECT_EQ(voice.panLevel, expected.panLevel);
            EXPECT_EQ(voice.spread, expected.spread);
            EXPECT_EQ(voice.rolloff, expected.rolloff);
            EXPECT_EQ(voice.rolloffInputs, expected.rolloffInputs);
            return kOK;
        });
    }
}

} // namespace
} // namespace Velto
