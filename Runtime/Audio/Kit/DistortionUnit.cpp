/*
 * Derives k once per parameter change, so Process only applies the curve to every sample, and
 * skips the block entirely at level 0.
 */
#include "Runtime/Audio/Kit/DistortionUnit.h"

#include <algorithm>
#include <cmath>

namespace Velto::AudioKit {

namespace {

constexpr ParameterInfo kDistortionParameters[] = {
    {0.0f, 1.0f, 0.5f},   // level
};
constexpr float kMaxLevel = 0.9999f;

} // namespace

DistortionUnit::DistortionUnit(int32_t sampleRate) : EffectUnit(kDistortionParameters, sampleRate)
{
    OnParametersChanged();
}

void DistortionUnit::OnParametersChanged()
{
    // Level is capped below 1 so 1 - level stays positive: 0.9999 gives k of about 19998, and
    // level 0.5 gives k = 2.
    const float level = std::min(Parameter(kDistortionLevel), kMaxLevel);
    m_Shape = 2.0f * level / (1.0f - level);
}

void DistortionUnit::Process(float* stereo, uint32_t frames)
{
    if (m_Shape == 0.0f)
        return;
    const float k = m_Shape;
    for (uint32_t i = 0; i < frames * 2; ++i)
        stereo[i] = (1.0f + k) * stereo[i] / (1.0f + k * std::fabs(stereo[i]));
}

} // namespace Velto::AudioKit
