#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Camera/RenderLayers/Font.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Velto::Testing {

// Fills a glyph-table font for printable ASCII: every letter with the same
// advance, quad and texture rectangle, the space with its own advance and no
// quad, and the given line spacing; then activates it.
inline void FillFixedWidthFont(Font& font, float letterAdvance, float spaceAdvance, const Rectf& letterQuad,
                               const Rectf& letterUV, float lineSpacing)
{
    std::vector<CharacterInfo> glyphs;
    for (int c = 32; c < 127; ++c) {
        CharacterInfo info;
        info.index = static_cast<uint32_t>(c);
        info.width = c == ' ' ? spaceAdvance : letterAdvance;
        info.vert = c == ' ' ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : letterQuad;
        info.uv = letterUV;
        glyphs.push_back(info);
    }
    font.ResetToDefaults();
    font.SetGridFont(false);
    font.SetLineSpacing(lineSpacing);
    font.GetCharacterRects() = glyphs;
    font.ActivateAfterLoad(kActivateInstantiated);
}

// Answers font for every built-in font name while it lives; then the built-in
// fonts installed before come back.
class ScopedBuiltinFont final : public BuiltinFonts {
public:
    explicit ScopedBuiltinFont(Font* font)
        : m_Font(font)
        , m_Previous(IsNullBuiltinFontsInstalled() ? nullptr : &GetBuiltinFonts())
    {
        SetBuiltinFonts(this);
    }
    ~ScopedBuiltinFont() override { SetBuiltinFonts(m_Previous); }
    ScopedBuiltinFont(const ScopedBuiltinFont&) = delete;
    ScopedBuiltinFont& operator=(const ScopedBuiltinFont&) = delete;

    const char* GetName() const override { return "one test font"; }
    Font* FindBuiltinFont(const char*) override { return m_Font; }
    // Null: no built-in font is found.
    void SetFont(Font* font) { m_Font = font; }

private:
    Font* m_Font;
    BuiltinFonts* m_Previous;
};

} // namespace Velto::Testing
