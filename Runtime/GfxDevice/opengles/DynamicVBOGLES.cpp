#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlesExtensions.h"
#include "Runtime/GfxDevice/opengles/VertexArraysGLES.h"

#include <GLES/gl.h>

namespace Velto {

DynamicGLESVBO::DynamicGLESVBO() = default;
DynamicGLESVBO::~DynamicGLESVBO() = default;

void DynamicGLESVBO::SetupChunkDraw(const ChannelAssigns& assigns, uint32_t missingChannels)
{
    // Client pointers address client memory only with no buffer and the
    // default vertex-array object bound.
    if (HasVertexArrayObjectsGLES())
        GetGlesExtensions().bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    SetupVertexArraysGLES(assigns, m_Channels, m_Stride, missingChannels);
    GetGfxDevice().BeforeDrawCall();
}

} // namespace Velto
