#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioTypes.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <vector>

namespace Velto {

class AudioClip;
class AudioSource;
class GameObject;
class Transform;

// How a 3D voice fades with its distance to the listener.
enum AudioRolloffMode : int32_t {
    kRolloffLogarithmic = 0,
    kRolloffLinear = 1,
    kRolloffCustom = 2,
};

// A clip played once on a voice of its own, owned by its source. The voice's
// user data is the record's address with bit 0 set.
struct AudioSourceOneShot {
    AudioKit::Channel channel;
    AudioClip* clip = nullptr;
    float volumeScale = 1.0f;
    AudioSource* source = nullptr;
};

// The distance settings a rolloff factor is computed from.
struct AudioRolloffSettings {
    int32_t mode = kRolloffLogarithmic;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float rolloffScale = 1.0f;   // the audio manager's "Rolloff Scale"
    // The custom mode's curve over the distance in world units; null answers 0.
    AnimationCurve* customCurve = nullptr;
};

// The attenuation factor at a distance, unclamped (above 1 inside the minimum
// distance; below 0 beyond the maximum for the linear mode). The custom mode
// reads its curve at the distance clamped to the curve's key times (0 without keys).
float ComputeAudioRolloff(const AudioRolloffSettings& settings, float distance);

// A component that plays sound: one clip on its main voice (2D or 3D) and any
// number of one-shots on voices of their own, through a dry and a wet channel
// group of its own. The audio manager starts it on the mix clock, drives its
// per-step 3D update and pauses it with the player. Main thread only.
class AudioSource final : public AudioBehaviour, public AudioSourceEntry {
    VELTO_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    VELTO_DECLARE_TRANSFER()
public:
    AudioSource(AllocatorLabel label, ObjectCreationMode mode);
    static void InitializeClass();

    void ActivateAfterLoad(int loadMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // A level switch (kLevelUnload) keeps the source playing; anything else stops it.
    void Deactivate(DeactivateOperation operation) override;

    // ---- Playback ----
    // delay: output-rate samples after the mix clock read at the manager's next frame update.
    void Play(uint64_t delay) override;
    void Stop();
    void Pause() override;
    bool IsPlaying() override;
    void PlayOneShot(AudioClip& clip, float volumeScale);
    // The player's pause of a source whose main voice is not playing.
    bool PauseOneShots() override;
    void ResumeOneShots() override;
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;

    // ---- Per step (the manager) ----
    void Update(const AudioSourcePass& pass) override;
    void FixedUpdate(const AudioSourcePass& pass) override;
    // The same with the pass's values looked up for this call.
    void Update() override;
    void FixedUpdate() override;
    void UpdatePlayingChannels(const AudioSourcePass& pass);
    // Hands the batch's voices their 3D values in one kit call (the pass's
    // rolloff scale read by the rolloff callback meanwhile), lets go of the
    // voices that have ended as UpdatePlayingChannels does, and empties it.
    static void Apply3DBatch(AudioSource3DBatch& batch, const AudioSourcePass& pass);
    // Position, velocity, cone and the listener-distance settings of one voice;
    // false for a null or stale channel.
    bool UpdateChannel3D(AudioKit::Channel channel);
    void ReleaseAudioResources() override;

    // ---- Channel groups ----
    bool SetupChannelGroups(AudioKit::Channel channel);
    // Moves the DSP of every filter component of the game object into the
    // wet group (nothing without one), where the mixer runs it on the
    // source's voices. No filter component class is registered, so a scene
    // gives its sources none; code that adds one is heard through it.
    void ApplyFilters();
    // "OnDidAddComponent": a filter added to a playing source is routed.
    void OnAddComponent(Component* added);
    AudioKit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }

    // ---- Settings (each also reaches the playing voices) ----
    void ApplyParameters();
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetPan2D(float pan);
    void SetPriority(int32_t priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetMute(bool mute);
    void SetLoop(bool loop);
    void SetBypassEffects(bool bypass);
    void SetConeInsideAngle(float angle);
    void SetConeOutsideAngle(float angle);
    void SetConeOutsideVolume(float volume);
    void SetRolloffMode(int32_t mode) { m_RolloffMode = mode; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }

    float GetVolume() const { return m_Volume; }
    float GetPitch() const { return m_Pitch; }
    float GetPan2D() const { return m_Pan2D; }
    int32_t GetPriority() const { return m_Priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    bool GetMute() const { return m_Mute; }
    bool GetLoop() const { return m_Loop; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    int32_t GetRolloffMode() const { return m_RolloffMode; }
    // Main thread: the custom mode's curve caches its last segment.
    AudioRolloffSettings GetRolloffSettings();
    const std::vector<AudioSourceOneShot*>& GetOneShots() const { return m_OneShots; }
    // The distance curves; a caller that changes one sees it at the next 3D update.
    AnimationCurve& GetRolloffCustomCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCustomCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCustomCurve() { return m_SpreadCustomCurve; }
    AudioVelocityUpdateMode GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    ~AudioSource() override;

private:
    struct Step3D;
    static void PlayOnAwakeCallback(Object* object, void* userData);
    void DecideVelocityUpdateMode();
    Step3D ComputeStep3D(const AudioSourcePass& pass);
    // The game object's transform and rigidbody (null when it has none), kept
    // while the source stays on the same game object and its component array
    // does not change.
    void FindOwnerComponents(GameObject& gameObject, Transform*& outTransform, Component*& outBody);
    // FindOwnerComponents' look-up when what it kept is out of date.
    void FindOwnerComponentsAgain(GameObject& gameObject);
    // One voice's 3D update; with onlyWhenPlaying a paused voice is skipped.
    AudioKit::Result ApplyChannel3D(AudioKit::Channel channel, const Step3D& step, bool onlyWhenPlaying);
    // Whether the clip reference resolves (GetAudioClip is not null), without
    // a look-up while the reference is the one last found and no object has
    // left the registry since.
    bool HasAudioClip();
    // HasAudioClip's look-up when what it kept is out of date.
    bool FindAudioClipAgain(InstanceID instanceID, uint64_t removalCount);
    // The kit's name for what the rolloff callback reads of this source with
    // the rolloff scale: renewed whenever any of it changed since the last call.
    uint64_t NameRolloffInputs(float rolloffScale);
    void FreeOneShot(size_t index);
    // A voice of the source that Apply3DBatch found ended, by its user data:
    // the one-shot's record is freed, the main voice's handle cleared.
    void ForgetEndedVoice(void* userData, AudioKit::Channel channel);
    void ReleaseGroups();
    // Hands value to the main voice and every one-shot (each with its own setter).
    template<class MainSetter, class OneShotSetter>
    void ForEachVoice(MainSetter&& main, OneShotSetter&& oneShot);

    // Serialized fields, in file order.
    PPtr<AudioClip> m_AudioClip;        // "m_audioClip"
    bool m_PlayOnAwake = true;          // "m_PlayOnAwake"
    float m_Volume = 1.0f;              // "m_Volume": 0..1
    float m_Pitch = 1.0f;               // "m_Pitch"
    bool m_Loop = false;                // "Loop"
    bool m_Mute = false;                // "Mute"
    int32_t m_Priority = 128;           // "Priority": 0..255
    float m_DopplerLevel = 1.0f;        // "DopplerLevel": 0..5
    float m_MinDistance = 1.0f;         // "MinDistance"
    float m_MaxDistance = 500.0f;       // "MaxDistance"
    float m_Pan2D = 0.0f;               // "Pan2D": -1..1
    int32_t m_RolloffMode = kRolloffLogarithmic;   // "rolloffMode"
    bool m_BypassEffects = false;       // "BypassEffects"
    // By listener distance in world units: attenuation of the custom rolloff
    // mode, pan level (0 2D .. 1 fully 3D), spread (a fraction of 360 degrees).
    AnimationCurve m_RolloffCustomCurve;    // "rolloffCustomCurve"
    AnimationCurve m_PanLevelCustomCurve;   // "panLevelCustomCurve"
    AnimationCurve m_SpreadCustomCurve;     // "spreadCustomCurve"

    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    std::vector<AudioSourceOneShot*> m_OneShots;
    AudioKit::ChannelGroup* m_DryGroup = nullptr;
    AudioKit::ChannelGroup* m_WetGroup = nullptr;
    AudioVelocityUpdateMode m_VelocityUpdateMode = kVelocityUpdateModeAuto;
    Vector3f m_LastPosition = Vector3f::zero;
    // The world rotation the forward direction was last worked out for, and
    // that direction (the identity's is the z axis).
    Quaternionf m_ForwardRotation = Quaternionf::identity;
    Vector3f m_Forward = Vector3f::zAxis;
    // What FindOwnerComponents found, and on which game object at which change count.
    struct OwnerComponents {
        GameObject* gameObject = nullptr;
        InstanceID instanceID = 0;
        uint32_t changeCount = 0;
        Transform* transform = nullptr;
        Component* body = nullptr;
    };
    OwnerComponents m_OwnerComponents;
    // What NameRolloffInputs last named (the float settings bit for bit).
    struct RolloffInputs {
        int32_t mode = 0;
        uint32_t minDistance = 0;
        uint32_t maxDistance = 0;
        uint32_t rolloffScale = 0;
        uint64_t curveVersion = 0;
        uint64_t name = 0;   // 0: nothing named yet
    };
    RolloffInputs m_RolloffInputs;
    // The clip reference HasAudioClip last found registered, at which removal count.
    struct FoundClip {
        InstanceID instanceID = 0;   // 0: none found
        uint64_t removalCount = 0;
    };
    FoundClip m_FoundClip;
};

// A script's play delay in 44.1 kHz samples as output-rate samples
// (truncated; beyond the 64-bit range the largest value). 0 stays 0 and then
// the kit is not asked for its rate.
uint64_t ConvertScriptPlayDelay(uint64_t delay);

// The source a voice belongs to (its main voice or one of its one-shots), or null.
AudioSource* GetAudioSourceOfChannel(const AudioKit::Channel& channel);
// The same from the voice's user data (the kit hands it to its callbacks).
AudioSource* GetAudioSourceOfUserData(void* userData);

} // namespace Velto
