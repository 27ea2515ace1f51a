/*
 * A recording device whose texture binds and deletes also reach GL, and whose render-surface calls
 * go to the ES 2.0 render-texture functions, so surface tests run on a real context. Creating
 * surfaces, setting targets and grabbing all use one framebuffer object, generated on first need
 * and deleted with the device. Surface byte counts are added to and taken from the frame stats'
 * render-texture bytes.
 */
#pragma once
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"

#include <GLES2/gl2.h>

namespace Velto::Testing {

// The recording device with the ES 2.0 render-texture surfaces behind its
// surface operations and texture binds that reach GL (device texture IDs are
// GL texture names), as the ES 2.0 device will wire them. Needs a current ES
// 2.0 context.
class GlesSurfaceTestDevice final : public RecordingGfxDevice {
public:
    GlesSurfaceTestDevice()
        : RecordingGfxDevice(kGfxRendererOpenGLES20)
    {
        SetRecording(false);
    }
    ~GlesSurfaceTestDevice() override
    {
        // The framebuffer exists only if a surface call asked for one, so a device that made no
        // surfaces issues no GL delete.
        if (m_Framebuffer != 0)
            glDeleteFramebuffers(1, &m_Framebuffer);
    }

    void SetTexture(int unit, int textureID, int dimension) override
    {
        // The base class still gets the call; then the unit is made active and the name is bound
        // to the cube-map or 2D target, according to the dimension.
        RecordingGfxDevice::SetTexture(unit, textureID, dimension);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, static_cast<GLuint>(textureID));
    }
    void DeleteTexture(int textureID) override
    {
        RecordingGfxDevice::DeleteTexture(textureID);
        const GLuint name = static_cast<GLuint>(textureID);
        glDeleteTextures(1, &name);
    }
    RenderSurface* CreateColorSurface(int textureID, int width, int height, int format, bool powerOfTwo, bool cube,
        bool mipMap, int32_t& outBytes) override
    {
        RenderTargetFramebuffer();
        RenderSurface* surface
            = CreateColorSurfaceGLES20(textureID, width, height, powerOfTwo, cube, mipMap, format, outBytes);
        // The create function sets outBytes; DestroySurface subtracts the figure its caller
        // passes, so the counter returns to its start only if the same value comes back (4096 in,
        // 4096 out).
        GetFrameStats().renderTextureBytes += outBytes;
        return surface;
    }
    RenderSurface* CreateDepthSurface(
        int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes) override
    {
        RenderTargetFramebuffer();
        RenderSurface* surface = CreateDepthSurfaceGLES20(textureID, width, height, depthFormat, powerOfTwo, outBytes);
        GetFrameStats().renderTextureBytes += outBytes;
        return surface;
    }
    void DestroySurface(RenderSurface*& surface, int32_t bytes) override
    {
        DestroySurfaceGLES20(surface);
        GetFrameStats().renderTextureBytes -= bytes;
    }
    // The mode is ignored, and the default-face variant forwards here, so both use the same
    // framebuffer.
    bool SetRenderTargets(RenderSurface* color, RenderSurface* depth, int cubeFace, int /*mode*/) override
    {
        return SetRenderTargetsGLES20(color, depth, cubeFace, RenderTargetFramebuffer());
    }
    bool SetRenderTargetsDefaultFace(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode) override
    {
        return SetRenderTargets(color, depth, cubeFace, mode);
    }
    RenderSurface* GetActiveColorSurface() const override { return GetActiveColorSurfaceGLES20(); }
    RenderSurface* GetActiveDepthSurface() const override { return GetActiveDepthSurfaceGLES20(); }
    void GrabIntoRenderTexture(
        RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height) override
    {
        GrabIntoRenderTextureGLES20(color, depth, x, y, width, height, RenderTargetFramebuffer());
    }

    // Zero means no framebuffer has been made yet; later calls return the same name.
    GLuint RenderTargetFramebuffer()
    {
        if (m_Framebuffer == 0)
            glGenFramebuffers(1, &m_Framebuffer);
        return m_Framebuffer;
    }

private:
    GLuint m_Framebuffer = 0;
};

} // namespace Velto::Testing
