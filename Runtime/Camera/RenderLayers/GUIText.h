#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Velto {

class Font;
class Material;
class TextLayout;

// A text shown in screen space, placed by its transform in fractions of the
// camera's pixel rectangle plus a pixel offset. It keeps no mesh: every draw
// and every screen-rectangle query lays the text out afresh.
class GUIText final : public GUIElement {
    VELTO_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    void ResetToDefaults() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    void SetAnchor(int16_t anchor) { m_Anchor = anchor; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetTabSize(float size) { m_TabSize = size; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    void SetFont(Font* font);
    void SetMaterial(Material* material);

    // The font and material to draw with: the own ones, else the default
    // font and its material; (null, null) when those are missing.
    std::pair<Font*, Material*> GetFontAndMaterial();
    // The own font, or the default font.
    Font* GetFont() const;
    void FillTextLayout(TextLayout& layout, Font* font) const;

protected:
    ~GUIText() override = default;

private:
    std::string m_Text;                      // "m_Text" (UTF-8)
    int16_t m_Anchor = 0;                    // "m_Anchor"
    int16_t m_Alignment = 0;                 // "m_Alignment"
    Vector2f m_PixelOffset{0.0f, 0.0f};      // "m_PixelOffset"
    float m_LineSpacing = 1.0f;              // "m_LineSpacing"
    float m_TabSize = 4.0f;                  // "m_TabSize"
    PPtr<Font> m_Font;                       // "m_Font"
    PPtr<Material> m_Material;               // "m_Material"
    int32_t m_FontSize = 0;                  // "m_FontSize"
    int32_t m_FontStyle = 0;                 // "m_FontStyle"
    bool m_PixelCorrect = true;              // "m_PixelCorrect"
};

} // namespace Velto
