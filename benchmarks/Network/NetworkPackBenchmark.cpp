/*
 * Measures packing 1,000 transform states with delta compression against their previous bytes into
 * one bit stream, against a floor that only copies the same number of bytes. MakeFrame builds the
 * previous snapshots and current values once, outside timing. Each timed pass resets the stream
 * and packs every state in order, position, rotation, then scale.
 */
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Velto;

namespace {

constexpr int kStateCount = 1000;
// Ten floats per state: three for position, four for rotation, three for scale. MakeFrame copies
// this many raw bytes straight out of a TransformState.
constexpr size_t kStateBytes = 10 * sizeof(float);

struct TransformState {
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// The previous states and this frame's, in which every third float moved
// well past its threshold.
struct Frame {
    std::vector<TransformState> current;
    std::vector<std::vector<uint8_t>> previous;
    std::vector<std::vector<uint8_t>> next;
};

Frame MakeFrame()
{
    Frame frame;
    frame.current.resize(kStateCount);
    frame.previous.resize(kStateCount);
    frame.next.resize(kStateCount);
    for (int i = 0; i < kStateCount; ++i) {
        const float base = static_cast<float>(i);
        const TransformState before {{base, 1.0f, -base}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
        frame.previous[i].resize(kStateBytes);
        std::memcpy(frame.previous[i].data(), &before, kStateBytes);
        // Reserved once, so that the clear in each timed pass keeps this capacity.
        frame.next[i].reserve(kStateBytes);
        TransformState after = before;
        // Treats the state's ten floats as one array, position first.
        float* const values = &after.position.x;
        for (int v = 0; v < 10; ++v) {
            // Counts floats across all states, so every third one moves. State 0 changes floats 0,
            // 3, 6 and 9; state 1 changes 2, 5 and 8. A step of 0.25 is far past the 1e-5 and 1e-4
            // thresholds.
            if ((i * 10 + v) % 3 == 0)
                values[v] += 0.25f;
        }
        frame.current[i] = after;
    }
    return frame;
}

// Every state packed against its previous one into one message.
void BM_PackTransformStatesWithDelta(benchmark::State& state)
{
    Frame frame = MakeFrame();
    BitStream stream;
    for (auto _ : state) {
        stream.Reset();
        for (int i = 0; i < kStateCount; ++i) {
            std::vector<uint8_t>& next = frame.next[i];
            next.clear();
            StatePacker packer(stream, &next, frame.previous[i].data(), kStateBytes, false);
            TransformState& values = frame.current[i];
            packer.Serialize(values.position, 1e-5f);
            packer.Serialize(values.rotation, 1e-4f);
            packer.Serialize(values.scale, 1e-5f);
        }
        benchmark::DoNotOptimize(stream.GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStateCount);
    // Read after the loop, so this is the size of the last pass's message. Every pass packs the
    // same data.
    state.counters["bits"] = stream.GetNumberOfBitsUsed();
}
BENCHMARK(BM_PackTransformStatesWithDelta);

// The floor: copying the same 40 KB of state.
void BM_CopyTransformStates(benchmark::State& state)
{
    // 1,000 states of 40 bytes each make 40,000 bytes, the same amount of previous state the
    // packing benchmark reads.
    std::vector<uint8_t> from(kStateCount * kStateBytes, 1);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStateCount);
}
BENCHMARK(BM_CopyTransformStates);

} // namespace
