#include "Runtime/Audio/Kit/Mixer.h"

#include "Runtime/Audio/Kit/EffectUnit.h"
#include "Runtime/Utilities/BitUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velto::AudioKit {

namespace {

constexpr float kSpeedOfSound = 340.0f;   // metres per second, before the Doppler scale
constexpr float kMinDopplerFactor = 0.1f;
constexpr float kMaxDopplerFactor = 10.0f;

// Cursors inside a block are 32.32 fixed point, so that stepping is an
// integer add and the frames a run may take are counted exactly.
using Fixed = int64_t;
constexpr double kFixedOne = 4294967296.0;
constexpr float kFixedFraction = 1.0f / 4294967296.0f;
constexpr double kMaxStep = 1048576.0;   // frames per output frame; beyond it only noise is left

// How many of the next `limit` frames, at cursor pos + k * step, stay inside
// [0, length): the frames one run of the inner loop may take.
uint32_t RunLength(Fixed pos, Fixed step, Fixed length, uint32_t limit)
{
    Fixed count = 0;
    if (step > 0)
        count = pos >= length ? 0 : (length - pos + step - 1) / step;
    else
        count = pos < 0 ? 0 : pos / -step + 1;
    return static_cast<uint32_t>(std::min<Fixed>(count, limit));
}

#if defined(__SSE2__)
// The two samples each of four frames starting at a0..a3 (a frame and the
// next one of a mono sound, or one frame's left and right of a stereo one),
// as four lanes each: out0 the first sample of each, out1 the second.
inline void LoadPairs(const float* a0, const float* a1, const float* a2, const float* a3, __m128& out0, __m128& out1)
{
    const __m128 pair0 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(a0)));   // x0 y0 0 0
    const __m128 pair1 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(a1)));
    const __m128 pair2 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(a2)));
    const __m128 pair3 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(a3)));
    const __m128 low = _mm_unpacklo_ps(pair0, pair1);    // x0 x1 y0 y1
    const __m128 high = _mm_unpacklo_ps(pair2, pair3);   // x2 x3 y2 y3
    out0 = _mm_movelh_ps(low, high);
    out1 = _mm_movehl_ps(high, low);
}

// The inner loop of MixFrames four frames at a time, for the first frames of
// a run that stays inside the sound: lane by lane the same operations in the
// same order as the loop there, so the sums come out bit for bit the same.
// Returns how many frames it mixed (a multiple of four); pos moves past them.
template<int SourceChannels, bool Send>
uint32_t MixRunFours(const float* samples, Fixed& pos, Fixed step, uint32_t run, uint32_t first,
                     const GainRamp& gains, float* target, float* send, float sendScale)
{
    const __m128 left0 = _mm_set1_ps(gains.left);
    const __m128 right0 = _mm_set1_ps(gains.right);
    const __m128 deltaLeft = _mm_set1_ps(gains.deltaLeft);
    const __m128 deltaRight = _mm_set1_ps(gains.deltaRight);
    const __m128 scale = _mm_set1_ps(sendScale);
    // The gains' frame numbers (frame + 1), exact as floats for any block a mixer runs.
    __m128i frame = _mm_setr_epi32(static_cast<int32_t>(first + 1), static_cast<int32_t>(first + 2),
                                   static_cast<int32_t>(first + 3), static_cast<int32_t>(first + 4));
    const __m128i four = _mm_set1_epi32(4);
    // The four cursors' fractions (their low 32 bits), which wrap as the
    // cursors' own low halves do. Each is made a float from its high and low
    // 16 bits: both exact, and their sum rounded once is the rounded fraction
    // itself, scaled by a power of two like the loop's.
    const uint32_t posLow = static_cast<uint32_t>(pos);
    const uint32_t stepLow = static_cast<uint32_t>(step);
    __m128i fractions = _mm_setr_epi32(static_cast<int32_t>(posLow), static_cast<int32_t>(posLow + stepLow),
                                       static_cast<int32_t>(posLow + 2 * stepLow),
                                       static_cast<int32_t>(posLow + 3 * stepLow));
    const __m128i fractionsStep = _mm_set1_epi32(static_cast<int32_t>(4 * stepLow));
    const __m128i lowMask = _mm_set1_epi32(0xffff);
    const __m128 highScale = _mm_set1_ps(65536.0f * kFixedFraction);
    const __m128 lowScale = _mm_set1_ps(kFixedFraction);
    uint32_t k = 0;
    for (; k + 4 <= run; k += 4) {
        const Fixed p0 = pos;
        const Fixed p1 = p0 + step;
        const Fixed p2 = p1 + step;
        const Fixed p3 = p2 + step;
        pos = p3 + step;
        const float* a0 = samples + static_cast<size_t>(p0 >> 32) * SourceChannels;
        const float* a1 = samples + static_cast<size_t>(p1 >> 32) * SourceChannels;
        const float* a2 = samples + static_cast<size_t>(p2 >> 32) * SourceChannels;
        const float* a3 = samples + static_cast<size_t>(p3 >> 32) * SourceChannels;
        const __m128 fractionHigh = _mm_cvtepi32_ps(_mm_srli_epi32(fractions, 16));
        const __m128 fractionLow = _mm_cvtepi32_ps(_mm_and_si128(fractions, lowMask));
        const __m128 frac = _mm_add_ps(_mm_mul_ps(fractionHigh, highScale), _mm_mul_ps(fractionLow, lowScale));
        fractions = _mm_add_epi32(fractions, fractionsStep);
        __m128 left;
        __m128 right;
        if constexpr (SourceChannels == 1) {
            __m128 aLeft;
            __m128 bLeft;
            LoadPairs(a0, a1, a2, a3, aLeft, bLeft);
            left = _mm_add_ps(aLeft, _mm_mul_ps(_mm_sub_ps(bLeft, aLeft), frac));
            right = left;
        } else {
            __m128 aLeft;
            __m128 aRight;
            __m128 bLeft;
            __m128 bRight;
            LoadPairs(a0, a1, a2, a3, aLeft, aRight);
            LoadPairs(a0 + 2, a1 + 2, a2 + 2, a3 + 2, bLeft, bRight);
            left = _mm_add_ps(aLeft, _mm_mul_ps(_mm_sub_ps(bLeft, aLeft), frac));
            right = _mm_add_ps(aRight, _mm_mul_ps(_mm_sub_ps(bRight, aRight), frac));
        }
        const __m128 frames = _mm_cvtepi32_ps(frame);
        frame = _mm_add_epi32(frame, four);
        const __m128 outLeft = _mm_mul_ps(left, _mm_add_ps(left0, _mm_mul_ps(deltaLeft, frames)));
        const __m128 outRight = _mm_mul_ps(right, _mm_add_ps(right0, _mm_mul_ps(deltaRight, frames)));
        const __m128 low = _mm_unpacklo_ps(outLeft, outRight);    // L0 R0 L1 R1
        const __m128 high = _mm_unpackhi_ps(outLeft, outRight);   // L2 R2 L3 R3
        float* t = target + 2 * static_cast<size_t>(k);
        _mm_storeu_ps(t, _mm_add_ps(_mm_loadu_ps(t), low));
        _mm_storeu_ps(t + 4, _mm_add_ps(_mm_loadu_ps(t + 4), high));
        if constexpr (Send) {
            float* s = send + 2 * static_cast<size_t>(k);
            _mm_storeu_ps(s, _mm_add_ps(_mm_loadu_ps(s), _mm_mul_ps(low, scale)));
            _mm_storeu_ps(s + 4, _mm_add_ps(_mm_loadu_ps(s + 4), _mm_mul_ps(high, scale)));
        }
    }
    return k;
}
#endif

// Adds frames of a voice to its targets with linear interpolation; the
// sound's guard frame makes index + 1 always readable. Returns false when a
// voice that does not loop ran off either end of its sound.
template<int SourceChannels, bool Send>
bool MixFrames(Voice& voice, const VoiceTargets& targets, uint32_t frames, const VoiceMix& mix,
               const GainRamp& gains)
{
    const SoundData& data = voice.sound->GetData();
    const float* samples = data.samples.data();
    const Fixed length = static_cast<Fixed>(data.frames) << 32;
    const bool loop = (voice.mode & kModeLoopNormal) != 0;
    const Fixed step = static_cast<Fixed>(std::llround(std::clamp(mix.step, -kMaxStep, kMaxStep) * kFixedOne));
    const float sendScale = targets.sendScale;
    Fixed pos = static_cast<Fixed>(voice.cursor * kFixedOne);
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t run = RunLength(pos, step, length, frames - done);
        float* target = targets.out + static_cast<size_t>(done) * 2;
        float* send = Send ? targets.send + static_cast<size_t>(done) * 2 : nullptr;
        uint32_t k = 0;
#if defined(__SSE2__)
        k = MixRunFours<SourceChannels, Send>(samples, pos, step, run, done, gains, target, send, sendScale);
#endif
        for (; k < run; ++k, pos += step) {
            const size_t index = static_cast<size_t>(pos >> 32);
            const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * kFixedFraction;
            const float* a = samples + index * SourceChannels;
            const float* b = a + SourceChannels;
            const float left = a[0] + (b[0] - a[0]) * frac;
            const float right = SourceChannels == 1 ? left : a[1] + (b[1] - a[1]) * frac;
            const float outLeft = left * gains.LeftAt(done + k);
            const float outRight = right * gains.RightAt(done + k);
            target[2 * k] += outLeft;
            target[2 * k + 1] += outRight;
            if constexpr (Send) {
                send[2 * k] += outLeft * sendScale;
                send[2 * k + 1] += outRight * sendScale;
            }
        }
        done += run;
        if (pos >= 0 && pos < length)
            continue;
        if (!loop)
            return false;
        pos %= length;
        if (pos < 0)
            pos += length;
    }
    voice.cursor = static_cast<double>(pos) / kFixedOne;
    return true;
}

// A voice whose cursor does not move (frequency 0) holds its current sample.
bool MixHeld(Voice& voice, const VoiceTargets& targets, uint32_t frames, const GainRamp& gains)
{
    const SoundData& data = voice.sound->GetData();
    const size_t index = std::min(static_cast<size_t>(voice.cursor), static_cast<size_t>(data.frames - 1));
    const float* a = data.samples.data() + index * static_cast<size_t>(data.channels);
    const float right = data.channels == 1 ? a[0] : a[1];
    for (uint32_t k = 0; k < frames; ++k) {
        const float outLeft = a[0] * gains.LeftAt(k);
        const float outRight = right * gains.RightAt(k);
        targets.out[2 * k] += outLeft;
        targets.out[2 * k + 1] += outRight;
        if (targets.send != nullptr) {
            targets.send[2 * k] += outLeft * targets.sendScale;
            targets.send[2 * k + 1] += outRight * targets.sendScale;
        }
    }
    return true;
}

bool MixVoice(Voice& voice, const VoiceTargets& targets, uint32_t frames, const VoiceMix& mix,
              const GainRamp& gains)
{
    if (!std::isfinite(mix.step))
        return true;   // silent and the cursor stays: NaN or infinite rate
    if (std::fabs(mix.step) * kFixedOne < 0.5)
        return MixHeld(voice, targets, frames, gains);   // too slow to move within a 32.32 cursor
    const bool stereo = voice.sound->GetData().channels != 1;
    if (targets.send != nullptr)
        return stereo ? MixFrames<2, true>(voice, targets, frames, mix, gains)
                      : MixFrames<1, true>(voice, targets, frames, mix, gains);
    return stereo ? MixFrames<2, false>(voice, targets, frames, mix, gains)
                  : MixFrames<1, false>(voice, targets, frames, mix, gains);
}

// The cone's factor for a voice heard from the direction toListener (unit
// length): 1 inside half the inside angle, the outside volume beyond half the
// outside angle, linear in the angle between.
float ConeFactor(const Voice& voice, const Vector3f& toListener)
{
    const float orientationLength = Magnitude(voice.coneOrientation);
    if (!(orientationLength > 1e-5f))
        return 1.0f;   // no direction: the cone points nowhere
    const float cosine = std::clamp(Dot(voice.coneOrientation, toListener) / orientationLength, -1.0f, 1.0f);
    const float angle = std::acos(cosine) * (180.0f / std::numbers::pi_v<float>);
    const float inside = voice.coneInsideAngle * 0.5f;
    const float outside = voice.coneOutsideAngle * 0.5f;
    if (angle <= inside)
        return 1.0f;
    if (angle >= outside)
        return voice.coneOutsideVolume;
    return 1.0f + (voice.coneOutsideVolume - 1.0f) * (angle - inside) / (outside - inside);
}

// target += source over frames of stereo; the two never overlap. Written in
// groups of four so that the compiler adds them as vectors.
void AddInto(float* __restrict target, const float* __restrict source, uint32_t frames)
{
    const size_t count = static_cast<size_t>(frames) * 2;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        target[i] += source[i];
        target[i + 1] += source[i + 1];
        target[i + 2] += source[i + 2];
        target[i + 3] += source[i + 3];
    }
    for (; i < count; ++i)
        target[i] += source[i];
}

// Whose the lock is: each thread's own address.
thread_local char t_LockTag = 0;

using Velto::SameBits;

// Bit for bit the same position (a distance computed from it is the same).
bool SameBits(const Vector3f& a, const Vector3f& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

constexpr size_t kTypicalBlockFrames = 4096;   // buses are made this long; larger blocks grow them while mixing

float Clamp01(float value)
{
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;   // NaN gives 0
}

} // namespace

Mixer::Mixer(int32_t sampleRate) : m_SampleRate(sampleRate), m_Master(new ChannelGroup(*this, "Master"))
{
}

Mixer::~Mixer()
{
    ReleaseAll();
    delete m_Master;
}

void Mixer::SetSampleRate(int32_t sampleRate)
{
    Mutex::AutoLock lock(m_Lock);
    m_SampleRate = sampleRate;
    m_ZoneReverb.reset();   // made again for the new rate with the next 3D reverb
    m_ZoneAudible = false;
}

void Mixer::Lock()
{
    m_Lock.Lock();
    if (m_LockDepth++ == 0)
        m_LockOwner.store(&t_LockTag, std::memory_order_relaxed);
}

void Mixer::Unlock()
{
    if (--m_LockDepth == 0)
        m_LockOwner.store(nullptr, std::memory_order_relaxed);
    m_Lock.Unlock();
}

bool Mixer::HeldByThisThread() const
{
    // Only this thread stores its own tag, and it clears it before unlocking.
    return m_LockOwner.load(std::memory_order_relaxed) == &t_LockTag;
}

uint64_t Mixer::GetClock()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Clock;
}

// ---- Mixing ----

void Mixer::Mix(float* out, uint32_t frames)
{
    std::memset(out, 0, sizeof(float) * 2 * frames);
    Mutex::AutoLock lock(m_Lock);
    PrepareChains(frames);
    const bool zoneReverb = PrepareZoneReverb(frames);
    // Every voice sends its whole sound while there is no room rolloff: the
    // send is then the sum of the buses as the voices left them, taken once
    // below; with a room rolloff each voice sends its own share.
    const bool zoneSend = zoneReverb && m_ZoneAudible;
    const bool sendPerVoice = zoneSend && m_ZoneRoomRolloff != 0.0f;
    for (Voice& voice : m_Voices) {
        if (!voice.active || voice.paused)
            continue;
        uint32_t offset = 0;
        if (voice.startClock != 0) {
            if (voice.startClock >= m_Clock + frames)
                continue;
            if (voice.startClock > m_Clock)
                offset = static_cast<uint32_t>(voice.startClock - m_Clock);
            voice.startClock = 0;
        }
        const VoiceMix mix = ComputeVoiceMix(voice);
        // A voice's first block starts on its gains; later changes ramp over the block.
        const GainRamp gains = voice.rampStarted
                                   ? GainRamp::Between(voice.appliedLeft, voice.appliedRight, mix, frames - offset)
                                   : GainRamp {mix.left, mix.right};
        voice.rampStarted = true;
        voice.appliedLeft = mix.left;
        voice.appliedRight = mix.right;
        VoiceTargets targets;
        targets.out = BusOf(voice.group, out) + static_cast<size_t>(offset) * 2;
        if (sendPerVoice) {
            targets.send = m_ZoneSend.data() + static_cast<size_t>(offset) * 2;
            targets.sendScale = ZoneSendScale(voice);
        }
        if (!MixVoice(voice, targets, frames - offset, mix, gains))
            EndVoice(voice);
    }
    if (zoneSend && !sendPerVoice) {
        AddInto(m_ZoneSend.data(), out, frames);
        for (ChannelGroup* group : m_Chains)
            AddInto(m_ZoneSend.data(), group->m_Bus.data(), frames);
    }
    for (ChannelGroup* group : m_Chains) {
        RunChain(group, group->m_Bus.data(), frames);
        AddInto(BusOf(group->m_Parent, out), group->m_Bus.data(), frames);
    }
    if (zoneReverb) {
        m_ZoneReverb->Process(m_ZoneSend.data(), out, frames);
        if (!m_ZoneAudible)
            m_ZoneReverb->Reset();
    }
    if (m_Master->m_HasChain)
        RunChain(m_Master, out, frames);
    m_Clock += frames;
}

// ---- Effects ----

void Mixer::PrepareChains(uint32_t frames)
{
    m_Master->m_HasChain = false;
    for (ChannelGroup* group : m_Groups)
        group->m_HasChain = false;
    for (DSP* dsp : m_DSPs)
        if (dsp->m_Group != nullptr && !dsp->m_Bypass)
            dsp->m_Group->m_HasChain = true;
    m_Chains.clear();
    const size_t samples = static_cast<size_t>(frames) * 2;
    for (ChannelGroup* group : m_Groups) {
        if (!group->m_HasChain)
            continue;
        group->m_Depth = 0;
        for (const ChannelGroup* parent = group->m_Parent; parent != nullptr; parent = parent->m_Parent)
            ++group->m_Depth;
        if (group->m_Bus.size() < samples)
            group->m_Bus.resize(samples);
        std::fill_n(group->m_Bus.begin(), samples, 0.0f);
        m_Chains.push_back(group);
    }
    // A group's bus is complete once every group below it has run.
    std::stable_sort(m_Chains.begin(), m_Chains.end(),
                     [](const ChannelGroup* a, const ChannelGroup* b) { return a->m_Depth > b->m_Depth; });
}

float* Mixer::BusOf(ChannelGroup* group, float* out) const
{
    for (; group != nullptr && group != m_Master; group = group->m_Parent)
        if (group->m_HasChain)
            return group->m_Bus.data();
    return out;
}

void Mixer::RunChain(ChannelGroup* group, float* stereo, uint32_t frames)
{
    m_ChainUnits.clear();
    for (DSP* dsp : m_DSPs)
        if (dsp->m_Group == group && !dsp->m_Bypass)
            m_ChainUnits.push_back(dsp);
    std::sort(m_ChainUnits.begin(), m_ChainUnits.end(), [](const DSP* a, const DSP* b) { return a->m_Order < b->m_Order; });
    for (DSP* dsp : m_ChainUnits)
        dsp->m_Unit->Process(stereo, frames);
}

ReverbProperties Mixer::ComputeZoneReverb()
{
    m_ZoneWeights.clear();
    for (const Reverb* reverb : m_Reverbs) {
        if (!reverb->m_Active)
            continue;
        const float distance = Magnitude(m_Listener.position - reverb->m_Position);
        const float weight = ReverbDistanceWeight(distance, reverb->m_MinDistance, reverb->m_MaxDistance);
        if (weight > 0.0f)
            m_ZoneWeights.push_back({reverb->m_Properties, weight});
    }
    return BlendReverbProperties(m_ZoneWeights);
}

bool Mixer::PrepareZoneReverb(uint32_t frames)
{
    if (m_ZoneReverb == nullptr)
        return false;
    const bool wasAudible = m_ZoneAudible;
    const ReverbProperties properties = ComputeZoneReverb();
    m_ZoneReverb->SetProperties(properties);
    m_ZoneRoomRolloff = std::isfinite(properties.roomRolloffFactor) ? std::max(properties.roomRolloffFactor, 0.0f) : 0.0f;
    m_ZoneAudible = !m_ZoneReverb->IsSilent();
    if (!m_ZoneAudible && !wasAudible)
        return false;
    // A reverb that fell silent runs one more block, in which its levels ramp
    // down to nothing, and then starts empty the next time it is heard.
    const size_t samples = static_cast<size_t>(frames) * 2;
    if (m_ZoneSend.size() < samples)
        m_ZoneSend.resize(samples);
    std::fill_n(m_ZoneSend.begin(), samples, 0.0f);
    return true;
}

float Mixer::ZoneSendScale(const Voice& voice) const
{
    if ((voice.mode & kMode3D) == 0 || m_ZoneRoomRolloff == 0.0f)
        return 1.0f;
    // The reflected sound fades with distance like a logarithmic rolloff
    // scaled by the room rolloff factor, on top of the voice's own rolloff.
    const float minDistance = std::max(voice.minDistance, 1e-6f);
    const float distance = Magnitude(voice.position - m_Listener.position) / std::max(m_DistanceFactor, 1e-6f);
    if (distance <= minDistance)
        return 1.0f;
    return minDistance / (minDistance + m_ZoneRoomRolloff * (distance - minDistance));
}

GainRamp GainRamp::Between(float fromLeft, float fromRight, const VoiceMix& target, uint32_t frames)
{
    if (frames == 0)
        return {target.left, target.right};
    const float count = static_cast<float>(frames);
    return {fromLeft, fromRight, (target.left - fromLeft) / count, (target.right - fromRight) / count};
}

float Mixer::GroupVolume(const ChannelGroup* group) const
{
    float volume = 1.0f;
    for (; group != nullptr; group = group->GetParent())
        volume *= group->GetVolume();
    return volume;
}

VoiceMix Mixer::ComputeVoiceMix(const Voice& voice) const
{
    VoiceMix mix;
    float volume = voice.mute ? 0.0f : voice.volume * GroupVolume(voice.group);
    float pan = voice.pan;
    double step = static_cast<double>(voice.frequency) / m_SampleRate;
    if ((voice.mode & kMode3D) != 0) {
        const float panLevel = Clamp01(voice.panLevel);
        const Vector3f toVoice = voice.position - m_Listener.position;
        const float distance = Magnitude(toVoice);
        const Vector3f right = Normalize(Cross(m_Listener.up, m_Listener.forward));
        float pan3D = distance > 1e-6f ? Dot(toVoice / distance, right) : 0.0f;
        pan3D *= 1.0f - std::clamp(voice.spread, 0.0f, 360.0f) / 360.0f;
        pan += (pan3D - pan) * panLevel;
        float attenuation = voice.rolloff;
        if (voice.coneInsideAngle < 360.0f || voice.coneOutsideAngle < 360.0f)
            attenuation *= distance > 1e-6f ? ConeFactor(voice, -toVoice / distance) : 1.0f;
        volume *= 1.0f + (attenuation - 1.0f) * panLevel;
        if (distance > 1e-6f) {
            // Velocities along the line from the voice to the listener.
            const Vector3f toListener = -toVoice / distance;
            const float scale = m_DopplerScale * voice.dopplerLevel;
            const float listenerSpeed = Dot(m_Listener.velocity, toListener) * scale;
            const float voiceSpeed = Dot(voice.velocity, toListener) * scale;
            // A voice coming at the listener at the speed of sound or faster
            // gets the highest factor; a listener outrunning the sound the lowest.
            const float towards = kSpeedOfSound - voiceSpeed;
            const float doppler = towards > 0.0f ? std::max(kSpeedOfSound - listenerSpeed, 0.0f) / towards
                                                 : kMaxDopplerFactor;
            if (std::isfinite(doppler))
                step *= std::clamp(doppler, kMinDopplerFactor, kMaxDopplerFactor);
        }
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    if (voice.sound->GetData().channels == 1) {
        const float angle = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
        mix.left = volume * std::cos(angle);
        mix.right = volume * std::sin(angle);
    } else {
        mix.left = volume * std::min(1.0f, 1.0f - pan);
        mix.right = volume * std::min(1.0f, 1.0f + pan);
    }
    if (!std::isfinite(mix.left) || !std::isfinite(mix.right))
        mix.left = mix.right = 0.0f;
    mix.step = step;
    return mix;
}

// ---- Voices ----

void Mixer::SetVoiceCount(uint32_t count)
{
    Mutex::AutoLock lock(m_Lock);
    for (Voice& voice : m_Voices)
        if (voice.active)
            EndVoice(voice);
    m_Voices.resize(count);
}

uint32_t Mixer::PickVoice(int32_t channelIndex, int32_t priority) const
{
    const uint32_t count = GetVoiceCount();
    if (channelIndex >= 0)
        return static_cast<uint32_t>(channelIndex) < count ? static_cast<uint32_t>(channelIndex) : count;
    for (uint32_t i = 0; i < count; ++i)
        if (!m_Voices[i].active)
            return i;
    // All busy: the least important voice (highest priority number), the
    // oldest among equals, unless it matters more than the new sound.
    uint32_t victim = count;
    for (uint32_t i = 0; i < count; ++i) {
        const Voice& voice = m_Voices[i];
        if (victim == count || voice.priority > m_Voices[victim].priority ||
            (voice.priority == m_Voices[victim].priority && voice.playOrder < m_Voices[victim].playOrder))
            victim = i;
    }
    if (victim != count && m_Voices[victim].priority < priority)
        return count;
    return victim;
}

Result Mixer::Play(int32_t channelIndex, Sound* sound, bool paused, Channel* outChannel)
{
    if (sound == nullptr || outChannel == nullptr)
        return kErrInvalidParam;
    Mutex::AutoLock lock(m_Lock);
    const SoundData& data = sound->GetData();
    const uint32_t index = PickVoice(channelIndex, data.priority);
    if (index >= GetVoiceCount())
        return kErrChannelAlloc;
    Voice& voice = m_Voices[index];
    if (voice.active)
        EndVoice(voice);
    const uint32_t generation = voice.generation;
    voice = Voice {};
    voice.generation = generation;
    voice.active = true;
    voice.sound = sound;
    voice.group = m_Master;
    voice.playOrder = ++m_PlayCounter;
    voice.paused = paused;
    voice.mode = data.mode;
    voice.volume = data.volume;
    voice.frequency = data.frequency;
    voice.pan = data.pan;
    voice.priority = data.priority;
    RefreshRolloff(index);
    *outChannel = Channel(this, index, generation);
    return kOK;
}

void Mixer::EndVoice(Voice& voice)
{
    voice.active = false;
    voice.sound = nullptr;
    voice.group = nullptr;
    voice.userData = nullptr;
    ++voice.generation;
}

void Mixer::RefreshRolloff(uint32_t index)
{
    Voice& voice = m_Voices[index];
    voice.rolloffInputs = 0;
    if ((voice.mode & kMode3D) == 0)
        return;
    voice.rolloffStep = m_StepOpen ? m_StepNumber : 0;
    const float distance = Magnitude(voice.position - m_Listener.position) / std::max(m_DistanceFactor, 1e-6f);
    if ((voice.mode & kMode3DCustomRolloff) != 0 && m_RolloffCallback != nullptr) {
        voice.rolloff = Clamp01(m_RolloffCallback(Channel(this, index, voice.generation), voice.userData, distance));
        return;
    }
    const float minDistance = std::max(voice.minDistance, 1e-6f);
    const float clamped = std::min(std::max(distance, minDistance), std::max(voice.maxDistance, minDistance));
    voice.rolloff = Clamp01(minDistance / (minDistance + m_RolloffScale * (clamped - minDistance)));
}

inline void Mixer::RefreshStepRolloff(uint32_t index, uint64_t rolloffInputs)
{
    Voice& voice = m_Voices[index];
    if (rolloffInputs != 0 && voice.rolloffInputs == rolloffInputs && voice.rolloffVersion == m_RolloffVersion &&
        SameBits(voice.rolloffPosition, voice.position)) {
        // The callback would be asked the same about the same inputs: its answer stands.
        voice.rolloffStep = m_StepOpen ? m_StepNumber : 0;
        return;
    }
    RefreshRolloff(index);
    constexpr uint32_t kCustom3D = kMode3D | kMode3DCustomRolloff;
    if ((voice.mode & kCustom3D) == kCustom3D && m_RolloffCallback != nullptr) {
        voice.rolloffInputs = rolloffInputs;
        voice.rolloffPosition = voice.position;
        voice.rolloffVersion = m_RolloffVersion;
    }
}

void Mixer::Apply3DStep(uint32_t index, const Channel3DStepValues& values)
{
    Voice& voice = m_Voices[index];
    voice.coneOrientation = values.orientation;
    voice.position = values.position;
    voice.velocity = values.velocity;
    RefreshStepRolloff(index, values.rolloffInputs);
    if (values.hasPanLevel)
        voice.panLevel = ClampFinite(values.panLevel, 0.0f, 1.0f);
    if (values.hasSpread)
        voice.spread = ClampFinite(values.spread, 0.0f, 360.0f);
}

void Mixer::Set3DSteps(Channel3DStepVoice* voices, size_t count, const Channel3DStepValues* values)
{
    if (HeldByThisThread())
        return Set3DStepsLocked(voices, count, values);
    Mutex::AutoLock lock(m_Lock);
    Set3DStepsLocked(voices, count, values);
}

void Mixer::Set3DStepsLocked(Channel3DStepVoice* voices, size_t count, const Channel3DStepValues* values)
{
    for (size_t i = 0; i < count; ++i) {
        Channel3DStepVoice& entry = voices[i];
        const uint32_t index = entry.channel.GetIndex();
        if (index >= m_Voices.size() || !m_Voices[index].active ||
            m_Voices[index].generation != entry.channel.GetGeneration()) {
            entry.result = kErrInvalidHandle;
            continue;
        }
        entry.result = kOK;
        if (!entry.onlyWhenPlaying || !m_Voices[index].paused)
            Apply3DStep(index, values[entry.values]);
    }
}

uint32_t Mixer::CountActiveVoices()
{
    Mutex::AutoLock lock(m_Lock);
    return static_cast<uint32_t>(std::count_if(m_Voices.begin(), m_Voices.end(), [](const Voice& voice) {
        return voice.active;
    }));
}

// ---- Objects ----

template<class Object>
Object* Mixer::Adopt(std::vector<Object*>& objects, Object* object)
{
    Mutex::AutoLock lock(m_Lock);
    objects.push_back(object);
    return object;
}

template<class Object>
void Mixer::Erase(std::vector<Object*>& objects, Object* object)
{
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

template<class Object>
void Mixer::Free(std::vector<Object*>& objects, Object* object)
{
    {
        Mutex::AutoLock lock(m_Lock);
        Erase(objects, object);
    }
    delete object;
}

Sound* Mixer::AddSound(std::unique_ptr<SoundData> data)
{
    return Adopt(m_Sounds, new Sound(*this, data.release()));
}

void Mixer::ReleaseSound(Sound* sound)
{
    // The mixer may be reading the sound's frames: end its voices first.
    Mutex::AutoLock lock(m_Lock);
    for (Voice& voice : m_Voices)
        if (voice.active && voice.sound == sound)
            EndVoice(voice);
    Free(m_Sounds, sound);
}

ChannelGroup* Mixer::CreateGroup(const char* name)
{
    ChannelGroup* group = new ChannelGroup(*this, name);
    group->m_Parent = m_Master;
    Mutex::AutoLock lock(m_Lock);
    m_Chains.reserve(m_Groups.size() + 1);   // so that the mixer never grows it
    return Adopt(m_Groups, group);
}

void Mixer::MoveGroup(ChannelGroup* group, ChannelGroup* parent)
{
    Mutex::AutoLock lock(m_Lock);
    // A group never hangs below itself: such a move leaves the tree as it is.
    for (ChannelGroup* ancestor = parent; ancestor != nullptr; ancestor = ancestor->m_Parent)
        if (ancestor == group)
            return;
    group->m_Parent = parent;
}

void Mixer::ReleaseGroup(ChannelGroup* group)
{
    Mutex::AutoLock lock(m_Lock);
    for (Voice& voice : m_Voices)
        if (voice.group == group)
            voice.group = m_Master;
    for (ChannelGroup* child : m_Groups)
        if (child->m_Parent == group)
            child->m_Parent = m_Master;
    for (DSP* dsp : m_DSPs)
        if (dsp->m_Group == group)
            dsp->m_Group = nullptr;
    Free(m_Groups, group);
}

DSP* Mixer::CreateDSP(int32_t type)
{
    DSP* dsp = new DSP(*this, type, CreateEffectUnit(type, m_SampleRate));
    Mutex::AutoLock lock(m_Lock);
    m_ChainUnits.reserve(m_DSPs.size() + 1);
    return Adopt(m_DSPs, dsp);
}

void Mixer::AttachDSP(DSP* dsp, ChannelGroup* group)
{
    Mutex::AutoLock lock(m_Lock);
    dsp->m_Group = group;
    dsp->m_Order = ++m_DSPOrder;
    if (group != nullptr && group->m_Bus.size() < kTypicalBlockFrames * 2)
        group->m_Bus.resize(kTypicalBlockFrames * 2);
}

void Mixer::ReleaseDSP(DSP* dsp)
{
    Free(m_DSPs, dsp);
}

Reverb* Mixer::CreateReverb()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_ZoneReverb == nullptr) {
        m_ZoneReverb = std::make_unique<ReverbNetwork>(m_SampleRate);
        m_ZoneSend.resize(kTypicalBlockFrames * 2);
    }
    m_ZoneWeights.reserve(m_Reverbs.size() + 1);
    return Adopt(m_Reverbs, new Reverb(*this));
}

void Mixer::ReleaseReverb(Reverb* reverb)
{
    Free(m_Reverbs, reverb);
}

void Mixer::ReleaseAll()
{
    Mutex::AutoLock lock(m_Lock);
    for (Voice& voice : m_Voices)
        if (voice.active)
            EndVoice(voice);
    for (Sound* sound : m_Sounds)
        delete sound;
    for (ChannelGroup* group : m_Groups)
        delete group;
    for (DSP* dsp : m_DSPs)
        delete dsp;
    for (Reverb* reverb : m_Reverbs)
        delete reverb;
    m_Sounds.clear();
    m_Groups.clear();
    m_DSPs.clear();
    m_Reverbs.clear();
    m_Chains.clear();
    m_Master->m_Volume = 1.0f;
    if (m_ZoneReverb != nullptr)
        m_ZoneReverb->Reset();
    m_ZoneAudible = false;
}

// ---- 3D ----

void Mixer::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    Mutex::AutoLock lock(m_Lock);
    if (!SameBits(distanceFactor, m_DistanceFactor) || !SameBits(rolloffScale, m_RolloffScale))
        ++m_RolloffVersion;
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    m_StepOpen = false;
}

void Mixer::SetListener(const ListenerState& listener)
{
    Mutex::AutoLock lock(m_Lock);
    if (!SameBits(listener.position, m_Listener.position))
        ++m_RolloffVersion;
    m_Listener = listener;
    m_StepOpen = false;
}

void Mixer::SetRolloffCallback(RolloffCallback callback)
{
    Mutex::AutoLock lock(m_Lock);
    ++m_RolloffVersion;
    m_RolloffCallback = callback;
    m_StepOpen = false;
}

void Mixer::Begin3DStep()
{
    Mutex::AutoLock lock(m_Lock);
    ++m_StepNumber;
    m_StepOpen = true;
}

void Mixer::Update3D()
{
    Mutex::AutoLock lock(m_Lock);
    // A voice refreshed in the open step has the same inputs now: the same
    // answer again.
    for (uint32_t i = 0; i < GetVoiceCount(); ++i)
        if (m_Voices[i].active && !(m_StepOpen && m_Voices[i].rolloffStep == m_StepNumber))
            RefreshRolloff(i);
    m_StepOpen = false;
}

} // namespace Velto::AudioKit
