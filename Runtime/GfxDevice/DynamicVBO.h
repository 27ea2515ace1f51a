#pragma once
#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>

namespace Velto {

class ChannelAssigns;

// Primitive kinds of a dynamic chunk.
enum DynamicPrimitiveType : int32_t {
    kDynamicPrimitiveTriangles = 0,       // indexed
    kDynamicPrimitiveTriangleStrip = 1,   // not indexed
    kDynamicPrimitiveQuads = 2,           // four vertices per quad, shared quad indices
    kDynamicPrimitiveIndexedStrip = 3,
};

// The device's stream for per-frame geometry (GUI, text, particles, trails,
// batches): the caller reserves a chunk, writes interleaved vertices (and
// 16-bit indices), releases it with the counts written and draws it, possibly
// several times. A chunk is valid from ReleaseChunk until the next
// ReserveChunk, which reuses the memory. Both memory blocks only grow. Main
// thread only.
class DynamicVBO {
public:
    // Quad chunks are drawn through one shared index buffer of this many quads.
    static constexpr int kMaxQuads = 16380;
    static constexpr int kMaxQuadVertices = kMaxQuads * 4;

    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Memory for a chunk of that layout. outIndices is set only for indexed
    // kinds with a non-zero index count. False (draw nothing) when the memory
    // cannot grow, the size does not fit 32 bits or a quad chunk exceeds the
    // shared quad indices.
    virtual bool ReserveChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, int primitiveType,
        void** outVertices, void** outIndices);
    // Ends the chunk with the counts actually written.
    virtual void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount);
    // Draws the released chunk; the triangle count feeds the statistics.
    virtual void DrawChunk(const ChannelAssigns& assigns, uint32_t triangleCount) = 0;

    // Vertex bytes a chunk takes: room for 8 vertices at least, in whole
    // multiples of 8 bytes (strides are multiples of 4).
    static uint64_t GetChunkVertexBytes(int stride, uint32_t vertexCount);

    bool IsChunkReserved() const { return m_ChunkReserved; }
    uint32_t GetChunkChannelMask() const { return m_ChunkChannelMask; }
    int GetChunkStride() const { return m_Stride; }
    uint32_t GetVertexCapacity() const { return m_VertexCapacity; }
    uint32_t GetIndexCapacity() const { return m_IndexCapacity; }

protected:
    uint32_t m_ChunkChannelMask = 0;
    int32_t m_Stride = 0;
    uint32_t m_LastVertexCount = 0;
    uint32_t m_LastIndexCount = 0;
    bool m_ChunkReserved = false;
    int32_t m_PrimitiveType = kDynamicPrimitiveTriangles;
    // Into m_VertexMemory, set by ReleaseChunk.
    void* m_Channels[kVertexChannelCount] = {};
    void* m_VertexMemory = nullptr;
    uint32_t m_VertexCapacity = 0;
    void* m_IndexMemory = nullptr;
    uint32_t m_IndexCapacity = 0;
};

// The shared quad indices: for quad q with first vertex v = 4q, v+1, v+2, v,
// v+2, v+3, v. outIndices holds kMaxQuads x 6 entries.
void FillQuadIndices(uint16_t* outIndices);

} // namespace Velto
