#pragma once
#include "Runtime/Audio/Kit/KitTypes.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Velto::AudioKit {

// A stereo reverb driven by the kit's reverb property record: early
// reflections from a tapped delay line, then a late tail from eight parallel
// damped comb filters and four all-pass filters on each side (a Schroeder
// network with Freeverb's tunings). What each field does:
//   room             level of the whole reverb (mB; -10000 or less is silent)
//   roomHF, roomLF   shelves on the reverb's input above hfReference and below
//                    lfReference (mB)
//   decayTime        seconds the late tail takes to fall by 60 dB at low and
//                    middle frequencies (0.1 .. 20)
//   decayHFRatio     the decay time at hfReference over decayTime (0.1 .. 1;
//                    above 1 the high frequencies decay like the rest)
//   reflections, reflectionsDelay   level (mB, on top of room) and delay (s)
//                    of the first reflection
//   reverb, reverbDelay   level (mB, on top of room) of the late tail and its
//                    delay after the first reflection (s)
//   diffusion        how smeared the tail's echoes are (%, the all-passes' gain)
//   density          how many resonances the tail has (%, the combs' lengths)
// The other fields (environment, size, pans, echo and modulation, air
// absorption, flags) do not change the sound; roomRolloffFactor is read by
// the mixer for each voice's send. Main thread sets, mixer thread processes,
// both under the DSP lock.
class ReverbNetwork {
public:
    explicit ReverbNetwork(int32_t sampleRate);

    // Levels reach their new values over the next processed block; the rest
    // changes at once.
    void SetProperties(const ReverbProperties& properties);
    const ReverbProperties& GetProperties() const { return m_Properties; }
    // Adds the reverb of frames of interleaved stereo input to out.
    void Process(const float* input, float* out, uint32_t frames);
    // Empties every line.
    void Reset();
    // How long the output can still be heard after the input fell silent (s).
    float GetTailSeconds() const;
    // True when the properties make no sound (room at -10000 mB or below).
    bool IsSilent() const;

private:
    static constexpr int kCombs = 8;
    static constexpr int kAllPasses = 4;

    // A feedback comb with a one-pole low-pass in its loop.
    struct Comb {
        std::vector<float> line;
        size_t length = 1;
        size_t position = 0;
        float feedback = 0.0f;
        float damping = 0.0f;
        float store = 0.0f;
    };
    struct AllPass {
        std::vector<float> line;
        size_t length = 1;
        size_t position = 0;
        float gain = 0.0f;
    };
    struct Side {
        std::array<Comb, kCombs> combs;
        std::array<AllPass, kAllPasses> allPasses;
    };

    float ProcessSide(Side& side, float input);
    void ApplyCoefficients();

    const int32_t m_SampleRate;
    ReverbProperties m_Properties {};
    std::array<Side, 2> m_Sides;
    std::vector<float> m_PreDelay;   // mono, the shelved input
    size_t m_PreDelayPosition = 0;
    size_t m_EarlyDelay = 0;         // frames from input to the first reflection
    size_t m_LateDelay = 0;          // frames from input to the tail's input
    std::array<size_t, 8> m_EarlyTaps {};
    float m_HighShelfGain = 1.0f;
    float m_LowShelfGain = 1.0f;
    float m_HighCorner = 0.0f;   // one-pole coefficients of the shelves' splits
    float m_LowCorner = 0.0f;
    float m_HighState = 0.0f;
    float m_LowState = 0.0f;
    // Output levels: targets, and where the last block ended (ramped between).
    float m_EarlyGain = 0.0f;
    float m_LateGain = 0.0f;
    float m_AppliedEarly = 0.0f;
    float m_AppliedLate = 0.0f;
    bool m_Started = false;
};

// One reverb's properties with its weight in a blend.
struct WeightedReverb {
    ReverbProperties properties;
    float weight;   // 0 .. 1
};

// The reverb heard where several 3D reverbs reach with their weights: the
// fields are the weighted means of the reverbs' fields (levels as amplitudes,
// converted back to mB), and the room level is scaled by the sum of the
// weights when it is below 1 (the rest is the silent ambience). Null weights
// give the off record (room -10000).
ReverbProperties BlendReverbProperties(std::span<const WeightedReverb> reverbs);

// The weight of a 3D reverb for a listener at distance: 1 within the minimum
// distance, 0 from the maximum distance on, falling linearly between.
float ReverbDistanceWeight(float distance, float minDistance, float maxDistance);

} // namespace Velto::AudioKit
