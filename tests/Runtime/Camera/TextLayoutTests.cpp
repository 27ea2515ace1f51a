// Text layout of GUI texts: lines and block sizes, anchors and alignment,
// tab stops (negative rounding, zero width), spaces, kerning, pixel
// snapping, UTF-8 decoding and the length cap.
#include "Runtime/Camera/RenderLayers/TextLayout.h"

#include "Runtime/Camera/RenderLayers/Font.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TextTestFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Letters advance 8 with an 8 x 12 quad hanging below the pen; the space
// advances 4; lines are 10 high.
void FillTestFont(Font& font)
{
    // The UV rectangle starts at (0.25, 0.5) and is 0.0625 high, so GlyphQuadsIndicesAndAlignment
    // expects v 0.5625 on a quad's first vertex and 0.5 on its fourth. The vertex rectangle's x of
    // 0.5 is the offset every letter's first vertex carries past the pen.
    Testing::FillFixedWidthFont(font, 8.0f, 4.0f, Rectf(0.5f, 0.0f, 8.0f, -12.0f),
                                Rectf(0.25f, 0.5f, 0.125f, 0.0625f), 10.0f);
}

// Each test gets a new layout set up on the fixed-width test font. m_Font is declared before
// m_Layout, so the layout is destroyed first and never outlives the font it points at.
class TextLayoutTests : public testing::Test {
protected:
    void SetUp() override
    {
        FillTestFont(*m_Font);
        m_Layout.SetFont(m_Font.Get());
        // A line spacing of 1 keeps each line step at the font's 10, which every expected height
        // (20 for two lines, 30 for three) depends on.
        m_Layout.SetLineSpacing(1.0f);
    }

    // Holds the buffers handed to GenerateMesh together with the counts and bounds it writes back.
    struct Mesh {
        std::vector<TextVertex> vertices;
        std::vector<uint16_t> indices;
        int vertexCount = 0;
        int indexCount = 0;
        AABB bounds;
    };
    // Sizes the buffers at one quad (4 vertices, 6 indices) per laid-out character. The counts
    // returned can be smaller, since spaces, tabs and line feeds get vertices but no indices.
    Mesh Generate(const std::string& text)
    {
        m_Layout.SetText(text);
        Mesh mesh;
        // This is read after SetText, so it is already capped: a 16383-character text gives
        // kMaxCharacters here.
        const auto n = static_cast<size_t>(m_Layout.GetLaidOutLength());
        mesh.vertices.resize(4 * n);
        mesh.indices.resize(6 * n);
        m_Layout.GenerateMesh(mesh.vertices.data(), mesh.indices.data(), mesh.vertexCount, mesh.indexCount,
                              mesh.bounds);
        return mesh;
    }

    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedObject<Font> m_Font = Testing::ScopedObject<Font>::Create();
    TextLayout m_Layout;
};

// Positions at or above zero move to the next multiple strictly above (16 goes to 32). Negative
// positions move to the multiple at or above (-16 stays, -24 goes to -16, -8 goes to 0). A width
// of 0 or infinity leaves the position unchanged.
TEST(TextLayoutTabStops, NextStopTable)
{
    struct Case {
        float position;
        float width;
        float stop;
    };
    const Case cases[] = {
        {0.0f, 16.0f, 16.0f},  {5.0f, 16.0f, 16.0f},    {16.0f, 16.0f, 32.0f},  {17.0f, 16.0f, 32.0f},
        {-8.0f, 16.0f, 0.0f},  {-16.0f, 16.0f, -16.0f}, {-24.0f, 16.0f, -16.0f}, {-32.0f, 16.0f, -32.0f},
        {5.0f, 0.0f, 5.0f},    {-3.0f, 0.0f, -3.0f},     {7.0f, INFINITY, 7.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextTextTabStop(c.position, c.width), c.stop) << c.position << " / " << c.width;
}

// A malformed or out-of-range sequence anywhere empties the whole output ("a" before an overlong
// pair is lost too). A sequence cut off at the end only drops that tail. A four-byte character
// comes out as two UTF-16 units.
TEST(TextLayoutUTF8, DecodingTable)
{
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"ab", u"ab"},
        {"\xC3\xA9", u"\u00E9"},
        {"a\xC0\x80", u""},               // overlong pair
        {"a\x80z", u""},                  // stray continuation byte
        {"ab\xE2", u"ab"},                // cut off at the end
        {"ab\xE2\x82", u"ab"},
        {"\xED\xA0\x80", u""},            // an encoded surrogate
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x90\x80\x80", u""},        // past U+10FFFF
        {"\xE0\x80\x80", u""},            // overlong three bytes
        {"\xF5\x80\x80\x80", u""},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> decoded;
        DecodeUTF8ToUTF16(c.bytes.data(), c.bytes.size(), decoded);
        EXPECT_EQ(std::u16string(decoded.begin(), decoded.end()), c.text) << c.bytes.size() << " bytes";
    }
}

// Trailing spaces add no width ("ab  " is 16) but an inner space adds 4 ("a b" is 20). A final
// line feed adds no line ("a\n" is 10 high), but an empty line between others does ("a\n\nb" is
// 30). Extents are half sizes, so they are doubled.
TEST_F(TextLayoutTests, LinesWidthsAndHeights)
{
    struct Case {
        const char* text;
        float width;
        float height;
    };
    const Case cases[] = {
        {"", 0.0f, 0.0f},          {"ab", 16.0f, 10.0f},     {"a\n", 8.0f, 10.0f},
        {"a\n\nb", 8.0f, 30.0f},   {"ab  ", 16.0f, 10.0f},   {"a b", 20.0f, 10.0f},
        {"abc\nd", 24.0f, 20.0f},
    };
    for (const Case& c : cases) {
        m_Layout.SetText(c.text);
        const AABB bounds = m_Layout.GetBounds();
        EXPECT_FLOAT_EQ(2.0f * bounds.m_Extent.x, c.width) << c.text;
        EXPECT_FLOAT_EQ(2.0f * bounds.m_Extent.y, c.height) << c.text;
    }
    // Measuring from index 2, the end of "ab", returns 3 and writes a width of 0 over the -1
    // placed there.
    m_Layout.SetText("ab");
    float width = -1.0f;
    EXPECT_EQ(m_Layout.MeasureLine(2, width), 3);
    EXPECT_EQ(width, 0.0f);
}

// Anchor 0 hangs the block right of and below the origin, 4 centres it (±8, ±10 for 16 x 20), 8
// puts it left of and above it, and 2 left and below. Anchors outside 0..8 (9, -1) give anchor 0's
// placement.
TEST_F(TextLayoutTests, AnchorsPlaceTheBlockAroundTheOrigin)
{
    m_Layout.SetText("ab\nc");   // 16 wide, 20 high
    struct Case {
        int16_t anchor;
        float minX, minY, maxX, maxY;
    };
    const Case cases[] = {
        {0, 0.0f, -20.0f, 16.0f, 0.0f},   {4, -8.0f, -10.0f, 8.0f, 10.0f}, {8, -16.0f, 0.0f, 0.0f, 20.0f},
        {2, -16.0f, -20.0f, 0.0f, 0.0f},  {9, 0.0f, -20.0f, 16.0f, 0.0f},  {-1, 0.0f, -20.0f, 16.0f, 0.0f},
    };
    for (const Case& c : cases) {
        m_Layout.SetAnchor(c.anchor);
        const AABB bounds = m_Layout.GetBounds();
        EXPECT_EQ(bounds.GetMin(), Vector3f(c.minX, c.minY, 0.0f)) << c.anchor;
        EXPECT_EQ(bounds.GetMax(), Vector3f(c.maxX, c.maxY, 0.0f)) << c.anchor;
    }
}

// With anchor 4, the 16 x 10 block "ab" has its left edge at -8 and its top at 5. So the first
// vertex is (-7.5, 5), and vertex 2 is the opposite corner, 8 right and 12 down.
TEST_F(TextLayoutTests, GlyphQuadsIndicesAndAlignment)
{
    m_Layout.SetAnchor(4);
    Mesh mesh = Generate("ab");
    ASSERT_EQ(mesh.vertexCount, 8);
    ASSERT_EQ(mesh.indexCount, 12);
    EXPECT_EQ(mesh.vertices[0].position, Vector3f(-8.0f + 0.5f, 5.0f, 0.0f));   // -W/2 plus vert x
    EXPECT_EQ(mesh.vertices[2].position, Vector3f(-8.0f + 8.5f, 5.0f - 12.0f, 0.0f));
    EXPECT_EQ(mesh.vertices[0].uv, Vector2f(0.25f, 0.5625f));
    EXPECT_EQ(mesh.vertices[3].uv, Vector2f(0.25f, 0.5f));
    // Each quad's six indices form two triangles sharing vertices 2 and 0 of that quad.
    const std::vector<uint16_t> firstQuad(mesh.indices.begin(), mesh.indices.begin() + 6);
    EXPECT_EQ(firstQuad, (std::vector<uint16_t>{1, 2, 0, 2, 3, 0}));

    // Two lines of widths 16 and 8 right-aligned: the second starts 8 further right.
    m_Layout.SetAnchor(0);
    m_Layout.SetAlignment(2);
    mesh = Generate("ab\nc");
    // 'a', 'b' and '\n' take vertices 0 to 11, so 'c' starts at vertex 12. The 8-wide line is
    // shifted right by 16 - 8.
    EXPECT_FLOAT_EQ(mesh.vertices[12].position.x - mesh.vertices[0].position.x, 8.0f);
    // Centred: trailing spaces do not widen a line, inner ones do.
    m_Layout.SetAlignment(1);
    mesh = Generate("ab\nc  ");
    // "c  " counts as 8 wide, so centring shifts it by (16 - 8) / 2 = 4.
    EXPECT_FLOAT_EQ(mesh.vertices[12].position.x - mesh.vertices[0].position.x, 4.0f);
    mesh = Generate("ab\n c");   // the line is 12 wide: 2 in, then the space
    // Vertex 16 is 'c' after the space's four vertices. The line shift is (16 - 12) / 2 = 2, and
    // the space adds 4, giving 6.
    EXPECT_FLOAT_EQ(mesh.vertices[16].position.x - mesh.vertices[0].position.x, 6.0f);
}

TEST_F(TextLayoutTests, SpacesTabsAndLineFeedsGetVerticesButNoIndices)
{
    // Six characters give 24 vertices, but only the five letters get indices (30). The space's
    // vertices 16 to 19 all sit at the pen, 4 x 8 = 32.
    Mesh mesh = Generate("abcd e");
    EXPECT_EQ(mesh.vertexCount, 24);
    EXPECT_EQ(mesh.indexCount, 30);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mesh.vertices[static_cast<size_t>(16 + k)].position, Vector3f(32.0f, 0.0f, 0.0f));

    m_Layout.SetTabWidth(20.0f);
    // Three letters give 18 indices. The tab's vertices sit at the next stop after the pen at 8,
    // which is 20, and the line feed's vertices sit at the start of the next line, 10 down.
    mesh = Generate("a\tb\nc");
    EXPECT_EQ(mesh.indexCount, 18);
    EXPECT_EQ(mesh.vertices[4].position, Vector3f(20.0f, 0.0f, 0.0f));        // the tab stop
    EXPECT_EQ(mesh.vertices[8].position.x, 20.0f + 0.5f);                      // b after it
    EXPECT_EQ(mesh.vertices[12].position, Vector3f(0.0f, -10.0f, 0.0f));      // the line feed
}

// NextTextTabStop leaves the position unchanged at width 0, so both tabs sit at 8 and 'b' (vertex
// 12) at 8.5. The finiteness checks guard the whole mesh against NaN or infinite positions.
TEST_F(TextLayoutTests, ZeroTabWidthLeavesThePenAndFiniteVertices)
{
    m_Layout.SetTabWidth(0.0f);
    const Mesh mesh = Generate("a\t\tb");
    for (int i = 0; i < mesh.vertexCount; ++i) {
        EXPECT_TRUE(std::isfinite(mesh.vertices[static_cast<size_t>(i)].position.x)) << i;
        EXPECT_TRUE(std::isfinite(mesh.vertices[static_cast<size_t>(i)].position.y)) << i;
    }
    EXPECT_EQ(mesh.vertices[4].position.x, 8.0f);
    EXPECT_EQ(mesh.vertices[12].position.x, 8.5f);
    EXPECT_FLOAT_EQ(2.0f * m_Layout.GetBounds().m_Extent.x, 16.0f);   // the tabs add no width
}

// At scale 0.7 unsnapped positions would be fractional. With pixel correction every x and y lands
// on a whole number, but once the font is a grid font at least one x stays fractional, so snapping
// is skipped.
TEST_F(TextLayoutTests, PixelCorrectSnapsUnlessGridFont)
{
    m_Layout.SetScale(0.7f);
    m_Layout.SetPixelCorrect(true);
    m_Layout.SetAnchor(4);
    Mesh mesh = Generate("abc d");
    for (int i = 0; i < mesh.vertexCount; ++i) {
        const Vector3f& p = mesh.vertices[static_cast<size_t>(i)].position;
        EXPECT_EQ(p.x, std::floor(p.x)) << i;
        EXPECT_EQ(p.y, std::floor(p.y)) << i;
    }
    m_Font->SetGridFont(true);
    mesh = Generate("abc d");
    bool fractional = false;
    for (int i = 0; i < mesh.vertexCount; ++i)
        fractional = fractional || mesh.vertices[static_cast<size_t>(i)].position.x != std::floor(mesh.vertices[static_cast<size_t>(i)].position.x);
    EXPECT_TRUE(fractional);
}

TEST_F(TextLayoutTests, KerningMovesThePenByTheScaledPair)
{
    m_Font->GetKerningValues()[KerningPair('a', 'b')] = -2.0f;
    m_Layout.SetScale(0.5f);
    const Mesh mesh = Generate("ab");
    // Both the advance and the kerning are scaled: 8 x 0.5 + (-2) x 0.5 = 3 between the two
    // letters.
    EXPECT_FLOAT_EQ(mesh.vertices[4].position.x - mesh.vertices[0].position.x, 4.0f - 1.0f);
}

// The overlong pair voids the whole decoded text, so even the valid "ab" produces no vertices and
// zero bounds.
TEST_F(TextLayoutTests, InvalidUTF8LaysOutNothing)
{
    const Mesh mesh = Generate("ab\xC0\x80");
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(m_Layout.GetBounds().m_Extent, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(TextLayoutTests, TextsPastTheCapLayOutTheFirst16382Characters)
{
    const Mesh mesh = Generate(std::string(16383, 'x'));
    EXPECT_EQ(m_Layout.GetLaidOutLength(), TextLayout::kMaxCharacters);
    // 4 x 16382 = 65528 vertices, so the largest index, 65527, still fits the uint16_t index
    // buffer.
    EXPECT_EQ(mesh.vertexCount, 4 * 16382);
    EXPECT_EQ(mesh.indexCount, 6 * 16382);
    uint16_t largest = 0;
    for (int i = 0; i < mesh.indexCount; ++i)
        largest = std::max(largest, mesh.indices[static_cast<size_t>(i)]);
    // The largest index is the last vertex, so the indices reach the whole buffer without
    // wrapping.
    EXPECT_EQ(largest, 4 * 16382 - 1);
}

} // namespace
} // namespace Velto
