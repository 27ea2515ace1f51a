/*
 * Every VBO keeps a CPU copy of its interleaved vertices. A static VBO also uploads it to one GL
 * buffer and keeps channel pointers as offsets from 0, while a dynamic one draws straight from the
 * copy's addresses. Index data is only referenced through m_KeptData and survives vertex updates.
 * Vertex updates, Cleanup and Recreate empty the VAO cache, whose entries captured the old
 * pointers and buffer. MapVertexStreamForRead sets m_SkipUpload, so the following
 * UnmapVertexStream does not re-upload.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdlib>
#include <limits>

#include <GLES/gl.h>

namespace Velto {

GLESVBO::~GLESVBO()
{
    Cleanup();
}

void GLESVBO::MakeChannelPointers(uintptr_t base, VertexBufferData& outData) const
{
    // Copies the kept description, then rewrites its channel pointers relative to base.
    outData = m_KeptData;
    SetInterleavedChannelPointers(m_ChannelMask, base, outData.channels);
}

void GLESVBO::UploadBuffer()
{
    if (m_Buffer == 0)
        glGenBuffers(1, &m_Buffer);
    // Generation can leave the name at 0; the upload is then skipped and a static VBO stays lost.
    if (m_Buffer == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    glBufferData(GL_ARRAY_BUFFER, m_DataSize, m_CpuCopy, GL_STATIC_DRAW);
    // Unbinds so that later client-side pointers are not taken as offsets into this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    CountBufferUpload(kStatVertexBufferUploads, kStatVertexBufferUploadBytes, m_DataSize);
}

void GLESVBO::UpdateVertexData(const VertexBufferData& data)
{
    const uint32_t mask = GetVertexChannelMask(data);
    // Computed in 64 bits, and a negative count counts as 0: a stride of 32 and 100 vertices give
    // 3200.
    const int64_t size = static_cast<int64_t>(GetVertexStride(mask)) * (data.vertexCount > 0 ? data.vertexCount : 0);
    // A size beyond int32 empties the VBO instead of truncating.
    if (size > std::numeric_limits<int32_t>::max()) {
        Cleanup();
        return;
    }
    // Reallocates only when the size changes or there is no copy. A size of 0 still allocates 1
    // byte, so an empty VBO has a non-null copy.
    if (size != m_DataSize || m_CpuCopy == nullptr) {
        std::free(m_CpuCopy);
        m_CpuCopy = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
        m_DataSize = m_CpuCopy != nullptr ? static_cast<int32_t>(size) : 0;
        if (m_CpuCopy == nullptr) {
            Cleanup();
            return;
        }
    }
    // Saved because assigning data would replace the kept index fields with the incoming ones.
    const void* indices = m_KeptData.indices;
    const int32_t indexElementSize = m_KeptData.indexElementSize;
    const int32_t indexCount = m_KeptData.indexCount;
    m_KeptData = data;
    m_KeptData.indices = const_cast<void*>(indices);
    m_KeptData.indexElementSize = indexElementSize;
    m_KeptData.indexCount = indexCount;
    m_ChannelMask = mask;
    m_Stride = InterleaveVertexChannels(data, m_CpuCopy);
    // Base 0 makes a static VBO's pointers offsets into its buffer; a dynamic one gets the copy's
    // addresses.
    const uintptr_t base = m_Usage == kVBOUsageDynamic ? reinterpret_cast<uintptr_t>(m_CpuCopy) : 0;
    SetInterleavedChannelPointers(m_ChannelMask, base, m_KeptData.channels);
    if (m_Usage != kVBOUsageDynamic)
        UploadBuffer();
    // Cached vertex arrays hold the old pointers and buffer, so they are dropped.
    ClearVAOCacheGLES(m_VAOCache);
}

void GLESVBO::UpdateIndexData(const VertexBufferData& data)
{
    // Only the pointer is kept, so the index memory must stay valid for as long as the VBO draws.
    m_KeptData.indices = data.indices;
    m_KeptData.indexElementSize = data.indexElementSize;
    m_KeptData.indexCount = data.indexCount;
}

void GLESVBO::Draw(const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, int topology,
    uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
{
    // Without a copy, or with a static buffer that has been lost, nothing is drawn.
    if (m_CpuCopy == nullptr || IsVertexBufferLost())
        return;
    // A non-zero topology is drawn as a strip; the end vertex is firstVertex + vertexCount.
    DrawIndexedGLES(m_Buffer, m_KeptData.channels, m_Stride, assigns, indices, indexCount, topology != 0,
        triangleCount, firstVertex, firstVertex + vertexCount, vertexCount, missingChannels, &m_VAOCache);
}

void GLESVBO::DrawVBO(const ChannelAssigns& assigns, uint32_t firstIndexByte, uint32_t indexCount, int topology,
    uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
{
    if (m_KeptData.indices == nullptr)
        return;
    // firstIndexByte is a byte offset into the kept index memory.
    Draw(assigns, static_cast<const uint8_t*>(m_KeptData.indices) + firstIndexByte, indexCount, topology,
        triangleCount, firstVertex, vertexCount, missingChannels);
}

void GLESVBO::DrawCustomIndexed(const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, int topology,
    uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
{
    Draw(assigns, indices, indexCount, topology, triangleCount, firstVertex, vertexCount, missingChannels);
}

void GLESVBO::Cleanup()
{
    if (m_Buffer != 0)
        glDeleteBuffers(1, &m_Buffer);
    m_Buffer = 0;
    std::free(m_CpuCopy);
    m_CpuCopy = nullptr;
    m_DataSize = 0;
    ClearVAOCacheGLES(m_VAOCache);
}

void GLESVBO::Recreate()
{
    if (m_Usage != kVBOUsageDynamic && m_CpuCopy != nullptr) {
        // The old name is dropped, not deleted, because the lost context no longer owns it.
        m_Buffer = 0;   // the context lost the old name
        UploadBuffer();
    }
    ClearVAOCacheGLES(m_VAOCache);
}

bool GLESVBO::MapVertexStream(VertexBufferData& outData)
{
    glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    // With a buffer, the caller gets absolute addresses into the copy to write through; a dynamic
    // VBO's kept pointers already hold those addresses.
    if (m_Buffer != 0)
        MakeChannelPointers(reinterpret_cast<uintptr_t>(m_CpuCopy), outData);
    else
        outData = m_KeptData;
    m_Mapped = true;
    return true;
}

void GLESVBO::UnmapVertexStream()
{
    m_Mapped = false;
    // A read-only map ends without an upload and clears the flag for the next map.
    if (m_SkipUpload) {
        m_SkipUpload = false;
        return;
    }
    if (m_Buffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        // The whole copy is re-sent, whatever was written.
        glBufferData(GL_ARRAY_BUFFER, m_DataSize, m_CpuCopy, GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLESVBO::IsVertexBufferLost() const
{
    // A dynamic VBO is never lost, because it draws from its CPU copy.
    return m_Buffer == 0 && m_Usage != kVBOUsageDynamic;
}

int GLESVBO::MapVertexStreamForRead(VertexBufferData& outData)
{
    m_Mapped = true;
    m_SkipUpload = true;
    MakeChannelPointers(reinterpret_cast<uintptr_t>(m_CpuCopy), outData);
    return m_Stride;
}

bool GLESVBO::GetKeptData(VertexBufferData& outData) const
{
    outData = m_KeptData;
    return true;
}

int GLESVBO::GetMemorySize() const
{
    // Reports the size of the CPU copy, which is also the size of the uploaded buffer.
    return m_DataSize;
}

} // namespace Velto
