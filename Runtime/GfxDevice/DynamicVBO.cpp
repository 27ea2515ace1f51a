/*
 * Per-frame geometry memory: one vertex block and one index block, allocated with malloc and only
 * ever grown. The caller must use ReserveChunk to record the chunk's layout and get the blocks,
 * write into them, then call ReleaseChunk to record the counts and channel pointers before
 * DrawChunk. FillQuadIndices builds the two-triangle pattern that quad chunks are drawn with.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <cstdlib>
#include <limits>

namespace Velto {

namespace {

// Byte capacities, not element counts.
constexpr uint32_t kInitialVertexCapacity = 32768;
constexpr uint32_t kInitialIndexCapacity = 8096;

// Grows block to exactly bytes when it is smaller; on failure the old block
// and capacity stay.
bool GrowBlock(void*& block, uint32_t& capacity, uint64_t bytes)
{
    if (bytes <= capacity)
        return true;
    // Capacity is 32-bit, so larger requests fail instead of wrapping.
    if (bytes > std::numeric_limits<uint32_t>::max())
        return false;
    void* const grown = std::realloc(block, static_cast<size_t>(bytes));
    if (grown == nullptr)
        return false;
    block = grown;
    capacity = static_cast<uint32_t>(bytes);
    return true;
}

bool IsIndexed(int primitiveType)
{
    return primitiveType == kDynamicPrimitiveTriangles || primitiveType == kDynamicPrimitiveIndexedStrip;
}

} // namespace

DynamicVBO::DynamicVBO()
{
    m_VertexMemory = std::malloc(kInitialVertexCapacity);
    // A failed malloc leaves capacity 0; GrowBlock then calls realloc on null, which allocates
    // fresh.
    m_VertexCapacity = m_VertexMemory != nullptr ? kInitialVertexCapacity : 0;
    m_IndexMemory = std::malloc(kInitialIndexCapacity);
    m_IndexCapacity = m_IndexMemory != nullptr ? kInitialIndexCapacity : 0;
}

DynamicVBO::~DynamicVBO()
{
    std::free(m_VertexMemory);
    std::free(m_IndexMemory);
}

bool DynamicVBO::ReserveChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, int primitiveType,
    void** outVertices, void** outIndices)
{
    // The layout is recorded before any check, so a failed reserve still leaves the new type and
    // mask in place.
    m_ChunkReserved = true;
    m_PrimitiveType = primitiveType;
    m_ChunkChannelMask = channelMask;
    m_Stride = GetVertexStride(channelMask);
    // Limits quad chunks to the vertices that the shared quad index array covers.
    if (primitiveType == kDynamicPrimitiveQuads && vertexCount > static_cast<uint32_t>(kMaxQuadVertices))
        return false;

    if (!GrowBlock(m_VertexMemory, m_VertexCapacity, GetChunkVertexBytes(m_Stride, vertexCount)))
        return false;
    *outVertices = m_VertexMemory;

    // Non-indexed types never get outIndices written.
    if (indexCount != 0 && IsIndexed(primitiveType)) {
        // Two bytes per 16-bit index.
        if (!GrowBlock(m_IndexMemory, m_IndexCapacity, static_cast<uint64_t>(indexCount) * 2))
            return false;
        *outIndices = m_IndexMemory;
    }
    return true;
}

uint64_t DynamicVBO::GetChunkVertexBytes(int stride, uint32_t vertexCount)
{
    // A zero count still reserves room for 8 vertices. A total that is not a multiple of 8 gets 4
    // more bytes; for example, stride 12 with 3 vertices gives 36, then 40.
    uint64_t bytes = static_cast<uint64_t>(stride) * (vertexCount != 0 ? vertexCount : 8);
    if (bytes % 8 != 0)
        bytes += 4;
    return bytes;
}

void DynamicVBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    m_ChunkReserved = false;
    m_LastVertexCount = vertexCount;
    m_LastIndexCount = indexCount;
    // Clearing the mask makes DrawChunk skip a chunk with no vertices, or an indexed chunk with no
    // indices.
    if (vertexCount == 0 || (IsIndexed(m_PrimitiveType) && indexCount == 0))
        m_ChunkChannelMask = 0;
    SetInterleavedChannelPointers(m_ChunkChannelMask, reinterpret_cast<uintptr_t>(m_VertexMemory), m_Channels);
}

void FillQuadIndices(uint16_t* outIndices)
{
    for (int quad = 0; quad < DynamicVBO::kMaxQuads; ++quad) {
        const uint16_t v = static_cast<uint16_t>(quad * 4);
        // Two triangles share the diagonal v to v+2; for example, quad 1 gives 5,6,4 and 6,7,4.
        const uint16_t indices[6] = {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), v,
            static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3), v};
        for (int i = 0; i < 6; ++i)
            *outIndices++ = indices[i];
    }
}

} // namespace Velto
