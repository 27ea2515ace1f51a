#pragma once
#include "Runtime/Audio/Kit/KitTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The audio kit's objects and its system interface. Sounds, channel groups,
// DSPs and reverbs are owned by the system that made them and live until
// their release() or the system's close(); a Channel is a small handle to one
// of the mixer's voices that goes stale (answers kErrInvalidHandle) when the
// voice ends, is stopped or is taken by another sound.
//
// Threads: every call may be made from the main thread; System::createSound
// and Sound::release also from a loading thread. The mixer runs on the sink's
// thread and holds the DSP lock while it mixes a block, so a call that
// changes what the mixer reads waits for the block to finish.
namespace Velto::AudioKit {

class EffectUnit;
class Mixer;
class SoundData;

// A decoded sound: float frames with its default frequency and priority.
class Sound {
public:
    Sound(Mixer& mixer, SoundData* data);
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Ends every voice of the sound (under the DSP lock), then frees it.
    Result release();
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* outMode) const;
    Result getFormat(int32_t* outType, int32_t* outFormat, int32_t* outChannels, int32_t* outBits) const;
    Result getDefaults(float* outFrequency, float* outVolume, float* outPan, int32_t* outPriority) const;
    Result getLength(uint32_t* outLength, uint32_t timeUnit) const;

    const SoundData& GetData() const { return *m_Data; }

private:
    friend class Mixer;
    ~Sound();

    Mixer& m_Mixer;
    SoundData* m_Data;
};

struct Channel3DStepVoice;
struct Channel3DStepValues;

// A voice handle. Default-constructed handles are null; every call on a null
// or stale handle answers kErrInvalidHandle and leaves the outputs alone.
class Channel {
public:
    Channel() = default;
    Channel(Mixer* mixer, uint32_t index, uint32_t generation)
        : m_Mixer(mixer), m_Index(index), m_Generation(generation)
    {
    }
    explicit operator bool() const { return m_Mixer != nullptr; }
    bool operator==(const Channel& other) const = default;

    Result setPaused(bool paused);
    Result getPaused(bool* outPaused) const;
    Result isPlaying(bool* outPlaying) const;
    Result stop();
    // Type 1: start (unpaused) when the mixer clock reaches the 64-bit time hi:lo.
    Result setDelay(int32_t delayType, uint32_t delayHi, uint32_t delayLo);
    Result getDelay(int32_t delayType, uint32_t* outDelayHi, uint32_t* outDelayLo) const;
    Result setUserData(void* userData);
    Result getUserData(void** outUserData) const;
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* outMode) const;
    // Clamped to [0, 1]; a NaN volume is taken as 0.
    Result setVolume(float volume);
    Result getVolume(float* outVolume) const;
    // Playback rate in Hz, unclamped: negative plays backwards, NaN is silent.
    Result setFrequency(float frequency);
    Result getFrequency(float* outFrequency) const;
    Result setPan(float pan);
    Result getPan(float* outPan) const;
    // 0 most important .. 256 least; the least important voice is stolen first.
    Result setPriority(int32_t priority);
    Result getPriority(int32_t* outPriority) const;
    Result setMute(bool mute);
    Result getMute(bool* outMute) const;
    Result set3DDopplerLevel(float level);
    Result get3DDopplerLevel(float* outLevel) const;
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result get3DMinMaxDistance(float* outMinDistance, float* outMaxDistance) const;
    Result set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    Result get3DConeSettings(float* outInsideAngle, float* outOutsideAngle, float* outOutsideVolume) const;
    Result set3DConeOrientation(const Vector3f* orientation);
    // Either pointer may be null to keep that value.
    Result set3DAttributes(const Vector3f* position, const Vector3f* velocity);
    Result get3DAttributes(Vector3f* outPosition, Vector3f* outVelocity) const;
    Result set3DPanLevel(float level);
    Result set3DSpread(float degrees);
    // One step's 3D update under one hold of the lock: the cone orientation,
    // position and velocity, then the pan level and spread when given (null
    // keeps them); the same as the single calls in that order. With
    // onlyWhenPlaying a paused voice is left alone and outApplied is false.
    // rolloffInputs names the state of everything the rolloff callback reads
    // for this voice besides the distance (0: no name): the caller promises
    // that the callback answers the same distance alike while the name stays.
    // A voice whose name, position, mode and user data, the listener's
    // position, the 3D settings and the callback are unchanged since its last
    // answer then keeps that answer without asking again.
    Result set3DStep(const Vector3f& orientation, const Vector3f& position, const Vector3f& velocity,
                     const float* panLevel, const float* spread, bool onlyWhenPlaying, uint64_t rolloffInputs,
                     bool* outApplied);
    // set3DStep for many voices at once, under one hold of each mixer's lock:
    // voice k gets values[voices[k].values] and its result in voices[k].result
    // (kOK, also for a paused voice left alone; kErrInvalidHandle for a null
    // or stale handle). The same as one set3DStep per voice in order.
    static void set3DSteps(Channel3DStepVoice* voices, size_t count, const Channel3DStepValues* values);
    Result setChannelGroup(class ChannelGroup* group);
    Result getChannelGroup(class ChannelGroup** outGroup) const;
    Result setPosition(uint32_t position, uint32_t timeUnit);
    Result getPosition(uint32_t* outPosition, uint32_t timeUnit) const;

    uint32_t GetIndex() const { return m_Index; }
    uint32_t GetGeneration() const { return m_Generation; }

private:
    Mixer* m_Mixer = nullptr;
    uint32_t m_Index = 0;
    uint32_t m_Generation = 0;
};

// What a 3D step hands to a voice (Channel::set3DStep's values): the cone
// orientation, position and velocity, then the pan level and spread when
// their flags are set, and the name of the rolloff callback's inputs.
struct Channel3DStepValues {
    Vector3f orientation = Vector3f::zAxis;
    Vector3f position = Vector3f::zero;
    Vector3f velocity = Vector3f::zero;
    float panLevel = 1.0f;
    float spread = 0.0f;   // degrees
    bool hasPanLevel = false;
    bool hasSpread = false;
    uint64_t rolloffInputs = 0;
};

// One voice of Channel::set3DSteps: its handle, the index of its values,
// whether a paused voice is left alone, the call's result, and the caller's
// own pointer (left alone).
struct Channel3DStepVoice {
    Channel channel;
    uint32_t values = 0;
    bool onlyWhenPlaying = false;
    Result result = kOK;
    void* user = nullptr;
};

// A node of the group tree; voices in it are scaled by its volume and those of
// its parents up to the master group.
class ChannelGroup {
public:
    ChannelGroup(Mixer& mixer, const char* name);
    ChannelGroup(const ChannelGroup&) = delete;
    ChannelGroup& operator=(const ChannelGroup&) = delete;

    // Moves group (from wherever it hangs) under this one.
    Result addGroup(ChannelGroup* group);
    Result addDSP(class DSP* dsp);
    Result setVolume(float volume);
    Result getVolume(float* outVolume) const;
    Result getParent(ChannelGroup** outParent) const;
    // Its voices and children move to the master group; the master group
    // itself is only released by the system's close().
    Result release();

    const std::string& GetName() const { return m_Name; }
    ChannelGroup* GetParent() const { return m_Parent; }
    float GetVolume() const { return m_Volume; }

private:
    friend class Mixer;
    ~ChannelGroup();

    Mixer& m_Mixer;
    std::string m_Name;
    ChannelGroup* m_Parent = nullptr;
    float m_Volume = 1.0f;
    // ---- The mixer's, for one block ----
    bool m_HasChain = false;   // an effect unit acts on the group's sound: it gets a bus
    uint32_t m_Depth = 0;      // groups between it and the master group
    std::vector<float> m_Bus;  // the group's sound, stereo, while it has a chain
};

// An effect unit in a group's chain: the group's sound (its voices and the
// groups below it) goes through the group's units in the order they were
// added, then on to the parent group; the master group's units act on
// everything heard. What a unit does, and its parameters, follow its type
// (KitTypes.h); a bypassed unit or one in no group is skipped.
class DSP {
public:
    DSP(Mixer& mixer, int32_t type, std::unique_ptr<EffectUnit> unit);
    DSP(const DSP&) = delete;
    DSP& operator=(const DSP&) = delete;

    Result setBypass(bool bypass);
    Result getBypass(bool* outBypass) const;
    // Clamped to the parameter's range; kErrInvalidParam for an index the
    // type does not have or a value that is not a number.
    Result setParameter(int32_t index, float value);
    Result getParameter(int32_t index, float* outValue) const;
    Result getNumParameters(int32_t* outCount) const;
    // Detaches it from the group it is in.
    Result remove();
    Result release();

    int32_t GetType() const { return m_Type; }
    ChannelGroup* GetGroup() const { return m_Group; }

private:
    friend class Mixer;
    friend class ChannelGroup;
    ~DSP();

    Mixer& m_Mixer;
    int32_t m_Type;
    std::unique_ptr<EffectUnit> m_Unit;
    bool m_Bypass = false;
    ChannelGroup* m_Group = nullptr;
    uint64_t m_Order = 0;   // when it was added to its group: the chain runs oldest first
};

// A 3D reverb region. The mixer blends the properties of the active reverbs
// by the listener's distance to each (full within the minimum distance,
// nothing from the maximum distance on, linear between) and every voice is
// heard through the blended reverb; outside every region there is none.
class Reverb {
public:
    explicit Reverb(Mixer& mixer);
    Reverb(const Reverb&) = delete;
    Reverb& operator=(const Reverb&) = delete;

    Result setActive(bool active);
    Result getActive(bool* outActive) const;
    Result set3DAttributes(const Vector3f* position, float minDistance, float maxDistance);
    Result get3DAttributes(Vector3f* outPosition, float* outMinDistance, float* outMaxDistance) const;
    Result setProperties(const ReverbProperties* properties);
    Result getProperties(ReverbProperties* outProperties) const;
    Result release();

private:
    friend class Mixer;
    ~Reverb() = default;

    Mixer& m_Mixer;
    bool m_Active = false;
    Vector3f m_Position = Vector3f::zero;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    ReverbProperties m_Properties {};
};

// The kit's system: set-up, the mixer clock and lock, the listener, and the
// factories of the objects above. The audio manager is its only owner.
class System {
public:
    virtual ~System() = default;

    // ---- Set-up, before init ----
    virtual Result getNumDrivers(int32_t* outCount) = 0;
    virtual Result setOutput(int32_t outputType) = 0;
    virtual Result getDriver(int32_t* outDriver) = 0;
    virtual Result setDriver(int32_t driver) = 0;
    virtual Result getDriverCaps(int32_t driver, uint32_t* outCaps, int32_t* outMinFrequency,
                                 int32_t* outMaxFrequency, int32_t* outSpeakerMode) = 0;
    virtual Result setSpeakerMode(int32_t speakerMode) = 0;
    virtual Result setDSPBufferSize(uint32_t bufferLength, int32_t bufferCount) = 0;
    // The output rate (44,100 Hz until set); before init only.
    virtual Result setSoftwareFormat(int32_t sampleRate) = 0;
    virtual Result getSoftwareFormat(int32_t* outSampleRate) = 0;
    virtual Result init(int32_t maxChannels, uint32_t flags, void* extraDriverData) = 0;
    virtual Result setStreamBufferSize(uint32_t size, uint32_t timeUnit) = 0;
    virtual Result setCallback(SystemCallback callback) = 0;
    virtual Result set3DRolloffCallback(RolloffCallback callback) = 0;
    // Stops the output, ends every voice and releases every object; init may follow.
    virtual Result close() = 0;

    // ---- Running ----
    virtual Result getMasterChannelGroup(ChannelGroup** outGroup) = 0;
    virtual Result createChannelGroup(const char* name, ChannelGroup** outGroup) = 0;
    virtual Result lockDSP() = 0;
    virtual Result unlockDSP() = 0;
    virtual Result getDSPClock(uint32_t* outHi, uint32_t* outLo) = 0;
    // Refreshes the 3D state of the voices and runs pending system callbacks.
    virtual Result update() = 0;
    // Opens one step of the voices' 3D updates: a voice moved from now on is
    // not asked for its rolloff again by the next update(), unless the
    // listener, the 3D settings or the rolloff callback change before it.
    // The caller promises that nothing the rolloff callback reads changes
    // in between without a call on the voice.
    virtual Result begin3DStep() = 0;
    virtual Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) = 0;
    virtual Result set3DListenerAttributes(int32_t listener, const Vector3f* position, const Vector3f* velocity,
                                           const Vector3f* forward, const Vector3f* up) = 0;
    // nameOrData is a path, or with kModeOpenMemory the encoded bytes (info->length of them).
    virtual Result createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info,
                               Sound** outSound) = 0;
    // channelIndex -1: a free voice, else the least important one.
    virtual Result playSound(int32_t channelIndex, Sound* sound, bool paused, Channel* outChannel) = 0;
    virtual Result createDSPByType(int32_t type, DSP** outDSP) = 0;
    virtual Result createReverb(Reverb** outReverb) = 0;
};

// The kit's debug output level; the mixer writes none, so any level is accepted.
Result Debug_SetLevel(uint32_t level);

} // namespace Velto::AudioKit
