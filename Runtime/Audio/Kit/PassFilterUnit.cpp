#include "Runtime/Audio/Kit/PassFilterUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velto::AudioKit {

namespace {

constexpr ParameterInfo kPassFilterParameters[] = {
    {10.0f, 22000.0f, 5000.0f},   // cutoff, Hz
    {1.0f, 10.0f, 1.0f},          // resonance
};

// Values that fell below what a float can hold decay to zero, so that a
// filter fed silence does not crawl through denormals.
} // namespace

PassFilterUnit::PassFilterUnit(Kind kind, int32_t sampleRate) : EffectUnit(kPassFilterParameters, sampleRate), m_Kind(kind)
{
    OnParametersChanged();
}

void PassFilterUnit::OnParametersChanged()
{
    const double rate = static_cast<double>(m_SampleRate);
    const double cutoff = std::min(static_cast<double>(Parameter(0)), 0.45 * rate);
    const double q = Parameter(1) / std::numbers::sqrt2;
    const double w0 = 2.0 * std::numbers::pi * cutoff / rate;
    const double cosine = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double side = m_Kind == kLowPass ? (1.0 - cosine) / 2.0 : (1.0 + cosine) / 2.0;
    m_Coefficients.b0 = static_cast<float>(side / a0);
    m_Coefficients.b1 = static_cast<float>((m_Kind == kLowPass ? 2.0 : -2.0) * side / a0);
    m_Coefficients.b2 = static_cast<float>(side / a0);
    m_Coefficients.a1 = static_cast<float>(-2.0 * cosine / a0);
    m_Coefficients.a2 = static_cast<float>((1.0 - alpha) / a0);
}

void PassFilterUnit::Process(float* stereo, uint32_t frames)
{
    const Coefficients c = m_Coefficients;
    // Both sides in one pass: two independent chains keep the processor busy.
    float z1[2] = {m_States[0].z1, m_States[1].z1};
    float z2[2] = {m_States[0].z2, m_States[1].z2};
    for (uint32_t i = 0; i < frames; ++i) {
        float* frame = stereo + 2 * static_cast<size_t>(i);
        for (int side = 0; side < 2; ++side) {
            const float x = frame[side];
            const float y = c.b0 * x + z1[side];
            z1[side] = c.b1 * x - c.a1 * y + z2[side];
            z2[side] = c.b2 * x - c.a2 * y;
            frame[side] = y;
        }
    }
    for (int side = 0; side < 2; ++side)
        m_States[static_cast<size_t>(side)] = {Flush(z1[side]), Flush(z2[side])};
}

} // namespace Velto::AudioKit
