#include "Runtime/GfxDevice/GfxDeviceGLESBase.h"

#include "Runtime/GfxDevice/VBO.h"

#include <atomic>

// glIsTexture and glFinish have the same names and values in OpenGL ES 1.1
// and 2.0.
#include <GLES2/gl2.h>

namespace Velto {

namespace {

std::atomic<int> g_TextureIDCounter{0};

} // namespace

GfxDeviceGLESBase::GfxDeviceGLESBase(int renderer, bool usesOpenGLTextureCoords, bool usesHalfTexelOffset)
    : GfxDevice(renderer, usesOpenGLTextureCoords, usesHalfTexelOffset)
{
}

// ---- Viewport and scissor ----

void GfxDeviceGLESBase::SetViewport(int x, int y, int width, int height)
{
    m_ViewportScissor.SetViewport(x, y, width, height);
}

void GfxDeviceGLESBase::GetViewport(int outViewport[4]) const
{
    m_ViewportScissor.GetViewport(outViewport);
}

void GfxDeviceGLESBase::SetScissorRect(int x, int y, int width, int height)
{
    m_ViewportScissor.SetScissorRect(x, y, width, height);
}

void GfxDeviceGLESBase::DisableScissor()
{
    m_ViewportScissor.DisableScissor();
}

bool GfxDeviceGLESBase::IsScissorEnabled() const
{
    return m_ViewportScissor.IsScissorEnabled();
}

void GfxDeviceGLESBase::GetScissorRect(int outScissor[4]) const
{
    m_ViewportScissor.GetScissorRect(outScissor);
}

// ---- Buffers, textures and frames ----

void GfxDeviceGLESBase::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

int GfxDeviceGLESBase::CreateTextureID()
{
    return g_TextureIDCounter.fetch_add(1) + 1;
}

bool GfxDeviceGLESBase::IsTextureValid(int textureID) const
{
    return glIsTexture(static_cast<GLuint>(textureID)) == GL_TRUE;
}

void GfxDeviceGLESBase::PresentFrame()
{
    PresentFrameOnPlatform();
}

void GfxDeviceGLESBase::FinishRendering()
{
    glFinish();
}

} // namespace Velto
