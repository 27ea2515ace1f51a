#pragma once
#include "Runtime/GfxDevice/GlesCapsQueries.h"

#include <cstdint>

namespace Velto {

// The current OpenGL ES 2.0 context's answers.
class GlesContextCapsQueries final : public GlesCapsQueries {
public:
    ~GlesContextCapsQueries() override;

    const char* GetString(uint32_t name) override;
    int32_t GetInteger(uint32_t name, int32_t fallback) override;
    // Saves the framebuffer and renderbuffer bindings and makes a framebuffer
    // with an 8 x 8 16-bit depth renderbuffer and a test texture.
    void BeginRenderTextureFormatTests() override;
    bool TestRenderTextureFormat(uint32_t format, uint32_t type) override;
    // Detaches, restores the saved bindings and deletes the test objects.
    void EndRenderTextureFormatTests() override;

private:
    int32_t m_SavedFramebuffer = 0;
    int32_t m_SavedRenderbuffer = 0;
    uint32_t m_Framebuffer = 0;
    uint32_t m_DepthRenderbuffer = 0;
    uint32_t m_Texture = 0;
};

// Fills the caps for an OpenGL ES 2.0 context (which must be current), prints
// its renderer, vendor, version and extensions, and keeps the extension string
// for QueryGLExtension.
void InitCapsGLES20(GraphicsCaps& caps);
void InitCapsGLES20(GraphicsCaps& caps, GlesCapsQueries& queries);

} // namespace Velto
