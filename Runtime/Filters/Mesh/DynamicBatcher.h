#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

class ChannelAssigns;
class DynamicBatcher;
class Mesh;
struct SubMesh;

// What the dynamic batcher needs of a renderer: its kind (only kind 1, mesh
// renderers, is merged), the mesh it draws, the combined mesh of a static
// batch, and its own draw for the draws that are not merged. The renderer
// base implements it.
class BatchableRenderer {
public:
    static constexpr int kMeshRendererKind = 1;

    virtual int GetBatchableKind() const = 0;
    // The mesh a draw uses now (a mesh renderer's scaled copy when due), or null.
    virtual Mesh* GetBatchMesh() const = 0;
    // The instance ID of the combined mesh of a statically batched renderer;
    // 0 for every other renderer.
    virtual int GetStaticBatchMeshID() const = 0;
    // Draws the submesh with the device's current world matrix.
    virtual void RenderSubMesh(int subMeshIndex, const ChannelAssigns& channels) = 0;

protected:
    ~BatchableRenderer() = default;
};

// One queued draw.
struct BatchedDraw {
    Matrix4x4f matrix;
    BatchableRenderer* renderer = nullptr;
    int subMeshIndex = 0;
    int transformType = 0;
};

// Draws two or more queued draws of one pass, merging what can be merged
// (the mesh renderers' batch draw, MeshRenderer::RenderBatch, installed when
// the mesh renderer class registers).
using BatchDrawFunction = void (*)(DynamicBatcher& batcher, const BatchedDraw* draws, size_t count,
    const ChannelAssigns& channels);

// Collects consecutive draws of one pass and, when the pass changes or the
// render loop flushes, hands them to the batch draw, which merges small
// meshes into one chunk of the device's dynamic vertex buffer and the runs
// of a static batch into one draw of the combined mesh. This class holds the
// queue, the per-mesh copy routines and the index buffer of static batches.
// One per render loop; main thread.
class DynamicBatcher {
public:
    // The index buffer of a static batch, in bytes (16-bit indices).
    static constexpr size_t kIndexBufferBytes = 0x18000;

    // The pass identifies the draws' shader pass; its channel assignment is
    // what the meshes must supply. The pass must live until the next Flush.
    // Draws are drawn at once (not queued) while the device generates texture
    // coordinates from positions or normals, and for renderers that are not
    // mesh renderers.
    void Add(BatchableRenderer& renderer, int subMeshIndex, const ChannelAssigns* pass, const Matrix4x4f& matrix,
        int transformType);
    // One queued draw is drawn through its renderer; several go to the batch draw.
    void Flush();
    int GetQueuedCount() const { return static_cast<int>(m_Draws.size()); }

    // A null function brings back the null batch draw, which logs once that
    // the mesh renderers' batch draw is missing and draws every draw alone.
    static void SetBatchDraw(BatchDrawFunction draw);
    // Sets the draw's world matrix and transform type, then has its renderer
    // draw the submesh.
    static void DrawAlone(const BatchedDraw& draw, const ChannelAssigns& channels);

    // ---- Static batches: the index buffer ----
    // Makes the buffer (on first use; kept) and empties it.
    void EnsureBuffer();
    void FreeIndexBuffer();
    // Appends the submesh's indices, read from meshIndices (the mesh's 16-bit
    // index buffer), unchanged: a strip is joined to the one before by
    // repeating the last and the first index and padded to an even length.
    // Returns the submesh's vertex count.
    uint32_t AppendStripIndices(const SubMesh& subMesh, const uint16_t* meshIndices);
    const uint16_t* GetIndices() const { return m_Indices.data(); }
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_Indices.size()); }

    // ---- Dynamic batches: one submesh into a chunk ----
    // Copies one submesh into the batch: transformed vertices of the
    // requested channels at vertexStride, indices rebased onto baseVertex
    // (strips joined with repeated indices). Advances the four cursors.
    static void AppendMesh(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t& baseVertex, uint32_t& indexCount,
        const Matrix4x4f& matrix, const Mesh& mesh, const SubMesh& subMesh, uint32_t requestedChannels,
        int vertexStride);

private:
    std::vector<BatchedDraw> m_Draws;
    const ChannelAssigns* m_Pass = nullptr;
    std::vector<uint16_t> m_Indices;   // capacity kIndexBufferBytes / 2 once made
};

} // namespace Velto
