/*
 * Tests the audio manager by swapping the kit factory for one that builds a software kit wrapped
 * in FaultInjectingKit, which records what the manager passes and can fail one chosen call with a
 * chosen result. The fixture registers its own manager in the audio manager slot and clears the
 * slot and factory when it is destroyed. The factory reads the fixture's failing, failure and
 * drivers fields each time a manager creates its system, so tests set them before the first start.
 * ReportRecorder captures log reports through a static hook so tests can check each message, mode,
 * file and line.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TypeTreeNode.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::ScopedObject;

// ---- A kit that fails one chosen call ----

enum class KitCall {
    // None is never passed to Call, so with it no kit call fails.
    None,
    // Create never reaches Call: the fixture's factory checks it and returns the failure before
    // any kit is built.
    Create,
    SetOutput,
    GetDriverCaps,
    SetSpeakerMode,
    SetDSPBufferSize,
    Init,
    SetStreamBufferSize,
    SetCallback,
    SetRolloffCallback,
    GetMasterChannelGroup,
    CreateChannelGroup,
    CreateSound,
    CreateReverb,
    SetDriver,
};

// Each override routes through Call, which skips the real software call and returns m_Failure when
// its KitCall is the chosen one, and otherwise forwards to SoftwareSystem. Some overrides also
// record their arguments into the public fields, always inside the forwarded lambda, so a failed
// call leaves its record untouched.
class FaultInjectingKit : public SoftwareSystem {
public:
    // drivers is only what getNumDrivers reports; the sink is moved into the base kit.
    FaultInjectingKit(KitCall failing, Result failure, int32_t drivers, std::unique_ptr<AudioSink> sink)
        : SoftwareSystem(std::move(sink)), m_Failing(failing), m_Failure(failure), m_Drivers(drivers)
    {
    }

    // Never failed, so a test that sets drivers to 0 reliably steers the manager onto its
    // no-driver path.
    Result getNumDrivers(int32_t* outCount) override
    {
        *outCount = m_Drivers;
        return kOK;
    }
    Result setOutput(int32_t type) override
    {
        return Call(KitCall::SetOutput, [&] { return SoftwareSystem::setOutput(type); });
    }
    Result getDriverCaps(int32_t driver, uint32_t* caps, int32_t* minimum, int32_t* maximum,
                         int32_t* speakerMode) override
    {
        return Call(KitCall::GetDriverCaps,
                    [&] { return SoftwareSystem::getDriverCaps(driver, caps, minimum, maximum, speakerMode); });
    }
    Result setSpeakerMode(int32_t mode) override
    {
        // Recorded inside the lambda, so a failed setSpeakerMode leaves requestedSpeakerMode at
        // -1.
        return Call(KitCall::SetSpeakerMode, [&] {
            requestedSpeakerMode = mode;
            return SoftwareSystem::setSpeakerMode(mode);
        });
    }
    Result setDSPBufferSize(uint32_t length, int32_t count) override
    {
        return Call(KitCall::SetDSPBufferSize, [&] { return SoftwareSystem::setDSPBufferSize(length, count); });
    }
    Result init(int32_t channels, uint32_t flags, void* extra) override
    {
        return Call(KitCall::Init, [&] {
            ++initCalls;
            initChannels = channels;
            // Copies the first eight bytes of extra into session, so whenever init is reached the
            // manager must pass at least that much data; the session test reads them back.
            std::memcpy(session, extra, sizeof(session));
            return SoftwareSystem::init(channels, flags, extra);
        });
    }
    Result setStreamBufferSize(uint32_t size, uint32_t unit) override
    {
        return Call(KitCall::SetStreamBufferSize, [&] { return SoftwareSystem::setStreamBufferSize(size, unit); });
    }
    Result setCallback(SystemCallback callback) override
    {
        return Call(KitCall::SetCallback, [&] { return SoftwareSystem::setCallback(callback); });
    }
    Result set3DRolloffCallback(RolloffCallback callback) override
    {
        return Call(KitCall::SetRolloffCallback, [&] { return SoftwareSystem::set3DRolloffCallback(callback); });
    }
    Result getMasterChannelGroup(ChannelGroup** group) override
    {
        return Call(KitCall::GetMasterChannelGroup, [&] { return SoftwareSystem::getMasterChannelGroup(group); });
    }
    Result createChannelGroup(const char* name, ChannelGroup** group) override
    {
        return Call(KitCall::CreateChannelGroup, [&] { return SoftwareSystem::createChannelGroup(name, group); });
    }
    Result createSound(const char* data, uint32_t mode, CreateSoundExInfo* info, Sound** sound) override
    {
        // Recorded before Call, so every attempt adds one entry, failed or not; -1 marks a call
        // without info. The MPEG retry test relies on seeing both attempts.
        suggestedTypes.push_back(info != nullptr ? info->suggestedSoundType : -1);
        return Call(KitCall::CreateSound, [&] { return SoftwareSystem::createSound(data, mode, info, sound); });
    }
    Result createReverb(Reverb** reverb) override
    {
        return Call(KitCall::CreateReverb, [&] { return SoftwareSystem::createReverb(reverb); });
    }
    Result setDriver(int32_t driver) override
    {
        return Call(KitCall::SetDriver, [&] {
            // Stays -1 until a setDriver call that is not the chosen failure.
            selectedDriver = driver;
            return SoftwareSystem::setDriver(driver);
        });
    }

    // Public records read by the tests; -1 means the call never got through.
    int initCalls = 0;
    int32_t initChannels = 0;
    int32_t requestedSpeakerMode = -1;
    int32_t selectedDriver = -1;
    // The first eight bytes the manager passed to init as extra data.
    uint8_t session[8] = {};
    std::vector<int32_t> suggestedTypes;

private:
    template<class Real>
    Result Call(KitCall call, Real real)
    {
        // The lambda runs only when this call is not the chosen failure, so its side effects
        // happen only on success.
        return call == m_Failing ? m_Failure : real();
    }

    KitCall m_Failing;
    Result m_Failure;
    int32_t m_Drivers;
};

// Every report with its mode and line, while it lives.
class ReportRecorder {
public:
    struct Report {
        std::string message;
        std::string file;
        int32_t line;
        int32_t mode;
    };
    // Only one recorder may live at a time: the constructor takes over the static pointer and the
    // global hook, and any destructor clears both.
    ReportRecorder()
    {
        s_Current = this;
        SetLogMessageHook(&ReportRecorder::OnReport);
    }
    ~ReportRecorder()
    {
        SetLogMessageHook(nullptr);
        s_Current = nullptr;
    }
    std::vector<Report> reports;

private:
    // Matches the hook's signature; only message, file, line and mode are kept, the other
    // arguments are ignored.
    static void OnReport(const char* message, std::string&, std::string&, int32_t, std::string& file, int32_t& line,
                         int32_t mode, int32_t)
    {
        // Reports arriving while no recorder is live are dropped.
        if (s_Current != nullptr)
            s_Current->reports.push_back({message, file, line, mode});
    }
    static inline ReportRecorder* s_Current = nullptr;
};

// The manager in slot 3, on a kit the test chooses.
class AudioManagerTests : public testing::Test {
protected:
    // Because the factory runs on every start, m_Kit and m_Sink always point into the kit of the
    // most recently started manager, which may be a test's own manager rather than m_Manager.
    AudioManagerTests()
    {
        SetAudioKitFactory([this](std::unique_ptr<System>& out) -> Result {
            // Returning before any kit is built leaves m_Kit null, so Kit() must not be called
            // after a Create failure.
            if (failing == KitCall::Create)
                return failure;
            auto sink = std::make_unique<WavSink>();
            m_Sink = sink.get();
            auto kit = std::make_unique<FaultInjectingKit>(failing, failure, drivers, std::move(sink));
            m_Kit = kit.get();
            out = std::move(kit);
            return kOK;
        });
        SetManagerByIndex(kAudioManagerSlot, m_Manager.Get());
    }
    ~AudioManagerTests() override
    {
        // The factory lambda captures this, so it is cleared before the fixture goes away.
        SetManagerByIndex(kAudioManagerSlot, nullptr);
        SetAudioKitFactory({});
    }

    FaultInjectingKit& Kit() { return *m_Kit; }
    WavSink& Sink() { return *m_Sink; }
    AudioManager& Manager() { return *m_Manager.Get(); }

    KitCall failing = KitCall::None;
    // Result that the chosen call returns unless a test replaces it.
    Result failure = kErrInternal;
    int32_t drivers = 1;

    // Declared before m_Manager, so the object model and console capture exist when the manager is
    // created and outlive it.
    Testing::ObjectModelReady m_Ready;
    Testing::ConsoleCapture m_Console;
    ScopedObject<AudioManager> m_Manager = ScopedObject<AudioManager>::Create();
    FaultInjectingKit* m_Kit = nullptr;
    WavSink* m_Sink = nullptr;
};

// ---- Serialized fields ----

Testing::StreamBuilder AudioManagerFields(float volume, float speedOfSound, float doppler, int32_t speakerMode,
                                          float rolloff, int32_t bufferSize)
{
    // Fields go in the order the manager serializes them, since the tests compare whole streams.
    Testing::StreamBuilder stream;
    stream.Field("m_Volume", volume).Field("m_SpeedOfSound", speedOfSound).Field("Doppler Factor", doppler);
    stream.Field("Default Speaker Mode", speakerMode).Field("Rolloff Scale", rolloff);
    stream.Field("m_DSPBufferSize", bufferSize);
    return stream;
}

// Defaults are volume 1, speed of sound 347, Doppler 1, speaker mode 2, rolloff 1 and buffer size
// 0; reading new values and writing them back must give the same stream.
TEST_F(AudioManagerTests, SerializedFieldsKeepTheirOrderAndDefaults)
{
    EXPECT_EQ(Testing::FieldNames(Manager()),
              (Testing::FieldNameList {"m_Volume", "m_SpeedOfSound", "Doppler Factor", "Default Speaker Mode",
                                       "Rolloff Scale", "m_DSPBufferSize"}));
    EXPECT_EQ(Testing::WriteFields(Manager()), AudioManagerFields(1.0f, 347.0f, 1.0f, 2, 1.0f, 0).Get());
    ASSERT_TRUE(Testing::ReadFields(Manager(), AudioManagerFields(0.5f, 300.0f, 2.0f, 5, 3.0f, 512).Get()));
    EXPECT_EQ(Testing::WriteFields(Manager()), AudioManagerFields(0.5f, 300.0f, 2.0f, 5, 3.0f, 512).Get());
}

TEST_F(AudioManagerTests, TypeTreeNamesTheFieldTypes)
{
    TypeTreeNode root;
    GenerateTypeTree(Manager(), root);
    std::vector<std::string> types;
    for (const TypeTreeNode& child : root.children)
        types.push_back(child.typeName);
    // The speaker mode field is named SInt32 while the buffer size is named int.
    EXPECT_EQ(types, (std::vector<std::string> {"float", "float", "float", "SInt32", "float", "int"}));
    // Checks only that the first field carries the 0x800 flag bit.
    EXPECT_EQ(root.children.front().metaFlags & 0x800u, 0x800u);
}

// ---- Start-up failures ----

struct StartFailureCase {
    const char* name;
    KitCall failing;
    int32_t drivers;
    int32_t bufferSize;
    const char* prefix;
    int32_t mode;
    bool started;   // whether the start goes on and the system ends up running
};
// Only the speaker mode failure is a warning that lets the start finish. The DSP buffer row sets a
// buffer size of 512 because a zero size never reaches setDSPBufferSize, and the no-driver row
// sets 0 drivers so the manager takes the path where setOutput is called.
const StartFailureCase kStartFailureCases[] = {
    {"create", KitCall::Create, 1, 0, "FMOD failed to initialize ... ", kLogModeError, false},
    {"no driver", KitCall::SetOutput, 0, 0, "FMOD failed to initialize nosound device... ", kLogModeError, false},
    {"capabilities", KitCall::GetDriverCaps, 1, 0, "FMOD failed to get driver capabilities ... ", kLogModeError,
     false},
    {"speaker mode", KitCall::SetSpeakerMode, 1, 0, "FMOD failed to set speaker mode ... ", kLogModeWarning, true},
    {"DSP buffer", KitCall::SetDSPBufferSize, 1, 512, "FMOD failed to set DSP Buffer size ... ", kLogModeError,
     false},
    {"init", KitCall::Init, 1, 0, "FMOD failed to initialize ... ", kLogModeError, false},
    {"stream buffer", KitCall::SetStreamBufferSize, 1, 0, "FMOD failed to initialize ... ", kLogModeError, false},
    {"system callback", KitCall::SetCallback, 1, 0, "FMOD failed to setup system callbacks ... ", kLogModeError,
     false},
    {"rolloff callback", KitCall::SetRolloffCallback, 1, 0, "FMOD failed to setup channel callbacks ... ",
     kLogModeError, false},
    {"master group", KitCall::GetMasterChannelGroup, 1, 0, "FMOD failed to setup channel groups ... ",
     kLogModeError, false},
    {"second group", KitCall::CreateChannelGroup, 1, 0, "FMOD failed to setup channel groups ... ", kLogModeError,
     false},
};

TEST_F(AudioManagerTests, EveryStartFailureIsLoggedWithItsPrefixAndMode)
{
    // Each case starts its own manager, so Kit() refers to that manager's kit; the recorder is
    // made after ReadFields so only reports from the start are counted.
    for (const StartFailureCase& c : kStartFailureCases) {
        SCOPED_TRACE(c.name);
        failing = c.failing;
        // A known failure code lets the message suffix and the last error be compared exactly.
        failure = kErrOutputInit;
        drivers = c.drivers;
        ScopedObject<AudioManager> manager = ScopedObject<AudioManager>::Create();
        ASSERT_TRUE(Testing::ReadFields(*manager.Get(), AudioManagerFields(1.0f, 347.0f, 1.0f, 2, 1.0f,
                                                                            c.bufferSize).Get()));
        ReportRecorder recorder;
        EXPECT_EQ(manager->StartAudioSystem(), c.started);
        ASSERT_EQ(recorder.reports.size(), 1u);
        const ReportRecorder::Report& report = recorder.reports[0];
        EXPECT_EQ(report.message, std::string(c.prefix) + ErrorString(kErrOutputInit));
        EXPECT_EQ(report.mode, c.mode);
        EXPECT_THAT(report.file, testing::EndsWith("Runtime/Audio/AudioManager.cpp"));
        EXPECT_GT(report.line, 0);
        EXPECT_EQ(GetAudioManagerLastError().code, kErrOutputInit);
        EXPECT_EQ(GetAudioManagerLastError().text, ErrorString(kErrOutputInit));
        // A system that was created stays in place even when its start failed.
        EXPECT_EQ(manager->GetSystem() != nullptr, c.failing != KitCall::Create);
    }
}

TEST_F(AudioManagerTests, AFailedStartLeavesEveryOperationSilent)
{
    // Init fails after the system is created, so the manager holds a system that never started.
    failing = KitCall::Init;
    Manager().ActivateAfterLoad(0);
    ASSERT_NE(Manager().GetSystem(), nullptr);   // created, not started
    // None of these calls may fail or report; sound creation answers null with kErrUninitialized.
    Manager().Update();
    Manager().FixedUpdate();
    Manager().SetListenerAttributes(Vector3f::zero, Vector3f::zero, Vector3f::zAxis, Vector3f::yAxis);
    CreateSoundExInfo info {};
    EXPECT_EQ(Manager().CreateKitSound("x", info, 0, false), nullptr);
    EXPECT_EQ(GetAudioManagerLastError().code, kErrUninitialized);
    EXPECT_FALSE(Manager().PlayKitSound(nullptr, false));
}

// ---- Output configuration ----

TEST_F(AudioManagerTests, NoDriverStartsOnTheNoSoundOutput)
{
    // With no drivers the start still succeeds and init is asked for 100 channels.
    drivers = 0;
    EXPECT_TRUE(Manager().StartAudioSystem());
    EXPECT_TRUE(Kit().IsInitialized());
    EXPECT_EQ(Kit().initChannels, 100);
}

struct SpeakerCase {
    int32_t defaultMode;
    int32_t requested;   // the device reports stereo
};
TEST_F(AudioManagerTests, SpeakerModeIsLoweredToTheDeviceButNeverFromSeven)
{
    // The kit reports a stereo device: default 5 is lowered to 2, 7 stays 7, and 1 is not raised
    // to 2. The started speaker mode always reports the serialized default, not the mode requested
    // from the kit.
    for (const SpeakerCase& c : {SpeakerCase {5, 2}, SpeakerCase {7, 7}, SpeakerCase {1, 1}}) {
        SCOPED_TRACE(c.defaultMode);
        ScopedObject<AudioManager> manager = ScopedObject<AudioManager>::Create();
        ASSERT_TRUE(Testing::ReadFields(*manager.Get(),
                                        AudioManagerFields(1.0f, 347.0f, 1.0f, c.defaultMode, 1.0f, 0).Get()));
        EXPECT_TRUE(manager->StartAudioSystem());
        EXPECT_EQ(Kit().requestedSpeakerMode, c.requested);
        EXPECT_EQ(manager->GetStartedSpeakerMode(), c.defaultMode);
    }
}

// A size of 512 is passed to the kit; the second manager's zero size leaves its new kit at 1024,
// which Kit() now refers to.
TEST_F(AudioManagerTests, DSPBufferSizeIsGivenOnlyWhenSet)
{
    ASSERT_TRUE(Testing::ReadFields(Manager(), AudioManagerFields(1.0f, 347.0f, 1.0f, 2, 1.0f, 512).Get()));
    EXPECT_TRUE(Manager().StartAudioSystem());
    EXPECT_EQ(Kit().GetDSPBufferLength(), 512u);
    ScopedObject<AudioManager> defaults = ScopedObject<AudioManager>::Create();
    EXPECT_TRUE(defaults->StartAudioSystem());
    EXPECT_EQ(Kit().GetDSPBufferLength(), 1024u);   // the kit's own default
}

TEST_F(AudioManagerTests, SessionDataSaysAmbientAndMixWithOthersWithoutTheMusicOverride)
{
    EXPECT_TRUE(Manager().StartAudioSystem());
    int32_t category = 0;
    // The first four bytes are read as one 32-bit value through memcpy rather than a pointer cast.
    std::memcpy(&category, Kit().session, 4);
    EXPECT_EQ(category, 1);
    EXPECT_EQ(Kit().session[4], 0);
    EXPECT_EQ(Kit().session[5], 1);
}

// ---- Activation and settings ----

TEST_F(AudioManagerTests, SecondActivationReappliesSettingsWithoutARestart)
{
    // The first activation starts the kit, so init runs once.
    Manager().ActivateAfterLoad(0);
    EXPECT_EQ(Kit().initCalls, 1);
    Manager().SetVolume(0.25f);
    // The second activation must not call init again, yet the new volume 0.25 still reaches the
    // master channel group.
    Manager().ActivateAfterLoad(0);
    EXPECT_EQ(Kit().initCalls, 1);
    float volume = 0.0f;
    Manager().GetMasterGroup()->getVolume(&volume);
    EXPECT_EQ(volume, 0.25f);
}

TEST_F(AudioManagerTests, ChangedSpeakerModeRestartsTheSystem)
{
    Manager().ActivateAfterLoad(0);
    // Speaker mode changes from 2 to 1, which forces a second init and a new started mode.
    ASSERT_TRUE(Testing::ReadFields(Manager(), AudioManagerFields(1.0f, 347.0f, 1.0f, 1, 1.0f, 0).Get()));
    Manager().ActivateAfterLoad(0);
    EXPECT_EQ(Kit().initCalls, 2);
    EXPECT_EQ(Manager().GetStartedSpeakerMode(), 1);
}

struct SettingCase {
    const char* name;
    float volume;
    float doppler;
    float rolloff;
    float expectedVolume;
    float expectedDoppler;
    float expectedRolloff;
    size_t warnings;
};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Worked cases: volume 3 becomes 1 and -1 becomes 0, a NaN volume becomes 1, and an infinite
// Doppler and a NaN rolloff each become 1. Every replaced value adds one warning, so the last row
// expects two.
const SettingCase kSettingCases[] = {
    {"in range", 0.5f, 2.0f, 0.5f, 0.5f, 2.0f, 0.5f, 0},
    {"loud volume", 3.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1},
    {"negative volume", -1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1},
    {"NaN volume", kNaN, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1},
    {"infinite Doppler and NaN rolloff", 1.0f, kInfinity, kNaN, 1.0f, 1.0f, 1.0f, 2},
};

// The corrected volume must be both what the getter returns and what reaches the master channel
// group.
TEST_F(AudioManagerTests, SettingsFromAFileAreCheckedBeforeUse)
{
    for (const SettingCase& c : kSettingCases) {
        SCOPED_TRACE(c.name);
        ScopedObject<AudioManager> manager = ScopedObject<AudioManager>::Create();
        ASSERT_TRUE(Testing::ReadFields(*manager.Get(),
                                        AudioManagerFields(c.volume, 347.0f, c.doppler, 2, c.rolloff, 0).Get()));
        ReportRecorder recorder;
        manager->ActivateAfterLoad(0);
        EXPECT_EQ(recorder.reports.size(), c.warnings);
        for (const ReportRecorder::Report& report : recorder.reports)
            EXPECT_EQ(report.mode, kLogModeWarning);
        EXPECT_EQ(manager->GetVolume(), c.expectedVolume);
        EXPECT_EQ(manager->GetDopplerFactor(), c.expectedDoppler);
        EXPECT_EQ(manager->GetRolloffScale(), c.expectedRolloff);
        float applied = -1.0f;
        manager->GetMasterGroup()->getVolume(&applied);
        EXPECT_EQ(applied, c.expectedVolume);
    }
}

// ---- Sources: delayed starts, pause and resume ----

// A source with a voice of a constant sound; records what the manager asks.
class FakeSource : public AudioSourceEntry {
public:
    FakeSource(AudioManager& manager, Sound* sound) : m_Manager(manager), m_Sound(sound) {}

    // As a script's play with a delay: a new paused voice, waiting for the next frame update.
    void Request(uint64_t delay)
    {
        // The voice starts paused and the pause mark is cleared, so the source counts as playing
        // while the manager holds it pending.
        m_MainChannel = m_Manager.PlayKitSound(m_Sound, true);
        m_PausedMark = false;
        m_Manager.ScheduleSource(*this, delay);
    }
    // A voice whose getPaused fails, such as a stopped one, is not playing; a paused voice still
    // counts as playing unless this source paused it itself.
    bool IsPlaying() override
    {
        bool paused = false;
        if (m_MainChannel.getPaused(&paused) != kOK)
            return false;
        return !m_PausedMark || !paused;
    }
    void Pause() override
    {
        // Setting the mark makes IsPlaying false from now on, which is how the manager's resume
        // tells which sources it paused.
        m_PausedMark = true;
        m_MainChannel.setPaused(true);
        ++pauses;
    }
    // The delay is ignored: resuming unpauses at once and puts the source back on the manager's
    // active list.
    void Play(uint64_t delay) override
    {
        ++plays;
        m_MainChannel.setPaused(false);
        m_Manager.AddSource(*this);
    }

    int pauses = 0;
    int plays = 0;

private:
    AudioManager& m_Manager;
    Sound* m_Sound;
};

Sound* MakeConstantSound(AudioManager& manager, std::vector<uint8_t>& bytes, uint32_t frames)
{
    // Frames of 0.5 give non-zero samples, and the sound is set to loop so it keeps sounding
    // however long the sink runs.
    bytes = Testing::MakeWavBytes(std::vector<float>(frames, 0.5f), 1, 44100);
    CreateSoundExInfo info {};
    info.length = static_cast<uint32_t>(bytes.size());
    Sound* sound = manager.CreateKitSound(reinterpret_cast<const char*>(bytes.data()), info, kModeOpenMemory, false);
    if (sound != nullptr)
        sound->setMode(kModeLoopNormal);
    return sound;
}

// Returns the frame of the first non-zero sample, counting two samples per frame, or -1 when
// everything is silent.
int64_t FirstSoundingFrame(WavSink& sink)
{
    const std::vector<int16_t> samples = sink.GetSamples();
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0)
            return static_cast<int64_t>(i / 2);
    return -1;
}

TEST_F(AudioManagerTests, DelayedSourceStartsExactlyOneDelayAfterTheClockReadOfTheNextUpdate)
{
    Manager().ActivateAfterLoad(0);
    std::vector<uint8_t> bytes;
    FakeSource source(Manager(), MakeConstantSound(Manager(), bytes, 1000));
    // Trace: the clock is at 1234 when the request is made, the update reads 1334, so the sound
    // must start at 1334 + 44100 = 45434; advancing 50000 frames reaches that point.
    Sink().Advance(1234);
    source.Request(44100);
    EXPECT_EQ(Manager().CountPendingSources(), 1u);
    Sink().Advance(100);   // the request waits for the frame update
    Manager().Update();    // reads the clock: 1334
    EXPECT_EQ(Manager().CountPendingSources(), 0u);
    EXPECT_EQ(Manager().CountActiveSources(), 1u);
    Sink().Advance(50000);
    EXPECT_EQ(FirstSoundingFrame(Sink()), 1334 + 44100);
}

TEST_F(AudioManagerTests, UndelayedSourceStartsWhenTheUpdateUnpausesIt)
{
    Manager().ActivateAfterLoad(0);
    std::vector<uint8_t> bytes;
    FakeSource source(Manager(), MakeConstantSound(Manager(), bytes, 1000));
    // The request is made at frame 0, but sound begins at frame 500, where the update ran, not
    // where the request was made.
    source.Request(0);
    Sink().Advance(500);
    Manager().Update();
    Sink().Advance(10);
    EXPECT_EQ(FirstSoundingFrame(Sink()), 500);
}

TEST_F(AudioManagerTests, PauseThenResumeRestoresExactlyThePlayingSources)
{
    Manager().ActivateAfterLoad(0);
    std::vector<uint8_t> bytes;
    Sound* sound = MakeConstantSound(Manager(), bytes, 1000);
    FakeSource playingA(Manager(), sound);
    FakeSource silent(Manager(), sound);
    FakeSource playingB(Manager(), sound);
    playingA.Request(0);
    silent.Request(0);
    playingB.Request(0);
    Manager().Update();
    // Stopping makes getPaused fail, so this source counts as not playing and is neither paused
    // nor resumed.
    silent.m_MainChannel.stop();   // ended: not playing

    Manager().SetPause(true);
    EXPECT_EQ(playingA.pauses, 1);
    EXPECT_EQ(playingB.pauses, 1);
    EXPECT_EQ(silent.pauses, 0);
    EXPECT_EQ(Manager().CountPausedSources(), 2u);
    // Paused sources leave the active list, so only the stopped one stays there.
    EXPECT_EQ(Manager().CountActiveSources(), 1u);   // the silent one stays
    // The two paused sources are no longer active, so a second pause finds nothing more to pause.
    Manager().SetPause(true);                        // pausing twice pauses nothing more
    EXPECT_EQ(playingA.pauses, 1);

    Manager().SetPause(false);
    EXPECT_EQ(playingA.plays, 1);
    EXPECT_EQ(playingB.plays, 1);
    EXPECT_EQ(silent.plays, 0);
    EXPECT_EQ(Manager().CountPausedSources(), 0u);
    // Play re-adds each resumed source, bringing the active list back to all three.
    EXPECT_EQ(Manager().CountActiveSources(), 3u);
    bool paused = true;
    EXPECT_EQ(playingA.m_MainChannel.getPaused(&paused), kOK);
    EXPECT_FALSE(paused);
}

TEST_F(AudioManagerTests, RemovedSourceLeavesEveryList)
{
    Manager().ActivateAfterLoad(0);
    std::vector<uint8_t> bytes;
    FakeSource source(Manager(), MakeConstantSound(Manager(), bytes, 1000));
    // A delay of 10 keeps the source pending until an update, so removal is checked on the pending
    // list first, then on the active list.
    source.Request(10);
    Manager().RemoveSource(source);
    EXPECT_EQ(Manager().CountPendingSources(), 0u);
    Manager().AddSource(source);
    Manager().RemoveSource(source);
    EXPECT_EQ(Manager().CountActiveSources(), 0u);
}

// ---- Listeners ----

TEST_F(AudioManagerTests, ListenerIsTheMostRecentlyAddedOne)
{
    // Listeners act as a stack: the latest one added is current, and removing it brings back the
    // one before.
    AudioListenerEntry first;
    AudioListenerEntry second;
    EXPECT_EQ(Manager().GetListener(), nullptr);
    Manager().AddListener(first);
    Manager().AddListener(second);
    EXPECT_EQ(Manager().GetListener(), &second);
    Manager().RemoveListener(second);
    EXPECT_EQ(Manager().GetListener(), &first);
}

// ---- Sound creation ----

TEST_F(AudioManagerTests, UnsupportedFormatIsTriedOnceMoreAsMpeg)
{
    Manager().ActivateAfterLoad(0);
    // Sixteen bytes that do not form a WAV sound, so the first attempt fails on format.
    const uint8_t notAWave[16] = {0xff, 0xfb, 0x90};
    CreateSoundExInfo info {};
    info.length = sizeof(notAWave);
    info.suggestedSoundType = kSoundTypeWav;
    EXPECT_EQ(Manager().CreateKitSound(reinterpret_cast<const char*>(notAWave), info, kModeOpenMemory, false),
              nullptr);
    // Two attempts are recorded: the suggested WAV type first, then one retry as MPEG; the error
    // stored is the format error.
    EXPECT_EQ(Kit().suggestedTypes, (std::vector<int32_t> {kSoundTypeWav, kSoundTypeMpeg}));
    EXPECT_EQ(GetAudioManagerLastError().code, kErrFormat);
    EXPECT_EQ(GetAudioManagerLastError().text, ErrorString(kErrFormat));
}

TEST_F(AudioManagerTests, StreamsAskForThePlatformDecoderInsteadOfMpeg)
{
    Manager().ActivateAfterLoad(0);
    CreateSoundExInfo info {};
    info.suggestedSoundType = kSoundTypeMpeg;
    // The suggested MPEG type is replaced for a stream, and the missing file then sets the
    // not-found error.
    Manager().CreateKitSound("/no/such/file", info, kModeCreateStream, true);
    ASSERT_FALSE(Kit().suggestedTypes.empty());
    EXPECT_EQ(Kit().suggestedTypes[0], kSoundTypePlatformDecoder);
    EXPECT_EQ(GetAudioManagerLastError().code, kErrFileNotFound);
}

TEST_F(AudioManagerTests, LastErrorIsKeptPerThread)
{
    Manager().ActivateAfterLoad(0);
    CreateSoundExInfo info {};
    Manager().CreateKitSound("/no/such/file", info, 0, false);
    ASSERT_EQ(GetAudioManagerLastError().code, kErrFileNotFound);
    Result loadingThreadError = kOK;
    // The loading thread's format error must not overwrite the main thread's not-found error.
    std::thread loading([&] {
        const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        CreateSoundExInfo junkInfo {};
        junkInfo.length = sizeof(junk);
        Manager().CreateKitSound(reinterpret_cast<const char*>(junk), junkInfo, kModeOpenMemory, false);
        loadingThreadError = GetAudioManagerLastError().code;
    });
    loading.join();
    EXPECT_EQ(loadingThreadError, kErrFormat);
    EXPECT_EQ(GetAudioManagerLastError().code, kErrFileNotFound);
}

TEST_F(AudioManagerTests, CreatedSoundsDoNotLoop)
{
    Manager().ActivateAfterLoad(0);
    const std::vector<uint8_t> bytes = Testing::MakeWavBytes({0.5f, 0.5f}, 1, 44100);
    CreateSoundExInfo info {};
    info.length = static_cast<uint32_t>(bytes.size());
    Sound* sound = Manager().CreateKitSound(reinterpret_cast<const char*>(bytes.data()), info,
                                            kModeOpenMemory | kModeLoopNormal, false);
    ASSERT_NE(sound, nullptr);
    uint32_t mode = 0;
    sound->getMode(&mode);
    // Looping was asked for, but the sound ends up with the loop-off bit and without the
    // loop-normal bit.
    EXPECT_EQ(mode & (kModeLoopOff | kModeLoopNormal), kModeLoopOff);
    // Turning the loop off keeps the other bits the sound was made with.
    EXPECT_EQ(mode & ~(kModeLoopOff | kModeLoopNormal), kModeOpenMemory);
}

TEST_F(AudioManagerTests, CreatedSoundsKeepTheirCustomRolloffAnd3D)
{
    Manager().ActivateAfterLoad(0);
    const std::vector<uint8_t> bytes = Testing::MakeWavBytes({0.5f, 0.5f}, 1, 44100);
    CreateSoundExInfo info {};
    info.length = static_cast<uint32_t>(bytes.size());
    // The 3D and custom rolloff bits survive; only the loop bits are swapped.
    const uint32_t created = kModeOpenMemory | kModeLoopNormal | kMode3D | kMode3DCustomRolloff;
    Sound* sound = Manager().CreateKitSound(reinterpret_cast<const char*>(bytes.data()), info, created, false);
    ASSERT_NE(sound, nullptr);
    uint32_t mode = 0;
    sound->getMode(&mode);
    EXPECT_EQ(mode, kModeOpenMemory | kModeLoopOff | kMode3D | kMode3DCustomRolloff);
}

// ---- Device-list callback ----

TEST_F(AudioManagerTests, DeviceListChangeSelectsDriverZeroWhenAnyIsLeft)
{
    Manager().ActivateAfterLoad(0);
    // A callback type other than the device-list change selects no driver and still answers kOK.
    EXPECT_EQ(AudioDeviceListCallback(&Kit(), 5, nullptr, nullptr), kOK);
    EXPECT_EQ(Kit().selectedDriver, -1);
    EXPECT_EQ(AudioDeviceListCallback(&Kit(), kSystemCallbackDeviceListChanged, nullptr, nullptr), kOK);
    EXPECT_EQ(Kit().selectedDriver, 0);
}

TEST_F(AudioManagerTests, DeviceListChangeWithoutDriversDoesNothing)
{
    // With no drivers left the callback answers kOK without calling setDriver.
    drivers = 0;
    Manager().ActivateAfterLoad(0);
    EXPECT_EQ(AudioDeviceListCallback(&Kit(), kSystemCallbackDeviceListChanged, nullptr, nullptr), kOK);
    EXPECT_EQ(Kit().selectedDriver, -1);
}

TEST_F(AudioManagerTests, FailedDriverSelectionIsLogged)
{
    failing = KitCall::SetDriver;
    Manager().ActivateAfterLoad(0);
    ReportRecorder recorder;
    // The failed selection's result is returned from the callback and logged once, as an error
    // from the callbacks file.
    EXPECT_EQ(AudioDeviceListCallback(&Kit(), kSystemCallbackDeviceListChanged, nullptr, nullptr), failure);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].message,
              std::string("FMOD failed to initialize default device...(") + ErrorString(failure) + ")");
    EXPECT_THAT(recorder.reports[0].file, testing::EndsWith("Runtime/Audio/AudioManager.Callbacks.cpp"));
    EXPECT_EQ(recorder.reports[0].mode, kLogModeError);
}

// ---- Velocity update mode ----

TEST_F(AudioManagerTests, VelocityUpdateModeIsPerFrameWithoutARigidbody)
{
    // A bare game object, with no other components added, gets the dynamic velocity update mode.
    ScopedObject<GameObject> gameObject = ScopedObject<GameObject>::Create();
    EXPECT_EQ(AudioManager::GetVelocityUpdateMode(*gameObject.Get()), kVelocityUpdateModeDynamic);
}

} // namespace
} // namespace Velto
