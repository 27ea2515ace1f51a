/*
 * Lays out UTF-16 text as a mesh of one quad per character, plus caret positions, and keeps each
 * layout in a process-wide cache keyed by text, font, alignment, wrap width, tab size, font size
 * and style. Get returns a cached generator or builds one, running Generate once at creation.
 * Render draws the mesh and, like a cache hit, stamps the current frame, which CollectUnused
 * compares against to free stale generators. Layout coordinates are relative to an anchor at x = 0
 * with the first line at y = 0; GetTextOffset places that anchor in a rectangle.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/RenderLayers/TextLayout.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velto {

namespace {

constexpr int kTextMeshHideFlags = 13;
// A generator is freed once the frame count is more than this past its last use: last used at
// frame 10, it goes at frame 16.
constexpr int kUnusedFrames = 5;

std::vector<TextMeshGenerator2*>& Cache()
{
    static std::vector<TextMeshGenerator2*> cache;
    return cache;
}

// Without a time manager every stamp and check sees frame 0, so nothing counts as unused.
int CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Halves round upward: 2.5 gives 3, -2.5 gives -2.
float RoundHalfUp(float value)
{
    return std::floor(value + 0.5f);
}

Font* DefaultFont()
{
    return GetDefaultTextFont();
}

// Layout of one text: positions and texture coordinates of four vertices
// per character (and the end), the caret positions and the glyph indices.
struct GeneratedText {
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uvs;
    // Refers to the generator's caret array, so Move shifts the stored carets in place.
    std::vector<Vector2f>& cursors;
    std::vector<uint16_t> indices;

    // Collapses the four vertices onto the pen, so newlines, spaces and tabs get zero-area quads
    // and no indices.
    void PlaceAtPen(int i, float x, float y)
    {
        for (int k = 0; k < 4; ++k)
            vertices[static_cast<size_t>(4 * i + k)] = Vector3f(x, y, 0.0f);
    }
    // Moves the vertices and carets of characters first..last.
    void Move(int first, int last, float dx, float dy)
    {
        for (int i = first; i <= last; ++i) {
            for (int k = 0; k < 4; ++k) {
                Vector3f& v = vertices[static_cast<size_t>(4 * i + k)];
                v.x += dx;
                v.y += dy;
            }
            cursors[static_cast<size_t>(i)].x += dx;
            cursors[static_cast<size_t>(i)].y += dy;
        }
    }
    // Places a line relative to the anchor at x = 0 by the alignment's column.
    void AlignLine(int first, int last, float width, int alignment)
    {
        // Column 0 leaves the line starting at the anchor; 1 centres it (width 7 moves it by
        // floor(-3.5 + 0.5) = -3); 2 ends it at the anchor.
        const int column = alignment >= 0 && alignment <= 8 ? alignment % 3 : 0;
        if (column == 1)
            Move(first, last, std::floor(-0.5f * width + 0.5f), 0.0f);
        else if (column == 2)
            Move(first, last, -width, 0.0f);
    }
};

} // namespace

bool UTF16String::operator==(const UTF16String& other) const
{
    // Lengths are compared first, and memcmp is skipped for empty strings, so two empty strings
    // are equal whatever their pointers.
    return length == other.length &&
           (length == 0 || std::memcmp(text, other.text, sizeof(uint16_t) * static_cast<size_t>(length)) == 0);
}

// ---- The cache ----

TextMeshGenerator2* TextMeshGenerator2::Get(const UTF16String& text, Font* font, int alignment, float wrapWidth,
                                            float tabSize, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = DefaultFont();
    if (font == nullptr)
        return nullptr;
    bool overrideAsked = false;
    // Non-dynamic fonts ignore size and style, so both are zeroed to match the key they were
    // cached under; the request is remembered for the warning.
    if (!font->IsDynamic()) {
        overrideAsked = fontSize != 0 || fontStyle != 0;
        fontSize = fontStyle = 0;
    }
    const InstanceID fontID = font->GetInstanceID();
    for (TextMeshGenerator2* generator : Cache()) {
        // Linear scan with exact float equality on wrap width and tab size; kAnyAlignment matches
        // any cached alignment.
        if (generator->m_Font == fontID && generator->m_WrapWidth == wrapWidth && generator->m_TabSize == tabSize &&
            generator->m_FontSize == fontSize && generator->m_FontStyle == fontStyle &&
            (alignment == kAnyAlignment || generator->m_Alignment == alignment) &&
            UTF16String{generator->m_Text.data(), static_cast<int>(generator->m_Text.size())} == text) {
            generator->m_LastUsedFrame = CurrentFrame();
            return generator;
        }
    }
    // Only building a generator warns; later cache hits for the same request stay silent.
    if (overrideAsked)
        VELTO_WARNING("Font size and style overrides are only supported for dynamic fonts.");
    auto* generator = new TextMeshGenerator2(text, fontID, alignment == kAnyAlignment ? 0 : alignment, wrapWidth,
                                             tabSize, fontSize, fontStyle);
    generator->Generate();
    // The cache owns the generator; a pointer from Get is invalid after ClearCache, or after
    // CollectUnused once it goes unused.
    Cache().push_back(generator);
    return generator;
}

void TextMeshGenerator2::ClearCache()
{
    for (TextMeshGenerator2* generator : Cache())
        delete generator;
    Cache().clear();
}

void TextMeshGenerator2::CollectUnused()
{
    const int frame = CurrentFrame();
    std::vector<TextMeshGenerator2*>& cache = Cache();
    // Walking backwards means an erase only shifts entries already visited.
    for (size_t i = cache.size(); i-- > 0;) {
        if (frame - cache[i]->m_LastUsedFrame > kUnusedFrames) {
            delete cache[i];
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

size_t TextMeshGenerator2::GetCacheSize()
{
    return Cache().size();
}

void CollectUnusedTextMeshes()
{
    TextMeshGenerator2::CollectUnused();
}

// ---- One generator ----

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, InstanceID font, int alignment, float wrapWidth,
                                       float tabSize, int fontSize, int fontStyle)
    : m_WrapWidth(wrapWidth)
    , m_Alignment(alignment)
    , m_TabSize(tabSize)
    , m_Font(font)
    , m_FontSize(fontSize)
    , m_FontStyle(fontStyle)
{
    // Empty or null text leaves m_Text empty, so Generate lays out only the end caret.
    if (text.length > 0 && text.text != nullptr)
        m_Text.assign(text.text, text.text + text.length);
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    if (m_Mesh != nullptr)
        DeleteObjectInstance(m_Mesh);
}

Font* TextMeshGenerator2::GetFont() const
{
    if (auto* font = DynamicObjectCast<Font>(PPtrToObject(m_Font)))
        return font;
    return DefaultFont();
}

float TextMeshGenerator2::LineHeight() const
{
    const Font* font = GetFont();
    // Line spacing 15.5 gives a line height of 16; 0 when no font resolves.
    return font != nullptr ? RoundHalfUp(font->GetLineSpacing(m_FontSize)) : 0.0f;
}

void TextMeshGenerator2::Generate()
{
    Font* font = GetFont();
    int n = static_cast<int>(m_Text.size());
    // Caps the character count when four vertices per character plus the end would pass the 16-bit
    // range the indices use.
    if (4 * (n + 1) > 65535)
        n = kMaxCharacters;
    // Without a mesh the layout, carets and rectangle are still computed.
    m_Mesh = CreateObjectOfClass<Mesh>();
    if (m_Mesh != nullptr) {
        m_Mesh->ActivateAfterLoad(kActivateInstantiated);
        m_Mesh->SetHideFlags(kTextMeshHideFlags);
    }
    // One caret per character plus one for the end of the text.
    m_CursorPositions.assign(static_cast<size_t>(n + 1), Vector2f(0.0f, 0.0f));
    GeneratedText layout{std::vector<Vector3f>(static_cast<size_t>(4 * (n + 1)), Vector3f(0.0f, 0.0f, 0.0f)),
                      std::vector<Vector2f>(static_cast<size_t>(4 * (n + 1)), Vector2f(0.0f, 0.0f)),
                      m_CursorPositions,
                      {}};
    layout.indices.reserve(static_cast<size_t>(6 * n));
    const float lineHeight = LineHeight();
    // A wrap width of 0 turns wrapping off.
    const bool wrap = m_WrapWidth != 0.0f;
    const bool kerning = font != nullptr && font->HasKerningPairs();

    // breakX is the pen where the last run of spaces began, nextWordX where the word after the
    // last break starts, pending the width of spaces not yet counted in lineWidth, wordWidth the
    // width of the current word.
    float x = 0.0f, y = 0.0f, breakX = 0.0f, nextWordX = 0.0f, lineWidth = 0.0f, pending = 0.0f, wordWidth = 0.0f;
    float widest = 0.0f;
    int lineStart = 0, lastBreak = 0;
    // The extra step at i == n acts as a newline, so the last line is aligned and y ends at the
    // total height.
    for (int i = 0; i <= n; ++i) {
        // Carets take the pen before kerning is applied.
        m_CursorPositions[static_cast<size_t>(i)] = Vector2f(x, y);
        const int c = i == n ? '\n' : m_Text[static_cast<size_t>(i)];
        if (c == '\n') {
            layout.PlaceAtPen(i, x, y);
            lastBreak = i + 1;
            layout.AlignLine(lineStart, i, lineWidth, m_Alignment);
            widest = std::max(widest, lineWidth);
            lineStart = i + 1;
            // Every line, the last included, adds a line height: "ab\ncd" with height 16 ends at y
            // = 32.
            y += lineHeight;
            x = lineWidth = pending = 0.0f;
        } else if (c == ' ') {
            layout.PlaceAtPen(i, x, y);
            // Only the first space of a run sets where a break there would end the line.
            if (pending == 0.0f)
                breakX = x;
            lastBreak = i + 1;
            const float advance = font != nullptr ? font->GetCharacterWidth(' ', m_FontSize, m_FontStyle) : 0.0f;
            x += advance;
            pending += advance;
            wordWidth = 0.0f;
            nextWordX = x;
        } else if (c == '\t') {
            if (pending == 0.0f)
                breakX = x;
            // A tab size of 0 or less leaves the pen where it is.
            const float stop = m_TabSize > 0.0f ? NextTextTabStop(x, m_TabSize) : x;
            // A tab that fits counts fully in the line width, unlike trailing spaces.
            if (!wrap || stop <= m_WrapWidth) {
                lineWidth = stop;
                layout.PlaceAtPen(i, stop, y);
                x = nextWordX = stop;
                pending = wordWidth = 0.0f;
                lastBreak = i + 1;
            } else {
                // Past the wrap width the line is closed before the tab and the next line starts
                // one tab size in.
                layout.PlaceAtPen(i, x, y);
                layout.AlignLine(lineStart, i - 1, lineWidth, m_Alignment);
                widest = std::max(widest, lineWidth);
                x = lineWidth = m_TabSize;
                y += lineHeight;
                lineStart = lastBreak = i + 1;
                pending = 0.0f;
            }
        } else {
            Rectf vert(0.0f, 0.0f, 0.0f, 0.0f), uv(0.0f, 0.0f, 0.0f, 0.0f);
            float advance = 0.0f;
            if (font != nullptr) {
                font->GetCharacterRenderInfo(c, m_FontSize, static_cast<unsigned>(m_FontStyle), vert, uv);
                advance = RoundHalfUp(font->GetCharacterWidth(c, m_FontSize, static_cast<unsigned>(m_FontStyle)));
            }
            // Glyph rectangles are rounded to whole pixels.
            vert = Rectf(RoundHalfUp(vert.x), RoundHalfUp(vert.y), RoundHalfUp(vert.width), RoundHalfUp(vert.height));
            if (i > 0 && kerning) {
                if (const float* value = font->FindKerningPair(m_Text[static_cast<size_t>(i - 1)], c))
                    x += *value;
            }
            const auto base = static_cast<size_t>(4 * i);
            // Corners 0 and 1 share one edge and 2 and 3 the edge vert.height toward smaller y;
            // the texture coordinates and the two triangles (1,2,0 and 2,3,0) follow that order.
            layout.vertices[base + 0] = Vector3f(x + vert.x, y - vert.y, 0.0f);
            layout.vertices[base + 1] = Vector3f(x + vert.x + vert.width, y - vert.y, 0.0f);
            layout.vertices[base + 2] = Vector3f(x + vert.x + vert.width, y - vert.y - vert.height, 0.0f);
            layout.vertices[base + 3] = Vector3f(x + vert.x, y - vert.y - vert.height, 0.0f);
            layout.uvs[base + 0] = Vector2f(uv.x, uv.y + uv.height);
            layout.uvs[base + 1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
            layout.uvs[base + 2] = Vector2f(uv.x + uv.width, uv.y);
            layout.uvs[base + 3] = Vector2f(uv.x, uv.y);
            const auto b = static_cast<uint16_t>(base);
            for (const int offset : {1, 2, 0, 2, 3, 0})
                layout.indices.push_back(static_cast<uint16_t>(b + offset));
            // The check uses the pen plus this glyph's advance, so a glyph ending past the wrap
            // width moves to the next line.
            if (wrap && x + advance > m_WrapWidth) {
                // No break on this line yet (one long word): break right before this character.
                if (lastBreak == lineStart) {
                    lastBreak = i;
                    breakX = nextWordX = x;
                    wordWidth = 0.0f;
                }
                // The finished line is aligned by its width up to the break, trailing spaces
                // excluded.
                layout.AlignLine(lineStart, lastBreak - 1, breakX, m_Alignment);
                // Characters from the break to this one move to the next line, shifted so the word
                // after the break starts at x = 0.
                layout.Move(lastBreak, i, -nextWordX, lineHeight);
                widest = std::max(widest, lineWidth);
                lineStart = lastBreak;
                x -= nextWordX;
                y += lineHeight;
                // The carried word's width starts the new line; this glyph's advance is added
                // below.
                lineWidth = wordWidth;
                nextWordX = pending = 0.0f;
            }
            wordWidth += advance;
            x += advance;
            // Pending spaces count only when a glyph follows, so trailing spaces never widen a
            // line.
            lineWidth += pending + advance;
            pending = 0.0f;
        }
    }
    const float width = RoundHalfUp(widest);
    const int column = m_Alignment >= 0 && m_Alignment <= 8 ? m_Alignment % 3 : 0;
    // The rectangle spans the widest line from where the alignment puts it relative to the anchor;
    // its height is the total line height.
    const float rectX = column == 1 ? -std::floor(widest * 0.5f + 0.5f) : column == 2 ? -width : 0.0f;
    m_Rect = Rectf(rectX, 0.0f, width, y);
    if (m_Mesh != nullptr) {
        m_Mesh->SetVertices(layout.vertices.data(), static_cast<int>(layout.vertices.size()));
        m_Mesh->SetUv(layout.uvs.data(), static_cast<int>(layout.uvs.size()));
        m_Mesh->SetIndicesForSubMeshFrom16(layout.indices.data(), static_cast<int>(layout.indices.size()), 0, false);
        m_Mesh->SetChannelsDirty(true, true);
    }
}

// ---- Queries ----

Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& rect) const
{
    // Alignments outside 0..8 place like 0 (column 0, row 0).
    const int alignment = m_Alignment >= 0 && m_Alignment <= 8 ? m_Alignment : 0;
    const int column = alignment % 3;
    const int row = alignment / 3;
    const float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width;
    const float textHeight = m_Rect.height;
    // Row 1 centres: a rectangle at y 10 with height 40 and text height 16 gives (10 + 50 - 16) /
    // 2 = 22.
    const float y = row == 0   ? rect.y
                    : row == 1 ? (rect.y + (rect.y + rect.height) - textHeight) * 0.5f
                               : rect.y + rect.height - textHeight;
    return Vector2f(RoundHalfUp(x), RoundHalfUp(y));
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    const int last = static_cast<int>(m_CursorPositions.size()) - 1;
    // Out-of-range indices clamp to the first or the end caret.
    index = std::clamp(index, 0, std::max(last, 0));
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f position = last >= 0 ? m_CursorPositions[static_cast<size_t>(index)] : Vector2f(0.0f, 0.0f);
    return Vector2f(position.x + offset.x, position.y + offset.y);
}

int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    const float lineHeight = LineHeight();
    const std::vector<Vector2f>& cursors = m_CursorPositions;
    int low = 0;
    int high = static_cast<int>(cursors.size()) - 1;
    // Binary search over carets ordered by line, then by x within a line: first find the caret's
    // line, then compare the point against the midpoints to its neighbours.
    while (low <= high) {
        const int m = (low + high) / 2;
        const Vector2f& c = cursors[static_cast<size_t>(m)];
        if (p.y - lineHeight >= c.y) {
            low = m + 1;
            continue;
        }
        if (p.y < c.y) {
            high = m - 1;
            continue;
        }
        const Vector2f& next = m + 1 < static_cast<int>(cursors.size()) ? cursors[static_cast<size_t>(m + 1)] : c;
        // At a line's end the neighbour lies on another line, so a far sentinel makes that caret
        // take every point beyond it.
        const float nextX = next.y != c.y ? 10000.0f : next.x;
        if (p.x > (c.x + nextX) * 0.5f) {
            low = m + 1;
            continue;
        }
        const Vector2f& previous = m > 0 ? cursors[static_cast<size_t>(m - 1)] : c;
        const float previousX = previous.y != c.y ? -10000.0f : previous.x;
        if (p.x < (c.x + previousX) * 0.5f) {
            high = m - 1;
            continue;
        }
        return m;
    }
    // When the search ends without a hit, the caret just before the point's place is returned, and
    // never less than 0.
    return std::max(high, 0);
}

void TextMeshGenerator2::Render(const ChannelAssigns& channels)
{
    if (m_Mesh != nullptr)
        DrawMeshSubMesh(channels, *m_Mesh, 0);
    // Drawing counts as use, so generators drawn each frame stay in the cache.
    m_LastUsedFrame = CurrentFrame();
}

} // namespace Velto
