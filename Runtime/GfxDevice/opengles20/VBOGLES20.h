#pragma once
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"

#include <cstdint>

namespace Velto {

// A VBO in OpenGL ES 2.0 buffer objects: a static one in one buffer, a
// dynamic one (usage 1) in a ring of three that each MapVertexStream moves
// along, so the GPU may still read the previous buffer while the CPU writes
// the next; the indices in their own element buffer. The kept channel
// pointers are byte offsets into the buffer, starting at 32. With buffer
// mapping a dynamic VBO drops its CPU copy at the first mapping and is written
// straight into GL memory. The mesh's index array must outlive the VBO
// (Recreate reads it). Main thread only.
class GLES2VBO final : public VBO {
public:
    static constexpr int kLeadInBytes = 32;
    static constexpr int kDynamicBufferCount = 3;

    GLES2VBO() = default;
    ~GLES2VBO() override;

    // A CPU copy that cannot be made (no memory, or more vertices than fit
    // 32 bits) fails the update: the VBO keeps no buffers and reports itself
    // lost so that the owner fills it again.
    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const VertexBufferData& data) override;
    // Without index data or with lost vertex buffers nothing is drawn.
    void DrawVBO(const ChannelAssigns& assigns, uint32_t firstIndexByte, uint32_t indexCount, int topology,
        uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override;
    void DrawCustomIndexed(const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, int topology,
        uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override;
    void Cleanup() override;
    // After a mapping dropped the CPU copy there is nothing to refill the
    // buffers from: they stay unmade and the VBO reports itself lost.
    void Recreate() override;
    // Refused (false, nothing changes) for a static VBO, which has no ring to
    // move along, and while the buffers are lost.
    bool MapVertexStream(VertexBufferData& outData) override;
    void UnmapVertexStream() override;
    bool IsVertexBufferLost() const override;
    int MapVertexStreamForRead(VertexBufferData& outData) override;
    bool GetKeptData(VertexBufferData& outData) const override;
    int GetMemorySize() const override;

    // Index 0-2 into the buffer ring; GL names (0 none).
    int GetCurrentBufferIndex() const { return m_CurrentBuffer; }
    uint32_t GetVertexBufferName(int index) const { return m_VertexBuffers[index]; }
    uint32_t GetIndexBufferName() const { return m_IndexBuffer; }
    // False for good once the ring moved: cached vertex-array objects would
    // point at another buffer.
    bool IsVAOCachingAllowed() const { return m_CacheAllowed; }
    size_t GetCachedVertexArrayCount() const { return m_IndexedCache.size() + m_CustomCache.size(); }
    bool HasCpuCopy() const { return m_CpuCopy != nullptr; }

private:
    int GetBufferCount() const { return m_Usage == kVBOUsageDynamic ? kDynamicBufferCount : 1; }
    void ClearCaches();
    void DeleteVertexBuffers();
    void FreeCpuCopy();
    // Fills the buffers missing from the ring and respecifies or updates the
    // others from the CPU copy.
    void UploadVertexBuffers(int previousSize);
    // Channel pointers of the interleaved vertices written at base + 32.
    void MakeChannelPointers(uintptr_t base, VertexBufferData& outData) const;

    VertexBufferData m_KeptData;
    uint32_t m_VertexBuffers[kDynamicBufferCount] = {};
    int m_CurrentBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    uint32_t m_BufferUsage = 0;
    uint8_t* m_CpuCopy = nullptr;   // 32-byte lead-in, then the vertices
    int32_t m_VertexDataSize = 0;   // including the lead-in
    int32_t m_IndexDataSize = 0;
    VAOCache m_IndexedCache;
    VAOCache m_CustomCache;
    bool m_CacheAllowed = true;
    // The mesh's own channel arrays, read back after a mapping dropped the
    // CPU copy (kept only with buffer mapping).
    void* m_SavedChannels[kVertexChannelCount] = {};
    int32_t m_SavedIndexElementSize = 2;
    void* m_MeshIndices = nullptr;
    bool m_SkipUpload = false;
};

} // namespace Velto
