#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlesViewportScissor.h"

#include <atomic>

namespace Velto {

// What the OpenGL ES 1.1 and ES 2.0 devices do alike through the entry points
// both APIs share: the viewport and scissor shadow, texture IDs (GL names are
// device texture IDs), VBO deletion and the end of a frame. Each device
// derives from it for its own API. Main thread only, except CreateTextureID.
class GfxDeviceGLESBase : public GfxDevice {
public:
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outViewport[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int outScissor[4]) const override;

    void DeleteVBO(VBO* vbo) override;
    // Atomic: 1, 2, 3 ... counted for the whole run, not per device, so a
    // device made after another (a lost context, an API fallback) never hands
    // out the ID of a texture that outlived the first one.
    int CreateTextureID() override;
    bool IsTextureValid(int textureID) const override;
    void PresentFrame() override;
    void FinishRendering() override;

protected:
    GfxDeviceGLESBase(int renderer, bool usesOpenGLTextureCoords, bool usesHalfTexelOffset);

    GlesViewportScissor m_ViewportScissor;
};

} // namespace Velto
