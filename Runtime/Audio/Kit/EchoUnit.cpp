/*
 * Walks one interleaved stereo line, exactly one delay long, as a ring. Each frame reads the echo
 * stored a full delay ago, overwrites it with the input plus the decayed echo, and outputs the dry
 * and wet mix. OnParametersChanged resizes and clears the line only when the delay in frames
 * changes.
 */
#include "Runtime/Audio/Kit/EchoUnit.h"

#include <algorithm>
#include <cmath>

namespace Velto::AudioKit {

namespace {

constexpr ParameterInfo kEchoParameters[] = {
    {10.0f, 5000.0f, 500.0f},   // delay, ms
    {0.0f, 1.0f, 0.5f},         // decay ratio
    {0.0f, 16.0f, 0.0f},        // channels (kept)
    {0.0f, 1.0f, 1.0f},         // dry mix
    {0.0f, 1.0f, 1.0f},         // wet mix
};

} // namespace

EchoUnit::EchoUnit(int32_t sampleRate) : EffectUnit(kEchoParameters, sampleRate)
{
    OnParametersChanged();
}

void EchoUnit::OnParametersChanged()
{
    // 500 ms at 48000 Hz rounds to 24000 frames, and the line is never shorter than 1 frame.
    const size_t frames = std::max<size_t>(
        1, static_cast<size_t>(std::lround(Parameter(kEchoDelay) * static_cast<float>(m_SampleRate) / 1000.0f)));
    // Only a new length clears the line, so changing the decay or the mixes keeps the echoes under
    // way.
    if (m_Line.size() == frames * 2)
        return;
    m_Line.assign(frames * 2, 0.0f);
    m_Position = 0;
}

void EchoUnit::Process(float* stereo, uint32_t frames)
{
    const float decay = Parameter(kEchoDecayRatio);
    const float dry = Parameter(kEchoDryMix);
    const float wet = Parameter(kEchoWetMix);
    const size_t length = m_Line.size() / 2;
    for (uint32_t i = 0; i < frames; ++i) {
        float* line = m_Line.data() + m_Position * 2;
        for (size_t side = 0; side < 2; ++side) {
            const float input = stereo[2 * i + side];
            const float echo = line[side];
            line[side] = Flush(input + echo * decay);
            stereo[2 * i + side] = dry * input + wet * echo;
        }
        if (++m_Position == length)
            m_Position = 0;
    }
}

} // namespace Velto::AudioKit
