#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>

// The native style record behind every managed GUI style: its eight states,
// edge offsets, font and content placement, and everything drawn or measured
// with it (backgrounds with nine-slice borders, text and image content,
// clipping, selections, cursors and composition underlines). Also the
// GUI-wide colours, enabled flag and default font that the managed GUI class
// pushes down, and the three GUI materials. Coordinates are GUI pixels
// (origin top left, y down) under the projection the clip stack loads.
// Main thread.
namespace Velto {

class Font;
class Material;
class Texture;
class Texture2D;
class TextMeshGenerator2;
struct UTF16String;

// Four edge offsets in pixels.
struct RectOffset {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    // The rectangle grown (Add) or shrunk (Remove) by the offsets.
    Rectf Add(const Rectf& rect) const;
    Rectf Remove(const Rectf& rect) const;
};

// One look of a style: a background texture and a text colour.
struct GUIStyleState {
    InstanceID background = 0;   // a Texture2D; 0 for none
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};

    // The background when its reference resolves to a texture, else null.
    Texture2D* GetBackground() const;
    bool HasBackground() const { return GetBackground() != nullptr; }
};

enum GUIStyleStateIndex {
    kStyleNormal = 0,
    kStyleHover,
    kStyleActive,
    kStyleFocused,
    kStyleOnNormal,
    kStyleOnHover,
    kStyleOnActive,
    kStyleOnFocused,
    kStyleStateCount
};

enum GUIImagePosition { kImageLeft = 0, kImageAbove = 1, kImageOnly = 2, kTextOnly = 3 };

class GUIStyle {
public:
    // The fields, in the record's order; a new record has every state without
    // background in black text, zero offsets and no font.
    GUIStyleState m_States[kStyleStateCount];
    RectOffset m_Border;
    RectOffset m_Margin;   // read by the managed layout only
    RectOffset m_Padding;
    RectOffset m_Overflow;
    InstanceID m_Font = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    int32_t m_Clipping = 1;   // 0: text may overflow the content area
    int32_t m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    Vector2f m_ClipOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;   // 0: not fixed
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;      // 0: the font's own size
    int32_t m_FontStyle = 0;

    // ---- Drawing (repaint events only) ----
    void Draw(const Rectf& position, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawWithTextSelection(const Rectf& position, const UTF16String& text, Texture* image, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition, int firstIndex,
                               int lastIndex, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCursor(const Rectf& position, const UTF16String& text, Texture* image, int index,
                    const ColorRGBAf& cursorColor) const;

    // ---- Measuring ----
    Vector2f CalcSize(const UTF16String& text, Texture* image) const;
    Vector2f GetCursorPixelPosition(const Rectf& position, const UTF16String& text, Texture* image, int index) const;
    int GetCursorStringIndex(const Rectf& position, const UTF16String& text, Texture* image,
                             const Vector2f& point) const;
    float GetLineHeight() const;

    // The style's font, else the default font, else the built-in font; null
    // (reported) when none of them exists.
    Font* GetCurrentFont() const;
    // The state drawn for the control flags.
    const GUIStyleState& SelectState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;

    // The font of styles without one; null selects the built-in font.
    static void SetDefaultFont(Font* font);

private:
    // The position with the fixed size applied.
    Rectf ApplyFixedSize(const Rectf& position) const;
    void DrawBackground(const Rectf& position, const GUIStyleState& state) const;
    TextMeshGenerator2* GetGenerator(const Rectf& position, const UTF16String& text, Texture* image) const;
    // The text's extent (with its generator) and the image's pixel size, each
    // zero when the image position leaves it out.
    TextMeshGenerator2* MeasureContent(const Rectf& position, const UTF16String& text, Texture* image,
                                       Vector2f& outTextSize, Vector2f& outImageSize) const;
    void DrawContent(const Rectf& position, const UTF16String& text, Texture* image,
                     const GUIStyleState& state) const;
    void DrawTextMesh(const Rectf& textRect, TextMeshGenerator2& generator, const ColorRGBAf& color) const;
    // The content area the selection and underline draw in (clipped and
    // moved when the style clips); loads the clip matrix when it narrows.
    Rectf BeginSelectionArea(const Rectf& position, bool& outNarrowed, Rectf& outSavedVisible) const;
    void DrawTextSelection(const Rectf& position, const UTF16String& text, Texture* image, int first, int last,
                           const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCompositionUnderline(const Rectf& position, const UTF16String& text, Texture* image, int first,
                                  int last, const GUIStyleState& state) const;
};

// The horizontal and vertical placement factors of an alignment (0..8; other
// values place like 0).
Vector2f GetGUIAlignmentFactors(int alignment);

// ---- GUI-wide drawing state ----
void SetGUIColor(const ColorRGBAf& color);
void SetGUIBackgroundColor(const ColorRGBAf& color);
void SetGUIContentColor(const ColorRGBAf& color);
void SetGUIEnabledFlag(bool enabled);
const ColorRGBAf& GetGUIColor();
const ColorRGBAf& GetGUIBackgroundColor();
const ColorRGBAf& GetGUIContentColor();
bool GetGUIEnabledFlag();
// Back to white colours, enabled, no default font (engine start and tests).
void ResetGUIStyleGlobals();

// The GUI materials, each made once on first use from its built-in shader
// (null, reported once, when the shader is missing).
Material* GetGUIBlendMaterial();
Material* GetGUIBlitMaterial();
Material* GetGUITextMaterial();

} // namespace Velto
