/*
 * Checks how shader text becomes runnable shaders on a recording ES 2.0 device. It covers parsing
 * into IntShader, naming, UsePass and Fallback resolution across shaders, the error and warning
 * messages with their lines, the keyword registry and keyword-driven sub-program choice, and
 * shadow pass lookup. The fixture creates a ScriptMapper, puts it in its manager slot and points
 * the parser's name lookups at it. Tests therefore register the shaders a later UsePass or
 * Fallback refers to with AddShader first. TearDown undoes all of this in reverse and zeroes the
 * global keyword mask, so no test's state reaches the next one.
 */
#include "Runtime/Shaders/Shader.h"

#include "External/shadertext/Library/KeywordQueries.h"
#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/parser.h"
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/shadererrors.h"
#include "External/shadertext/Library/shaderparser.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

using namespace ShaderText;

// Shader assets on a recording ES 2.0 device, found by name through a script
// mapper in its manager slot.
class ShaderAssetTest : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        // The recording device needs no GPU. Its ES 2.0 renderer still decides which subshaders
        // count as runnable; a GrabPass subshader, for one, does not.
        SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20));
        InitializeGlobals();
        m_Mapper = CreateObjectOfClass<ScriptMapper>();
        SetManagerByIndex(kScriptMapperSlot, m_Mapper);
        // This makes UsePass and Fallback names resolve against the mapper that AddShader fills.
        ShaderText::SetParsedShaderLookup(&GetScriptMapperShaderLookup());
        ListenForDestroyedShaders();
    }

    void TearDown() override
    {
        // Shaders are deleted before the mapper that still lists them, then the slot is cleared
        // and the mapper is deleted.
        for (Object* object : m_Objects)
            DeleteObjectInstance(object);
        SetManagerByIndex(kScriptMapperSlot, nullptr);
        DeleteObjectInstance(m_Mapper);
        CleanupShaderSystem();
        ShaderText::SetParsedShaderLookup(nullptr);
        StopListeningForDestroyedShaders();
        DestroyGfxDevice();
        // g_ShaderKeywords is a process-wide mask that KeywordsSelectSubPrograms changes, so it is
        // reset here.
        g_ShaderKeywords = 0;
    }

    // A shader built from the text and registered under its name.
    Shader* AddShader(const std::string& text)
    {
        Shader* const shader = CreateObjectOfClass<Shader>();
        m_Objects.push_back(shader);
        // The text is given to SetScriptText before registration, so the name used below is the
        // one the text declares. Empty text leaves the shader on the default IntShader.
        shader->SetScriptText(text);
        m_Mapper->AddShader(shader, shader->GetShaderName());
        return shader;
    }

    // A shader as read from a file: registered, not parsed yet.
    Shader* AddUnparsedShader(const std::string& name, const std::string& text)
    {
        Shader* const shader = CreateObjectOfClass<Shader>();
        m_Objects.push_back(shader);
        // AssignScript followed by AfterDataRead stores the text as loading would. The shader is
        // registered under the given name, and the lookup test later parses it through
        // LookupParsedShaderByName.
        shader->AssignScript(text);
        shader->AfterDataRead();
        m_Mapper->AddShader(shader, name);
        return shader;
    }

    std::unique_ptr<IntShader> Parse(const std::string& text)
    {
        std::unique_ptr<ParsedShader> parsed;
        // Errors are cleared on every call, so HasMessage sees only this parse. The ParsedShader
        // output is dropped, and only the IntShader or null comes back.
        m_Errors.Clear();
        return ParseShader(text.data(), text.size(), parsed, m_Errors);
    }

    bool HasMessage(const std::string& message, int line, bool warning) const
    {
        // An entry matches only when its message, line and warning flag are all equal. Tests pass
        // -1 for messages that carry no line.
        for (const ShaderErrors::Entry& entry : m_Errors.GetEntries()) {
            if (entry.message == message && entry.line == line && entry.warning == warning)
                return true;
        }
        return false;
    }

    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Objects;
    ShaderErrors m_Errors;
};

// Shader A has two subshaders. Its first holds passes named "base" and "Other"; its second holds
// one pass named "base".
const char kBaseShader[] = "Shader \"A\" { SubShader { Pass { Name \"base\" Cull Front } Pass { Name \"Other\" } } "
                           "SubShader { Pass { Name \"base\" } } }";

TEST_F(ShaderAssetTest, DefaultShaderIsMagentaAndForcedSupported)
{
    // Empty text has no declared shader, so the shader gets the shared default IntShader and
    // reports itself unsupported.
    Shader* const shader = AddShader("");
    ASSERT_NE(Shader::GetDefaultIntShader(), nullptr);
    EXPECT_EQ(shader->GetIntShader(), Shader::GetDefaultIntShader());
    EXPECT_FALSE(shader->IsSupported());
    const IntShader& defaults = *Shader::GetDefaultIntShader();
    ASSERT_EQ(defaults.m_SubShaders.size(), 1u);
    const Pass& pass = *defaults.m_SubShaders[0]->m_Passes[0];
    ASSERT_EQ(pass.m_TextureStages.size(), 1u);
    EXPECT_EQ(pass.m_TextureStages[0].colorCombiner, 0x01020000u);
    // The default's only texture stage carries a constant colour whose z (blue) channel is 1.
    EXPECT_EQ(pass.m_TextureStages[0].constantColor.z.val, 1.0f);
    EXPECT_EQ(GetDefaultShader()->GetIntShader(), Shader::GetDefaultIntShader());
}

TEST_F(ShaderAssetTest, ShaderTakesTheNameItsTextDeclares)
{
    Shader* const shader = AddShader("Shader \"Good\" { SubShader { Pass { } } }");
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Good");
    // The capture is started here so that the "Unsupported: Broken" report from the subshader
    // without passes is caught.
    Testing::ConsoleCapture console;
    Shader* const broken = AddShader("Shader \"Broken\" { SubShader { } }");
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_STREQ(broken->GetName(), "Broken");
    EXPECT_NE(console.Text().find("Unsupported: Broken"), std::string::npos);
}

TEST_F(ShaderAssetTest, UsePassTakesNamedPassesOfTheFirstSubShader)
{
    AddShader(kBaseShader);
    // "A/BASE" pulls the pass named BASE from A's first subshader. The pass object is shared, so
    // its refcount is 2, and A is recorded as the one dependency.
    Shader* const user = AddShader("Shader \"B\" { SubShader { UsePass \"A/BASE\" Pass { } } }");
    ASSERT_TRUE(user->IsSupported());
    const SubShader& sub = *user->GetIntShader()->m_SubShaders[0];
    ASSERT_EQ(sub.m_PassCount, 2);
    EXPECT_EQ(sub.m_Passes[0]->m_PassName, "BASE");
    EXPECT_EQ(sub.m_Passes[0]->GetRefCount(), 2);   // shared with A
    ASSERT_EQ(user->GetIntShader()->m_DependencyShaders.size(), 1u);

    // Names match byte-exact: the stored name is upper case.
    Shader* const lower = AddShader("Shader \"C\" { SubShader { UsePass \"A/base\" Pass { } } SubShader { Pass { } } }");
    ASSERT_TRUE(lower->IsSupported());
    ASSERT_EQ(lower->GetIntShader()->m_SubShaders.size(), 1u);
    EXPECT_EQ(lower->GetIntShader()->m_SubShaders[0]->m_PassCount, 1);   // the second subshader
}

TEST_F(ShaderAssetTest, UsePassSplitsAtTheLastSlash)
{
    // The shader's name itself contains a slash. Splitting "A/B/C" at the last slash gives shader
    // "A/B" and pass "C".
    AddShader("Shader \"A/B\" { SubShader { Pass { Name \"C\" } } }");
    EXPECT_NE(Parse("Shader \"D\" { SubShader { UsePass \"A/B/C\" } }"), nullptr);

    // With no slash at all, the error has no line (-1). It is followed by the
    // no-runnable-subshader warning, and the result is null.
    EXPECT_EQ(Parse("Shader \"D\" { SubShader { UsePass \"nopass\" } }"), nullptr);
    EXPECT_TRUE(HasMessage("UsePass: unable to separate shader/passname part in 'nopass'", -1, false));
    EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card", -1, true));
    // An empty shader part before the slash is refused in the same way.
    EXPECT_EQ(Parse("Shader \"D\" { SubShader { UsePass \"/C\" } }"), nullptr);
    EXPECT_TRUE(HasMessage("UsePass: unable to separate shader/passname part in '/C'", -1, false));
    // Without a length limit.
    const std::string longName(5000, 'x');
    // The first attempt fails only because no shader of that name exists yet. Once one is
    // registered, the same 5000-character name resolves.
    EXPECT_EQ(Parse("Shader \"D\" { SubShader { UsePass \"" + longName + "/C\" } }"), nullptr);
    AddShader("Shader \"" + longName + "\" { SubShader { Pass { Name \"C\" } } }");
    EXPECT_NE(Parse("Shader \"D\" { SubShader { UsePass \"" + longName + "/C\" } }"), nullptr);
}

TEST_F(ShaderAssetTest, FailedUsePassDropsItsWholeSubShader)
{
    AddShader(kBaseShader);
    // The first subshader fails on a missing pass, and the second on the unknown shader Z. Each is
    // dropped together with its valid passes, leaving only the third, whose pass name is stored
    // upper case as KEPT.
    const std::unique_ptr<IntShader> shader =
        Parse("Shader \"D\" { SubShader { Pass { Cull Off } UsePass \"A/MISSING\" } SubShader { Pass { } UsePass \"Z/BASE\" } "
              "SubShader { Pass { Name \"kept\" } } }");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->m_SubShaders.size(), 1u);
    EXPECT_EQ(shader->m_SubShaders[0]->m_Passes[0]->m_PassName, "KEPT");
}

TEST_F(ShaderAssetTest, FallbackAppendsTheFallbacksSubShaders)
{
    AddShader(kBaseShader);
    const std::unique_ptr<IntShader> shader = Parse("Shader \"D\" { SubShader { Pass { } } Fallback \"A\" }");
    ASSERT_NE(shader, nullptr);
    // The result has 3 subshaders: D's own one plus both of A's.
    EXPECT_EQ(shader->m_SubShaders.size(), 3u);
    EXPECT_EQ(shader->m_FallbackName, "A");

    const std::unique_ptr<IntShader> self = Parse("Shader \"E\" { SubShader { Pass { } } Fallback \"E\" }");
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(HasMessage("can't fallback to the same shader name 'E'", 0, true));
    EXPECT_EQ(self->m_SubShaders.size(), 1u);
    EXPECT_TRUE(self->m_FallbackName.empty());
}

TEST_F(ShaderAssetTest, NoRunnableSubShader)
{
    // A grab pass needs render textures, which the recording device lacks.
    EXPECT_EQ(Parse("Shader \"G\" { SubShader { GrabPass { } } }"), nullptr);
    EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card", -1, true));
    // "Fallback Off" suppresses the warning. The result is still null, but no messages are
    // recorded.
    EXPECT_EQ(Parse("Shader \"G\" { SubShader { GrabPass { } } Fallback Off }"), nullptr);
    EXPECT_TRUE(m_Errors.IsEmpty());
    EXPECT_EQ(Parse("Shader \"G\" {\n\n#error stop here\n SubShader { Pass { } } }"), nullptr);
    EXPECT_TRUE(HasMessage("stop here", 3, false));
}

TEST_F(ShaderAssetTest, FallbackLoopBetweenTwoShadersEnds)
{
    // Loop A takes a pass from Loop B and falls back to it, while Loop B falls back to Loop A.
    // Parsing either one reaches the other while the first is still in progress.
    AddUnparsedShader("Loop A", "Shader \"Loop A\" { SubShader { UsePass \"Loop B/P\" } Fallback \"Loop B\" }");
    AddUnparsedShader("Loop B", "Shader \"Loop B\" { SubShader { Pass { Name \"P\" } } Fallback \"Loop A\" }");
    InstanceID id = 0;
    IntShader* const a = LookupParsedShaderByName("Loop A", &id);
    ASSERT_NE(a, nullptr);
    // The id receives the found shader's instance ID. For an unknown name it is set back to 0.
    EXPECT_NE(id, 0);
    // CurrentShaderName is set before the nested lookup and is expected unchanged afterwards, so a
    // lookup must restore it.
    CurrentShaderName = "outer";
    IntShader* const b = LookupParsedShaderByName("Loop B", &id);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(CurrentShaderName, "outer");
    EXPECT_EQ(LookupParsedShaderByName("nobody", &id), nullptr);
    EXPECT_EQ(id, 0);
}

TEST_F(ShaderAssetTest, ConversionOfStates)
{
    RecordingGfxDevice& device = static_cast<RecordingGfxDevice&>(GetGfxDevice());
    (void)device;
    // The text declares a range, a colour and a 2D texture with TexGen, and a pass that sets
    // offset, depth, blend and cull state.
    const std::unique_ptr<IntShader> shader =
        Parse("Shader \"S\" { Properties { _R (\"R\", Range (0, 1)) = 0.5 _C (\"C\", Color) = (1,0,0,1) "
              "_T (\"T\", 2D) = \"white\" { TexGen SphereMap } } "
              "SubShader { Pass { Offset -1.5, -2.7 ZTest Off ZWrite Off Blend SrcAlpha One Cull Front } } }");
    ASSERT_NE(shader, nullptr);
    const ShaderPropertySheet& sheet = *shader->m_Properties;
    ASSERT_NE(sheet.FindFloat(FastPropertyName::LookupOrRegister("_R")), nullptr);
    EXPECT_FLOAT_EQ(*sheet.FindFloat(FastPropertyName::LookupOrRegister("_R")), 0.5f);
    EXPECT_EQ(sheet.FindVector(FastPropertyName::LookupOrRegister("_C"))->x, 1.0f);
    const TexEnv* env = sheet.FindTexEnv(FastPropertyName::LookupOrRegister("_T"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexGen(), 1);
    EXPECT_EQ(env->GetDeclaredDimension(), 2);
    const Pass& pass = *shader->m_SubShaders[0]->m_Passes[0];
    // The pass's render state is expected to be converted into raster, depth and blend state
    // objects.
    ASSERT_NE(pass.m_State.m_RasterState, nullptr);
    ASSERT_NE(pass.m_State.m_DepthState, nullptr);
    ASSERT_NE(pass.m_State.m_BlendState, nullptr);
}

// A GPU program that exists only for sub-program choice.
class TestGpuProgram final : public GpuProgram {
public:
    // This exists only so that Program has distinct objects to pick from. No GPU work is done with
    // it.
    TestGpuProgram()
        : GpuProgram(kGpuProgramGLES20)
    {
    }
    // It returns itself, so the comparisons in the test see the same pointers that were added.
    GpuProgram* GetProgramObject() override { return this; }
};

TEST_F(ShaderAssetTest, KeywordsSelectSubPrograms)
{
    EXPECT_EQ(GetKeywordQueries().GetName(), std::string("shader keyword registry"));   // class registration's
    // Built-in keywords are expected to hold fixed indices, with SPOT at 0 and SOFTPARTICLES_ON at
    // 15, so the first custom keyword gets 16.
    EXPECT_EQ(GetShaderKeyword("SPOT"), 0);
    EXPECT_EQ(GetShaderKeyword("SOFTPARTICLES_ON"), 15);
    ShaderErrors errors;
    const std::string text = "Shader \"K\" { SubShader { Pass { Program \"vp\" { SubProgram { Keywords { \"SPOT\" } \"a\" } "
                             "SubProgram { Keywords { \"POINT\" \"MY_OWN\" } \"b\" } SubProgram { \"c\" } } } } }";
    // ParseText registers the unknown keyword MY_OWN while building the keyword masks.
    const std::unique_ptr<ParsedShader> parsed = ParseText(text.data(), text.size(), kGfxRendererOpenGLES20, errors);
    ASSERT_NE(parsed, nullptr);
    const int own = FindShaderKeyword("MY_OWN");
    EXPECT_EQ(own, 16);
    const auto& subs = static_cast<const ParserPass&>(*parsed->subShaders[0]->passes[0]).programs[1]->subPrograms;
    ASSERT_EQ(subs.size(), 3u);
    // Each keyword sets the bit of its index. SPOT gives 1; POINT and MY_OWN give bits 3 and 16; a
    // sub-program without Keywords gives 0.
    EXPECT_EQ(subs[0]->keywordMask, 1u);
    EXPECT_EQ(subs[1]->keywordMask, (1u << 3) | (1u << 16));
    EXPECT_EQ(subs[2]->keywordMask, 0u);

    Program* const program = new Program();
    std::vector<GpuProgram*> gpuPrograms;
    for (const auto& sub : subs) {
        gpuPrograms.push_back(new TestGpuProgram());
        program->AddSubProgram(gpuPrograms.back(), sub->keywordMask);
    }
    // The active mask picks a sub-program. Bits 3 and 16 select b, bit 0 alone selects a, and an
    // empty mask selects c, the one without keywords.
    g_ShaderKeywords = 1u << 3 | 1u << 16;
    EXPECT_EQ(program->GetActiveSubProgram(), gpuPrograms[1]);
    g_ShaderKeywords = 1u;
    EXPECT_EQ(program->GetActiveSubProgram(), gpuPrograms[0]);
    g_ShaderKeywords = 0;
    EXPECT_EQ(program->GetActiveSubProgram(), gpuPrograms[2]);
    // Program is released rather than deleted.
    program->Release();
}

TEST_F(ShaderAssetTest, KeywordRegistryStopsAt31)
{
    EXPECT_EQ(GetShaderKeyword("DIRECTIONAL"), 1);
    // Custom keywords take indices 16 through 30, after which 31 keywords are known. Further new
    // names all get 31 and do not raise the count.
    for (int i = 16; i <= 30; ++i)
        EXPECT_EQ(GetShaderKeyword("EXTRA_" + std::to_string(i)), i);
    EXPECT_EQ(GetShaderKeyword("ONE_TOO_MANY"), 31);
    EXPECT_EQ(GetShaderKeyword("TWO_TOO_MANY"), 31);
    EXPECT_EQ(GetShaderKeywordCount(), 31);
}

TEST_F(ShaderAssetTest, DestroyedShaderLeavesTheRegistry)
{
    Shader* const shader = AddShader("Shader \"Gone\" { SubShader { Pass { } } }");
    EXPECT_EQ(m_Mapper->LookupShaderByName("Gone"), shader);
    // The shader is taken out of m_Objects first so that TearDown does not delete it a second
    // time.
    m_Objects.pop_back();
    DeleteObjectInstance(shader);
    EXPECT_EQ(m_Mapper->LookupShaderByName("Gone"), nullptr);
}

TEST_F(ShaderAssetTest, ShadowPassesAreFound)
{
    // The "shadowcaster" LightMode tag marks the second pass as the shadow caster. No pass has a
    // collector tag, so that lookup gives null.
    Shader* const shader = AddShader("Shader \"Sh\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = \"shadowcaster\" } } } }");
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
    EXPECT_EQ(shader->GetShadowCollectorPass(), nullptr);
}

} // namespace
} // namespace Velto
