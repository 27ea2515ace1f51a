#pragma once
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <memory>

namespace Velto {

// The ES 1.1 device's stream for per-frame geometry: chunks are drawn from
// client memory through client arrays, quads through one shared 16-bit index
// array made on first use. Main thread only.
class DynamicGLESVBO final : public DynamicVBO {
public:
    DynamicGLESVBO();
    ~DynamicGLESVBO() override;

    // Quads draw (vertex count / 4) x 6 indices: whole quads only.
    void DrawChunk(const ChannelAssigns& assigns, uint32_t triangleCount) override;

private:
    std::unique_ptr<uint16_t[]> m_QuadIndices;
};

} // namespace Velto
