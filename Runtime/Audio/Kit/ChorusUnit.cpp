/*
 * Implements the chorus with one interleaved stereo delay line, sized once in the constructor.
 * Process reads the parameters once per block. For each frame it derives the three tap delays from
 * one shared sine phase and reads each tap between frames through ReadLine. It then writes the
 * input plus the fed-back tap mean at m_Position and advances position and phase, so nothing is
 * allocated while mixing.
 */
#include "Runtime/Audio/Kit/ChorusUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velto::AudioKit {

namespace {

constexpr ParameterInfo kChorusParameters[] = {
    {0.0f, 1.0f, 0.5f},      // dry mix
    {0.0f, 1.0f, 0.5f},      // first tap
    {0.0f, 1.0f, 0.5f},      // second tap
    {0.0f, 1.0f, 0.5f},      // third tap
    {0.1f, 100.0f, 40.0f},   // delay, ms
    {0.0f, 20.0f, 0.8f},     // rate, Hz
    {0.0f, 1.0f, 0.03f},     // depth
    {0.0f, 1.0f, 0.0f},      // feedback
};
constexpr int kTaps = 3;
constexpr float kMaxDelaySeconds = 0.2f;   // the longest delay (100 ms) swung by the deepest depth (1)
constexpr float kMaxFeedback = 0.99f;

} // namespace

ChorusUnit::ChorusUnit(int32_t sampleRate) : EffectUnit(kChorusParameters, sampleRate)
{
    // At 48000 Hz this is ceil(0.2 * 48000) + 4 = 9604 frames, or 19208 floats.
    const size_t frames = static_cast<size_t>(std::ceil(kMaxDelaySeconds * static_cast<float>(sampleRate))) + 4;
    m_Line.assign(frames * 2, 0.0f);
}

float ChorusUnit::ReadLine(size_t side, float delay) const
{
    const size_t length = m_Line.size() / 2;
    // The delay is at least 1 so no read lands on the frame written this step, and at most length
    // - 2 so the older neighbour does not either.
    const float clamped = std::clamp(delay, 1.0f, static_cast<float>(length - 2));
    const size_t whole = static_cast<size_t>(clamped);
    const float fraction = clamped - static_cast<float>(whole);
    // Example: length 9604, m_Position 10 and delay 2.25 give whole 2, newer frame 8 and older
    // frame 7, and the result lies a quarter of the way from frame 8 toward frame 7.
    const size_t newer = (m_Position + length - whole) % length;
    const size_t older = (newer + length - 1) % length;
    const float a = m_Line[newer * 2 + side];
    const float b = m_Line[older * 2 + side];
    return a + (b - a) * fraction;
}

void ChorusUnit::Process(float* stereo, uint32_t frames)
{
    const float dry = Parameter(kChorusDryMix);
    const float wet[kTaps] = {Parameter(kChorusWetMix1), Parameter(kChorusWetMix2), Parameter(kChorusWetMix3)};
    // 40 ms at 48000 Hz is 1920 frames.
    const float delay = Parameter(kChorusDelay) * static_cast<float>(m_SampleRate) / 1000.0f;
    const float depth = Parameter(kChorusDepth);
    const float feedback = std::min(Parameter(kChorusFeedback), kMaxFeedback);
    const double phaseStep = static_cast<double>(Parameter(kChorusRate)) / m_SampleRate;
    const size_t length = m_Line.size() / 2;
    for (uint32_t i = 0; i < frames; ++i) {
        float tapDelay[kTaps];
        for (int tap = 0; tap < kTaps; ++tap) {
            // Depth 0.03 swings a 1920-frame delay between 1862.4 and 1977.6 frames.
            const double angle = 2.0 * std::numbers::pi * (m_Phase - 0.25 * tap);
            tapDelay[tap] = delay * (1.0f + depth * static_cast<float>(std::sin(angle)));
        }
        for (size_t side = 0; side < 2; ++side) {
            const float input = stereo[2 * i + side];
            float out = dry * input;
            float sum = 0.0f;
            for (int tap = 0; tap < kTaps; ++tap) {
                const float value = ReadLine(side, tapDelay[tap]);
                out += wet[tap] * value;
                sum += value;
            }
            // The taps are read before this write, and feedback is capped at kMaxFeedback so the
            // loop always decays.
            const float written = input + feedback * sum / kTaps;
            m_Line[m_Position * 2 + side] = std::fabs(written) < 1e-20f ? 0.0f : written;
            stereo[2 * i + side] = out;
        }
        if (++m_Position == length)
            m_Position = 0;
        m_Phase += phaseStep;
        // The phase is kept in [0, 1) so it does not grow without bound over a long run.
        m_Phase -= std::floor(m_Phase);
    }
}

} // namespace Velto::AudioKit
