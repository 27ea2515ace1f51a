// Measuring with a style record: content sizes of text, image and both by
// image position, padding and fixed sizes; cursor pixel positions of string
// indices and the string index under a point, with content and clip offsets.
#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TextTestFont.h"

#include <gtest/gtest.h>

#include <string>

namespace Velto {
namespace {

// char16_t and uint16_t have the same size, so the string's buffer is reinterpreted as UTF16String
// code units and its size is narrowed to int.
UTF16String View(const std::u16string& text)
{
    return UTF16String{reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size())};
}

class GUIStyleTests : public testing::Test {
protected:
    void SetUp() override
    {
        // The time manager is installed before any layout runs and removed in TearDown, so no test
        // leaves its instance in the slot.
        SetManagerByIndex(kTimeManagerSlot, m_Time.Get());
        // Resetting here and in TearDown keeps globals, such as the default font set by
        // CalcSizeWithTheDefaultFont, from reaching another test.
        ResetGUIStyleGlobals();
        // Letters advance 8 pixels, the space 4; lines are 15.6 high (16 per
        // laid-out line).
        Testing::FillFixedWidthFont(*m_Font, 8.0f, 4.0f, Rectf(0.0f, 0.0f, 8.0f, -12.0f),
                                    Rectf(0.0f, 0.0f, 0.1f, 0.1f), 15.6f);
        // The image is 64 wide and 32 high; the image sizes in the measured cases below come from
        // these.
        ASSERT_TRUE(m_Image->InitTexture(64, 32, kTexFormatRGBA32, 0, 1));
        // The style refers to the font by instance ID, which resolves to the fixture's m_Font.
        m_Style.m_Font = m_Font->GetInstanceID();
    }
    void TearDown() override
    {
        // Clearing the text mesh cache keeps layouts built in one test from being found by the
        // next.
        TextMeshGenerator2::ClearCache();
        ResetGUIStyleGlobals();
        SetManagerByIndex(kTimeManagerSlot, nullptr);
    }

    // Padding left 4 and top 6 and a content offset (1, 2): the text's
    // content area starts at (14, 26) of the position.
    void UseOffsets(const Vector2f& clipOffset)
    {
        m_Style.m_Padding = RectOffset{4, 0, 6, 0};
        m_Style.m_ContentOffset = Vector2f(1.0f, 2.0f);
        m_Style.m_ClipOffset = clipOffset;
    }
    // x 10, y 20, 100 wide and 50 high, so the right edge is at 110.
    const Rectf m_Position{10.0f, 20.0f, 100.0f, 50.0f};
    // Five caret indices: 0 before A, 2 before the newline, 3 before C and 4 at the end.
    const std::u16string m_TwoLines = u"AB\nC";

    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedObject<TimeManager> m_Time = Testing::ScopedObject<TimeManager>::Create();
    Testing::ScopedObject<Font> m_Font = Testing::ScopedObject<Font>::Create();
    Testing::ScopedObject<Texture2D> m_Image = Testing::ScopedObject<Texture2D>::Create();
    GUIStyle m_Style;
};

TEST_F(GUIStyleTests, CalcSizeOfTextAndImageByImagePosition)
{
    struct Case {
        const char* name;
        std::u16string text;
        bool withImage;
        int imagePosition;
        float fixedWidth;
        float fixedHeight;
        Vector2f size;
    };
    // Padding left 1, right 2, top 3, bottom 4 throughout: 3 wider, 7 higher.
    const Case cases[] = {
        {"text left of nothing", u"AB", false, kImageLeft, 0.0f, 0.0f, {19.0f, 23.0f}},
        {"two lines of text", u"AB\nC", false, kTextOnly, 0.0f, 0.0f, {19.0f, 39.0f}},
        {"image left of text", u"AB", true, kImageLeft, 0.0f, 0.0f, {83.0f, 39.0f}},
        {"image above text", u"AB", true, kImageAbove, 0.0f, 0.0f, {67.0f, 55.0f}},
        {"image only ignores the text", u"AB", true, kImageOnly, 0.0f, 0.0f, {67.0f, 39.0f}},
        {"text only ignores the image", u"ABC", true, kTextOnly, 0.0f, 0.0f, {27.0f, 23.0f}},
        {"image without text", u"", true, kImageLeft, 0.0f, 0.0f, {67.0f, 39.0f}},
        {"empty content is one line high", u"", false, kImageLeft, 0.0f, 0.0f, {3.0f, 22.6f}},
        {"image only without image", u"AB", false, kImageOnly, 0.0f, 0.0f, {3.0f, 7.0f}},
        {"unknown image position", u"AB", true, 7, 0.0f, 0.0f, {3.0f, 7.0f}},
        {"fixed width", u"AB", true, kImageLeft, 100.0f, 0.0f, {100.0f, 39.0f}},
        {"fixed height", u"AB", true, kImageLeft, 0.0f, 20.0f, {83.0f, 20.0f}},
        {"fixed size", u"AB", true, kImageLeft, 100.0f, 20.0f, {100.0f, 20.0f}},
    };
    m_Style.m_Padding = RectOffset{1, 2, 3, 4};
    // "AB" is 16 wide on one 16-high line, so it measures 19 x 23. With the 64 x 32 image on its
    // left it measures 64 + 16 + 3 by max(32, 16) + 7. With the image above it measures max(64,
    // 16) + 3 by 32 + 16 + 7 = 55. Empty text still takes one line of the font's 15.6, giving 3 x
    // 22.6. Image-only without an image and the unknown position 7 measure the padding alone. A
    // nonzero fixed width or height replaces that side outright, padding included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Style.m_ImagePosition = c.imagePosition;
        m_Style.m_FixedWidth = c.fixedWidth;
        m_Style.m_FixedHeight = c.fixedHeight;
        // Passing null as the texture is how the image-less cases are built.
        const Vector2f size = m_Style.CalcSize(View(c.text), c.withImage ? m_Image.Get() : nullptr);
        EXPECT_FLOAT_EQ(size.x, c.size.x);
        EXPECT_FLOAT_EQ(size.y, c.size.y);
    }
}

TEST_F(GUIStyleTests, CalcSizeOfAWrappedStyleMeasuresTheUnwrappedText)
{
    // Measuring has no width to wrap in, padded or not.
    m_Style.m_WordWrap = true;
    for (const RectOffset padding : {RectOffset{}, RectOffset{5, 5, 0, 0}}) {
        m_Style.m_Padding = padding;
        const Vector2f size = m_Style.CalcSize(View(u"aa bb"), nullptr);
        // "aa bb" is four letters of 8 plus a space of 4, so 36 wide on one 16-high line. Padding
        // of 5 + 5 only widens it, to 46.
        EXPECT_FLOAT_EQ(size.x, 36.0f + static_cast<float>(padding.left + padding.right));
        EXPECT_FLOAT_EQ(size.y, 16.0f);
    }
}

TEST_F(GUIStyleTests, CalcSizeWithTheDefaultFont)
{
    GUIStyle plain;   // no font of its own
    GUIStyle::SetDefaultFont(m_Font.Get());
    // With no font of its own, the style measures with the default font: "abc" is 3 x 8 = 24. The
    // line height is the font's unrounded 15.6, not the 16 of a laid-out line.
    EXPECT_FLOAT_EQ(plain.CalcSize(View(u"abc"), nullptr).x, 24.0f);
    EXPECT_FLOAT_EQ(plain.GetLineHeight(), 15.6f);
}

TEST_F(GUIStyleTests, CursorPixelPositionsOfIndices)
{
    // The clip offset starts at zero here; each case sets its own below.
    UseOffsets(Vector2f(0.0f, 0.0f));
    const Rectf& position = m_Position;
    const std::u16string& text = m_TwoLines;
    struct Case {
        const char* name;
        int index;
        Vector2f clipOffset;
        Vector2f pixel;
    };
    // The content area starts at (14, 26); the content offset adds (1, 2).
    const Case cases[] = {
        {"start", 0, {0, 0}, {15, 28}},
        {"after two letters", 2, {0, 0}, {31, 28}},
        {"second line", 3, {0, 0}, {15, 44}},
        {"end", 4, {0, 0}, {23, 44}},
        {"past the end", 40, {0, 0}, {23, 44}},
        {"before the start", -3, {0, 0}, {15, 28}},
        {"clip offset adds", 2, {3, -1}, {34, 27}},
    };
    // Index 2 lies past "AB", at 15 + 16 = 31. Index 3 starts the second line, at 28 + 16 = 44.
    // Index 40 clamps to the end and -3 to the start. A clip offset of (3, -1) moves (31, 28) to
    // (34, 27).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Style.m_ClipOffset = c.clipOffset;
        const Vector2f pixel = m_Style.GetCursorPixelPosition(position, View(text), nullptr, c.index);
        EXPECT_FLOAT_EQ(pixel.x, c.pixel.x);
        EXPECT_FLOAT_EQ(pixel.y, c.pixel.y);
    }
    // Alignment 2 sets the line's right end at the area's right edge.
    m_Style.m_ClipOffset = Vector2f(0.0f, 0.0f);
    // The right edge 110 plus the content offset 1 puts the end of "AB" at 111, and its start 16
    // pixels to the left, at 95.
    m_Style.m_Alignment = 2;
    EXPECT_FLOAT_EQ(m_Style.GetCursorPixelPosition(position, View(u"AB"), nullptr, 2).x, 111.0f);
    EXPECT_FLOAT_EQ(m_Style.GetCursorPixelPosition(position, View(u"AB"), nullptr, 0).x, 95.0f);
}

TEST_F(GUIStyleTests, CursorStringIndexUnderAPoint)
{
    // The clip offset of 2 shifts x only.
    UseOffsets(Vector2f(2.0f, 0.0f));
    const Rectf& position = m_Position;
    const std::u16string& text = m_TwoLines;
    // The letters start at x 17 (area 14 + offsets 3), lines at y 28 and 44.
    struct Case {
        const char* name;
        Vector2f point;
        int index;
    };
    // A spans 17 to 25 and B 25 to 33 on line one. 19 is left of A's middle (21), so it gives 0;
    // 23 is right of it, so it gives 1; 31 is right of B's middle (29), so it gives 2. At x 26 on
    // line two, C (17 to 25) is already passed, so the point gives 4. Points right of a line give
    // that line's end, points below the text give 4, and points above give 0.
    const Case cases[] = {
        {"left half of A", {19, 30}, 0},  {"right half of A", {23, 30}, 1}, {"right half of B", {31, 30}, 2},
        {"right of line one", {90, 30}, 2}, {"on line two", {26, 46}, 4},   {"below the text", {20, 200}, 4},
        {"above the text", {20, -50}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_Style.GetCursorStringIndex(position, View(text), nullptr, c.point), c.index);
    }
    // Each index's own pixel position leads back to it.
    for (int index = 0; index <= static_cast<int>(text.size()); ++index) {
        SCOPED_TRACE(index);
        const Vector2f at = m_Style.GetCursorPixelPosition(position, View(text), nullptr, index);
        EXPECT_EQ(m_Style.GetCursorStringIndex(position, View(text), nullptr, at + Vector2f(0.0f, 1.0f)), index);
    }
}

TEST_F(GUIStyleTests, WrappedTextLeavesRoomForTheImageOnItsLeft)
{
    // 100 x 16: the 64 x 32 image scales by 0.5 to 32 wide, leaving 68 for
    // "aaaa bbbbb" (76 wide), so "bbbbb" moves to the second line.
    m_Style.m_WordWrap = true;
    m_Style.m_ImagePosition = kImageLeft;
    const Rectf position(0.0f, 0.0f, 100.0f, 16.0f);
    // Index 5 is the first b.
    const Vector2f wrapped = m_Style.GetCursorPixelPosition(position, View(u"aaaa bbbbb"), m_Image.Get(), 5);
    // With no padding or offsets at position (0, 0), "bbbbb" starts at x 0 on the second 16-high
    // line.
    EXPECT_FLOAT_EQ(wrapped.x, 0.0f);
    EXPECT_FLOAT_EQ(wrapped.y, 16.0f);
    // Without the image "aaaa bbbbb" stays on one line, and its first b sits after 4 x 8 + 4 = 36.
    const Vector2f unwrapped = m_Style.GetCursorPixelPosition(position, View(u"aaaa bbbbb"), nullptr, 5);
    EXPECT_FLOAT_EQ(unwrapped.x, 36.0f);
    EXPECT_FLOAT_EQ(unwrapped.y, 0.0f);
}

TEST_F(GUIStyleTests, WithoutTextMeshTheQueriesGiveTheOrigin)
{
    // kImageOnly builds no text mesh, so both queries fall back: the pixel is (0, 0) rather than
    // the position's corner, and the index is 0 for any point.
    m_Style.m_ImagePosition = kImageOnly;
    const Rectf position(10.0f, 20.0f, 100.0f, 50.0f);
    const Vector2f pixel = m_Style.GetCursorPixelPosition(position, View(u"AB"), nullptr, 1);
    EXPECT_FLOAT_EQ(pixel.x, 0.0f);
    EXPECT_FLOAT_EQ(pixel.y, 0.0f);
    EXPECT_EQ(m_Style.GetCursorStringIndex(position, View(u"AB"), nullptr, Vector2f(50.0f, 30.0f)), 0);
}

} // namespace
} // namespace Velto
