#include "Runtime/GfxDevice/opengles/CombinersGLES.h"

#include <GLES/gl.h>

namespace Velto {

namespace {

// Combiner word: bits 0-1 source and 2-7 operand of argument 1, 8-15 the
// operation byte, 16-17 source and 18-23 operand of argument 0, 24-31 the
// scale. With bit 15 set the operation byte holds a third argument (bits 8-9
// source, 10-12 operand) and a three-argument function (bits 13-14).
constexpr uint32_t kThreeArguments = 1u << 15;
constexpr uint32_t kThreeArgumentFunction = 3u << 13;

const GLint kSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
const GLint kOperands[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
const GLint kModes[8] = {GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB,
    GL_DOT3_RGBA};

// GL names of one part (colour or alpha) of the environment.
struct CombinerPart {
    GLenum combine;
    GLenum sources[3];
    GLenum operands[3];
    GLenum scale;
    uint32_t operandMask;   // 1 forces the alpha variant of an operand
};

const CombinerPart kColorPart = {GL_COMBINE_RGB, {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB},
    {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB}, GL_RGB_SCALE, 0};
const CombinerPart kAlphaPart = {GL_COMBINE_ALPHA, {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA},
    {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA}, GL_ALPHA_SCALE, 1};

GLint Operand(uint32_t field, uint32_t mask)
{
    return kOperands[(field | mask) & 3];
}

void ApplyPart(const CombinerPart& part, uint32_t word)
{
    const uint32_t operation = (word >> 8) & 0xFF;
    if ((word & kThreeArguments) != 0) {
        glTexEnvi(GL_TEXTURE_ENV, part.combine, GL_INTERPOLATE);
        glTexEnvi(GL_TEXTURE_ENV, part.sources[2], kSources[operation & 3]);
        // The interpolation factor is always an alpha.
        glTexEnvi(GL_TEXTURE_ENV, part.operands[2], Operand((operation >> 2) & 7, 1));
    } else {
        glTexEnvi(GL_TEXTURE_ENV, part.combine, kModes[operation & 7]);
    }
    glTexEnvi(GL_TEXTURE_ENV, part.sources[0], kSources[(word >> 16) & 3]);
    glTexEnvi(GL_TEXTURE_ENV, part.operands[0], Operand((word >> 18) & 0x3F, part.operandMask));
    glTexEnvi(GL_TEXTURE_ENV, part.sources[1], kSources[word & 3]);
    glTexEnvi(GL_TEXTURE_ENV, part.operands[1], Operand((word >> 2) & 0x3F, part.operandMask));
    glTexEnvf(GL_TEXTURE_ENV, part.scale, static_cast<float>(word >> 24));
}

} // namespace

bool IsCombinerWordSupportedGLES(uint32_t colorCombiner)
{
    return (colorCombiner & kThreeArguments) == 0 || (colorCombiner & kThreeArgumentFunction) == 0;
}

void ApplyCombinerWords(uint32_t& cachedColor, uint32_t& cachedAlpha, uint32_t colorCombiner, uint32_t alphaCombiner)
{
    if (colorCombiner != cachedColor) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        ApplyPart(kColorPart, colorCombiner);
        cachedColor = colorCombiner;
        // Dot3 modes 6 and 7 of the two-argument form.
        if (((colorCombiner >> 8) & 7) > 5 && (colorCombiner & kThreeArguments) == 0) {
            cachedAlpha = alphaCombiner;
            return;
        }
    }
    if (alphaCombiner == cachedAlpha)
        return;
    ApplyPart(kAlphaPart, alphaCombiner);
    cachedAlpha = alphaCombiner;
}

} // namespace Velto
