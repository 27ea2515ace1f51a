// The kit's object calls: thin checks in front of the mixer's state, each
// taken under the DSP lock.
#include "Runtime/Audio/Kit/AudioKit.h"

#include "Runtime/Audio/Kit/EffectUnit.h"
#include "Runtime/Audio/Kit/Mixer.h"

#include <algorithm>
#include <cmath>

namespace Velto::AudioKit {

namespace {

// Only the loop and 2D/3D groups of mode bits change after creation, each
// when the new mode names one of its bits; the others (custom rolloff, how
// the sound was opened) stay as the sound was made.
uint32_t ChangeMode(uint32_t current, uint32_t change)
{
    // Example: current loop-normal | 3D with change 2D gives loop-normal | 2D. A change of 0
    // leaves current alone, and naming both bits of one group sets both.
    for (const uint32_t group : {kModeLoopOff | kModeLoopNormal, kMode2D | kMode3D}) {
        if ((change & group) != 0)
            current = (current & ~group) | (change & group);
    }
    return current;
}

// The getters return this directly: a null out gives kErrInvalidParam and writes nothing.
template<class T>
Result Store(T* out, const T& value)
{
    if (out == nullptr)
        return kErrInvalidParam;
    *out = value;
    return kOK;
}

} // namespace

Result Debug_SetLevel(uint32_t level)
{
    return kOK;
}

// ---- Sound ----

Sound::Sound(Mixer& mixer, SoundData* data) : m_Mixer(mixer), m_Data(data)
{
}

// The sound owns its SoundData and frees it on destruction, while release hands the sound to
// Mixer::ReleaseSound instead of deleting it here.
Sound::~Sound()
{
    delete m_Data;
}

Result Sound::release()
{
    m_Mixer.ReleaseSound(this);
    return kOK;
}

// The mode is changed under the DSP lock, like the other object calls, while getMode reads it
// without the lock.
Result Sound::setMode(uint32_t mode)
{
    m_Mixer.Lock();
    m_Data->mode = ChangeMode(m_Data->mode, mode);
    m_Mixer.Unlock();
    return kOK;
}

Result Sound::getMode(uint32_t* outMode) const
{
    return Store(outMode, m_Data->mode);
}

// Each out pointer is optional: null ones are skipped and the call still returns kOK.
Result Sound::getFormat(int32_t* outType, int32_t* outFormat, int32_t* outChannels, int32_t* outBits) const
{
    if (outType != nullptr)
        *outType = m_Data->type;
    if (outFormat != nullptr)
        *outFormat = m_Data->format;
    if (outChannels != nullptr)
        *outChannels = m_Data->channels;
    if (outBits != nullptr)
        *outBits = m_Data->bits;
    return kOK;
}

Result Sound::getDefaults(float* outFrequency, float* outVolume, float* outPan, int32_t* outPriority) const
{
    if (outFrequency != nullptr)
        *outFrequency = m_Data->frequency;
    if (outVolume != nullptr)
        *outVolume = m_Data->volume;
    if (outPan != nullptr)
        *outPan = m_Data->pan;
    if (outPriority != nullptr)
        *outPriority = m_Data->priority;
    return kOK;
}

// Milliseconds are frames * 1000 / frequency, truncated, so 66150 frames at 44100 Hz give 1500.
// kTimeUnitRawBytes reports encodedBytes, and an unknown unit gives kErrInvalidParam.
Result Sound::getLength(uint32_t* outLength, uint32_t timeUnit) const
{
    switch (timeUnit) {
    case kTimeUnitMilliseconds:
        return Store(outLength, static_cast<uint32_t>(static_cast<double>(m_Data->frames) * 1000.0 /
                                                      static_cast<double>(m_Data->frequency)));
    case kTimeUnitPCM:
        return Store(outLength, m_Data->frames);
    case kTimeUnitRawBytes:
        return Store(outLength, m_Data->encodedBytes);
    default:
        return kErrInvalidParam;
    }
}

// ---- Channel ----

#define VELTO_WITH_VOICE(body)                                                                            \
    if (m_Mixer == nullptr)                                                                               \
        return kErrInvalidHandle;                                                                         \
    return m_Mixer->WithVoice(m_Index, m_Generation, [&]([[maybe_unused]] Voice& voice) -> Result body)

// Each Channel call returns kErrInvalidHandle when the channel has no mixer. Otherwise it runs its
// body through Mixer::WithVoice with the handle's index and generation and returns what that
// returns. Resuming also refreshes the voice's rolloff.
Result Channel::setPaused(bool paused)
{
    VELTO_WITH_VOICE({
        voice.paused = paused;
        if (!paused)
            m_Mixer->RefreshRolloff(m_Index);
        return kOK;
    });
}

Result Channel::getPaused(bool* outPaused) const
{
    VELTO_WITH_VOICE({ return Store(outPaused, voice.paused); });
}

// The body runs only once WithVoice has found the voice, so it always stores true; a handle that
// no longer resolves gets WithVoice's result instead.
Result Channel::isPlaying(bool* outPlaying) const
{
    VELTO_WITH_VOICE({ return Store(outPlaying, true); });
}

// Ending goes through the mixer rather than touching the voice's fields here.
Result Channel::stop()
{
    VELTO_WITH_VOICE({
        m_Mixer->EndVoice(voice);
        return kOK;
    });
}

// Only the DSP-clock start delay is taken, and any other type gives kErrInvalidParam. Example: hi
// 1 and lo 5 make a start clock of 4294967301.
Result Channel::setDelay(int32_t delayType, uint32_t delayHi, uint32_t delayLo)
{
    VELTO_WITH_VOICE({
        if (delayType != kDelayDSPClockStart)
            return kErrInvalidParam;
        voice.startClock = (static_cast<uint64_t>(delayHi) << 32) | delayLo;
        return kOK;
    });
}

// Both out pointers are required here, unlike the optional outs of the other getters, and the
// clock is split back into its high and low words.
Result Channel::getDelay(int32_t delayType, uint32_t* outDelayHi, uint32_t* outDelayLo) const
{
    VELTO_WITH_VOICE({
        if (delayType != kDelayDSPClockStart || outDelayHi == nullptr || outDelayLo == nullptr)
            return kErrInvalidParam;
        *outDelayHi = static_cast<uint32_t>(voice.startClock >> 32);
        *outDelayLo = static_cast<uint32_t>(voice.startClock);
        return kOK;
    });
}

Result Channel::setUserData(void* userData)
{
    VELTO_WITH_VOICE({
        voice.userData = userData;
        voice.rolloffInputs = 0;   // the callback is handed the user data
        return kOK;
    });
}

Result Channel::getUserData(void** outUserData) const
{
    VELTO_WITH_VOICE({ return Store(outUserData, voice.userData); });
}

// Like the other setters that change mode, distances or position, this refreshes the voice's
// rolloff afterwards.
Result Channel::setMode(uint32_t mode)
{
    VELTO_WITH_VOICE({
        voice.mode = ChangeMode(voice.mode, mode);
        m_Mixer->RefreshRolloff(m_Index);
        return kOK;
    });
}

Result Channel::getMode(uint32_t* outMode) const
{
    VELTO_WITH_VOICE({ return Store(outMode, voice.mode); });
}

Result Channel::setVolume(float volume)
{
    VELTO_WITH_VOICE({
        voice.volume = ClampFinite(volume, 0.0f, 1.0f);
        return kOK;
    });
}

Result Channel::getVolume(float* outVolume) const
{
    VELTO_WITH_VOICE({ return Store(outVolume, voice.volume); });
}

Result Channel::setFrequency(float frequency)
{
    VELTO_WITH_VOICE({
        voice.frequency = frequency;
        return kOK;
    });
}

Result Channel::getFrequency(float* outFrequency) const
{
    VELTO_WITH_VOICE({ return Store(outFrequency, voice.frequency); });
}

Result Channel::setPan(float pan)
{
    // A NaN pan is taken as centre, since std::clamp would keep NaN; a pan of 1.5 becomes 1.
    VELTO_WITH_VOICE({
        voice.pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
        return kOK;
    });
}

Result Channel::getPan(float* outPan) const
{
    VELTO_WITH_VOICE({ return Store(outPan, voice.pan); });
}

// Priority is held to 0..256: -5 becomes 0 and 300 becomes 256.
Result Channel::setPriority(int32_t priority)
{
    VELTO_WITH_VOICE({
        voice.priority = std::clamp(priority, 0, 256);
        return kOK;
    });
}

Result Channel::getPriority(int32_t* outPriority) const
{
    VELTO_WITH_VOICE({ return Store(outPriority, voice.priority); });
}

Result Channel::setMute(bool mute)
{
    VELTO_WITH_VOICE({
        voice.mute = mute;
        return kOK;
    });
}

Result Channel::getMute(bool* outMute) const
{
    VELTO_WITH_VOICE({ return Store(outMute, voice.mute); });
}

// The Doppler level is held to 0..5, a wider range than the 0..1 of volume and pan level.
Result Channel::set3DDopplerLevel(float level)
{
    VELTO_WITH_VOICE({
        voice.dopplerLevel = ClampFinite(level, 0.0f, 5.0f);
        return kOK;
    });
}

Result Channel::get3DDopplerLevel(float* outLevel) const
{
    VELTO_WITH_VOICE({ return Store(outLevel, voice.dopplerLevel); });
}

// The negated comparisons also reject NaN. A min of 0 and a max equal to the min are allowed, and
// on rejection both distances keep their values.
Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    VELTO_WITH_VOICE({
        if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
            return kErrInvalidParam;
        voice.minDistance = minDistance;
        voice.maxDistance = maxDistance;
        m_Mixer->RefreshRolloff(m_Index);
        return kOK;
    });
}

Result Channel::get3DMinMaxDistance(float* outMinDistance, float* outMaxDistance) const
{
    VELTO_WITH_VOICE({
        if (outMinDistance != nullptr)
            *outMinDistance = voice.minDistance;
        if (outMaxDistance != nullptr)
            *outMaxDistance = voice.maxDistance;
        return kOK;
    });
}

// The outside angle is raised to at least the clamped inside angle: inside 90 with outside 30
// stores 90 for both.
Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    VELTO_WITH_VOICE({
        voice.coneInsideAngle = ClampFinite(insideAngle, 0.0f, 360.0f);
        voice.coneOutsideAngle = std::max(ClampFinite(outsideAngle, 0.0f, 360.0f), voice.coneInsideAngle);
        voice.coneOutsideVolume = ClampFinite(outsideVolume, 0.0f, 1.0f);
        return kOK;
    });
}

Result Channel::get3DConeSettings(float* outInsideAngle, float* outOutsideAngle, float* outOutsideVolume) const
{
    VELTO_WITH_VOICE({
        if (outInsideAngle != nullptr)
            *outInsideAngle = voice.coneInsideAngle;
        if (outOutsideAngle != nullptr)
            *outOutsideAngle = voice.coneOutsideAngle;
        if (outOutsideVolume != nullptr)
            *outOutsideVolume = voice.coneOutsideVolume;
        return kOK;
    });
}

// A null orientation is rejected, whereas set3DAttributes treats a null vector as keeping the
// current one.
Result Channel::set3DConeOrientation(const Vector3f* orientation)
{
    VELTO_WITH_VOICE({
        if (orientation == nullptr)
            return kErrInvalidParam;
        voice.coneOrientation = *orientation;
        return kOK;
    });
}

// Either vector may be null to keep its value, and the rolloff is refreshed even when both are
// null.
Result Channel::set3DAttributes(const Vector3f* position, const Vector3f* velocity)
{
    VELTO_WITH_VOICE({
        if (position != nullptr)
            voice.position = *position;
        if (velocity != nullptr)
            voice.velocity = *velocity;
        m_Mixer->RefreshRolloff(m_Index);
        return kOK;
    });
}

Result Channel::get3DAttributes(Vector3f* outPosition, Vector3f* outVelocity) const
{
    VELTO_WITH_VOICE({
        if (outPosition != nullptr)
            *outPosition = voice.position;
        if (outVelocity != nullptr)
            *outVelocity = voice.velocity;
        return kOK;
    });
}

Result Channel::set3DPanLevel(float level)
{
    VELTO_WITH_VOICE({
        voice.panLevel = ClampFinite(level, 0.0f, 1.0f);
        return kOK;
    });
}

Result Channel::set3DSpread(float degrees)
{
    VELTO_WITH_VOICE({
        voice.spread = ClampFinite(degrees, 0.0f, 360.0f);
        return kOK;
    });
}

// With onlyWhenPlaying set, a paused voice is left untouched, outApplied reports false and kOK is
// returned. Otherwise the arguments are packed into one Channel3DStepValues and passed to
// Apply3DStep, with a null panLevel or spread marked through hasPanLevel and hasSpread.
Result Channel::set3DStep(const Vector3f& orientation, const Vector3f& position, const Vector3f& velocity,
                          const float* panLevel, const float* spread, bool onlyWhenPlaying,
                          uint64_t rolloffInputs, bool* outApplied)
{
    VELTO_WITH_VOICE({
        const bool apply = !onlyWhenPlaying || !voice.paused;
        if (outApplied != nullptr)
            *outApplied = apply;
        if (!apply)
            return kOK;
        Channel3DStepValues values;
        values.orientation = orientation;
        values.position = position;
        values.velocity = velocity;
        values.hasPanLevel = panLevel != nullptr;
        values.panLevel = values.hasPanLevel ? *panLevel : 0.0f;
        values.hasSpread = spread != nullptr;
        values.spread = values.hasSpread ? *spread : 0.0f;
        values.rolloffInputs = rolloffInputs;
        m_Mixer->Apply3DStep(m_Index, values);
        return kOK;
    });
}

// Only adjacent entries are batched, so mixers A, A, B, A make three calls; callers get one call
// per mixer only when the array is grouped by mixer. Entries whose channel has no mixer get
// kErrInvalidHandle without any call.
void Channel::set3DSteps(Channel3DStepVoice* voices, size_t count, const Channel3DStepValues* values)
{
    // Runs of voices on the same mixer go to it together.
    for (size_t first = 0; first < count;) {
        Mixer* const mixer = voices[first].channel.m_Mixer;
        size_t end = first + 1;
        while (end < count && voices[end].channel.m_Mixer == mixer)
            ++end;
        if (mixer != nullptr)
            mixer->Set3DSteps(voices + first, end - first, values);
        else
            for (size_t i = first; i < end; ++i)
                voices[i].result = kErrInvalidHandle;
        // first jumps to end on each pass, so every entry is visited exactly once.
        first = end;
    }
}

// A null group means the master group, so the voice is always left in some group.
Result Channel::setChannelGroup(ChannelGroup* group)
{
    VELTO_WITH_VOICE({
        voice.group = group != nullptr ? group : m_Mixer->GetMasterGroup();
        return kOK;
    });
}

Result Channel::getChannelGroup(ChannelGroup** outGroup) const
{
    VELTO_WITH_VOICE({ return Store(outGroup, voice.group); });
}

// Milliseconds convert with the sound's frequency, so 250 ms at 44100 Hz is frame 11025. A
// position at or past the sound's frame count, or any other time unit, gives kErrInvalidParam and
// the cursor stays where it was.
Result Channel::setPosition(uint32_t position, uint32_t timeUnit)
{
    VELTO_WITH_VOICE({
        const SoundData& data = voice.sound->GetData();
        double frames = 0.0;
        if (timeUnit == kTimeUnitPCM)
            frames = position;
        else if (timeUnit == kTimeUnitMilliseconds)
            frames = static_cast<double>(position) * data.frequency / 1000.0;
        else
            return kErrInvalidParam;
        if (frames >= data.frames)
            return kErrInvalidParam;
        voice.cursor = frames;
        return kOK;
    });
}

// The cursor is truncated to whole frames; at 44100 Hz a cursor of 22050 reads as 500 ms.
Result Channel::getPosition(uint32_t* outPosition, uint32_t timeUnit) const
{
    VELTO_WITH_VOICE({
        if (timeUnit == kTimeUnitPCM)
            return Store(outPosition, static_cast<uint32_t>(voice.cursor));
        if (timeUnit == kTimeUnitMilliseconds)
            return Store(outPosition,
                         static_cast<uint32_t>(voice.cursor * 1000.0 / voice.sound->GetData().frequency));
        return kErrInvalidParam;
    });
}

#undef VELTO_WITH_VOICE

// ---- ChannelGroup ----

ChannelGroup::ChannelGroup(Mixer& mixer, const char* name) : m_Mixer(mixer), m_Name(name != nullptr ? name : "")
{
}

ChannelGroup::~ChannelGroup() = default;

// A group cannot become its own child, and the master group cannot be moved under another group.
Result ChannelGroup::addGroup(ChannelGroup* group)
{
    if (group == nullptr || group == this || group == m_Mixer.GetMasterGroup())
        return kErrInvalidParam;
    m_Mixer.MoveGroup(group, this);
    return kOK;
}

// Attaching goes through AttachDSP with this group, and DSP::remove uses the same call with
// nullptr to detach.
Result ChannelGroup::addDSP(DSP* dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    m_Mixer.AttachDSP(dsp, this);
    return kOK;
}

// The volume is written under the mixer lock, while getVolume and getParent read without it.
Result ChannelGroup::setVolume(float volume)
{
    m_Mixer.Lock();
    m_Volume = ClampFinite(volume, 0.0f, 1.0f);
    m_Mixer.Unlock();
    return kOK;
}

Result ChannelGroup::getVolume(float* outVolume) const
{
    return Store(outVolume, m_Volume);
}

Result ChannelGroup::getParent(ChannelGroup** outParent) const
{
    return Store(outParent, m_Parent);
}

// Releasing the master group does nothing and still returns kOK.
Result ChannelGroup::release()
{
    if (this != m_Mixer.GetMasterGroup())
        m_Mixer.ReleaseGroup(this);
    return kOK;
}

// ---- DSP ----

DSP::DSP(Mixer& mixer, int32_t type, std::unique_ptr<EffectUnit> unit)
    : m_Mixer(mixer), m_Type(type), m_Unit(std::move(unit))
{
}

DSP::~DSP() = default;

// Bypass and parameter calls take the mixer's lock, so a change never lands in the middle of an
// effect unit's Process on the mixer thread.
Result DSP::setBypass(bool bypass)
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    m_Bypass = bypass;
    return kOK;
}

Result DSP::getBypass(bool* outBypass) const
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    return Store(outBypass, m_Bypass);
}

Result DSP::setParameter(int32_t index, float value)
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    return m_Unit->SetParameter(index, value);
}

Result DSP::getParameter(int32_t index, float* outValue) const
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    return m_Unit->GetParameter(index, outValue);
}

// No lock is taken here, because the count comes from the unit's fixed table rather than from
// values that change.
Result DSP::getNumParameters(int32_t* outCount) const
{
    return Store(outCount, m_Unit->GetParameterCount());
}

Result DSP::remove()
{
    m_Mixer.AttachDSP(this, nullptr);
    return kOK;
}

Result DSP::release()
{
    m_Mixer.ReleaseDSP(this);
    return kOK;
}

// ---- Reverb ----

Reverb::Reverb(Mixer& mixer) : m_Mixer(mixer)
{
}

// Every Reverb getter and setter here locks the mixer, unlike ChannelGroup's getVolume.
Result Reverb::setActive(bool active)
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    m_Active = active;
    return kOK;
}

Result Reverb::getActive(bool* outActive) const
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    return Store(outActive, m_Active);
}

// A null position keeps the current one, while both distances are always replaced.
Result Reverb::set3DAttributes(const Vector3f* position, float minDistance, float maxDistance)
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    if (position != nullptr)
        m_Position = *position;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kOK;
}

Result Reverb::get3DAttributes(Vector3f* outPosition, float* outMinDistance, float* outMaxDistance) const
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    if (outPosition != nullptr)
        *outPosition = m_Position;
    if (outMinDistance != nullptr)
        *outMinDistance = m_MinDistance;
    if (outMaxDistance != nullptr)
        *outMaxDistance = m_MaxDistance;
    return kOK;
}

// Null is checked before the lock is taken, so a bad call never waits on the mixer.
Result Reverb::setProperties(const ReverbProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    Mutex::AutoLock lock(m_Mixer.GetLock());
    m_Properties = *properties;
    return kOK;
}

// Here a null out gives kErrInvalidParam only after the lock is taken.
Result Reverb::getProperties(ReverbProperties* outProperties) const
{
    Mutex::AutoLock lock(m_Mixer.GetLock());
    return Store(outProperties, m_Properties);
}

Result Reverb::release()
{
    m_Mixer.ReleaseReverb(this);
    return kOK;
}

} // namespace Velto::AudioKit
