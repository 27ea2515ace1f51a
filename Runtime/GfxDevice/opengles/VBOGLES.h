#pragma once
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/VertexArraysGLES.h"

#include <cstdint>

namespace Velto {

// A VBO on OpenGL ES 1.1: a static one keeps its interleaved vertices in one
// GL buffer (GL_STATIC_DRAW) and its kept channel pointers are offsets into
// it; a dynamic one (usage 1) has no buffer and is drawn from its CPU copy,
// whose addresses the kept pointers hold. Indices stay in the mesh's memory and
// are drawn from there, so the mesh's index array must outlive the VBO. Main
// thread only.
class GLESVBO final : public VBO {
public:
    GLESVBO() = default;
    ~GLESVBO() override;

    // A CPU copy that cannot be made (no memory, or a size that does not fit
    // 32 bits) leaves the VBO empty and lost.
    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const VertexBufferData& data) override;
    // Without index data or vertices nothing is drawn.
    void DrawVBO(const ChannelAssigns& assigns, uint32_t firstIndexByte, uint32_t indexCount, int topology,
        uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override;
    void DrawCustomIndexed(const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, int topology,
        uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override;
    void Cleanup() override;
    void Recreate() override;
    bool MapVertexStream(VertexBufferData& outData) override;
    void UnmapVertexStream() override;
    bool IsVertexBufferLost() const override;
    int MapVertexStreamForRead(VertexBufferData& outData) override;
    bool GetKeptData(VertexBufferData& outData) const override;
    int GetMemorySize() const override;

    uint32_t GetBufferName() const { return m_Buffer; }
    size_t GetCachedVertexArrayCount() const { return m_VAOCache.size(); }

private:
    // Generates the buffer when there is none and uploads the CPU copy.
    void UploadBuffer();
    // The kept description with the channel pointers on that base.
    void MakeChannelPointers(uintptr_t base, VertexBufferData& outData) const;
    void Draw(const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, int topology,
        uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels);

    VertexBufferData m_KeptData;
    uint32_t m_Buffer = 0;
    int32_t m_DataSize = 0;
    uint8_t* m_CpuCopy = nullptr;
    uint32_t m_ChannelMask = 0;
    VAOCache m_VAOCache;
    bool m_SkipUpload = false;
};

} // namespace Velto
