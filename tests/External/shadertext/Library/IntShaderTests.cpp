/*
 * Tests for IntShader, the runtime shader built from parsed shader text. They cover parsing render
 * queue names, evaluating subshader tags into a render queue and the projector flag, and choosing
 * a subshader for each rendering-path group by light mode and LOD. They also cover dropping
 * unsupported subshaders in ResolveDependencies, sharing reference-counted passes between
 * subshader copies, and logging a missing fallback. A shader built by hand goes through
 * ResolveDependencies, EvaluateTags and ApplyPass, and its device calls are checked in order.
 * Final tests check the null ParsedShaderLookup and that installing null brings it back.
 */
#include "External/shadertext/Library/intshader.h"

#include "External/shadertext/Library/pass.h"
#include "ShaderTestSupport.h"
#include "Support/NullImplementationChecks.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace Velto {
namespace {

using namespace ShaderText;
using IntShaderTest = Testing::ShaderRuntimeTest;

// Sets the pass's LIGHTMODE tag, then runs EvaluateLightMode so the pass carries the light mode
// derived from that tag before it is added to a subshader.
Pass* PassWithLightMode(const char* mode)
{
    Pass* pass = new Pass(kPassNormal);
    pass->m_Tags[GetTagID("LIGHTMODE")] = GetTagID(mode);
    pass->EvaluateLightMode();
    return pass;
}

// Every pass gets its own light mode, and the LOD defaults to 100 so that a test can filter it out
// with a lower maximum LOD.
std::unique_ptr<SubShader> SubShaderWith(std::initializer_list<const char*> modes, int lod = 100)
{
    auto subShader = std::make_unique<SubShader>();
    for (const char* mode : modes)
        subShader->AddPass(PassWithLightMode(mode));
    subShader->m_LOD = lod;
    return subShader;
}

TEST(IntShader, QueueValues)
{
    struct Case {
        const char* value;
        bool parsed;
        int32_t queue;
    };
    // Queue names are case-insensitive, with base values Background 1000, Geometry 2000, AlphaTest
    // 2450, Transparent 3000 and Overlay 4000, plus or minus an offset (Overlay-10 gives 3990). A
    // sign with no digits, or trailing text, fails the parse, and an offset that overflows clamps
    // to INT32_MAX or INT32_MIN.
    const Case cases[] = {{"Transparent", true, 3000}, {"transparent+1", true, 3001}, {"Overlay-10", true, 3990},
        {"AlphaTest", true, 2450}, {"Background", true, 1000}, {"Geometry+1", true, 2001},
        {"Transparent-100", true, 2900}, {"GeometryX", false, 0}, {"Geometry+", false, 0},
        {"Geometry+99999999999", true, INT32_MAX}, {"Background-99999999999", true, INT32_MIN},
        {"Unknown", false, 0}};
    for (const Case& c : cases) {
        int32_t queue = 0;
        EXPECT_EQ(ParseRenderQueue(c.value, queue), c.parsed) << c.value;
        // The queue is only compared when parsing succeeded.
        if (c.parsed) {
            EXPECT_EQ(queue, c.queue) << c.value;
        }
    }
}

TEST_F(IntShaderTest, UndefinedQueueIsLoggedAndStays2000)
{
    IntShader shader;
    shader.m_SubShaders.push_back(SubShaderWith({"Always"}));
    shader.m_SubShaders[0]->m_Tags[GetTagID("Queue")] = GetTagID("GeometryX");
    // Both streams are captured so the check does not depend on where the log is written.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    shader.EvaluateTags();
    const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("Undefined Queue: 'GeometryX'"), std::string::npos) << output;
    // An undefined queue name logs the value and leaves the queue at 2000.
    EXPECT_EQ(shader.m_RenderQueue, 2000);

    // Evaluating again with a valid queue replaces the value, and an IgnoreProjector tag of "TRUE"
    // sets the flag in the same pass over the tags.
    shader.m_SubShaders[0]->m_Tags[GetTagID("Queue")] = GetTagID("Overlay-10");
    shader.m_SubShaders[0]->m_Tags[GetTagID("IgnoreProjector")] = GetTagID("TRUE");
    shader.EvaluateTags();
    EXPECT_EQ(shader.m_RenderQueue, 3990);
    EXPECT_TRUE(shader.m_IgnoreProjector);
}

TEST_F(IntShaderTest, GroupChoiceExamples)
{
    struct Case {
        const char* name;
        std::vector<std::vector<const char*>> subShaders;
        int maximumLOD;
        // m_PathSubShader holds, for each of the four groups, the index of the chosen subshader or
        // -1 if there is none.
        int32_t expected[4];
    };
    // With ForwardBase first, group 2 takes subshader 0 and the later Vertex subshader still fills
    // group 0. With Vertex first, the later ForwardBase is not taken for group 2. A maximum LOD of
    // 50 excludes the LOD 100 subshader from every group. VertexLM still fills group 1 after a
    // Vertex subshader.
    const Case cases[] = {
        {"forward then vertex", {{"ForwardBase"}, {"Vertex"}}, -1, {1, -1, 0, -1}},
        {"vertex then forward", {{"Vertex"}, {"ForwardBase"}}, -1, {0, -1, -1, -1}},
        {"always only", {{"Always", "Always"}}, -1, {0, -1, 0, -1}},
        {"lod too high", {{"ForwardBase"}}, 50, {-1, -1, -1, -1}},
        {"vertexlm exempt", {{"Vertex"}, {"VertexLM"}}, -1, {0, 1, -1, -1}},
    };
    for (const Case& c : cases) {
        IntShader shader;
        for (const auto& modes : c.subShaders) {
            auto subShader = std::make_unique<SubShader>();
            for (const char* mode : modes)
                subShader->AddPass(PassWithLightMode(mode));
            subShader->m_LOD = 100;
            shader.m_SubShaders.push_back(std::move(subShader));
        }
        shader.m_MaximumLOD = c.maximumLOD;
        shader.EvaluateTags();
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(shader.m_PathSubShader[g], c.expected[g]) << c.name << " group " << g;
    }
    IntShader always;
    always.m_SubShaders.push_back(SubShaderWith({"Always"}));
    always.EvaluateTags();
    // 5 has bits 0 and 2 set, the same two groups that an Always-only subshader filled in the
    // table.
    EXPECT_EQ(always.m_SubShaders[0]->m_LightModeMask, 5);
}

TEST_F(IntShaderTest, TrailingUnsupportedShadowCasterStaysStoredButUncounted)
{
    IntShader shader;
    shader.m_Properties = std::make_unique<ShaderPropertySheet>();
    auto subShader = SubShaderWith({"ForwardBase", "ShadowCaster"});
    subShader->m_Passes[1]->m_State.m_HasUnsupportedProgram = true;
    shader.m_SubShaders.push_back(std::move(subShader));
    auto unsupported = SubShaderWith({"ForwardBase"});
    unsupported->m_Passes[0]->m_State.m_HasUnsupportedProgram = true;
    shader.m_SubShaders.push_back(std::move(unsupported));

    // The second subshader has only an unsupported pass and is removed. The first keeps its
    // unsupported ShadowCaster pass because that pass comes last.
    shader.ResolveDependencies("Test/Shader");
    ASSERT_EQ(shader.m_SubShaders.size(), 1u);
    EXPECT_EQ(shader.m_SubShaders[0]->m_Passes.size(), 2u);
    // The trailing unsupported pass stays stored in m_Passes but is left out of m_PassCount, and
    // channels are still computed for the subshader that remains.
    EXPECT_EQ(shader.m_SubShaders[0]->m_PassCount, 1);
    EXPECT_EQ(shader.m_SubShaders[0]->m_Channels.GetSourceForTarget(kTargetVertex), kSourceVertex);
}

TEST_F(IntShaderTest, FallbackCopiesShareThePasses)
{
    auto original = SubShaderWith({"Vertex"});
    original->m_Passes[0]->m_PassName = "BASE";
    // Copying a subshader shares the pass pointers and adds one reference to each pass, so the
    // refcount is 2.
    SubShader copy(*original);
    EXPECT_EQ(copy.m_Passes[0], original->m_Passes[0]);
    EXPECT_EQ(original->m_Passes[0]->GetRefCount(), 2);
    EXPECT_EQ(copy.m_LightModeMask, 0);
    SubShader target;
    // Only passes whose m_PassName matches are collected into the target, each with one more
    // reference, so "BASE" adds one pass and "OTHER" adds none.
    original->CollectPassesByName("BASE", target);
    original->CollectPassesByName("OTHER", target);
    EXPECT_EQ(target.m_PassCount, 1);
    EXPECT_EQ(original->m_Passes[0]->GetRefCount(), 3);

    IntShader shader;
    shader.m_FallbackName = "Missing/Shader";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A fallback name that no lookup finds is reported with both the shader's name and the
    // fallback's name.
    shader.ResolveFallback("Test/Shader");
    const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("Shader 'Test/Shader': fallback shader 'Missing/Shader' not found"), std::string::npos);
}

} // namespace
} // namespace Velto

#include "Runtime/GfxDevice/RecordingGfxDevice.h"

namespace Velto {
namespace {

// A runtime shader built by hand: supported, evaluated, then its Vertex-path
// pass applied to the recording device.
TEST_F(IntShaderTest, HandBuiltShaderAppliesItsPassInOrder)
{
    IntShader shader;
    shader.m_Properties = std::make_unique<ShaderPropertySheet>();
    auto subShader = std::make_unique<SubShader>();
    Pass* pass = new Pass(kPassNormal);
    pass->m_State.m_Lighting = true;
    pass->m_TextureStages.resize(2);
    pass->m_TextureStages[0].texture = Name("_MainTex");
    pass->m_TextureStages[1].texture = Name("_Detail");
    pass->EvaluateLightMode();
    subShader->AddPass(pass);
    shader.m_SubShaders.push_back(std::move(subShader));
    shader.ResolveDependencies("Test/Lit");
    // ResolveDependencies computes the subshader's channels, and EvaluateTags then picks this
    // subshader for group 0.
    shader.EvaluateTags();
    ASSERT_EQ(shader.m_PathSubShader[0], 0);
    EXPECT_EQ(shader.m_SubShaders[0]->m_Channels.GetSourceForTarget(kTargetNormal), kSourceNormal);

    std::unique_ptr<ShaderPropertySheet> material = shader.CreateProperties();
    // Calls made while setting up are cleared, so only those made by ApplyPass are recorded.
    m_Device->ClearCalls();
    const ChannelAssignments* channels = shader.m_SubShaders[0]->m_Passes[0]->ApplyPass(material.get());
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetSourceForTarget(6), kSourceTexCoord0);
    std::vector<std::string> names;
    // Only the function name before '(' is kept, so the order is checked without the arguments.
    for (const std::string& call : m_Device->GetCalls())
        names.push_back(call.substr(0, call.find('(')));
    const std::vector<std::string> expected = {"DisableFog", "SetGpuPrograms", "SetFixedFunctionLighting",
        "SetMaterial", "SetColor", "SetBlendState", "SetDepthState", "SetRasterState", "IsGpuProgramBound",
        "SetTextureCombiners"};
    EXPECT_EQ(names, expected);
    // The third call is checked with its arguments too, which shows that lighting is turned on for
    // the pass.
    EXPECT_EQ(m_Device->GetCalls().at(2), "SetFixedFunctionLighting(true, false, 0)");
}

// Without loaded shaders no named shader is found, and the answers stay cleared.
const char* const kNullParsedShaderLookupAnswers[] = {"none null 0"};

TEST(ParsedShaderLookupTests, TheNullLookupFindsNoneAndLogsOnce)
{
    // The null lookup's name is checked first; the shared helper then checks that its answers
    // match and that its warning is logged only once.
    EXPECT_STREQ(NullParsedShaderLookup().GetName(), "null parsed shader lookup");
    Testing::ExpectTheNullAnswersAndLogsOnce<NullParsedShaderLookup>(
        kNullParsedShaderLookupAnswers, "no parsed shader lookup is installed", [](ParsedShaderLookup& lookup, size_t) {
            IntShader* shader = nullptr;
            int32_t instanceID = 0;
            const bool found = lookup.FindParsedShader("Diffuse", shader, instanceID);
            return std::string(found ? "found" : "none") + (shader == nullptr ? " null " : " shader ") +
                   std::to_string(instanceID);
        });
}

TEST(ParsedShaderLookupTests, InstallingNullBringsBackTheNullLookup)
{
    // The helper installs null through the setter and expects the getter to return the null lookup
    // again, with the installed check true.
    Testing::ExpectInstallingNullBringsBackTheNull<NullParsedShaderLookup>(
        &GetParsedShaderLookup, &SetParsedShaderLookup, &IsNullParsedShaderLookupInstalled,
        "null parsed shader lookup");
}

} // namespace
} // namespace Velto
