/*
 * Tests vertex layout and GLES 2.0 vertex buffers. The first group calls the channel size, stride,
 * interleave and channel-assign helpers without GL. The second group uses GlesDrawFixture on a
 * real context. It uploads quads through GLES2VBO and DynamicGLES2VBO, draws them and reads
 * pixels, GL buffer state and frame stats. Each buffer test fills the fixture's arrays with
 * FillQuad before it uploads, because m_Data points into those arrays.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/GlesExtensions.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include "Support/GlesDrawFixture.h"

#include <cstring>
#include <vector>

using namespace Velto;
using Velto::Testing::ColoredVertex;

namespace {

// ---- Channel layout (no GL) ----

TEST(VertexChannelLayout, ChannelSizesFollowTheChannelTable)
{
    // Byte sizes of channels 0 to 5. They add up to 60, the stride expected with every channel
    // present.
    const int expected[] = {12, 12, 4, 8, 8, 16};
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        EXPECT_EQ(GetVertexChannelSize(channel), expected[channel]) << channel;
    // Channel indices outside 0..5 give size 0, not an out-of-range read.
    EXPECT_EQ(GetVertexChannelSize(-1), 0);
    EXPECT_EQ(GetVertexChannelSize(6), 0);
    EXPECT_EQ(GetVertexStride(kVertexChannelMaskAll), 60);
}

TEST(VertexChannelLayout, InterleavesPositionNormalAndTexCoords)
{
    constexpr int kCount = 10;
    std::vector<float> positions(kCount * 3), normals(kCount * 3), uvs(kCount * 2);
    for (int i = 0; i < kCount * 3; ++i) {
        positions[i] = static_cast<float>(i);
        normals[i] = 100.0f + static_cast<float>(i);
    }
    for (int i = 0; i < kCount * 2; ++i)
        uvs[i] = 200.0f + static_cast<float>(i);
    VertexBufferData data;
    data.channels[kVertexChannelPosition] = positions.data();
    data.channels[kVertexChannelNormal] = normals.data();
    data.channels[kVertexChannelTexCoord0] = uvs.data();
    data.vertexCount = kCount;

    // 10 vertices of 12 position + 12 normal + 8 texcoord bytes = 32 bytes each, 320 bytes in all.
    ASSERT_EQ(ComputeVertexDataSize(data), 320);
    std::vector<float> out(320 / 4);
    // The return value is the stride, 32 bytes, so each vertex spans 8 floats of out.
    EXPECT_EQ(InterleaveVertexChannels(data, out.data()), 32);
    for (int v = 0; v < kCount; ++v) {
        SCOPED_TRACE(v);
        const float* vertex = &out[v * 8];
        // Within a vertex the position starts at float 0, the normal at float 3 and the texcoord
        // at float 6.
        EXPECT_EQ(vertex[0], positions[v * 3]);       // byte 0
        EXPECT_EQ(vertex[3], normals[v * 3]);         // byte 12
        EXPECT_EQ(vertex[5], normals[v * 3 + 2]);
        EXPECT_EQ(vertex[6], uvs[v * 2]);             // byte 24
        EXPECT_EQ(vertex[7], uvs[v * 2 + 1]);
    }
}

TEST(VertexChannelLayout, BGRAColoursSwapTheFirstAndThirdByte)
{
    const uint8_t colors[] = {1, 2, 3, 4};
    VertexBufferData data;
    // The channel table holds non-const pointers, so the const colour array has to be cast to be
    // stored.
    data.channels[kVertexChannelColor] = const_cast<uint8_t*>(colors);
    data.vertexCount = 1;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps flag is process-wide, so the test saves it and restores it right after the call;
    // other tests keep their setting.
    const bool saved = caps.needsBGRAVertexColors;
    caps.needsBGRAVertexColors = true;
    uint8_t out[4] = {};
    EXPECT_EQ(InterleaveVertexChannels(data, out), 4);
    caps.needsBGRAVertexColors = saved;
    // With the flag set, {1, 2, 3, 4} comes out as {3, 2, 1, 4}.
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], 4);
}

TEST(VertexChannelLayout, ChannelAssignsKeepTargetsAndUsedChannels)
{
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
    assigns.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    assigns.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord1);
    // Position target is bit 0x2, texcoord targets are 0x20 and 0x40, and used channels 0x9 are
    // channel 0 and channel 3.
    EXPECT_EQ(assigns.GetTargetMask(), 0x2u | 0x20u | 0x40u);
    EXPECT_EQ(assigns.GetUsedChannelMask(), 0x9u);
    // Channel 3 still feeds texcoord target 1, so unbinding target 0 leaves it in the used mask.
    assigns.Unbind(kVertexTargetTexCoord0);
    EXPECT_EQ(assigns.GetUsedChannelMask(), 0x9u);
    assigns.Unbind(kVertexTargetTexCoord1);
    EXPECT_EQ(assigns.GetUsedChannelMask(), 0x1u);
    // A target with no binding reports source -1.
    EXPECT_EQ(assigns.GetSourceForTarget(kVertexTargetTexCoord1), -1);
}

// ---- Buffers on a real context ----

class VertexBufferGLES20 : public Velto::Testing::GlesDrawFixture {
protected:
    // A quad over the left half (x -1..0) or the whole target, in one colour.
    void FillQuad(bool wholeWidth, uint8_t r, uint8_t g, uint8_t b)
    {
        // With right set to 0 the quad spans x -1..0, the left half.
        const float right = wholeWidth ? 1.0f : 0.0f;
        // Vertex order is bottom-left, bottom-right, top-left, top-right; indices {0,1,2,2,1,3}
        // cut it into two triangles.
        const float xs[4] = {-1.0f, right, -1.0f, right};
        const float ys[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            m_Positions[i * 3 + 0] = xs[i];
            m_Positions[i * 3 + 1] = ys[i];
            m_Positions[i * 3 + 2] = 0.0f;
            const uint8_t color[4] = {r, g, b, 255};
            std::memcpy(&m_Colors[i * 4], color, 4);
        }
        // m_Data stores pointers to the member arrays, not copies, so the fixture must outlive any
        // upload that reads it.
        m_Data.channels[kVertexChannelPosition] = m_Positions;
        m_Data.channels[kVertexChannelColor] = m_Colors;
        m_Data.vertexCount = 4;
        m_Data.indices = m_Indices;
        m_Data.indexCount = 6;
    }

    static ChannelAssigns PositionAndColor()
    {
        ChannelAssigns assigns;
        assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
        assigns.Bind(kVertexChannelColor, kVertexTargetColor);
        return assigns;
    }

    float m_Positions[12] = {};
    uint8_t m_Colors[16] = {};
    uint16_t m_Indices[6] = {0, 1, 2, 2, 1, 3};
    VertexBufferData m_Data;
};

TEST_F(VertexBufferGLES20, StaticBufferKeepsOffsetsAfterTheLeadIn)
{
    FillQuad(true, 255, 0, 0);
    GLES2VBO vbo;
    vbo.UpdateVertexData(m_Data);
    vbo.UpdateIndexData(m_Data);

    VertexBufferData kept;
    ASSERT_TRUE(vbo.GetKeptData(kept));
    EXPECT_EQ(kept.indices, m_Indices);
    EXPECT_EQ(kept.indexCount, 6);
    // 12 bytes of position plus 4 of colour make a 16-byte stride.
    EXPECT_EQ(vbo.GetStride(), 16);
    // 64 vertex bytes, 32 bytes ahead of them, and 6 indices of 2 bytes each.
    EXPECT_EQ(vbo.GetMemorySize(), 4 * 16 + 32 + 12);
    EXPECT_NE(vbo.GetVertexBufferName(0), 0u);
    // A static VBO creates only buffer 0.
    EXPECT_EQ(vbo.GetVertexBufferName(1), 0u);
    EXPECT_FALSE(vbo.IsVertexBufferLost());

    glBindBuffer(GL_ARRAY_BUFFER, vbo.GetVertexBufferName(0));
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The GL buffer holds the 32 leading bytes plus the vertices, 96 bytes, while the indices live
    // apart.
    EXPECT_EQ(size, 4 * 16 + 32);

    VertexBufferData read;
    EXPECT_EQ(vbo.MapVertexStreamForRead(read), 16);
    const auto* const base = static_cast<const uint8_t*>(read.channels[kVertexChannelPosition]);
    // Read pointers start at the vertices themselves: colour 12 bytes after position, and the
    // second vertex 16 bytes in, with x = 1.0.
    EXPECT_EQ(static_cast<const uint8_t*>(read.channels[kVertexChannelColor]), base + 12);
    EXPECT_EQ(*reinterpret_cast<const float*>(base + 16), 1.0f);   // second vertex x
    vbo.UnmapVertexStream();
    EXPECT_FALSE(vbo.IsMapped());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VertexBufferGLES20, VertexArrayDrawThenClientMemoryChunkBothDraw)
{
    FillQuad(true, 255, 0, 0);
    GLES2VBO vbo;
    vbo.UpdateVertexData(m_Data);
    vbo.UpdateIndexData(m_Data);
    const ChannelAssigns assigns = PositionAndColor();

    // The final argument is a channel mask, zero here; the colour test further down passes the
    // colour bit in it.
    vbo.DrawVBO(assigns, 0, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(Pixel(1, 1), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(6, 6), (std::array<int, 4>{255, 0, 0, 255}));
    // One vertex array object is cached only where the context supports them; otherwise none is.
    EXPECT_EQ(vbo.GetCachedVertexArrayCount(), HasVertexArrayObjectsGLES20() ? 1u : 0u);
    // Drawn again through the cached object.
    Clear();
    vbo.DrawVBO(assigns, 0, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(Pixel(6, 1), (std::array<int, 4>{255, 0, 0, 255}));

    // Right after it, a chunk from client memory over the left half.
    DynamicGLES2VBO dynamic;
    void* vertices = nullptr;
    void* indices = nullptr;
    // Position plus colour is the ColoredVertex layout written below.
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    // Reserves 4 vertices and no indices, drawn as a triangle strip.
    ASSERT_TRUE(dynamic.ReserveChunk(mask, 4, 0, kDynamicPrimitiveTriangleStrip, &vertices, &indices));
    auto* out = static_cast<ColoredVertex*>(vertices);
    const float xs[4] = {-1.0f, 0.0f, -1.0f, 0.0f};
    const float ys[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        out[i] = {xs[i], ys[i], 0.0f, 0, 255, 0, 255};
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(assigns, 2);
    EXPECT_EQ(Pixel(1, 1), (std::array<int, 4>{0, 255, 0, 255}));
    // The right half still shows the red static quad, so the chunk drew only where it covered.
    EXPECT_EQ(Pixel(6, 1), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    // Three draws of 2 triangles each; only the static buffer counts as an upload, 96 bytes of
    // vertices and 12 of indices.
    EXPECT_EQ(stats.draws.calls, 3);
    EXPECT_EQ(stats.draws.triangles, 6);
    EXPECT_EQ(stats.stateChanges[kStatVertexBufferUploads], 1);
    EXPECT_EQ(stats.stateChanges[kStatVertexBufferUploadBytes], 96);
    EXPECT_EQ(stats.stateChanges[kStatIndexBufferUploadBytes], 12);
}

TEST_F(VertexBufferGLES20, MissingColourTurnsTheColourAttributeOff)
{
    FillQuad(true, 255, 0, 0);
    GLES2VBO vbo;
    vbo.UpdateVertexData(m_Data);
    vbo.UpdateIndexData(m_Data);
    ChannelAssigns assigns = PositionAndColor();
    // Not cacheable, so the draw leaves GL attribute state in place for the checks instead of
    // caching it in a vertex array object.
    assigns.SetCacheable(false);
    vbo.DrawVBO(assigns, 0, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(EnabledVertexAttributeMask, 0x6u);
    vbo.DrawVBO(assigns, 0, 6, 0, 2, 0, 4, 1u << kVertexChannelColor);
    // With the colour channel masked off, only the position target bit 0x2 stays enabled, and GL
    // attribute 1 reads back disabled.
    EXPECT_EQ(EnabledVertexAttributeMask, 0x2u);
    GLint enabled = 1;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(vbo.GetCachedVertexArrayCount(), 0u);
}

TEST_F(VertexBufferGLES20, SameSizeUpdatesInPlaceAndDrawsTheNewData)
{
    FillQuad(true, 255, 0, 0);
    GLES2VBO vbo;
    vbo.UpdateVertexData(m_Data);
    vbo.UpdateIndexData(m_Data);
    const uint32_t buffer = vbo.GetVertexBufferName(0);
    FillQuad(true, 0, 0, 255);
    vbo.UpdateVertexData(m_Data);
    // Data of the same size is written into the existing buffer, so its name stays the same.
    EXPECT_EQ(vbo.GetVertexBufferName(0), buffer);
    vbo.DrawVBO(PositionAndColor(), 0, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(Pixel(4, 4), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(VertexBufferGLES20, DynamicBufferRotatesThroughThreeBuffersAndStaticRefusesMapping)
{
    FillQuad(true, 255, 0, 0);
    GLES2VBO staticVbo;
    staticVbo.UpdateVertexData(m_Data);
    VertexBufferData mapped;
    // A static VBO refuses MapVertexStream and stays on buffer 0, neither lost nor mapped.
    EXPECT_FALSE(staticVbo.MapVertexStream(mapped));
    EXPECT_EQ(staticVbo.GetCurrentBufferIndex(), 0);
    EXPECT_FALSE(staticVbo.IsVertexBufferLost());
    EXPECT_FALSE(staticVbo.IsMapped());

    GLES2VBO vbo;
    vbo.SetUsage(kVBOUsageDynamic);
    vbo.UpdateVertexData(m_Data);
    vbo.UpdateIndexData(m_Data);
    EXPECT_TRUE(vbo.IsVAOCachingAllowed());
    // Each map of a dynamic VBO moves to the next of three buffers, starting after 0: 1, 2, 0, 1.
    const int expected[] = {1, 2, 0, 1};
    for (const int index : expected) {
        ASSERT_TRUE(vbo.MapVertexStream(mapped));
        EXPECT_TRUE(vbo.IsMapped());
        EXPECT_EQ(vbo.GetCurrentBufferIndex(), index);
        // While a mapping is open, vertex array caching is off, and nothing is cached by the later
        // draw either.
        EXPECT_FALSE(vbo.IsVAOCachingAllowed());
        // Whole vertices written through the mapping: green.
        for (int v = 0; v < 4; ++v) {
            // Colour sits at byte 12 of each 16-byte vertex; the mapped pointer already points at
            // it.
            auto* color = static_cast<uint8_t*>(mapped.channels[kVertexChannelColor]) + v * 16;
            color[0] = 0;
            color[1] = 255;
            color[2] = 0;
            color[3] = 255;
            // Positions are copied too, so the rotated buffer holds full vertices for the draw.
            std::memcpy(static_cast<uint8_t*>(mapped.channels[kVertexChannelPosition]) + v * 16, &m_Positions[v * 3],
                12);
        }
        vbo.UnmapVertexStream();
    }
    Clear();
    vbo.DrawVBO(PositionAndColor(), 0, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(Pixel(4, 4), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(vbo.GetCachedVertexArrayCount(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VertexBufferGLES20, MappingDropsTheCpuCopyAndReadsBackTheMeshArrays)
{
    if (!HasMapBufferGLES20())
        GTEST_SKIP() << "no buffer mapping on this context";
    FillQuad(true, 255, 0, 0);
    GLES2VBO vbo;
    vbo.SetUsage(kVBOUsageDynamic);
    vbo.UpdateVertexData(m_Data);
    VertexBufferData mapped;
    ASSERT_TRUE(vbo.MapVertexStream(mapped));
    vbo.UnmapVertexStream();
    // After a mapping the VBO keeps no CPU copy, and a read mapping hands back the mesh's own
    // position array.
    EXPECT_FALSE(vbo.HasCpuCopy());
    VertexBufferData read;
    vbo.MapVertexStreamForRead(read);
    EXPECT_EQ(read.channels[kVertexChannelPosition], m_Positions);
    vbo.UnmapVertexStream();

    // Nothing to refill the buffers from after the context lost them: the
    // VBO says it is lost and is filled again by its owner.
    vbo.Recreate();
    EXPECT_TRUE(vbo.IsVertexBufferLost());
    EXPECT_FALSE(vbo.MapVertexStream(mapped));
    vbo.UpdateVertexData(m_Data);
    EXPECT_FALSE(vbo.IsVertexBufferLost());
}

TEST_F(VertexBufferGLES20, RecreateRefillsFromTheCpuCopy)
{
    FillQuad(true, 0, 0, 255);
    GLES2VBO vbo;
    vbo.UpdateVertexData(m_Data);
    vbo.UpdateIndexData(m_Data);
    const uint32_t oldBuffer = vbo.GetVertexBufferName(0);
    // RecreateAllVBOs refills from the CPU copy; deleting the old name shows the draw uses the new
    // buffer.
    RecreateAllVBOs();
    EXPECT_FALSE(vbo.IsVertexBufferLost());
    EXPECT_NE(vbo.GetIndexBufferName(), 0u);
    glDeleteBuffers(1, &oldBuffer);
    vbo.DrawVBO(PositionAndColor(), 0, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(Pixel(4, 4), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(VertexBufferGLES20, VertexDataTooLargeForACpuCopyLeavesTheBufferLost)
{
    FillQuad(true, 255, 0, 0);
    GLES2VBO vbo;
    vbo.UpdateVertexData(m_Data);
    ASSERT_FALSE(vbo.IsVertexBufferLost());
    VertexBufferData huge = m_Data;
    // 200,000,000 vertices x 16 bytes = 3,200,000,000, above 2,147,483,647.
    huge.vertexCount = 200'000'000;   // x 16 bytes does not fit 32 bits
    vbo.UpdateVertexData(huge);
    EXPECT_TRUE(vbo.IsVertexBufferLost());
    EXPECT_FALSE(vbo.HasCpuCopy());
    // The failed update drops the buffer, the CPU copy and the counted memory, and draws are
    // skipped until new data arrives.
    EXPECT_EQ(vbo.GetMemorySize(), 0);
    vbo.DrawVBO(PositionAndColor(), 0, 6, 0, 2, 0, 4, 0);   // draws nothing
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, 0);
    vbo.UpdateVertexData(m_Data);
    EXPECT_FALSE(vbo.IsVertexBufferLost());
}

TEST_F(VertexBufferGLES20, VBOListHoldsEveryLiveBuffer)
{
    // Other tests may leave VBOs alive, so only the change from this count is checked.
    const size_t before = GetVBOCount();
    {
        GLES2VBO first;
        GLES2VBO second;
        EXPECT_EQ(GetVBOCount(), before + 2);
    }
    EXPECT_EQ(GetVBOCount(), before);
}

} // namespace
