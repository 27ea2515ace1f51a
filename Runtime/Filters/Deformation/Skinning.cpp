/*
 * Deforms one job's vertices on the CPU. RunSkinningJob checks the job, builds a 32-byte-aligned
 * palette of root x bone x bindpose matrices in stack or heap scratch, and points job.skinMatrices
 * at it only while DispatchSkinning runs. DispatchSkinning tries a vector kernel from
 * SkinningKernels when no bounds are wanted, there are at least two vertices and the process-wide
 * switch allows it. Otherwise it runs a portable loop instantiated for bone count, channel kind,
 * standard layout and bounds. The portable loops blend each vertex's matrices with BlendRows and
 * write positions, normals, tangents and copied bytes, growing the bounds box as they go.
 */
#include "Runtime/Filters/Deformation/Skinning.h"

#include "Runtime/Filters/Deformation/MatrixKernels.h"
#include "Runtime/Filters/Deformation/SkinningKernels.h"
#include "Runtime/Filters/Mesh/MeshTypes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/BoundsMinMax.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace Velto {

namespace {

// What the portable loops transform besides the position. Tangents without
// normals are transformed too (the vector kernels have no such layout).
enum class LoopKind { Position, PositionNormal, PositionNormalTangent, PositionTangent };

// Bytes per palette entry; IsSkinningPaletteOnHeap in the header counts each bone as 64.
constexpr size_t kMatrixBytes = sizeof(Matrix4x4f);
// The palette start is rounded up to this boundary, which is why 31 spare bytes are reserved.
constexpr uintptr_t kPaletteAlignment = 32;

// The weighted sum of the indexed palette matrices over rows 0-2, summed in
// influence order; row 3 is (0, 0, 0, 1). One bone takes its matrix as it is.
template<int Bones>
void BlendRows(const Matrix4x4f* palette, const uint8_t* influence, Matrix4x4f& out)
{
    // With one bone the record is a single int32 index with no weight, and the whole matrix, row 3
    // included, is taken.
    if constexpr (Bones == 1) {
        int32_t bone;
        std::memcpy(&bone, influence, sizeof(bone));
        out = palette[bone];
    } else {
        float weights[Bones];
        int32_t bones[Bones];
        // A record is Bones weights followed by Bones int32 indices, copied out with memcpy
        // because records need not be aligned; indices are not checked here, so the rule that each
        // is below boneCount keeps reads inside the palette.
        std::memcpy(weights, influence, sizeof(weights));
        std::memcpy(bones, influence + sizeof(weights), sizeof(bones));
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 3; ++row) {
                const int element = column * 4 + row;
                // Column-major element index; with weights 0.25 and 0.75 an element is p0*0.25 and
                // then + p1*0.75, in the same order for every element.
                float sum = palette[bones[0]][element] * weights[0];
                for (int i = 1; i < Bones; ++i)
                    sum = sum + palette[bones[i]][element] * weights[i];
                out[element] = sum;
            }
            // Row 3 is set to (0, 0, 0, 1) whatever the palette holds, so the blend stays affine.
            out[column * 4 + 3] = column == 3 ? 1.0f : 0.0f;
        }
    }
}

Vector3f ReadVector3(const uint8_t* p)
{
    // memcpy because a channel at an arbitrary offset and stride need not be float-aligned.
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void WriteVector3(uint8_t* p, const Vector3f& v)
{
    std::memcpy(p, &v, sizeof(v));
}

// The portable loops: any stride and offsets; the standard layout (normal at
// 12, two copied words at 24) has its offsets fixed at compile time. With
// Bounds every deformed position grows the box.
template<int Bones, LoopKind Kind, bool Standard, bool Bounds>
void SkinVerticesLoop(const SkinningJob& job, BoundsMinMax& box)
{
    constexpr bool kNormals = Kind == LoopKind::PositionNormal || Kind == LoopKind::PositionNormalTangent;
    constexpr bool kTangents = Kind == LoopKind::PositionNormalTangent || Kind == LoopKind::PositionTangent;
    // Standard fixes only the normal and copy offsets; the tangent offset always comes from the
    // job.
    const size_t normalOffset = Standard ? 12 : static_cast<size_t>(job.normalOffset);
    const size_t copyOffset = Standard ? 24 : static_cast<size_t>(job.copyOffset);
    const size_t copySize = Standard ? 8 : static_cast<size_t>(job.copySize);
    const size_t tangentOffset = static_cast<size_t>(job.tangentOffset);
    const uint8_t* in = static_cast<const uint8_t*>(job.inVertices);
    uint8_t* out = static_cast<uint8_t*>(job.outVertices);
    const uint8_t* influence = static_cast<const uint8_t*>(job.influences);
    Matrix4x4f m;
    for (int32_t k = 0; k < job.vertexCount; ++k) {
        BlendRows<Bones>(job.skinMatrices, influence, m);
        // Positions take the translation through MultiplyPoint3; normals and tangents go through
        // MultiplyVector3 and are written without renormalizing.
        const Vector3f position = m.MultiplyPoint3(ReadVector3(in));
        WriteVector3(out, position);
        if constexpr (kNormals)
            WriteVector3(out + normalOffset, m.MultiplyVector3(ReadVector3(in + normalOffset)));
        if (copySize != 0)
            std::memcpy(out + copyOffset, in + copyOffset, copySize);
        if constexpr (kTangents) {
            WriteVector3(out + tangentOffset, m.MultiplyVector3(ReadVector3(in + tangentOffset)));
            // The fourth float of the 16-byte tangent is copied unchanged, not transformed.
            std::memcpy(out + tangentOffset + 12, in + tangentOffset + 12, 4);
        }
        if constexpr (Bounds)
            box.EncapsulatePoint(position);
        in += job.inStride;
        out += job.outStride;
        influence += InfluenceSize(Bones);
    }
}

template<int Bones, LoopKind Kind>
void RunPortableLoop(const SkinningJob& job, bool standard, BoundsMinMax& box)
{
    constexpr bool kHasStandardForm = Kind == LoopKind::PositionNormal || Kind == LoopKind::PositionNormalTangent;
    const bool bounds = job.outBounds != nullptr;
    // Only kinds with normals have a standard instantiation, since that form fixes the normal
    // offset; the other kinds always read the job's offsets.
    if (kHasStandardForm && standard) {
        if (bounds)
            SkinVerticesLoop<Bones, Kind, true, true>(job, box);
        else
            SkinVerticesLoop<Bones, Kind, true, false>(job, box);
    } else if (bounds) {
        SkinVerticesLoop<Bones, Kind, false, true>(job, box);
    } else {
        SkinVerticesLoop<Bones, Kind, false, false>(job, box);
    }
}

template<int Bones>
void RunPortableLoop(const SkinningJob& job, LoopKind kind, bool standard, BoundsMinMax& box)
{
    switch (kind) {
    case LoopKind::Position:
        RunPortableLoop<Bones, LoopKind::Position>(job, standard, box);
        break;
    case LoopKind::PositionNormal:
        RunPortableLoop<Bones, LoopKind::PositionNormal>(job, standard, box);
        break;
    case LoopKind::PositionNormalTangent:
        RunPortableLoop<Bones, LoopKind::PositionNormalTangent>(job, standard, box);
        break;
    case LoopKind::PositionTangent:
        RunPortableLoop<Bones, LoopKind::PositionTangent>(job, standard, box);
        break;
    }
}

// Runs the vector kernel of the job's layout (bones, kind and copied words
// pick one kernel one to one); false, with nothing done, when the layout is
// none of theirs.
bool TryVectorSkinning(const SkinningJob& job, LoopKind kind)
{
    // No vector kernel handles tangents without normals or a copied block that is not whole 4-byte
    // words; a copySize of 8 becomes 2 words.
    if (kind == LoopKind::PositionTangent || job.copySize % 4 != 0)
        return false;
    const SkinVertexKind vertexKind = kind == LoopKind::Position         ? SkinVertexKind::Position
                                      : kind == LoopKind::PositionNormal ? SkinVertexKind::PositionNormal
                                                                         : SkinVertexKind::PositionNormalTangent;
    const int words = job.copySize / 4;
    const SkinningKernel kernel = GetSkinningKernel(job.bonesPerVertex, vertexKind, words, true);
    if (kernel == nullptr)
        return false;
    const int stride = GetSkinningKernelStride(vertexKind, words);
    const int copyOffset = kind == LoopKind::Position ? 12 : 24;
    // The kernels assume the packed layout: the copy block right after the position (12) or the
    // normal (24), the tangent right after it, and equal strides. For normal, tangent and 8 copied
    // bytes that means copyOffset 24 and tangentOffset 32; any mismatch falls back.
    if (job.inStride != stride || job.outStride != stride || job.copyOffset != copyOffset ||
        (job.skinNormals && job.normalOffset != 12) ||
        (job.skinTangents && job.tangentOffset != copyOffset + job.copySize))
        return false;
    const uint8_t* source = static_cast<const uint8_t*>(job.inVertices);
    // The kernel gets the palette floats, the source start and its end (start plus stride times
    // vertex count), the influences and the output.
    kernel(job.skinMatrices->m_Data, source, source + static_cast<ptrdiff_t>(stride) * job.vertexCount,
           job.influences, job.outVertices);
    return true;
}

LoopKind KindOfJob(const SkinningJob& job)
{
    if (job.skinNormals)
        return job.skinTangents ? LoopKind::PositionNormalTangent : LoopKind::PositionNormal;
    return job.skinTangents ? LoopKind::PositionTangent : LoopKind::Position;
}

std::atomic<bool> g_VectorSkinningAllowed{true};

// The vector kernels when no bounds are wanted and there are at least two
// vertices, else the portable loops (which keep the box).
void DispatchSkinning(SkinningJob& job)
{
    const LoopKind kind = KindOfJob(job);
    // A job that wants bounds always takes the portable loops, since only they grow the box; a
    // single vertex does too.
    if (job.outBounds == nullptr && job.vertexCount >= 2 && g_VectorSkinningAllowed.load(std::memory_order_relaxed) &&
        TryVectorSkinning(job, kind)) {
        job.path = SkinningPath::VectorKernel;
        return;
    }
    job.path = SkinningPath::PortableLoop;
    // Computed for every kind but only honoured by kinds with normals.
    const bool standard = job.copyOffset == 24 && job.copySize == 8 && job.normalOffset == 12;
    BoundsMinMax box;
    box.Init();
    switch (job.bonesPerVertex) {
    case 1:
        RunPortableLoop<1>(job, kind, standard, box);
        break;
    case 2:
        RunPortableLoop<2>(job, kind, standard, box);
        break;
    // Only 4 reaches default, because RunSkinningJob has already refused any other count.
    default:
        RunPortableLoop<4>(job, kind, standard, box);
        break;
    }
    if (job.outBounds != nullptr)
        *job.outBounds = box.IsValid() ? box.ToAABB() : AABB::zero;
}

std::atomic<bool> g_PaletteFailureLogged{false};

} // namespace

bool RunSkinningJob(SkinningJob& job)
{
    // Outputs are reset first so that an early return reads as not succeeded, with no path and no
    // palette.
    job.succeeded = false;
    job.path = SkinningPath::None;
    job.skinMatrices = nullptr;
    const bool validBones = job.bonesPerVertex == 1 || job.bonesPerVertex == 2 || job.bonesPerVertex == 4;
    // A negative vertex count is refused along with the header's cases.
    if (!validBones || job.boneCount < 1 || job.vertexCount < 0) {
        if (job.outBounds != nullptr)
            *job.outBounds = AABB::zero;
        return false;
    }
    // With no vertices the job succeeds without building a palette, and the path stays None.
    if (job.vertexCount == 0) {
        if (job.outBounds != nullptr)
            *job.outBounds = AABB::zero;
        job.succeeded = true;
        return true;
    }
    // 30 bones need 1920 + 31 = 1951 bytes and fit the 2000-byte stack buffer; 31 bones need 2015
    // and go to the heap.
    const size_t bytes = static_cast<size_t>(job.boneCount) * kMatrixBytes + (kPaletteAlignment - 1);
    alignas(kPaletteAlignment) unsigned char stackScratch[kSkinningStackPaletteBytes];
    void* heapScratch = nullptr;
    unsigned char* scratch = stackScratch;
    if (IsSkinningPaletteOnHeap(job.boneCount)) {
        heapScratch = std::malloc(bytes);
        if (heapScratch == nullptr) {
            if (!g_PaletteFailureLogged.exchange(true))
                VELTO_ERROR("Skinning: no memory for a palette of %d bones; the mesh is not skinned", job.boneCount);
            if (job.outBounds != nullptr)
                *job.outBounds = AABB::zero;
            return false;
        }
        scratch = static_cast<unsigned char*>(heapScratch);
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(scratch);
    // Rounds up to 32: an address of 0x1008 becomes 0x1020, and an already aligned one, like the
    // stack buffer's, stays as it is.
    Matrix4x4f* const palette =
        reinterpret_cast<Matrix4x4f*>((address + kPaletteAlignment - 1) & ~(kPaletteAlignment - 1));
    // palette[i] = root x (bone[i] x bindpose[i]); the SSE form is used whatever
    // AllowVectorSkinning says, since that switch only governs the vertex kernels.
    MultiplyMatrixArrayWithBase4x4_SSE(job.rootMatrix.m_Data, job.boneMatrices->m_Data, job.bindPoses->m_Data,
                                       palette->m_Data, job.boneCount);
    job.skinMatrices = palette;
    DispatchSkinning(job);
    // skinMatrices is cleared before the scratch is freed or goes out of scope, so the job keeps
    // no pointer to it; in the stack case free receives null and does nothing.
    job.skinMatrices = nullptr;
    std::free(heapScratch);
    job.succeeded = true;
    return true;
}

void AllowVectorSkinning(bool allow)
{
    g_VectorSkinningAllowed.store(allow, std::memory_order_relaxed);
}

void* RunSkinningJobTask(void* userData)
{
    // The result is dropped; callers read job.succeeded.
    RunSkinningJob(*static_cast<SkinningJob*>(userData));
    return nullptr;
}

} // namespace Velto
