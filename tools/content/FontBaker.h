#pragma once
#include "Runtime/Camera/RenderLayers/Font.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velto {

// A bitmap font baked from a font file: an alpha atlas with rows bottom-up
// (row 0 is the image's bottom, as textures store them), a glyph table in
// GUI pixel units and kerning pairs by full character codes.
struct BakedFont {
    int atlasWidth = 0;
    int atlasHeight = 0;
    std::vector<uint8_t> alpha;   // atlasWidth x atlasHeight
    std::vector<CharacterInfo> glyphs;
    std::map<KerningPair, float> kerning;
    float lineSpacing = 0.0f;
    float ascent = 0.0f;
    int pixelSize = 0;
};

// Bakes the characters first..last (inclusive) at the pixel size. False with
// a message when the file cannot be read or a glyph cannot be rendered.
bool BakeFont(const std::string& fontFile, int pixelSize, int first, int last, BakedFont& outFont,
              std::string& outError);

} // namespace Velto
