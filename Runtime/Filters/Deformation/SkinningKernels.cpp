#include "Runtime/Filters/Deformation/SkinningKernels.h"

#include "Runtime/Filters/Mesh/MeshTypes.h"

#include <cstddef>
#include <cstring>
#include <emmintrin.h>

namespace Velto {

namespace {

// The per-vertex helpers must melt into the loop: a blended matrix returned
// through memory costs more than the blend itself.
#define VELTO_SKIN_INLINE inline __attribute__((always_inline))

// Four float lanes one at a time: the reference form.
struct ScalarLanes {
    struct Vec {
        float lane[4];
    };
    static Vec Load(const void* p)
    {
        Vec v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    }
    static void Store(void* p, const Vec& v) { std::memcpy(p, &v, sizeof(v)); }
    template<int L>
    static Vec Broadcast(const Vec& v)
    {
        return {{v.lane[L], v.lane[L], v.lane[L], v.lane[L]}};
    }
    static Vec Splat(float f) { return {{f, f, f, f}}; }
    static Vec Mul(const Vec& a, const Vec& b)
    {
        return {{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2], a.lane[3] * b.lane[3]}};
    }
    static Vec Add(const Vec& a, const Vec& b)
    {
        return {{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2], a.lane[3] + b.lane[3]}};
    }
};

// The same operations on SSE registers (every x86-64 processor has SSE2).
// Unaligned loads and stores throughout: no alignment is asked of callers.
struct SSELanes {
    using Vec = __m128;
    static Vec Load(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
    static void Store(void* p, Vec v) { _mm_storeu_ps(static_cast<float*>(p), v); }
    template<int L>
    static Vec Broadcast(Vec v)
    {
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(L, L, L, L));
    }
    static Vec Splat(float f) { return _mm_set1_ps(f); }
    static Vec Mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
    static Vec Add(Vec a, Vec b) { return _mm_add_ps(a, b); }
};

template<class Lanes>
struct Columns {
    typename Lanes::Vec c[4];
};

template<class Lanes>
VELTO_SKIN_INLINE Columns<Lanes> PaletteColumns(const float* palette, int32_t bone)
{
    const float* matrix = palette + static_cast<ptrdiff_t>(bone) * 16;
    return {{Lanes::Load(matrix), Lanes::Load(matrix + 4), Lanes::Load(matrix + 8), Lanes::Load(matrix + 12)}};
}

// The weighted sum of the palette matrices of one influence record, summed
// in influence order; one bone takes its matrix as it is.
template<class Lanes, int Bones>
VELTO_SKIN_INLINE Columns<Lanes> BlendMatrix(const float* palette, const uint8_t* influence)
{
    if constexpr (Bones == 1) {
        int32_t bone;
        std::memcpy(&bone, influence, sizeof(bone));
        return PaletteColumns<Lanes>(palette, bone);
    } else {
        float weights[Bones];
        int32_t bones[Bones];
        std::memcpy(weights, influence, sizeof(weights));
        std::memcpy(bones, influence + sizeof(weights), sizeof(bones));
        // Written out column by column: loops over the columns keep the
        // blend in memory instead of registers.
        const float* m = palette + static_cast<ptrdiff_t>(bones[0]) * 16;
        typename Lanes::Vec w = Lanes::Splat(weights[0]);
        typename Lanes::Vec c0 = Lanes::Mul(Lanes::Load(m), w);
        typename Lanes::Vec c1 = Lanes::Mul(Lanes::Load(m + 4), w);
        typename Lanes::Vec c2 = Lanes::Mul(Lanes::Load(m + 8), w);
        typename Lanes::Vec c3 = Lanes::Mul(Lanes::Load(m + 12), w);
        for (int i = 1; i < Bones; ++i) {
            m = palette + static_cast<ptrdiff_t>(bones[i]) * 16;
            w = Lanes::Splat(weights[i]);
            c0 = Lanes::Add(c0, Lanes::Mul(Lanes::Load(m), w));
            c1 = Lanes::Add(c1, Lanes::Mul(Lanes::Load(m + 4), w));
            c2 = Lanes::Add(c2, Lanes::Mul(Lanes::Load(m + 8), w));
            c3 = Lanes::Add(c3, Lanes::Mul(Lanes::Load(m + 12), w));
        }
        return {{c0, c1, c2, c3}};
    }
}

// m.column0 * v.x + m.column1 * v.y + m.column2 * v.z in lanes 0-2.
template<class Lanes>
VELTO_SKIN_INLINE typename Lanes::Vec TransformDirection(const Columns<Lanes>& m, typename Lanes::Vec v)
{
    typename Lanes::Vec sum = Lanes::Mul(m.c[0], Lanes::template Broadcast<0>(v));
    sum = Lanes::Add(sum, Lanes::Mul(m.c[1], Lanes::template Broadcast<1>(v)));
    return Lanes::Add(sum, Lanes::Mul(m.c[2], Lanes::template Broadcast<2>(v)));
}

static_assert(sizeof(BoneInfluence2) == 16 && sizeof(BoneInfluence) == 32);

// One vertex per iteration. Each field is written with whole 16-byte stores;
// the position's and the normal's fourth lane fall on the next field of the
// same record, which is written after them, so nothing outside the record is
// touched (the last field, copied block or tangent, is written exactly). The
// count is taken before the first vertex: 0 writes nothing.
template<class Lanes, int Bones, SkinVertexKind Kind, int CopyWords>
void SkinVertices(const float* palette, const void* source, const void* sourceEnd, const void* influences,
                  void* destination)
{
    constexpr bool kNormals = Kind != SkinVertexKind::Position;
    constexpr bool kTangents = Kind == SkinVertexKind::PositionNormalTangent;
    constexpr size_t kCopyOffset = kNormals ? 24 : 12;
    constexpr size_t kCopyBytes = CopyWords * 4;
    constexpr size_t kTangentOffset = kCopyOffset + kCopyBytes;
    constexpr size_t kStride = kTangentOffset + (kTangents ? 16 : 0);

    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* out = static_cast<uint8_t*>(destination);
    const ptrdiff_t bytes = static_cast<const uint8_t*>(sourceEnd) - in;
    const size_t count = bytes > 0 ? static_cast<size_t>(bytes) / kStride : 0;
    for (size_t k = 0; k < count; ++k, in += kStride, out += kStride, influence += InfluenceSize(Bones)) {
        __builtin_prefetch(in + 512);
        const Columns<Lanes> m = BlendMatrix<Lanes, Bones>(palette, influence);
        Lanes::Store(out, Lanes::Add(TransformDirection<Lanes>(m, Lanes::Load(in)), m.c[3]));
        if constexpr (kNormals)
            Lanes::Store(out + 12, TransformDirection<Lanes>(m, Lanes::Load(in + 12)));
        std::memcpy(out + kCopyOffset, in + kCopyOffset, kCopyBytes);
        if constexpr (kTangents) {
            Lanes::Store(out + kTangentOffset, TransformDirection<Lanes>(m, Lanes::Load(in + kTangentOffset)));
            // The handedness word moves bit for bit.
            std::memcpy(out + kTangentOffset + 12, in + kTangentOffset + 12, 4);
        }
    }
}

#undef VELTO_SKIN_INLINE

} // namespace

} // namespace Velto

// Each exported stem instantiates the one template twice.
#define VELTO_DEFINE_SKINNING_KERNEL(name, bones, kind, words) \
    void name##_SSE(const float* palette, const void* source, const void* sourceEnd, const void* influences, \
                    void* destination) \
    { \
        Velto::SkinVertices<Velto::SSELanes, bones, Velto::SkinVertexKind::kind, words>( \
            palette, source, sourceEnd, influences, destination); \
    } \
    void name##_Scalar(const float* palette, const void* source, const void* sourceEnd, const void* influences, \
                       void* destination) \
    { \
        Velto::SkinVertices<Velto::ScalarLanes, bones, Velto::SkinVertexKind::kind, words>( \
            palette, source, sourceEnd, influences, destination); \
    }

#define VELTO_DEFINE_SKINNING_FAMILY(stem, bones) \
    VELTO_DEFINE_SKINNING_KERNEL(stem, bones, PositionNormal, 2) \
    VELTO_DEFINE_SKINNING_KERNEL(stem##_Copy4Ints, bones, PositionNormal, 4) \
    VELTO_DEFINE_SKINNING_KERNEL(stem##_NoNormals, bones, Position, 2) \
    VELTO_DEFINE_SKINNING_KERNEL(stem##_NoNormals_Copy4Ints, bones, Position, 4) \
    VELTO_DEFINE_SKINNING_KERNEL(stem##_Tangents, bones, PositionNormalTangent, 2) \
    VELTO_DEFINE_SKINNING_KERNEL(stem##_Tangents_Copy4Ints, bones, PositionNormalTangent, 4)

extern "C" {
VELTO_DEFINE_SKINNING_FAMILY(s_SkinVertices, 1)
VELTO_DEFINE_SKINNING_FAMILY(s_SkinVertices2Bones, 2)
VELTO_DEFINE_SKINNING_FAMILY(s_SkinVertices4Bones, 4)
}

#undef VELTO_DEFINE_SKINNING_FAMILY
#undef VELTO_DEFINE_SKINNING_KERNEL

namespace Velto {

namespace {

// [bones 1, 2, 4][kind][2 or 4 copied words][scalar, vector]
#define VELTO_KERNEL_PAIR(name) {&name##_Scalar, &name##_SSE}
#define VELTO_KERNEL_ROW(stem) \
    {{VELTO_KERNEL_PAIR(stem##_NoNormals), VELTO_KERNEL_PAIR(stem##_NoNormals_Copy4Ints)}, \
     {VELTO_KERNEL_PAIR(stem), VELTO_KERNEL_PAIR(stem##_Copy4Ints)}, \
     {VELTO_KERNEL_PAIR(stem##_Tangents), VELTO_KERNEL_PAIR(stem##_Tangents_Copy4Ints)}}

const SkinningKernel kKernels[3][3][2][2] = {
    VELTO_KERNEL_ROW(s_SkinVertices),
    VELTO_KERNEL_ROW(s_SkinVertices2Bones),
    VELTO_KERNEL_ROW(s_SkinVertices4Bones),
};

#undef VELTO_KERNEL_ROW
#undef VELTO_KERNEL_PAIR

} // namespace

SkinningKernel GetSkinningKernel(int bonesPerVertex, SkinVertexKind kind, int copiedWords, bool vector)
{
    const int bonesIndex = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    const int kindIndex = static_cast<int>(kind);
    if (bonesIndex < 0 || kindIndex < 0 || kindIndex > 2 || (copiedWords != 2 && copiedWords != 4))
        return nullptr;
    return kKernels[bonesIndex][kindIndex][copiedWords == 4 ? 1 : 0][vector ? 1 : 0];
}

} // namespace Velto
