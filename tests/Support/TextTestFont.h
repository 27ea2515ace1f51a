#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Camera/RenderLayers/Font.h"

#include <cstdint>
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

} // namespace Velto::Testing
