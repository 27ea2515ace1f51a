#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"

#include <GLES2/gl2.h>

namespace Velto {

DynamicGLES2VBO::DynamicGLES2VBO() = default;
DynamicGLES2VBO::~DynamicGLES2VBO() = default;

void DynamicGLES2VBO::SetupChunkDraw(const ChannelAssigns& assigns, uint32_t missingChannels)
{
    // Client pointers are refused while a vertex-array object is bound.
    BindDefaultVertexArrayGLES20();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    SetVertexStreamHasColors((m_ChunkChannelMask & (1u << kVertexChannelColor)) != 0);
    // The program (and so the attributes it reads) is chosen before the
    // attributes are pointed.
    GetGfxDevice().BeforeDrawCall();
    SetupVertexAttributesGLES20(assigns, m_Channels, m_Stride, missingChannels);
}

} // namespace Velto
