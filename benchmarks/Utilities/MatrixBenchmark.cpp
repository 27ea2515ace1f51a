#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Velto;

namespace {

Matrix4x4f MakeTRS(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(seed, -seed, 2.0f * seed), AxisAngleToQuaternion(Normalize(Vector3f(1, seed, 2)), seed),
        Vector3f(1.0f + seed, 1.0f, 0.5f));
    return m;
}

// One 4x4 product into a separate matrix: the kernel behind every world
// matrix, view-projection and skinning matrix.
void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    Matrix4x4f a = MakeTRS(0.3f);
    Matrix4x4f b = MakeTRS(0.7f);
    Matrix4x4f result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        MultiplyMatrices4x4(a, b, result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiplyMatrices4x4);

// this = this * other, as the transform hierarchy accumulates a chain of
// local matrices from the root down.
void BM_MatrixChainInPlace(benchmark::State& state)
{
    std::vector<Matrix4x4f> chain;
    for (int i = 0; i < state.range(0); ++i)
        chain.push_back(MakeTRS(0.01f * static_cast<float>(i + 1)));
    for (auto _ : state) {
        Matrix4x4f world = Matrix4x4f::identity;
        for (const Matrix4x4f& local : chain)
            world *= local;
        benchmark::DoNotOptimize(world);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MatrixChainInPlace)->Arg(8)->Arg(32);

void BM_InvertMatrix4x4(benchmark::State& state)
{
    Matrix4x4f m = MakeTRS(0.4f);
    Matrix4x4f inverse;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(InvertMatrix4x4(m, inverse));
        benchmark::DoNotOptimize(inverse);
    }
}
BENCHMARK(BM_InvertMatrix4x4);

}   // namespace
