#pragma once
#include "Runtime/Audio/Kit/EffectUnit.h"

#include <vector>

namespace Velto::AudioKit {

// The kit's echo unit: the sound comes back after the delay, and again after
// each further delay, each echo the decay ratio times the one before:
// out = dry * in + wet * echo, where echo is the input one delay ago plus the
// decay ratio times the echo one delay ago. Changing the delay forgets the
// echoes under way.
class EchoUnit final : public EffectUnit {
public:
    explicit EchoUnit(int32_t sampleRate);
    void Process(float* stereo, uint32_t frames) override;

private:
    void OnParametersChanged() override;

    std::vector<float> m_Line;   // interleaved stereo, one delay long
    size_t m_Position = 0;       // frame index into m_Line
};

} // namespace Velto::AudioKit
