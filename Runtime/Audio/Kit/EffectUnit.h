#pragma once
#include "Runtime/Audio/Kit/KitTypes.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Velto::AudioKit {

// The range and default of one parameter of an effect unit.
struct ParameterInfo {
    float minimum;
    float maximum;
    float defaultValue;
};

// The sound processing behind a kit DSP: a unit of one DSP type with its
// parameters, processing interleaved stereo blocks in place. Parameters are
// set on the caller's thread and Process runs on the mixer's, both under the
// DSP lock; a parameter change is taken into account at once (a unit that
// needs memory for it allocates it there, not while mixing).
class EffectUnit {
public:
    virtual ~EffectUnit() = default;
    EffectUnit(const EffectUnit&) = delete;
    EffectUnit& operator=(const EffectUnit&) = delete;

    int32_t GetParameterCount() const { return static_cast<int32_t>(m_Info.size()); }
    // Clamps the value to the parameter's range; kErrInvalidParam for an
    // unknown index or a NaN value (the parameter keeps its value).
    Result SetParameter(int32_t index, float value);
    Result GetParameter(int32_t index, float* outValue) const;

    // Processes frames of interleaved stereo in place.
    virtual void Process(float* stereo, uint32_t frames) = 0;

protected:
    EffectUnit(std::span<const ParameterInfo> parameters, int32_t sampleRate);
    float Parameter(int32_t index) const { return m_Values[static_cast<size_t>(index)]; }
    // Called after construction and after every parameter change.
    virtual void OnParametersChanged() {}

    const int32_t m_SampleRate;

private:
    std::span<const ParameterInfo> m_Info;
    std::vector<float> m_Values;
};

// The unit of a DSP type at the output rate; a unit without parameters that
// passes the sound through for a type the kit does not process.
std::unique_ptr<EffectUnit> CreateEffectUnit(int32_t type, int32_t sampleRate);

// Levels of the kit's reverb records are millibels (1/100 dB): the amplitude
// gain of one; -10000 and below give 0.
float MillibelsToGain(float millibels);

// A value too small to hear as zero, so that decaying feedback loops do not
// run on denormal numbers.
inline float Flush(float value)
{
    return std::fabs(value) < 1e-20f ? 0.0f : value;
}

} // namespace Velto::AudioKit
