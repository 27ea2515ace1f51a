// Cached GUI text meshes: the cache key and the alignment wildcard, the frame
// collection and the cache clear, the layout of lines, spaces, tabs and
// wraps, the length limit, caret queries and a missing font.
#include "Runtime/GUI/TextMeshGenerator2.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TextTestFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

class TextMeshGenerator2Tests : public testing::Test {
protected:
    void SetUp() override
    {
        // The frame collection below reads frame counts from this time manager, so it is installed
        // before any Get.
        SetManagerByIndex(kTimeManagerSlot, m_Time.Get());
        // Letters advance 8 pixels with a 8 x 12 quad, the space 4; lines are 15.6 high.
        Testing::FillFixedWidthFont(*m_Font, 8.0f, 4.0f, Rectf(0.0f, -2.0f, 8.0f, -12.0f), Rectf(0.0f, 0.0f, 0.1f, 0.1f),
                                    15.6f);
    }
    void TearDown() override
    {
        TextMeshGenerator2::ClearCache();
        SetManagerByIndex(kTimeManagerSlot, nullptr);
    }

    // Each UpdateFrameTime moves the frame count on by one, which the collection steps rely on.
    void AdvanceFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Time->UpdateFrameTime();
    }

    // Defaults are alignment 0 (top left, per TextOffsetByAnchor), no wrap width and tab stops
    // every 16 pixels; the last two arguments are always 0 here.
    TextMeshGenerator2* Get(const std::u16string& text, int alignment = 0, float wrapWidth = 0.0f,
                            float tabSize = 16.0f)
    {
        const UTF16String view{reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size())};
        return TextMeshGenerator2::Get(view, m_Font.Get(), alignment, wrapWidth, tabSize, 0, 0);
    }

    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedObject<TimeManager> m_Time = Testing::ScopedObject<TimeManager>::Create();
    Testing::ScopedObject<Font> m_Font = Testing::ScopedObject<Font>::Create();
};

TEST_F(TextMeshGenerator2Tests, CacheKeysAndAlignmentWildcard)
{
    TextMeshGenerator2* first = Get(u"label", 5);
    ASSERT_NE(first, nullptr);
    // The cache holds six generators: label at 5, at 4, with wrap 100, with tab 32, then "Label"
    // and "other". Alignment 9 reuses a generator of any alignment, so "label" at 9 adds none.
    // Where no generator exists, the new one is stored with alignment 0.
    EXPECT_EQ(Get(u"label", 5), first);
    EXPECT_EQ(Get(u"label", 9), first);   // any alignment
    EXPECT_NE(Get(u"label", 4), first);
    EXPECT_NE(Get(u"label", 5, 100.0f), first);
    EXPECT_NE(Get(u"label", 5, 0.0f, 32.0f), first);
    EXPECT_NE(Get(u"Label", 5), first);
    EXPECT_EQ(Get(u"other", 9)->GetAlignment(), 0);
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 6u);
    TextMeshGenerator2::ClearCache();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
}

TEST_F(TextMeshGenerator2Tests, FrameCollectionDropsUnusedGenerators)
{
    AdvanceFrames(10);
    const int frame = m_Time->GetFrameCount();
    Get(u"once");                 // new: last used stays 0
    Get(u"every frame");
    Get(u"every frame");          // found: used now
    struct Step {
        int advance;
        size_t remaining;
    };
    // "once" was new, so its last use stays 0, ten frames behind, and the first collection drops
    // it. "every frame" was used at frame 10; it survives 5 idle frames but not 6.
    const Step steps[] = {{0, 1}, {5, 1}, {1, 0}};
    for (const Step& step : steps) {
        AdvanceFrames(step.advance);
        SCOPED_TRACE(m_Time->GetFrameCount() - frame);
        CollectUnusedTextMeshes();
        EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), step.remaining);
    }
}

TEST_F(TextMeshGenerator2Tests, NewGeneratorsSurviveEarlyFrames)
{
    AdvanceFrames(3);
    Get(u"early");
    // At frame 3, a new generator's last use of 0 is only 3 frames behind, so it is kept.
    CollectUnusedTextMeshes();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);
}

TEST_F(TextMeshGenerator2Tests, LayoutOfLinesSpacesAndWraps)
{
    struct Case {
        const char* name;
        std::u16string text;
        int alignment;
        float wrapWidth;
        std::vector<std::pair<int, Vector2f>> cursors;   // index, caret
        Rectf rect;
    };
    // In "ab c" the space after b is 4 wide, so c starts at 20. Centred "abcd" spans -16 to 16,
    // and right-aligned "ab" ends at 0. Wrapping at 50, "aaaa bbbb" (68 wide) moves "bbbb" to line
    // two from index 5. At 30, an eight-letter word breaks every three letters (24). A tab at 8
    // jumps to the stop at 16. In "aa\tb" the next stop, 32, passes the wrap of 30, so the tab
    // moves to a new line and b lands at 16.
    const Case cases[] = {
        {"one line", u"ab c", 0, 0.0f, {{0, {0, 0}}, {2, {16, 0}}, {3, {20, 0}}, {4, {28, 0}}}, {0, 0, 28, 16}},
        {"two lines", u"ab\nc", 0, 0.0f, {{3, {0, 16}}, {4, {8, 16}}}, {0, 0, 16, 32}},
        {"centred", u"abcd", 1, 0.0f, {{0, {-16, 0}}, {4, {16, 0}}}, {-16, 0, 32, 16}},
        {"right", u"ab", 2, 0.0f, {{0, {-16, 0}}, {2, {0, 0}}}, {-16, 0, 16, 16}},
        {"word wraps", u"aaaa bbbb", 0, 50.0f, {{5, {0, 16}}, {9, {32, 16}}}, {0, 0, 44, 32}},
        {"long word breaks", u"aaaaaaaa", 0, 30.0f, {{3, {0, 16}}, {6, {0, 32}}}, {0, 0, 24, 48}},
        {"tab stop", u"a\tb", 0, 0.0f, {{2, {16, 0}}, {3, {24, 0}}}, {0, 0, 24, 16}},
        {"tab past the wrap", u"aa\tb", 0, 30.0f, {{3, {16, 16}}, {4, {24, 16}}}, {0, 0, 24, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextMeshGenerator2* generator = Get(c.text, c.alignment, c.wrapWidth);
        ASSERT_NE(generator, nullptr);
        // There is one caret per index, the end included, so the count is the text length plus 1.
        ASSERT_EQ(generator->GetCursorPositions().size(), c.text.size() + 1);
        for (const auto& [index, caret] : c.cursors) {
            SCOPED_TRACE(index);
            EXPECT_EQ(generator->GetCursorPositions()[static_cast<size_t>(index)].x, caret.x);
            EXPECT_EQ(generator->GetCursorPositions()[static_cast<size_t>(index)].y, caret.y);
        }
        EXPECT_EQ(generator->GetRect().x, c.rect.x);
        EXPECT_EQ(generator->GetRect().width, c.rect.width);
        EXPECT_EQ(generator->GetRect().height, c.rect.height);
    }
}

TEST_F(TextMeshGenerator2Tests, MeshHasFourVerticesPerCharacter)
{
    TextMeshGenerator2* generator = Get(u"abcde f");
    ASSERT_NE(generator, nullptr);
    ASSERT_NE(generator->GetMesh(), nullptr);
    // Seven characters give 8 x 4 = 32 vertices, while only the six visible glyphs get indices, at
    // 6 per quad = 36.
    EXPECT_EQ(generator->GetMesh()->GetVertexCount(), 32);
    EXPECT_EQ(generator->GetMesh()->GetIndexCount(), 36);
    // The first glyph's quad in GUI orientation.
    EXPECT_EQ(generator->GetMesh()->GetVertices()[0].y, 2.0f);
    EXPECT_EQ(generator->GetMesh()->GetVertices()[2].y, 14.0f);

    const std::u16string longText(20000, u'x');
    TextMeshGenerator2* longest = Get(longText);
    ASSERT_NE(longest, nullptr);
    // The text is cut: 16383 carets means 16382 characters, and 4 x 16383 = 65532 vertices stays
    // below 65536.
    EXPECT_EQ(longest->GetMesh()->GetVertexCount(), 65532);
    EXPECT_EQ(longest->GetCursorPositions().size(), 16383u);
}

TEST_F(TextMeshGenerator2Tests, CaretQueries)
{
    TextMeshGenerator2* generator = Get(u"ab\ncd", 0);
    ASSERT_NE(generator, nullptr);
    const Rectf rect(100.0f, 50.0f, 200.0f, 100.0f);
    struct Case {
        Vector2f point;
        int index;
    };
    // In rect (100, 50), line one spans y 50 to 66 and line two 66 to 82; a spans x 100 to 108 and
    // b 108 to 116. So 111 is left of b's middle and gives 1, 105 is right of c's middle 104 and
    // gives 4, and 117 on line two is past "cd" and gives the end 5.
    const Case cases[] = {
        {{100, 30}, 0},  {{100, 500}, 5}, {{111, 55}, 1}, {{103, 55}, 0}, {{117, 70}, 5}, {{105, 70}, 4},
        {{500, 55}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(generator->GetCursorIndexAtPosition(rect, c.point), c.index);
    }
    // Index 99 clamps to the end, after d at 116, and -4 clamps to the start at 100. Index 3 is c
    // on the second line, at 50 + 16 = 66.
    EXPECT_EQ(generator->GetCursorPosition(rect, 99).x, 116.0f);
    EXPECT_EQ(generator->GetCursorPosition(rect, -4).x, 100.0f);
    EXPECT_EQ(generator->GetCursorPosition(rect, 3).y, 66.0f);
}

TEST_F(TextMeshGenerator2Tests, TextOffsetByAnchor)
{
    const Rectf rect(10.0f, 20.0f, 101.0f, 60.0f);
    struct Case {
        int alignment;
        Vector2f offset;
    };
    // Alignment 4 centres the text: x is 10 + 101 / 2 = 60.5, given as 61, and y is 20 + (60 - 16)
    // / 2 = 42. Alignment 8 takes the lower right: 111 and 20 + 60 - 16 = 64. The out-of-range 42
    // falls back to the top left, like 0.
    const Case cases[] = {{0, {10, 20}}, {4, {61, 42}}, {8, {111, 64}}, {42, {10, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        TextMeshGenerator2* generator = Get(u"x", c.alignment);
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->GetTextOffset(rect).x, c.offset.x);
        EXPECT_EQ(generator->GetTextOffset(rect).y, c.offset.y);
    }
}

TEST_F(TextMeshGenerator2Tests, NoFontGivesNoGenerator)
{
    const std::u16string text = u"x";
    const UTF16String view{reinterpret_cast<const uint16_t*>(text.data()), 1};
    EXPECT_EQ(TextMeshGenerator2::Get(view, nullptr, 0, 0.0f, 16.0f, 0, 0), nullptr);
}

} // namespace
} // namespace Velto
