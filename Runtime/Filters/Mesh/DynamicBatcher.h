#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>
#include <vector>

namespace Velto {

class ChannelAssigns;
class Mesh;
struct SubMesh;

// What the dynamic batcher needs of a renderer: its kind (only kind 1, mesh
// renderers, is merged), the mesh it draws, and its own draw for the draws
// that are not merged. The renderer base implements it.
class BatchableRenderer {
public:
    static constexpr int kMeshRendererKind = 1;

    virtual int GetBatchableKind() const = 0;
    virtual Mesh* GetBatchMesh() const = 0;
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

// Collects consecutive draws of small meshes with the same pass and, when the
// pass changes or the render loop flushes, draws them as one: their vertices
// are transformed to world space on the CPU and written with their rebased
// indices into one chunk of the device's dynamic vertex buffer. A mesh whose
// vertex count times its channel count exceeds 900 is drawn on its own; a
// batch is closed before its indices pass 32,000 or its vertices the
// batch buffer, and joins only draws of one topology and transform type.
// One per render loop; main thread.
class DynamicBatcher {
public:
    static constexpr int kMaxBatchVertexComponents = 900;
    static constexpr uint32_t kMaxBatchIndices = 32000;
    static constexpr uint32_t kBatchVertexBytes = 0x18000;

    // The pass identifies the draws' shader pass; its channel assignment is
    // what the meshes must supply. The pass must live until the next Flush.
    void Add(BatchableRenderer& renderer, int subMeshIndex, const ChannelAssigns* pass, const Matrix4x4f& matrix,
        int transformType);
    void Flush();
    int GetQueuedCount() const { return static_cast<int>(m_Draws.size()); }

    // Copies one submesh into the batch: transformed vertices of the
    // requested channels at vertexStride, indices rebased onto baseVertex
    // (strips joined with repeated indices). Advances the four cursors.
    static void AppendMesh(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t& baseVertex, uint32_t& indexCount,
        const Matrix4x4f& matrix, const Mesh& mesh, const SubMesh& subMesh, uint32_t requestedChannels,
        int vertexStride);
    // Indices a submesh adds to a batch holding existingIndices.
    static uint32_t CountAppendedIndices(const SubMesh& subMesh, uint32_t existingIndices);

private:
    void DrawDirect(const BatchedDraw& draw);
    void RenderBatch();
    void DrawBatchRange(size_t begin, size_t end, uint32_t vertexCount, uint32_t indexCount, bool strips);

    std::vector<BatchedDraw> m_Draws;
    const ChannelAssigns* m_Pass = nullptr;
};

} // namespace Velto
