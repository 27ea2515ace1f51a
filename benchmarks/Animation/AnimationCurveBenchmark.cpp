// Curve evaluation against the bare Hermite polynomial: sequential sample
// times (cache hits but for one segment change in 64 keys' worth of samples)
// and random times over a 64-key curve.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Utilities/XorshiftRandom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace Velto;

constexpr int kKeyCount = 64;
constexpr int kSampleCount = 4096;

AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < kKeyCount; ++i)
        curve.AddKeySmoothed(static_cast<float>(i), static_cast<float>((i * 7919) % 13));
    return curve;
}

std::vector<float> SequentialTimes()
{
    std::vector<float> times(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i)
        times[static_cast<size_t>(i)] = static_cast<float>(i) * (kKeyCount - 1) / kSampleCount;
    return times;
}

std::vector<float> RandomTimes()
{
    XorshiftRandom random(7);
    std::vector<float> times(kSampleCount);
    for (float& t : times)
        t = random.Range(0.0f, static_cast<float>(kKeyCount - 1));
    return times;
}

// The floor: the polynomial of one segment, with its inputs already at hand.
void BM_BareHermite(benchmark::State& state)
{
    const std::vector<float> times = SequentialTimes();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const float t : times)
            sum += HermiteInterpolate(t - static_cast<float>(static_cast<int>(t)), 1.0f, 0.5f, -0.5f, 2.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSampleCount);
}
BENCHMARK(BM_BareHermite);

void EvaluateOver(benchmark::State& state, const std::vector<float>& times)
{
    AnimationCurve curve = MakeCurve();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const float t : times)
            sum += curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSampleCount);
}

void BM_EvaluateSequential(benchmark::State& state)
{
    EvaluateOver(state, SequentialTimes());
}
BENCHMARK(BM_EvaluateSequential);

void BM_EvaluateRandom(benchmark::State& state)
{
    EvaluateOver(state, RandomTimes());
}
BENCHMARK(BM_EvaluateRandom);

} // namespace
