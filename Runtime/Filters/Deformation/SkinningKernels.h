#pragma once
#include <cstdint>

// The skinning inner loops for the common interleaved vertex layouts,
// exported under fixed C names. Each routine moves every vertex by a blend
// of bone matrices from a palette (root x bone x bindpose, 64-byte column-major
// matrices) and writes the result into a record of the same layout:
//
//   stem (one bone)                     bones  transformed fields          copied  stride
//   s_SkinVertices                      1      position, normal            8       32
//   s_SkinVertices_Copy4Ints            1      position, normal            16      40
//   s_SkinVertices_NoNormals            1      position                    8       20
//   s_SkinVertices_NoNormals_Copy4Ints  1      position                    16      28
//   s_SkinVertices_Tangents             1      position, normal, tangent   8       48
//   s_SkinVertices_Tangents_Copy4Ints   1      position, normal, tangent   16      56
//   ... and the same six with 2Bones and 4Bones after "s_SkinVertices".
//
// Record: position (12 bytes), normal (12, when transformed), the copied
// block (8 or 16 bytes moved as raw 32-bit words), tangent (16, w copied).
// Influences, one record per vertex: an int32 bone index (1 bone),
// BoneInfluence2 (2 bones: 2 weights, 2 indices) or BoneInfluence (4 bones:
// 4 weights, 4 indices); weights are used as stored. Normals and tangents
// get the blended matrix's 3x3 part, not renormalised.
//
// Every stem exists as a vector form (_SSE; AVX where the processor has it,
// see AllowAVXSkinning) and a scalar form (_Scalar, the reference the vector form
// is tested against); both come from one template. Arguments: palette, first source vertex, source end (source +
// count x stride), first influence record, first destination vertex. Any
// count works, 0 included (nothing is written); no alignment beyond that of
// floats is needed; nothing outside count x stride destination bytes is
// written. Every bone index must lie inside the palette (the caller checks);
// the destination must not overlap the inputs. Callable from any thread.
#define VELTO_SKINNING_KERNEL(name) \
    void name##_SSE(const float* palette, const void* source, const void* sourceEnd, const void* influences, \
                    void* destination); \
    void name##_Scalar(const float* palette, const void* source, const void* sourceEnd, const void* influences, \
                       void* destination);

#define VELTO_SKINNING_KERNEL_FAMILY(bones) \
    VELTO_SKINNING_KERNEL(s_SkinVertices##bones) \
    VELTO_SKINNING_KERNEL(s_SkinVertices##bones##_Copy4Ints) \
    VELTO_SKINNING_KERNEL(s_SkinVertices##bones##_NoNormals) \
    VELTO_SKINNING_KERNEL(s_SkinVertices##bones##_NoNormals_Copy4Ints) \
    VELTO_SKINNING_KERNEL(s_SkinVertices##bones##_Tangents) \
    VELTO_SKINNING_KERNEL(s_SkinVertices##bones##_Tangents_Copy4Ints)

extern "C" {
VELTO_SKINNING_KERNEL_FAMILY()
VELTO_SKINNING_KERNEL_FAMILY(2Bones)
VELTO_SKINNING_KERNEL_FAMILY(4Bones)
}

#undef VELTO_SKINNING_KERNEL_FAMILY
#undef VELTO_SKINNING_KERNEL

namespace Velto {

// What a kernel transforms besides the position.
enum class SkinVertexKind : int { Position = 0, PositionNormal = 1, PositionNormalTangent = 2 };

using SkinningKernel = void (*)(const float* palette, const void* source, const void* sourceEnd,
                                const void* influences, void* destination);

// The most words a copied block of the engine's interleaved layout holds:
// colour (1), uv0 (2) and uv1 (2).
inline constexpr int kMaxSkinningCopiedWords = 5;

// The kernel of a layout: bones 1, 2 or 4; copied words 1 to
// kMaxSkinningCopiedWords; null for any other. Words 2 and 4 give the
// exported stems above; 1, 3 and 5 (the blocks with a colour) give kernels
// of the same template and the same contract that are not exported. vector
// picks the vector form (_SSE), else the scalar one (_Scalar).
SkinningKernel GetSkinningKernel(int bonesPerVertex, SkinVertexKind kind, int copiedWords, bool vector);

// The vector forms run on AVX when the processor has it: the blend of two or
// four bones two columns at a time, and the vertex components broadcast by
// loads instead of shuffles (the same result bit for bit as on SSE, in fewer
// instructions). Allowed by default; tests turn it off to compare the two.
// Not to be changed while kernels run on other threads.
bool IsAVXSkinningAvailable();
void AllowAVXSkinning(bool allow);

// Record size in bytes of a kernel layout (20 ... 56).
inline int GetSkinningKernelStride(SkinVertexKind kind, int copiedWords)
{
    const int fields[] = {12, 24, 40};
    return fields[static_cast<int>(kind)] + copiedWords * 4;
}

} // namespace Velto
