// The kit's effect units, heard: each test plays a sound through a group
// carrying units, records the mix as 16-bit stereo WAVE data and measures it.
#include "Runtime/Audio/Kit/EffectUnit.h"

#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/Audio/Kit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::KitFixture;
using Testing::SideOf;
using Testing::ToneAmplitude;

// The rate every tone is built at and every millisecond delay is turned into frames with: one
// second is 44100 frames throughout, so 4410 frames is the tenth of a second the measurements
// skip.
constexpr double kRate = 44100.0;
// Measured amplitudes are divided by the tone's amplitude times this gain, so a unit that leaves a
// tone alone reads a ratio of 1, 0 dB.
constexpr float kCentreGain = 0.70710678f;   // a centred mono voice on each side

// A unit of the type in a group of the kit, with its parameters set.
struct UnitSetting {
    int32_t index;
    float value;
};

// Settings are applied in list order, so a later setting of the same index wins; failures are
// recorded but the test goes on, and the unit comes back unattached for MakeGroup or a group's
// addDSP.
DSP* MakeUnit(KitFixture& kit, int32_t type, std::initializer_list<UnitSetting> settings)
{
    DSP* dsp = nullptr;
    EXPECT_EQ(kit.System().createDSPByType(type, &dsp), kOK);
    for (const UnitSetting& setting : settings)
        EXPECT_EQ(dsp->setParameter(setting.index, setting.value), kOK);
    return dsp;
}

// Units are added in list order; EffectChainTests.UnitsRunInTheOrderTheyWereAdded relies on that
// order being the order of processing.
ChannelGroup* MakeGroup(KitFixture& kit, std::initializer_list<DSP*> units)
{
    ChannelGroup* group = nullptr;
    EXPECT_EQ(kit.System().createChannelGroup("Effects", &group), kOK);
    for (DSP* unit : units)
        EXPECT_EQ(group->addDSP(unit), kOK);
    return group;
}

// Plays the samples once in the group (null: the master group) and records frames.
std::vector<int16_t> Render(KitFixture& kit, const std::vector<float>& samples, ChannelGroup* group, uint64_t frames)
{
    // The voice starts paused, is moved into the group and only then unpaused, so no frame is
    // mixed before the units are in its path.
    Channel channel = kit.Play(kit.MakeSound(samples), true);
    if (group != nullptr) {
        EXPECT_EQ(channel.setChannelGroup(group), kOK);
    }
    EXPECT_EQ(channel.setPaused(false), kOK);
    // Frames past the sound's end are still recorded, which is how the echo tests hear repeats of
    // an 8-sample impulse.
    kit.Sink().Advance(frames);
    return kit.Sink().GetSamples();
}

// Two tones, one each side of the cutoffs below, summed.
std::vector<float> TwoTones(double low, double high, size_t count)
{
    // Each tone peaks at 0.3, so the sum stays at or under 0.6 and clear of full scale before any
    // filter gain.
    std::vector<float> out = Testing::Sine(low, 0.3f, count, kRate);
    const std::vector<float> second = Testing::Sine(high, 0.3f, count, kRate);
    for (size_t i = 0; i < count; ++i)
        out[i] += second[i];
    return out;
}

// ---- Low-pass and high-pass ----

struct PassCase {
    const char* name;
    int32_t type;
    float cutoff;
    float resonance;
    double passTone;            // Hz: kept within 1 dB
    double stopTone;            // Hz: cut by at least minStopCut
    double minStopCut;          // dB
};
// The required cut shrinks as the stop tone nears the cutoff: 8 kHz is three octaves above 1 kHz
// and must lose 30 dB, while 16 kHz is two octaves above 4 kHz and must lose 18.
const PassCase kPassCases[] = {
    {"low-pass at 1 kHz", kDSPTypeLowPass, 1000.0f, 1.0f, 200.0, 8000.0, 30.0},
    {"low-pass at 4 kHz", kDSPTypeLowPass, 4000.0f, 1.0f, 500.0, 16000.0, 18.0},
    {"high-pass at 1 kHz", kDSPTypeHighPass, 1000.0f, 1.0f, 8000.0, 200.0, 24.0},
    {"high-pass at 300 Hz", kDSPTypeHighPass, 300.0f, 1.0f, 3000.0, 50.0, 24.0},
};

TEST(PassFilterUnitTests, EnergyStaysInThePassBand)
{
    for (const PassCase& c : kPassCases) {
        SCOPED_TRACE(c.name);
        // A fresh kit per case, so the recording starts at frame 0 and no unit from an earlier
        // case is still in the path.
        KitFixture kit;
        // Both types number their cutoff 0 and their resonance 1.
        static_assert(int32_t(kLowPassCutoff) == int32_t(kHighPassCutoff));
        static_assert(int32_t(kLowPassResonance) == int32_t(kHighPassResonance));
        // The low-pass indices serve the high-pass cases too, which the two asserts above make
        // valid.
        DSP* unit = MakeUnit(kit, c.type, {{kLowPassCutoff, c.cutoff}, {kLowPassResonance, c.resonance}});
        const std::vector<int16_t> mix = Render(kit, TwoTones(c.passTone, c.stopTone, 44100), MakeGroup(kit, {unit}), 44100);
        for (int side = 0; side < 2; ++side) {
            // A tenth of a second in, past the filter's settling.
            const std::vector<float> heard = SideOf(mix, side, 4410, 32768);
            const double pass = ToneAmplitude(heard, c.passTone, kRate) / (0.3 * kCentreGain);
            const double stop = ToneAmplitude(heard, c.stopTone, kRate) / (0.3 * kCentreGain);
            // The pass tone may move at most 1 dB either way; the stop tone must fall below minus
            // minStopCut.
            EXPECT_NEAR(Testing::Decibels(pass), 0.0, 1.0);
            EXPECT_LT(Testing::Decibels(stop), -c.minStopCut);
        }
    }
}

// At resonance 1 the cutoff sits 2 to 4 dB down; at 5 it must peak 9 to 13 dB up, for both types
// at the same 2 kHz cutoff.
TEST(PassFilterUnitTests, ResonanceRaisesAPeakAtTheCutoff)
{
    struct Case {
        float resonance;
        double minGain;   // dB at the cutoff
        double maxGain;
    };
    for (const Case& c : {Case {1.0f, -4.0, -2.0}, Case {5.0f, 9.0, 13.0}}) {
        SCOPED_TRACE(c.resonance);
        for (const int32_t type : {int32_t(kDSPTypeLowPass), int32_t(kDSPTypeHighPass)}) {
            KitFixture kit;
            // Raw indices 0 and 1, the cutoff and resonance numbering both types share.
            DSP* unit = MakeUnit(kit, type, {{0, 2000.0f}, {1, c.resonance}});
            const std::vector<int16_t> mix =
                Render(kit, Testing::Sine(2000.0, 0.1f, 44100, kRate), MakeGroup(kit, {unit}), 44100);
            const double gain = ToneAmplitude(SideOf(mix, 0, 4410, 32768), 2000.0, kRate) / (0.1 * kCentreGain);
            EXPECT_GT(Testing::Decibels(gain), c.minGain) << type;
            EXPECT_LT(Testing::Decibels(gain), c.maxGain) << type;
        }
    }
}

// ---- Echo ----

TEST(EchoUnitTests, AnImpulseComesBackAfterEachDelayAtTheDecayRatio)
{
    struct Case {
        const char* name;
        float delayMs;
        float decay;
        float dry;
        float wet;
    };
    const Case cases[] = {
        {"100 ms, half each time", 100.0f, 0.5f, 1.0f, 1.0f},
        {"250 ms, 0.8, no dry sound", 250.0f, 0.8f, 0.0f, 1.0f},
        {"10 ms, no repeats, half wet", 10.0f, 0.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture kit;
        DSP* echo = MakeUnit(kit, kDSPTypeEcho,
                             {{kEchoDelay, c.delayMs}, {kEchoDecayRatio, c.decay}, {kEchoDryMix, c.dry}, {kEchoWetMix, c.wet}});
        std::vector<float> impulse(8, 0.0f);
        impulse[0] = 1.0f;
        // The delay in whole frames: 100 ms gives 4410, 250 ms gives 11025, 10 ms gives 441.
        const size_t delay = static_cast<size_t>(std::lround(c.delayMs * kRate / 1000.0));
        // Four delays plus 100 frames cover the last point checked, three and a half delays in.
        const std::vector<int16_t> mix = Render(kit, impulse, MakeGroup(kit, {echo}), delay * 4 + 100);
        const std::vector<float> left = SideOf(mix, 0);
        // Frame 0 carries only the dry sound, the first echo the wet mix, and each echo after it
        // is scaled once more by the decay; with decay 0 the third and fourth expected values are
        // 0.
        const float expected[] = {c.dry, c.wet, c.wet * c.decay, c.wet * c.decay * c.decay};
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // 2e-4 allows about six steps of the 16-bit recording, whose step is 1/32768.
            EXPECT_NEAR(left[k * delay], expected[k] * kCentreGain, 2e-4);
            // Between the echoes: silence.
            EXPECT_EQ(left[k * delay + delay / 2], 0.0f);
        }
    }
}

TEST(EchoUnitTests, TheEchoLinesAreLongEnoughForTheLongestDelay)
{
    KitFixture kit;
    // Dry mix 0 leaves only the echo; the wet mix is left at its default of 1, as the parameter
    // table below checks.
    DSP* echo = MakeUnit(kit, kDSPTypeEcho, {{kEchoDelay, 7000.0f}, {kEchoDryMix, 0.0f}});   // held at 5000 ms
    float delay = 0.0f;
    EXPECT_EQ(echo->getParameter(kEchoDelay, &delay), kOK);
    EXPECT_EQ(delay, 5000.0f);
    std::vector<float> impulse(8, 0.0f);
    impulse[0] = 1.0f;
    // Five seconds is 220500 frames; ten more make sure that frame is recorded.
    const std::vector<float> left = SideOf(Render(kit, impulse, MakeGroup(kit, {echo}), 5 * 44100 + 10), 0);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_NEAR(left[5 * 44100], kCentreGain, 2e-4);
}

// ---- Distortion ----

TEST(DistortionUnitTests, DistortionAddsOddHarmonics)
{
    struct Case {
        float level;
        double minThird;   // the third harmonic over the fundamental, dB
        double maxThird;
    };
    // Level 0 must keep the third harmonic under -60 dB; -200 is only a floor for the ratio.
    const Case cases[] = {{0.0f, -200.0, -60.0}, {0.5f, -30.0, -8.0}, {0.9f, -15.0, -3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        KitFixture kit;
        DSP* unit = MakeUnit(kit, kDSPTypeDistortion, {{kDistortionLevel, c.level}});
        const std::vector<int16_t> mix =
            Render(kit, Testing::Sine(441.0, 0.9f, 44100, kRate), MakeGroup(kit, {unit}), 44100);
        const std::vector<float> left = SideOf(mix, 0, 4410, 32768);
        const double fundamental = ToneAmplitude(left, 441.0, kRate);
        const double third = ToneAmplitude(left, 1323.0, kRate);
        const double second = ToneAmplitude(left, 882.0, kRate);
        EXPECT_GT(Testing::Decibels(third / fundamental), c.minThird);
        EXPECT_LT(Testing::Decibels(third / fundamental), c.maxThird);
        EXPECT_LT(Testing::Decibels(second / fundamental), -60.0);   // a symmetric curve: no even harmonics
        for (float sample : left)
            EXPECT_LE(std::fabs(sample), 1.0f);
    }
}

// ---- Chorus ----

TEST(ChorusUnitTests, TheTapsSwingThePitchAtTheRate)
{
    // A 1 kHz tone through one tap at 10 ms swung by half of it twice a
    // second: the delay's slope moves the pitch by up to 2 pi 2 Hz 5 ms, 6.3 %.
    KitFixture kit;
    // Only the first tap is heard: the dry sound and the other two taps are muted, so the pitch
    // measured is that tap's.
    DSP* chorus = MakeUnit(kit, kDSPTypeChorus,
                           {{kChorusDryMix, 0.0f}, {kChorusWetMix1, 1.0f}, {kChorusWetMix2, 0.0f},
                            {kChorusWetMix3, 0.0f}, {kChorusDelay, 10.0f}, {kChorusRate, 2.0f}, {kChorusDepth, 0.5f}});
    const std::vector<int16_t> mix =
        Render(kit, Testing::Sine(1000.0, 0.5f, 2 * 44100, kRate), MakeGroup(kit, {chorus}), 2 * 44100);
    // One frequency estimate per 441-frame window, 10 ms each; 66150 frames from frame 4410 give
    // 150 estimates over 1.5 s.
    const std::vector<double> pitch = Testing::ToneFrequencies(SideOf(mix, 0, 4410, 66150), kRate, 441);
    const auto [low, high] = std::minmax_element(pitch.begin(), pitch.end());
    // 1000 Hz moved by 6.3 % either way gives 1063 and 937 Hz, each within 8 Hz.
    EXPECT_NEAR(*high, 1063.0, 8.0);
    EXPECT_NEAR(*low, 937.0, 8.0);
    // Highest and lowest pitch are half a cycle of the 2 Hz sine apart: 0.25 s (25 windows of 10 ms).
    const long apart = std::labs(static_cast<long>(high - low));
    EXPECT_NEAR(static_cast<double>(apart % 50), 25.0, 2.0);

    // Without depth the tone keeps its pitch.
    KitFixture still;
    // Only depth and the dry mix are set here; with depth 0 the delay should not move.
    DSP* steady = MakeUnit(still, kDSPTypeChorus, {{kChorusDryMix, 0.0f}, {kChorusDepth, 0.0f}});
    const std::vector<int16_t> plain =
        Render(still, Testing::Sine(1000.0, 0.5f, 44100, kRate), MakeGroup(still, {steady}), 44100);
    // Half a second from frame 4410 gives 50 windows, each of which must read within 1 Hz of 1000.
    for (double frequency : Testing::ToneFrequencies(SideOf(plain, 0, 4410, 22050), kRate, 441))
        EXPECT_NEAR(frequency, 1000.0, 1.0);
}

// ---- Chains and groups ----

TEST(EffectChainTests, UnitsRunInTheOrderTheyWereAdded)
{
    // Distortion then a low-pass removes the harmonics the distortion made;
    // the other way round they stay.
    double third[2] = {};
    for (int order = 0; order < 2; ++order) {
        KitFixture kit;
        DSP* distortion = MakeUnit(kit, kDSPTypeDistortion, {{kDistortionLevel, 0.9f}});
        // A 600 Hz cutoff sits between the 441 Hz fundamental and its 1323 Hz third harmonic, so
        // it can remove what distortion adds.
        DSP* lowPass = MakeUnit(kit, kDSPTypeLowPass, {{kLowPassCutoff, 600.0f}});
        // Order 0 puts the distortion first, so the filter sees the harmonics; order 1 filters
        // first and distorts afterwards.
        ChannelGroup* group = order == 0 ? MakeGroup(kit, {distortion, lowPass}) : MakeGroup(kit, {lowPass, distortion});
        const std::vector<int16_t> mix = Render(kit, Testing::Sine(441.0, 0.9f, 44100, kRate), group, 44100);
        const std::vector<float> left = SideOf(mix, 0, 4410, 32768);
        third[order] = ToneAmplitude(left, 1323.0, kRate) / ToneAmplitude(left, 441.0, kRate);
    }
    // Distorting first must leave the third harmonic at least 12 dB lower than filtering first.
    EXPECT_LT(Testing::Decibels(third[0]), Testing::Decibels(third[1]) - 12.0);
}

TEST(EffectChainTests, AGroupsUnitsActOnItsVoicesAndTheGroupsBelowItOnly)
{
    KitFixture kit;
    DSP* lowPass = MakeUnit(kit, kDSPTypeLowPass, {{kLowPassCutoff, 500.0f}});
    ChannelGroup* filtered = MakeGroup(kit, {lowPass});
    ChannelGroup* below = nullptr;
    ASSERT_EQ(kit.System().createChannelGroup("Below", &below), kOK);
    // The second group is nested under the filtered one, so its output passes through the filter's
    // group.
    ASSERT_EQ(filtered->addGroup(below), kOK);
    struct Voice {
        const char* name;
        double tone;
        ChannelGroup* group;
        bool cut;
    };
    // A distinct tone per voice lets one mix separate them; 5, 7 and 9 kHz all lie far above the
    // 500 Hz cutoff.
    const Voice voices[] = {
        {"in the group", 5000.0, filtered, true},
        {"in a group below it", 7000.0, below, true},
        {"in the master group", 9000.0, nullptr, false},
    };
    // All three voices are unpaused before the sink advances, so they play together in one
    // recording.
    for (const Voice& voice : voices) {
        Channel channel = kit.Play(kit.MakeSound(Testing::Sine(voice.tone, 0.2f, 44100, kRate)), true);
        if (voice.group != nullptr) {
            ASSERT_EQ(channel.setChannelGroup(voice.group), kOK);
        }
        ASSERT_EQ(channel.setPaused(false), kOK);
    }
    kit.Sink().Advance(44100);
    const std::vector<float> left = SideOf(kit.Sink().GetSamples(), 0, 4410, 32768);
    for (const Voice& voice : voices) {
        SCOPED_TRACE(voice.name);
        Testing::ExpectCutOrWhole(Testing::Decibels(ToneAmplitude(left, voice.tone, kRate) / (0.2 * kCentreGain)),
                                  voice.cut);
    }
}

TEST(EffectChainTests, ABypassedOrDetachedUnitLeavesTheSoundAlone)
{
    struct Case {
        const char* name;
        bool bypass;
        bool detach;
        bool cut;
    };
    const Case cases[] = {
        {"running", false, false, true},
        {"bypassed", true, false, false},
        {"detached", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture kit;
        DSP* lowPass = MakeUnit(kit, kDSPTypeLowPass, {{kLowPassCutoff, 500.0f}});
        ChannelGroup* master = nullptr;
        ASSERT_EQ(kit.System().getMasterChannelGroup(&master), kOK);
        // Filter bypass is set in every case, so the running case also shows that setBypass(false)
        // leaves the unit working.
        ASSERT_EQ(master->addDSP(lowPass), kOK);   // as a listener's filter: everything heard
        ASSERT_EQ(lowPass->setBypass(c.bypass), kOK);
        if (c.detach) {
            // The unit is removed after being added and set, so the case checks that removal takes
            // it out of the master group's path.
            ASSERT_EQ(lowPass->remove(), kOK);
        }
        // A null group keeps the voice in the master group, where the filter was placed.
        const std::vector<int16_t> mix = Render(kit, Testing::Sine(6000.0, 0.2f, 44100, kRate), nullptr, 44100);
        Testing::ExpectCutOrWhole(
            Testing::Decibels(ToneAmplitude(SideOf(mix, 1, 4410, 32768), 6000.0, kRate) / (0.2 * kCentreGain)), c.cut);
    }
}

// ---- Parameters ----

TEST(EffectUnitTests, ParametersHaveTheirTypesRangesAndDefaults)
{
    struct Case {
        const char* name;
        int32_t type;
        int32_t count;
        int32_t index;
        float defaultValue;
        float below;         // set, then read back as minimum
        float minimum;
        float above;         // set, then read back as maximum
        float maximum;
    };
    // Counts per type: 2 for each pass filter, 5 for echo, 1 for distortion, 8 for chorus and 15
    // for reverb; out-of-range values are clamped, so a cutoff of 1 reads back as 10 and 1e6 as
    // 22000.
    const Case cases[] = {
        {"low-pass cutoff", kDSPTypeLowPass, 2, kLowPassCutoff, 5000.0f, 1.0f, 10.0f, 1e6f, 22000.0f},
        {"high-pass resonance", kDSPTypeHighPass, 2, kHighPassResonance, 1.0f, 0.0f, 1.0f, 50.0f, 10.0f},
        {"echo delay", kDSPTypeEcho, 5, kEchoDelay, 500.0f, 0.0f, 10.0f, 9000.0f, 5000.0f},
        {"echo wet mix", kDSPTypeEcho, 5, kEchoWetMix, 1.0f, -1.0f, 0.0f, 2.0f, 1.0f},
        {"distortion level", kDSPTypeDistortion, 1, kDistortionLevel, 0.5f, -1.0f, 0.0f, 3.0f, 1.0f},
        {"chorus delay", kDSPTypeChorus, 8, kChorusDelay, 40.0f, 0.0f, 0.1f, 500.0f, 100.0f},
        {"chorus depth", kDSPTypeChorus, 8, kChorusDepth, 0.03f, -1.0f, 0.0f, 2.0f, 1.0f},
        {"reverb room", kDSPTypeSfxReverb, 15, kSfxReverbRoom, -10000.0f, -20000.0f, -10000.0f, 10.0f, 0.0f},
        {"reverb decay time", kDSPTypeSfxReverb, 15, kSfxReverbDecayTime, 1.0f, 0.0f, 0.1f, 100.0f, 20.0f},
        {"reverb LF reference", kDSPTypeSfxReverb, 15, kSfxReverbLFReference, 250.0f, 1.0f, 20.0f, 5000.0f, 1000.0f},
    };
    // One kit serves all cases; each unit is released at the end of its case.
    KitFixture kit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DSP* dsp = nullptr;
        ASSERT_EQ(kit.System().createDSPByType(c.type, &dsp), kOK);
        int32_t count = 0;
        EXPECT_EQ(dsp->getNumParameters(&count), kOK);
        EXPECT_EQ(count, c.count);
        float value = 0.0f;
        EXPECT_EQ(dsp->getParameter(c.index, &value), kOK);
        EXPECT_FLOAT_EQ(value, c.defaultValue);
        EXPECT_EQ(dsp->setParameter(c.index, c.below), kOK);
        EXPECT_EQ(dsp->getParameter(c.index, &value), kOK);
        EXPECT_FLOAT_EQ(value, c.minimum);
        EXPECT_EQ(dsp->setParameter(c.index, c.above), kOK);
        EXPECT_EQ(dsp->getParameter(c.index, &value), kOK);
        EXPECT_FLOAT_EQ(value, c.maximum);
        // Not a number, or an index the type has not: refused, the value stays.
        EXPECT_EQ(dsp->setParameter(c.index, std::numeric_limits<float>::quiet_NaN()), kErrInvalidParam);
        // The count is the first index past the last, so it and -1 both lie outside the type's
        // parameters.
        EXPECT_EQ(dsp->setParameter(c.count, 1.0f), kErrInvalidParam);
        EXPECT_EQ(dsp->setParameter(-1, 1.0f), kErrInvalidParam);
        EXPECT_EQ(dsp->getParameter(c.count, &value), kErrInvalidParam);
        // After the refusals the value must still be the maximum set before them.
        EXPECT_EQ(dsp->getParameter(c.index, &value), kOK);
        EXPECT_FLOAT_EQ(value, c.maximum);
        EXPECT_EQ(dsp->release(), kOK);
    }
}

TEST(EffectUnitTests, ATypeWithoutProcessingPassesTheSoundThrough)
{
    KitFixture kit;
    // Created from a bare type number with no settings, the unit must report no parameters and
    // pass the tone within 1e-3 of its centred amplitude.
    DSP* unknown = MakeUnit(kit, 7, {});
    int32_t count = -1;
    EXPECT_EQ(unknown->getNumParameters(&count), kOK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(unknown->setParameter(0, 1.0f), kErrInvalidParam);
    const std::vector<int16_t> mix = Render(kit, Testing::Sine(3000.0, 0.2f, 44100, kRate), MakeGroup(kit, {unknown}), 44100);
    EXPECT_NEAR(ToneAmplitude(SideOf(mix, 0, 4410, 32768), 3000.0, kRate), 0.2 * kCentreGain, 1e-3);
}

TEST(EffectUnitTests, MillibelsAreAmplitudeGains)
{
    EXPECT_FLOAT_EQ(MillibelsToGain(0.0f), 1.0f);
    // 100 millibels are one decibel: -2000 mB is -20 dB, an amplitude of 0.1, and -600 mB is
    // 10^-0.3.
    EXPECT_FLOAT_EQ(MillibelsToGain(-2000.0f), 0.1f);
    EXPECT_FLOAT_EQ(MillibelsToGain(2000.0f), 10.0f);
    EXPECT_FLOAT_EQ(MillibelsToGain(-600.0f), std::pow(10.0f, -0.3f));
    // -10000 mB would give 10^-5 by the formula but must read exactly 0, true silence; not a
    // number also gives 0.
    EXPECT_EQ(MillibelsToGain(-10000.0f), 0.0f);
    EXPECT_EQ(MillibelsToGain(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

} // namespace
} // namespace Velto
