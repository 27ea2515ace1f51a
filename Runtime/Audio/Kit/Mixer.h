#pragma once
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/Audio/Kit/ReverbNetwork.h"
#include "Runtime/Threads/Mutex.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Velto::AudioKit {

// The frames of a sound: interleaved float, one or two channels, followed by
// one guard frame (a copy of the last) so that interpolation never reads past
// the end. Immutable once the sound exists, apart from mode.
class SoundData {
public:
    std::vector<float> samples;
    uint32_t frames = 0;
    int32_t channels = 1;
    float frequency = 44100.0f;
    int32_t type = kSoundTypeUnknown;
    int32_t format = kSoundFormatNone;
    int32_t bits = 0;
    uint32_t encodedBytes = 0;
    uint32_t mode = kModeLoopOff | kMode2D;
    int32_t priority = 128;
    float volume = 1.0f;
    float pan = 0.0f;
};

// NaN and out-of-range values land inside [low, high]; NaN on low.
inline float ClampFinite(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}

// One of the mixer's voices. Guarded by the DSP lock.
struct Voice {
    bool active = false;
    uint32_t generation = 1;   // bumped whenever the voice ends, so old handles go stale
    Sound* sound = nullptr;
    ChannelGroup* group = nullptr;
    uint64_t playOrder = 0;
    uint64_t startClock = 0;   // 0: no delayed start
    double cursor = 0.0;       // frames into the sound
    bool paused = false;
    bool mute = false;
    uint32_t mode = 0;
    float volume = 1.0f;
    float frequency = 0.0f;
    float pan = 0.0f;
    int32_t priority = 128;
    void* userData = nullptr;
    // ---- 3D ----
    Vector3f position = Vector3f::zero;
    Vector3f velocity = Vector3f::zero;
    Vector3f coneOrientation = Vector3f::zAxis;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    // Heard fully within half the inside angle of the cone orientation, at
    // the outside volume beyond half the outside angle, blended linearly by
    // the angle between; 360 and 360 is no cone.
    float coneInsideAngle = 360.0f;
    float coneOutsideAngle = 360.0f;
    float coneOutsideVolume = 1.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    float dopplerLevel = 1.0f;
    float rolloff = 1.0f;   // attenuation in [0, 1], refreshed on the main thread
    uint64_t rolloffStep = 0;   // the open 3D step it was last refreshed in (0: none)
    // What the rolloff callback last answered for: the caller's name for its
    // inputs (0: none, the next step asks again), the voice's position and the
    // mixer's rolloff version then.
    uint64_t rolloffInputs = 0;
    Vector3f rolloffPosition = Vector3f::zero;
    uint64_t rolloffVersion = 0;
    // ---- Gain ramp ----
    // The gains the last mixed block ended on; a new target is reached over
    // one block so that a change between blocks does not click.
    bool rampStarted = false;   // false until the voice's first block
    float appliedLeft = 0.0f;
    float appliedRight = 0.0f;
};

// Left and right gains and the cursor step of one voice for one block.
struct VoiceMix {
    float left = 0.0f;
    float right = 0.0f;
    double step = 0.0;
};

// Where a voice's frames go in a block: its group's bus (or the output), and
// the zone reverb's send at sendScale times the voice's gains (null: none).
struct VoiceTargets {
    float* out = nullptr;
    float* send = nullptr;
    float sendScale = 0.0f;
};

// The gains of a block's frames: frame k (from 0) of the block gets
// start + delta * (k + 1), so the last frame reaches the target. A delta of 0
// keeps the start exactly.
struct GainRamp {
    float left = 0.0f;
    float right = 0.0f;
    float deltaLeft = 0.0f;
    float deltaRight = 0.0f;

    // From the gains the voice ended its last block on to target over frames.
    static GainRamp Between(float fromLeft, float fromRight, const VoiceMix& target, uint32_t frames);
    float LeftAt(uint32_t frame) const { return left + deltaLeft * static_cast<float>(frame + 1); }
    float RightAt(uint32_t frame) const { return right + deltaRight * static_cast<float>(frame + 1); }
};

// The listener the 3D voices are heard from.
struct ListenerState {
    Vector3f position = Vector3f::zero;
    Vector3f velocity = Vector3f::zero;
    Vector3f forward = Vector3f::zAxis;
    Vector3f up = Vector3f::yAxis;
};

// The mixing core behind a System: voices, the group tree, the 64-bit mix
// clock and the DSP lock, and the objects the system made. Mix runs on the
// sink's thread; everything else on the callers' threads, all under the lock.
class Mixer {
public:
    explicit Mixer(int32_t sampleRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- Lock and clock ----
    // The DSP lock as System::lockDSP takes it: the calls on voices made
    // while it is held by this thread take no lock of their own.
    void Lock();
    void Unlock();
    Mutex& GetLock() { return m_Lock; }
    uint64_t GetClock();
    int32_t GetSampleRate() const { return m_SampleRate; }
    // Before the output starts (no mixing runs).
    void SetSampleRate(int32_t sampleRate);

    // Writes frames stereo float frames (overwriting out) and advances the
    // clock: the voices into their groups' buses (or straight into out), the
    // groups' effect chains from the deepest group up, the zone reverb, then
    // the master group's chain.
    void Mix(float* out, uint32_t frames);

    // ---- Voices ----
    void SetVoiceCount(uint32_t count);
    uint32_t GetVoiceCount() const { return static_cast<uint32_t>(m_Voices.size()); }
    Result Play(int32_t channelIndex, Sound* sound, bool paused, Channel* outChannel);
    // Runs f(voice) under the lock when the handle is current; else kErrInvalidHandle.
    template<class Function>
    Result WithVoice(uint32_t index, uint32_t generation, Function&& function)
    {
        if (HeldByThisThread())
            return WithVoiceLocked(index, generation, function);
        Mutex::AutoLock lock(m_Lock);
        return WithVoiceLocked(index, generation, function);
    }
    void EndVoice(Voice& voice);
    // Asks the rolloff of a 3D voice again (main thread, lock held).
    void RefreshRolloff(uint32_t index);
    // A 3D step's values given to a current voice (lock held): the cone
    // orientation, position and velocity, the rolloff as RefreshStepRolloff
    // refreshes it, then the pan level and spread when the values have them.
    void Apply3DStep(uint32_t index, const Channel3DStepValues& values);
    // Channel::set3DSteps for voices that all belong to this mixer.
    void Set3DSteps(Channel3DStepVoice* voices, size_t count, const Channel3DStepValues* values);
    // Counts voices that play now (tests and diagnostics).
    uint32_t CountActiveVoices();

    // ---- Objects ----
    Sound* AddSound(std::unique_ptr<SoundData> data);
    void ReleaseSound(Sound* sound);
    ChannelGroup* GetMasterGroup() { return m_Master; }
    ChannelGroup* CreateGroup(const char* name);
    void ReleaseGroup(ChannelGroup* group);
    void MoveGroup(ChannelGroup* group, ChannelGroup* parent);
    DSP* CreateDSP(int32_t type);
    void ReleaseDSP(DSP* dsp);
    // Puts the unit at the end of the group's chain (null: in no group).
    void AttachDSP(DSP* dsp, ChannelGroup* group);
    Reverb* CreateReverb();
    void ReleaseReverb(Reverb* reverb);
    // Ends every voice and frees every object but the master group.
    void ReleaseAll();

    // ---- 3D ----
    void Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    void SetListener(const ListenerState& listener);
    void SetRolloffCallback(RolloffCallback callback);
    // Opens a 3D step: voices refreshed from now on need no refresh from the
    // next Update3D, unless the listener, the 3D settings or the rolloff
    // callback change first (which closes the step).
    void Begin3DStep();
    // Refreshes the rolloff of every 3D voice not yet refreshed in the open
    // step (System::update), and closes the step.
    void Update3D();
    // The gains and step of a voice for the next block; zero gains for
    // anything non-finite. Lock held.
    VoiceMix ComputeVoiceMix(const Voice& voice) const;
    // The reverb the listener hears from the active 3D reverbs now. Lock held.
    ReverbProperties ComputeZoneReverb();

private:
    // RefreshRolloff for a 3D step's move of the voice, with the caller's name
    // for what the rolloff callback reads besides the distance (0: no name).
    // The voice keeps its rolloff, unasked, while that name, its position, its
    // mode and the rolloff version stay what they were at its last answer.
    void RefreshStepRolloff(uint32_t index, uint64_t rolloffInputs);
    template<class Function>
    Result WithVoiceLocked(uint32_t index, uint32_t generation, Function& function)
    {
        if (index >= m_Voices.size() || !m_Voices[index].active || m_Voices[index].generation != generation)
            return kErrInvalidHandle;
        return function(m_Voices[index]);
    }
    void Set3DStepsLocked(Channel3DStepVoice* voices, size_t count, const Channel3DStepValues* values);
    // Whether the calling thread holds the lock through Lock().
    bool HeldByThisThread() const;
    float GroupVolume(const ChannelGroup* group) const;
    // Marks the groups whose chain has a unit to run and clears their buses.
    void PrepareChains(uint32_t frames);
    // The bus a group's sound goes into: its own or an ancestor's, else out.
    float* BusOf(ChannelGroup* group, float* out) const;
    void RunChain(ChannelGroup* group, float* stereo, uint32_t frames);
    // Whether the zone reverb runs this block (its send is then cleared).
    bool PrepareZoneReverb(uint32_t frames);
    // The share of a voice's gains that goes to the zone reverb.
    float ZoneSendScale(const Voice& voice) const;
    uint32_t PickVoice(int32_t channelIndex, int32_t priority) const;
    // Lists an object the mixer made; it owns it from then on.
    template<class Object>
    Object* Adopt(std::vector<Object*>& objects, Object* object);
    template<class Object>
    void Erase(std::vector<Object*>& objects, Object* object);
    // Unlists and deletes an object (lock taken; the recursive lock may be held already).
    template<class Object>
    void Free(std::vector<Object*>& objects, Object* object);

    Mutex m_Lock;
    // The thread holding the lock through Lock() (the address of its tag), or
    // null, and how often it took it so; only that thread changes them.
    std::atomic<const void*> m_LockOwner {nullptr};
    uint32_t m_LockDepth = 0;
    int32_t m_SampleRate;
    uint64_t m_Clock = 0;
    uint64_t m_PlayCounter = 0;
    std::vector<Voice> m_Voices;
    std::vector<Sound*> m_Sounds;
    std::vector<ChannelGroup*> m_Groups;   // every group but the master
    std::vector<DSP*> m_DSPs;
    std::vector<Reverb*> m_Reverbs;
    ChannelGroup* m_Master;
    ListenerState m_Listener;
    float m_DopplerScale = 1.0f;
    float m_DistanceFactor = 1.0f;
    float m_RolloffScale = 1.0f;
    RolloffCallback m_RolloffCallback = nullptr;
    // Renewed whenever what every voice's rolloff depends on changes: the
    // listener's position, the distance factor, the rolloff scale or the callback.
    uint64_t m_RolloffVersion = 1;
    uint64_t m_StepNumber = 0;
    bool m_StepOpen = false;
    // ---- Effects ----
    uint64_t m_DSPOrder = 0;
    std::vector<ChannelGroup*> m_Chains;   // this block's groups with a chain, deepest first
    std::vector<DSP*> m_ChainUnits;        // scratch: one group's units in chain order
    std::unique_ptr<ReverbNetwork> m_ZoneReverb;   // made with the first 3D reverb
    std::vector<WeightedReverb> m_ZoneWeights;     // scratch of ComputeZoneReverb
    std::vector<float> m_ZoneSend;                 // the voices' sends, stereo
    float m_ZoneRoomRolloff = 0.0f;   // this block's blended room rolloff factor
    bool m_ZoneAudible = false;       // the last block's reverb could be heard
};

} // namespace Velto::AudioKit
