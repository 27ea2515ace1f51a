/*
 * Exercises the ES 1.1 vertex buffers the device creates, along with its shared dynamic stream.
 * Most tests build one green full-target quad with PositionsAndColours, route channels with
 * PositionAndColour, draw it, and then read pixels, frame statistics or the enabled-array mask.
 * Static buffers are expected to keep their data in a GL buffer and report offsets, while dynamic
 * ones report client-memory pointers. Mapping, recreation and cleanup are checked against that
 * kept data. The dynamic-stream tests follow ReserveChunk, a write into the returned memory,
 * ReleaseChunk and then DrawChunk, in that order.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include "Es11DeviceFixture.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace Velto;

namespace {

// Four corners of the target, as a strip-ordered quad (two triangles with
// indices 0 1 2, 2 1 3).
const float kCorners[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
// Four RGBA bytes per vertex, all opaque green.
const uint8_t kGreen[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

class VertexBufferGLES : public Testing::Es11DeviceFixture {
protected:
    // Borrows the file's constant arrays through const_cast rather than copying them: 4 vertices
    // with positions and colours, and 6 indices.
    VertexBufferData PositionsAndColours() const
    {
        VertexBufferData data;
        data.channels[kVertexChannelPosition] = const_cast<float*>(kCorners);
        data.channels[kVertexChannelColor] = const_cast<uint8_t*>(kGreen);
        data.vertexCount = 4;
        data.indices = const_cast<uint16_t*>(kQuadIndices);
        data.indexCount = 6;
        return data;
    }

    // Routes the position and colour channels to the position and colour targets; a draw uses only
    // the channels bound here.
    static ChannelAssigns PositionAndColour()
    {
        ChannelAssigns assigns;
        assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
        assigns.Bind(kVertexChannelColor, kVertexTargetColor);
        return assigns;
    }
};

TEST_F(VertexBufferGLES, StaticAndDynamicKeptPointers)
{
    for (const int usage : {kVBOUsageStatic, kVBOUsageDynamic}) {
        SCOPED_TRACE(usage);
        std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
        vbo->SetUsage(usage);
        const VertexBufferData data = PositionsAndColours();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(data);
        // A stride of 16 is 12 bytes of three float positions plus 4 colour bytes, and 4 vertices
        // make 64 bytes.
        EXPECT_EQ(vbo->GetStride(), 16);
        EXPECT_EQ(vbo->GetMemorySize(), 64);
        VertexBufferData kept;
        ASSERT_TRUE(vbo->GetKeptData(kept));
        auto* gles = static_cast<GLESVBO*>(vbo.get());
        if (usage == kVBOUsageStatic) {
            // Static kept data gives byte offsets into the GL buffer, so position at offset 0
            // appears as a null pointer.
            EXPECT_EQ(kept.channels[kVertexChannelPosition], nullptr);   // offset 0
            // Colour follows the 12 position bytes.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(kept.channels[kVertexChannelColor]), 12u);
            EXPECT_NE(gles->GetBufferName(), 0u);
            EXPECT_FALSE(vbo->IsVertexBufferLost());
        } else {
            // Dynamic kept data gives real pointers in the same interleaved layout, with colour 12
            // bytes after position, and no GL buffer name.
            EXPECT_NE(kept.channels[kVertexChannelPosition], nullptr);
            EXPECT_EQ(static_cast<uint8_t*>(kept.channels[kVertexChannelColor])
                    - static_cast<uint8_t*>(kept.channels[kVertexChannelPosition]),
                12);
            EXPECT_EQ(gles->GetBufferName(), 0u);
            EXPECT_FALSE(vbo->IsVertexBufferLost());
        }
        // The kept index pointer must be the caller's own array.
        EXPECT_EQ(kept.indices, data.indices);
        EXPECT_EQ(kept.indexCount, 6);
        // A channel that was never supplied stays null.
        EXPECT_EQ(kept.channels[kVertexChannelNormal], nullptr);
    }
}

TEST_F(VertexBufferGLES, StaticAndDynamicVBOsDraw)
{
    SetPlainStates();
    for (const int usage : {kVBOUsageStatic, kVBOUsageDynamic}) {
        SCOPED_TRACE(usage);
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
        vbo->SetUsage(usage);
        const VertexBufferData data = PositionsAndColours();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(data);
        // Stats are reset just before the draw, so the counts below belong to this draw alone.
        ResetFrameStats(m_Device->GetFrameStats());
        // The final argument is a mask of channels to leave out; zero keeps all of them.
        vbo->DrawVBO(PositionAndColour(), 0, 6, 0, 2, 0, 4, 0);
        // Pixel (8, 8) lies inside the full-target quad.
        ExpectNear(ReadPixel(8, 8), {0, 255, 0, 255});
        EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 1);
        // One quad gives 2 triangles from 6 indices in a single call.
        EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, 2);
        EXPECT_EQ(m_Device->GetFrameStats().draws.primitives, 2);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(VertexBufferGLES, MappingRewritesTheVertices)
{
    SetPlainStates();
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    const VertexBufferData data = PositionsAndColours();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    VertexBufferData mapped;
    // Mapping exposes the interleaved vertices for writing, and IsMapped stays true until
    // UnmapVertexStream.
    ASSERT_TRUE(vbo->MapVertexStream(mapped));
    EXPECT_TRUE(vbo->IsMapped());
    for (int v = 0; v < 4; ++v) {
        // Each vertex's colour lies GetStride() bytes (16) after the previous vertex's colour.
        uint8_t* color = static_cast<uint8_t*>(mapped.channels[kVertexChannelColor]) + v * vbo->GetStride();
        const uint8_t red[4] = {255, 0, 0, 255};
        std::memcpy(color, red, 4);
    }
    vbo->UnmapVertexStream();
    EXPECT_FALSE(vbo->IsMapped());
    // The draw after the unmap must show the rewritten red.
    vbo->DrawVBO(PositionAndColour(), 0, 6, 0, 2, 0, 4, 0);
    ExpectNear(ReadPixel(8, 8), {255, 0, 0, 255});

    VertexBufferData read;
    // The read mapping returns the stride, 16 here.
    EXPECT_EQ(vbo->MapVertexStreamForRead(read), 16);
    // Float index 4 is byte 16, the first float of vertex 1, whose x is 1; in a tightly packed
    // array, index 4 would be vertex 1's y, which is -1.
    EXPECT_EQ(static_cast<const float*>(read.channels[kVertexChannelPosition])[4], 1.0f);
    vbo->UnmapVertexStream();
}

TEST_F(VertexBufferGLES, NoIndexDataDrawsNothing)
{
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    VertexBufferData data = PositionsAndColours();
    // With no indices, DrawVBO has nothing to draw from.
    data.indices = nullptr;
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    ResetFrameStats(m_Device->GetFrameStats());
    vbo->DrawVBO(PositionAndColour(), 0, 6, 0, 2, 0, 4, 0);
    // No draw call is issued at all, rather than a draw of zero primitives.
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 0);
    // Custom indices still draw.
    vbo->DrawCustomIndexed(PositionAndColour(), kQuadIndices, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 1);
}

TEST_F(VertexBufferGLES, RecreateMakesANewBuffer)
{
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    const VertexBufferData data = PositionsAndColours();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    ResetFrameStats(m_Device->GetFrameStats());
    // Recreation uploads the kept vertex data again as one 64-byte upload and leaves the VBO with
    // a GL buffer name.
    RecreateAllVBOs();
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges[kStatVertexBufferUploads], 1);
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges[kStatVertexBufferUploadBytes], 64);
    EXPECT_NE(static_cast<GLESVBO*>(vbo.get())->GetBufferName(), 0u);
    // After Cleanup the buffer reports itself lost and holds no memory.
    vbo->Cleanup();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    EXPECT_EQ(vbo->GetMemorySize(), 0);
}

TEST_F(VertexBufferGLES, ArraysChangeOnlyWhereTheWantedSetDiffers)
{
    SetPlainStates();
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    const VertexBufferData data = PositionsAndColours();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    const ChannelAssigns assigns = PositionAndColour();
    vbo->DrawVBO(assigns, 0, 6, 0, 2, 0, 4, 0);
    // EnabledVertexArrayMask holds one bit per enabled target, and it must agree with GL's own
    // enable state checked below.
    EXPECT_EQ(EnabledVertexArrayMask, (1u << kVertexTargetPosition) | (1u << kVertexTargetColor));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    // A draw whose data lack colours loses the colour array.
    m_Device->SetColor(ColorRGBAf(0, 0, 1, 1));
    // Putting the colour bit in the final mask drops colours from this draw, so the colour array
    // is disabled and SetColor's blue shows instead.
    vbo->DrawVBO(assigns, 0, 6, 0, 2, 0, 4, 1u << kVertexChannelColor);
    EXPECT_EQ(EnabledVertexArrayMask, 1u << kVertexTargetPosition);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    ExpectNear(ReadPixel(8, 8), {0, 0, 255, 255});
    // Disables every array and clears the mask in one call.
    DisableAllVertexArraysGLES();
    EXPECT_EQ(EnabledVertexArrayMask, 0u);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

TEST_F(VertexBufferGLES, TexGenFeedsPositionsAsTextureCoordinates)
{
    SetPlainStates();
    // A 2 x 2 RGBA texture: red, green, blue, white.
    const uint8_t texels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    MakeTexture(texels, 2, 2);
    // Object-linear: positions -1..1 become coordinates by a matrix that maps
    // them onto 0..1.
    Matrix4x4f toUnit = Matrix4x4f::identity;
    // A scale of 0.5 plus an offset of 0.5 on x and y maps -1 to 0 and 1 to 1; for example, x = -1
    // gives -0.5 + 0.5 = 0.
    toUnit.Get(0, 0) = toUnit.Get(1, 1) = 0.5f;
    toUnit.Get(0, 3) = toUnit.Get(1, 3) = 0.5f;
    m_Device->SetTextureMatrix(0, kTexGenObject, false, toUnit);
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    VertexBufferData data = PositionsAndColours();
    // Without colours the quad takes SetColor's white, so the texture colours show unchanged.
    data.channels[kVertexChannelColor] = nullptr;
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
    m_Device->SetColor(ColorRGBAf(1, 1, 1, 1));
    vbo->DrawVBO(assigns, 0, 6, 0, 2, 0, 4, 0);
    // The texture-coordinate-0 array is enabled even though only position is bound, because
    // object-linear generation takes its input from the positions.
    EXPECT_NE(EnabledVertexArrayMask & (1u << kVertexTargetTexCoord0), 0u);
    // Pixel (2, 2) maps near coordinate (0, 0), the red texel, and pixel (13, 13) maps near (1,
    // 1), the white texel.
    ExpectNear(ReadPixel(2, 2), {255, 0, 0, 255});
    ExpectNear(ReadPixel(13, 13), {255, 255, 255, 255});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- The dynamic stream ----

TEST_F(VertexBufferGLES, DynamicQuadChunkDrawsWholeQuads)
{
    SetPlainStates();
    DynamicVBO* dynamic = m_Device->GetDynamicVBO();
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    void* vertices = nullptr;
    void* indices = nullptr;
    // Quads take no index memory, so indices stays null.
    ASSERT_TRUE(dynamic->ReserveChunk(mask, 8, 0, kDynamicPrimitiveQuads, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    // Two quads over the left and right halves.
    const float corners[8][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 1}, {0, -1}, {1, -1}, {1, 1}, {0, 1}};
    auto* bytes = static_cast<uint8_t*>(vertices);
    for (int v = 0; v < 8; ++v) {
        const float position[3] = {corners[v][0], corners[v][1], 0};
        // Each 16-byte vertex holds 12 bytes of position, then 4 colour bytes at offset 12.
        std::memcpy(bytes + v * 16, position, 12);
        // Vertices 0 to 3 are red and 4 to 7 are blue.
        const uint8_t color[4] = {static_cast<uint8_t>(v < 4 ? 255 : 0), 0, static_cast<uint8_t>(v < 4 ? 0 : 255), 255};
        std::memcpy(bytes + v * 16 + 12, color, 4);
    }
    // Releasing 8 vertices and no indices commits the written chunk for DrawChunk.
    dynamic->ReleaseChunk(8, 0);
    ResetFrameStats(m_Device->GetFrameStats());
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
    assigns.Bind(kVertexChannelColor, kVertexTargetColor);
    dynamic->DrawChunk(assigns, 4);
    // Two quads become 4 triangles over 8 vertices.
    EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, 4);
    EXPECT_EQ(m_Device->GetFrameStats().draws.vertices, 8);
    // x = 3 lies in the left quad and x = 12 in the right one.
    ExpectNear(ReadPixel(3, 8), {255, 0, 0, 255});
    ExpectNear(ReadPixel(12, 8), {0, 0, 255, 255});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VertexBufferGLES, EmptyDynamicChunksDrawNothing)
{
    // Each case gives a primitive, the vertex and index counts reserved and released, and the draw
    // calls expected. Indexed triangles need both counts, and quads need at least 4 vertices. A
    // 3-vertex strip, and an indexed strip with 3 of each, still draw once.
    const struct {
        int primitive;
        uint32_t vertices;
        uint32_t indices;
        int draws;
    } cases[] = {
        {kDynamicPrimitiveTriangles, 0, 3, 0},
        {kDynamicPrimitiveTriangles, 3, 0, 0},
        {kDynamicPrimitiveTriangleStrip, 3, 0, 1},
        {kDynamicPrimitiveQuads, 3, 0, 0},   // less than a whole quad
        {kDynamicPrimitiveIndexedStrip, 3, 3, 1},
    };
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.primitive);
        DynamicVBO* dynamic = m_Device->GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic->ReserveChunk(
            1u << kVertexChannelPosition, c.vertices, c.indices, c.primitive, &vertices, &indices));
        std::memset(vertices, 0, 8 * 12);
        if (indices != nullptr)
            std::memset(indices, 0, c.indices * 2);
        dynamic->ReleaseChunk(c.vertices, c.indices);
        ResetFrameStats(m_Device->GetFrameStats());
        dynamic->DrawChunk(assigns, 1);
        EXPECT_EQ(m_Device->GetFrameStats().draws.calls, c.draws);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
