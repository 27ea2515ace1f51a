#pragma once
#include "Runtime/GfxDevice/GlesCapsQueries.h"

#include <cstdint>

namespace Velto {

// The current OpenGL ES 1.1 context's answers. The render-texture format test
// goes through the OES framebuffer entry points of the device's table
// (SetFramebufferFunctionsGLES); without them no format passes.
class GlesContextCapsQueriesES1 final : public GlesCapsQueries {
public:
    ~GlesContextCapsQueriesES1() override;

    const char* GetString(uint32_t name) override;
    int32_t GetInteger(uint32_t name, int32_t fallback) override;
    // Saves the framebuffer and renderbuffer bindings and makes a framebuffer
    // with an 8 x 8 16-bit depth renderbuffer and a test texture.
    void BeginRenderTextureFormatTests() override;
    bool TestRenderTextureFormat(uint32_t format, uint32_t type) override;
    // Detaches, restores the saved bindings and deletes the test objects.
    void EndRenderTextureFormatTests() override;
    // Uploads one zeroed block into a scratch texture and watches for a GL
    // error; the texture binding of unit 0 is restored afterwards.
    bool AcceptsCompressedTexture(uint32_t internalFormat, int32_t blockBytes) override;
    // Binds vertex-array object 0 through the OES entry point and watches for
    // a GL error (Mesa lists the extension on ES 1.1 but refuses the calls).
    bool AcceptsVertexArrayObjects() override;

private:
    int32_t m_SavedFramebuffer = 0;
    int32_t m_SavedRenderbuffer = 0;
    uint32_t m_Framebuffer = 0;
    uint32_t m_DepthRenderbuffer = 0;
    uint32_t m_Texture = 0;
};

// Fills the caps for an OpenGL ES 1.1 context (which must be current), prints
// its renderer, vendor, version and extensions, and keeps the extension string
// for QueryGLExtension.
void InitCapsGLES(GraphicsCaps& caps);
void InitCapsGLES(GraphicsCaps& caps, GlesCapsQueries& queries);

} // namespace Velto
