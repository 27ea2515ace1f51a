/*
 * Plays an audio clip on a main kit channel and, alongside it, any number of one-shot channels,
 * each one-shot with its own heap record. Play and PlayOneShot create voices, hang them in the
 * source's dry or wet channel group under the master group, push the settings and hand the source
 * to the audio manager. On each step, Update or FixedUpdate (whichever matches the velocity update
 * mode) computes one Step3D and applies it to every voice, either at once or by adding it to a
 * batch that Apply3DBatch later hands to the kit, after which voices whose handles died are
 * forgotten. The two file-level globals are shared with the kit's rolloff callback: g_StepPass
 * lets GetRolloffSettings read the current pass's rolloff scale, and the counter hands out names
 * for changed rolloff inputs. A voice's user data is either the source itself or a one-shot record
 * tagged in bit 0.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDSPFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSourceEnvironment.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Velto {

namespace {

using namespace AudioKit;

constexpr TransferMetaFlags kClipReferenceFlags = 0x2;
constexpr TransferMetaFlags kPlayOnAwakeFlags = 0x800;
// Activation modes after which the last position is taken from the transform.
constexpr int kLoadModesThatPlace = 1 | 4 | 8;
// Script delays count samples at this rate; ConvertScriptPlayDelay rescales them to the mixer's
// software rate, and also falls back to this rate when there is no system to ask.
constexpr double kScriptDelayRate = 44100.0;
// 2^64 as a double, the first value a uint64_t cannot hold, so a converted delay must stay below
// it.
constexpr double kTwoToThe64 = 18446744073709551616.0;

// Also handed to RouteFilterDSPs as its failure report, so filter routing errors are logged in the
// same form as group errors.
void LogGroupFailure(Result result, const char* what)
{
    VELTO_ERROR("AudioSource: %s failed: %s", what, ErrorString(result));
}

// A distance curve at distance: a single key's value wherever the listener
// is, else the curve clamped to its first and last key (0 without keys).
float EvaluateAtDistance(AnimationCurve& curve, float distance)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    return curve.EvaluateClamp(distance);
}

// q applied to the z axis, unit length (zero for a degenerate rotation): the
// rotation matrix's third column, whose elements are computed as
// QuaternionToRotationElements computes them. Against rotating (0, 0, 1) by
// the whole matrix only a zero element's sign can differ, which neither a
// length nor a cone angle sees.
Vector3f ForwardOfRotation(const Quaternionf& q)
{
    // Example: the identity (0, 0, 0, 1) gives (0, 0, 1); a 90 degree turn about y, (0, 0.7071, 0,
    // 0.7071), gives y2 = 1.4142 and so (0.7071 * 1.4142, 0, 1 - 0.7071 * 1.4142) = (1, 0, 0).
    const float x2 = q.x * 2.0f;
    const float y2 = q.y * 2.0f;
    const float z2 = q.z * 2.0f;
    const Vector3f forward(q.x * z2 + q.w * y2, q.y * z2 - q.w * x2, 1.0f - (q.x * x2 + q.y * y2));
    return SafeNormalize(forward);
}

// Replaces every key with a single key at time 0, which EvaluateAtDistance then returns at any
// distance.
void ResetCurve(AnimationCurve& curve, float value)
{
    const Keyframe key(0.0f, value);
    curve.Assign(&key, &key + 1);
}

// An empty curve becomes one key of emptyValue; a single key is clamped to [0, 1].
void CheckUnitCurve(AnimationCurve& curve, float emptyValue)
{
    if (curve.GetKeyCount() == 0) {
        ResetCurve(curve, emptyValue);
    } else if (curve.GetKeyCount() == 1) {
        Keyframe key = curve.GetKey(0);
        // Example: 1.3 becomes 1, -0.2 becomes 0, and 0.4 stays 0.4; curves of two or more keys
        // are left unchecked.
        key.value = key.value >= 0.0f ? std::min(key.value, 1.0f) : 0.0f;   // NaN gives 0
        curve.Assign(&key, &key + 1);
    }
}

// The last name NameRolloffInputs gave out (main thread).
uint64_t g_LastRolloffInputsName = 0;

// While a 3D step hands voices their values (main thread): its pass, whose
// rolloff scale the kit's rolloff callback reads meanwhile.
const AudioSourcePass* g_StepPass = nullptr;

// The user data of a one-shot's voice: the record's address with bit 0 set.
void* OneShotUserData(AudioSourceOneShot* oneShot)
{
    // AudioSource pointers passed as user data have bit 0 clear, so this tag is how
    // GetAudioSourceOfUserData and Apply3DBatch tell a one-shot record from its source; it relies
    // on the record's address being at least 2-byte aligned.
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oneShot) | 1u);
}

} // namespace

// What the 3D update of one step hands every voice of the source.
struct AudioSource::Step3D {
    Vector3f position;
    Vector3f velocity;
    Vector3f forward;
    // Set only when the pass has a listener position; without one, ApplyChannel3D hands the kit no
    // pan level or spread.
    bool hasListener = false;
    bool hasClip = false;   // spread only for a source whose clip resolves
    uint64_t rolloffInputs = 0;   // the kit's name for what the rolloff callback reads
    // Distance to the listener, used only to evaluate the pan level and spread curves.
    float distance = 0.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;    // degrees
};

// Registers InitializeClass to run when the class is set up, which installs the add-component
// handler.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(AudioSource, ClassKind::Concrete, &AudioSource::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(AudioSource)

AudioSource::AudioSource(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // A fresh source gets one-key curves: full pan level (1) and no spread (0).
    ResetCurve(m_PanLevelCustomCurve, 1.0f);
    ResetCurve(m_SpreadCustomCurve, 0.0f);
    // Marked paused until the first Play, so IsPlaying needs the kit to report the main channel
    // playing and unpaused.
    m_PausedMark = true;
    // With no voices yet, this only normalises the fields through the setters' own clamps.
    ApplyParameters();
}

AudioSource::~AudioSource()
{
    // Stop ends every voice and takes the source out of the manager before the object goes; the
    // unlinks leave no dangling list nodes.
    Stop();
    ReleaseGroups();
    m_ActiveNode.Unlink();
    m_PendingNode.Unlink();
}

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the calls and the Align after each run of byte-sized bools fix the stream
    // layout, so reordering them changes what older data loads into.
    transfer.SetVersion(2);
    transfer.Transfer(m_AudioClip, "m_audioClip", kClipReferenceFlags);
    TransferBoolAsUInt8(transfer, m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeFlags);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    TransferBoolAsUInt8(transfer, m_Loop, "Loop");
    TransferBoolAsUInt8(transfer, m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    // The rolloff mode is stored as a plain signed 32-bit integer.
    transfer.TransferSInt32(m_RolloffMode, "rolloffMode");
    TransferBoolAsUInt8(transfer, m_BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}

// ---- Life ----

void AudioSource::ResetToDefaults()
{
    Super::ResetToDefaults();
    // The priority default sits in the 0-255 range that CheckConsistency and SetPriority keep.
    m_Priority = 128;
    m_MaxDistance = 500.0f;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_ConeInsideAngle = 360.0f;
    m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_Loop = false;
    m_Mute = false;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = false;
    m_PlayOnAwake = true;
    // The rolloff curve is kept: a reset only restores the settings around it.
    ResetCurve(m_PanLevelCustomCurve, 1.0f);
    ResetCurve(m_SpreadCustomCurve, 0.0f);
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // The same ranges the setters keep when no voice is present: volume 0-1, priority 0-255, pitch
    // -3 to 3, doppler 0-5.
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    // Minimum first, so the maximum is raised against the corrected minimum: min 5 and max 2
    // become 5 and 5.
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    CheckUnitCurve(m_PanLevelCustomCurve, 1.0f);
    // A loaded source without a spread curve spreads over the whole circle.
    CheckUnitCurve(m_SpreadCustomCurve, 1.0f);
}

void AudioSource::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Reapplies the loaded settings, so loaded values pass through the setters' clamps.
    ApplyParameters();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    // Without this the first step would measure velocity from a stale last position: a source at
    // (100, 0, 0) with last position zero and invDeltaTime 50 would start at 5000 units per
    // second.
    if (gameObject != nullptr && gameObject->IsActive() && (loadMode & kLoadModesThatPlace) != 0 &&
        transform != nullptr)
        m_LastPosition = transform->ComputeWorldPosition();
}

void AudioSource::Deactivate(DeactivateOperation operation)
{
    // A level unload returns before both Super::Deactivate and Stop, so the voices keep playing
    // through it.
    if (operation == kLevelUnload)
        return;
    Super::Deactivate(operation);
    Stop();
}

void AudioSource::RegisterWithManagers()
{
    // Play on awake is only queued in a playing world; the callback checks again because the queue
    // runs later.
    if (!m_PlayOnAwake || !IsWorldPlaying())
        return;
    GetAudioSourceEnvironment().QueuePlayOnAwake(*this, &AudioSource::PlayOnAwakeCallback);
}

void AudioSource::UnregisterFromManagers()
{
    Stop();
}

void AudioSource::PlayOnAwakeCallback(Object* object, void*)
{
    AudioSource* source = DynamicObjectCast<AudioSource>(object);
    // Any of these may have changed while queued: the object may be gone or no longer an
    // AudioSource, already playing, or have play on awake switched off.
    if (source == nullptr || !IsWorldPlaying() || source->IsPlaying() || !source->m_PlayOnAwake)
        return;
    GameObject* gameObject = source->GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        source->Play(0);
}

// ---- Playback ----

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip.Get();
}

inline bool AudioSource::HasAudioClip()
{
    // The cached answer holds only while no object has been removed from the registry since it was
    // taken; any removal forces a new lookup.
    const InstanceID instanceID = m_AudioClip.GetInstanceID();
    const uint64_t removalCount = GetObjectRegistryRemovalCount();
    // Instance ID 0 never uses the cache, so a null reference always asks FindAudioClipAgain.
    if (instanceID != 0 && m_FoundClip.instanceID == instanceID && m_FoundClip.removalCount == removalCount)
        return true;
    return FindAudioClipAgain(instanceID, removalCount);
}

// Out of line: the per-step call above stays small enough to be inlined.
__attribute__((noinline)) bool AudioSource::FindAudioClipAgain(InstanceID instanceID, uint64_t removalCount)
{
    const AudioClip* clip = GetAudioClip();
    // Kept only for a registered clip: a reference that loads nothing asks again.
    const bool registered = clip != nullptr && FindObjectInRegistry(instanceID) == clip;
    m_FoundClip = registered ? FoundClip {instanceID, removalCount} : FoundClip {};
    return clip != nullptr;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // The same clip, or null to null, changes nothing; a real change stops every voice, one-shots
    // included.
    const InstanceID current = m_AudioClip.GetInstanceID();
    const InstanceID next = clip != nullptr ? clip->GetInstanceID() : 0;
    if (current == next)
        return;
    Stop();
    m_AudioClip = clip;
}

void AudioSource::Play(uint64_t delay)
{
    // One-shots resume even when there is no clip or manager and the call returns early.
    for (AudioSourceOneShot* oneShot : m_OneShots)
        oneShot->channel.setPaused(false);
    AudioClip* clip = GetAudioClip();
    AudioManager* manager = GetAudioManager();
    if (clip == nullptr || manager == nullptr)
        return;
    // A paused main channel resumes where it stopped instead of restarting, and the delay is
    // ignored since AddSource is used instead of ScheduleSource.
    bool paused = false;
    if (m_MainChannel && m_MainChannel.getPaused(&paused) == kOK && paused) {
        ApplyParameters();
        m_MainChannel.setPaused(false);
        manager->AddSource(*this);
        return;
    }
    // An unpaused channel restarts from the beginning; Stop also frees every one-shot and releases
    // the groups, which SetupChannelGroups then creates again.
    if (m_MainChannel)
        Stop();
    m_MainChannel = clip->CreateChannel();
    if (!m_MainChannel)
        return;
    // The untagged source pointer marks this as the main voice for GetAudioSourceOfUserData and
    // Apply3DBatch.
    m_MainChannel.setUserData(this);
    // A channel that cannot be put into its group is stopped and dropped, so no voice plays
    // outside the source's groups.
    if (!SetupChannelGroups(m_MainChannel)) {
        m_MainChannel.stop();
        m_MainChannel = Channel();
        return;
    }
    // Settings and 3D placement go onto the new channel before the manager schedules it, and its
    // position is rewound to sample 0.
    ApplyParameters();
    UpdateChannel3D(m_MainChannel);
    m_MainChannel.setPosition(0, kTimeUnitPCM);
    manager->ScheduleSource(*this, delay);
    m_PausedMark = false;
}

void AudioSource::FreeOneShot(size_t index)
{
    // The index must be valid; erase keeps the order, so callers that loop by index do not advance
    // after a free.
    AudioSourceOneShot* oneShot = m_OneShots[index];
    oneShot->channel.stop();
    delete oneShot;
    m_OneShots.erase(m_OneShots.begin() + static_cast<std::ptrdiff_t>(index));
}

void AudioSource::Stop()
{
    if (m_MainChannel)
        m_MainChannel.stop();
    m_MainChannel = Channel();
    // Freeing from the back avoids shifting the remaining pointers on each erase.
    while (!m_OneShots.empty())
        FreeOneShot(m_OneShots.size() - 1);
    ReleaseGroups();
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveSource(*this);
    m_ActiveNode.Unlink();
    m_PendingNode.Unlink();
}

void AudioSource::Pause()
{
    // The mark makes IsPlaying require an unpaused, playing channel until the next full Play
    // clears it.
    m_PausedMark = true;
    m_MainChannel.setPaused(true);
    for (AudioSourceOneShot* oneShot : m_OneShots)
        oneShot->channel.setPaused(true);
}

bool AudioSource::IsPlaying()
{
    if (!m_MainChannel)
        return false;
    bool playing = false;
    bool paused = false;
    m_MainChannel.isPlaying(&playing);
    // A main handle that no longer answers counts as not playing.
    if (m_MainChannel.getPaused(&paused) != kOK)
        return false;
    // Unless Pause or the constructor marked the source, a channel that still answers counts as
    // playing, whatever isPlaying reported.
    if (!m_PausedMark)
        return true;
    return playing && !paused;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    // The record is owned through m_OneShots and freed only by FreeOneShot.
    auto* oneShot = new AudioSourceOneShot();
    oneShot->channel = clip.CreateChannel();
    // A group failure stops the channel, and the check below then deletes the record.
    if (oneShot->channel && !SetupChannelGroups(oneShot->channel)) {
        oneShot->channel.stop();
        oneShot->channel = Channel();
    }
    if (!oneShot->channel) {
        delete oneShot;
        return;
    }
    oneShot->channel.setUserData(OneShotUserData(oneShot));
    oneShot->clip = &clip;
    oneShot->volumeScale = volumeScale;
    oneShot->source = this;
    // The voice starts at the transform's position with zero velocity; without a transform it
    // keeps whatever the kit gives it.
    if (Transform* transform = GetTransformPtr()) {
        const Vector3f position = transform->ComputeWorldPosition();
        oneShot->channel.set3DAttributes(&position, &Vector3f::zero);
    }
    m_OneShots.push_back(oneShot);
    // ApplyParameters gives the new voice the source's settings, volume times its scale included,
    // before it is unpaused.
    ApplyParameters();
    oneShot->channel.setPaused(false);
    manager->AddSource(*this);
}

bool AudioSource::PauseOneShots()
{
    // Only one-shots that play and are unpaused are paused; paused starts true, so a failing
    // getPaused leaves that voice alone. The result says whether any was paused.
    bool any = false;
    for (AudioSourceOneShot* oneShot : m_OneShots) {
        bool playing = false;
        bool paused = true;
        oneShot->channel.isPlaying(&playing);
        oneShot->channel.getPaused(&paused);
        if (playing && !paused) {
            oneShot->channel.setPaused(true);
            any = true;
        }
    }
    return any;
}

void AudioSource::ResumeOneShots()
{
    for (AudioSourceOneShot* oneShot : m_OneShots)
        oneShot->channel.setPaused(false);
}

AudioSource* GetAudioSourceOfChannel(const Channel& channel)
{
    void* userData = nullptr;
    if (channel.getUserData(&userData) != kOK)
        return nullptr;
    return GetAudioSourceOfUserData(userData);
}

AudioSource* GetAudioSourceOfUserData(void* userData)
{
    if (userData == nullptr)
        return nullptr;
    const uintptr_t bits = reinterpret_cast<uintptr_t>(userData);
    // Bit 0 clear means the source itself; set means a one-shot record, whose source is read after
    // the tag bit is masked off.
    if ((bits & 1u) == 0)
        return static_cast<AudioSource*>(userData);
    return reinterpret_cast<AudioSourceOneShot*>(bits & ~uintptr_t {1})->source;
}

// ---- Per step ----

void AudioSource::DecideVelocityUpdateMode()
{
    // Auto is resolved once from the game object and kept afterwards.
    if (m_VelocityUpdateMode == kVelocityUpdateModeAuto && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
}

void AudioSource::Update(const AudioSourcePass& pass)
{
    DecideVelocityUpdateMode();
    // Each source is moved by exactly one of Update and FixedUpdate, chosen by its resolved mode.
    if (m_VelocityUpdateMode == kVelocityUpdateModeDynamic)
        UpdatePlayingChannels(pass);
}

void AudioSource::FixedUpdate(const AudioSourcePass& pass)
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityUpdateModeFixed)
        UpdatePlayingChannels(pass);
}

void AudioSource::Update()
{
    // Builds the pass from the manager for callers that have none.
    Update(AudioManager::MakeSourcePass());
}

void AudioSource::FixedUpdate()
{
    FixedUpdate(AudioManager::MakeSourcePass());
}

void AudioSource::UpdatePlayingChannels(const AudioSourcePass& pass)
{
    Step3D step = ComputeStep3D(pass);
    step.rolloffInputs = NameRolloffInputs(pass.rolloffScale);
    if (AudioSource3DBatch* batch = pass.batch) {
        // Every voice of this source points at the same values entry by index; the main voice is
        // flagged to be updated only while playing.
        const uint32_t values = static_cast<uint32_t>(batch->values.size());
        batch->values.push_back({step.forward, step.position, step.velocity, step.panLevel, step.spread,
                                 step.hasListener, step.hasListener && step.hasClip, step.rolloffInputs});
        for (AudioSourceOneShot* oneShot : m_OneShots)
            batch->voices.push_back({oneShot->channel, values, false, kOK, OneShotUserData(oneShot)});
        if (m_MainChannel)
            batch->voices.push_back({m_MainChannel, values, true, kOK, this});
        // The last position moves now, although the kit only receives the values when Apply3DBatch
        // runs.
        m_LastPosition = step.position;
        return;
    }
    // The callback reads the pass's rolloff scale while the voices are moved.
    g_StepPass = &pass;
    for (size_t i = 0; i < m_OneShots.size();) {
        // A stale one-shot handle answers kErrInvalidHandle: the voice ended.
        if (ApplyChannel3D(m_OneShots[i]->channel, step, false) == kOK)
            ++i;
        else
            FreeOneShot(i);
    }
    // Only an invalid handle drops the main channel, and without Stop, so its groups and manager
    // entry stay.
    if (m_MainChannel && ApplyChannel3D(m_MainChannel, step, true) == kErrInvalidHandle)
        m_MainChannel = Channel();
    g_StepPass = nullptr;
    m_LastPosition = step.position;
}

void AudioSource::Apply3DBatch(AudioSource3DBatch& batch, const AudioSourcePass& pass)
{
    // Set around the kit call because the rolloff callback runs inside it and reads the pass
    // through GetRolloffSettings.
    g_StepPass = &pass;
    Channel::set3DSteps(batch.voices.data(), batch.voices.size(), batch.values.data());
    g_StepPass = nullptr;
    // One-shots are forgotten on any failure, the main voice only on an invalid handle, matching
    // UpdatePlayingChannels.
    for (const Channel3DStepVoice& voice : batch.voices) {
        const bool oneShot = (reinterpret_cast<uintptr_t>(voice.user) & 1u) != 0;
        // A stale one-shot handle answers kErrInvalidHandle: the voice ended.
        if (oneShot ? voice.result != kOK : voice.result == kErrInvalidHandle)
            GetAudioSourceOfUserData(voice.user)->ForgetEndedVoice(voice.user, voice.channel);
    }
    // Both lists are emptied so the batch can be refilled on the next step.
    batch.values.clear();
    batch.voices.clear();
}

void AudioSource::ForgetEndedVoice(void* userData, Channel channel)
{
    if (userData == this) {
        // Handles are compared so that a main channel made after the batch was filled is not
        // dropped.
        if (m_MainChannel == channel)
            m_MainChannel = Channel();
        return;
    }
    auto* const oneShot = reinterpret_cast<AudioSourceOneShot*>(reinterpret_cast<uintptr_t>(userData) & ~uintptr_t {1});
    // Only a record still in the list is freed; one not found is left alone.
    const auto found = std::find(m_OneShots.begin(), m_OneShots.end(), oneShot);
    if (found != m_OneShots.end())
        FreeOneShot(static_cast<size_t>(found - m_OneShots.begin()));
}

bool AudioSource::UpdateChannel3D(Channel channel)
{
    bool playing = false;
    // False for an empty or invalid handle; otherwise the channel is placed with a fresh pass.
    if (!channel || channel.isPlaying(&playing) == kErrInvalidHandle)
        return false;
    // No g_StepPass is set here, so the rolloff callback falls back to the manager's scale, and
    // rolloffInputs stays 0.
    const Step3D step = ComputeStep3D(AudioManager::MakeSourcePass());
    ApplyChannel3D(channel, step, false);
    m_LastPosition = step.position;
    return true;
}

AudioSource::Step3D AudioSource::ComputeStep3D(const AudioSourcePass& pass)
{
    Step3D step;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = nullptr;
    Component* body = nullptr;
    if (gameObject != nullptr)
        FindOwnerComponents(*gameObject, transform, body);
    // Without a transform the voice stays at the last position, stands still, faces +z and gets no
    // listener values.
    if (transform == nullptr) {
        step.position = m_LastPosition;
        step.velocity = Vector3f::zero;
        step.forward = Vector3f::zAxis;
        return step;
    }
    Quaternionf rotation;
    transform->ComputeWorldPositionAndRotation(step.position, rotation);
    // A source on a rigidbody takes the body's own velocity; any other
    // measures its move since the last step.
    if (body == nullptr || !GetAudioSourceEnvironment().GetRigidbodyVelocity(*body, step.velocity))
        step.velocity = (step.position - m_LastPosition) * pass.invDeltaTime;
    // A source that has not turned since the last step (the same rotation bit
    // for bit) keeps its forward direction.
    if (std::memcmp(&rotation, &m_ForwardRotation, sizeof(rotation)) != 0) {
        m_ForwardRotation = rotation;
        m_Forward = ForwardOfRotation(rotation);
    }
    step.forward = m_Forward;
    if (const Vector3f* listenerPosition = pass.listenerPosition) {
        step.hasListener = true;
        step.distance = Magnitude(step.position - *listenerPosition);
        step.panLevel = EvaluateAtDistance(m_PanLevelCustomCurve, step.distance);
        step.hasClip = HasAudioClip();
        if (step.hasClip)
            step.spread = EvaluateAtDistance(m_SpreadCustomCurve, step.distance) * 360.0f;
    }
    return step;
}

inline void AudioSource::FindOwnerComponents(GameObject& gameObject, Transform*& outTransform, Component*& outBody)
{
    // The cache is keyed by the game object's address, its instance ID and its component change
    // count; any mismatch looks both components up again.
    const OwnerComponents& found = m_OwnerComponents;
    if (found.gameObject != &gameObject || found.changeCount != gameObject.GetComponentChangeCount() ||
        found.instanceID != gameObject.GetInstanceID())
        FindOwnerComponentsAgain(gameObject);
    outTransform = found.transform;
    outBody = found.body;
}

// Out of line: the per-step call above stays small enough to be inlined.
__attribute__((noinline)) void AudioSource::FindOwnerComponentsAgain(GameObject& gameObject)
{
    OwnerComponents& found = m_OwnerComponents;
    found.gameObject = &gameObject;
    found.instanceID = gameObject.GetInstanceID();
    found.changeCount = gameObject.GetComponentChangeCount();
    found.transform = gameObject.GetTransformPtr();
    // Null when the game object has no Rigidbody; ComputeStep3D then measures velocity from
    // positions.
    found.body = FindComponentOfClass(gameObject, ClassIDs::Rigidbody);
}

inline Result AudioSource::ApplyChannel3D(Channel channel, const Step3D& step, bool onlyWhenPlaying)
{
    // Values the step has not got are passed as null pointers rather than defaults.
    const float* panLevel = step.hasListener ? &step.panLevel : nullptr;
    const float* spread = step.hasListener && step.hasClip ? &step.spread : nullptr;
    return channel.set3DStep(step.forward, step.position, step.velocity, panLevel, spread, onlyWhenPlaying,
                             step.rolloffInputs, nullptr);
}

inline uint64_t AudioSource::NameRolloffInputs(float rolloffScale)
{
    RolloffInputs& named = m_RolloffInputs;
    // Inputs are compared bit for bit, so a name changes whenever the mode, either distance, the
    // scale or the curve version changes.
    const uint32_t minDistance = std::bit_cast<uint32_t>(m_MinDistance);
    const uint32_t maxDistance = std::bit_cast<uint32_t>(m_MaxDistance);
    const uint32_t scale = std::bit_cast<uint32_t>(rolloffScale);
    const uint64_t curveVersion = m_RolloffCustomCurve.GetVersion();
    if (named.name == 0 || named.mode != m_RolloffMode || named.minDistance != minDistance ||
        named.maxDistance != maxDistance || named.rolloffScale != scale || named.curveVersion != curveVersion)
        named = {m_RolloffMode, minDistance, maxDistance, scale, curveVersion, ++g_LastRolloffInputsName};
    return named.name;
}

float ComputeAudioRolloff(const AudioRolloffSettings& settings, float distance)
{
    switch (settings.mode) {
    case kRolloffLogarithmic: {
        // Example: min 1 and distance 10 give 0.1 at scale 1; at scale 2, scaled = 1 + 2 * 9 = 19,
        // giving about 0.053. Nothing clamps it, so distance 0.5 gives 2, and the 1e-6 floor keeps
        // distance 0 from dividing by zero.
        float scaled = distance;
        if (distance > settings.minDistance && settings.rolloffScale != 1.0f)
            scaled = settings.minDistance + settings.rolloffScale * (distance - settings.minDistance);
        return settings.minDistance / std::max(scaled, 1e-6f);
    }
    case kRolloffLinear: {
        // Example: min 1, max 11 and distance 6 give 0.5; an empty range gives 1.
        const float range = settings.maxDistance - settings.minDistance;
        return range > 0.0f ? (settings.maxDistance - distance) / range : 1.0f;
    }
    case kRolloffCustom:
        return settings.customCurve != nullptr ? settings.customCurve->EvaluateClamp(distance) : 0.0f;
    default: return 1.0f;
    }
}

AudioRolloffSettings AudioSource::GetRolloffSettings()
{
    // Inside a step the pass's rolloff scale is used; otherwise the manager's, or 1 without a
    // manager.
    if (g_StepPass != nullptr)
        return {m_RolloffMode, m_MinDistance, m_MaxDistance, g_StepPass->rolloffScale, &m_RolloffCustomCurve};
    const AudioManager* manager = GetAudioManager();
    return {m_RolloffMode, m_MinDistance, m_MaxDistance, manager != nullptr ? manager->GetRolloffScale() : 1.0f,
            &m_RolloffCustomCurve};
}

void AudioSource::InitializeClass()
{
    RegisterMessageHandler<&AudioSource::OnAddComponent>(kOnDidAddComponent);
}

void AudioSource::ReleaseAudioResources()
{
    // Voices stop before the filter DSPs they feed through are cleaned up.
    Stop();
    if (GameObject* gameObject = GetGameObjectPtr())
        CleanupFilterDSPs(*gameObject);
    ReleaseGroups();
}

void AudioSource::OnAddComponent(Component*)
{
    // The added component may be a filter, so the filter DSPs are routed again into the wet group.
    ApplyFilters();
}

void AudioSource::ApplyFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Only the wet group carries the filter DSPs; the dry group is what bypassing effects means.
    if (m_WetGroup != nullptr && gameObject != nullptr)
        RouteFilterDSPs(*gameObject, *m_WetGroup, &LogGroupFailure);
}

// ---- Channel groups ----

void AudioSource::ReleaseGroups()
{
    if (m_WetGroup != nullptr)
        m_WetGroup->release();
    if (m_DryGroup != nullptr)
        m_DryGroup->release();
    // Cleared in any case, so SetupChannelGroups creates both groups again on the next use.
    m_WetGroup = nullptr;
    m_DryGroup = nullptr;
}

bool AudioSource::SetupChannelGroups(Channel channel)
{
    AudioManager* manager = GetAudioManager();
    System* system = manager != nullptr ? manager->GetSystem() : nullptr;
    if (system == nullptr)
        return false;
    // Groups are created only when missing; a failure is logged and leaves the pointer null.
    if (m_DryGroup == nullptr) {
        const Result result = system->createChannelGroup("Dry Group", &m_DryGroup);
        if (result != kOK) {
            LogGroupFailure(result, "creating the dry group");
            m_DryGroup = nullptr;
        }
    }
    if (m_WetGroup == nullptr) {
        const Result result = system->createChannelGroup("Wet Group", &m_WetGroup);
        if (result != kOK) {
            LogGroupFailure(result, "creating the wet group");
            m_WetGroup = nullptr;
        }
        // A newly made wet group gets the filter DSPs at once; this runs even when creation
        // failed, and ApplyFilters then does nothing.
        ApplyFilters();
    }
    // Without a channel the call only makes sure the groups exist.
    if (!channel)
        return true;
    if (ChannelGroup* master = manager->GetMasterGroup()) {
        for (ChannelGroup* group : {m_DryGroup, m_WetGroup}) {
            // Both groups are hung under the master group on every call; a missing group is logged
            // as an invalid parameter.
            const Result result = group != nullptr ? master->addGroup(group) : kErrInvalidParam;
            if (result != kOK)
                LogGroupFailure(result, "hanging a group under the master group");
        }
    }
    ChannelGroup* target = m_BypassEffects ? m_DryGroup : m_WetGroup;
    // False when the target group is missing or the channel cannot be moved into it; callers then
    // stop or free that voice.
    return target != nullptr && channel.setChannelGroup(target) == kOK;
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    // Every live voice moves to the group for the new setting; a main voice that cannot move is
    // stopped and dropped, a one-shot freed.
    if (m_MainChannel && !SetupChannelGroups(m_MainChannel)) {
        m_MainChannel.stop();
        m_MainChannel = Channel();
    }
    for (size_t i = 0; i < m_OneShots.size();) {
        if (SetupChannelGroups(m_OneShots[i]->channel))
            ++i;
        else
            FreeOneShot(i);
    }
}

// ---- Settings ----

void AudioSource::ApplyParameters()
{
    // The minimum distance is set before the maximum, so the maximum is raised against the new
    // minimum.
    SetConeOutsideAngle(m_ConeOutsideAngle);
    SetConeInsideAngle(m_ConeInsideAngle);
    SetConeOutsideVolume(m_ConeOutsideVolume);
    SetPriority(m_Priority);
    SetDopplerLevel(m_DopplerLevel);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan2D(m_Pan2D);
    SetPitch(m_Pitch);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    // With voices present, SetBypassEffects re-runs SetupChannelGroups for each of them.
    if (m_MainChannel || !m_OneShots.empty())
        SetBypassEffects(m_BypassEffects);
    AudioClip* clip = GetAudioClip();
    // Only the main channel follows the clip's 3D or 2D mode.
    if (clip != nullptr && m_MainChannel)
        m_MainChannel.setMode(clip->Is3D() ? kMode3D : kMode2D);
}

template<class MainSetter, class OneShotSetter>
void AudioSource::ForEachVoice(MainSetter&& main, OneShotSetter&& oneShot)
{
    // The main setter runs only for a valid handle; one-shot setters get the record, so they can
    // read its scale and clip.
    if (m_MainChannel)
        main(m_MainChannel);
    for (AudioSourceOneShot* shot : m_OneShots)
        oneShot(*shot);
}

void AudioSource::SetVolume(float volume)
{
    // One-shots play at the source volume times their own scale: 0.8 and 0.5 give 0.4.
    m_Volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;   // NaN gives 0
    ForEachVoice([&](Channel& channel) { channel.setVolume(m_Volume); },
                 [&](AudioSourceOneShot& shot) { shot.channel.setVolume(m_Volume * shot.volumeScale); });
}

void AudioSource::SetPitch(float pitch)
{
    m_Pitch = pitch;
    AudioClip* clip = GetAudioClip();
    ForEachVoice(
        [&](Channel& channel) {
            if (clip != nullptr)
                channel.setFrequency(m_Pitch * static_cast<float>(clip->GetFrequency()));
        },
        [&](AudioSourceOneShot& shot) {
            shot.channel.setFrequency(m_Pitch * static_cast<float>(shot.clip->GetFrequency()));
        });
}

void AudioSource::SetPan2D(float pan)
{
    if (m_MainChannel) {
        // With a main channel the kit's read-back value is stored, so the kit decides the range;
        // without one it is clamped here. Priority, doppler level, distances and mute follow the
        // same rule.
        m_MainChannel.setPan(pan);
        m_MainChannel.getPan(&m_Pan2D);
    } else {
        m_Pan2D = std::clamp(pan, -1.0f, 1.0f);
    }
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel.setPan(m_Pan2D);
}

void AudioSource::SetPriority(int32_t priority)
{
    if (m_MainChannel) {
        m_MainChannel.setPriority(priority);
        m_MainChannel.getPriority(&m_Priority);
    } else {
        m_Priority = std::clamp(priority, 0, 255);
    }
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel.setPriority(m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    if (m_MainChannel) {
        m_MainChannel.set3DDopplerLevel(level);
        m_MainChannel.get3DDopplerLevel(&m_DopplerLevel);
    } else {
        m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    }
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel.set3DDopplerLevel(m_DopplerLevel);
}

void AudioSource::SetMinDistance(float distance)
{
    // The minimum only floors at 0; the maximum is not raised here.
    m_MinDistance = std::max(distance, 0.0f);
    if (m_MainChannel) {
        m_MainChannel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
        m_MainChannel.get3DMinMaxDistance(&m_MinDistance, &m_MaxDistance);
    }
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMaxDistance(float distance)
{
    // Example: with min 5, a request of 2 is stored as 5.
    m_MaxDistance = std::max(distance, m_MinDistance);
    if (m_MainChannel) {
        m_MainChannel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
        m_MainChannel.get3DMinMaxDistance(&m_MinDistance, &m_MaxDistance);
    }
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (m_MainChannel) {
        m_MainChannel.setMute(mute);
        m_MainChannel.getMute(&m_Mute);
    }
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel.setMute(m_Mute);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots never loop, whatever the source's loop setting.
    ForEachVoice([&](Channel& channel) { channel.setMode(loop ? kModeLoopNormal : kModeLoopOff); },
                 [&](AudioSourceOneShot& shot) { shot.channel.setMode(kModeLoopOff); });
}

void AudioSource::SetConeInsideAngle(float angle)
{
    m_ConeInsideAngle = angle;
    // All three cone values go to the kit in one call, so the outside-angle and outside-volume
    // setters store their value and then call this one.
    ForEachVoice([&](Channel& c) { c.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); },
                 [&](AudioSourceOneShot& s) {
                     s.channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
                 });
}

void AudioSource::SetConeOutsideAngle(float angle)
{
    m_ConeOutsideAngle = angle;
    SetConeInsideAngle(m_ConeInsideAngle);
}

void AudioSource::SetConeOutsideVolume(float volume)
{
    m_ConeOutsideVolume = volume;
    SetConeInsideAngle(m_ConeInsideAngle);
}

// ---- Scripts ----

uint64_t ConvertScriptPlayDelay(uint64_t delay)
{
    // Zero returns before the system is queried.
    if (delay == 0)
        return 0;
    int32_t rate = static_cast<int32_t>(kScriptDelayRate);
    const AudioManager* manager = GetAudioManager();
    if (manager != nullptr && manager->GetSystem() != nullptr)
        manager->GetSystem()->getSoftwareFormat(&rate);
    // Example: a software rate of 48000 turns a delay of 44100 into 48000.
    const double converted = static_cast<double>(delay) * (rate / kScriptDelayRate);
    // Beyond the 64-bit range the conversion would be undefined: the latest start there is.
    if (!(converted < kTwoToThe64))
        return std::numeric_limits<uint64_t>::max();
    // A zero or negative rate gives a result of at most 0, which becomes 0.
    return converted > 0.0 ? static_cast<uint64_t>(converted) : 0;
}

} // namespace Velto
