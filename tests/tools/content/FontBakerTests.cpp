// The built-in font as the content tool bakes it: glyphs of DejaVu Sans at 16
// pixels in an alpha atlas, loaded into a glyph-table font; and the baked font
// in the demo bundle's built-in resources.
#include "FontBaker.h"
#include "Support/TestPaths.h"

#include "Runtime/BaseClasses/ObjectTypes.h"
#include "SerializedFileInspector.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Velto {
namespace {

class FontBakerTests : public testing::Test {
protected:
    // Bakes the font once for the whole test program through a function-local static, so every
    // test shares one result; a failed bake is a test failure in whichever test calls this first,
    // and later tests get the same partly filled font. The arguments are the font file, 16 pixels
    // and the codes 32 through 126.
    static const BakedFont& Baked()
    {
        static const BakedFont baked = [] {
            BakedFont font;
            std::string error;
            EXPECT_TRUE(BakeFont(VELTO_BUILTIN_FONT_FILE, 16, 32, 126, font, error)) << error;
            return font;
        }();
        return baked;
    }

    Testing::ObjectModelReady m_ObjectModel;
};

TEST_F(FontBakerTests, GlyphsFitTheAtlas)
{
    const BakedFont& baked = Baked();
    // The code range 32 to 126 is inclusive, so 126 - 32 + 1 = 95 glyphs, one per code.
    ASSERT_EQ(baked.glyphs.size(), 95u);
    EXPECT_EQ(baked.atlasWidth, 256);
    // The alpha channel holds one byte per atlas texel, so its size is width times height.
    EXPECT_EQ(baked.alpha.size(), static_cast<size_t>(baked.atlasWidth * baked.atlasHeight));
    // A texel above 200 shows that glyphs were actually drawn, not just that space was set aside
    // for them.
    EXPECT_TRUE(std::any_of(baked.alpha.begin(), baked.alpha.end(), [](uint8_t a) { return a > 200; }));
    for (const CharacterInfo& glyph : baked.glyphs) {
        SCOPED_TRACE(glyph.index);
        EXPECT_GE(glyph.uv.x, 0.0f);
        EXPECT_GE(glyph.uv.y, 0.0f);
        EXPECT_LE(glyph.uv.x + glyph.uv.width, 1.0f);
        EXPECT_LE(glyph.uv.y + glyph.uv.height, 1.0f);
        // A height of zero or below is accepted because glyph quads here extend downward from
        // their origin; the next test sees 'A' at a height below -6.
        EXPECT_LE(glyph.vert.height, 0.0f);
    }
    EXPECT_GE(baked.lineSpacing, 16.0f);
    EXPECT_LE(baked.lineSpacing, 24.0f);
}

TEST_F(FontBakerTests, BakedGlyphsAnswerTheFontsQueries)
{
    const BakedFont& baked = Baked();
    // Fills the font's tables from the baked result, the way a load would, and then activates it
    // so its queries read those tables.
    Testing::ScopedObject<Font> font = Testing::ScopedObject<Font>::Create();
    font->ResetToDefaults();
    font->SetGridFont(false);
    font->SetFontSize(baked.pixelSize);
    font->SetLineSpacing(baked.lineSpacing);
    font->GetCharacterRects() = baked.glyphs;
    font->GetKerningValues() = baked.kerning;
    font->ActivateAfterLoad(kActivateInstantiated);

    Rectf vert, uv;
    font->GetCharacterRenderInfo('A', 0, 0, vert, uv);
    EXPECT_GT(vert.width, 6.0f);
    EXPECT_LT(vert.height, -6.0f);
    EXPECT_GT(uv.width, 0.0f);
    EXPECT_GT(font->GetCharacterWidth('W'), font->GetCharacterWidth('i'));
    EXPECT_GT(font->GetCharacterWidth(' '), 0.0f);
    EXPECT_EQ(font->GetTabUnitWidth(), font->GetCharacterWidth(' '));
    // 0x2603 is outside 32 to 126, so it has no glyph and the font answers a width of 0.
    EXPECT_EQ(font->GetCharacterWidth(0x2603), 0.0f);   // not baked
    EXPECT_EQ(font->GetLineSpacing(0), baked.lineSpacing);
    // Asking for size 32 against the baked size of 16 doubles the spacing, while 0 returns it
    // unscaled.
    EXPECT_EQ(font->GetLineSpacing(32), baked.lineSpacing * 2.0f);
    EXPECT_EQ(font->GetGridCellScale(), 1.0f);
    // Kerning pairs come sorted by full codes.
    EXPECT_TRUE(std::is_sorted(baked.kerning.begin(), baked.kerning.end()));
}

TEST_F(FontBakerTests, AMissingFontFileIsReported)
{
    BakedFont font;
    std::string error;
    EXPECT_FALSE(BakeFont("/nonexistent/font.ttf", 16, 32, 126, font, error));
    // The error message must quote the path it failed to open.
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}

TEST_F(FontBakerTests, TheBuiltinResourcesHoldTheFontItsTextureAndMaterial)
{
    std::string text;
    std::string error;
    ASSERT_TRUE(InspectSerializedFile(VELTO_DEMO_BUNDLE + "/Data/velto default resources", text, error)) << error;
    // Each entry must appear in the inspector's text exactly as written: identifier, class name
    // and the number in parentheses.
    for (const char* object : {"Object 10102: Font (128)", "Object 10103: Texture2D (28)",
                               "Object 10100: Material (21)", "Object 10101: Shader (48)",
                               "Object 9000: Shader (48)", "Object 9003: Shader (48)"})
        EXPECT_NE(text.find(object), std::string::npos) << object;
}

} // namespace
} // namespace Velto
