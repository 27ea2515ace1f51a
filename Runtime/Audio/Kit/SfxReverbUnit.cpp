#include "Runtime/Audio/Kit/SfxReverbUnit.h"

#include <cmath>

namespace Velto::AudioKit {

namespace {

constexpr ParameterInfo kReverbParameters[] = {
    {-10000.0f, 0.0f, 0.0f},        // dry level, mB
    {-10000.0f, 0.0f, -10000.0f},   // room, mB
    {-10000.0f, 0.0f, 0.0f},        // room HF, mB
    {0.0f, 10.0f, 0.0f},            // room rolloff factor
    {0.1f, 20.0f, 1.0f},            // decay time, s
    {0.1f, 2.0f, 0.5f},             // decay HF ratio
    {-10000.0f, 1000.0f, -10000.0f},// reflections level, mB
    {0.0f, 0.3f, 0.02f},            // reflections delay, s
    {-10000.0f, 2000.0f, 0.0f},     // reverb level, mB
    {0.0f, 0.1f, 0.04f},            // reverb delay, s
    {0.0f, 100.0f, 100.0f},         // diffusion, %
    {0.0f, 100.0f, 100.0f},         // density, %
    {20.0f, 20000.0f, 5000.0f},     // HF reference, Hz
    {-10000.0f, 0.0f, 0.0f},        // room LF, mB
    {20.0f, 1000.0f, 250.0f},       // LF reference, Hz
};

constexpr size_t kTypicalBlockFrames = 4096;   // larger blocks grow the input copy once, while mixing

} // namespace

SfxReverbUnit::SfxReverbUnit(int32_t sampleRate) : EffectUnit(kReverbParameters, sampleRate), m_Network(sampleRate)
{
    m_Input.resize(2 * kTypicalBlockFrames);
    OnParametersChanged();
}

void SfxReverbUnit::OnParametersChanged()
{
    ReverbProperties properties {};
    properties.environment = -1;
    properties.room = static_cast<int32_t>(std::lround(Parameter(kSfxReverbRoom)));
    properties.roomHF = static_cast<int32_t>(std::lround(Parameter(kSfxReverbRoomHF)));
    properties.roomLF = static_cast<int32_t>(std::lround(Parameter(kSfxReverbRoomLF)));
    properties.roomRolloffFactor = Parameter(kSfxReverbRoomRolloffFactor);
    properties.decayTime = Parameter(kSfxReverbDecayTime);
    properties.decayHFRatio = Parameter(kSfxReverbDecayHFRatio);
    properties.reflections = static_cast<int32_t>(std::lround(Parameter(kSfxReverbReflectionsLevel)));
    properties.reflectionsDelay = Parameter(kSfxReverbReflectionsDelay);
    properties.reverb = static_cast<int32_t>(std::lround(Parameter(kSfxReverbReverbLevel)));
    properties.reverbDelay = Parameter(kSfxReverbReverbDelay);
    properties.diffusion = Parameter(kSfxReverbDiffusion);
    properties.density = Parameter(kSfxReverbDensity);
    properties.hfReference = Parameter(kSfxReverbHFReference);
    properties.lfReference = Parameter(kSfxReverbLFReference);
    m_Network.SetProperties(properties);
}

void SfxReverbUnit::Process(float* stereo, uint32_t frames)
{
    const size_t count = static_cast<size_t>(frames) * 2;
    if (m_Input.size() < count)
        m_Input.resize(count);   // grows to the largest block once
    const float dry = MillibelsToGain(Parameter(kSfxReverbDryLevel));
    for (size_t i = 0; i < count; ++i) {
        m_Input[i] = stereo[i];
        stereo[i] *= dry;
    }
    m_Network.Process(m_Input.data(), stereo, frames);
}

} // namespace Velto::AudioKit
