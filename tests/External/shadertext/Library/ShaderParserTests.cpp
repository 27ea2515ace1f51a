/*
 * Tests the shader-text parser through ParseText. A fixture clears the error collector before each
 * parse and keeps the last parsed tree, so the pass pointers returned by FirstPass stay valid
 * until the next parse replaces that tree. The cases cover rejected and accepted texts, state
 * statements and which passes they reach, combiner encodings, properties, program and sub-program
 * handling, sub-program choice by renderer kind, keyword masks, channel bindings, deep nesting,
 * fallbacks and the shader name recorded before a failure.
 */
#include "External/shadertext/Library/parser.h"

#include "External/shadertext/Library/KeywordQueries.h"
#include "External/shadertext/Library/lexer.h"
#include "External/shadertext/Library/shadererrors.h"
#include "External/shadertext/Library/shaderparser.h"
#include "ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace Velto {
namespace {

using namespace ShaderText;

class ShaderTextParser : public Testing::ShaderRuntimeTest {
protected:
    // The collector is cleared before each parse, so FirstMessage and HasErrors reflect only the
    // latest text. The renderer kind defaults to OpenGLES20.
    std::unique_ptr<ParsedShader> Parse(const std::string& text, int rendererKind = kGfxRendererOpenGLES20)
    {
        m_Errors.Clear();
        return ParseText(text.data(), text.size(), rendererKind, m_Errors);
    }
    // The first pass of the first subshader of "Shader "S" { SubShader { body } }".
    const ParserPass* FirstPass(const std::string& subShaderBody)
    {
        // The tree is kept in m_Parsed because the returned pass points into it. This returns null
        // if parsing fails, if there is no subshader or pass, or if the first pass is not a
        // ParserPass.
        m_Parsed = Parse("Shader \"S\" { SubShader { " + subShaderBody + " } }");
        if (m_Parsed == nullptr || m_Parsed->subShaders.empty() || m_Parsed->subShaders[0]->passes.empty())
            return nullptr;
        return dynamic_cast<const ParserPass*>(m_Parsed->subShaders[0]->passes[0].get());
    }
    std::string FirstMessage() const
    {
        // This is the entry that sorts first in the collector, or an empty string when there are
        // no entries.
        return m_Errors.GetEntries().empty() ? std::string() : m_Errors.GetEntries().begin()->message;
    }

    ShaderErrors m_Errors;
    std::unique_ptr<ParsedShader> m_Parsed;
};

TEST_F(ShaderTextParser, RejectedTexts)
{
    const char* const cases[] = {
        // A state after a subshader's last pass.
        "Shader \"S\" { SubShader { Pass { } Cull Off } }",
        // A subshader without a pass.
        "Shader \"S\" { SubShader { } }",
        // A state after the first SetTexture.
        "Shader \"S\" { SubShader { Pass { SetTexture [_A] { combine texture } Cull Off } } }",
        // A state after a subshader inside a category.
        "Shader \"S\" { Category { SubShader { Pass { } } ZWrite Off } }",
        // Properties anywhere but first.
        "Shader \"S\" { SubShader { Pass { } } Properties { } }",
        "Shader \"S\" { Properties { } Properties { } SubShader { Pass { } } }",
        // ColorMask Off stays rejected.
        "Shader \"S\" { SubShader { Pass { ColorMask Off } } }",
        // Fog Off.
        "Shader \"S\" { SubShader { Pass { Fog Off } } }",
        "Shader \"S\" { SubShader { Pass { Fog { Off } } } }",
        // A mixed tag pair.
        "Shader \"S\" { SubShader { Tags { \"Queue\" = Transparent } Pass { } } }",
        // A texture default without {} makes a later property an error.
        "Shader \"S\" { Properties { _A (\"A\", 2D) = \"white\" _C (\"C\", Color) = (1,1,1,1) } SubShader { Pass { } } }",
        // Texts that end inside a block, or go on after the shader.
        "Shader \"S\" { SubShader { Pass { ",
        "Shader \"S\" { SubShader { Pass { } } } Shader",
        "Shader S { }",
        "",
        // An empty BindChannels block, a bad program statement shape.
        "Shader \"S\" { SubShader { Pass { BindChannels { } } } }",
        "Shader \"S\" { SubShader { Pass { Program { } } } }",
        // A state at shader level.
        "Shader \"S\" { Cull Off SubShader { Pass { } } }",
    };
    // Every rejected text gives a null tree and the same generic "Parse error: syntax error"
    // message.
    for (const char* text : cases) {
        EXPECT_EQ(Parse(text), nullptr) << text;
        EXPECT_EQ(FirstMessage(), "Parse error: syntax error") << text;
        EXPECT_TRUE(m_Errors.HasErrors()) << text;
    }
}

TEST_F(ShaderTextParser, AcceptedTexts)
{
    const char* const cases[] = {
        "Shader \"S\" { }",
        "Shader \"S\" { Fallback \"X\" }",
        "Shader \"S\" { Fallback \"X\", 1 Fallback Off Dependency \"a\" = \"b\" }",
        "Shader \"S\" { Category { ZWrite Off Fallback \"X\" SubShader { Pass { } } Category { } } }",
        "Shader \"S\" { Properties { _A (\"A\", 2D) = \"white\" {} _C (\"C\", Color) = (1,1,1) } SubShader { Pass { } } }",
        "Shader \"S\" { SubShader { Pass { ColorMask 0 } UsePass \"A/B\" GrabPass { } GrabPass { Name \"g\" \"_Grab\" Tags { a = b } } } }",
        "Shader \"S\" { SubShader { Pass { SetTexture [_A] SetTexture [_B] { combine previous } } } }",
        "Shader \"S\" { SubShader { Pass { Material { Diffuse [_Color] Shininess 0.5 Ambient (1,1,1,1) } "
        "Fog { Mode Linear Range 1, [_End] Density 0.1 Color (1,0,0) } Lighting On SeparateSpecular Off "
        "AlphaToMask On ColorMaterial AmbientAndDiffuse AlphaTest Off AlphaTest GEqual [_Cut] Offset 1, 2 LOD 3 } } }",
    };
    for (const char* text : cases) {
        // On failure, the first error message is printed to show why the text was rejected.
        EXPECT_NE(Parse(text), nullptr) << text << ": " << FirstMessage();
        EXPECT_FALSE(m_Errors.HasErrors()) << text;
    }
}

TEST_F(ShaderTextParser, DefaultShaderText)
{
    const ParserPass* pass = FirstPass(
        "Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}");
    ASSERT_NE(pass, nullptr) << FirstMessage();
    EXPECT_EQ(pass->state.m_Cull, 0);
    ASSERT_EQ(pass->textureStages.size(), 1u);
    const TextureStage& stage = pass->textureStages[0];
    EXPECT_EQ(stage.colorCombiner, 0x01020000u);
    EXPECT_EQ(stage.alphaCombiner, 0x01020000u);
    EXPECT_TRUE(stage.hasConstantColor);
    EXPECT_EQ(stage.constantColor.x.val, 1.0f);
    EXPECT_EQ(stage.constantColor.y.val, 0.0f);
    EXPECT_EQ(stage.constantColor.w.val, 1.0f);
    EXPECT_EQ(m_Parsed->name, "S");
    // The name is stored both in the tree and in the global CurrentShaderName.
    EXPECT_EQ(CurrentShaderName, "S");
}

TEST_F(ShaderTextParser, CombinerWords)
{
    const struct {
        const char* combine;
        uint32_t color;
        uint32_t alpha;
    } cases[] = {
        {"Texture * Primary Double", 0x02010103u, 0x02010103u},
        {"Texture, Previous", 0x01010000u, 0x01040004u},
        {"One - Texture", 0x01090000u, 0x01090000u},
        {"Texture Lerp (Constant) Previous", 0x01018200u, 0x01018200u},
        {"Texture + Previous", 0x01010200u, 0x01010200u},
        {"Texture + - Previous", 0x01010300u, 0x01010300u},
        {"Texture - Previous Quad", 0x04010400u, 0x04010400u},
        {"Texture Dot3 Primary", 0x01010603u, 0x01010603u},
        {"Texture Dot3RGBA Primary", 0x01010703u, 0x01010703u},
        {"Texture * Primary + Constant", 0x0101A302u, 0x0101A302u},
        {"Texture * Primary + - Constant", 0x0101C302u, 0x0101C302u},
        {"Texture * Primary - Constant", 0x0101E302u, 0x0101E302u},
        {"Previous Alpha * One - Texture Alpha", 0x01040109u + 0x4u, 0x01040109u + 0x4u},
    };
    for (const auto& c : cases) {
        // Each combine expression is parsed in a fresh single-stage pass, and a mismatch is
        // printed in hex.
        const ParserPass* pass = FirstPass(std::string("Pass { SetTexture [_A] { combine ") + c.combine + " } }");
        ASSERT_NE(pass, nullptr) << c.combine << ": " << FirstMessage();
        ASSERT_EQ(pass->textureStages.size(), 1u);
        EXPECT_EQ(pass->textureStages[0].colorCombiner, c.color) << std::hex << c.combine;
        EXPECT_EQ(pass->textureStages[0].alphaCombiner, c.alpha) << std::hex << c.combine;
    }
    // A SetTexture without a block still makes a stage, and its default color and alpha encodings
    // differ.
    const ParserPass* bare = FirstPass("Pass { SetTexture [_A] }");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->textureStages[0].colorCombiner, 0x01010000u);
    EXPECT_EQ(bare->textureStages[0].alphaCombiner, 0x01050004u);
    const ParserPass* matrix = FirstPass("Pass { SetTexture [_A] { Matrix [_M] } }");
    ASSERT_NE(matrix, nullptr);
    // Matrix inside the block stores its property name next to the texture name taken from the
    // brackets.
    EXPECT_EQ(matrix->textureStages[0].matrix, Name("_M"));
    EXPECT_EQ(matrix->textureStages[0].texture, Name("_A"));
}

TEST_F(ShaderTextParser, StatesReachThePassesAfterThem)
{
    // ZWrite Off, set in the category before the subshader, reaches both passes. Blend One One,
    // placed between the passes, changes only the second pass, so the first keeps the default 1
    // and 0. A state after the last pass would be rejected, so the second pass is needed.
    m_Parsed = Parse("Shader \"S\" { Category { ZWrite Off SubShader { Pass { } Blend One One Pass { } } } }");
    ASSERT_NE(m_Parsed, nullptr);
    const auto& passes = m_Parsed->subShaders[0]->passes;
    const auto& first = static_cast<const ParserPass&>(*passes[0]).state;
    const auto& second = static_cast<const ParserPass&>(*passes[1]).state;
    EXPECT_FALSE(first.m_ZWrite);
    EXPECT_EQ(first.m_SrcBlend, 1);
    EXPECT_EQ(first.m_DstBlend, 0);
    EXPECT_EQ(second.m_SrcBlend, 1);
    EXPECT_EQ(second.m_DstBlend, 1);
    EXPECT_EQ(second.m_DstBlendAlpha, 1);
}

TEST_F(ShaderTextParser, StateStatements)
{
    const ParserPass* pass = FirstPass("Pass { Blend SrcAlpha OneMinusSrcAlpha, One Zero ZTest Greater ZWrite Off "
                                       "Cull Front ColorMask RGB Offset -1.5, -2.7 LOD 200.7 Name \"base\" Color [_C] }");
    ASSERT_NE(pass, nullptr) << FirstMessage();
    const ParserState& state = pass->state;
    EXPECT_EQ(state.m_SrcBlend, 5);
    EXPECT_EQ(state.m_DstBlend, 10);
    EXPECT_EQ(state.m_SrcBlendAlpha, 1);
    EXPECT_EQ(state.m_DstBlendAlpha, 0);
    EXPECT_EQ(state.m_ZTest, 5);
    EXPECT_FALSE(state.m_ZWrite);
    EXPECT_EQ(state.m_Cull, 1);
    EXPECT_EQ(state.m_ColorMask, 14);
    EXPECT_FLOAT_EQ(state.m_OffsetFactor, -1.5f);
    EXPECT_FLOAT_EQ(state.m_OffsetUnits, -2.7f);
    EXPECT_EQ(state.m_LOD, 200);
    EXPECT_EQ(state.m_Name, "BASE");
    EXPECT_EQ(state.m_Color.ptr, Name("_C"));

    // A later Blend Off returns the factors to their defaults. ZTest Off and ColorMask 0 both give
    // 0.
    pass = FirstPass("Pass { Blend SrcAlpha OneMinusSrcAlpha Blend Off ZTest Off ColorMask 0 }");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->state.m_SrcBlend, 1);
    EXPECT_EQ(pass->state.m_DstBlendAlpha, 0);
    EXPECT_EQ(pass->state.m_ZTest, 0);
    EXPECT_EQ(pass->state.m_ColorMask, 0);

    // Digits past a float's range scan as infinity; whole-number states hold
    // at the ends of their range.
    const std::string manyNines(60, '9');
    // Sixty nines exceed the float range and scan as infinity. The conversion then clamps to
    // INT32_MAX, or to INT32_MIN for the negative value. NumberToInt32 truncates toward zero,
    // saturates 3e9, and maps NaN to 0.
    pass = FirstPass("Pass { LOD " + manyNines + " }");
    ASSERT_NE(pass, nullptr) << FirstMessage();
    EXPECT_EQ(pass->state.m_LOD, INT32_MAX);
    pass = FirstPass("Pass { LOD -" + manyNines + " }");
    ASSERT_NE(pass, nullptr) << FirstMessage();
    EXPECT_EQ(pass->state.m_LOD, INT32_MIN);
    EXPECT_EQ(NumberToInt32(-2.7f), -2);
    EXPECT_EQ(NumberToInt32(3e9f), INT32_MAX);
    EXPECT_EQ(NumberToInt32(std::numeric_limits<float>::quiet_NaN()), 0);

    // An empty pass gets ZTest 4, the same value the lexer gives LEqual, and fog mode -1, the
    // lexer's value for Global. Fog color and start refer to built-in named properties.
    pass = FirstPass("Pass { }");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->state.m_ZTest, 4);
    EXPECT_EQ(pass->state.m_FogMode, -1);
    EXPECT_EQ(pass->state.m_FogColor.ptr, Name("velto_FogColor"));
    EXPECT_EQ(pass->state.m_FogStart.ptr, Name("velto_FogStart"));
}

TEST_F(ShaderTextParser, OuterTagsWin)
{
    // Subshader tags are copied into each pass and override the pass's value for the same key. A
    // key set only by the pass stays in the pass and is not added to the subshader.
    m_Parsed = Parse("Shader \"S\" { SubShader { Tags { \"Queue\" = \"Transparent\" } "
                     "Pass { Tags { \"Queue\" = \"Geometry\" \"LightMode\" = \"Always\" } } } }");
    ASSERT_NE(m_Parsed, nullptr);
    const auto& pass = static_cast<const ParserPass&>(*m_Parsed->subShaders[0]->passes[0]);
    EXPECT_EQ(pass.state.m_Tags.at(GetTagID("Queue")), GetTagID("Transparent"));
    EXPECT_EQ(pass.state.m_Tags.at(GetTagID("LightMode")), GetTagID("Always"));
    EXPECT_EQ(m_Parsed->subShaders[0]->tags.at(GetTagID("Queue")), GetTagID("Transparent"));
    EXPECT_EQ(m_Parsed->subShaders[0]->tags.count(GetTagID("LightMode")), 0u);
}

TEST_F(ShaderTextParser, Properties)
{
    // _C gives three color components, and the fourth comes out as 1. _W is declared Float but
    // given four numbers, so its type becomes Vector. CubeReflect sets texGen to 4.
    m_Parsed = Parse("Shader \"S\" { Properties { _C (\"Colour\", Color) = (1, 0.5, 0) _V (\"V\", Vector) = (1,2,3,4) "
                     "_F (\"F\", Float) = 0.7 _W (\"W\", Float) = (1,2,3,4) _R (\"R\", Range (0, 1)) = 0.5 "
                     "_T (\"T\", Cube) = \"grey\" { TexGen CubeReflect Matrix [_M] LightmapMode 2D } } }");
    ASSERT_NE(m_Parsed, nullptr) << FirstMessage();
    const auto& p = m_Parsed->properties;
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].type, kPropertyColor);
    EXPECT_EQ(p[0].value[3], 1.0f);
    EXPECT_EQ(p[0].description, "Colour");
    EXPECT_EQ(p[1].type, kPropertyVector);
    EXPECT_EQ(p[2].type, kPropertyFloat);
    EXPECT_FLOAT_EQ(p[2].value[0], 0.7f);
    EXPECT_EQ(p[3].type, kPropertyVector);
    EXPECT_EQ(p[4].type, kPropertyRange);
    EXPECT_FLOAT_EQ(p[4].value[0], 0.5f);
    EXPECT_EQ(p[5].type, kPropertyTexture);
    EXPECT_EQ(p[5].texEnv.dimension, 4);   // the declared dimension wins
    EXPECT_EQ(p[5].texEnv.texGen, 4);
    EXPECT_EQ(p[5].texEnv.matrixName, "_M");
    EXPECT_EQ(p[5].texEnv.defaultTextureName, "grey");
}

TEST_F(ShaderTextParser, ProgramStatements)
{
    // An unknown program type such as "xp" only records "Shader program had errors"; the parse
    // itself still succeeds.
    EXPECT_NE(FirstPass("Pass { Program \"xp\" { } }"), nullptr);
    EXPECT_EQ(FirstMessage(), "Shader program had errors");
    EXPECT_TRUE(m_Errors.HasErrors());

    // A second "vp" program records a message and replaces the first, so slot 1 holds "b". "vp"
    // programs go in slot 1 and "fp" programs in slot 2, and the other slots stay null.
    const ParserPass* pass = FirstPass("Pass { Program \"vp\" { SubProgram { \"a\" } } Program \"vp\" { SubProgram { \"b\" } } }");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(FirstMessage(), "Shader program of type 'vp' already exists");
    ASSERT_NE(pass->programs[1], nullptr);
    EXPECT_EQ(pass->programs[1]->subPrograms[0]->programText, "b");
    EXPECT_EQ(pass->programs[0], nullptr);
    EXPECT_EQ(pass->programs[2], nullptr);

    // Programs outside a pass have no effect.
    m_Parsed = Parse("Shader \"S\" { SubShader { Program \"fp\" { SubProgram { \"x\" } } Pass { } } }");
    ASSERT_NE(m_Parsed, nullptr);
    EXPECT_EQ(static_cast<const ParserPass&>(*m_Parsed->subShaders[0]->passes[0]).programs[2], nullptr);

    // Statements of a sub-program body are accepted and dropped.
    pass = FirstPass("Pass { Program \"vp\" { SubProgram \"gles \" { Bind \"v\" Vertex Float 1 [_A] Vector 2 [_B] "
                     "Matrix 3 [_C] Matrix 4 [_D] 5 SetTexture 0 [_T] 2D } } }");
    ASSERT_NE(pass, nullptr) << FirstMessage();
    EXPECT_EQ(pass->programs[1]->subPrograms.size(), 1u);
    // A Bind after a SetTexture line stays in the texture block: its channel is an identifier.
    EXPECT_EQ(FirstPass("Pass { Program \"vp\" { SubProgram { SetTexture [_T] 2D Bind \"v\" Vertex } } }"), nullptr);
}

TEST_F(ShaderTextParser, SubProgramChoiceByRenderer)
{
    // A sub-program tagged with a renderer string is kept only for the kinds listed in the cases.
    // The untagged "C" is kept for every kind, and kept sub-programs stay in text order.
    const std::string text = "Shader \"S\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"A\" } "
                             "SubProgram \"opengl\" { \"B\" } SubProgram \"glesdesktop \" { \"D\" } SubProgram { \"C\" } } } } }";
    const struct {
        int kind;
        const char* texts;
    } cases[] = {{kGfxRendererOpenGLES20, "AC"}, {kGfxRendererOpenGLES, "ABDC"}, {0, "BC"}, {10, "DC"}, {5, "C"}};
    for (const auto& c : cases) {
        m_Parsed = Parse(text, c.kind);
        ASSERT_NE(m_Parsed, nullptr);
        const auto& program = *static_cast<const ParserPass&>(*m_Parsed->subShaders[0]->passes[0]).programs[1];
        std::string texts;
        for (const auto& sub : program.subPrograms)
            texts += sub->programText;
        EXPECT_EQ(texts, c.texts) << c.kind;
    }
}

// Keywords A and B are 3 and 5; every other name is beyond a mask.
class LetteredKeywords final : public KeywordQueries {
public:
    const char* GetName() const override { return "lettered keywords"; }
    // Any other name gets 40, which is past the 32 bits of the uint32_t mask, so "C" adds no bit.
    int RegisterKeyword(const std::string& name) override { return name == "A" ? 3 : (name == "B" ? 5 : 40); }
    uint32_t GetActiveKeywords() override { return 0; }
    int FindKeyword(const char*) override { return -1; }
};

TEST_F(ShaderTextParser, KeywordsBuildTheMask)
{
    // Keyword queries are installed globally. The current ones are saved (null when the null
    // implementation is installed) and restored before any ASSERT, so that `keywords`, a local, is
    // not left installed if the test fails.
    KeywordQueries* const saved = IsNullKeywordQueriesInstalled() ? nullptr : &GetKeywordQueries();
    LetteredKeywords keywords;
    SetKeywordQueries(&keywords);
    const ParserPass* pass = FirstPass("Pass { Program \"vp\" { SubProgram { Keywords { \"A\" \"B\" \"C\" } \"x\" } } }");
    SetKeywordQueries(saved);
    ASSERT_NE(pass, nullptr);
    // Bits 3 and 5 give 8 + 32 = 40.
    EXPECT_EQ(pass->programs[1]->subPrograms[0]->keywordMask, (1u << 3) | (1u << 5));
}

TEST_F(ShaderTextParser, ChannelBindings)
{
    const ParserPass* pass = FirstPass("Pass { BindChannels { Bind \"Vertex\", color Bind \"texcoord\", texcoord3 "
                                       "Bind \"normal\", normal Bind \"nothing\", ATTR2 } }");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(FirstMessage(), "Invalid channel binding (0 to 2)");
    EXPECT_EQ(m_Errors.GetEntries().begin()->line, 0);
    const ChannelAssignments& channels = pass->state.m_Channels;
    EXPECT_EQ(channels.GetSourceForTarget(2), -1);
    EXPECT_EQ(channels.GetSourceForTarget(8), 3);
    EXPECT_EQ(channels.GetSourceForTarget(3), 1);
    EXPECT_EQ(channels.GetSourceForTarget(15), -1);
    // Target 15 is set in the target mask even though GetSourceForTarget returns -1 for it.
    EXPECT_NE(channels.GetTargetMask() & (1u << 15), 0u);
    // The used-channel mask has one bit per accepted source, 3 and 1, giving 0xA.
    EXPECT_EQ(channels.GetUsedChannelMask(), (1u << 3) | (1u << 1));
}

TEST_F(ShaderTextParser, DeepCategoriesExhaustTheStack)
{
    std::string text = "Shader \"S\" { ";
    // 3000 nested Category blocks exhaust the parser's stack. The parse returns null with "memory
    // exhausted" instead of the syntax error that the unclosed text would otherwise give.
    for (int i = 0; i < 3000; ++i)
        text += "Category { ";
    EXPECT_EQ(Parse(text), nullptr);
    EXPECT_EQ(FirstMessage(), "Parse error: memory exhausted");
}

TEST_F(ShaderTextParser, FallbackAndDependencies)
{
    // A later Fallback replaces an earlier one, and the trailing ", 2" is accepted. The dependency
    // value keeps its letter case.
    m_Parsed = Parse("Shader \"S\" { Fallback \"A\" Fallback \"B\", 2 Dependency \"x\" = \"Y\" }");
    ASSERT_NE(m_Parsed, nullptr);
    EXPECT_EQ(m_Parsed->fallbackName, "B");
    EXPECT_FALSE(m_Parsed->fallbackOff);
    ASSERT_EQ(m_Parsed->dependencies.size(), 1u);
    EXPECT_EQ(m_Parsed->dependencies[0].second, "Y");
    m_Parsed = Parse("Shader \"S\" { Fallback Off }");
    ASSERT_NE(m_Parsed, nullptr);
    EXPECT_TRUE(m_Parsed->fallbackOff);
}

TEST_F(ShaderTextParser, NameReadBeforeAnErrorIsKept)
{
    // A name read before the error stays in CurrentShaderName. A Shader with no name string leaves
    // it empty, so the second parse clears "Broken".
    EXPECT_EQ(Parse("Shader \"Broken\" { SubShader { } }"), nullptr);
    EXPECT_EQ(CurrentShaderName, "Broken");
    EXPECT_EQ(Parse("Shader { }"), nullptr);
    EXPECT_EQ(CurrentShaderName, "");
}

} // namespace
} // namespace Velto
