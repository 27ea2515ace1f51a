#pragma once
#include "Runtime/Audio/Kit/EffectUnit.h"

#include <array>

namespace Velto::AudioKit {

// The kit's low-pass and high-pass units: a resonant two-pole filter (12 dB
// per octave beyond the cutoff) on each side. Resonance 1 is flat up to the
// cutoff (Butterworth); higher values raise a peak there (the filter's Q is
// the resonance over the square root of 2). The cutoff is held below 0.45
// times the output rate.
class PassFilterUnit final : public EffectUnit {
public:
    enum Kind { kLowPass, kHighPass };

    PassFilterUnit(Kind kind, int32_t sampleRate);
    void Process(float* stereo, uint32_t frames) override;

private:
    void OnParametersChanged() override;

    // The filter's coefficients, normalised so that a0 is 1.
    struct Coefficients {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
    };
    // Transposed direct form II state of one side.
    struct State {
        float z1 = 0.0f;
        float z2 = 0.0f;
    };

    const Kind m_Kind;
    Coefficients m_Coefficients;
    std::array<State, 2> m_States {};
};

} // namespace Velto::AudioKit
