#pragma once
#include "Runtime/Audio/Kit/EffectUnit.h"

namespace Velto::AudioKit {

// The kit's distortion unit: a soft clipper, out = (1 + k) in / (1 + k |in|)
// with k = 2 level / (1 - level). Level 0 leaves the sound as it is; higher
// levels flatten the peaks of a wave and so add its odd harmonics; level 1
// (k held at a large finite value) is all but a hard clip.
class DistortionUnit final : public EffectUnit {
public:
    explicit DistortionUnit(int32_t sampleRate);
    void Process(float* stereo, uint32_t frames) override;

private:
    void OnParametersChanged() override;

    float m_Shape = 0.0f;   // k
};

} // namespace Velto::AudioKit
