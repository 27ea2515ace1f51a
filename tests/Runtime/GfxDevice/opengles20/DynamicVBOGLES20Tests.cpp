/*
 * Tests DynamicGLES2VBO, the ES 2.0 dynamic stream, in two parts. The first part runs without GL:
 * a table of ReserveChunk cases checks success, growth of the vertex block and whether index
 * memory is handed out, alongside chunk byte sizes and the channel mask that ReleaseChunk leaves.
 * The second part uses GlesDrawFixture with one m_Vbo per test, following reserve, write and
 * release, then reading pixels, frame statistics and the enabled-attribute mask after DrawChunk.
 * Quads draw through shared indices, so only the whole quads in a chunk are read.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"

#include "Support/GlesDrawFixture.h"

#include <limits>

using namespace Velto;
using Velto::Testing::ColoredVertex;

namespace {

// Position plus colour, 12 + 4 bytes, giving a stride of 16.
constexpr uint32_t kPositionColor = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
using Rgba = std::array<int, 4>;
constexpr Rgba kBlack = {0, 0, 0, 255};
constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};

// ---- Reserving (no GL) ----

struct ReserveCase {
    const char* name;
    uint32_t channelMask;
    uint32_t vertexCount;
    uint32_t indexCount;
    int primitiveType;
    bool succeeds;
    uint32_t vertexCapacity;   // after the reserve
    // Whether the reserve returns index memory.
    bool setsIndices;
};
constexpr uint32_t kPosNormalColor = 0x7;   // stride 28
// Each case starts from a fresh VBO whose vertex block is 32768 bytes; a failed reserve leaves
// that size and hands out no memory. The whole-quad case grows the block to kMaxQuadVertices x 16
// bytes.
constexpr ReserveCase kReserveCases[] = {
    {"fits the initial block", kPosNormalColor, 3, 0, kDynamicPrimitiveTriangleStrip, true, 32768, false},
    // 28 x 5000 = 140,000, already a multiple of 8: the block grows to exactly that.
    {"grows to exactly the bytes", kPosNormalColor, 5000, 0, kDynamicPrimitiveTriangleStrip, true, 140000, false},
    // 28 x 4999 = 139,972, rounded up to 139,976.
    {"rounds up to 8 bytes", kPosNormalColor, 4999, 0, kDynamicPrimitiveTriangleStrip, true, 139976, false},
    {"indexed triangles get indices", kPositionColor, 3, 3, kDynamicPrimitiveTriangles, true, 32768, true},
    {"quads get no indices", kPositionColor, 4, 6, kDynamicPrimitiveQuads, true, 32768, false},
    {"a whole quad index buffer", kPositionColor, DynamicVBO::kMaxQuadVertices, 0, kDynamicPrimitiveQuads, true,
        DynamicVBO::kMaxQuadVertices * 16, false},
    {"more quads than the index buffer", kPositionColor, DynamicVBO::kMaxQuadVertices + 1, 0,
        kDynamicPrimitiveQuads, false, 32768, false},
    {"bytes beyond 32 bits", kVertexChannelMaskAll, std::numeric_limits<uint32_t>::max(), 0,
        kDynamicPrimitiveTriangleStrip, false, 32768, false},
};

TEST(DynamicVBOReserve, ReserveChunkTable)
{
    for (const ReserveCase& c : kReserveCases) {
        SCOPED_TRACE(c.name);
        DynamicGLES2VBO vbo;
        void* vertices = nullptr;
        void* indices = nullptr;
        EXPECT_EQ(vbo.ReserveChunk(c.channelMask, c.vertexCount, c.indexCount, c.primitiveType, &vertices, &indices),
            c.succeeds);
        EXPECT_EQ(vbo.GetVertexCapacity(), c.vertexCapacity);
        // Index capacity stays 8096 in every case, including cases that take indices and cases
        // that fail.
        EXPECT_EQ(vbo.GetIndexCapacity(), 8096u);
        EXPECT_EQ(vertices != nullptr, c.succeeds);
        // Only the indexed-triangles case gets index memory; quads go through the shared indices.
        EXPECT_EQ(indices != nullptr, c.setsIndices);
    }
}

TEST(DynamicVBOReserve, ChunkByteSizes)
{
    // 28 x 3 = 84 bytes, rounded up to the next multiple of 8, which is 88.
    EXPECT_EQ(DynamicVBO::GetChunkVertexBytes(28, 3), 88u);
    EXPECT_EQ(DynamicVBO::GetChunkVertexBytes(12, 0), 96u);   // room for 8
    // 16 x 5 = 80 is already a multiple of 8.
    EXPECT_EQ(DynamicVBO::GetChunkVertexBytes(16, 5), 80u);
}

TEST(DynamicVBOReserve, ReleaseSetsInterleavedChannelPointers)
{
    DynamicGLES2VBO vbo;
    void* vertices = nullptr;
    void* indices = nullptr;
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
    ASSERT_TRUE(vbo.ReserveChunk(mask, 4, 0, kDynamicPrimitiveTriangleStrip, &vertices, &indices));
    EXPECT_TRUE(vbo.IsChunkReserved());
    // Stride 20 is 12 position bytes plus 8 for the texture coordinate.
    EXPECT_EQ(vbo.GetChunkStride(), 20);
    vbo.ReleaseChunk(4, 0);
    EXPECT_FALSE(vbo.IsChunkReserved());
    // A drawable chunk keeps its channel mask after release.
    EXPECT_EQ(vbo.GetChunkChannelMask(), mask);

    ASSERT_TRUE(vbo.ReserveChunk(mask, 4, 6, kDynamicPrimitiveTriangles, &vertices, &indices));
    vbo.ReleaseChunk(4, 0);   // indexed without indices: nothing to draw
    // An indexed chunk released with no indices clears the mask, which marks it as having nothing
    // to draw.
    EXPECT_EQ(vbo.GetChunkChannelMask(), 0u);
}

// ---- Drawing on a real context ----

class DynamicVBOGLES20 : public Velto::Testing::GlesDrawFixture {
protected:
    static ChannelAssigns PositionAndColor()
    {
        ChannelAssigns assigns;
        assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
        assigns.Bind(kVertexChannelColor, kVertexTargetColor);
        return assigns;
    }

    // Quad q covers the q-th quarter of the width, in its colour.
    static void WriteQuads(ColoredVertex* out, int quads, uint8_t r, uint8_t g)
    {
        for (int q = 0; q < quads; ++q) {
            // Quad q spans x from -1 + 0.5q to 0.5 further on; for example, q = 2 covers 0 to 0.5,
            // the third quarter.
            const float left = -1.0f + 0.5f * static_cast<float>(q);
            const float right = left + 0.5f;
            // The shared indices draw v+1, v+2, v and v+2, v+3, v.
            out[q * 4 + 0] = {left, -1.0f, 0.0f, r, g, 0, 255};
            out[q * 4 + 1] = {right, -1.0f, 0.0f, r, g, 0, 255};
            out[q * 4 + 2] = {right, 1.0f, 0.0f, r, g, 0, 255};
            out[q * 4 + 3] = {left, 1.0f, 0.0f, r, g, 0, 255};
        }
    }

    // Reserves, writes and releases a quad chunk of vertexCount vertices
    // (whole quads written, the rest of the memory left as it was).
    void QuadChunk(uint32_t vertexCount, uint8_t r, uint8_t g)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(m_Vbo.ReserveChunk(kPositionColor, vertexCount, 0, kDynamicPrimitiveQuads, &vertices, &indices));
        // vertexCount / 4 rounds down, so 6 vertices write one quad and leave vertices 4 and 5 as
        // they were.
        WriteQuads(static_cast<ColoredVertex*>(vertices), static_cast<int>(vertexCount / 4), r, g);
        m_Vbo.ReleaseChunk(vertexCount, 0);
    }

    // Pixel in the middle of each quarter of the width.
    static std::array<Rgba, 4> Quarters() { return {Pixel(1, 4), Pixel(3, 4), Pixel(5, 4), Pixel(7, 4)}; }

    // One dynamic VBO per test, reused by every chunk in that test.
    DynamicGLES2VBO m_Vbo;
};

TEST_F(DynamicVBOGLES20, QuadChunksDrawWholeQuadsOnly)
{
    // Eight vertices: two quads (12 indices).
    QuadChunk(8, 255, 0);
    m_Vbo.DrawChunk(PositionAndColor(), 4);
    // Two red quads fill the first two quarters, and the other two keep the clear colour.
    EXPECT_EQ(Quarters(), (std::array<Rgba, 4>{kRed, kRed, kBlack, kBlack}));
    const GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    EXPECT_EQ(stats.draws.calls, 1);
    EXPECT_EQ(stats.draws.triangles, 4);
    // 8 vertices make 2 quads, drawn as 4 triangles in one call.
    EXPECT_EQ(stats.draws.vertices, 8);

    // Six vertices over the same memory: one quad (6 indices); the stale
    // vertices 6 and 7 of the previous chunk are not read.
    Clear();
    QuadChunk(6, 0, 255);
    m_Vbo.DrawChunk(PositionAndColor(), 2);
    // The second quarter staying black shows the old chunk's second quad was not drawn from memory
    // left over from the first draw.
    EXPECT_EQ(Quarters(), (std::array<Rgba, 4>{kGreen, kBlack, kBlack, kBlack}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DynamicVBOGLES20, EmptyChunksDrawNothing)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    const ChannelAssigns assigns = PositionAndColor();
    // A reserve of zero vertices still succeeds.
    ASSERT_TRUE(m_Vbo.ReserveChunk(kPositionColor, 0, 0, kDynamicPrimitiveTriangleStrip, &vertices, &indices));
    m_Vbo.ReleaseChunk(0, 0);
    m_Vbo.DrawChunk(assigns, 0);
    ASSERT_TRUE(m_Vbo.ReserveChunk(kPositionColor, 3, 3, kDynamicPrimitiveTriangles, &vertices, &indices));
    // Reserved with 3 indices but released with none.
    m_Vbo.ReleaseChunk(3, 0);
    m_Vbo.DrawChunk(assigns, 1);
    ASSERT_TRUE(m_Vbo.ReserveChunk(kPositionColor, 3, 0, kDynamicPrimitiveQuads, &vertices, &indices));
    m_Vbo.ReleaseChunk(3, 0);   // less than one quad
    m_Vbo.DrawChunk(assigns, 0);
    // None of the three chunks issues a draw call, and the centre pixel keeps the clear colour.
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, 0);
    EXPECT_EQ(Pixel(4, 4), kBlack);
}

TEST_F(DynamicVBOGLES20, IndexedAndStripChunksDraw)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    const ChannelAssigns assigns = PositionAndColor();
    ASSERT_TRUE(m_Vbo.ReserveChunk(kPositionColor, 4, 6, kDynamicPrimitiveTriangles, &vertices, &indices));
    WriteQuads(static_cast<ColoredVertex*>(vertices), 1, 255, 0);
    // Two triangles over the four corners of quad 0, the first quarter.
    const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(quadIndices), std::end(quadIndices), static_cast<uint16_t*>(indices));
    m_Vbo.ReleaseChunk(4, 6);
    m_Vbo.DrawChunk(assigns, 2);
    EXPECT_EQ(Quarters(), (std::array<Rgba, 4>{kRed, kBlack, kBlack, kBlack}));

    // A strip needs no indices.
    ASSERT_TRUE(m_Vbo.ReserveChunk(kPositionColor, 4, 0, kDynamicPrimitiveTriangleStrip, &vertices, &indices));
    auto* out = static_cast<ColoredVertex*>(vertices);
    // The strip covers x from 0 to 1, the right half.
    out[0] = {0.0f, -1.0f, 0.0f, 0, 255, 0, 255};
    out[1] = {1.0f, -1.0f, 0.0f, 0, 255, 0, 255};
    out[2] = {0.0f, 1.0f, 0.0f, 0, 255, 0, 255};
    out[3] = {1.0f, 1.0f, 0.0f, 0, 255, 0, 255};
    m_Vbo.ReleaseChunk(4, 0);
    m_Vbo.DrawChunk(assigns, 2);
    // There is no clear between the two draws, so the first quarter keeps its red and the right
    // half turns green.
    EXPECT_EQ(Quarters(), (std::array<Rgba, 4>{kRed, kBlack, kGreen, kGreen}));
    // Each chunk counts as one call.
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DynamicVBOGLES20, ChunkWithoutColourDisablesTheColourAttribute)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    const uint32_t positionsOnly = 1u << kVertexChannelPosition;
    ASSERT_TRUE(m_Vbo.ReserveChunk(positionsOnly, 4, 0, kDynamicPrimitiveTriangleStrip, &vertices, &indices));
    auto* out = static_cast<float*>(vertices);
    const float corners[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    std::copy(std::begin(corners), std::end(corners), out);
    m_Vbo.ReleaseChunk(4, 0);
    // Sets a constant blue on generic attribute 1; the blue pixel expected below comes from this
    // value once the chunk draws with no colour array.
    glVertexAttrib4f(1, 0.0f, 0.0f, 1.0f, 1.0f);
    // Colour is bound in the assigns but absent from the chunk's mask.
    m_Vbo.DrawChunk(PositionAndColor(), 2);
    // Only the position attribute is left enabled.
    EXPECT_EQ(EnabledVertexAttributeMask, 1u << kVertexTargetPosition);
    EXPECT_FALSE(GetVertexStreamHasColors());
    EXPECT_EQ(Pixel(4, 4), (Rgba{0, 0, 255, 255}));
}

} // namespace
