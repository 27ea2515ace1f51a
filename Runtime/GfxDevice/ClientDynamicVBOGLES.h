#pragma once
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <memory>

namespace Velto {

// What the GL devices' streams for per-frame geometry share: chunks are drawn
// from client memory, quads through one shared 16-bit index array made on
// first use. Each device points its own vertex inputs at the chunk. Main
// thread only.
class ClientDynamicVBOGLES : public DynamicVBO {
public:
    ClientDynamicVBOGLES();
    ~ClientDynamicVBOGLES() override;

    // Quads draw (vertex count / 4) x 6 indices: whole quads only. An empty
    // chunk, or a quad chunk of fewer than four vertices, draws nothing.
    void DrawChunk(const ChannelAssigns& assigns, uint32_t triangleCount) final;

protected:
    // Unbinds every buffer and vertex-array object, points the device's
    // vertex inputs at the chunk's channels (missing channels get none) and
    // runs the device's BeforeDrawCall, in the order the device needs.
    virtual void SetupChunkDraw(const ChannelAssigns& assigns, uint32_t missingChannels) = 0;

private:
    std::unique_ptr<uint16_t[]> m_QuadIndices;
};

} // namespace Velto
