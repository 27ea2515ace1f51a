#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlesExtensions.h"
#include "Runtime/GfxDevice/opengles/VertexArraysGLES.h"

#include <GLES/gl.h>

namespace Velto {

DynamicGLESVBO::DynamicGLESVBO() = default;
DynamicGLESVBO::~DynamicGLESVBO() = default;

void DynamicGLESVBO::DrawChunk(const ChannelAssigns& assigns, uint32_t triangleCount)
{
    if (m_ChunkChannelMask == 0)
        return;
    GLsizei quadIndexCount = 0;
    if (m_PrimitiveType == kDynamicPrimitiveQuads) {
        quadIndexCount = static_cast<GLsizei>(m_LastVertexCount / 4 * 6);
        if (quadIndexCount == 0)
            return;
        if (!m_QuadIndices) {
            m_QuadIndices = std::make_unique<uint16_t[]>(static_cast<size_t>(kMaxQuads) * 6);
            FillQuadIndices(m_QuadIndices.get());
        }
    }
    // Client pointers address client memory only with no buffer and the
    // default vertex-array object bound.
    if (HasVertexArrayObjectsGLES())
        GetGlesExtensions().bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const uint32_t missingChannels = assigns.GetUsedChannelMask() & ~m_ChunkChannelMask;
    SetupVertexArraysGLES(assigns, m_Channels, m_Stride, missingChannels);
    GfxDevice& device = GetGfxDevice();
    device.BeforeDrawCall();

    const int64_t start = GetDrawTimerTicks();
    switch (m_PrimitiveType) {
    case kDynamicPrimitiveTriangles:
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_LastIndexCount), GL_UNSIGNED_SHORT, m_IndexMemory);
        break;
    case kDynamicPrimitiveTriangleStrip:
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(m_LastVertexCount));
        break;
    case kDynamicPrimitiveQuads:
        glDrawElements(GL_TRIANGLES, quadIndexCount, GL_UNSIGNED_SHORT, m_QuadIndices.get());
        break;
    case kDynamicPrimitiveIndexedStrip:
        glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(m_LastIndexCount), GL_UNSIGNED_SHORT, m_IndexMemory);
        break;
    default:
        break;
    }
    device.AddDrawStats(static_cast<int>(triangleCount), static_cast<int>(m_LastVertexCount),
        GetDrawTimerTicks() - start, 0);
}

} // namespace Velto
