#pragma once
#include "Runtime/Audio/Kit/EffectUnit.h"
#include "Runtime/Audio/Kit/ReverbNetwork.h"

#include <vector>

namespace Velto::AudioKit {

// The kit's reverb unit for a group's chain: the group's sound at the dry
// level plus the reverb network's answer to it, with the network's fields
// taken from the unit's parameters (see ReverbNetwork for what each does).
class SfxReverbUnit final : public EffectUnit {
public:
    explicit SfxReverbUnit(int32_t sampleRate);
    void Process(float* stereo, uint32_t frames) override;

private:
    void OnParametersChanged() override;

    ReverbNetwork m_Network;
    std::vector<float> m_Input;   // the block's dry input while the output is built
};

} // namespace Velto::AudioKit
