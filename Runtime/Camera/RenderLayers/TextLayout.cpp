/*
 * Lays out UTF-16 text in one font as glyph quads for screen-space text. Text arrives as UTF-8 and
 * is converted by DecodeUTF8ToUTF16. MeasureLine walks one line to get its width, and MeasureBlock
 * gathers all lines into the block's width, height and anchor origin. GenerateMesh then walks the
 * text again: it shifts each line for alignment, advances a pen, and writes four vertices per
 * character and six indices per glyph. The default font is looked up when needed and kept by
 * instance ID.
 */
#include "Runtime/Camera/RenderLayers/TextLayout.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Utilities/Rect.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kSpace = 32;

// The byte count of a sequence from its lead byte and the allowed range of
// its second byte; 0 for a lead byte that starts no well-formed sequence.
int SequenceLength(unsigned lead, unsigned& outLow, unsigned& outHigh)
{
    outLow = 0x80;
    outHigh = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0) {
        if (lead == 0xE0)
            outLow = 0xA0;
        else if (lead == 0xED)
            outHigh = 0x9F;
        return 3;
    }
    if (lead <= 0xF4) {
        if (lead == 0xF0)
            outLow = 0x90;
        else if (lead == 0xF4)
            outHigh = 0x8F;
        return 4;
    }
    return 0;
}

} // namespace

bool IsUsableTabWidth(float tabWidth)
{
    // A zero or non-finite width would make the tab-stop division meaningless, so such tabs leave
    // the pen where it is.
    return tabWidth != 0.0f && std::isfinite(tabWidth);
}

float NextTextTabStop(float position, float tabWidth)
{
    if (!IsUsableTabWidth(tabWidth))
        return position;
    // Worked: position 5 with width 4 gives 1.25, so k = 1 and the stop is 8. Position 8 gives
    // exactly 2 and the stop 12, so a pen already on a stop moves a full width. Position -2 gives
    // -0.5, then -1.49999994, truncated to -1, so the stop is 0.
    float quotient = position / tabWidth;
    if (quotient < 0.0f)
        quotient -= 0.99999994f;
    const float k = std::trunc(quotient);
    return tabWidth * (k + 1.0f);
}

Vector3f PixelSnapPosition(float x, float y, float z, bool snap)
{
    if (snap)
        return Vector3f(std::floor(x + 0.5f), std::floor(y + 0.5f), z);
    return Vector3f(x, y, z);
}

void DecodeUTF8ToUTF16(const char* bytes, size_t length, std::vector<uint16_t>& outText)
{
    // Sized to the byte count up front. One byte never yields more than one code unit and four
    // bytes yield two, so count never passes length.
    outText.assign(length, 0);
    size_t count = 0;
    size_t i = 0;
    while (i < length) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        unsigned low = 0, high = 0;
        const int size = SequenceLength(lead, low, high);
        if (size == 0) {
            outText.clear();
            return;
        }
        // The lead's payload bits are masked with 0x1F for two bytes, 0x0F for three and 0x07 for
        // four. For example, C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
        uint32_t codePoint = size == 1 ? lead : lead & (0xFFu >> (size + 1));
        for (int k = 1; k < size; ++k) {
            if (i + static_cast<size_t>(k) >= length) {
                // Cut off by the end: keep what came before.
                outText.resize(count);
                return;
            }
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            // Only the second byte uses the narrowed range; later continuation bytes use the plain
            // 80..BF.
            if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xBFu)) {
                outText.clear();
                return;
            }
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // Worked: U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00.
        if (codePoint > 0xFFFF) {
            codePoint -= 0x10000;
            outText[count++] = static_cast<uint16_t>(0xD800 + (codePoint >> 10));
            outText[count++] = static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF));
        } else {
            outText[count++] = static_cast<uint16_t>(codePoint);
        }
        i += static_cast<size_t>(size);
    }
    outText.resize(count);
}

Font* GetDefaultTextFont()
{
    // Kept as an instance ID, so a destroyed font shows up as missing and is looked up again.
    static InstanceID builtin = 0;
    if (auto* font = DynamicObjectCast<Font>(PPtrToObject(builtin)))
        return font;
    Font* font = GetBuiltinFonts().FindBuiltinFont("Arial.ttf");
    builtin = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

// ---- TextLayout ----

void TextLayout::SetFont(Font* font)
{
    m_Font = font != nullptr ? font : GetDefaultTextFont();
}

Font* TextLayout::GetFont() const
{
    return m_Font != nullptr ? m_Font : GetDefaultTextFont();
}

void TextLayout::SetText(const std::string& text)
{
    DecodeUTF8ToUTF16(text.data(), text.size(), m_Text);
}

int TextLayout::GetLaidOutLength() const
{
    // Capped so that 4 * length stays below 65536: 16382 characters use vertices up to 65527,
    // which fit a 16-bit index.
    return std::min(static_cast<int>(m_Text.size()), kMaxCharacters);
}

float TextLayout::GetLineHeight() const
{
    const Font* font = GetFont();
    // Zero without a font, which makes every line zero high.
    return font != nullptr ? m_Scale * m_LineSpacing * font->GetLineSpacing(m_FontSize) : 0.0f;
}

int TextLayout::MeasureLine(int start, float& outWidth) const
{
    const int length = GetLaidOutLength();
    outWidth = 0.0f;
    // An empty line, or a start past the end, is zero wide and advances one code unit, past the
    // line feed.
    if (start >= length || m_Text[static_cast<size_t>(start)] == kLineFeed)
        return start + 1;
    const Font* font = GetFont();
    const auto style = static_cast<unsigned>(m_FontStyle);
    float total = 0.0f;
    // Space and tab widths collect in pending and count only once a glyph follows, so trailing
    // whitespace adds nothing. For example, "ab  " with glyphs 10 wide and spaces 5 wide measures
    // 20 at scale 1.
    float pending = 0.0f;
    int i = start;
    for (; i < length && m_Text[static_cast<size_t>(i)] != kLineFeed; ++i) {
        const uint16_t c = m_Text[static_cast<size_t>(i)];
        if (c == kTab) {
            // A tab of no width adds nothing, as it leaves the pen in place.
            if (HasTabStops())
                pending += NextTabStop(total + pending);
        } else if (c == kSpace) {
            pending += font != nullptr ? font->GetCharacterWidth(kSpace, m_FontSize, style) : 0.0f;
        } else {
            const float advance = font != nullptr ? font->GetCharacterWidth(c, m_FontSize, style) : 0.0f;
            total += (pending + advance) * m_Scale;
            pending = 0.0f;
        }
    }
    outWidth = total;
    // Steps past the line feed, or one past the end for the last line.
    return i + 1;
}

TextLayout::Block TextLayout::MeasureBlock() const
{
    const int length = GetLaidOutLength();
    float widest = 0.0f;
    int lines = 0;
    // A trailing line feed adds no line: for "a\n" the first call returns 2 and the loop stops,
    // while "\n\n" counts two lines.
    for (int next = 0; next < length; ++lines) {
        float width = 0.0f;
        next = MeasureLine(next, width);
        widest = std::max(widest, width);
    }
    const float height = GetLineHeight() * static_cast<float>(lines);
    // An anchor outside 0..8 keeps the block at the origin.
    Vector2f origin(0.0f, 0.0f);
    // The column is anchor % 3 and the row is anchor / 3. For example, anchor 4 on a block 100
    // wide and 40 high puts the origin at (-50, 20), so the block spans x from -50 to 50 and y
    // from -20 to 20.
    if (m_Anchor >= 0 && m_Anchor <= 8) {
        const int column = m_Anchor % 3;
        const int row = m_Anchor / 3;
        origin.x = column == 1 ? -widest / 2.0f : column == 2 ? -widest : 0.0f;
        origin.y = row == 1 ? height / 2.0f : row == 2 ? height : 0.0f;
    }
    return {widest, height, origin};
}

AABB TextLayout::GetBounds() const
{
    return BoundsOf(MeasureBlock());
}

AABB TextLayout::BoundsOf(const Block& block) const
{
    // The block hangs down from origin.y, and the box is flat at m_ZOffset. For the anchor-4
    // example this gives centre (0, 0) and extents (50, 20, 0).
    const Vector3f min(block.origin.x, block.origin.y - block.height, m_ZOffset);
    const Vector3f max(block.origin.x + block.width, block.origin.y, m_ZOffset);
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

void TextLayout::GenerateMesh(TextVertex* vertices, uint16_t* indices, int& outVertexCount, int& outIndexCount,
                              AABB& outBounds) const
{
    const Block block = MeasureBlock();
    // Bounds are set even when a missing font or empty text leaves the mesh empty.
    outBounds = BoundsOf(block);
    outVertexCount = outIndexCount = 0;
    Font* font = GetFont();
    const int length = GetLaidOutLength();
    if (font == nullptr || length == 0)
        return;

    // Grid fonts are never snapped, even when pixel correction is on.
    const bool snap = m_PixelCorrect && !font->IsGridFont();
    const bool kerning = font->HasKerningPairs();
    const auto style = static_cast<unsigned>(m_FontStyle);
    const float x0 = block.origin.x;
    float penX = x0;
    float penY = block.origin.y;
    bool newLine = true;
    int indexCount = 0;
    // Whitespace gets a degenerate quad with all four vertices at one point, so vertex 4i stays
    // tied to character i without anything being drawn.
    const auto placeAll = [&](int i, float x, float y) {
        const Vector3f p = PixelSnapPosition(x, y, m_ZOffset, snap);
        for (int k = 0; k < 4; ++k)
            vertices[4 * i + k].position = p;
    };
    for (int i = 0; i < length; ++i) {
        const uint16_t c = m_Text[static_cast<size_t>(i)];
        // Alignment 1 centres each line in the block width and 2 right-aligns it; a 60-wide line
        // in a 100-wide block moves 20 or 40. The shift is added once per line, at its first
        // character.
        if (newLine) {
            float width = 0.0f;
            MeasureLine(i, width);
            if (m_Alignment == 1)
                penX += (block.width - width) / 2.0f;
            else if (m_Alignment == 2)
                penX += block.width - width;
        }
        if (c == kSpace) {
            placeAll(i, penX, penY);
            penX += font->GetCharacterWidth(kSpace, m_FontSize, style) * m_Scale;
            newLine = false;
        } else if (c == kTab) {
            // Tab stops are measured from the block's left edge, not from the pen's absolute x.
            penX = x0 + NextTabStop(penX - x0);
            placeAll(i, penX, penY);
            newLine = false;
        } else if (c == kLineFeed) {
            // The pen drops by one line height and returns to the left edge; the next character
            // then applies that line's alignment shift.
            penY -= GetLineHeight();
            placeAll(i, x0, penY);
            penX = x0;
            newLine = true;
        } else {
            Rectf vert(0.0f, 0.0f, 0.0f, 0.0f), uv(0.0f, 0.0f, 0.0f, 0.0f);
            font->GetCharacterRenderInfo(c, m_FontSize, style, vert, uv);
            vert = Rectf(vert.x * m_Scale, vert.y * m_Scale, vert.width * m_Scale, vert.height * m_Scale);
            // Kerning uses the previous code unit, whatever it is, and is scaled like the glyph.
            if (kerning && i > 0) {
                if (const float* value = font->FindKerningPair(m_Text[static_cast<size_t>(i - 1)], c))
                    penX += m_Scale * *value;
            }
            TextVertex* quad = vertices + 4 * i;
            // The vertices go from (x, y) to (x + w, y), (x + w, y + h) and (x, y + h). The first
            // two take the high v, so the texture's v runs opposite to y.
            quad[0] = {PixelSnapPosition(penX + vert.x, penY + vert.y, m_ZOffset, snap),
                       Vector2f(uv.x, uv.y + uv.height)};
            quad[1] = {PixelSnapPosition(penX + vert.x + vert.width, penY + vert.y, m_ZOffset, snap),
                       Vector2f(uv.x + uv.width, uv.y + uv.height)};
            quad[2] = {PixelSnapPosition(penX + vert.x + vert.width, penY + vert.y + vert.height, m_ZOffset, snap),
                       Vector2f(uv.x + uv.width, uv.y)};
            quad[3] = {PixelSnapPosition(penX + vert.x, penY + vert.y + vert.height, m_ZOffset, snap),
                       Vector2f(uv.x, uv.y)};
            const auto base = static_cast<uint16_t>(4 * i);
            // Triangles (1, 2, 0) and (2, 3, 0).
            for (const int offset : {1, 2, 0, 2, 3, 0})
                indices[indexCount++] = static_cast<uint16_t>(base + offset);
            penX += font->GetCharacterWidth(c, m_FontSize, style) * m_Scale;
            // Rounding the pen after each glyph makes every glyph start on a whole pixel, so
            // rounding does not build up along the line.
            if (snap)
                penX = std::floor(penX + 0.5f);
            newLine = false;
        }
    }
    // Every laid-out character owns four vertices, glyph or not, while indexCount counts only
    // glyphs.
    outVertexCount = 4 * length;
    outIndexCount = indexCount;
}

} // namespace Velto
