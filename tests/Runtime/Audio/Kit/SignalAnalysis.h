#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

// Measurements on recorded (16-bit stereo WAVE) mixes: one side as floats,
// a tone's amplitude, a band's share, and a reverberation time.
namespace Velto::Testing {

// One side (0 left, 1 right) of interleaved 16-bit stereo samples, in [-1, 1].
inline std::vector<float> SideOf(const std::vector<int16_t>& stereo, int side, size_t firstFrame = 0,
                                 size_t frameCount = SIZE_MAX)
{
    std::vector<float> out;
    const size_t frames = stereo.size() / 2;
    for (size_t i = firstFrame; i < frames && i - firstFrame < frameCount; ++i)
        out.push_back(static_cast<float>(stereo[2 * i + static_cast<size_t>(side)]) / 32767.0f);
    return out;
}

inline double Rms(std::span<const float> samples)
{
    double sum = 0.0;
    for (float sample : samples)
        sum += static_cast<double>(sample) * sample;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The amplitude of the sine at frequency in the samples (a Goertzel filter
// over a Hann window, scaled so that a sine of amplitude a answers a).
inline double ToneAmplitude(std::span<const float> samples, double frequency, double rate)
{
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    double windowSum = 0.0;
    const size_t n = samples.size();
    for (size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (n - 1));
        windowSum += window;
        const double current = samples[i] * window + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

inline double Decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

// A tone heard through a filter: below -minCut dB when it should be cut,
// else within half a decibel of whole.
inline void ExpectCutOrWhole(double levelDecibels, bool cut, double minCut = 24.0)
{
    if (cut) {
        EXPECT_LT(levelDecibels, -minCut);
    } else {
        EXPECT_NEAR(levelDecibels, 0.0, 0.5);
    }
}

// A second-order band-pass (constant 0 dB peak gain) around center.
inline std::vector<float> BandPass(std::span<const float> samples, double center, double q, double rate)
{
    const double w0 = 2.0 * std::numbers::pi * center / rate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0;
    const double b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w0) / a0;
    const double a2 = (1.0 - alpha) / a0;
    std::vector<float> out(samples.size());
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double y = b0 * samples[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = samples[i];
        y2 = y1;
        y1 = y;
        out[i] = static_cast<float>(y);
    }
    return out;
}

// The reverberation time (seconds to fall by 60 dB) of an impulse response:
// a straight line fitted to its Schroeder decay curve between -5 and -25 dB,
// extrapolated to 60 dB. 0 when the curve never falls that far.
inline double DecayTime(std::span<const float> response, double rate)
{
    std::vector<double> remaining(response.size() + 1, 0.0);
    for (size_t i = response.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + static_cast<double>(response[i]) * response[i];
    const double total = remaining[0];
    if (!(total > 0.0))
        return 0.0;
    double sumT = 0.0;
    double sumL = 0.0;
    double sumTT = 0.0;
    double sumTL = 0.0;
    double count = 0.0;
    bool reached = false;
    for (size_t i = 0; i < response.size(); ++i) {
        const double level = 10.0 * std::log10(std::max(remaining[i] / total, 1e-30));
        if (level > -5.0)
            continue;
        if (level < -25.0) {
            reached = true;
            break;
        }
        const double t = static_cast<double>(i) / rate;
        sumT += t;
        sumL += level;
        sumTT += t * t;
        sumTL += t * level;
        count += 1.0;
    }
    if (!reached || count < 2.0)
        return 0.0;
    const double slope = (count * sumTL - sumT * sumL) / (count * sumTT - sumT * sumT);   // dB per second
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

// The instantaneous frequency of a tone, from the times between its upward
// zero crossings, averaged over windows of window frames.
inline std::vector<double> ToneFrequencies(std::span<const float> samples, double rate, size_t window)
{
    std::vector<double> crossings;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            const double fraction = samples[i - 1] / (samples[i - 1] - samples[i]);
            crossings.push_back(static_cast<double>(i - 1) + fraction);
        }
    }
    std::vector<double> frequencies;
    size_t first = 0;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        while (first < crossings.size() && crossings[first] < static_cast<double>(start))
            ++first;
        size_t last = first;
        while (last + 1 < crossings.size() && crossings[last + 1] < static_cast<double>(start + window))
            ++last;
        if (last > first)
            frequencies.push_back(rate * static_cast<double>(last - first) / (crossings[last] - crossings[first]));
        else
            frequencies.push_back(0.0);
    }
    return frequencies;
}

// count samples of a sine of the amplitude at frequency.
inline std::vector<float> Sine(double frequency, float amplitude, size_t count, double rate)
{
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return out;
}

} // namespace Velto::Testing
