/*
 * Holds the parameter bookkeeping shared by the effect units, and the factory that picks one unit
 * per DSP type. Values start at the table's defaults. SetParameter checks, clamps and stores one
 * value, then calls OnParametersChanged so the unit can rederive its state.
 */
#include "Runtime/Audio/Kit/EffectUnit.h"

#include "Runtime/Audio/Kit/ChorusUnit.h"
#include "Runtime/Audio/Kit/DistortionUnit.h"
#include "Runtime/Audio/Kit/EchoUnit.h"
#include "Runtime/Audio/Kit/PassFilterUnit.h"
#include "Runtime/Audio/Kit/SfxReverbUnit.h"

#include <algorithm>
#include <cmath>

namespace Velto::AudioKit {

namespace {

// A type the kit has no processing for: kept in its group, heard as is.
class PassThroughUnit final : public EffectUnit {
public:
    // An empty table gives GetParameterCount 0, so every index is rejected.
    explicit PassThroughUnit(int32_t sampleRate) : EffectUnit({}, sampleRate) {}
    void Process(float*, uint32_t) override {}
};

} // namespace

// m_Info views the caller's table rather than copying it, so the table must outlive the unit, as
// the namespace-scope constexpr tables of the chorus, distortion and echo units do.
EffectUnit::EffectUnit(std::span<const ParameterInfo> parameters, int32_t sampleRate)
    : m_SampleRate(sampleRate), m_Info(parameters)
{
    m_Values.reserve(parameters.size());
    for (const ParameterInfo& info : parameters)
        m_Values.push_back(info.defaultValue);
}

Result EffectUnit::SetParameter(int32_t index, float value)
{
    // NaN is caught here because std::clamp would return it unchanged.
    if (index < 0 || index >= GetParameterCount() || std::isnan(value))
        return kErrInvalidParam;
    const ParameterInfo& info = m_Info[static_cast<size_t>(index)];
    m_Values[static_cast<size_t>(index)] = std::clamp(value, info.minimum, info.maximum);
    OnParametersChanged();
    return kOK;
}

Result EffectUnit::GetParameter(int32_t index, float* outValue) const
{
    if (index < 0 || index >= GetParameterCount() || outValue == nullptr)
        return kErrInvalidParam;
    *outValue = m_Values[static_cast<size_t>(index)];
    return kOK;
}

std::unique_ptr<EffectUnit> CreateEffectUnit(int32_t type, int32_t sampleRate)
{
    switch (type) {
    case kDSPTypeLowPass: return std::make_unique<PassFilterUnit>(PassFilterUnit::kLowPass, sampleRate);
    case kDSPTypeHighPass: return std::make_unique<PassFilterUnit>(PassFilterUnit::kHighPass, sampleRate);
    case kDSPTypeEcho: return std::make_unique<EchoUnit>(sampleRate);
    case kDSPTypeDistortion: return std::make_unique<DistortionUnit>(sampleRate);
    case kDSPTypeChorus: return std::make_unique<ChorusUnit>(sampleRate);
    case kDSPTypeSfxReverb: return std::make_unique<SfxReverbUnit>(sampleRate);
    // An unknown type still yields a unit, so a DSP of any type has a unit to process and query.
    default: return std::make_unique<PassThroughUnit>(sampleRate);
    }
}

float MillibelsToGain(float millibels)
{
    // The negated test also sends NaN to 0. Example: -600 gives 10^-0.3, about 0.5.
    if (!(millibels > -10000.0f))
        return 0.0f;
    return std::pow(10.0f, millibels / 2000.0f);
}

} // namespace Velto::AudioKit
