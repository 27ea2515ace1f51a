#pragma once
#include "Runtime/GfxDevice/ClientDynamicVBOGLES.h"

namespace Velto {

// The ES 2.0 device's stream for per-frame geometry: chunks are drawn from
// client memory (no buffer object, vertex-array object 0) through generic
// attributes. Main thread only.
class DynamicGLES2VBO final : public ClientDynamicVBOGLES {
public:
    DynamicGLES2VBO();
    ~DynamicGLES2VBO() override;

private:
    void SetupChunkDraw(const ChannelAssigns& assigns, uint32_t missingChannels) override;
};

} // namespace Velto
