#pragma once
#include "Runtime/Audio/AudioTypes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velto {

class AudioReverbZone;
class GameObject;
struct Vector3f;

// The kit error of the last failed checked kit call on the calling thread
// (sound creation also runs on the loading thread, so each thread has its own).
struct AudioManagerLastError {
    std::string text;
    AudioKit::Result code = AudioKit::kOK;
};
const AudioManagerLastError& GetAudioManagerLastError();

// The global manager of audio and the only owner of the kit system: starts,
// stops and restarts it with the serialized settings, keeps the lists of
// sources, listeners and reverb zones and drives their updates, starts
// waiting sources on the mix clock once per frame, pauses and resumes the
// playing sources with the player, and wraps sound creation and voice start.
// Main thread, except CreateKitSound (also the loading thread).
class AudioManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    AudioManager(AllocatorLabel label, ObjectCreationMode mode);

    // Starts the audio system on the first activation, restarts it when the
    // speaker mode changed, then applies volume and 3D settings.
    void ActivateAfterLoad(int loadMode) override;

    bool StartAudioSystem();
    bool ConfigureOutput();
    void StopAudioSystem();
    void RestartAudioSystem();

    // ---- Player loop (virtual so that the loop's tests can trace them) ----
    virtual void Update();
    virtual void FixedUpdate();
    virtual void SetPause(bool pause);

    // ---- Sources, listeners, zones (their lists; the manager owns none of them) ----
    void AddSource(AudioSourceEntry& source);
    // Moves the source to the pending list with a delay in output-rate samples.
    void ScheduleSource(AudioSourceEntry& source, uint64_t delay);
    void RemoveSource(AudioSourceEntry& source);
    void AddListener(AudioListenerEntry& listener);
    void RemoveListener(AudioListenerEntry& listener);
    // The most recently added listener, or null.
    AudioListenerEntry* GetListener() const;
    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                               const Vector3f& up);
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);
    static AudioVelocityUpdateMode GetVelocityUpdateMode(GameObject& gameObject);
    // The listener of the manager in its slot and the time manager's step, as they stand now.
    static AudioSourcePass MakeSourcePass();

    // ---- Kit wrappers: null on failure, with the error in GetAudioManagerLastError ----
    AudioKit::Sound* CreateKitSound(const char* nameOrData, AudioKit::CreateSoundExInfo info, uint32_t mode,
                                    bool useHardware);
    AudioKit::Channel PlayKitSound(AudioKit::Sound* sound, bool paused);

    // ---- Read by the audio components ----
    AudioKit::System* GetSystem() const { return m_System.get(); }
    AudioKit::ChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int32_t GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    int32_t GetStartedSpeakerMode() const { return m_StartedSpeakerMode; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    size_t CountActiveSources() const { return m_ActiveSources.CountList(); }
    size_t CountPausedSources() const { return m_PausedSources.CountList(); }
    size_t CountPendingSources() const { return m_PendingSources.CountList(); }

protected:
    ~AudioManager() override;

private:
    // Volume into [0, 1]; non-finite settings back to their defaults, with a warning each.
    void CheckSettings();
    void ApplySettings();
    // Runs update (per frame or fixed step) on every active source, in list order.
    void UpdateSources(void (AudioSourceEntry::*update)(const AudioSourcePass&));

    float m_Volume = 1.0f;                  // "m_Volume"
    float m_AppliedVolume = 1.0f;
    float m_SpeedOfSound = 347.0f;          // "m_SpeedOfSound": stored only
    float m_DopplerFactor = 1.0f;           // "Doppler Factor"
    List<AudioSourceEntry> m_ActiveSources;
    AudioSource3DBatch m_3DBatch;   // reused by every pass of the sources
    List<AudioSourceEntry> m_PausedSources;
    List<AudioListenerEntry> m_Listeners;
    List<AudioSourceEntry> m_PendingSources;
    List<AudioReverbZone> m_ReverbZones;
    std::unique_ptr<AudioKit::System> m_System;
    AudioKit::ChannelGroup* m_MasterGroup = nullptr;
    AudioKit::ChannelGroup* m_SecondGroup = nullptr;
    int32_t m_DefaultSpeakerMode = AudioKit::kSpeakerModeStereo;   // "Default Speaker Mode"
    int32_t m_StartedSpeakerMode = AudioKit::kSpeakerModeStereo;
    int32_t m_DeviceSpeakerMode = AudioKit::kSpeakerModeStereo;
    float m_RolloffScale = 1.0f;            // "Rolloff Scale"
    int32_t m_DSPBufferSize = 0;            // "m_DSPBufferSize": 0 keeps the kit's default
};

// The manager of slot 3, or null.
AudioManager* GetAudioManager();

// The kit's device-list callback: selects driver 0 when any driver is left.
AudioKit::Result AudioDeviceListCallback(AudioKit::System* system, int32_t type, void* commandData1,
                                         void* commandData2);

// The kit's 3D rolloff callback: the attenuation the voice's source (found
// from the voice's user data) gives at distance.
float AudioSourceRolloffCallback(AudioKit::Channel channel, void* userData, float distance);

// Registers the audio classes with the class registry.
void RegisterAudioClasses();

} // namespace Velto
