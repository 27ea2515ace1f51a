#include "Runtime/Filters/Deformation/SkinningKernels.h"

#include "Runtime/Filters/Mesh/MeshTypes.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <immintrin.h>

namespace Velto {

namespace {

// The per-vertex helpers must melt into the loop: a blended matrix returned
// through memory costs more than the blend itself.
#define VELTO_SKIN_INLINE inline __attribute__((always_inline))

// A float or an int32 read from raw record bytes straight into a register
// (a copy into a local array would go through the stack on every vertex).
using LooseFloat = float __attribute__((may_alias, aligned(1)));
using LooseInt32 = int32_t __attribute__((may_alias, aligned(1)));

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
    // The x, y and z of the vector at p, each in all four lanes.
    static void Spread(const void* p, Vec (&out)[3])
    {
        float v[3];
        std::memcpy(v, p, sizeof(v));
        for (int i = 0; i < 3; ++i)
            out[i] = Splat(v[i]);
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
    // One load and three shuffles.
    static void Spread(const void* p, Vec (&out)[3])
    {
        const Vec v = Load(p);
        out[0] = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        out[1] = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        out[2] = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    }
    static Vec Splat(float f) { return _mm_set1_ps(f); }
    static Vec Mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
    static Vec Add(Vec a, Vec b) { return _mm_add_ps(a, b); }
};

// SSE registers in code built for AVX (SkinVerticesAVX): each component is
// set into all four lanes from memory, which AVX does with a broadcast load
// and so keeps the shuffle unit free (the transforms are bound by it
// otherwise); the same values as SSELanes.
struct AVXLanes : SSELanes {
    static void Spread(const void* p, Vec (&out)[3])
    {
        const LooseFloat* v = static_cast<const LooseFloat*>(p);
        out[0] = _mm_set1_ps(v[0]);
        out[1] = _mm_set1_ps(v[1]);
        out[2] = _mm_set1_ps(v[2]);
    }
};

bool ProcessorHasAVX()
{
    // May run before the run-time library's own start-up code has looked.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

// Whether the vector forms blend on AVX (see AllowAVXSkinning).
std::atomic<bool> g_UseAVX {ProcessorHasAVX()};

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
        const LooseFloat* weights = reinterpret_cast<const LooseFloat*>(influence);
        const LooseInt32* bones = reinterpret_cast<const LooseInt32*>(influence + 4 * Bones);
        // Written out column by column: loops over the columns keep the
        // blend in memory instead of registers.
        const float* m = palette + static_cast<ptrdiff_t>(bones[0]) * 16;
        typename Lanes::Vec w = Lanes::Splat(weights[0]);
        typename Lanes::Vec c0 = Lanes::Mul(Lanes::Load(m), w);
        typename Lanes::Vec c1 = Lanes::Mul(Lanes::Load(m + 4), w);
        typename Lanes::Vec c2 = Lanes::Mul(Lanes::Load(m + 8), w);
        typename Lanes::Vec c3 = Lanes::Mul(Lanes::Load(m + 12), w);
#pragma GCC unroll 4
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

// m.column0 * v.x + m.column1 * v.y + m.column2 * v.z in lanes 0-2, for the
// vector v at p.
template<class Lanes>
VELTO_SKIN_INLINE typename Lanes::Vec TransformDirection(const Columns<Lanes>& m, const uint8_t* p)
{
    typename Lanes::Vec v[3];
    Lanes::Spread(p, v);
    typename Lanes::Vec sum = Lanes::Mul(m.c[0], v[0]);
    sum = Lanes::Add(sum, Lanes::Mul(m.c[1], v[1]));
    return Lanes::Add(sum, Lanes::Mul(m.c[2], v[2]));
}

static_assert(sizeof(BoneInfluence2) == 16 && sizeof(BoneInfluence) == 32);

// The byte layout of a kernel's vertex record.
template<SkinVertexKind Kind, int CopyWords>
struct RecordLayout {
    static constexpr bool kNormals = Kind != SkinVertexKind::Position;
    static constexpr bool kTangents = Kind == SkinVertexKind::PositionNormalTangent;
    static constexpr size_t kCopyOffset = kNormals ? 24 : 12;
    static constexpr size_t kCopyBytes = CopyWords * 4;
    static constexpr size_t kTangentOffset = kCopyOffset + kCopyBytes;
    static constexpr size_t kStride = kTangentOffset + (kTangents ? 16 : 0);
};

// Walks the records between source and sourceEnd with their influence
// records and destination records. The count is taken before the first
// vertex: an end before the start gives 0.
template<int Bones, SkinVertexKind Kind, int CopyWords>
struct RecordWalk {
    static constexpr size_t kStride = RecordLayout<Kind, CopyWords>::kStride;
    const uint8_t* in;
    const uint8_t* influence;
    uint8_t* out;
    size_t left;

    VELTO_SKIN_INLINE RecordWalk(const void* source, const void* sourceEnd, const void* influences, void* destination)
        : in(static_cast<const uint8_t*>(source)), influence(static_cast<const uint8_t*>(influences)),
          out(static_cast<uint8_t*>(destination)), left(0)
    {
        const ptrdiff_t bytes = static_cast<const uint8_t*>(sourceEnd) - in;
        left = bytes > 0 ? static_cast<size_t>(bytes) / kStride : 0;
    }
    VELTO_SKIN_INLINE void Next()
    {
        in += kStride;
        out += kStride;
        influence += InfluenceSize(Bones);
        --left;
    }
};

// One vertex by its blended matrix. Each field is written with whole 16-byte
// stores; the position's and the normal's fourth lane fall on the next field
// of the same record, which is written after them, so nothing outside the
// record is touched (the last field, copied block or tangent, is written
// exactly).
template<class Lanes, SkinVertexKind Kind, int CopyWords>
VELTO_SKIN_INLINE void WriteVertex(const Columns<Lanes>& m, const uint8_t* in, uint8_t* out)
{
    using Record = RecordLayout<Kind, CopyWords>;
    Lanes::Store(out, Lanes::Add(TransformDirection<Lanes>(m, in), m.c[3]));
    if constexpr (Record::kNormals)
        Lanes::Store(out + 12, TransformDirection<Lanes>(m, in + 12));
    std::memcpy(out + Record::kCopyOffset, in + Record::kCopyOffset, Record::kCopyBytes);
    if constexpr (Record::kTangents) {
        Lanes::Store(out + Record::kTangentOffset,
            TransformDirection<Lanes>(m, in + Record::kTangentOffset));
        // The handedness word moves bit for bit.
        std::memcpy(out + Record::kTangentOffset + 12, in + Record::kTangentOffset + 12, 4);
    }
}

// One vertex per iteration. The count is taken before the first vertex: 0
// writes nothing.
template<class Lanes, int Bones, SkinVertexKind Kind, int CopyWords>
void SkinVertices(const float* palette, const void* source, const void* sourceEnd, const void* influences,
                  void* destination)
{
    for (RecordWalk<Bones, Kind, CopyWords> walk(source, sourceEnd, influences, destination); walk.left > 0;
         walk.Next()) {
        __builtin_prefetch(walk.in + 512);
        WriteVertex<Lanes, Kind, CopyWords>(BlendMatrix<Lanes, Bones>(palette, walk.influence), walk.in, walk.out);
    }
}

// The blend of two or four bones with two columns per 256-bit register: lane
// by lane the very multiplies and adds of BlendMatrix<SSELanes>, in the same
// order and without fused multiply-adds, so the matrix is the same bit for
// bit; half the instructions. One bone takes its matrix as it is.
template<int Bones>
__attribute__((target("avx"))) VELTO_SKIN_INLINE Columns<AVXLanes> BlendMatrixAVX(const float* palette,
    const uint8_t* influence)
{
    if constexpr (Bones == 1)
        return BlendMatrix<AVXLanes, 1>(palette, influence);
    const LooseFloat* weights = reinterpret_cast<const LooseFloat*>(influence);
    const LooseInt32* bones = reinterpret_cast<const LooseInt32*>(influence + 4 * Bones);
    const float* m = palette + static_cast<ptrdiff_t>(bones[0]) * 16;
    __m256 w = _mm256_set1_ps(weights[0]);
    __m256 c01 = _mm256_mul_ps(_mm256_loadu_ps(m), w);
    __m256 c23 = _mm256_mul_ps(_mm256_loadu_ps(m + 8), w);
#pragma GCC unroll 4
    for (int i = 1; i < Bones; ++i) {
        m = palette + static_cast<ptrdiff_t>(bones[i]) * 16;
        w = _mm256_set1_ps(weights[i]);
        c01 = _mm256_add_ps(c01, _mm256_mul_ps(_mm256_loadu_ps(m), w));
        c23 = _mm256_add_ps(c23, _mm256_mul_ps(_mm256_loadu_ps(m + 8), w));
    }
    return {{_mm256_castps256_ps128(c01), _mm256_extractf128_ps(c01, 1), _mm256_castps256_ps128(c23),
        _mm256_extractf128_ps(c23, 1)}};
}

// SkinVertices<SSELanes> with the blend of BlendMatrixAVX and the broadcast
// loads of AVXLanes.
template<int Bones, SkinVertexKind Kind, int CopyWords>
__attribute__((target("avx"))) void SkinVerticesAVX(const float* palette, const void* source, const void* sourceEnd,
    const void* influences, void* destination)
{
    for (RecordWalk<Bones, Kind, CopyWords> walk(source, sourceEnd, influences, destination); walk.left > 0;
         walk.Next()) {
        __builtin_prefetch(walk.in + 512);
        WriteVertex<AVXLanes, Kind, CopyWords>(BlendMatrixAVX<Bones>(palette, walk.influence), walk.in, walk.out);
    }
    // Leaves the upper register halves clean for SSE code after it.
    _mm256_zeroupper();
}

// The vector form: on AVX when the processor has it, SSE otherwise.
template<int Bones, SkinVertexKind Kind, int CopyWords>
void SkinVerticesVector(const float* palette, const void* source, const void* sourceEnd, const void* influences,
    void* destination)
{
    if (g_UseAVX.load(std::memory_order_relaxed)) {
        SkinVerticesAVX<Bones, Kind, CopyWords>(palette, source, sourceEnd, influences, destination);
        return;
    }
    SkinVertices<SSELanes, Bones, Kind, CopyWords>(palette, source, sourceEnd, influences, destination);
}

#undef VELTO_SKIN_INLINE

} // namespace

} // namespace Velto

// Each exported stem instantiates the one template twice.
#define VELTO_DEFINE_SKINNING_KERNEL(name, bones, kind, words) \
    void name##_SSE(const float* palette, const void* source, const void* sourceEnd, const void* influences, \
                    void* destination) \
    { \
        Velto::SkinVerticesVector<bones, Velto::SkinVertexKind::kind, words>( \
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

// The copied blocks without an exported stem (one, three or five words: a
// colour, a colour and one uv set, a colour and two) use the same template.
#define VELTO_KERNEL_TEMPLATE_PAIR(bones, kind, words) \
    {&SkinVertices<ScalarLanes, bones, SkinVertexKind::kind, words>, &SkinVerticesVector<bones, SkinVertexKind::kind, words>}
#define VELTO_KERNEL_PAIR(name) {&name##_Scalar, &name##_SSE}
#define VELTO_KERNEL_KIND(stem, bones, kind) \
    {VELTO_KERNEL_TEMPLATE_PAIR(bones, kind, 1), VELTO_KERNEL_PAIR(stem), VELTO_KERNEL_TEMPLATE_PAIR(bones, kind, 3), \
     VELTO_KERNEL_PAIR(stem##_Copy4Ints), VELTO_KERNEL_TEMPLATE_PAIR(bones, kind, 5)}
#define VELTO_KERNEL_ROW(stem, bones) \
    {VELTO_KERNEL_KIND(stem##_NoNormals, bones, Position), VELTO_KERNEL_KIND(stem, bones, PositionNormal), \
     VELTO_KERNEL_KIND(stem##_Tangents, bones, PositionNormalTangent)}

// [bones 1, 2, 4][kind][copied words 1 to 5][scalar, vector]
const SkinningKernel kKernels[3][3][kMaxSkinningCopiedWords][2] = {
    VELTO_KERNEL_ROW(s_SkinVertices, 1),
    VELTO_KERNEL_ROW(s_SkinVertices2Bones, 2),
    VELTO_KERNEL_ROW(s_SkinVertices4Bones, 4),
};

#undef VELTO_KERNEL_ROW
#undef VELTO_KERNEL_KIND
#undef VELTO_KERNEL_PAIR
#undef VELTO_KERNEL_TEMPLATE_PAIR

} // namespace

bool IsAVXSkinningAvailable()
{
    return ProcessorHasAVX();
}

void AllowAVXSkinning(bool allow)
{
    g_UseAVX.store(allow && IsAVXSkinningAvailable(), std::memory_order_relaxed);
}

SkinningKernel GetSkinningKernel(int bonesPerVertex, SkinVertexKind kind, int copiedWords, bool vector)
{
    const int bonesIndex = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    const int kindIndex = static_cast<int>(kind);
    if (bonesIndex < 0 || kindIndex < 0 || kindIndex > 2 || copiedWords < 1 || copiedWords > kMaxSkinningCopiedWords)
        return nullptr;
    return kKernels[bonesIndex][kindIndex][copiedWords - 1][vector ? 1 : 0];
}

} // namespace Velto
