// The reverbs, heard: the 3D reverbs the listener stands in (blended by
// distance) and the reverb unit of a group's chain. Each test plays an
// impulse, records the mix as 16-bit stereo WAVE data and measures the tail.
#include "Runtime/Audio/Kit/ReverbNetwork.h"

#include "Runtime/Audio/Kit/EffectUnit.h"
#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/Audio/Kit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::KitFixture;
using Testing::SideOf;

// The rate of the recorded mix. It turns seconds into frame counts and serves as the filters'
// sample rate.
constexpr double kRate = 44100.0;

// A reverb record with the fields the network reads; the rest as the off record.
struct ReverbShape {
    // The defaults give room 0 and reverb 0, full level; the decay, delays, diffusion and density
    // are the values the tests vary.
    float decayTime = 1.49f;
    float decayHFRatio = 1.0f;
    int32_t room = 0;
    int32_t reverb = 0;
    int32_t reflections = -2602;
    float reflectionsDelay = 0.02f;
    float reverbDelay = 0.011f;
    float diffusion = 100.0f;
    float density = 100.0f;
    // At zero the reverb's level does not depend on the voice's distance; the rolloff test sets it
    // to 1.
    float roomRolloffFactor = 0.0f;
};

// Only the ReverbShape fields vary. Environment -1, no high or low frequency room cut and a
// low-frequency ratio of 1 stay fixed for every record.
ReverbProperties MakeProperties(const ReverbShape& shape)
{
    ReverbProperties p {};
    p.environment = -1;
    p.environmentSize = 7.5f;
    p.environmentDiffusion = 1.0f;
    p.room = shape.room;
    p.roomHF = 0;
    p.roomLF = 0;
    p.decayTime = shape.decayTime;
    p.decayHFRatio = shape.decayHFRatio;
    p.decayLFRatio = 1.0f;
    p.reflections = shape.reflections;
    p.reflectionsDelay = shape.reflectionsDelay;
    p.reverb = shape.reverb;
    p.reverbDelay = shape.reverbDelay;
    p.hfReference = 5000.0f;
    p.lfReference = 250.0f;
    p.roomRolloffFactor = shape.roomRolloffFactor;
    p.diffusion = shape.diffusion;
    p.density = shape.density;
    return p;
}

// EXPECT rather than ASSERT is used because gtest's ASSERT macros only work in functions returning
// void. Callers keep the pointer only when they later release the reverb or change its active
// state.
Reverb* MakeZone(KitFixture& kit, const ReverbShape& shape, const Vector3f& position, float minDistance,
                 float maxDistance)
{
    Reverb* reverb = nullptr;
    EXPECT_EQ(kit.System().createReverb(&reverb), kOK);
    const ReverbProperties properties = MakeProperties(shape);
    EXPECT_EQ(reverb->setProperties(&properties), kOK);
    EXPECT_EQ(reverb->set3DAttributes(&position, minDistance, maxDistance), kOK);
    EXPECT_EQ(reverb->setActive(true), kOK);
    return reverb;
}

void PutListener(KitFixture& kit, const Vector3f& position)
{
    EXPECT_EQ(kit.System().set3DListenerAttributes(0, &position, nullptr, nullptr, nullptr), kOK);
}

std::vector<float> Impulse()
{
    // A single full-scale sample followed by seven zeros, so the only sound is the impulse.
    std::vector<float> impulse(8, 0.0f);
    impulse[0] = 1.0f;
    return impulse;
}

// Plays an impulse (2D, or 3D at position) and records seconds of the mix.
std::vector<int16_t> RenderImpulse(KitFixture& kit, double seconds, const Vector3f* position = nullptr)
{
    // The sound is played paused so that a 3D position is set before the first mixed frame; the
    // voice starts only after setPaused(false).
    Channel channel = kit.Play(kit.MakeSound(Impulse(), position != nullptr ? kMode3D : kMode2D), true);
    if (position != nullptr) {
        EXPECT_EQ(channel.set3DAttributes(position, nullptr), kOK);
    }
    EXPECT_EQ(channel.setPaused(false), kOK);
    // Seconds are turned into frames at 44.1 kHz, so 0.5 s advances the sink by 22050 frames.
    kit.Sink().Advance(static_cast<uint64_t>(seconds * kRate));
    return kit.Sink().GetSamples();
}

// The reverberation time of the left side in a band around center (an
// octave wide, or narrower with a higher q), from the first reflection on
// (the direct impulse left out).
double MeasuredDecay(const std::vector<int16_t>& mix, const ReverbShape& shape, double center, double q = 1.41)
{
    const std::vector<float> left = SideOf(mix, 0);
    const std::vector<float> band = Testing::BandPass(left, center, q, kRate);
    // The band starts at the first reflection so that the direct impulse does not count. For
    // example, 0.02 s skips 882 frames.
    const size_t first = static_cast<size_t>(shape.reflectionsDelay * kRate);
    return Testing::DecayTime(std::span<const float>(band).subspan(first), kRate);
}

// The tail's level: the left side's RMS between 0.1 and 0.4 seconds.
double TailLevel(const std::vector<int16_t>& mix)
{
    // The range starts 4410 frames in, at 0.1 s, and spans 13230 frames, ending at 0.4 s.
    return Testing::Rms(SideOf(mix, 0, 4410, 13230));
}

// ---- 3D reverbs ----

struct DecayCase {
    const char* name;
    ReverbShape shape;
};
// The cases run from very short to very long decays and vary the high-frequency ratio, levels,
// diffusion, density and delays.
const DecayCase kDecayCases[] = {
    {"a third of a second", {.decayTime = 0.3f}},
    {"half a second", {.decayTime = 0.5f}},
    {"the generic room's 1.49 s with its high-frequency ratio", {.decayTime = 1.49f, .decayHFRatio = 0.83f,
                                                                  .room = -1000, .reverb = 200, .reflectionsDelay = 0.007f}},
    {"three seconds, sparse and little diffused", {.decayTime = 3.0f, .diffusion = 30.0f, .density = 40.0f}},
    {"five seconds, late tail delayed", {.decayTime = 5.0f, .reflectionsDelay = 0.1f, .reverbDelay = 0.08f}},
    {"twelve seconds", {.decayTime = 12.0f}},
};

TEST(ZoneReverbTests, TheTailDecaysInThePresetsDecayTime)
{
    for (const DecayCase& c : kDecayCases) {
        SCOPED_TRACE(c.name);
        KitFixture kit;
        MakeZone(kit, c.shape, Vector3f::zero, 10.0f, 20.0f);
        // Rendering 1.2 times the decay plus 0.3 s covers the delays and the whole decay. For
        // example, 12 s renders 14.7 s.
        const std::vector<int16_t> mix = RenderImpulse(kit, 1.2 * c.shape.decayTime + 0.3);
        const double decay = MeasuredDecay(mix, c.shape, 500.0);
        // The measured decay is saved in the test report under the case's name.
        RecordProperty(c.name, testing::PrintToString(decay));
        // The measured decay passes within 10% of the preset: 0.27 to 0.33 s for 0.3 s.
        EXPECT_NEAR(decay, c.shape.decayTime, 0.1 * c.shape.decayTime);
    }
}

TEST(ZoneReverbTests, HighFrequenciesDecayFasterByTheRatio)
{
    // A ratio of 0.5 halves the 2 s decay at high frequencies, to 1 s.
    const ReverbShape shape {.decayTime = 2.0f, .decayHFRatio = 0.5f};
    KitFixture kit;
    MakeZone(kit, shape, Vector3f::zero, 10.0f, 20.0f);
    // 1.2 × 2 s + 0.3 s, as in the decay test.
    const std::vector<int16_t> mix = RenderImpulse(kit, 2.7);
    EXPECT_NEAR(MeasuredDecay(mix, shape, 500.0), 2.0, 0.2);
    // Measured close around the high-frequency reference, where the ratio holds.
    EXPECT_NEAR(MeasuredDecay(mix, shape, 5000.0, 5.0), 1.0, 0.15);
}

TEST(ZoneReverbTests, LevelsFollowRoomAndReverbInMillibels)
{
    struct Case {
        const char* name;
        int32_t room;
        int32_t reverb;
        double ratio;   // of the tail's level to that of room 0, reverb 0
    };
    // Millibels turn into amplitude as 10^(mB/2000). Room -600 gives 0.501, reverb -1200 gives
    // 0.251, and -1000 + 200 = -800 gives 0.398. Room -10000 silences the tail.
    const Case cases[] = {
        {"room -600", -600, 0, 0.501},
        {"reverb -1200", 0, -1200, 0.251},
        {"room -1000 and reverb +200", -1000, 200, 0.398},
        {"room off", -10000, 0, 0.0},
    };
    double reference = 0.0;
    {
        KitFixture kit;
        MakeZone(kit, {}, Vector3f::zero, 10.0f, 20.0f);
        reference = TailLevel(RenderImpulse(kit, 0.5));
    }
    // A silent reference would make every ratio meaningless.
    ASSERT_GT(reference, 1e-3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture kit;
        MakeZone(kit, {.room = c.room, .reverb = c.reverb}, Vector3f::zero, 10.0f, 20.0f);
        EXPECT_NEAR(TailLevel(RenderImpulse(kit, 0.5)) / reference, c.ratio, 0.02);
    }
}

TEST(ZoneReverbTests, TheListenersDistanceBlendsTheReverbIn)
{
    struct Case {
        const char* name;
        Vector3f listener;
        double ratio;   // of the tail's level inside the minimum distance
    };
    // With a minimum of 5 and a maximum of 15, the weight falls linearly from 1 at distance 5 to 0
    // at 15. At distance 10 it is 0.5, at 12.5 it is 0.25.
    const Case cases[] = {
        {"at the centre", Vector3f(0, 0, 0), 1.0},
        {"on the minimum distance", Vector3f(5, 0, 0), 1.0},
        {"half way out", Vector3f(0, 10, 0), 0.5},
        {"three quarters out", Vector3f(0, 0, 12.5f), 0.25},
        {"on the maximum distance", Vector3f(15, 0, 0), 0.0},
        {"far outside", Vector3f(100, 0, 0), 0.0},
    };
    double reference = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture kit;
        MakeZone(kit, {}, Vector3f::zero, 5.0f, 15.0f);
        PutListener(kit, c.listener);
        const double level = TailLevel(RenderImpulse(kit, 0.5));
        // The first case, at the centre, sets the reference that every later level is divided by.
        if (reference == 0.0)
            reference = level;
        EXPECT_NEAR(level / reference, c.ratio, 0.02);
    }
}

TEST(ZoneReverbTests, OverlappingZonesBlendTheirDecayAndAnInactiveZoneIsNotHeard)
{
    const ReverbShape shortRoom {.decayTime = 1.0f};
    const ReverbShape longRoom {.decayTime = 3.0f};
    KitFixture kit;
    MakeZone(kit, shortRoom, Vector3f::zero, 10.0f, 20.0f);
    Reverb* second = MakeZone(kit, longRoom, Vector3f(1, 0, 0), 10.0f, 20.0f);
    const std::vector<int16_t> both = RenderImpulse(kit, 2.8);
    // Both zones lie within their minimum distance of the listener at the origin, so they weigh
    // equally. Their decays blend to (1 + 3) / 2 = 2 s. The shortRoom argument only sets where the
    // measurement starts.
    EXPECT_NEAR(MeasuredDecay(both, shortRoom, 500.0), 2.0, 0.2);

    KitFixture alone;
    MakeZone(alone, shortRoom, Vector3f::zero, 10.0f, 20.0f);
    // The long zone is deactivated right after it is made, so only the short room's 1 s decay
    // should be measured.
    MakeZone(alone, longRoom, Vector3f(1, 0, 0), 10.0f, 20.0f)->setActive(false);
    EXPECT_NEAR(MeasuredDecay(RenderImpulse(alone, 1.5), shortRoom, 500.0), 1.0, 0.1);
    EXPECT_EQ(second->release(), kOK);
}

TEST(ZoneReverbTests, LeavingTheZonesEndsTheReverbAtOnce)
{
    KitFixture kit;
    // With a minimum of 5 and a maximum of 6, a listener at 50 units gets a weight of 0.
    MakeZone(kit, {.decayTime = 5.0f}, Vector3f::zero, 5.0f, 6.0f);
    RenderImpulse(kit, 0.2);
    PutListener(kit, Vector3f(50, 0, 0));
    kit.Sink().Advance(2048);   // one block ramps the reverb out
    // Each stereo frame is two samples, so half the sample count is the frame where silence must
    // begin.
    const size_t before = kit.Sink().GetSamples().size() / 2;
    kit.Sink().Advance(44100);
    const std::vector<float> after = SideOf(kit.Sink().GetSamples(), 0, before);
    EXPECT_EQ(Testing::Rms(after), 0.0);
    // Coming back, it starts empty: the old tail is gone.
    PutListener(kit, Vector3f::zero);
    const size_t back = kit.Sink().GetSamples().size() / 2;
    kit.Sink().Advance(4410);
    // The frames mixed after the listener returns must hold nothing of the 5 s tail that was
    // ringing when it left.
    EXPECT_EQ(Testing::Rms(SideOf(kit.Sink().GetSamples(), 0, back)), 0.0);
}

TEST(ZoneReverbTests, TheRoomRolloffFactorFadesTheReflectedSoundWithDistance)
{
    // A 3D voice 3 units away, minimum distance 1: its own rolloff is 1/3 in
    // both cases; a room rolloff factor of 1 takes the reverb down by another
    // 1 / (1 + 1 (3 - 1)).
    const Vector3f position(3, 0, 0);
    double levels[2] = {};
    for (int i = 0; i < 2; ++i) {
        KitFixture kit;
        MakeZone(kit, {.roomRolloffFactor = static_cast<float>(i)}, Vector3f::zero, 10.0f, 20.0f);
        levels[i] = TailLevel(RenderImpulse(kit, 0.5, &position));
    }
    // Without room rolloff the tail must still be heard at 3 units; otherwise the ratio below
    // would prove nothing.
    ASSERT_GT(levels[0], 2e-4);
    EXPECT_NEAR(levels[1] / levels[0], 1.0 / 3.0, 0.02);
}

TEST(ZoneReverbTests, NoReverbIsHeardWithoutAZone)
{
    KitFixture kit;
    const std::vector<int16_t> mix = RenderImpulse(kit, 0.3);
    // Everything from frame 8 on, after the impulse's eight samples, must be silent: only the dry
    // impulse plays.
    EXPECT_EQ(Testing::Rms(SideOf(mix, 0, 8)), 0.0);
}

// ---- Blending ----

TEST(ReverbBlendTests, WeightsFallLinearlyBetweenTheDistances)
{
    struct Case {
        float distance;
        float weight;
    };
    // The weight is 1 up to 5, 0 from 15 on, and linear between. At 7.5 it is 1 − 2.5 / 10 = 0.75.
    for (const Case& c : {Case {0, 1}, Case {5, 1}, Case {7.5f, 0.75f}, Case {10, 0.5f}, Case {15, 0}, Case {99, 0}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_FLOAT_EQ(ReverbDistanceWeight(c.distance, 5.0f, 15.0f), c.weight);
    }
    // A NaN distance counts as out of range, with weight 0.
    EXPECT_EQ(ReverbDistanceWeight(std::numeric_limits<float>::quiet_NaN(), 5.0f, 15.0f), 0.0f);
    // When both distances are equal, the weight steps from 1 to 0 at that distance: 3 is inside,
    // 4.5 is outside.
    EXPECT_EQ(ReverbDistanceWeight(3.0f, 4.0f, 4.0f), 1.0f);
    EXPECT_EQ(ReverbDistanceWeight(4.5f, 4.0f, 4.0f), 0.0f);
}

TEST(ReverbBlendTests, FieldsAreWeightedMeansAndRoomScalesWithTheTotalWeight)
{
    // With one record at weight 0.5, its fields stay as they are, being a weighted mean over one.
    // Room drops by 20·log10(0.5) ≈ −6.02 dB, which is −602 mB.
    const WeightedReverb one[] = {{MakeProperties({.decayTime = 2.0f, .room = -600}), 0.5f}};
    const ReverbProperties half = BlendReverbProperties(one);
    EXPECT_FLOAT_EQ(half.decayTime, 2.0f);
    EXPECT_NEAR(half.room, -600 - 602, 2);   // half the amplitude: 6.02 dB less

    // Two records of weight 1 each: decay time and density are plain means, and a total weight of
    // 2 leaves room at 0. Reverb is averaged as amplitude: the mean of 1 and 0 is 0.5, which is
    // −602 mB, not the −5000 mB mean in millibels.
    const WeightedReverb two[] = {{MakeProperties({.decayTime = 1.0f, .reverb = 0, .density = 100.0f}), 1.0f},
                                  {MakeProperties({.decayTime = 4.0f, .reverb = -10000, .density = 0.0f}), 1.0f}};
    const ReverbProperties mean = BlendReverbProperties(two);
    EXPECT_FLOAT_EQ(mean.decayTime, 2.5f);
    EXPECT_FLOAT_EQ(mean.density, 50.0f);
    EXPECT_EQ(mean.room, 0);
    EXPECT_NEAR(mean.reverb, -602, 2);

    // With no records at all, room falls to the off level.
    const ReverbProperties none = BlendReverbProperties({});
    EXPECT_EQ(none.room, -10000);
}

// ---- The reverb unit of a chain ----

TEST(SfxReverbUnitTests, AGroupsReverbUnitDecaysInItsDecayTime)
{
    for (const float decayTime : {0.8f, 2.5f}) {
        SCOPED_TRACE(decayTime);
        KitFixture kit;
        DSP* unit = nullptr;
        ASSERT_EQ(kit.System().createDSPByType(kDSPTypeSfxReverb, &unit), kOK);
        ASSERT_EQ(unit->setParameter(kSfxReverbDryLevel, -10000.0f), kOK);   // only the reverb
        // Room 0 keeps the reverb at full level, and a high-frequency ratio of 1 makes the 500 Hz
        // band decay in decayTime itself.
        ASSERT_EQ(unit->setParameter(kSfxReverbRoom, 0.0f), kOK);
        ASSERT_EQ(unit->setParameter(kSfxReverbDecayTime, decayTime), kOK);
        ASSERT_EQ(unit->setParameter(kSfxReverbDecayHFRatio, 1.0f), kOK);
        ChannelGroup* group = nullptr;
        ASSERT_EQ(kit.System().createChannelGroup("Reverb", &group), kOK);
        ASSERT_EQ(group->addDSP(unit), kOK);
        // The channel starts paused so that it moves into the group, and through its reverb unit,
        // before any frame is mixed.
        Channel channel = kit.Play(kit.MakeSound(Impulse()), true);
        ASSERT_EQ(channel.setChannelGroup(group), kOK);
        ASSERT_EQ(channel.setPaused(false), kOK);
        kit.Sink().Advance(static_cast<uint64_t>((1.2 * decayTime + 0.3) * kRate));
        const std::vector<int16_t> mix = kit.Sink().GetSamples();
        EXPECT_EQ(mix[0], 0);   // no dry sound
        const std::vector<float> band = Testing::BandPass(SideOf(mix, 0), 500.0, 1.41, kRate);
        // The decay passes within 10% of the unit's setting, for example 2.25 to 2.75 s for 2.5 s.
        EXPECT_NEAR(Testing::DecayTime(band, kRate), decayTime, 0.1 * decayTime);
    }
}

} // namespace
} // namespace Velto
