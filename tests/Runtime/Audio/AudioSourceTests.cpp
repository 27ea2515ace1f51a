/*
 * Tests the audio source in several areas. They cover rolloff factors and the mixer's rolloff
 * callback, and the source's stream layout with clamping and curve checks after load. They also
 * cover the play, pause, stop and one-shot lifecycle against the manager's pending and active
 * counts, the setters, and the wet and dry channel groups with filter DSP routing. Effects are
 * heard in the null sink's interleaved stereo samples, and 3D pan level, spread, velocity and kept
 * rolloff are read straight from mixer voices. Most tests use AudioComponentTests, which supplies
 * Manager(), m_Sink, AddSource, AddComponent and KitMixer. m_Sink->Advance renders frames into the
 * recording.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDSPFilter.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSourceEnvironment.h"
#include "Runtime/Audio/Kit/SignalAnalysis.h"
#include "AudioComponentTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/NullImplementationChecks.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

namespace Velto {

// A filter component for the routing tests (no engine filter class exists).
class TestAudioFilter : public Behaviour, public AudioDSPFilter {
    // Registered under a fixed class id so AddComponent can create it from kClassID.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestAudioFilter, Behaviour, 196)
public:
    // Passed to AudioDSPFilter. The routing tests check that the DSP the filter makes reports this
    // type.
    static constexpr int32_t kDSPType = 3;
    TestAudioFilter(AllocatorLabel label, ObjectCreationMode mode) : Behaviour(label, mode), AudioDSPFilter(kDSPType) {}

protected:
    // Ties the DSP's bypass to the behaviour's enabled flag at the time the DSP is made. A filter
    // disabled before the first play gets a bypassed DSP.
    bool IsFilterEnabled() const override { return GetEnabled(); }
};

VELTO_IMPLEMENT_OBJECT_CLASS(TestAudioFilter, ClassKind::Concrete)

namespace {
// Declares the class with the test object model at static initialisation, before any test calls
// AddComponent with its id.
const Testing::TestClassDeclaration kTestAudioFilterDeclaration(&TestAudioFilter::DeclareClass);
} // namespace
namespace {

using namespace AudioKit;
using Testing::ScopedGameObject;
using Testing::ScopedObject;
using Testing::MakeClip;

using AudioSourceTests = Testing::AudioComponentTests;

// The rolloff callback asked as the mixer asks it: with the voice's user data
// (none for a stale or empty handle).
float AskRolloff(const Channel& channel, float distance)
{
    // userData stays null when the lookup on an empty or stale handle fails. The callback then
    // answers 0, as checked with a default Channel.
    void* userData = nullptr;
    channel.getUserData(&userData);
    return AudioSourceRolloffCallback(channel, userData, distance);
}

// ---- Rolloff ----

struct RolloffCase {
    int32_t mode;
    float minDistance;
    float maxDistance;
    float scale;
    float distance;
    float expected;
    // Off by default, so each such case passes an empty curve, and a custom mode over it gives
    // silence.
    bool withCurve = false;   // the custom curve: 0.8 at distance 5, 0.2 at 50
};
// The logarithmic rows fit min / (min + scale × (distance − min)). For example, scale 2 at
// distance 3 gives 1 / (1 + 2 × 2) = 0.2, and distance 0.5 gives 2, with no clamp at 1. Distance 0
// gives 1e6, a finite value rather than an infinity. The linear rows are (max − d) / (max − min):
// 25 of 0–100 gives 0.75, and 150 gives −0.5, unclamped. Equal min and max give 1 everywhere.
const RolloffCase kRolloffCases[] = {
    {kRolloffLogarithmic, 1, 500, 1, 2, 0.5f},
    {kRolloffLogarithmic, 1, 500, 1, 0.5f, 2.0f},
    {kRolloffLogarithmic, 1, 500, 1, 0, 1e6f},
    {kRolloffLogarithmic, 1, 500, 2, 3, 0.2f},
    {kRolloffLinear, 10, 10, 1, 3, 1.0f},
    {kRolloffLinear, 10, 10, 1, 300, 1.0f},
    {kRolloffLinear, 0, 100, 1, 25, 0.75f},
    {kRolloffLinear, 0, 100, 1, 150, -0.5f},
    {kRolloffCustom, 1, 500, 1, 7, 0.0f},   // no curve keys: silence
    {kRolloffCustom, 1, 500, 1, 0, 0.8f, true},     // before the first key: its value
    {kRolloffCustom, 1, 500, 1, 5, 0.8f, true},
    {kRolloffCustom, 1, 500, 1, 27.5f, 0.5f, true},   // half way, flat tangents
    {kRolloffCustom, 1, 500, 1, 50, 0.2f, true},
    {kRolloffCustom, 1, 500, 1, 1000, 0.2f, true},  // beyond the last key: its value
    {7, 1, 500, 1, 7, 1.0f},                // unknown mode: no attenuation
};

// Builds a curve from keys so that cases and assignments can be written inline.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    return curve;
}

TEST(AudioRolloffTests, FactorsFollowTheModeTable)
{
    AnimationCurve curve = MakeCurve({Keyframe(5.0f, 0.8f), Keyframe(50.0f, 0.2f)});
    for (const RolloffCase& c : kRolloffCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " distance " << c.distance);
        AnimationCurve empty;
        // The settings hold a pointer to the curve, and non-curve cases point at a fresh empty
        // one. That is how the first custom row hears silence.
        const AudioRolloffSettings settings {c.mode, c.minDistance, c.maxDistance, c.scale,
                                             c.withCurve ? &curve : &empty};
        EXPECT_FLOAT_EQ(ComputeAudioRolloff(settings, c.distance), c.expected);
    }
}

TEST_F(AudioSourceTests, TheCustomRolloffReadsTheSourcesCurve)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(1000, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.SetRolloffMode(kRolloffCustom);
    source.Play(0);
    // The callback reads the source's curve when asked. Replacing the curve after Play changes the
    // answer without restarting the voice.
    EXPECT_FLOAT_EQ(AskRolloff(source.m_MainChannel, 10.0f), 0.0f);   // no keys yet
    source.GetRolloffCustomCurve() = MakeCurve({Keyframe(5.0f, 0.8f), Keyframe(50.0f, 0.2f)});
    EXPECT_FLOAT_EQ(AskRolloff(source.m_MainChannel, 1.0f), 0.8f);
    EXPECT_FLOAT_EQ(AskRolloff(source.m_MainChannel, 60.0f), 0.2f);
}

TEST_F(AudioSourceTests, TheRolloffCallbackAnswersForTheVoicesSource)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(1000, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.SetRolloffMode(kRolloffLinear);
    source.SetMinDistance(0.0f);
    source.SetMaxDistance(100.0f);
    source.Play(0);
    EXPECT_FLOAT_EQ(AskRolloff(source.m_MainChannel, 25.0f), 0.75f);
    EXPECT_FLOAT_EQ(AskRolloff(source.m_MainChannel, 150.0f), -0.5f);
    // The voice's user data maps back to its source, so the mixer's callback can find the source's
    // settings.
    EXPECT_EQ(GetAudioSourceOfChannel(source.m_MainChannel), &source);
    EXPECT_FLOAT_EQ(AskRolloff(Channel(), 25.0f), 0.0f);
}

// ---- Consistency after load ----

// Byte offsets of the source's fields in its stream form (after the
// behaviour part: game object reference and enabled byte).
constexpr size_t kVolumeOffset = 24;
// These offsets depend on the stream order checked in FieldsKeepTheirFileOrder. Moving a field
// shifts them.
constexpr size_t kPitchOffset = 28;
constexpr size_t kPriorityOffset = 36;
constexpr size_t kDopplerOffset = 40;
constexpr size_t kMinDistanceOffset = 44;
constexpr size_t kMaxDistanceOffset = 48;
// The fixed fields take 64 bytes; the curves follow: the empty rolloff curve
// (key count, two wrap codes: 12 bytes), then the pan-level and spread curves
// of one 16-byte key each (28 bytes each).
constexpr size_t kStreamSize = 64 + 12 + 28 + 28;

template<class T>
void Patch(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    // Writes the raw bytes of value at offset in host byte order, overwriting one field of a
    // written stream.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

TEST_F(AudioSourceTests, LoadedValuesAreBroughtIntoRange)
{
    struct Case {
        float volume, pitch, doppler, minDistance, maxDistance;
        int32_t priority;
        float volumeOut, pitchOut, dopplerOut, minOut, maxOut;
        int32_t priorityOut;
    };
    // Each case exercises every clamp. Volume goes to 0..1, pitch to ±3 (4 → 3, −5 → −3), doppler
    // to 0..5, and min distance to at least 0. Max distance is raised to at least min (2 with min
    // 5 → 5), and priority goes to 0..255. The third case is already in range and must come back
    // unchanged.
    const Case cases[] = {
        {1.5f, 1.0f, 9.0f, -2.0f, 0.5f, 300, 1.0f, 1.0f, 5.0f, 0.0f, 0.5f, 255},
        {-1.0f, 4.0f, -1.0f, 5.0f, 2.0f, -4, 0.0f, 3.0f, 0.0f, 5.0f, 5.0f, 0},
        {0.5f, -5.0f, 2.0f, 1.0f, 500.0f, 128, 0.5f, -3.0f, 2.0f, 1.0f, 500.0f, 128},
    };
    ScopedObject<AudioSource> original = ScopedObject<AudioSource>::Create();
    const std::vector<uint8_t> defaults = Testing::WriteObjectFields(*original.Get());
    // A size mismatch means the layout changed and the offsets would patch the wrong fields, so
    // the test stops before using them.
    ASSERT_EQ(defaults.size(), kStreamSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        std::vector<uint8_t> bytes = defaults;
        Patch(bytes, kVolumeOffset, c.volume);
        Patch(bytes, kPitchOffset, c.pitch);
        Patch(bytes, kPriorityOffset, c.priority);
        Patch(bytes, kDopplerOffset, c.doppler);
        Patch(bytes, kMinDistanceOffset, c.minDistance);
        Patch(bytes, kMaxDistanceOffset, c.maxDistance);
        ScopedObject<AudioSource> loaded = ScopedObject<AudioSource>::Create();
        Testing::ReadObjectFields(*loaded.Get(), bytes);
        // Reading stores the raw values. Only CheckConsistency brings them into range.
        EXPECT_FLOAT_EQ(loaded->GetVolume(), c.volume);   // reading does not clamp
        loaded->CheckConsistency();
        EXPECT_FLOAT_EQ(loaded->GetVolume(), c.volumeOut);
        EXPECT_FLOAT_EQ(loaded->GetPitch(), c.pitchOut);
        EXPECT_FLOAT_EQ(loaded->GetDopplerLevel(), c.dopplerOut);
        EXPECT_FLOAT_EQ(loaded->GetMinDistance(), c.minOut);
        EXPECT_FLOAT_EQ(loaded->GetMaxDistance(), c.maxOut);
        EXPECT_EQ(loaded->GetPriority(), c.priorityOut);
    }
}

TEST_F(AudioSourceTests, FieldsKeepTheirFileOrder)
{
    ScopedObject<AudioSource> source = ScopedObject<AudioSource>::Create();
    // This is the order fields are written and read in. The byte offsets above are counted along
    // it.
    EXPECT_EQ(Testing::FieldNames(*source.Get()),
              (Testing::FieldNameList {"m_GameObject", "m_Enabled", "m_audioClip", "m_PlayOnAwake", "m_Volume",
                                       "m_Pitch", "Loop", "Mute", "Priority", "DopplerLevel", "MinDistance",
                                       "MaxDistance", "Pan2D", "rolloffMode", "BypassEffects",
                                       "rolloffCustomCurve", "panLevelCustomCurve", "spreadCustomCurve"}));
}

TEST_F(AudioSourceTests, CurvesAreCheckedAfterLoadAndResetToTheirDefaults)
{
    struct Case {
        const char* name;
        std::vector<Keyframe> panLevel, spread;
        float panLevelOut, spreadOut;   // the single key's value afterwards
    };
    // Empty curves become a single key of 1 for both. Single keys are clamped to 0..1. A reset
    // then gives pan level 1 and spread 0, which is different from what the load check puts into
    // an empty spread.
    const Case cases[] = {
        {"empty curves", {}, {}, 1.0f, 1.0f},   // a loaded empty spread spreads over 360 degrees
        {"single keys above 1", {Keyframe(0.0f, 1.7f)}, {Keyframe(3.0f, 4.0f)}, 1.0f, 1.0f},
        {"single keys below 0", {Keyframe(0.0f, -0.5f)}, {Keyframe(0.0f, -2.0f)}, 0.0f, 0.0f},
        {"single keys in range", {Keyframe(0.0f, 0.25f)}, {Keyframe(0.0f, 0.75f)}, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedObject<AudioSource> source = ScopedObject<AudioSource>::Create();
        source->GetPanLevelCustomCurve().Assign(c.panLevel.data(), c.panLevel.data() + c.panLevel.size());
        source->GetSpreadCustomCurve().Assign(c.spread.data(), c.spread.data() + c.spread.size());
        source->CheckConsistency();
        ASSERT_EQ(source->GetPanLevelCustomCurve().GetKeyCount(), 1);
        ASSERT_EQ(source->GetSpreadCustomCurve().GetKeyCount(), 1);
        EXPECT_FLOAT_EQ(source->GetPanLevelCustomCurve().GetKey(0).value, c.panLevelOut);
        EXPECT_FLOAT_EQ(source->GetSpreadCustomCurve().GetKey(0).value, c.spreadOut);
        source->ResetToDefaults();
        EXPECT_FLOAT_EQ(source->GetPanLevelCustomCurve().GetKey(0).value, 1.0f);
        EXPECT_FLOAT_EQ(source->GetSpreadCustomCurve().GetKey(0).value, 0.0f);
    }
    // Curves of several keys are left as they are; a reset keeps the rolloff curve.
    ScopedObject<AudioSource> source = ScopedObject<AudioSource>::Create();
    source->GetPanLevelCustomCurve() = MakeCurve({Keyframe(0.0f, 3.0f), Keyframe(10.0f, -1.0f)});
    source->GetRolloffCustomCurve() = MakeCurve({Keyframe(0.0f, 1.0f), Keyframe(10.0f, 0.0f)});
    // Only single-key curves are clamped. A two-key curve keeps its out-of-range values, and
    // ResetToDefaults leaves the rolloff curve's keys alone.
    source->CheckConsistency();
    EXPECT_EQ(source->GetPanLevelCustomCurve().GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(source->GetPanLevelCustomCurve().GetKey(0).value, 3.0f);
    source->ResetToDefaults();
    EXPECT_EQ(source->GetRolloffCustomCurve().GetKeyCount(), 2);
}

TEST_F(AudioSourceTests, CurvesRoundTripThroughTheStreamForm)
{
    ScopedObject<AudioSource> original = ScopedObject<AudioSource>::Create();
    original->GetRolloffCustomCurve() = MakeCurve({Keyframe(1.0f, 1.0f, 0.0f, -0.5f), Keyframe(9.0f, 0.0f)});
    original->GetPanLevelCustomCurve() = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(4.0f, 1.0f)});
    original->GetSpreadCustomCurve() = MakeCurve({Keyframe(2.0f, 0.5f)});
    original->GetRolloffCustomCurve().SetPostInfinity(2);   // loop
    const std::vector<uint8_t> bytes = Testing::WriteObjectFields(*original.Get());
    ScopedObject<AudioSource> loaded = ScopedObject<AudioSource>::Create();
    Testing::ReadObjectFields(*loaded.Get(), bytes);
    // References into both objects, so one loop compares each key's time, value and slopes plus
    // both wrap modes of every curve.
    struct Pair {
        const char* name;
        AnimationCurve& written;
        AnimationCurve& read;
    };
    const Pair pairs[] = {
        {"rolloff", original->GetRolloffCustomCurve(), loaded->GetRolloffCustomCurve()},
        {"pan level", original->GetPanLevelCustomCurve(), loaded->GetPanLevelCustomCurve()},
        {"spread", original->GetSpreadCustomCurve(), loaded->GetSpreadCustomCurve()},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        ASSERT_EQ(pair.read.GetKeyCount(), pair.written.GetKeyCount());
        for (int i = 0; i < pair.read.GetKeyCount(); ++i) {
            EXPECT_EQ(pair.read.GetKey(i).time, pair.written.GetKey(i).time);
            EXPECT_EQ(pair.read.GetKey(i).value, pair.written.GetKey(i).value);
            EXPECT_EQ(pair.read.GetKey(i).inSlope, pair.written.GetKey(i).inSlope);
            EXPECT_EQ(pair.read.GetKey(i).outSlope, pair.written.GetKey(i).outSlope);
        }
        EXPECT_EQ(pair.read.GetPreInfinity(), pair.written.GetPreInfinity());
        EXPECT_EQ(pair.read.GetPostInfinity(), pair.written.GetPostInfinity());
    }
}

// ---- Playing ----

TEST_F(AudioSourceTests, PlayMarksPlayingAtOnceAndStartsAtTheNextUpdate)
{
    // Play marks the source playing at once and queues it as pending. Its new voice stays paused
    // until the manager's Update moves the source to the active list and unpauses it.
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    EXPECT_FALSE(source.IsPlaying());
    source.SetAudioClip(clip.Get());
    source.Play(0);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(Manager().CountPendingSources(), 1u);
    bool paused = false;
    source.m_MainChannel.getPaused(&paused);
    EXPECT_TRUE(paused);   // the voice waits for the manager's frame update
    Manager().Update();
    EXPECT_EQ(Manager().CountPendingSources(), 0u);
    EXPECT_EQ(Manager().CountActiveSources(), 1u);
    source.m_MainChannel.getPaused(&paused);
    EXPECT_FALSE(paused);
    EXPECT_TRUE(source.IsPlaying());

    // Pause, then Play resumes where it was instead of restarting.
    m_Sink->Advance(1000);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    const Channel before = source.m_MainChannel;
    source.Play(0);
    EXPECT_EQ(source.m_MainChannel, before);
    uint32_t position = 0;
    source.m_MainChannel.getPosition(&position, kTimeUnitPCM);
    EXPECT_EQ(position, 1000u);

    // Play on a playing source restarts it on a new voice.
    source.Play(0);
    EXPECT_NE(source.m_MainChannel, before);
    // Stop clears both the pending and active counts and releases the source's channel groups.
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(Manager().CountActiveSources() + Manager().CountPendingSources(), 0u);
    EXPECT_EQ(source.GetDryGroup(), nullptr);
}

TEST_F(AudioSourceTests, PauseBeforeTheUpdateKeepsTheNewVoicePaused)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    // The pause between Play and Update is remembered, so the update does not unpause the waiting
    // voice.
    source.Pause();
    Manager().Update();
    bool paused = false;
    source.m_MainChannel.getPaused(&paused);
    EXPECT_TRUE(paused);
}

TEST_F(AudioSourceTests, ChangingTheClipStopsAndTheSameClipDoesNot)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedObject<AudioClip> other = MakeClip(std::vector<float>(100, 0.5f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    // Setting the clip already in use keeps playing. A different clip, or null, stops the source,
    // and null also clears the clip.
    source.SetAudioClip(clip.Get());
    EXPECT_TRUE(source.IsPlaying());
    source.SetAudioClip(other.Get());
    EXPECT_FALSE(source.IsPlaying());
    source.Play(0);
    source.SetAudioClip(nullptr);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.GetAudioClip(), nullptr);
}

TEST_F(AudioSourceTests, OneShotsPlayWithoutAClipAndStopWithTheSource)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    // The one-shot's voice volume is the source volume times the shot's scale: 0.5 × 0.5 = 0.25.
    source.SetVolume(0.5f);
    source.PlayOneShot(*clip.Get(), 0.5f);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    const Channel shot = source.GetOneShots()[0]->channel;
    float volume = 0.0f;
    shot.getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    bool paused = true;
    shot.getPaused(&paused);
    EXPECT_FALSE(paused);   // one-shots are never delayed
    EXPECT_EQ(GetAudioSourceOfChannel(shot), &source);
    EXPECT_EQ(Manager().CountActiveSources(), 1u);
    // Stop also stops and forgets every one-shot. The old handle is then stale and answers
    // kErrInvalidHandle.
    source.Stop();
    EXPECT_TRUE(source.GetOneShots().empty());
    bool playing = true;
    EXPECT_EQ(shot.isPlaying(&playing), kErrInvalidHandle);
}

// The manager's pass lets go of the voices that ended since the last one,
// whichever of a source's voices they are, and keeps the others.
TEST_F(AudioSourceTests, TheManagersPassForgetsEndedVoicesAndKeepsTheOthers)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedObject<AudioClip> main = MakeClip(std::vector<float>(44100, 0.5f));
    ScopedGameObject object("Source");
    ScopedGameObject other("Other");
    AudioSource& source = AddSource(*object);
    AudioSource& otherSource = AddSource(*other);
    // Each source gets a looping main voice plus three one-shots, so a pass that mixed the sources
    // up would show in the other source's counts.
    for (AudioSource* each : {&source, &otherSource}) {
        each->SetAudioClip(main.Get());
        each->SetLoop(true);
        each->Play(0);
        each->PlayOneShot(*clip.Get(), 1.0f);
        each->PlayOneShot(*clip.Get(), 0.5f);
        each->PlayOneShot(*clip.Get(), 0.25f);
    }
    Manager().Update();
    ASSERT_TRUE(source.IsPlaying());
    // Pointers to shots 0 and 2 are taken before shot 1 and the main voice are stopped from
    // outside. The update must drop just those two, keep the rest in order, and leave the main
    // handle empty.
    const AudioSourceOneShot* kept[] = {source.GetOneShots()[0], source.GetOneShots()[2]};
    source.GetOneShots()[1]->channel.stop();   // the voice ends under the source
    source.m_MainChannel.stop();
    Manager().Update();
    EXPECT_FALSE(source.m_MainChannel);
    ASSERT_EQ(source.GetOneShots().size(), 2u);
    EXPECT_EQ(source.GetOneShots()[0], kept[0]);
    EXPECT_EQ(source.GetOneShots()[1], kept[1]);
    EXPECT_TRUE(otherSource.IsPlaying());
    EXPECT_EQ(otherSource.GetOneShots().size(), 3u);
}

TEST_F(AudioSourceTests, APlayerPausePausesOneShotsOfASourceWithoutAMainVoice)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedObject<AudioClip> main = MakeClip(std::vector<float>(44100, 0.5f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    // The source holds a clip but never played it, so its only voice is the one-shot. The player
    // pause still pauses that shot and counts the source paused. Resuming must not start the clip.
    source.SetAudioClip(main.Get());   // has a clip but no main voice
    source.PlayOneShot(*clip.Get(), 1.0f);
    const Channel shot = source.GetOneShots()[0]->channel;
    Manager().SetPause(true);
    bool paused = false;
    shot.getPaused(&paused);
    EXPECT_TRUE(paused);
    EXPECT_EQ(Manager().CountPausedSources(), 1u);
    Manager().SetPause(false);
    shot.getPaused(&paused);
    EXPECT_FALSE(paused);
    EXPECT_FALSE(source.m_MainChannel);   // the main clip did not start
    EXPECT_EQ(Manager().CountActiveSources(), 1u);
}

TEST_F(AudioSourceTests, ALevelSwitchKeepsTheSourcePlaying)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    // A level unload leaves the source playing, while being set inactive stops it.
    source.Deactivate(kLevelUnload);
    EXPECT_TRUE(source.IsPlaying());
    source.Deactivate(kSetInactive);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTests, DisablingTheSourceStopsIt)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    source.SetEnabled(false);
    EXPECT_FALSE(source.IsPlaying());
}

// ---- Setters ----

TEST_F(AudioSourceTests, SettersClampWithoutAVoiceAndReadTheKitBackWithOne)
{
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    // Without a voice the setters clamp. Volume goes to 0..1, pan to −1..1, priority to at most
    // 255 and doppler to at most 5. Min distance goes to at least 0, and max is raised to min (2
    // with min 10 → 10).
    source.SetVolume(1.5f);
    EXPECT_FLOAT_EQ(source.GetVolume(), 1.0f);
    source.SetVolume(-1.0f);
    EXPECT_FLOAT_EQ(source.GetVolume(), 0.0f);
    source.SetPan2D(-4.0f);
    EXPECT_FLOAT_EQ(source.GetPan2D(), -1.0f);
    source.SetPriority(999);
    EXPECT_EQ(source.GetPriority(), 255);
    source.SetDopplerLevel(7.0f);
    EXPECT_FLOAT_EQ(source.GetDopplerLevel(), 5.0f);
    source.SetMinDistance(-3.0f);
    EXPECT_FLOAT_EQ(source.GetMinDistance(), 0.0f);
    source.SetMinDistance(10.0f);
    source.SetMaxDistance(2.0f);
    EXPECT_FLOAT_EQ(source.GetMaxDistance(), 10.0f);

    // With a voice, values are read back from the kit. A 22050 clip played at pitch 2 reports a
    // voice frequency of 44100.
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f), true, 22050);
    source.SetAudioClip(clip.Get());
    source.SetVolume(0.5f);
    source.Play(0);
    source.SetPitch(2.0f);
    float frequency = 0.0f;
    source.m_MainChannel.getFrequency(&frequency);
    EXPECT_FLOAT_EQ(frequency, 44100.0f);
    float volume = 0.0f;
    source.m_MainChannel.getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    source.SetPan2D(0.25f);
    EXPECT_FLOAT_EQ(source.GetPan2D(), 0.25f);
    source.SetLoop(true);
    uint32_t mode = 0;
    source.m_MainChannel.getMode(&mode);
    EXPECT_NE(mode & kModeLoopNormal, 0u);
}

// ---- Channel groups ----

TEST_F(AudioSourceTests, BypassMovesEveryVoiceBetweenTheGroups)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    source.PlayOneShot(*clip.Get(), 1.0f);
    source.PlayOneShot(*clip.Get(), 1.0f);
    ASSERT_NE(source.GetWetGroup(), nullptr);
    ASSERT_NE(source.GetDryGroup(), nullptr);
    EXPECT_EQ(source.GetWetGroup()->GetName(), "Wet Group");
    EXPECT_EQ(source.GetDryGroup()->GetName(), "Dry Group");
    EXPECT_EQ(source.GetWetGroup()->GetParent(), Manager().GetMasterGroup());
    EXPECT_EQ(source.GetDryGroup()->GetParent(), Manager().GetMasterGroup());
    // Collects the group of the main voice and of each one-shot, so a move that missed any voice
    // shows up in the vector.
    auto groupsOfVoices = [&] {
        std::vector<ChannelGroup*> groups;
        ChannelGroup* group = nullptr;
        source.m_MainChannel.getChannelGroup(&group);
        groups.push_back(group);
        for (AudioSourceOneShot* shot : source.GetOneShots()) {
            shot->channel.getChannelGroup(&group);
            groups.push_back(group);
        }
        return groups;
    };
    EXPECT_EQ(groupsOfVoices(), std::vector<ChannelGroup*>(3, source.GetWetGroup()));
    source.SetBypassEffects(true);
    EXPECT_EQ(groupsOfVoices(), std::vector<ChannelGroup*>(3, source.GetDryGroup()));
    source.SetBypassEffects(false);
    EXPECT_EQ(groupsOfVoices(), std::vector<ChannelGroup*>(3, source.GetWetGroup()));

    // Stopping releases the pair; the next play makes a new one.
    source.Stop();
    EXPECT_EQ(source.GetWetGroup(), nullptr);
    source.Play(0);
    EXPECT_NE(source.GetWetGroup(), nullptr);
}

TEST_F(AudioSourceTests, FilterDSPsAreRoutedIntoTheWetGroupAndReleasedAtShutdown)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    // The filter is added and disabled before the source exists. Its DSP is only made when the
    // first Play creates the groups, and it is born bypassed.
    auto* before = static_cast<TestAudioFilter*>(AddComponent(*object, TestAudioFilter::kClassID));
    ASSERT_NE(before, nullptr);
    before->SetEnabled(false);
    AudioSource& source = AddSource(*object);
    // No groups before the first play: the filter has no DSP yet.
    EXPECT_EQ(source.GetWetGroup(), nullptr);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    ASSERT_NE(source.GetWetGroup(), nullptr);
    DSP* first = before->GetDSP();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), TestAudioFilter::kDSPType);
    EXPECT_EQ(first->GetGroup(), source.GetWetGroup());
    bool bypass = false;
    first->getBypass(&bypass);
    EXPECT_TRUE(bypass);   // disabled when its DSP was made

    // A filter added to a playing source is routed at once, not bypassed.
    ScopedGameObject other("Other Source");
    AudioSource& plain = AddSource(*other);
    plain.SetAudioClip(clip.Get());
    plain.Play(0);
    ASSERT_NE(plain.GetWetGroup(), nullptr);
    // The source is already playing, so the filter added now gets its DSP at once, routed into the
    // wet group and enabled.
    auto* added = static_cast<TestAudioFilter*>(AddComponent(*other, TestAudioFilter::kClassID));
    ASSERT_NE(added, nullptr);
    DSP* second = added->GetDSP();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetGroup(), plain.GetWetGroup());
    second->getBypass(&bypass);
    EXPECT_FALSE(bypass);

    // Bypassing moves the voice, not the DSPs.
    source.SetBypassEffects(true);
    EXPECT_EQ(first->GetGroup(), source.GetWetGroup());

    // A new pair of groups after a stop gets the same DSPs again.
    source.Stop();
    source.Play(0);
    EXPECT_EQ(before->GetDSP(), first);
    EXPECT_EQ(first->GetGroup(), source.GetWetGroup());

    // The shutdown releases the filters' DSPs with the source's groups.
    Manager().StopAudioSystem();
    EXPECT_EQ(source.GetWetGroup(), nullptr);
    Manager().StartAudioSystem();
    DSP* remade = before->GetDSP();
    EXPECT_NE(remade, nullptr);
    EXPECT_EQ(remade->GetGroup(), nullptr);
}

// The listener's filters act on everything heard: their DSPs go into the
// master group, whether the filter came before or after the listener.
struct ListenerFilterCase {
    const char* name;
    bool filterBeforeListener;
    bool filterEnabled;
};

// Both orders of adding filter and listener, each with the filter enabled and disabled.
const ListenerFilterCase kListenerFilterCases[] = {
    {"filter first, enabled", true, true},
    {"filter first, disabled", true, false},
    {"filter added to the listener", false, true},
    {"disabled filter added to the listener", false, false},
};

TEST_F(AudioSourceTests, ListenerFilterDSPsAreRoutedIntoTheMasterGroupAndReleasedAtShutdown)
{
    for (const ListenerFilterCase& test : kListenerFilterCases) {
        SCOPED_TRACE(test.name);
        ScopedGameObject ears("Listener", {"Transform"});
        auto addFilter = [&] {
            auto* filter = static_cast<TestAudioFilter*>(AddComponent(*ears, TestAudioFilter::kClassID));
            filter->SetEnabled(test.filterEnabled);
            return filter;
        };
        TestAudioFilter* filter = test.filterBeforeListener ? addFilter() : nullptr;
        // Adding the listener routes a filter already on the object into the master group. A
        // filter added later is routed as it is made.
        ASSERT_NE(AddComponent(*ears, ClassIDs::AudioListener), nullptr);
        if (filter == nullptr)
            filter = addFilter();
        ASSERT_NE(filter, nullptr);
        DSP* dsp = filter->GetDSP();
        ASSERT_NE(dsp, nullptr);
        ASSERT_NE(Manager().GetMasterGroup(), nullptr);
        EXPECT_EQ(dsp->GetGroup(), Manager().GetMasterGroup());
        bool bypass = false;
        dsp->getBypass(&bypass);
        // A filter added to the listener is routed (and made) while enabled.
        EXPECT_EQ(bypass, test.filterBeforeListener && !test.filterEnabled);

        // A restart routes the remade DSP into the new master group.
        Manager().RestartAudioSystem();
        ASSERT_NE(filter->GetDSP(), nullptr);
        EXPECT_EQ(filter->GetDSP()->GetGroup(), Manager().GetMasterGroup());

        // The shutdown releases it; the next one made is routed nowhere.
        Manager().StopAudioSystem();
        Manager().StartAudioSystem();
        ASSERT_NE(filter->GetDSP(), nullptr);
        EXPECT_EQ(filter->GetDSP()->GetGroup(), nullptr);
    }
}

TEST_F(AudioSourceTests, AShutdownReleasesTheSourcesAndTheClipsSounds)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    // The shutdown clears the main voice handle and the groups, and releases the clip's kit sound.
    Manager().StopAudioSystem();
    EXPECT_FALSE(source.m_MainChannel);
    EXPECT_EQ(source.GetWetGroup(), nullptr);
    EXPECT_EQ(clip->GetSound(), nullptr);
}

// ---- Heard effects ----

constexpr double kHeardRate = 44100.0;
// cos(π/4), the constant-power gain of each side at pan 0, the value the pan law below gives a
// centred voice.
constexpr float kCentred = 0.70710678f;   // a centred mono 2D voice on each side

// The amplitude of a tone on the left side of what the sink recorded from frame on.
double ToneFrom(const std::vector<int16_t>& samples, size_t frame, double frequency)
{
    // The tone's amplitude in 8192 frames of the left channel starting at frame.
    return Testing::ToneAmplitude(Testing::SideOf(samples, 0, frame, 8192), frequency, kHeardRate);
}

TEST_F(AudioSourceTests, ASourcesFiltersAreHeardUnlessItBypassesEffects)
{
    // A 6 kHz tone through the source's low-pass filter at 500 Hz: cut; with
    // the effects bypassed, or the cutoff raised, heard whole.
    ScopedObject<AudioClip> clip = MakeClip(Testing::Sine(6000.0, 0.2f, 8 * 44100, kHeardRate), false);
    ScopedGameObject object("Source");
    auto* filter = static_cast<TestAudioFilter*>(AddComponent(*object, TestAudioFilter::kClassID));
    ASSERT_NE(filter, nullptr);
    // The DSP does not exist yet. The parameter is stored and applied when the first Play makes
    // the DSP.
    filter->SetDSPParameter(kLowPassCutoff, 500.0f);   // kept until its DSP is made
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    Manager().Update();
    struct Step {
        const char* name;
        std::function<void()> change;
        bool cut;   // by 30 dB, else heard whole
    };
    const Step steps[] = {
        {"filtered", [] {}, true},
        {"effects bypassed", [&] { source.SetBypassEffects(true); }, false},
        {"filtered again", [&] { source.SetBypassEffects(false); }, true},
        {"cutoff raised on the running filter", [&] { filter->SetDSPParameter(kLowPassCutoff, 20000.0f); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Dividing the interleaved sample count by 2 gives frames, and skipping 4096 frames passes
        // the change's settling. The 4096 + 8192 rendered frames cover the settling plus the
        // 8192-frame window ToneFrom reads. Levels are measured against the unfiltered 0.2 ×
        // kCentred.
        const size_t start = m_Sink->GetSamples().size() / 2 + 4096;   // past the change's settling
        m_Sink->Advance(4096 + 8192);
        Testing::ExpectCutOrWhole(Testing::Decibels(ToneFrom(m_Sink->GetSamples(), start, 6000.0) / (0.2 * kCentred)),
                                  step.cut, 30.0);
    }
}

TEST_F(AudioSourceTests, AListenersFilterActsOnEverySourceHeard)
{
    ScopedGameObject ears("Listener", {"Transform"});
    auto* filter = static_cast<TestAudioFilter*>(AddComponent(*ears, TestAudioFilter::kClassID));
    ASSERT_NE(filter, nullptr);
    filter->SetDSPParameter(kLowPassCutoff, 1000.0f);
    ASSERT_NE(AddComponent(*ears, ClassIDs::AudioListener), nullptr);
    struct Tone {
        double frequency;
        bool cut;
    };
    // Against a 1000 Hz cutoff, the 200 Hz tone passes and the 7 and 9 kHz tones are cut.
    const Tone tones[] = {{200.0, false}, {7000.0, true}, {9000.0, true}};
    std::vector<ScopedObject<AudioClip>> clips;
    std::vector<std::unique_ptr<ScopedGameObject>> sources;
    for (const Tone& tone : tones) {
        clips.push_back(MakeClip(Testing::Sine(tone.frequency, 0.2f, 44100, kHeardRate), false));
        sources.push_back(std::make_unique<ScopedGameObject>("Source"));
        AudioSource& source = AddSource(**sources.back());
        source.SetAudioClip(clips.back().Get());
        source.Play(0);
    }
    Manager().Update();
    m_Sink->Advance(4096 + 8192);
    for (const Tone& tone : tones) {
        SCOPED_TRACE(tone.frequency);
        Testing::ExpectCutOrWhole(
            Testing::Decibels(ToneFrom(m_Sink->GetSamples(), 4096, tone.frequency) / (0.2 * kCentred)), tone.cut);
    }
}

TEST_F(AudioSourceTests, TheConeOfASourceLowersItWhereItFacesAwayFromTheListener)
{
    // The source 10 units in front of the listener, facing it (+z turned
    // round) or away from it; heard behind its cone at the outside volume.
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    struct Case {
        const char* name;
        Quaternionf rotation;
        float expected;   // of the level facing the listener
    };
    // An inside angle of 90 means 45 degrees either side, and an outside angle of 180 means 90. At
    // 67.5 degrees the level is halfway between them: 1 + (0.3 − 1) × 0.5 = 0.65. Facing away
    // falls behind the outside angle and gets the outside volume, 0.3.
    const Case cases[] = {
        {"facing the listener", Quaternionf(0, 1, 0, 0), 1.0f},
        // Half way from the inside angle's edge (45 degrees) to the outside one's (90).
        {"turned 67.5 degrees from the listener",
         AxisAngleToQuaternion(Vector3f::yAxis, std::numbers::pi_v<float> * (180.0f - 67.5f) / 180.0f), 0.65f},
        {"facing away", Quaternionf(0, 0, 0, 1), 0.3f},
    };
    double reference = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject object("Source", {"Transform"});
        object->GetTransformPtr()->SetLocalRotation(c.rotation);
        object->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, 10.0f));
        AudioSource& source = AddSource(*object);
        source.SetMinDistance(10.0f);   // no rolloff at 10 units
        source.SetConeInsideAngle(90.0f);
        source.SetConeOutsideAngle(180.0f);
        source.SetConeOutsideVolume(0.3f);
        source.SetAudioClip(clip.Get());
        source.Play(0);
        Manager().Update();
        // The frame count before rendering, doubled below to index interleaved samples. Each case
        // measures its own 4096 frames.
        const size_t start = m_Sink->GetSamples().size() / 2;
        m_Sink->Advance(4096);
        const std::vector<int16_t> samples = m_Sink->GetSamples();
        double energy = 0.0;
        for (size_t i = start * 2; i < samples.size(); ++i)
            energy += static_cast<double>(samples[i]) * samples[i];
        const double level = std::sqrt(energy);
        // The first case, facing the listener, sets the reference the other cases are divided by.
        if (reference == 0.0)
            reference = level;
        EXPECT_NEAR(level / reference, c.expected, 0.01);
        source.Stop();
    }
}

// A zone's reverb around the listener, heard through the whole audio system:
// an impulse's tail decays in the zone's decay time; outside the zone there is none.
class AudioReverbZoneHeardTests : public Testing::AudioComponentTests {
protected:
    // Plays an impulse from a 2D source and records seconds of the mix.
    std::vector<int16_t> RenderImpulse(double seconds)
    {
        // A single full-scale sample followed by seven zeros. Only the samples recorded after this
        // call are returned.
        std::vector<float> impulse(8, 0.0f);
        impulse[0] = 1.0f;
        ScopedObject<AudioClip> clip = MakeClip(impulse, false);
        ScopedGameObject object("Click");
        AudioSource& source = AddSource(*object);
        source.SetAudioClip(clip.Get());
        const size_t start = m_Sink->GetSamples().size();
        source.Play(0);
        Manager().Update();
        m_Sink->Advance(static_cast<uint64_t>(seconds * kHeardRate));
        const std::vector<int16_t> all = m_Sink->GetSamples();
        return std::vector<int16_t>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
    }
};

TEST_F(AudioReverbZoneHeardTests, EachPresetsTailDecaysInItsDecayTime)
{
    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    const auto& table = GetAudioReverbPresetTable();
    int measured = 0;
    for (int preset = 1; preset < kReverbUserPreset; ++preset) {
        const ReverbProperties& row = table[static_cast<size_t>(preset)];
        // Skips rows whose decay time is under 0.3 s. The final check requires at least 15 rows to
        // be measured.
        if (row.decayTime < 0.3f)
            continue;   // too short for an octave band's measure
        SCOPED_TRACE(testing::Message() << "preset " << preset << ", " << row.decayTime << " s");
        AudioReverbZone zone;
        zone.SetMinDistance(5.0f);
        zone.SetMaxDistance(10.0f);
        zone.SetPreset(preset);
        Manager().AddReverbZone(zone);
        zone.Init();
        // Renders 1.2 × the decay time plus 0.4 s. The 500 Hz band's decay is measured from the
        // reflections delay onwards and must lie within 10% of the row's value.
        const std::vector<int16_t> mix = RenderImpulse(1.2 * row.decayTime + 0.4);
        const std::vector<float> band = Testing::BandPass(Testing::SideOf(mix, 0), 500.0, 1.41, kHeardRate);
        const size_t first = static_cast<size_t>(row.reflectionsDelay * kHeardRate);
        const double decay = Testing::DecayTime(std::span<const float>(band).subspan(first), kHeardRate);
        EXPECT_NEAR(decay, row.decayTime, 0.1 * row.decayTime);
        RecordProperty("preset " + std::to_string(preset), testing::PrintToString(decay));
        ++measured;
        zone.Cleanup();
        Manager().RemoveReverbZone(zone);
        // After the zone is removed, 4096 frames are rendered so its reverb ramps out before the
        // next preset.
        m_Sink->Advance(4096);   // the reverb ramps out
    }
    EXPECT_GE(measured, 15);
}

TEST_F(AudioReverbZoneHeardTests, TheListenerHearsAZoneByItsDistanceAndUserValues)
{
    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    AudioReverbZone zone;
    zone.SetMinDistance(5.0f);
    zone.SetMaxDistance(15.0f);
    AudioReverbUserValues values;
    values.decayTime = 2.5f;
    values.decayHFRatio = 1.0f;
    values.room = 0;
    zone.SetPreset(kReverbUserPreset);
    zone.SetUserValues(values);
    Manager().AddReverbZone(zone);
    zone.Init();
    struct Case {
        const char* name;
        Vector3f listener;
        double ratio;   // of the tail's level inside the zone
    };
    // The zone spans distances 5 to 15. Distance 1 is inside, and distance 10 is halfway, (15 −
    // 10) / (15 − 5) = 0.5. Distance 20 is beyond the maximum and hears none.
    const Case cases[] = {
        {"inside", Vector3f(1, 0, 0), 1.0},
        {"half way out", Vector3f(0, 0, 10), 0.5},
        {"outside", Vector3f(0, 20, 0), 0.0},
    };
    double reference = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ears->GetTransformPtr()->SetLocalPosition(c.listener);
        Manager().Update();   // the listener moves
        // 2 × 44100 × 3 frames is six seconds, long enough for the previous tail at 2.5 s decay to
        // fade.
        m_Sink->Advance(2 * 44100 * 3);   // the last tail dies away
        const std::vector<int16_t> mix = RenderImpulse(0.5);
        // The left channel's RMS over 13230 frames starting 4410 frames (0.1 s) after the impulse,
        // the tail rather than the click.
        const double level = Testing::Rms(Testing::SideOf(mix, 0, 4410, 13230));
        if (reference == 0.0) {
            reference = level;
            // On the first, inside case a longer render also checks the 2.5 s user decay time to
            // within 10%, skipping the first 441 frames.
            const std::vector<float> band = Testing::BandPass(Testing::SideOf(RenderImpulse(3.4), 0), 500.0, 1.41, kHeardRate);
            EXPECT_NEAR(Testing::DecayTime(std::span<const float>(band).subspan(441), kHeardRate), 2.5, 0.25);
        }
        EXPECT_NEAR(level / reference, c.ratio, 0.02);
    }
    zone.Cleanup();
    Manager().RemoveReverbZone(zone);
}

// ---- 3D ----

TEST_F(AudioSourceTests, AListenerAndAPlayOnAwakeSourceRenderTheDocumentedMix)
{
    // 0.25 converts to 16 bits exactly, so the expected samples below can be compared with
    // equality.
    constexpr float kSample = 8192.0f / 32768.0f;   // exact in 16 bits
    constexpr uint32_t kFrames = 2048;
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(kFrames * 2, kSample));
    ScopedObject<DelayedCallManager> calls = ScopedObject<DelayedCallManager>::Create();
    // Play on awake queues its start through this manager. It is unregistered as soon as the
    // queued calls have run.
    SetManagerByIndex(kDelayedCallManagerSlot, calls.Get());

    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    ScopedGameObject object("Beacon", {"Transform"});
    object->GetTransformPtr()->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    AudioSource& source = AddSource(*object);
    // Enabling the source with a clip set queues the play-on-awake start, which runs with the
    // after-update calls.
    source.SetEnabled(false);
    source.SetAudioClip(clip.Get());
    source.SetEnabled(true);   // play on awake queues the start
    calls->RunDelayedCalls(kRunAfterUpdate);
    SetManagerByIndex(kDelayedCallManagerSlot, nullptr);
    EXPECT_TRUE(source.IsPlaying());
    Manager().Update();
    m_Sink->Advance(kFrames);

    // The documented model: logarithmic rolloff min / distance, fully 3D
    // pan (the source lies on the listener's right), constant-power pan law.
    const float gain = 1.0f + (1.0f / 4.0f - 1.0f) * 1.0f;
    const float angle = (1.0f + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    const int16_t left = FloatToPCM16(kSample * (gain * std::cos(angle)));
    const int16_t right = FloatToPCM16(kSample * (gain * std::sin(angle)));
    const std::vector<int16_t> samples = m_Sink->GetSamples();
    ASSERT_EQ(samples.size(), kFrames * 2);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        ASSERT_EQ(samples[2 * frame], left) << frame;
        ASSERT_EQ(samples[2 * frame + 1], right) << frame;
    }
    EXPECT_GT(right, left);
}

// The pan level and spread a voice was last given by the 3D update.
struct Voice3D {
    // The −1 defaults stay when the handle no longer names a live voice, so a stale read cannot
    // pass for a real value.
    float panLevel = -1.0f;
    float spread = -1.0f;
    Vector3f velocity{-1.0f, -1.0f, -1.0f};
};
Voice3D ReadVoice3D(Mixer& mixer, const Channel& channel)
{
    Voice3D state;
    // The index and generation together pick the voice. The lambda runs only for a voice still
    // holding that generation.
    mixer.WithVoice(channel.GetIndex(), channel.GetGeneration(), [&](Voice& voice) {
        state.panLevel = voice.panLevel;
        state.spread = voice.spread;
        state.velocity = voice.velocity;
        return kOK;
    });
    return state;
}

TEST_F(AudioSourceTests, PanLevelAndSpreadFollowTheirCurvesByListenerDistance)
{
    struct Case {
        const char* name;
        std::vector<Keyframe> panLevel, spread;
        float distance;
        float panLevelOut, spreadOut;
    };
    // The spread is the curve's value in turns: 0.25 → 90 degrees, 0.5 → 180, 1 → 360. Both curves
    // take their end key's value outside their keys. A single key gives its value at any distance.
    const Case cases[] = {
        {"default single keys", {Keyframe(0.0f, 1.0f)}, {Keyframe(0.0f, 0.0f)}, 6.0f, 1.0f, 0.0f},
        {"a single key of 0 stays 2D far away", {Keyframe(0.0f, 0.0f)}, {Keyframe(0.0f, 0.0f)}, 300.0f, 0.0f, 0.0f},
        {"a single key ignores its time", {Keyframe(50.0f, 0.5f)}, {Keyframe(50.0f, 0.25f)}, 6.0f, 0.5f, 90.0f},
        {"before the first key", {Keyframe(10.0f, 0.2f), Keyframe(20.0f, 1.0f)},
         {Keyframe(10.0f, 1.0f), Keyframe(20.0f, 0.0f)}, 6.0f, 0.2f, 360.0f},
        {"beyond the last key", {Keyframe(1.0f, 0.2f), Keyframe(4.0f, 0.6f)},
         {Keyframe(1.0f, 1.0f), Keyframe(4.0f, 0.5f)}, 6.0f, 0.6f, 180.0f},
    };
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject object("Source", {"Transform"});
        object->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, c.distance));
        AudioSource& source = AddSource(*object);
        source.GetPanLevelCustomCurve().Assign(c.panLevel.data(), c.panLevel.data() + c.panLevel.size());
        source.GetSpreadCustomCurve().Assign(c.spread.data(), c.spread.data() + c.spread.size());
        source.SetAudioClip(clip.Get());
        source.Play(0);
        Manager().Update();
        const Voice3D state = ReadVoice3D(KitMixer(), source.m_MainChannel);
        EXPECT_FLOAT_EQ(state.panLevel, c.panLevelOut);
        EXPECT_FLOAT_EQ(state.spread, c.spreadOut);
        source.Stop();
    }
}

// A source on a rigidbody gives its voices the body's own velocity, not the
// move measured between steps (here the transform jumps 100 units).
TEST_F(AudioSourceTests, ASourceOnARigidbodyTakesTheBodysVelocity)
{
    ScopedObject<TimeManager> time = ScopedObject<TimeManager>::Create();
    ScopedObject<PhysicsManager> physics = ScopedObject<PhysicsManager>::Create();
    // The saved managers are put back at the end. The inner block destroys the game object while
    // this test's time and physics managers are still installed.
    GameManager* const savedTime = GetManagerByIndex(kTimeManagerSlot);
    GameManager* const savedPhysics = GetManagerByIndex(kPhysicsManagerSlot);
    SetManagerByIndex(kTimeManagerSlot, time.Get());
    SetManagerByIndex(kPhysicsManagerSlot, physics.Get());
    physics->ActivateAfterLoad(kActivateDefault);
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    {
        ScopedGameObject object("Source", {"Transform", "Rigidbody"});
        Rigidbody* const body = object->QueryComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        body->SetVelocity(Vector3f(3.0f, 4.0f, 0.0f));
        ASSERT_EQ(body->GetVelocity(), Vector3f(3.0f, 4.0f, 0.0f));
        AudioSource& source = AddSource(*object);
        source.SetAudioClip(clip.Get());
        source.Play(0);
        // A 100-unit jump would give a huge measured velocity. The voice must instead get the
        // body's (3, 4, 0) at the fixed update.
        object->GetTransformPtr()->SetLocalPosition(Vector3f(100.0f, 0.0f, 0.0f));
        Manager().Update();
        source.FixedUpdate();
        EXPECT_EQ(ReadVoice3D(KitMixer(), source.m_MainChannel).velocity, Vector3f(3.0f, 4.0f, 0.0f));
        source.Stop();
    }
    SetManagerByIndex(kTimeManagerSlot, savedTime);
    SetManagerByIndex(kPhysicsManagerSlot, savedPhysics);
}

TEST_F(AudioSourceTests, OneShotsOfASourceWithoutAClipGetNoSpread)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    ScopedGameObject object("Source", {"Transform"});
    object->GetTransformPtr()->SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    AudioSource& source = AddSource(*object);
    // With no clip of its own, the source's one-shot gets the pan level from the curve, but its
    // spread is never set.
    source.GetSpreadCustomCurve() = MakeCurve({Keyframe(0.0f, 0.5f)});
    source.GetPanLevelCustomCurve() = MakeCurve({Keyframe(0.0f, 0.75f)});
    source.PlayOneShot(*clip.Get(), 1.0f);
    Manager().Update();
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    Voice3D state = ReadVoice3D(KitMixer(), source.GetOneShots()[0]->channel);
    EXPECT_FLOAT_EQ(state.panLevel, 0.75f);
    EXPECT_FLOAT_EQ(state.spread, 0.0f);   // the kit's default, never set

    // Once the source has a clip, a new one-shot's spread follows the curve: 0.5 → 180 degrees.
    source.SetAudioClip(clip.Get());   // stops the one-shot
    source.PlayOneShot(*clip.Get(), 1.0f);
    Manager().Update();
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    state = ReadVoice3D(KitMixer(), source.GetOneShots()[0]->channel);
    EXPECT_FLOAT_EQ(state.spread, 180.0f);
}

TEST_F(AudioSourceTests, CurvesShapeTheRenderedMix)
{
    constexpr float kSample = 8192.0f / 32768.0f;
    constexpr uint32_t kFrames = 1024;
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(kFrames * 2, kSample));
    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    ScopedGameObject object("Beacon", {"Transform"});
    object->GetTransformPtr()->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    AudioSource& source = AddSource(*object);
    source.GetPanLevelCustomCurve() = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(8.0f, 1.0f)});
    source.GetSpreadCustomCurve() = MakeCurve({Keyframe(0.0f, 0.5f)});
    source.SetRolloffMode(kRolloffCustom);
    source.GetRolloffCustomCurve() = MakeCurve({Keyframe(0.0f, 0.5f)});
    source.SetAudioClip(clip.Get());
    source.Play(0);
    Manager().Update();
    m_Sink->Advance(kFrames);

    // The mixer's model: the pan level blends the 2D pan (0) towards the 3D
    // pan (1, narrowed by the spread) and the gain towards the rolloff.
    const float panLevel = source.GetPanLevelCustomCurve().EvaluateClamp(4.0f);
    EXPECT_NEAR(panLevel, 0.5f, 1e-6f);
    const float pan3D = 1.0f * (1.0f - 180.0f / 360.0f);
    const float pan = 0.0f + (pan3D - 0.0f) * panLevel;
    const float gain = 1.0f + (0.5f - 1.0f) * panLevel;
    const float angle = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    const int16_t left = FloatToPCM16(kSample * (gain * std::cos(angle)));
    const int16_t right = FloatToPCM16(kSample * (gain * std::sin(angle)));
    const std::vector<int16_t> samples = m_Sink->GetSamples();
    ASSERT_EQ(samples.size(), kFrames * 2);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        ASSERT_EQ(samples[2 * frame], left) << frame;
        ASSERT_EQ(samples[2 * frame + 1], right) << frame;
    }
}

TEST_F(AudioSourceTests, TheVelocityUpdateModeIsDecidedOnce)
{
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    // Auto is decided at the first Update: with no rigidbody it becomes Dynamic. A rigidbody added
    // afterwards does not change it.
    EXPECT_EQ(source.GetVelocityUpdateMode(), kVelocityUpdateModeAuto);
    source.Update();
    EXPECT_EQ(source.GetVelocityUpdateMode(), kVelocityUpdateModeDynamic);
    AddComponent(*object, ClassIDs::Rigidbody);
    source.FixedUpdate();
    EXPECT_EQ(source.GetVelocityUpdateMode(), kVelocityUpdateModeDynamic);
}


// The questions an audio source asks of the layers above (about the source
// itself), and the answers as text.
std::string AskAboutSource(AudioSourceEnvironment& environment, AudioSource& source, size_t question)
{
    // The velocity is preset so the answer tells whether the environment wrote it as well as
    // whether it found a body.
    if (question == 0) {
        Vector3f velocity(1.0f, 2.0f, 3.0f);
        const bool found = environment.GetRigidbodyVelocity(source, velocity);
        return std::string(found ? "found" : "none") +
               (velocity == Vector3f(1.0f, 2.0f, 3.0f) ? " untouched" : " written");
    }
    environment.QueuePlayOnAwake(source, [](Object*, void*) {});
    return "queued";
}

// Without physics or delayed calls: no velocity, and play on awake queues nothing.
const char* const kNullEnvironmentAnswers[] = {"none untouched", "queued"};

TEST(AudioSourceEnvironmentTests, TheNullEnvironmentAnswersNoneAndLogsOnce)
{
    // A plain TEST without the fixture, so it readies the object model itself before creating a
    // source.
    Testing::InitializeObjectModelForTests();
    ScopedObject<AudioSource> source = ScopedObject<AudioSource>::Create();
    EXPECT_STREQ(NullAudioSourceEnvironment().GetName(), "null audio source environment");
    Testing::ExpectTheNullAnswersAndLogsOnce<NullAudioSourceEnvironment>(
        kNullEnvironmentAnswers, "no audio source environment is installed",
        [&source](AudioSourceEnvironment& environment, size_t question) {
            return AskAboutSource(environment, *source, question);
        });
}

TEST(AudioSourceEnvironmentTests, InstallingNullBringsBackTheNullEnvironment)
{
    Testing::ExpectInstallingNullBringsBackTheNull<NullAudioSourceEnvironment>(
        &GetAudioSourceEnvironment, &SetAudioSourceEnvironment, &IsNullAudioSourceEnvironmentInstalled,
        "null audio source environment");
}

// ---- What a step's kept rolloff follows ----

// The rolloff the mixer holds for a voice (-1 for a stale one).
float ReadVoiceRolloff(Mixer& mixer, const Channel& channel)
{
    float rolloff = -1.0f;
    mixer.WithVoice(channel.GetIndex(), channel.GetGeneration(), [&](Voice& voice) {
        rolloff = voice.rolloff;
        return kOK;
    });
    return rolloff;
}

// The manager's settings read from a file with this rolloff scale (the
// others at their defaults), without an activation: the kit is not told.
void ReadRolloffScale(AudioManager& manager, float rolloffScale)
{
    // Only the fields are read. The manager is not activated, so the kit's own settings stay as
    // they were.
    Testing::StreamBuilder fields;
    fields.Field("m_Volume", 1.0f).Field("m_SpeedOfSound", 347.0f).Field("Doppler Factor", 1.0f);
    fields.Field("Default Speaker Mode", 2).Field("Rolloff Scale", rolloffScale).Field("m_DSPBufferSize", 0);
    ASSERT_TRUE(Testing::ReadFields(manager, fields.Get()));
}

// The source starts 4 units from the listener (logarithmic from 1 unit unless
// prepared otherwise) and plays two frames; then a change and another frame.
struct KeptRolloffCase {
    const char* name;
    void (*prepare)(AudioSource& source);   // null: nothing
    void (*change)(AudioSource& source, GameObject& listener, AudioManager& manager);
    float expected;
    float before = 0.25f;
};

void MakeCustomRolloff(AudioSource& source)
{
    source.SetRolloffMode(kRolloffCustom);
    source.GetRolloffCustomCurve() = MakeCurve({Keyframe(0.0f, 0.8f)});
}

// Before the change, logarithmic from 1 at distance 4 gives 1/4. Min 2 gives 2/4, a source at 8
// gives 1/8, and a listener at 2 gives 1/2. The linear rows give (500 − 4)/(500 − 1) = 496/499
// with the default max of 500, and max 9 gives (9 − 4)/(9 − 1) = 0.625. Scale 3 gives 1/(1 + 3 ×
// 3) = 0.1.
const KeptRolloffCase kKeptRolloffCases[] = {
    {"nothing", nullptr, [](AudioSource&, GameObject&, AudioManager&) {}, 0.25f},
    {"the minimum distance", nullptr, [](AudioSource& s, GameObject&, AudioManager&) { s.SetMinDistance(2.0f); },
     0.5f},
    {"the mode", nullptr, [](AudioSource& s, GameObject&, AudioManager&) { s.SetRolloffMode(kRolloffLinear); },
     496.0f / 499.0f},
    {"the maximum distance of the linear mode", [](AudioSource& s) { s.SetRolloffMode(kRolloffLinear); },
     [](AudioSource& s, GameObject&, AudioManager&) { s.SetMaxDistance(9.0f); }, 0.625f, 496.0f / 499.0f},
    {"the custom curve replaced", &MakeCustomRolloff,
     [](AudioSource& s, GameObject&, AudioManager&) { s.GetRolloffCustomCurve() = MakeCurve({Keyframe(0.0f, 0.6f)}); },
     0.6f, 0.8f},
    {"a key of the custom curve moved", &MakeCustomRolloff,
     [](AudioSource& s, GameObject&, AudioManager&) { s.GetRolloffCustomCurve().MoveKey(0, Keyframe(0.0f, 0.3f)); },
     0.3f, 0.8f},
    {"the source moved", nullptr,
     [](AudioSource& s, GameObject&, AudioManager&) {
         s.GetGameObject().GetTransformPtr()->SetLocalPosition(Vector3f(8.0f, 0.0f, 0.0f));
     },
     0.125f},
    {"the listener moved", nullptr,
     [](AudioSource&, GameObject& l, AudioManager&) { l.GetTransformPtr()->SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f)); },
     0.5f},
    // Only the source reads the scale here.
    {"the rolloff scale", nullptr, [](AudioSource&, GameObject&, AudioManager& m) { ReadRolloffScale(m, 3.0f); },
     0.1f},
};

TEST_F(AudioSourceTests, EveryChangeOfWhatTheRolloffReadsReachesTheMixer)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    for (const KeptRolloffCase& c : kKeptRolloffCases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
        ScopedGameObject object("Source", {"Transform"});
        object->GetTransformPtr()->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
        AudioSource& source = AddSource(*object);
        if (c.prepare != nullptr)
            c.prepare(source);
        source.SetAudioClip(clip.Get());
        source.SetLoop(true);
        source.Play(0);
        Manager().Update();
        Manager().Update();
        ASSERT_FLOAT_EQ(ReadVoiceRolloff(KitMixer(), source.m_MainChannel), c.before);
        c.change(source, *ears, Manager());
        Manager().Update();
        EXPECT_FLOAT_EQ(ReadVoiceRolloff(KitMixer(), source.m_MainChannel), c.expected);
        source.Stop();
        // The manager is shared by every case, so its rolloff scale is put back to 1 before the
        // next one.
        ReadRolloffScale(Manager(), 1.0f);
    }
}

TEST_F(AudioSourceTests, AClipThatIsGoneStopsTheSpreadOfTheOneShots)
{
    ScopedObject<AudioClip> shot = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedObject<AudioClip> own = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    ScopedGameObject object("Source", {"Transform"});
    object->GetTransformPtr()->SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(own.Get());
    source.GetSpreadCustomCurve() = MakeCurve({Keyframe(0.0f, 0.5f)});
    source.PlayOneShot(*shot.Get(), 1.0f);
    Manager().Update();
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    EXPECT_FLOAT_EQ(ReadVoice3D(KitMixer(), source.GetOneShots()[0]->channel).spread, 180.0f);

    // The source's own clip is destroyed: its one-shot's spread is left as it was.
    DeleteObjectInstance(own.Release());
    source.GetSpreadCustomCurve() = MakeCurve({Keyframe(0.0f, 0.25f)});
    Manager().Update();
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    EXPECT_FLOAT_EQ(ReadVoice3D(KitMixer(), source.GetOneShots()[0]->channel).spread, 180.0f);

    // A clip given again: the spread follows the curve again.
    source.SetAudioClip(shot.Get());   // stops the one-shot
    source.PlayOneShot(*shot.Get(), 1.0f);
    Manager().Update();
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    EXPECT_FLOAT_EQ(ReadVoice3D(KitMixer(), source.GetOneShots()[0]->channel).spread, 90.0f);
}

} // namespace
} // namespace Velto
