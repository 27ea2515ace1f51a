#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>
#include <vector>

namespace Velto {

class ChannelAssigns;
class Font;
class Mesh;

// A view of UTF-16 code units (a managed string's characters, or a copy).
struct UTF16String {
    const uint16_t* text = nullptr;
    int length = 0;

    bool operator==(const UTF16String& other) const;
};

// The cached layout of one GUI text: a mesh in pixel units (y downwards,
// relative to the text's anchor point), the caret position before each
// character and after the last, and the bounding rectangle. Generators live
// in one global cache keyed by text, font, alignment, wrap width, tab size,
// font size and style; one unused for six frames is dropped by the frame
// collection. A generator pointer is valid until the next collection or
// cache clear. Main thread.
class TextMeshGenerator2 {
public:
    // Texts longer than this are laid out up to it, so every vertex index fits 16 bits.
    static constexpr int kMaxCharacters = 16382;
    // Matches any alignment in a lookup; a new generator for it gets 0.
    static constexpr int kAnyAlignment = 9;

    // The cached or a new generator; no font means the built-in default
    // font. Null when not even that exists.
    static TextMeshGenerator2* Get(const UTF16String& text, Font* font, int alignment, float wrapWidth,
                                   float tabSize, int fontSize, int fontStyle);
    // Destroys every generator.
    static void ClearCache();
    // Drops the generators unused for more than five frames.
    static void CollectUnused();
    static size_t GetCacheSize();

    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    // The generator's font, or the built-in default font.
    Font* GetFont() const;
    // The anchor point inside a screen rectangle.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;
    // Draws the mesh with the current matrices and marks the generator used.
    void Render(const ChannelAssigns& channels);

    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetRect() const { return m_Rect; }
    Vector2f GetSize() const { return Vector2f(m_Rect.width, m_Rect.height); }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    int GetAlignment() const { return m_Alignment; }

private:
    TextMeshGenerator2(const UTF16String& text, InstanceID font, int alignment, float wrapWidth, float tabSize,
                       int fontSize, int fontStyle);
    ~TextMeshGenerator2();
    void Generate();
    float LineHeight() const;

    float m_WrapWidth;
    int m_Alignment;
    float m_TabSize;
    InstanceID m_Font;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<uint16_t> m_Text;
    Mesh* m_Mesh = nullptr;
    std::vector<Vector2f> m_CursorPositions;
    int m_LastUsedFrame = 0;
};

// The player loop's collection of unused text meshes.
void CollectUnusedTextMeshes();

} // namespace Velto
