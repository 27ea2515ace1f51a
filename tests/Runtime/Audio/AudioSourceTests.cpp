#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "AudioComponentTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::ScopedGameObject;
using Testing::ScopedObject;
using Testing::MakeClip;

using AudioSourceTests = Testing::AudioComponentTests;

// ---- Rolloff ----

struct RolloffCase {
    int32_t mode;
    float minDistance;
    float maxDistance;
    float scale;
    float distance;
    float expected;
};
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
    {7, 1, 500, 1, 7, 1.0f},                // unknown mode: no attenuation
};

TEST(AudioRolloffTests, FactorsFollowTheModeTable)
{
    for (const RolloffCase& c : kRolloffCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " distance " << c.distance);
        EXPECT_FLOAT_EQ(ComputeAudioRolloff({c.mode, c.minDistance, c.maxDistance, c.scale}, c.distance), c.expected);
    }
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
    EXPECT_FLOAT_EQ(AudioSourceRolloffCallback(source.m_MainChannel, 25.0f), 0.75f);
    EXPECT_FLOAT_EQ(AudioSourceRolloffCallback(source.m_MainChannel, 150.0f), -0.5f);
    EXPECT_EQ(GetAudioSourceOfChannel(source.m_MainChannel), &source);
    EXPECT_FLOAT_EQ(AudioSourceRolloffCallback(Channel(), 25.0f), 0.0f);
}

// ---- Consistency after load ----

// Byte offsets of the source's fields in its stream form (after the
// behaviour part: game object reference and enabled byte).
constexpr size_t kVolumeOffset = 24;
constexpr size_t kPitchOffset = 28;
constexpr size_t kPriorityOffset = 36;
constexpr size_t kDopplerOffset = 40;
constexpr size_t kMinDistanceOffset = 44;
constexpr size_t kMaxDistanceOffset = 48;
constexpr size_t kStreamSize = 64;

template<class T>
void Patch(std::vector<uint8_t>& bytes, size_t offset, T value)
{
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
    const Case cases[] = {
        {1.5f, 1.0f, 9.0f, -2.0f, 0.5f, 300, 1.0f, 1.0f, 5.0f, 0.0f, 0.5f, 255},
        {-1.0f, 4.0f, -1.0f, 5.0f, 2.0f, -4, 0.0f, 3.0f, 0.0f, 5.0f, 5.0f, 0},
        {0.5f, -5.0f, 2.0f, 1.0f, 500.0f, 128, 0.5f, -3.0f, 2.0f, 1.0f, 500.0f, 128},
    };
    ScopedObject<AudioSource> original = ScopedObject<AudioSource>::Create();
    const std::vector<uint8_t> defaults = Testing::WriteObjectFields(*original.Get());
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
    EXPECT_EQ(Testing::FieldNames(*source.Get()),
              (Testing::FieldNameList {"m_GameObject", "m_Enabled", "m_audioClip", "m_PlayOnAwake", "m_Volume",
                                       "m_Pitch", "Loop", "Mute", "Priority", "DopplerLevel", "MinDistance",
                                       "MaxDistance", "Pan2D", "rolloffMode", "BypassEffects"}));
}

// ---- Playing ----

TEST_F(AudioSourceTests, PlayMarksPlayingAtOnceAndStartsAtTheNextUpdate)
{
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
    source.Stop();
    EXPECT_TRUE(source.GetOneShots().empty());
    bool playing = true;
    EXPECT_EQ(shot.isPlaying(&playing), kErrInvalidHandle);
}

TEST_F(AudioSourceTests, APlayerPausePausesOneShotsOfASourceWithoutAMainVoice)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedObject<AudioClip> main = MakeClip(std::vector<float>(44100, 0.5f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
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

TEST_F(AudioSourceTests, AShutdownReleasesTheSourcesAndTheClipsSounds)
{
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(44100, 0.25f));
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    source.SetAudioClip(clip.Get());
    source.Play(0);
    Manager().StopAudioSystem();
    EXPECT_FALSE(source.m_MainChannel);
    EXPECT_EQ(source.GetWetGroup(), nullptr);
    EXPECT_EQ(clip->GetSound(), nullptr);
}

// ---- 3D ----

TEST_F(AudioSourceTests, AListenerAndAPlayOnAwakeSourceRenderTheDocumentedMix)
{
    constexpr float kSample = 8192.0f / 32768.0f;   // exact in 16 bits
    constexpr uint32_t kFrames = 2048;
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(kFrames * 2, kSample));
    ScopedObject<DelayedCallManager> calls = ScopedObject<DelayedCallManager>::Create();
    SetManagerByIndex(kDelayedCallManagerSlot, calls.Get());

    ScopedGameObject ears("Listener", {"Transform", "AudioListener"});
    ScopedGameObject object("Beacon", {"Transform"});
    object->GetTransformPtr()->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    AudioSource& source = AddSource(*object);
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

TEST_F(AudioSourceTests, TheVelocityUpdateModeIsDecidedOnce)
{
    ScopedGameObject object("Source");
    AudioSource& source = AddSource(*object);
    EXPECT_EQ(source.GetVelocityUpdateMode(), kVelocityUpdateModeAuto);
    source.Update();
    EXPECT_EQ(source.GetVelocityUpdateMode(), kVelocityUpdateModeDynamic);
    AddComponent(*object, ClassIDs::Rigidbody);
    source.FixedUpdate();
    EXPECT_EQ(source.GetVelocityUpdateMode(), kVelocityUpdateModeDynamic);
}

} // namespace
} // namespace Velto
