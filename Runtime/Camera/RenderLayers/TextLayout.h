#pragma once
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class Font;

// One generated text vertex: position then first texture coordinate.
struct TextVertex {
    Vector3f position;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 20);

// The next tab stop after a position for stops every tabWidth units: k is
// position / tabWidth rounded down, a negative quotient by truncating
// (quotient - 0.99999994), so a whole negative quotient q gives q - 1. A
// tab width of 0 (or not finite) leaves the position where it is.
float NextTextTabStop(float position, float tabWidth);
// Whether tabs of that width move the pen (not 0, finite).
bool IsUsableTabWidth(float tabWidth);

// (x, y, z) with x and y snapped to floor(v + 0.5) when snap is set.
Vector3f PixelSnapPosition(float x, float y, float z, bool snap);

// Decodes well-formed UTF-8 into UTF-16 code units. An ill-formed sequence
// anywhere gives an empty result; a sequence cut off by the end of the bytes
// ends the decoding with the characters before it kept.
void DecodeUTF8ToUTF16(const char* bytes, size_t length, std::vector<uint16_t>& outText);

// Lays a string out in one font as a block of glyph quads around an anchor
// point at the origin, y upwards, lines running downwards from the block's
// top edge. Nothing is cached: GUI texts fill a fresh layout for every draw
// and measurement. Every character gets four vertices (4i..4i+3); only
// glyphs get indices (six each). At most kMaxCharacters code units are laid
// out, so every vertex index fits 16 bits. Main thread.
class TextLayout {
public:
    static constexpr int kMaxCharacters = 16382;

    // None means the built-in "Arial.ttf", looked up when first needed.
    void SetFont(Font* font);
    Font* GetFont() const;
    // UTF-8; an ill-formed text leaves the layout empty.
    void SetText(const std::string& text);
    void SetText(const std::vector<uint16_t>& text) { m_Text = text; }
    uint16_t GetCharacter(int index) const { return m_Text[static_cast<size_t>(index)]; }
    // The number of code units laid out (the text's, capped).
    int GetLaidOutLength() const;

    void SetZOffset(float z) { m_ZOffset = z; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }
    void SetAnchor(int16_t anchor) { m_Anchor = anchor; }
    void SetScale(float scale) { m_Scale = scale; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetTabWidth(float width) { m_TabWidth = width; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    void SetFontSize(int size) { m_FontSize = size; }
    void SetFontStyle(int style) { m_FontStyle = style; }

    float GetLineHeight() const;
    float NextTabStop(float position) const { return NextTextTabStop(position, m_TabWidth); }
    bool HasTabStops() const { return IsUsableTabWidth(m_TabWidth); }
    // The width of the line starting at start (trailing spaces and tabs not
    // counted); returns the index after its line feed or end.
    int MeasureLine(int start, float& outWidth) const;
    AABB GetBounds() const;
    // Fills arrays sized for 4 vertices and 6 indices per laid-out character.
    void GenerateMesh(TextVertex* vertices, uint16_t* indices, int& outVertexCount, int& outIndexCount,
                      AABB& outBounds) const;

private:
    struct Block {
        float width;
        float height;
        Vector2f origin;   // the anchor offset (x0, y0)
    };
    Block MeasureBlock() const;
    AABB BoundsOf(const Block& block) const;

    float m_ZOffset = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_Scale = 1.0f;
    float m_LineSpacing = 0.0f;
    float m_TabWidth = 0.0f;
    bool m_PixelCorrect = false;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    std::vector<uint16_t> m_Text;
    Font* m_Font = nullptr;
};

// The built-in "Arial.ttf" font: looked up on first need, again while the
// lookup fails, then kept.
Font* GetDefaultTextFont();

} // namespace Velto
