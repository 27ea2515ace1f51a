/*
 * Runs texture-combiner code on Mesa's ES 1.1 context through Es11DeviceFixture.
 * ApplyCombinerWords is tested directly: it turns a colour word and an alpha word into GL_COMBINE
 * settings on the active unit. It records each word in a caller-owned cache and skips a part whose
 * word matches its cache. The device tests build TextureCombiners from TextureStage arrays and the
 * fixture's property sheet, then set and delete them. They check which stage layouts are refused,
 * which units stay enabled, the render-loop cache flag and one drawn pixel.
 */
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/opengles/CombinersGLES.h"

#include "Es11DeviceFixture.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {

// Combiner words: sources 0 previous, 1 texture, 2 constant, 3 primary;
// operands 0 colour, 1 alpha, 2 one minus colour, 3 one minus alpha.
constexpr uint32_t Combiner(uint32_t src0, uint32_t op0, uint32_t src1, uint32_t op1, uint32_t operation,
    uint32_t scale = 1)
{
    // Packs the fields: source 1 in bits 0-1, operand 1 in bits 2-3, the operation byte in bits
    // 8-15, source 0 in bits 16-17, operand 0 in bits 18-19 and the scale from bit 24. Example:
    // Combiner(1, 0, 3, 0, 1) is 3 | 0x100 | 0x10000 | 0x1000000 = 0x01010103.
    return src1 | (op1 << 2) | (operation << 8) | (src0 << 16) | (op0 << 18) | (scale << 24);
}
// Texture times primary colour, scale 1; operation 1 is read as GL_MODULATE.
constexpr uint32_t kModulateTexturePrimary = Combiner(1, 0, 3, 0, 1);
// Texture plus previous; operation 2 is read as GL_ADD.
constexpr uint32_t kAddTexturePrevious = Combiner(1, 0, 0, 0, 2);

// Reads from whichever unit is active, so the tests select unit 0 before checking.
GLint TexEnv(GLenum name)
{
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

GLfloat TexEnvFloat(GLenum name)
{
    GLfloat value = 0.0f;
    glGetTexEnvfv(GL_TEXTURE_ENV, name, &value);
    return value;
}

class TextureCombinersGLES : public Testing::Es11DeviceFixture {
protected:
    // A sheet with a 1 x 1 texture of that colour under the name.
    FastPropertyName AddTexture(const char* name, const std::array<uint8_t, 4>& rgba)
    {
        const FastPropertyName property = FastPropertyName::LookupOrRegister(name);
        // A 1 x 1 2D texture made from the four bytes is placed in the sheet's entry for that
        // name.
        m_Props.GetOrCreateTexEnv(property)->SetTextureRaw(MakeTexture(rgba.data()), kTexDim2D, nullptr, nullptr);
        return property;
    }

    // The sheet that every Create and SetTextureCombiners call in these tests reads its textures
    // from.
    ShaderText::ShaderPropertySheet m_Props;
};

TEST_F(TextureCombinersGLES, AWordGivesTheTextureEnvironment)
{
    glActiveTexture(GL_TEXTURE0);
    // ~0u matches no word used here, so the first apply must program both parts.
    uint32_t cachedColor = ~0u;
    uint32_t cachedAlpha = ~0u;
    ApplyCombinerWords(cachedColor, cachedAlpha, kModulateTexturePrimary, kModulateTexturePrimary);
    EXPECT_EQ(TexEnv(GL_TEXTURE_ENV_MODE), GL_COMBINE);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_MODULATE);
    EXPECT_EQ(TexEnv(GL_SRC0_RGB), GL_TEXTURE);
    EXPECT_EQ(TexEnv(GL_OPERAND0_RGB), GL_SRC_COLOR);
    EXPECT_EQ(TexEnv(GL_SRC1_RGB), GL_PRIMARY_COLOR);
    EXPECT_EQ(TexEnv(GL_OPERAND1_RGB), GL_SRC_COLOR);
    EXPECT_FLOAT_EQ(TexEnvFloat(GL_RGB_SCALE), 1.0f);
    EXPECT_EQ(TexEnv(GL_COMBINE_ALPHA), GL_MODULATE);
    EXPECT_EQ(TexEnv(GL_SRC0_ALPHA), GL_TEXTURE);
    EXPECT_EQ(TexEnv(GL_OPERAND0_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(TexEnv(GL_SRC1_ALPHA), GL_PRIMARY_COLOR);
    EXPECT_EQ(TexEnv(GL_OPERAND1_ALPHA), GL_SRC_ALPHA);
    EXPECT_FLOAT_EQ(TexEnvFloat(GL_ALPHA_SCALE), 1.0f);
    // After programming, each cache holds the word just applied.
    EXPECT_EQ(cachedColor, kModulateTexturePrimary);
    EXPECT_EQ(cachedAlpha, kModulateTexturePrimary);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureCombinersGLES, ModesSourcesOperandsAndScales)
{
    // Only the RGB side varies; the alpha word is fixed. Operations 0, 2, 3, 4 and 6 give replace,
    // add, add signed, subtract and dot3 RGB, and scale fields 1, 2 and 4 give 1.0, 2.0 and 4.0.
    const struct {
        uint32_t word;
        GLint mode;
        GLint src0, op0, src1, op1;
        float scale;
    } cases[] = {
        {Combiner(1, 0, 0, 0, 0), GL_REPLACE, GL_TEXTURE, GL_SRC_COLOR, GL_PREVIOUS, GL_SRC_COLOR, 1.0f},
        {Combiner(0, 1, 1, 2, 2, 2), GL_ADD, GL_PREVIOUS, GL_SRC_ALPHA, GL_TEXTURE, GL_ONE_MINUS_SRC_COLOR, 2.0f},
        {Combiner(2, 3, 3, 0, 3, 4), GL_ADD_SIGNED, GL_CONSTANT, GL_ONE_MINUS_SRC_ALPHA, GL_PRIMARY_COLOR,
            GL_SRC_COLOR, 4.0f},
        {Combiner(1, 0, 0, 0, 4), GL_SUBTRACT, GL_TEXTURE, GL_SRC_COLOR, GL_PREVIOUS, GL_SRC_COLOR, 1.0f},
        {Combiner(1, 0, 0, 0, 6), GL_DOT3_RGB, GL_TEXTURE, GL_SRC_COLOR, GL_PREVIOUS, GL_SRC_COLOR, 1.0f},
    };
    glActiveTexture(GL_TEXTURE0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        uint32_t cachedColor = ~0u;
        uint32_t cachedAlpha = ~0u;
        ApplyCombinerWords(cachedColor, cachedAlpha, c.word, kModulateTexturePrimary);
        EXPECT_EQ(TexEnv(GL_COMBINE_RGB), c.mode);
        EXPECT_EQ(TexEnv(GL_SRC0_RGB), c.src0);
        EXPECT_EQ(TexEnv(GL_OPERAND0_RGB), c.op0);
        EXPECT_EQ(TexEnv(GL_SRC1_RGB), c.src1);
        EXPECT_EQ(TexEnv(GL_OPERAND1_RGB), c.op1);
        EXPECT_FLOAT_EQ(TexEnvFloat(GL_RGB_SCALE), c.scale);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TextureCombinersGLES, TheSameWordsProgramNothingTheSecondTime)
{
    glActiveTexture(GL_TEXTURE0);
    uint32_t cachedColor = ~0u;
    uint32_t cachedAlpha = ~0u;
    ApplyCombinerWords(cachedColor, cachedAlpha, kModulateTexturePrimary, kModulateTexturePrimary);
    // Changed behind the cache's back: a second apply does not touch it.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    ApplyCombinerWords(cachedColor, cachedAlpha, kModulateTexturePrimary, kModulateTexturePrimary);
    // Still REPLACE: the skip compares against the cache, not against what GL holds.
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_REPLACE);
    EXPECT_EQ(TexEnv(GL_COMBINE_ALPHA), GL_REPLACE);
    // Only the alpha word changed: only the alpha part is sent.
    ApplyCombinerWords(cachedColor, cachedAlpha, kModulateTexturePrimary, kAddTexturePrevious);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_REPLACE);
    EXPECT_EQ(TexEnv(GL_COMBINE_ALPHA), GL_ADD);
}

TEST_F(TextureCombinersGLES, ThreeArgumentsInterpolateByAnAlpha)
{
    // Operation byte 0x8B: three arguments, argument 2 the primary colour
    // (source 3) with operand index 2, function 0 (interpolate).
    const uint32_t word = (Combiner(1, 0, 0, 0, 0) & ~0xFF00u) | (0x8Bu << 8);
    glActiveTexture(GL_TEXTURE0);
    uint32_t cachedColor = ~0u;
    uint32_t cachedAlpha = ~0u;
    ApplyCombinerWords(cachedColor, cachedAlpha, word, word);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_INTERPOLATE);
    EXPECT_EQ(TexEnv(GL_SRC2_RGB), GL_PRIMARY_COLOR);
    EXPECT_EQ(TexEnv(GL_OPERAND2_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(TexEnv(GL_COMBINE_ALPHA), GL_INTERPOLATE);
    EXPECT_EQ(TexEnv(GL_SRC2_ALPHA), GL_PRIMARY_COLOR);
    EXPECT_EQ(TexEnv(GL_OPERAND2_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureCombinersGLES, Dot3RGBALeavesTheAlphaPartButCachesItsWord)
{
    glActiveTexture(GL_TEXTURE0);
    // Presets a distinct alpha function so an untouched alpha part can be told apart from a
    // programmed one.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_SUBTRACT);
    uint32_t cachedColor = ~0u;
    uint32_t cachedAlpha = ~0u;
    // Operation 7 is read as GL_DOT3_RGBA, which covers the alpha part too, so the alpha word is
    // cached but not sent; a later apply of that alpha word is then skipped.
    ApplyCombinerWords(cachedColor, cachedAlpha, Combiner(1, 0, 3, 0, 7), kAddTexturePrevious);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_DOT3_RGBA);
    EXPECT_EQ(TexEnv(GL_COMBINE_ALPHA), GL_SUBTRACT);
    EXPECT_EQ(cachedAlpha, kAddTexturePrevious);
}

TEST_F(TextureCombinersGLES, CreateRefusesWhatES11CannotRun)
{
    const FastPropertyName first = AddTexture("_CombinerFirst", {255, 0, 0, 255});
    ShaderText::TextureStage stages[3];
    for (ShaderText::TextureStage& stage : stages) {
        stage.texture = first;
        stage.colorCombiner = stage.alphaCombiner = kModulateTexturePrimary;
    }
    // Lowering the global unit limit to 2 makes three stages too many for CreateTextureCombiners.
    GetGraphicsCaps().maxTexUnits = 2;
    EXPECT_EQ(m_Device->CreateTextureCombiners(3, stages, &m_Props), nullptr);
    TextureCombiners* two = m_Device->CreateTextureCombiners(2, stages, &m_Props);
    EXPECT_NE(two, nullptr);
    // DeleteTextureCombiners also sets the caller's pointer to null, as the next check shows.
    m_Device->DeleteTextureCombiners(two);
    EXPECT_EQ(two, nullptr);

    // Operation byte 0xA0: a three-argument function other than interpolate.
    stages[0].colorCombiner = (kModulateTexturePrimary & ~0xFF00u) | (0xA0u << 8);
    EXPECT_EQ(m_Device->CreateTextureCombiners(1, stages, &m_Props), nullptr);
    // 0x8B interpolates and is fine.
    stages[0].colorCombiner = (kModulateTexturePrimary & ~0xFF00u) | (0x8Bu << 8);
    TextureCombiners* lerp = m_Device->CreateTextureCombiners(1, stages, &m_Props);
    EXPECT_NE(lerp, nullptr);
    m_Device->DeleteTextureCombiners(lerp);
}

TEST_F(TextureCombinersGLES, UnitsAboveTheStagesAreDisabled)
{
    const FastPropertyName first = AddTexture("_CombinerUnitsFirst", {255, 0, 0, 255});
    const FastPropertyName second = AddTexture("_CombinerUnitsSecond", {0, 255, 0, 255});
    ShaderText::TextureStage stages[2];
    stages[0].texture = first;
    stages[0].colorCombiner = stages[0].alphaCombiner = kModulateTexturePrimary;
    stages[1].texture = second;
    stages[1].colorCombiner = stages[1].alphaCombiner = kAddTexturePrevious;
    TextureCombiners* both = m_Device->CreateTextureCombiners(2, stages, &m_Props);
    TextureCombiners* one = m_Device->CreateTextureCombiners(1, stages, &m_Props);
    ASSERT_NE(both, nullptr);
    ASSERT_NE(one, nullptr);
    // Setting both first enables unit 1, so the later one-stage set must actively disable it.
    m_Device->SetTextureCombiners(both, &m_Props);
    EXPECT_TRUE(m_Device->GetUnitState(1).enabled);
    m_Device->SetTextureCombiners(one, &m_Props);
    EXPECT_TRUE(m_Device->GetUnitState(0).enabled);
    // Both the device's unit record and GL's own GL_TEXTURE_2D enable are checked for every unit
    // past the first.
    for (int unit = 1; unit < GetGraphicsCaps().maxTexUnits; ++unit) {
        EXPECT_FALSE(m_Device->GetUnitState(unit).enabled) << unit;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
    }
    // The loop moved GL's active unit behind the device's back; restoring unit 0 brings GL back in
    // line with what the device reports.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(m_Device->GetActiveUnit(), 0);
    m_Device->DeleteTextureCombiners(both);
    m_Device->DeleteTextureCombiners(one);
}

TEST_F(TextureCombinersGLES, TheRenderLoopFlagSkipsARepeatedSetUp)
{
    const FastPropertyName first = AddTexture("_CombinerCacheFirst", {255, 0, 0, 255});
    ShaderText::TextureStage stage;
    stage.texture = first;
    stage.colorCombiner = stage.alphaCombiner = kModulateTexturePrimary;
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, &stage, &m_Props);
    ASSERT_NE(combiners, nullptr);
    for (const bool cacheValid : {false, true}) {
        SCOPED_TRACE(cacheValid);
        RenderLoopStateCacheValid = cacheValid;
        m_Device->SetTextureCombiners(combiners, &m_Props);
        // Clearing the stats between the two sets means only the second one is counted.
        ResetFrameStats(m_Device->GetFrameStats());
        m_Device->SetTextureCombiners(combiners, &m_Props);
        const GfxDeviceStats& stats = m_Device->GetFrameStats();
        // The repeated bind is counted as redundant unless the set-up is skipped.
        EXPECT_EQ(stats.redundantChanges[kStatTextureBinds], cacheValid ? 0 : 1);
    }
    // The flag is global, so it is cleared before other tests run.
    RenderLoopStateCacheValid = false;
    m_Device->DeleteTextureCombiners(combiners);
}

// Unit 0 modulates its texture with the vertex colour, unit 1 adds its
// texture: the fixed-function pipeline's own result.
TEST_F(TextureCombinersGLES, TwoStagesModulateThenAdd)
{
    SetPlainStates();
    const FastPropertyName first = AddTexture("_CombinerSceneFirst", {255, 128, 0, 255});
    const FastPropertyName second = AddTexture("_CombinerSceneSecond", {0, 0, 64, 255});
    ShaderText::TextureStage stages[2];
    stages[0].texture = first;
    stages[0].colorCombiner = stages[0].alphaCombiner = kModulateTexturePrimary;
    stages[1].texture = second;
    stages[1].colorCombiner = stages[1].alphaCombiner = kAddTexturePrevious;
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(2, stages, &m_Props);
    ASSERT_NE(combiners, nullptr);
    m_Device->SetTextureCombiners(combiners, &m_Props);
    // Vertex colour (0.5, 1, 1, 1): red 1 x 0.5 = 0.5, green 128/255 x 1 ≈ 0.5, blue 0 + 64/255 ≈
    // 0.25, and alpha 1 + 1 clamps to 1, giving bytes near (128, 128, 64, 255).
    DrawQuad(ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f));
    // (1, 0.5, 0) x (0.5, 1, 1) + (0, 0, 0.25)
    ExpectNear(ReadPixel(8, 8), {128, 128, 64, 255});
    m_Device->DeleteTextureCombiners(combiners);
    // No GL error may remain after create, set, draw and delete.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
