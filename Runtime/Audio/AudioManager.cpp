/*
 * Owns the kit system for the whole audio layer and drives it. StartAudioSystem creates the system
 * through the installed factory or the software one, and ConfigureOutput then picks the output and
 * speaker mode and initializes it, after which the callbacks and groups are set. StopAudioSystem
 * releases every source, listener filter, zone reverb, group and clip sound before closing the
 * system, and RestartAudioSystem runs stop and start, then rebuilds the clips, filters and zones.
 * Each frame, Update moves pending sources onto the active list under the DSP lock, timing their
 * delays on the mix clock, then updates listeners, sources and zones before the kit's own update.
 * A failed kit call is recorded per thread for GetAudioManagerLastError.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioSink.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Velto {

namespace {

using namespace AudioKit;

// The voice count passed to the kit's init.
constexpr int32_t kKitChannels = 100;
// Stream buffer size, counted in raw bytes because of the unit passed beside it.
constexpr uint32_t kStreamBufferBytes = 64000;
constexpr TransferMetaFlags kVolumeMetaFlags = 0x800;

// One record per thread, so a sound failing on the loading thread does not overwrite the main
// thread's last error.
thread_local AudioManagerLastError t_LastError;

AudioKitFactory& InstalledFactory()
{
    // Constructed empty on first use; it stays empty until SetAudioKitFactory installs a factory.
    static AudioKitFactory factory;
    return factory;
}

void RecordError(Result result)
{
    t_LastError.code = result;
    t_LastError.text = ErrorString(result);
}

// Records a failed checked kit call and logs the prefix with the kit's text.
void LogKitFailure(Result result, const char* prefix, int32_t mode, int32_t line)
{
    RecordError(result);
    // The message goes out under this file's name but with the caller's line and log mode.
    LogMessageString(std::string(prefix) + t_LastError.text, 0, __FILE__, line, mode, 0);
}

// A checked call: on failure it is logged as an error at this line and the
// calling step answers false.
#define VELTO_CHECK_KIT(call, prefix)                                          \
    do {                                                                       \
        const ::Velto::AudioKit::Result checkedResult = (call);               \
        if (checkedResult != ::Velto::AudioKit::kOK) {                         \
            LogKitFailure(checkedResult, (prefix), kLogModeError, __LINE__);   \
            return false;                                                      \
        }                                                                      \
    } while (0)

// The kit's platform data for its output session: category, force-speaker
// byte, mix-with-others byte.
struct SessionData {
    int32_t category;
    uint8_t forceSpeaker;
    uint8_t mixWithOthers;
    uint8_t padding[2];
};
// The struct is handed to init by pointer as raw platform data, so its layout must stay at exactly
// these 8 bytes.
static_assert(sizeof(SessionData) == 8);

SessionData MakeSessionData()
{
    const bool overrideMusic = GetPlatformFacts().AudioOverridesOtherMusic();
    // When the platform overrides other music, this gives category 2 with mix-with-others 0;
    // otherwise it gives category 1 with mix-with-others 1. Force-speaker is always 0.
    return SessionData {overrideMusic ? 2 : 1, 0, static_cast<uint8_t>(overrideMusic ? 0 : 1), {0, 0}};
}

// Every loaded object of the class, in no particular order.
template<class T>
std::vector<T*> FindLoadedObjects()
{
    std::vector<Object*> objects;
    FindObjectsOfClass(T::kClassID, &objects, false);
    std::vector<T*> result;
    // The cast gives null for objects that are not a T, so those are dropped.
    for (Object* object : objects)
        if (T* typed = DynamicObjectCast<T>(object))
            result.push_back(typed);
    return result;
}

// Only NaN and infinities count as bad: such a value is replaced by the fallback, with a warning,
// and the function answers true. A finite value, even one out of range, is left as it is.
bool IsBadSetting(float& value, float fallback, const char* name)
{
    if (std::isfinite(value))
        return false;
    VELTO_WARNING("AudioManager: %s is not a finite number; using %g", name, fallback);
    value = fallback;
    return true;
}

} // namespace

const AudioManagerLastError& GetAudioManagerLastError()
{
    return t_LastError;
}

// ---- Kit factory ----

void SetAudioKitFactory(AudioKitFactory factory)
{
    // Takes effect only when a system is next created, which happens only while m_System is null.
    InstalledFactory() = std::move(factory);
}

Result CreateAudioKitSystem(std::unique_ptr<System>& outSystem)
{
    // An installed factory decides both the system and the result code. Without one, the software
    // system is used and the result is always kOK.
    if (InstalledFactory())
        return InstalledFactory()(outSystem);
    outSystem = std::make_unique<SoftwareSystem>(nullptr);
    return kOK;
}

// ---- Class ----

VELTO_IMPLEMENT_OBJECT_CLASS(AudioManager, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(AudioManager)

AudioManager::AudioManager(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioManager::~AudioManager()
{
    // Stopping needs the live system, so it runs before the reset. The lists are emptied last; the
    // manager owns none of their entries.
    StopAudioSystem();
    m_System.reset();
    m_ActiveSources.ClearList();
    m_PausedSources.ClearList();
    m_Listeners.ClearList();
    m_PendingSources.ClearList();
    m_ReverbZones.ClearList();
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kVolumeMetaFlags);
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.TransferSInt32(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
}

AudioManager* GetAudioManager()
{
    // Null when the slot is empty or holds something that is not an AudioManager.
    return DynamicObjectCast<AudioManager>(GetManagerByIndex(kAudioManagerSlot));
}

void RegisterAudioClasses()
{
    AudioManager::DeclareClass();
    AudioBehaviour::DeclareClass();
    AudioListener::DeclareClass();
    AudioSource::DeclareClass();
    AudioClip::DeclareClass();
}

// ---- Start, stop, restart ----

bool AudioManager::StartAudioSystem()
{
    Debug_SetLevel(0);
    // After StopAudioSystem the system is only closed, not destroyed, so a restart initializes the
    // same object again.
    if (m_System == nullptr) {
        std::unique_ptr<System> system;
        const Result created = CreateAudioKitSystem(system);
        // A factory may answer kOK yet give no system; kErrInternal then stands in as the recorded
        // failure.
        if (created != kOK || system == nullptr) {
            LogKitFailure(created != kOK ? created : kErrInternal, "FMOD failed to initialize ... ", kLogModeError,
                          __LINE__);
            return false;
        }
        m_System = std::move(system);
    }
    // Output, speaker mode and DSP buffer are set and the system is initialized before the stream
    // buffer, callbacks and groups are set.
    if (!ConfigureOutput())
        return false;
    VELTO_CHECK_KIT(m_System->setStreamBufferSize(kStreamBufferBytes, kTimeUnitRawBytes),
                    "FMOD failed to initialize ... ");
    VELTO_CHECK_KIT(m_System->setCallback(&AudioDeviceListCallback), "FMOD failed to setup system callbacks ... ");
    VELTO_CHECK_KIT(m_System->set3DRolloffCallback(&AudioSourceRolloffCallback),
                    "FMOD failed to setup channel callbacks ... ");
    VELTO_CHECK_KIT(m_System->getMasterChannelGroup(&m_MasterGroup), "FMOD failed to setup channel groups ... ");
    VELTO_CHECK_KIT(m_System->createChannelGroup(nullptr, &m_SecondGroup), "FMOD failed to setup channel groups ... ");
    m_SecondGroup->setVolume(1.0f);
    // This stores the requested default, not the possibly lowered mode that ConfigureOutput
    // stored. As a result, ActivateAfterLoad restarts only when the serialized default changes.
    m_StartedSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

bool AudioManager::ConfigureOutput()
{
    int32_t drivers = 0;
    // The count's result is ignored. A failed query leaves drivers at 0 and selects the no-sound
    // output, so init can still succeed without a device.
    m_System->getNumDrivers(&drivers);
    if (drivers == 0)
        VELTO_CHECK_KIT(m_System->setOutput(kOutputNoSound), "FMOD failed to initialize nosound device... ");
    int32_t driver = 0;
    m_System->getDriver(&driver);
    uint32_t caps = 0;
    VELTO_CHECK_KIT(m_System->getDriverCaps(driver, &caps, nullptr, nullptr, &m_DeviceSpeakerMode),
                    "FMOD failed to get driver capabilities ... ");
    int32_t speakerMode = m_DefaultSpeakerMode;
    // A requested mode above the device's is lowered to the device's mode. For example, a default
    // of 5 on a device reporting 2 starts in mode 2. Mode 7 is kept as requested.
    if (m_DeviceSpeakerMode < speakerMode && speakerMode != 7)
        speakerMode = m_DeviceSpeakerMode;
    m_StartedSpeakerMode = speakerMode;
    const Result speakerResult = m_System->setSpeakerMode(speakerMode);
    // A rejected speaker mode only logs a warning, and the start goes on.
    if (speakerResult != kOK)
        LogKitFailure(speakerResult, "FMOD failed to set speaker mode ... ", kLogModeWarning, __LINE__);
    SessionData session = MakeSessionData();
    // A size of 0 leaves the kit's own buffer size untouched.
    if (m_DSPBufferSize != 0)
        VELTO_CHECK_KIT(m_System->setDSPBufferSize(static_cast<uint32_t>(m_DSPBufferSize), 4),
                        "FMOD failed to set DSP Buffer size ... ");
    VELTO_CHECK_KIT(m_System->init(kKitChannels, 0, &session), "FMOD failed to initialize ... ");
    return true;
}

void AudioManager::StopAudioSystem()
{
    // Without a system there is nothing to release. A second stop finds the groups already null
    // and skips them.
    if (m_System == nullptr)
        return;
    // Every loaded source, also those in no list: any of them may hold groups.
    for (AudioSource* source : FindLoadedObjects<AudioSource>())
        source->ReleaseAudioResources();
    for (AudioListener* listener : FindLoadedObjects<AudioListener>())
        listener->ReleaseFilters();
    // Only registered zones are cleaned here, unlike sources and listeners, which are found among
    // all loaded objects.
    for (SafeListIterator<AudioReverbZone> it(m_ReverbZones); it.Next();)
        it.Current().GetOwner()->Cleanup();
    if (m_SecondGroup != nullptr)
        m_SecondGroup->release();
    if (m_MasterGroup != nullptr)
        m_MasterGroup->release();
    // Cleared so the next start fetches fresh groups and later stops skip the release.
    m_SecondGroup = nullptr;
    m_MasterGroup = nullptr;
    for (AudioClip* clip : FindLoadedObjects<AudioClip>())
        clip->ReleaseSounds();
    // The system is closed but kept, so StartAudioSystem reuses it.
    m_System->close();
}

void AudioManager::RestartAudioSystem()
{
    StopAudioSystem();
    StartAudioSystem();
    // The clips reload their sounds, the listeners route their filters into the new master group,
    // and each zone's Init creates a new reverb, because Cleanup nulled the old one.
    for (AudioClip* clip : FindLoadedObjects<AudioClip>())
        clip->ReloadSound();
    for (SafeListIterator<AudioListenerEntry> it(m_Listeners); it.Next();)
        it.Current().GetOwner()->ApplyFilters();
    for (SafeListIterator<AudioReverbZone> it(m_ReverbZones); it.Next();)
        it.Current().GetOwner()->Init();
}

// ---- Activation ----

void AudioManager::CheckSettings()
{
    // Non-finite values return to their defaults first. For example, a NaN volume becomes 1 and an
    // infinite speed of sound becomes 347.
    IsBadSetting(m_Volume, 1.0f, "m_Volume");
    IsBadSetting(m_DopplerFactor, 1.0f, "Doppler Factor");
    IsBadSetting(m_RolloffScale, 1.0f, "Rolloff Scale");
    IsBadSetting(m_SpeedOfSound, 347.0f, "m_SpeedOfSound");
    // This runs after the finiteness check, so the clamp never sees NaN. For example, 1.5 is
    // clamped to 1 and -0.2 to 0, each with a warning.
    if (m_Volume < 0.0f || m_Volume > 1.0f) {
        VELTO_WARNING("AudioManager: m_Volume %g is outside [0, 1]; clamped", m_Volume);
        m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    }
}

void AudioManager::ActivateAfterLoad(int loadMode)
{
    // The base class activates first, then the loaded settings are checked.
    Super::ActivateAfterLoad(loadMode);
    CheckSettings();
    // Only a failed creation leaves m_System null. If a later step of the start fails, the system
    // is kept and the settings are still applied below.
    if (m_System == nullptr) {
        StartAudioSystem();
        if (m_System == nullptr)
            return;
    }
    // This happens when a load changed the serialized speaker mode since the last start, for
    // example from 2 to 5.
    if (m_StartedSpeakerMode != m_DefaultSpeakerMode) {
        RestartAudioSystem();
        if (m_System == nullptr)
            return;
    }
    ApplySettings();
}

void AudioManager::ApplySettings()
{
    m_AppliedVolume = m_Volume;
    // The master group is fetched again before its volume is set; if the fetch fails, only the 3D
    // settings are applied.
    if (m_System->getMasterChannelGroup(&m_MasterGroup) == kOK && m_MasterGroup != nullptr)
        m_MasterGroup->setVolume(m_AppliedVolume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::SetVolume(float volume)
{
    // A non-finite value keeps the current volume; otherwise the value is clamped, so 2.0 gives 1
    // and -0.5 gives 0. Without a system, the value waits for activation to be applied.
    m_Volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : m_Volume;
    if (m_System != nullptr)
        ApplySettings();
}

// ---- Player loop ----

void AudioManager::UpdateSources(void (AudioSourceEntry::*update)(const AudioSourcePass&))
{
    // A source's update changes neither the listener nor the time step.
    AudioSourcePass pass = MakeSourcePass();
    // One pass serves every source of the step, and the batch collects their 3D settings.
    pass.batch = &m_3DBatch;
    // One hold of the DSP lock for all the sources' voice settings, which
    // reach the kit in one call: the mixer sees every voice of one step
    // moved together.
    m_System->lockDSP();
    for (SafeListIterator<AudioSourceEntry> it(m_ActiveSources); it.Next();)
        (it.Current().GetOwner()->*update)(pass);
    // The collected settings go to the kit in one call while the lock is still held.
    AudioSource::Apply3DBatch(m_3DBatch, pass);
    m_System->unlockDSP();
}

void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    // The pending sources start under one lock, all relative to the same clock reading.
    m_System->lockDSP();
    uint32_t clockHi = 0;
    uint32_t clockLo = 0;
    m_System->getDSPClock(&clockHi, &clockLo);
    // The clock is joined from its two halves; for example, hi 1 and lo 5 give 2^32 + 5.
    const uint64_t clock = (static_cast<uint64_t>(clockHi) << 32) | clockLo;
    for (ListNode<AudioSourceEntry>* node = m_PendingSources.First(); node != nullptr;) {
        ListNode<AudioSourceEntry>* const next = m_PendingSources.Next(node);
        AudioSourceEntry& source = *node->GetOwner();
        // A delay of 0 sets no start time. Otherwise the sum is split back into halves: clock
        // 0xFFFFFFF0 plus delay 0x20 gives 0x100000010, which is hi 1 and lo 0x10.
        if (source.m_Delay != 0) {
            const uint64_t start = clock + source.m_Delay;
            source.m_MainChannel.setDelay(kDelayDSPClockStart, static_cast<uint32_t>(start >> 32),
                                          static_cast<uint32_t>(start));
        }
        // The voice takes its paused state from the source's mark only now, after its start time
        // is set.
        source.m_MainChannel.setPaused(source.m_PausedMark);
        m_ActiveSources.PushBack(source.m_ActiveNode);
        node = next;
    }
    m_System->unlockDSP();
    // The pending list is emptied only after the walk, outside the lock.
    m_PendingSources.ClearList();

    // Listeners update first, so the source pass built next reads this frame's listener position.
    for (SafeListIterator<AudioListenerEntry> it(m_Listeners); it.Next();)
        it.Current().GetOwner()->Update();
    // The sources' voices moved from here on keep their rolloff through the
    // system update below (nothing between changes what it reads).
    m_System->begin3DStep();
    UpdateSources(&AudioSourceEntry::Update);
    for (SafeListIterator<AudioReverbZone> it(m_ReverbZones); it.Next();)
        it.Current().GetOwner()->Update();
    // The kit's update runs last, after every listener, source and zone has set its 3D values.
    m_System->update();
}

// In a fixed step only the listeners and sources update. Pending starts, zones and the kit's
// update wait for Update.
void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    for (SafeListIterator<AudioListenerEntry> it(m_Listeners); it.Next();)
        it.Current().GetOwner()->FixedUpdate();
    UpdateSources(&AudioSourceEntry::FixedUpdate);
}

void AudioManager::SetPause(bool pause)
{
    if (pause) {
        for (ListNode<AudioSourceEntry>* node = m_ActiveSources.First(); node != nullptr;) {
            // The next node is read first, because the current node may be moved to the paused
            // list below.
            ListNode<AudioSourceEntry>* const next = m_ActiveSources.Next(node);
            AudioSourceEntry& source = *node->GetOwner();
            // Sources that are neither playing nor holding one-shots stay on the active list.
            if (source.IsPlaying()) {
                source.Pause();
                m_PausedSources.PushBack(source.m_ActiveNode);
            } else if (source.PauseOneShots()) {
                // A source without a main voice: its one-shots pause with the player too.
                source.m_OneShotsOnlyPaused = true;
                m_PausedSources.PushBack(source.m_ActiveNode);
            }
            node = next;
        }
        return;
    }
    for (ListNode<AudioSourceEntry>* node = m_PausedSources.First(); node != nullptr;) {
        ListNode<AudioSourceEntry>* const next = m_PausedSources.Next(node);
        AudioSourceEntry& source = *node->GetOwner();
        // The flag set at pause time tells the two kinds of paused source apart.
        if (source.m_OneShotsOnlyPaused) {
            // Resuming through Play would start the main clip as well.
            source.m_OneShotsOnlyPaused = false;
            source.ResumeOneShots();
            m_ActiveSources.PushBack(source.m_ActiveNode);
        } else {
            source.Play(0);
        }
        node = next;
    }
}

// ---- Lists ----

void AudioManager::AddSource(AudioSourceEntry& source)
{
    m_ActiveSources.PushBack(source.m_ActiveNode);
}

// The delay counts from the DSP clock read at the next Update, not from this call.
void AudioManager::ScheduleSource(AudioSourceEntry& source, uint64_t delay)
{
    source.m_ActiveNode.Unlink();
    source.m_Delay = delay;
    m_PendingSources.PushBack(source.m_PendingNode);
}

void AudioManager::RemoveSource(AudioSourceEntry& source)
{
    source.m_PendingNode.Unlink();
    // The paused list links m_ActiveNode too, so this also takes a paused source off that list.
    source.m_ActiveNode.Unlink();
}

void AudioManager::AddListener(AudioListenerEntry& listener)
{
    m_Listeners.PushBack(listener.m_Node);
}

void AudioManager::RemoveListener(AudioListenerEntry& listener)
{
    listener.m_Node.Unlink();
}

AudioListenerEntry* AudioManager::GetListener() const
{
    // When several listeners are registered, the most recently added one is heard.
    const ListNode<AudioListenerEntry>* last = m_Listeners.Last();
    return last != nullptr ? last->GetOwner() : nullptr;
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                         const Vector3f& up)
{
    // Only kit listener 0 is set, and calls made before the system exists are dropped.
    if (m_System != nullptr)
        m_System->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    m_ReverbZones.PushBack(zone.m_Node);
}

void AudioManager::RemoveReverbZone(AudioReverbZone& zone)
{
    zone.m_Node.Unlink();
    // Removal also releases the zone's reverb, so a zone re-added later needs Init again.
    zone.Cleanup();
}

AudioSourcePass AudioManager::MakeSourcePass()
{
    AudioSourcePass pass;
    const AudioManager* manager = GetAudioManager();
    // This reads the manager in its slot, not this instance. With no manager there is no listener
    // position and the rolloff scale is 1; with no time manager the inverse step is 0.
    const AudioListenerEntry* listener = manager != nullptr ? manager->GetListener() : nullptr;
    pass.listenerPosition = listener != nullptr ? listener->GetListenerPosition() : nullptr;
    pass.rolloffScale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    const TimeManager* time = GetTimeManager();
    pass.invDeltaTime = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    return pass;
}

AudioVelocityUpdateMode AudioManager::GetVelocityUpdateMode(GameObject& gameObject)
{
    // A rigidbody on the object or on any ancestor gives fixed-step velocity. For example, a child
    // of a rigidbody's object is fixed, and an object with none up its chain is dynamic.
    if (FindComponentOfClass(gameObject, ClassIDs::Rigidbody) != nullptr)
        return kVelocityUpdateModeFixed;
    Transform* transform = gameObject.GetTransformPtr();
    for (Transform* father = transform != nullptr ? transform->GetParent() : nullptr; father != nullptr;
         father = father->GetParent()) {
        GameObject* fatherObject = father->GetGameObjectPtr();
        if (fatherObject != nullptr && FindComponentOfClass(*fatherObject, ClassIDs::Rigidbody) != nullptr)
            return kVelocityUpdateModeFixed;
    }
    return kVelocityUpdateModeDynamic;
}

// ---- Kit wrappers ----

Sound* AudioManager::CreateKitSound(const char* nameOrData, CreateSoundExInfo info, uint32_t mode, bool useHardware)
{
    if (m_System == nullptr)
        return nullptr;
    // A local variable: info keeps only its address, which is valid just for the createSound calls
    // below.
    uint32_t codecPolicy = useHardware ? 0 : 1;
    if ((mode & kModeCreateStream) != 0) {
        // Streams suggested as MPEG are steered to the platform decoder.
        if (info.suggestedSoundType == kSoundTypeMpeg)
            info.suggestedSoundType = kSoundTypePlatformDecoder;
        info.audioQueuePolicy = &codecPolicy;
    }
    Sound* sound = nullptr;
    Result result = m_System->createSound(nameOrData, mode, &info, &sound);
    // A format error gets exactly one retry, as MPEG; any other failure or a second error ends
    // with null.
    if (result == kErrFormat) {
        info.suggestedSoundType = kSoundTypeMpeg;
        result = m_System->createSound(nameOrData, mode, &info, &sound);
    }
    if (result != kOK || sound == nullptr) {
        RecordError(result != kOK ? result : kErrInternal);
        return nullptr;
    }
    // Looping is switched off whatever mode was asked for.
    sound->setMode(kModeLoopOff);
    return sound;
}

Channel AudioManager::PlayKitSound(Sound* sound, bool paused)
{
    if (m_System == nullptr)
        return Channel();
    Channel channel;
    const Result result = m_System->playSound(-1, sound, paused, &channel);
    // A failed play records the error and gives an empty Channel.
    if (result != kOK) {
        RecordError(result);
        return Channel();
    }
    return channel;
}

} // namespace Velto
