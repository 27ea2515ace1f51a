/*
 * Implements the reverb. Each input frame is mixed to mono, shaped by two one-pole shelves and
 * written into a pre-delay line. Eight taps on that line give the early reflections, and one later
 * tap feeds each side's parallel combs and serial all-passes for the tail. ApplyCoefficients turns
 * the property record into lengths, feedbacks, dampings, delays and target levels, and Process
 * ramps the output levels from the last block's values to those targets. Every delay line is sized
 * once in the constructor for the longest length any property can ask for, so later changes only
 * shorten the part in use. Helpers blend several weighted records and weight a 3D reverb by
 * distance.
 */
#include "Runtime/Audio/Kit/ReverbNetwork.h"

#include "Runtime/Audio/Kit/EffectUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Velto::AudioKit {

namespace {

// Freeverb's tunings at 44.1 kHz; the right side's lines are kStereoSpread longer.
constexpr int kTuningRate = 44100;
// These are lengths in frames at kTuningRate, and the constructor and ApplyCoefficients scale them
// to the output rate.
constexpr int kCombTunings[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
// The all-pass lengths are also in frames at kTuningRate.
constexpr int kAllPassTunings[] = {556, 441, 341, 225};
// Only the right side (s = 1) gets these extra frames, so the two sides' echoes do not line up.
constexpr int kStereoSpread = 23;
// The early reflections after the first one (s) and their levels; each side
// hears its own taps fully and the other side's at half level.
constexpr float kEarlyTapTimes[] = {0.0f, 0.0043f, 0.0107f, 0.0162f, 0.0215f, 0.0268f, 0.0331f, 0.0392f};
// Each gain pairs by index with kEarlyTapTimes. Even taps land fully on the left, odd taps fully
// on the right.
constexpr float kEarlyTapGains[] = {1.0f, 0.84f, 0.72f, 0.62f, 0.53f, 0.45f, 0.39f, 0.33f};
constexpr float kEarlyNormalisation = 0.66f;   // brings the taps' summed energy to about 1
constexpr float kLateInputGain = 0.125f;      // each comb's first echo, before the level
constexpr float kMaxAllPassGain = 0.6f;       // at 100 % diffusion
constexpr double kAllPassDecayShare = 0.125;  // an all-pass's own ring, of the decay time
// Density from 0 to 100 % maps linearly to a comb length scale from 0.5 to 1.
constexpr float kMinDensityScale = 0.5f;      // comb lengths at 0 % density
// These two maxima and the last tap time bound the pre-delay line's size. The clamps in
// ApplyCoefficients keep every delay within them.
constexpr float kMaxReflectionsDelay = 0.3f;
constexpr float kMaxReverbDelay = 0.1f;
constexpr float kMinDecayTime = 0.1f;
constexpr float kMaxDecayTime = 20.0f;

// The length is never below 1, because lengths serve as divisors and as wrap points. For example,
// 1116 frames at 48000 Hz gives 1116 × 1.0884 ≈ 1214.6, which rounds to 1215.
size_t Scaled(int frames, double scale)
{
    return std::max<size_t>(1, static_cast<size_t>(std::lround(frames * scale)));
}

// The coefficient d of the loop's low-pass (1 - d) / (1 - d z^-1) whose gain
// at the angular frequency w is ratio (0 < ratio < 1).
float DampingForGain(float ratio, double w)
{
    // A ratio of about 1 or more, or NaN, needs no damping. Returning here also avoids dividing by
    // a = 0.
    if (!(ratio < 0.9999f))
        return 0.0f;
    const double r2 = static_cast<double>(ratio) * ratio;
    const double a = r2 - 1.0;
    const double b = 2.0 * (1.0 - r2 * std::cos(w));
    // Setting |H(w)|² = ratio² gives a·d² + b·d + a = 0. Its roots multiply to 1, so this picks
    // the one below 1. The max with 0 guards a negative discriminant, and the clamp to 0.999 keeps
    // the loop filter stable.
    const double d = (b - std::sqrt(std::max(0.0, b * b - 4.0 * a * a))) / (-2.0 * a);
    return static_cast<float>(std::clamp(d, 0.0, 0.999));
}

// One-pole low-pass coefficient for a corner frequency.
float CornerCoefficient(float frequency, int32_t sampleRate)
{
    const double w = 2.0 * std::numbers::pi * std::clamp<double>(frequency, 1.0, 0.45 * sampleRate) / sampleRate;
    // exp(-w) is the pole of a one-pole low-pass with its corner at the clamped frequency.
    return static_cast<float>(std::exp(-w));
}

float GainToMillibels(float gain)
{
    // One millibel is 1/100 dB, so the factor is 2000 × log10. For example, a gain of 0.5 gives
    // about -602 mB. Gains near zero floor at -10000, the silent level.
    return gain > 1e-5f ? std::max(-10000.0f, 2000.0f * std::log10(gain)) : -10000.0f;
}

} // namespace

ReverbNetwork::ReverbNetwork(int32_t sampleRate) : m_SampleRate(sampleRate)
{
    const double scale = static_cast<double>(sampleRate) / kTuningRate;
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < kCombs; ++i)
            m_Sides[s].combs[i].line.assign(Scaled(kCombTunings[i] + kStereoSpread, scale) + 1, 0.0f);
        for (int i = 0; i < kAllPasses; ++i)
            m_Sides[s].allPasses[i].line.assign(Scaled(kAllPassTunings[i] + kStereoSpread, scale) + 1, 0.0f);
    }
    // The longest read is the maximum reflections delay, plus the maximum reverb delay, plus the
    // last tap. At 44100 Hz that is ceil(0.4392 × 44100) + 2 = 19371 frames, and the longest late
    // read, 17640, stays below it.
    const float longest = kMaxReflectionsDelay + kMaxReverbDelay + kEarlyTapTimes[7];
    m_PreDelay.assign(static_cast<size_t>(std::ceil(longest * sampleRate)) + 2, 0.0f);
    // The network starts silent, with the other fields at the same defaults BlendReverbProperties
    // uses.
    m_Properties.room = -10000;
    m_Properties.decayTime = 1.0f;
    m_Properties.decayHFRatio = 1.0f;
    m_Properties.hfReference = 5000.0f;
    m_Properties.lfReference = 250.0f;
    ApplyCoefficients();
}

void ReverbNetwork::SetProperties(const ReverbProperties& properties)
{
    // A byte-wise match skips recomputing when nothing changed. A change recomputes the
    // coefficients but keeps the lines' contents.
    if (std::memcmp(&properties, &m_Properties, sizeof(properties)) == 0)
        return;
    m_Properties = properties;
    ApplyCoefficients();
}

bool ReverbNetwork::IsSilent() const
{
    // Silence is judged from room alone, because both output levels are multiplied by it.
    return MillibelsToGain(static_cast<float>(m_Properties.room)) == 0.0f;
}

float ReverbNetwork::GetTailSeconds() const
{
    const ReverbProperties& p = m_Properties;
    const float decay = std::clamp(p.decayTime, kMinDecayTime, kMaxDecayTime);
    // The tail adds the longest possible pre-delay to 1.5 decay times, so it bounds the tail
    // whatever delays are set.
    return kMaxReflectionsDelay + kMaxReverbDelay + kEarlyTapTimes[7] + 1.5f * decay;
}

void ReverbNetwork::ApplyCoefficients()
{
    const ReverbProperties& p = m_Properties;
    const double rate = m_SampleRate;
    const double scale = rate / kTuningRate;
    // NaN fields fall back to defaults before clamping, because std::clamp passes a NaN through
    // unchanged.
    const float density = std::clamp(std::isnan(p.density) ? 100.0f : p.density, 0.0f, 100.0f) / 100.0f;
    const double combScale = scale * (kMinDensityScale + (1.0f - kMinDensityScale) * density);
    const float decay = std::clamp(std::isnan(p.decayTime) ? 1.0f : p.decayTime, kMinDecayTime, kMaxDecayTime);
    const float hfRatio = std::clamp(std::isnan(p.decayHFRatio) ? 1.0f : p.decayHFRatio, 0.1f, 1.0f);
    const float diffusion = std::clamp(std::isnan(p.diffusion) ? 100.0f : p.diffusion, 0.0f, 100.0f) / 100.0f;
    const double hfAngle = 2.0 * std::numbers::pi * std::clamp<double>(p.hfReference, 20.0, 0.45 * rate) / rate;
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < kCombs; ++i) {
            Comb& comb = m_Sides[s].combs[i];
            comb.length = std::min(Scaled(kCombTunings[i] + s * kStereoSpread, combScale), comb.line.size());
            // The modulo keeps the write position inside a shortened length without clearing the
            // line.
            comb.position %= comb.length;
            // 60 dB over the decay time: each pass of the loop (length frames) loses its share.
            const double passes = decay * rate / comb.length;
            // Each pass multiplies by 10^(-3/passes), which gives -60 dB after the decay time. For
            // example, with 1 s, 44100 Hz and 1116 frames, passes = 39.5 and feedback ≈ 0.839.
            comb.feedback = static_cast<float>(std::pow(10.0, -3.0 / passes));
            const double passesHF = decay * hfRatio * rate / comb.length;
            const float feedbackHF = static_cast<float>(std::pow(10.0, -3.0 / passesHF));
            // The loop's low-pass makes up the extra high-frequency loss. With a ratio of 0.5 in
            // that example, feedbackHF ≈ 0.705, so the filter's gain at hfReference is 0.705 /
            // 0.839 ≈ 0.84.
            comb.damping = DampingForGain(feedbackHF / comb.feedback, hfAngle);
        }
        for (int i = 0; i < kAllPasses; ++i) {
            AllPass& allPass = m_Sides[s].allPasses[i];
            allPass.length = std::min(Scaled(kAllPassTunings[i] + s * kStereoSpread, scale), allPass.line.size());
            allPass.position %= allPass.length;
            // An all-pass rings on by itself; held to a small share of the
            // decay time, it smears the tail without lengthening it.
            const double passes = decay * kAllPassDecayShare * rate / allPass.length;
            // Diffusion scales the gain up to 0.6. The cap then keeps each all-pass's own ring at
            // 60 dB within an eighth of the decay time.
            allPass.gain = std::min(kMaxAllPassGain * diffusion, static_cast<float>(std::pow(10.0, -3.0 / passes)));
        }
    }
    auto seconds = [&](float value, float maximum) {
        // NaN delays become 0, and the clamp keeps every tap inside the pre-delay line.
        return static_cast<size_t>(std::lround(std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, maximum) * rate));
    };
    m_EarlyDelay = seconds(p.reflectionsDelay, kMaxReflectionsDelay);
    // The reverb delay counts from the first reflection, so it is added to the early delay.
    m_LateDelay = m_EarlyDelay + seconds(p.reverbDelay, kMaxReverbDelay);
    for (size_t i = 0; i < m_EarlyTaps.size(); ++i)
        m_EarlyTaps[i] = m_EarlyDelay + static_cast<size_t>(std::lround(kEarlyTapTimes[i] * rate));
    m_HighShelfGain = MillibelsToGain(static_cast<float>(p.roomHF));
    m_LowShelfGain = MillibelsToGain(static_cast<float>(p.roomLF));
    m_HighCorner = CornerCoefficient(p.hfReference, m_SampleRate);
    m_LowCorner = CornerCoefficient(p.lfReference, m_SampleRate);
    // Room multiplies both the early and the late levels.
    const float room = MillibelsToGain(static_cast<float>(p.room));
    m_EarlyGain = room * MillibelsToGain(static_cast<float>(p.reflections)) * kEarlyNormalisation;
    m_LateGain = room * MillibelsToGain(static_cast<float>(p.reverb));
    // A level that is not finite becomes silence, so it cannot spread through the mix.
    if (!std::isfinite(m_EarlyGain))
        m_EarlyGain = 0.0f;
    if (!std::isfinite(m_LateGain))
        m_LateGain = 0.0f;
}

void ReverbNetwork::Reset()
{
    // Only the signal state is cleared. Positions, lengths and the applied levels stay as they
    // are.
    for (Side& side : m_Sides) {
        for (Comb& comb : side.combs) {
            std::fill(comb.line.begin(), comb.line.end(), 0.0f);
            comb.store = 0.0f;
        }
        for (AllPass& allPass : side.allPasses)
            std::fill(allPass.line.begin(), allPass.line.end(), 0.0f);
    }
    std::fill(m_PreDelay.begin(), m_PreDelay.end(), 0.0f);
    m_HighState = 0.0f;
    m_LowState = 0.0f;
}

float ReverbNetwork::ProcessSide(Side& side, float input)
{
    float sum = 0.0f;
    for (Comb& comb : side.combs) {
        // The slot is read before it is overwritten, so each comb delays by exactly its length in
        // frames.
        float& slot = comb.line[comb.position];
        const float out = slot;
        // This is the one-pole low-pass in the loop: a damping of 0 passes the echo unchanged, and
        // higher values dull it further on each pass.
        comb.store = Flush(out * (1.0f - comb.damping) + comb.store * comb.damping);
        slot = input + comb.store * comb.feedback;
        if (++comb.position == comb.length)
            comb.position = 0;
        // The combs run in parallel and are summed. That sum then goes through the all-passes in
        // series.
        sum += out;
    }
    for (AllPass& allPass : side.allPasses) {
        float& slot = allPass.line[allPass.position];
        const float delayed = slot;
        const float w = Flush(sum + allPass.gain * delayed);
        slot = w;
        // This is the Schroeder all-pass: w = x + g·delayed and y = delayed − g·w, which gives a
        // flat magnitude response.
        sum = delayed - allPass.gain * w;
        if (++allPass.position == allPass.length)
            allPass.position = 0;
    }
    return sum;
}

void ReverbNetwork::Process(const float* input, float* out, uint32_t frames)
{
    // On the first block the levels start at their targets, so the reverb does not fade in from
    // zero.
    if (!m_Started) {
        m_AppliedEarly = m_EarlyGain;
        m_AppliedLate = m_LateGain;
        m_Started = true;
    }
    // The count is at least 1, so an empty block cannot divide by zero.
    const float count = static_cast<float>(std::max<uint32_t>(frames, 1));
    // The per-frame step, applied at i + 1, lands exactly on the target at the block's last frame.
    const float earlyStep = (m_EarlyGain - m_AppliedEarly) / count;
    const float lateStep = (m_LateGain - m_AppliedLate) / count;
    const size_t length = m_PreDelay.size();
    for (uint32_t i = 0; i < frames; ++i) {
        // The shelved mono input goes into the pre-delay line.
        const float mono = 0.5f * (input[2 * i] + input[2 * i + 1]);
        // m_HighState is the low-passed mono signal. Adding m_HighShelfGain times the remainder
        // scales only the content above the high corner.
        m_HighState = Flush(mono + (m_HighState - mono) * m_HighCorner);
        const float shelvedHigh = m_HighState + m_HighShelfGain * (mono - m_HighState);
        m_LowState = Flush(shelvedHigh + (m_LowState - shelvedHigh) * m_LowCorner);
        // The same split at the low corner scales the content below it by m_LowShelfGain and keeps
        // the rest.
        m_PreDelay[m_PreDelayPosition] = m_LowShelfGain * m_LowState + (shelvedHigh - m_LowState);
        // The current frame is already written, so a delay of 0 reads it back.
        auto delayed = [&](size_t frames) { return m_PreDelay[(m_PreDelayPosition + length - frames) % length]; };
        float early[2] = {0.0f, 0.0f};
        for (size_t tap = 0; tap < m_EarlyTaps.size(); ++tap) {
            const float value = delayed(m_EarlyTaps[tap]) * kEarlyTapGains[tap];
            early[tap % 2] += value;
            early[1 - tap % 2] += 0.5f * value;
        }
        const float late = delayed(m_LateDelay) * kLateInputGain;
        // The position advances only after every tap has been read for this frame.
        if (++m_PreDelayPosition == length)
            m_PreDelayPosition = 0;
        const float earlyGain = m_AppliedEarly + earlyStep * static_cast<float>(i + 1);
        const float lateGain = m_AppliedLate + lateStep * static_cast<float>(i + 1);
        for (int s = 0; s < 2; ++s)
            out[2 * i + s] += early[s] * earlyGain + ProcessSide(m_Sides[s], late) * lateGain;
    }
    m_AppliedEarly = m_EarlyGain;
    m_AppliedLate = m_LateGain;
}

ReverbProperties BlendReverbProperties(std::span<const WeightedReverb> reverbs)
{
    float total = 0.0f;
    // Negative weights count as zero.
    for (const WeightedReverb& reverb : reverbs)
        total += std::max(reverb.weight, 0.0f);
    ReverbProperties blend {};
    blend.room = -10000;
    blend.roomHF = 0;
    blend.decayTime = 1.0f;
    blend.decayHFRatio = 1.0f;
    blend.hfReference = 5000.0f;
    blend.lfReference = 250.0f;
    // When no weight is positive, or the total is NaN, the off record is returned.
    if (!(total > 0.0f))
        return blend;
    blend = reverbs.front().properties;   // the fields that are not blended
    float room = 0.0f;
    float roomHF = 0.0f;
    float roomLF = 0.0f;
    float reflections = 0.0f;
    float reverb = 0.0f;
    // These fields are plain weighted means, so they are zeroed before the sums.
    float* means[] = {&blend.decayTime, &blend.decayHFRatio, &blend.reflectionsDelay, &blend.reverbDelay,
                      &blend.hfReference, &blend.lfReference, &blend.roomRolloffFactor, &blend.diffusion,
                      &blend.density};
    for (float* field : means)
        *field = 0.0f;
    for (const WeightedReverb& entry : reverbs) {
        const float w = std::max(entry.weight, 0.0f) / total;
        const ReverbProperties& p = entry.properties;
        // Levels are averaged as amplitudes. For example, two equal weights at 0 and -10000 mB
        // give 0.5, which is -602 mB rather than -5000.
        room += w * MillibelsToGain(static_cast<float>(p.room));
        roomHF += w * MillibelsToGain(static_cast<float>(p.roomHF));
        roomLF += w * MillibelsToGain(static_cast<float>(p.roomLF));
        reflections += w * MillibelsToGain(static_cast<float>(p.reflections));
        reverb += w * MillibelsToGain(static_cast<float>(p.reverb));
        const float values[] = {p.decayTime, p.decayHFRatio, p.reflectionsDelay, p.reverbDelay, p.hfReference,
                                p.lfReference, p.roomRolloffFactor, p.diffusion, p.density};
        for (size_t i = 0; i < std::size(means); ++i)
            *means[i] += w * values[i];
    }
    // The weights were already normalised, so a total above 1 leaves room as it is. Only a total
    // below 1 scales it down.
    room *= std::min(total, 1.0f);
    blend.room = static_cast<int32_t>(std::lround(GainToMillibels(room)));
    blend.roomHF = static_cast<int32_t>(std::lround(GainToMillibels(roomHF)));
    blend.roomLF = static_cast<int32_t>(std::lround(GainToMillibels(roomLF)));
    blend.reflections = static_cast<int32_t>(std::lround(GainToMillibels(reflections)));
    blend.reverb = static_cast<int32_t>(std::lround(GainToMillibels(reverb)));
    return blend;
}

float ReverbDistanceWeight(float distance, float minDistance, float maxDistance)
{
    if (distance <= minDistance)
        return 1.0f;
    if (!(distance < maxDistance))
        return 0.0f;   // also for a distance that is not a number
    // For example, with a minimum of 10 and a maximum of 30, a distance of 20 gives 0.5.
    return (maxDistance - distance) / (maxDistance - minDistance);
}

} // namespace Velto::AudioKit
