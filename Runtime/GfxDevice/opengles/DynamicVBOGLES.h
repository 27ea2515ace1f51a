#pragma once
#include "Runtime/GfxDevice/ClientDynamicVBOGLES.h"

namespace Velto {

// The ES 1.1 device's stream for per-frame geometry: chunks are drawn from
// client memory through client arrays. Main thread only.
class DynamicGLESVBO final : public ClientDynamicVBOGLES {
public:
    DynamicGLESVBO();
    ~DynamicGLESVBO() override;

private:
    void SetupChunkDraw(const ChannelAssigns& assigns, uint32_t missingChannels) override;
};

} // namespace Velto
