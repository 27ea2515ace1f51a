// Bitmap fonts: the glyph tables (direct and extra, first and last wins),
// glyph indices with case conversion, grid cells, advances, line spacing,
// kerning pairs by full codes, the grid cell scale and bad grids or indices;
// the null built-in fonts.
#include "Runtime/Camera/RenderLayers/Font.h"

#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Support/ConsoleCapture.h"
#include "Support/NullImplementationChecks.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace Velto {
namespace {

// A table glyph whose index and width vary per test; its UV and vertex rectangles are fixed, with
// a negative vertex height.
CharacterInfo Glyph(uint32_t index, float width, float u = 0.0f)
{
    CharacterInfo info;
    info.index = index;
    info.width = width;
    info.uv = Rectf(u, 0.0f, 0.1f, 0.1f);
    info.vert = Rectf(0.0f, -1.0f, 8.0f, -12.0f);
    return info;
}

class FontTests : public testing::Test {
protected:
    // A glyph-table font with the given entries, loaded.
    Font& NewTableFont(std::vector<CharacterInfo> glyphs, int startOffset = 0)
    {
        Font& font = *m_Font;
        font.ResetToDefaults();
        font.SetGridFont(false);
        font.SetAsciiStartOffset(startOffset);
        // The glyph entries must be in place before ActivateAfterLoad, which builds the lookup
        // tables from them.
        font.GetCharacterRects() = std::move(glyphs);
        font.ActivateAfterLoad(kActivateInstantiated);
        return font;
    }

    Testing::ObjectModelReady m_ObjectModel;
    // m_ObjectModel is declared before m_Font, so it is constructed first and destroyed last,
    // around the font's whole lifetime.
    Testing::ScopedObject<Font> m_Font = Testing::ScopedObject<Font>::Create();
};

TEST_F(FontTests, GlyphTablesKeepTheRightDuplicates)
{
    std::vector<CharacterInfo> glyphs = {Glyph(65, 1.0f), Glyph(300, 2.0f), Glyph(65, 3.0f), Glyph(300, 4.0f),
                                         Glyph(255, 5.0f), Glyph(256, 6.0f), Glyph(0, 0.0f),   Glyph(0, 0.0f),
                                         Glyph(0xFFFFFFF0u, 9.0f)};   // a negative index from a file
    // Entry 7 gets the index 0xFFFFFFFF with width 7; after loading it reads back with index 7 and
    // answers character 7.
    glyphs[7].index = 0xFFFFFFFFu;
    glyphs[7].width = 7.0f;
    Font& font = NewTableFont(glyphs);
    struct Case {
        int character;
        float width;
    };
    // Direct and extra entries resolve duplicates oppositely: 65 keeps its later width 3, 300
    // keeps its earlier width 2; unknown codes such as 66, -3 and 70000 give width 0, and
    // 0xFFFFFFF0 serves character -16.
    const Case cases[] = {
        {65, 3.0f},   // the later direct entry wins
        {300, 2.0f},  // the earlier extra entry wins
        {255, 5.0f},  {256, 6.0f}, {7, 7.0f}, {66, 0.0f}, {-3, 0.0f}, {70000, 0.0f}, {-16, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        EXPECT_EQ(font.GetCharacterWidth(c.character), c.width);
    }
    EXPECT_EQ(font.GetCharacterRects()[7].index, 7u);
}

TEST_F(FontTests, CharactersBelowTheStartOffsetAreEmpty)
{
    // With a start offset of 32, character c uses entry c - 32: 33 reads entry 1 (width 10), while
    // 10 falls below the offset and gets empty rectangles and width 0.
    Font& font = NewTableFont({Glyph(0, 9.0f), Glyph(1, 10.0f)}, 32);
    Rectf vert, uv;
    font.GetCharacterRenderInfo(10, 0, 0, vert, uv);
    EXPECT_EQ(vert.width, 0.0f);
    EXPECT_EQ(uv.width, 0.0f);
    EXPECT_EQ(font.GetCharacterWidth(10), 0.0f);
    EXPECT_EQ(font.GetCharacterWidth(33), 10.0f);
}

TEST_F(FontTests, CaseConversionUsesTheLowByte)
{
    Font& font = NewTableFont({Glyph('A', 11.0f), Glyph('a', 12.0f)});
    struct Case {
        int mode;
        int character;
        int glyph;
    };
    // Mode 0 keeps the code, 1 maps to upper case, 2 to lower case; conversion works on the low
    // byte, so 0x141 becomes 'A' and 0xE9 becomes the signed byte -23.
    const Case cases[] = {
        {0, 'a', 'a'}, {1, 'a', 'A'}, {1, 'A', 'A'}, {1, 0x141, 'A'}, {2, 'A', 'a'}, {1, 0xE9, -23}, {0, 0x141, 0x141},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.character);
        font.SetConvertCase(c.mode);
        EXPECT_EQ(font.GetGlyphIndex(c.character), c.glyph);
    }
}

TEST_F(FontTests, GridCellsAndBadGrids)
{
    Font& font = *m_Font;
    font.ResetToDefaults();
    font.ActivateAfterLoad(kActivateInstantiated);
    Rectf vert, uv;
    // In the default 16-column grid, character 17 is column 1 of row 1, so its cell starts at u =
    // 1/16 and its top edge is at v = 1 - 1/16.
    font.GetCharacterRenderInfo(17, 0, 0, vert, uv);
    EXPECT_FLOAT_EQ(uv.x, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(uv.y + uv.height, 1.0f - 1.0f / 16.0f);
    EXPECT_EQ(vert.height, -1.0f);
    EXPECT_EQ(font.GetCharacterWidth(17), 1.0f);

    Testing::ConsoleCapture console;
    // A grid with zero columns gives empty rectangles and a cell scale of 1, and logs that no
    // texture was found.
    font.SetGrid(0, 16);
    font.GetCharacterRenderInfo(17, 0, 0, vert, uv);
    EXPECT_EQ(uv.width, 0.0f);
    EXPECT_EQ(vert.width, 0.0f);
    EXPECT_EQ(font.GetGridCellScale(), 1.0f);
    EXPECT_NE(console.Text().find("Unable to find texture for font"), std::string::npos);
}

TEST_F(FontTests, GridCellScaleFromTheTexture)
{
    Testing::ScopedObject<Texture2D> texture = Testing::ScopedObject<Texture2D>::Create();
    ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatAlpha8, 0, 1));
    Font& font = *m_Font;
    font.ResetToDefaults();
    font.SetTexture(texture.Get());
    // A 256-pixel-wide texture in the default grid gives a cell scale of 1/16.
    EXPECT_FLOAT_EQ(font.GetGridCellScale(), 1.0f / 16.0f);
    Testing::ConsoleCapture console;
    // 512 columns cannot fit 256 pixels, so the scale falls back to 1 with a logged message; a
    // non-grid font also reports 1.
    font.SetGrid(512, 16);   // more columns than pixels
    EXPECT_EQ(font.GetGridCellScale(), 1.0f);
    EXPECT_NE(console.Text().find("columns do not fit"), std::string::npos);
    font.SetGridFont(false);
    EXPECT_EQ(font.GetGridCellScale(), 1.0f);
}

TEST_F(FontTests, LineSpacingScalesWithSize)
{
    Font& font = NewTableFont({});
    font.SetLineSpacing(18.0f);
    struct Case {
        int fontSize;
        int size;
        float spacing;
    };
    // Spacing scales by size / font size: 18 × 32 / 16 = 36 and 18 × 8 / 16 = 9; a zero size or
    // zero font size leaves 18 unscaled.
    const Case cases[] = {{16, 32, 36.0f}, {16, 0, 18.0f}, {0, 32, 18.0f}, {16, 8, 9.0f}};
    for (const Case& c : cases) {
        font.SetFontSize(c.fontSize);
        EXPECT_EQ(font.GetLineSpacing(c.size), c.spacing);
    }
}

TEST_F(FontTests, KerningPairsCompareFullCodes)
{
    Font& font = NewTableFont({Glyph('A', 8.0f), Glyph('V', 8.0f)});
    font.GetKerningValues()[KerningPair('A', 'V')] = -1.5f;
    font.GetKerningValues()[KerningPair(0x141, 'V')] = -3.0f;
    struct Case {
        int left;
        int right;
        bool found;
        float value;
    };
    // Pairs are keyed by full codes in order: 0x141 is not 'A' or 0x241, and ('V', 'A') is not
    // ('A', 'V').
    const Case cases[] = {
        {'A', 'V', true, -1.5f}, {0x141, 'V', true, -3.0f}, {'V', 'A', false, 0.0f}, {0x241, 'V', false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        const float* value = font.FindKerningPair(c.left, c.right);
        ASSERT_EQ(value != nullptr, c.found);
        if (value != nullptr) {
            EXPECT_EQ(*value, c.value);
        }
    }
}

TEST_F(FontTests, SizeOverridesOnBitmapFontsAreReported)
{
    Font& font = NewTableFont({Glyph('A', 8.0f)});
    font.SetFontSize(16);
    Testing::ConsoleCapture console;
    // Asking for the font's own size is no override, so nothing is logged; size 24 logs the
    // message but still returns the bitmap width 8.
    EXPECT_EQ(font.GetCharacterWidth('A', 16, 0), 8.0f);   // its own size counts as none
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(font.GetCharacterWidth('A', 24, 0), 8.0f);
    EXPECT_NE(console.Text().find("Font size and style overrides are only supported for dynamic fonts."),
              std::string::npos);
}

TEST_F(FontTests, DynamicFontsLoadEmpty)
{
    Font& font = *m_Font;
    font.ResetToDefaults();
    font.SetGridFont(false);
    // Dynamic mode is selected through SetConvertCase; loading then drops the glyph table, so 'A'
    // has width 0, and logs both messages.
    font.SetConvertCase(Font::kDynamicFont);
    font.GetCharacterRects() = {Glyph('A', 8.0f)};
    Testing::ConsoleCapture console;
    font.ActivateAfterLoad(kActivateInstantiated);
    EXPECT_EQ(font.GetCharacterWidth('A'), 0.0f);
    EXPECT_NE(console.Text().find("Dynamic Font Rendering is not supported on this platform!"), std::string::npos);
    EXPECT_NE(console.Text().find("Font does not contain font names!"), std::string::npos);
}

// Without built-in resources no font is found, whatever the name.
const char* const kNullBuiltinFontsAnswers[] = {"none"};

TEST(BuiltinFontsTests, TheNullFontsFindNoneAndLogOnce)
{
    // Each name lookup on the null fonts yields "none", and the helper checks its message is
    // logged only once.
    EXPECT_STREQ(NullBuiltinFonts().GetName(), "null built-in fonts");
    Testing::ExpectTheNullAnswersAndLogsOnce<NullBuiltinFonts>(
        kNullBuiltinFontsAnswers, "no built-in fonts are installed", [](BuiltinFonts& fonts, size_t) {
            return std::string(fonts.FindBuiltinFont("Arial.ttf") == nullptr ? "none" : "found");
        });
}

TEST(BuiltinFontsTests, InstallingNullBringsBackTheNullFonts)
{
    Testing::ExpectInstallingNullBringsBackTheNull<NullBuiltinFonts>(&GetBuiltinFonts, &SetBuiltinFonts,
                                                                     &IsNullBuiltinFontsInstalled, "null built-in fonts");
}

} // namespace
} // namespace Velto
