/*
 * Keeps a mesh's vertices interleaved in a CPU copy behind a zeroed 32-byte lead-in, uploads that
 * copy to one GL array buffer (or to every buffer of the ring for dynamic usage) and keeps the
 * indices in a separate element buffer. UpdateVertexData builds the copy and hands it to
 * UploadVertexBuffers, UpdateIndexData fills the element buffer, and both draw methods pass the
 * current ring buffer, the kept channel offsets and a vertex-array-object cache to
 * DrawIndexedGLES20. MapVertexStream advances the ring and hands out pointers into a GL mapping or
 * the CPU copy, and UnmapVertexStream commits them. Recreate rebuilds the buffers from the copy
 * and the mesh's index array, and a zero name in the current slot is what marks the VBO lost.
 */
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlesExtensions.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Velto {

// Cleanup releases the GL names and cached objects first, then the CPU copy; both steps tolerate
// an already-empty VBO, because names are checked against 0 and free accepts null.
GLES2VBO::~GLES2VBO()
{
    Cleanup();
    FreeCpuCopy();
}

void GLES2VBO::FreeCpuCopy()
{
    // free(nullptr) does nothing, so calling this again after a mapping has already dropped the
    // copy is harmless.
    std::free(m_CpuCopy);
    m_CpuCopy = nullptr;
}

void GLES2VBO::ClearCaches()
{
    // Cached vertex-array objects record buffer names and channel layout, so any change to either
    // must empty both caches.
    ClearVAOCacheGLES20(m_IndexedCache);
    ClearVAOCacheGLES20(m_CustomCache);
}

void GLES2VBO::DeleteVertexBuffers()
{
    // Walks every ring slot, not just GetBufferCount() of them, so names left in slots beyond the
    // current usage's count are released too.
    for (uint32_t& buffer : m_VertexBuffers) {
        if (buffer != 0)
            glDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    // With slot 0 now holding 0, IsVertexBufferLost reports the VBO lost until buffers are made
    // again.
    m_CurrentBuffer = 0;
}

void GLES2VBO::MakeChannelPointers(uintptr_t base, VertexBufferData& outData) const
{
    // Starts from everything kept (counts, index fields), then replaces the channel entries with
    // addresses relative to base, computed from the channel mask after the lead-in; with base B
    // the interleaved vertices start at B + 32.
    outData = m_KeptData;
    SetInterleavedChannelPointers(GetVertexChannelMask(m_KeptData), base + kLeadInBytes, outData.channels);
}

void GLES2VBO::UpdateVertexData(const VertexBufferData& data)
{
    // Recreate reuses this hint, so it is stored rather than recomputed.
    m_BufferUsage = m_Usage == kVBOUsageDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    const int previousSize = m_VertexDataSize;
    // Computed in 64 bits so count times stride cannot overflow before the 32-bit check; a
    // negative count counts as 0, leaving just the lead-in. Example: 1000 vertices of stride 24
    // give 24000 + 32 = 24032 bytes.
    const uint64_t size = static_cast<uint64_t>(data.vertexCount > 0 ? data.vertexCount : 0)
            * static_cast<uint64_t>(GetVertexStride(GetVertexChannelMask(data)))
        + kLeadInBytes;
    FreeCpuCopy();
    // Sizes above INT32_MAX are never allocated, so m_CpuCopy stays null and the failure branch
    // below runs; m_VertexDataSize and the GL sizes are 32-bit.
    if (size <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        m_CpuCopy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (m_CpuCopy == nullptr) {
        // Nothing half-made stays behind: no buffers, so the owner sees the
        // VBO lost and fills it again.
        ClearCaches();
        DeleteVertexBuffers();
        m_VertexDataSize = 0;
        // This also forgets the index count and element size stored by UpdateIndexData; the
        // element buffer and m_MeshIndices stay.
        m_KeptData = VertexBufferData();
        m_Stride = 0;
        return;
    }
    // Only the lead-in is zeroed here; the interleaver writes every byte after it.
    std::memset(m_CpuCopy, 0, kLeadInBytes);
    m_VertexDataSize = static_cast<int32_t>(size);
    // The returned stride is what the draws and MapVertexStreamForRead use.
    m_Stride = InterleaveVertexChannels(data, m_CpuCopy + kLeadInBytes);

    // The index fields of m_KeptData are owned by UpdateIndexData, so they are saved and written
    // back over the copy of data; vertex and index updates can then come in either order.
    const void* const keptIndices = m_KeptData.indices;
    const int32_t keptElementSize = m_KeptData.indexElementSize;
    const int32_t keptIndexCount = m_KeptData.indexCount;
    m_KeptData = data;
    m_KeptData.indices = const_cast<void*>(keptIndices);
    m_KeptData.indexElementSize = keptElementSize;
    m_KeptData.indexCount = keptIndexCount;
    // Channel entries become byte offsets from the buffer start (base 0 plus 32), the form
    // glVertexAttribPointer expects while an array buffer is bound.
    SetInterleavedChannelPointers(GetVertexChannelMask(data), kLeadInBytes, m_KeptData.channels);

    UploadVertexBuffers(previousSize);
    // With mapping, the first MapVertexStream frees the CPU copy, so the mesh's channel pointers
    // (the pointers, not the arrays) and element size are kept for MapVertexStreamForRead.
    if (HasMapBufferGLES20()) {
        std::memcpy(m_SavedChannels, data.channels, sizeof(m_SavedChannels));
        m_SavedIndexElementSize = data.indexElementSize;
    }
    // Cleared last, after the buffers and layout have settled.
    ClearCaches();
}

void GLES2VBO::UploadVertexBuffers(int previousSize)
{
    // One slot for static usage, kDynamicBufferCount for dynamic; every slot receives the same
    // contents.
    for (int i = 0; i < GetBufferCount(); ++i) {
        // Storage is reallocated when the size changed or the name is new; otherwise
        // glBufferSubData overwrites in place, which fits because the old store has exactly
        // previousSize bytes. Example: 24032 then 24032 updates in place, 24032 then 48032
        // reallocates.
        bool respecify = m_VertexDataSize != previousSize;
        if (m_VertexBuffers[i] == 0) {
            glGenBuffers(1, &m_VertexBuffers[i]);
            respecify = true;
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        if (respecify)
            glBufferData(GL_ARRAY_BUFFER, m_VertexDataSize, m_CpuCopy, m_BufferUsage);
        else
            glBufferSubData(GL_ARRAY_BUFFER, 0, m_VertexDataSize, m_CpuCopy);
        // Counted per slot, so a dynamic update counts kDynamicBufferCount uploads.
        CountBufferUpload(kStatVertexBufferUploads, kStatVertexBufferUploadBytes, m_VertexDataSize);
    }
    // Draws resume from slot 0, and the array binding is cleared so later client-memory pointers
    // are not taken as buffer offsets.
    m_CurrentBuffer = 0;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLES2VBO::UpdateIndexData(const VertexBufferData& data)
{
    // The name is made once; glBufferData below respecifies its storage on every call.
    if (m_IndexBuffer == 0)
        glGenBuffers(1, &m_IndexBuffer);
    // The element-buffer binding belongs to the bound vertex-array object.
    BindDefaultVertexArrayGLES20();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    // Null indices give size 0, which makes DrawVBO draw nothing. Example: 300 two-byte indices
    // give 600 bytes.
    const int size = data.indices != nullptr ? data.indexElementSize * data.indexCount : 0;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, data.indices, GL_STATIC_DRAW);
    CountBufferUpload(kStatIndexBufferUploads, kStatIndexBufferUploadBytes, size);
    m_IndexDataSize = size;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_KeptData.indices = nullptr;   // draws address the element buffer from offset 0
    m_KeptData.indexElementSize = data.indexElementSize;
    m_KeptData.indexCount = data.indexCount;
    // The pointer is kept, not the data: Recreate re-uploads from it and GetKeptData returns it.
    m_MeshIndices = data.indices;
}

void GLES2VBO::DrawVBO(const ChannelAssigns& assigns, uint32_t firstIndexByte, uint32_t indexCount, int topology,
    uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
{
    // An offset without an element buffer would be read as a client address.
    if (m_IndexBuffer == 0 || m_IndexDataSize == 0 || IsVertexBufferLost())
        return;
    // Once the ring has moved, caching stays off and every draw sets its attributes again.
    VAOCache* const cache = m_CacheAllowed ? &m_IndexedCache : nullptr;
    DrawIndexedGLES20(m_VertexBuffers[m_CurrentBuffer], m_IndexBuffer, m_KeptData.channels, m_Stride, assigns,
        reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndexByte)), indexCount, topology != 0,
        triangleCount, firstVertex, firstVertex + vertexCount, vertexCount, missingChannels, cache);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& assigns, const void* indices, uint32_t indexCount,
    int topology, uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
{
    if (indices == nullptr || IsVertexBufferLost())
        return;
    VAOCache* const cache = m_CacheAllowed ? &m_CustomCache : nullptr;
    // Element buffer 0 makes the indices a client address; a separate cache is used because a
    // cached object records its element binding.
    DrawIndexedGLES20(m_VertexBuffers[m_CurrentBuffer], 0, m_KeptData.channels, m_Stride, assigns, indices,
        indexCount, topology != 0, triangleCount, firstVertex, firstVertex + vertexCount, vertexCount,
        missingChannels, cache);
}

void GLES2VBO::Cleanup()
{
    ClearCaches();
    DeleteVertexBuffers();
    if (m_IndexBuffer != 0)
        glDeleteBuffers(1, &m_IndexBuffer);
    m_IndexBuffer = 0;
    // The default object is bound first so that resetting the element binding changes it rather
    // than a cached object left bound by a draw.
    BindDefaultVertexArrayGLES20();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLES2VBO::Recreate()
{
    // The old names died with the context.
    ForgetBoundVertexArrayGLES20();
    // Names are zeroed, not deleted, because they belonged to the lost context.
    for (uint32_t& buffer : m_VertexBuffers)
        buffer = 0;
    m_CurrentBuffer = 0;
    m_IndexBuffer = 0;
    // Needs both a size and the CPU copy; when a mapping has dropped the copy, the slots stay 0.
    if (m_VertexDataSize > 0 && m_CpuCopy != nullptr) {
        for (int i = 0; i < GetBufferCount(); ++i) {
            glGenBuffers(1, &m_VertexBuffers[i]);
            glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
            glBufferData(GL_ARRAY_BUFFER, m_VertexDataSize, m_CpuCopy, m_BufferUsage);
            CountBufferUpload(kStatVertexBufferUploads, kStatVertexBufferUploadBytes, m_VertexDataSize);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (m_IndexDataSize > 0) {
        glGenBuffers(1, &m_IndexBuffer);
        BindDefaultVertexArrayGLES20();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        // m_MeshIndices must still point at m_IndexDataSize bytes here.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, m_IndexDataSize, m_MeshIndices, GL_STATIC_DRAW);
        CountBufferUpload(kStatIndexBufferUploads, kStatIndexBufferUploadBytes, m_IndexDataSize);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Cleared without deleting, because the objects belonged to the old context.
    m_IndexedCache.clear();
    m_CustomCache.clear();
}

bool GLES2VBO::MapVertexStream(VertexBufferData& outData)
{
    if (GetBufferCount() == 1 || IsVertexBufferLost())
        return false;
    // Steps 0, 1, 2, 0 and so on; moving to another buffer turns caching off for good and drops
    // the cached objects, which reference the previous slot's buffer.
    const int next = (m_CurrentBuffer + 1) % kDynamicBufferCount;
    if (next != m_CurrentBuffer) {
        m_CacheAllowed = false;
        ClearCaches();
    }
    m_CurrentBuffer = next;
    glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    if (HasMapBufferGLES20()) {
        void* const mapped = GetGlesExtensions().mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        // On failure false is returned with the ring already moved to the new slot and that buffer
        // bound.
        if (mapped == nullptr)
            return false;
        MakeChannelPointers(reinterpret_cast<uintptr_t>(mapped), outData);
        // From here the contents live only in GL; later reads come from m_SavedChannels.
        FreeCpuCopy();
    } else {
        // Without mapping, the caller writes into the CPU copy, and UnmapVertexStream uploads it
        // into the current slot.
        if (m_CpuCopy == nullptr)
            return false;
        MakeChannelPointers(reinterpret_cast<uintptr_t>(m_CpuCopy), outData);
    }
    m_Mapped = true;
    return true;
}

void GLES2VBO::UnmapVertexStream()
{
    m_Mapped = false;
    // A read mapping from MapVertexStreamForRead sets this flag, so unmapping it uploads and
    // unmaps nothing.
    if (m_SkipUpload) {
        m_SkipUpload = false;
        return;
    }
    if (IsVertexBufferLost())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    // With mapping, unmapping commits the writes; otherwise the whole copy, lead-in included,
    // overwrites the current slot.
    if (HasMapBufferGLES20())
        GetGlesExtensions().unmapBuffer(GL_ARRAY_BUFFER);
    else if (m_CpuCopy != nullptr)
        glBufferSubData(GL_ARRAY_BUFFER, 0, m_VertexDataSize, m_CpuCopy);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLES2VBO::IsVertexBufferLost() const
{
    // Only the current slot is checked; it holds 0 after deletion, a failed update, or a Recreate
    // without a copy.
    return m_VertexBuffers[m_CurrentBuffer] == 0;
}

int GLES2VBO::MapVertexStreamForRead(VertexBufferData& outData)
{
    m_Mapped = true;
    m_SkipUpload = true;
    // When lost, the kept channel entries are still byte offsets, not addresses.
    if (IsVertexBufferLost()) {
        outData = m_KeptData;
    } else if (m_CpuCopy == nullptr) {
        outData = m_KeptData;
        std::memcpy(outData.channels, m_SavedChannels, sizeof(m_SavedChannels));
        outData.indexElementSize = m_SavedIndexElementSize;
    } else {
        MakeChannelPointers(reinterpret_cast<uintptr_t>(m_CpuCopy), outData);
    }
    // The stride is returned in every case; with the skip flag set, the matching UnmapVertexStream
    // only clears the flags.
    return m_Stride;
}

bool GLES2VBO::GetKeptData(VertexBufferData& outData) const
{
    outData.indices = m_MeshIndices;
    outData.indexElementSize = m_KeptData.indexElementSize;
    outData.indexCount = m_KeptData.indexCount;
    // Only index data is handed back; a null position channel and zero vertex count always signal
    // that no vertices are provided.
    outData.channels[kVertexChannelPosition] = nullptr;
    outData.vertexCount = 0;
    return true;
}

int GLES2VBO::GetMemorySize() const
{
    // Counts the lead-in and one copy of the vertices; for example 24032 vertex bytes plus 600
    // index bytes give 24632, even for a dynamic VBO holding several buffers.
    return m_VertexDataSize + m_IndexDataSize;
}

} // namespace Velto
