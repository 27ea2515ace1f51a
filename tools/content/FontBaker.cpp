/*
 * Bakes the characters of a code range from a font file into a bitmap font by first rendering each
 * glyph with FreeType into a RenderedGlyph, then shelf-packing the glyphs into a 256-pixel-wide
 * alpha atlas, then copying their rows into the atlas flipped to bottom-up order while building
 * the glyph table. Kerning for every ordered pair of the range is read last. FreeTypeFace ties the
 * library and face to the call's scope, so each early return releases them. On any failure outFont
 * is left as it was and outError names the cause.
 */
#include "FontBaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// Only the width is fixed: the height follows from the packing and is rounded to a power of two.
constexpr int kAtlasWidth = 256;
// One empty pixel left of and above every glyph, between neighbours on a shelf, between shelves
// and at the atlas's right and bottom edges.
constexpr int kPadding = 1;

// One rendered glyph before packing: its coverage rows top-down.
struct RenderedGlyph {
    int character = 0;
    int width = 0;
    int height = 0;
    int left = 0;   // bearing from the pen
    int top = 0;    // bearing above the baseline
    float advance = 0.0f;
    // Exactly width * height bytes with no row padding, unlike FreeType's pitched bitmap; empty
    // for a blank glyph such as the space.
    std::vector<uint8_t> rows;
    int atlasX = 0;
    int atlasY = 0;   // top-down
};

// Smallest power of two not below value, 1 for value <= 1; for example 110 gives 128.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// The destructor frees the face before the library that made it, and skips whichever was never
// created.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

} // namespace

bool BakeFont(const std::string& fontFile, int pixelSize, int first, int last, BakedFont& outFont,
              std::string& outError)
{
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        outError = "the font library cannot start";
        return false;
    }
    if (FT_New_Face(ft.library, fontFile.c_str(), 0, &ft.face) != 0) {
        outError = fontFile + ": cannot be read as a font";
        return false;
    }
    // A zero width lets FreeType take the width equal to the pixel height.
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        outError = fontFile + ": no size " + std::to_string(pixelSize);
        return false;
    }
    // FreeType size metrics are 26.6 fixed point, so dividing by 64 gives pixels.
    const float ascent = static_cast<float>(ft.face->size->metrics.ascender) / 64.0f;
    std::vector<RenderedGlyph> glyphs;
    for (int c = first; c <= last; ++c) {
        // FT_LOAD_RENDER leaves an 8-bit coverage bitmap in the glyph slot; one failing character
        // fails the whole bake.
        if (FT_Load_Char(ft.face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
            outError = fontFile + ": character " + std::to_string(c) + " cannot be rendered";
            return false;
        }
        const FT_GlyphSlot slot = ft.face->glyph;
        RenderedGlyph glyph;
        glyph.character = c;
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.height = static_cast<int>(slot->bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        // The advance is rounded to whole pixels so pen positions stay on the pixel grid.
        glyph.advance = std::round(static_cast<float>(slot->advance.x) / 64.0f);
        glyph.rows.resize(static_cast<size_t>(glyph.width * glyph.height));
        for (int y = 0; y < glyph.height; ++y) {
            // Rows are addressed through the pitch, which may exceed the width, and only width
            // bytes of each are kept.
            const unsigned char* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
            std::copy(row, row + glyph.width, glyph.rows.begin() + static_cast<ptrdiff_t>(y * glyph.width));
        }
        glyphs.push_back(std::move(glyph));
    }

    // Shelf packing, left to right, top to bottom.
    int x = kPadding, y = kPadding, shelf = 0;
    for (RenderedGlyph& glyph : glyphs) {
        // Wraps when the glyph plus its right padding would pass the atlas width; for example x =
        // 250 and width 8 give 259 > 256, so the glyph opens a new shelf below the tallest glyph
        // of the current one.
        if (x + glyph.width + kPadding > kAtlasWidth) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        glyph.atlasX = x;
        glyph.atlasY = y;
        x += glyph.width + kPadding;
        shelf = std::max(shelf, glyph.height);
    }
    // The last shelf's bottom plus padding, rounded up; for example y = 91 and shelf = 18 give
    // 110, so the atlas is 128 rows high.
    const int height = NextPowerOfTwo(y + shelf + kPadding);

    // Reset first so nothing from an earlier bake survives in the tables.
    outFont = BakedFont();
    outFont.atlasWidth = kAtlasWidth;
    outFont.atlasHeight = height;
    outFont.alpha.assign(static_cast<size_t>(kAtlasWidth * height), 0);
    outFont.ascent = ascent;
    outFont.lineSpacing = std::ceil(static_cast<float>(ft.face->size->metrics.height) / 64.0f);
    outFont.pixelSize = pixelSize;
    const auto atlasW = static_cast<float>(kAtlasWidth);
    const auto atlasH = static_cast<float>(height);
    for (const RenderedGlyph& glyph : glyphs) {
        for (int row = 0; row < glyph.height; ++row) {
            // Flips top-down atlas rows into bottom-up storage; with height 128, atlasY 1 and row
            // 0 the row lands at index 126.
            const int bottomUp = height - 1 - (glyph.atlasY + row);
            std::copy_n(glyph.rows.begin() + static_cast<ptrdiff_t>(row * glyph.width), glyph.width,
                        outFont.alpha.begin() + static_cast<ptrdiff_t>(bottomUp * kAtlasWidth + glyph.atlasX));
        }
        CharacterInfo info;
        info.index = static_cast<uint32_t>(glyph.character);
        // The glyph's lowest atlas row in bottom-up terms; for example 128 - 1 - 12 = 115, so its
        // UV rectangle starts at 115 / 128.
        const float bottom = static_cast<float>(height - glyph.atlasY - glyph.height);
        info.uv = Rectf(static_cast<float>(glyph.atlasX) / atlasW, bottom / atlasH,
                        static_cast<float>(glyph.width) / atlasW, static_cast<float>(glyph.height) / atlasH);
        // The quad from the line's top, y upwards: its top lies (ascent - top) below the line's top.
        info.vert = Rectf(static_cast<float>(glyph.left), static_cast<float>(glyph.top) - std::round(ascent),
                          static_cast<float>(glyph.width), -static_cast<float>(glyph.height));
        info.width = glyph.advance;
        outFont.glyphs.push_back(info);
    }

    // Queries every ordered pair of the range, 95 * 95 = 9025 for 32..126, and stores only the
    // non-zero adjustments, converted from 26.6 units to pixels.
    if (FT_HAS_KERNING(ft.face)) {
        for (int left = first; left <= last; ++left) {
            const FT_UInt leftIndex = FT_Get_Char_Index(ft.face, static_cast<FT_ULong>(left));
            for (int right = first; right <= last; ++right) {
                const FT_UInt rightIndex = FT_Get_Char_Index(ft.face, static_cast<FT_ULong>(right));
                FT_Vector delta{};
                if (FT_Get_Kerning(ft.face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &delta) == 0 && delta.x != 0)
                    outFont.kerning[KerningPair(static_cast<uint16_t>(left), static_cast<uint16_t>(right))] =
                        static_cast<float>(delta.x) / 64.0f;
            }
        }
    }
    return true;
}

} // namespace Velto
