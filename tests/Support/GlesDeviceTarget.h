#pragma once
#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/TextureResources.h"
#include "Runtime/Shaders/Shader.h"

#include <array>
#include <memory>

#include <GLES2/gl2.h>

namespace Velto::Testing {

// A headless context of one API with the engine's device of that API,
// drawing into a size x size framebuffer object that stands in for the back
// buffer (RGB565 on ES 1.1, RGBA4 on ES 2.0; with exact, 8 bits per channel
// and a 16-bit depth buffer on both).
class GlesDeviceTarget {
public:
    GlesDeviceTarget() = default;
    GlesDeviceTarget(const GlesDeviceTarget&) = delete;
    GlesDeviceTarget& operator=(const GlesDeviceTarget&) = delete;
    ~GlesDeviceTarget() { Close(); }

    // False, with nothing made, when no context of the API can be had.
    bool Open(bool es11, int size, bool exact = false)
    {
        m_Context = CreateHeadlessGlesContext(es11 ? GlesApiChoice::kForceES11 : GlesApiChoice::kPreferES20);
        if (m_Context == nullptr || m_Context->GetApi() != (es11 ? kGlesApiES11 : kGlesApiES20)) {
            m_Context.reset();
            return false;
        }
        const GlesFramebufferFunctions& fbo = m_Context->GetFramebufferFunctions();
        fbo.genRenderbuffers(1, &m_Renderbuffer);
        fbo.bindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        constexpr GLenum kRGBA8 = 0x8058;   // GL_RGBA8_OES
        fbo.renderbufferStorage(GL_RENDERBUFFER, exact ? kRGBA8 : es11 ? GL_RGB565 : GL_RGBA4, size, size);
        fbo.genFramebuffers(1, &m_Framebuffer);
        fbo.bindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        if (exact) {
            fbo.genRenderbuffers(1, &m_DepthRenderbuffer);
            fbo.bindRenderbuffer(GL_RENDERBUFFER, m_DepthRenderbuffer);
            fbo.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, size, size);
            fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthRenderbuffer);
        }
        m_SavedDefaultFramebuffer = DefaultFramebuffer;
        DefaultFramebuffer = static_cast<int32_t>(m_Framebuffer);
        EnabledVertexAttributeMask = 0;
        SetGfxDevice(es11 ? CreateGfxDeviceGLES(fbo) : CreateGfxDeviceGLES20());
        // A stage whose texture property has no texture samples the neutral
        // built-in texture; on ES 1.1 a stage without a complete texture is
        // skipped, combiner and all. The built-in textures are made once per
        // run; each later context gets them again the way a lost context does.
        CreateBuiltinTextures();
        SetGraphicsResources(&GetTextureResources());
        RecreateGraphicsResources(kReloadTextures);
        return true;
    }

    // The device, the shader system, the caps and the framebuffer go.
    void Close()
    {
        if (m_Context == nullptr)
            return;
        if (IsGfxDeviceCreated())
            DeleteFixedFunctionPrograms();
        CleanupShaderSystem();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        DefaultFramebuffer = m_SavedDefaultFramebuffer;
        m_Context->GetFramebufferFunctions().deleteFramebuffers(1, &m_Framebuffer);
        m_Context->GetFramebufferFunctions().deleteRenderbuffers(1, &m_Renderbuffer);
        if (m_DepthRenderbuffer != 0)
            m_Context->GetFramebufferFunctions().deleteRenderbuffers(1, &m_DepthRenderbuffer);
        m_DepthRenderbuffer = 0;
        m_Context.reset();
    }

    // RGBA of one pixel of the target, 0-255.
    static std::array<int, 4> ReadPixel(int x, int y)
    {
        uint8_t pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

private:
    std::unique_ptr<GlesContext> m_Context;
    GLuint m_Renderbuffer = 0;
    GLuint m_DepthRenderbuffer = 0;
    GLuint m_Framebuffer = 0;
    int32_t m_SavedDefaultFramebuffer = -1;
};

} // namespace Velto::Testing
