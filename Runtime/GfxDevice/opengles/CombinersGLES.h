#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

namespace Velto {

namespace ShaderText {
struct TextureStage;
} // namespace ShaderText

// A pass's texture stages as the ES 1.1 device's CreateTextureCombiners took
// them: the pass owns the stages and must outlive this record.
struct TextureCombinersGLES : TextureCombiners {
    int stageCount = 0;
    const ShaderText::TextureStage* stages = nullptr;
};

// Whether ES 1.1's GL_COMBINE can run a colour combiner word: the only
// three-argument function it has is interpolation.
bool IsCombinerWordSupportedGLES(uint32_t colorCombiner);

// Programs the active texture unit's GL_COMBINE environment from a colour and
// an alpha combiner word; each part is sent only when its word differs from the
// unit's cached word, which is updated. The dot3 colour modes leave the alpha
// part alone (their result covers alpha) but still cache its word. Main thread,
// with the ES 1.1 context current.
void ApplyCombinerWords(uint32_t& cachedColor, uint32_t& cachedAlpha, uint32_t colorCombiner, uint32_t alphaCombiner);

} // namespace Velto
