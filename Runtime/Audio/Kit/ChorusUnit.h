#pragma once
#include "Runtime/Audio/Kit/EffectUnit.h"

#include <vector>

namespace Velto::AudioKit {

// The kit's chorus unit: three taps of a delay line whose delays swing
// around the set delay by depth times it, following a sine at the rate, the
// second tap a quarter cycle behind the first and the third a quarter cycle
// behind the second; out = dry * in + the taps at their wet mixes. Feedback
// writes that part of the taps' mean back into the line (held below 1, so
// the line always dies away).
class ChorusUnit final : public EffectUnit {
public:
    explicit ChorusUnit(int32_t sampleRate);
    void Process(float* stereo, uint32_t frames) override;

private:
    // The line's sample delay frames back on one side, read between frames.
    float ReadLine(size_t side, float delay) const;

    std::vector<float> m_Line;   // interleaved stereo, long enough for the longest swing
    size_t m_Position = 0;       // the frame written next
    double m_Phase = 0.0;        // of the first tap's sine, in cycles [0, 1)
};

} // namespace Velto::AudioKit
