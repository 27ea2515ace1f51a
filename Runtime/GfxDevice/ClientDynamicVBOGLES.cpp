/*
 * Draws the chunk that DynamicVBO last released, straight from client memory. The subclass first
 * points the vertex inputs at the chunk. A single quad index array, built on the first quad draw,
 * then serves every quad chunk. Each draw is timed and added to the device's statistics.
 */
#include "Runtime/GfxDevice/ClientDynamicVBOGLES.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlesVertexArrays.h"

// glDrawElements and glDrawArrays have the same names and values in OpenGL ES
// 1.1 and 2.0.
#include <GLES2/gl2.h>

namespace Velto {

ClientDynamicVBOGLES::ClientDynamicVBOGLES() = default;
ClientDynamicVBOGLES::~ClientDynamicVBOGLES() = default;

void ClientDynamicVBOGLES::DrawChunk(const ChannelAssigns& assigns, uint32_t triangleCount)
{
    // ReleaseChunk zeroes the mask for an empty chunk.
    if (m_ChunkChannelMask == 0)
        return;
    GLsizei quadIndexCount = 0;
    if (m_PrimitiveType == kDynamicPrimitiveQuads) {
        // Whole quads only; for example, 10 vertices give 2 quads and 12 indices, and the last two
        // vertices are not drawn.
        quadIndexCount = static_cast<GLsizei>(m_LastVertexCount / 4 * 6);
        if (quadIndexCount == 0)
            return;
        if (!m_QuadIndices) {
            m_QuadIndices = std::make_unique<uint16_t[]>(static_cast<size_t>(kMaxQuads) * 6);
            FillQuadIndices(m_QuadIndices.get());
        }
    }
    // Missing channels are the ones the pass reads but the chunk lacks; for example, used 0b111
    // with chunk 0b011 gives 0b100.
    SetupChunkDraw(assigns, assigns.GetUsedChannelMask() & ~m_ChunkChannelMask);

    GfxDevice& device = GetGfxDevice();
    // The time covers only the GL draw call; the triangle count comes from the caller.
    const int64_t start = device.ReadDrawTimer();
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
    // An unknown type draws nothing but is still counted in the statistics.
    default:
        break;
    }
    device.AddDrawStats(static_cast<int>(triangleCount), static_cast<int>(m_LastVertexCount),
        device.ReadDrawTimer() - start, 0);
}

} // namespace Velto
