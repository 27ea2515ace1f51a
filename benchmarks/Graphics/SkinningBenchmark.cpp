// Vertices skinned per second by the vector kernels, the scalar reference and
// a naive loop (a full 4x4 blend and 4x4 multiply per vertex), at 1k, 16k and
// 256k vertices per layout (copied blocks of 2 and 4 words, the exported
// stems, and of 3, the game's colour and uv0); and memcpy of the same bytes
// as the raw floor.
// Items are vertices; bytes are the vertex bytes read and written.
#include "Runtime/Filters/Deformation/SkinningKernels.h"
#include "Runtime/Filters/Mesh/MeshTypes.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Velto::BoneInfluence;
using Velto::BoneInfluence2;
using Velto::InfluenceSize;
using Velto::Matrix4x4f;
using Velto::SkinVertexKind;

// Palette size; every bone index is drawn uniformly from 0 to kBoneCount-1.
constexpr int kBoneCount = 30;

struct Data {
    std::vector<Matrix4x4f> palette;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    std::vector<uint8_t> influences;
    int stride = 0;
};

// The generator is seeded with a fixed value, so each run skins the same data. Palette matrices
// stay affine: e + e/3 maps e 0..11 to elements 0-2, 4-6, 8-10 and 12-14, leaving elements 3, 7,
// 11 and 15 at identity's 0, 0, 0, 1.
Data MakeData(int bones, SkinVertexKind kind, int words, int count)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> bone(0, kBoneCount - 1);
    Data data;
    for (int i = 0; i < kBoneCount; ++i) {
        Matrix4x4f m = Matrix4x4f::identity;
        for (int e = 0; e < 12; ++e)
            m[e + e / 3] = value(random);
        data.palette.push_back(m);
    }
    data.stride = Velto::GetSkinningKernelStride(kind, words);
    data.source.resize(static_cast<size_t>(data.stride) * count);
    for (size_t i = 0; i < data.source.size(); i += 4) {
        const float f = value(random);
        std::memcpy(&data.source[i], &f, 4);
    }
    data.destination.resize(data.source.size());
    // One bone stores only a 4-byte index. More bones store all weights and then all indices, so
    // two bones lay out as w0 w1 i0 i1.
    data.influences.resize(InfluenceSize(bones) * count);
    for (size_t at = 0; at < data.influences.size(); at += InfluenceSize(bones)) {
        if (bones == 1) {
            const int32_t index = bone(random);
            std::memcpy(&data.influences[at], &index, 4);
            continue;
        }
        for (int i = 0; i < bones; ++i) {
            // Weights are equal and sum to one, for example 0.25 each with four bones.
            const float w = 1.0f / static_cast<float>(bones);
            const int32_t index = bone(random);
            std::memcpy(&data.influences[at + 4 * i], &w, 4);
            std::memcpy(&data.influences[at + 4 * bones + 4 * i], &index, 4);
        }
    }
    return data;
}

// A straightforward loop: the whole 4x4 blend, then a full 4x4 product per
// transformed field, every field read and written through Matrix4x4f.
void NaiveSkin(int bones, SkinVertexKind kind, int words, const Data& data, uint8_t* out, int count)
{
    const bool normals = kind != SkinVertexKind::Position;
    const bool tangents = kind == SkinVertexKind::PositionNormalTangent;
    // Vertex layout: position at byte 0, normal at 12 when present, then words*4 copied bytes,
    // then tangent xyz and its copied w. With tangents and 3 words, the copy covers 24..36, the
    // tangent 36..48 and w 48..52.
    const size_t copyOffset = normals ? 24 : 12;
    const size_t tangentOffset = copyOffset + static_cast<size_t>(words) * 4;
    for (int k = 0; k < count; ++k) {
        const uint8_t* in = &data.source[static_cast<size_t>(k) * data.stride];
        uint8_t* o = out + static_cast<size_t>(k) * data.stride;
        const uint8_t* influence = &data.influences[InfluenceSize(bones) * k];
        // The default weight of 1 lets the single-bone case reuse the blend loop with only an
        // index read.
        float weights[4] = {1, 0, 0, 0};
        int32_t indices[4] = {};
        if (bones == 1) {
            std::memcpy(indices, influence, 4);
        } else {
            std::memcpy(weights, influence, 4u * bones);
            std::memcpy(indices, influence + 4 * bones, 4u * bones);
        }
        // Zero-initialised, then every one of the 16 elements is summed over the bones with their
        // weights.
        Matrix4x4f m {};
        for (int i = 0; i < bones; ++i)
            for (int e = 0; e < 16; ++e)
                m[e] += data.palette[static_cast<size_t>(indices[i])][e] * weights[i];
        auto apply = [&](const uint8_t* field, float w, uint8_t* target) {
            float v[4];
            std::memcpy(v, field, 12);
            // w is 1 for the position, so translation applies, and 0 for normals and tangents.
            // Elements are indexed column-major as m[row + 4*column].
            v[3] = w;
            float r[4];
            for (int row = 0; row < 4; ++row)
                r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
            std::memcpy(target, r, 12);
        };
        apply(in, 1.0f, o);
        if (normals)
            apply(in + 12, 0.0f, o + 12);
        std::memcpy(o + copyOffset, in + copyOffset, static_cast<size_t>(words) * 4);
        if (tangents) {
            apply(in + tangentOffset, 0.0f, o + tangentOffset);
            std::memcpy(o + tangentOffset + 12, in + tangentOffset + 12, 4);
        }
    }
}

// The form is the fifth benchmark argument. kVector and kScalar both run the fetched kernel and
// differ only in the flag passed to GetSkinningKernel.
enum Form { kVector, kScalar, kNaive, kMemcpy };

void BM_Skinning(benchmark::State& state)
{
    const int bones = static_cast<int>(state.range(0));
    const auto kind = static_cast<SkinVertexKind>(state.range(1));
    const int words = static_cast<int>(state.range(2));
    const int count = static_cast<int>(state.range(3));
    const auto form = static_cast<Form>(state.range(4));
    Data data = MakeData(bones, kind, words, count);
    const Velto::SkinningKernel kernel = Velto::GetSkinningKernel(bones, kind, words, form == kVector);
    for (auto _ : state) {
        switch (form) {
        case kVector:
        case kScalar:
            // The kernel receives the first matrix's data pointer, which relies on the vector
            // storing the palette contiguously, plus the source range, the influences and the
            // destination.
            kernel(data.palette[0].m_Data, data.source.data(), data.source.data() + data.source.size(),
                   data.influences.data(), data.destination.data());
            break;
        case kNaive:
            NaiveSkin(bones, kind, words, data, data.destination.data(), count);
            break;
        case kMemcpy:
            std::memcpy(data.destination.data(), data.source.data(), data.source.size());
            break;
        }
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Counts each source byte twice, once read and once written.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.source.size()) * 2);
}

void SkinningArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"bones", "kind", "words", "vertices", "form"});
    // 3 bone counts × 3 kinds × 3 word counts × 3 sizes × 4 forms gives 324 runs.
    for (int bones : {1, 2, 4})
        for (int kind : {0, 1, 2})
            for (int words : {2, 3, 4})
                for (int count : {1024, 16384, 262144})
                    for (int form : {kVector, kScalar, kNaive, kMemcpy})
                        benchmark->Args({bones, kind, words, count, form});
}

BENCHMARK(BM_Skinning)->Apply(SkinningArguments);

} // namespace
