#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>

namespace Velto {

struct AABB;

// Which code deformed a job's vertices.
enum class SkinningPath : uint8_t { None, VectorKernel, PortableLoop };

// One CPU skinning task: a renderer's vertices for one frame. The renderer
// fills every field but skinMatrices and owns every buffer it points to.
// Source and destination use the engine's interleaved layout (the present
// channels packed in channel order: position 12 bytes, normal 12, colour 4,
// uv0 8, uv1 8, tangent 16) with the same stride.
struct SkinningJob {
    Matrix4x4f rootMatrix = Matrix4x4f::identity;   // premultiplied onto every bone
    const Matrix4x4f* boneMatrices = nullptr;   // boneCount local-to-world matrices
    const Matrix4x4f* bindPoses = nullptr;      // boneCount bind poses
    int32_t bonesPerVertex = 0;                 // 1, 2 or 4
    const void* influences = nullptr;           // one record per vertex, as Mesh::GetSkinCache gives them
    int32_t boneCount = 0;                      // every bone index of the influences is below it
    const void* inVertices = nullptr;
    void* outVertices = nullptr;
    int32_t inStride = 0;
    int32_t outStride = 0;
    int32_t copyOffset = 0;                     // byte offset of the block copied unchanged
    int32_t copySize = 0;                       // its size, a multiple of 4 (0: nothing copied)
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    bool outputIsDeviceBuffer = false;          // the renderer's bookkeeping; not read here
    AABB* outBounds = nullptr;                  // null: no bounds wanted
    int32_t vertexCount = 0;
    const Matrix4x4f* skinMatrices = nullptr;   // the palette while RunSkinningJob runs
    void* renderer = nullptr;                   // the renderer's bookkeeping; not read here
    bool succeeded = false;                     // set by RunSkinningJob
    SkinningPath path = SkinningPath::None;     // set by RunSkinningJob (None: no vertex deformed)
};

// Builds the palette (root x bone x bindpose; up to 30 bones on the stack,
// more on the heap) and deforms the vertices: with the vector kernels when no
// bounds are wanted and the layout is one of theirs, else with the portable
// loops, which also fill outBounds (the deformed positions' box, the zero box
// for no vertices). Tangents are transformed also without normals. False,
// with nothing written (and outBounds the zero box), for bones per vertex
// outside 1, 2 and 4, no bones, or a palette that cannot be allocated (logged
// once). Callable from any thread; touches only the job's own outputs.
bool RunSkinningJob(SkinningJob& job);

// Palettes of this many bytes (bones x 64 plus 31 for the alignment) or more
// come from the heap; smaller ones (up to 30 bones) live on the stack.
inline constexpr int kSkinningStackPaletteBytes = 2000;
inline constexpr bool IsSkinningPaletteOnHeap(int boneCount)
{
    return boneCount * 64 + 31 >= kSkinningStackPaletteBytes;
}

// Whether jobs may take the vector kernels (allowed by default). Tests turn
// it off to hold the portable loops' vertices against the kernels'. Not to be
// changed while jobs run on other threads.
void AllowVectorSkinning(bool allow);

// The job scheduler's form: userData is the SkinningJob.
void* RunSkinningJobTask(void* userData);

} // namespace Velto
