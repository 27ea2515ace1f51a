/*
 * Tests how a pass drives a recording graphics device. Each test builds a Pass by hand, sets its
 * state fields, applies it, and checks the names or arguments of the device calls it logs. Passes
 * are made with new and ended with Release. The grab tests also install a test camera,
 * render-texture caps and the render buffer manager, and undo all three in TearDown. That lets a
 * grab find a viewport and return its buffer when the test ends.
 */
#include "External/shadertext/Library/pass.h"

#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderViewQueries.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "ShaderTestSupport.h"
#include "Support/RenderTextureTestCaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

using namespace ShaderText;
using ShaderPassTest = Testing::ShaderRuntimeTest;

// A GPU program that the device treats as a bound program.
class TestGpuProgram final : public GpuProgram {
public:
    // Built with the GLES 2.0 program type, which matches the ES 2.0 recording device the fixture
    // installs.
    TestGpuProgram()
        : GpuProgram(kGpuProgramGLES20)
    {
    }
    // Returns this object itself as its program object rather than a separate one.
    GpuProgram* GetProgramObject() override { return this; }
};

// Reduces each logged call to its name, so only the order of calls is compared and arguments are
// ignored.
std::vector<std::string> CallNames(const RecordingGfxDevice& device)
{
    std::vector<std::string> names;
    // Cuts at the first '(', so "SetColor((0.5, 0.25, 1, 1))" becomes "SetColor". A call with no
    // '(' gets npos from find, so substr keeps it whole.
    for (const std::string& call : device.GetCalls())
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

// Builds a pass with one texture stage on _MainTex and the given lighting flag, and can attach a
// vertex program with one subprogram of mask 0. The caller owns the pass and must Release it.
Pass* MakePass(bool lighting, bool withVertexProgram)
{
    Pass* pass = new Pass(kPassNormal);
    pass->m_State.m_Lighting = lighting;
    pass->m_TextureStages.resize(1);
    pass->m_TextureStages[0].texture = FastPropertyName::LookupOrRegister("_MainTex");
    if (withVertexProgram) {
        Program* program = new Program();
        program->AddSubProgram(new TestGpuProgram(), 0);
        ChannelAssignments unused;
        pass->m_State.SetProgram(ShaderState::kVertexProgramSlot, program, unused);
        // Drops the reference that new gave this function once SetProgram has been handed the
        // program.
        program->Release();
    }
    return pass;
}

TEST_F(ShaderPassTest, ApplyCallsTheDeviceInItsFixedOrder)
{
    struct Case {
        const char* name;
        bool lighting, program;
        std::vector<std::string> calls;
    };
    // The three lists differ in two places. SetMaterial appears when lighting is on or a vertex
    // program is set. With a vertex program the sequence stops at IsGpuProgramBound and has no
    // SetTextureCombiners.
    const Case cases[] = {
        {"lighting on", true, false,
            {"DisableFog", "SetGpuPrograms", "SetFixedFunctionLighting", "SetMaterial", "SetColor", "SetBlendState",
                "SetDepthState", "SetRasterState", "IsGpuProgramBound", "SetTextureCombiners"}},
        {"lighting off", false, false,
            {"DisableFog", "SetGpuPrograms", "SetFixedFunctionLighting", "SetColor", "SetBlendState", "SetDepthState",
                "SetRasterState", "IsGpuProgramBound", "SetTextureCombiners"}},
        {"vertex program", false, true,
            {"DisableFog", "SetGpuPrograms", "SetFixedFunctionLighting", "SetMaterial", "SetColor", "SetBlendState",
                "SetDepthState", "SetRasterState", "IsGpuProgramBound"}},
    };
    for (const Case& c : cases) {
        Pass* pass = MakePass(c.lighting, c.program);
        ShaderPropertySheet sheet;
        // Support is checked before applying, and a failed check stops the case. ClearCalls then
        // drops whatever the check logged.
        ASSERT_TRUE(pass->IsSupported(&sheet)) << c.name;
        m_Device->ClearCalls();
        // ApplyPass returns the address of the pass's own channel assignments.
        EXPECT_EQ(pass->ApplyPass(&sheet), &pass->m_Channels) << c.name;
        EXPECT_EQ(CallNames(*m_Device), c.calls) << c.name;
        pass->Release();
    }
}

// Fog mode, the colour and the alpha reference are resolved at apply time. Fog linear gives one
// EnableFog. _Tint becomes the SetColor vector, and _Cutoff's 0.75 turns up among the
// SetBlendState arguments.
TEST_F(ShaderPassTest, StateValuesResolveAgainstTheSheet)
{
    Pass* pass = MakePass(false, false);
    pass->m_State.m_FogMode = kPassFogLinear;
    pass->m_State.m_FogStart.val = 2.0f;
    pass->m_State.m_Color.ptr = Name("_Tint");
    pass->m_State.m_AlphaRef.ptr = Name("_Cutoff");
    ShaderPropertySheet sheet;
    sheet.SetVector(Name("_Tint"), 0.5f, 0.25f, 1, 1);
    sheet.SetFloat(Name("_Cutoff"), 0.75f);
    // IsSupported runs before ApplyPass, as in the other tests; its result is not checked here.
    pass->IsSupported(&sheet);
    m_Device->ClearCalls();
    pass->ApplyPass(&sheet);
    EXPECT_EQ(m_Device->CountCalls("EnableFog"), 1);
    EXPECT_EQ(m_Device->CallsNamed("SetColor").at(0), "SetColor((0.5, 0.25, 1, 1))");
    EXPECT_NE(m_Device->CallsNamed("SetBlendState").at(0).find("0.75"), std::string::npos);
    pass->Release();
}

// Subprograms are indexed in the order added, with masks 0, 1, 1 and 3. Index 2 shares mask 1 with
// index 1 and is never picked.
TEST_F(ShaderPassTest, SubProgramScores)
{
    Program* program = new Program();
    program->AddSubProgram(new TestGpuProgram(), 0u);
    program->AddSubProgram(new TestGpuProgram(), 1u);   // SPOT
    program->AddSubProgram(new TestGpuProgram(), 1u);
    program->AddSubProgram(new TestGpuProgram(), 3u);   // SPOT and another
    EXPECT_EQ(program->ChooseSubProgram(1u), 1);   // 1 > 0; the first of equal masks
    EXPECT_EQ(program->ChooseSubProgram(0u), 0);   // 0 > -16
    EXPECT_EQ(program->ChooseSubProgram(3u), 3);
    EXPECT_EQ(program->ChooseSubProgram(5u), 1);   // needing an inactive keyword costs 16
    EXPECT_TRUE(program->IsUsable());
    program->Release();
}

TEST_F(ShaderPassTest, LightModeFromTagsAndLighting)
{
    struct Case {
        const char* tag;   // null: no tag
        bool lighting;
        LightMode mode;
    };
    // The tag lookup ignores case, so "forwardadd" matches. With no tag the mode follows the
    // lighting flag. An unrecognised tag value falls back to Always.
    const Case cases[] = {{nullptr, true, kLightModeVertex}, {nullptr, false, kLightModeAlways},
        {"forwardadd", false, kLightModeForwardAdd}, {"ShadowCaster", true, kLightModeShadowCaster},
        {"Nonsense", true, kLightModeAlways}};
    for (const Case& c : cases) {
        Pass* pass = new Pass(kPassNormal);
        pass->m_State.m_Lighting = c.lighting;
        if (c.tag != nullptr)
            pass->m_Tags[GetTagID("LightMode")] = GetTagID(c.tag);
        EXPECT_EQ(pass->EvaluateLightMode(), c.mode) << (c.tag != nullptr ? c.tag : "none");
        // EvaluateLightMode also stores the mode in the upper 16 bits of m_LightModeAndOptions.
        EXPECT_EQ(pass->m_LightModeAndOptions >> 16, c.mode);
        pass->Release();
    }
    EXPECT_STREQ(GetTagName(100000), "<unknown tag>");
    EXPECT_EQ(GetTagID("LIGHTMODE"), GetTagID("lightmode"));
}

// The base fixture installs no camera queries. A grab therefore returns null, logs no device call
// and publishes no _GrabTexture.
TEST_F(ShaderPassTest, GrabWithoutACameraDoesNothing)
{
    Pass* pass = new Pass(kPassGrab);
    m_Device->ClearCalls();
    EXPECT_EQ(pass->ApplyPass(nullptr), nullptr);
    EXPECT_TRUE(m_Device->GetCalls().empty());
    EXPECT_EQ(ShaderText::g_GlobalProperties->FindTexEnv(Name("_GrabTexture")), nullptr);
    pass->Release();
}

// The same blend state is judged per device. The ES 2.0 device accepts it, but a plain OpenGLES
// device reports it unsupported.
TEST_F(ShaderPassTest, UnsupportedAlphaFactorsNeedSeparateAlphaBlending)
{
    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    ShaderState state;
    state.m_BlendState = m_Device->CreateBlendState(blend);
    EXPECT_TRUE(state.IsSupported());   // the ES 2.0 device blends alpha separately
    SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES));
    state.m_BlendState = GetGfxDevice().CreateBlendState(blend);
    EXPECT_FALSE(state.IsSupported());
    // m_Device still points at the replaced device. It is reset so the fixture's pointer matches
    // GetGfxDevice() again.
    m_Device = static_cast<RecordingGfxDevice*>(&GetGfxDevice());
}

// A camera of 64 x 32 pixels with the identity projection.
class TestCameraQueries final : public RenderViewQueries {
public:
    const char* GetName() const override { return "test camera"; }
    bool GetCurrentCameraViewport(Rectf&) override { return false; }
    bool GetBackBufferViewport(Rectf&) override { return false; }
    bool GetCurrentCameraView(Matrix4x4f&) override { return false; }
    // The fractional origin (0.4, 0.6) shows up as "0, 1, 64, 32" in the grab call, so each
    // coordinate is rounded to the nearest pixel.
    bool GetCurrentGrabCamera(GrabCamera& out) override
    {
        out.screenViewport = Rectf(0, 0, 64, 32);
        out.renderTargetRect = Rectf(0.4f, 0.6f, 64, 32);
        out.projection = Matrix4x4f::identity;
        return true;
    }
    // Fog is reported off, so grab passes see no global fog.
    int GetGlobalFogMode() override { return kPassFogOff; }
};

class GrabPassTest : public ShaderPassTest {
protected:
    void SetUp() override
    {
        ShaderPassTest::SetUp();
        Testing::SetRenderTextureTestCaps();
        InitRenderBufferManager();
        // Remembers the earlier queries, or null when only the null queries were installed, so
        // TearDown can restore them.
        m_SavedQueries = IsNullRenderViewQueriesInstalled() ? nullptr : &GetRenderViewQueries();
        SetRenderViewQueries(&m_Camera);
    }
    void TearDown() override
    {
        SetRenderViewQueries(m_SavedQueries);
        ReleaseGrabTextures();
        CleanupRenderBufferManager();
        ReleaseAllRenderTextures();
        // Resets the caps that SetRenderTextureTestCaps changed, so later tests start from default
        // caps.
        GetGraphicsCaps() = GraphicsCaps();
        ShaderPassTest::TearDown();
    }

    TestCameraQueries m_Camera;
    RenderViewQueries* m_SavedQueries = nullptr;
};

// A grab with no name publishes _GrabTexture with eye-linear texgen and a matrix of scale 0.5 and
// offset 0.5. That maps the range -1..1 onto 0..1.
TEST_F(GrabPassTest, DefaultGrabPublishesTheScreenTexture)
{
    Pass* pass = new Pass(kPassGrab);
    EXPECT_TRUE(pass->IsSupported(nullptr));
    m_Device->ClearCalls();
    EXPECT_EQ(pass->ApplyPass(nullptr), nullptr);
    EXPECT_EQ(m_Device->CountCalls("GrabIntoRenderTexture"), 1);
    EXPECT_EQ(m_Device->CallsNamed("GrabIntoRenderTexture").at(0).find("0, 1, 64, 32") != std::string::npos, true)
        << m_Device->CallsNamed("GrabIntoRenderTexture").at(0);
    TexEnv* env = g_GlobalProperties->FindTexEnv(Name("_GrabTexture"));
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(env->HasTexture());
    EXPECT_EQ(env->GetTexGen(), kTexGenEyeLinear);
    EXPECT_EQ(env->GetMatrix()[0], 0.5f);
    EXPECT_EQ(env->GetMatrix()[5], 0.5f);   // never flipped on the GL devices
    EXPECT_EQ(env->GetMatrix()[13], 0.5f);
    // Each default grab takes one render buffer. Applying again returns the previous one first, so
    // the count stays at 1 until ReleaseGrabTextures brings it to 0.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1u);
    pass->ApplyPass(nullptr);   // the previous default texture goes back first
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1u);
    ReleaseGrabTextures();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    pass->Release();
}

// Two passes with the same grab name share one grab within a frame. There is only one
// GrabIntoRenderTexture call and one buffer taken.
TEST_F(GrabPassTest, SecondNamedGrabReusesTheFirstImage)
{
    Pass* first = new Pass(kPassGrab);
    Pass* second = new Pass(kPassGrab);
    first->m_GrabTextureName = second->m_GrabTextureName = Name("_Refraction");
    m_Device->ClearCalls();
    first->ApplyPass(nullptr);
    second->ApplyPass(nullptr);
    EXPECT_EQ(m_Device->CountCalls("GrabIntoRenderTexture"), 1);
    EXPECT_NE(g_GlobalProperties->FindTexEnv(Name("_Refraction")), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1u);
    first->Release();
    second->Release();
}

} // namespace
} // namespace Velto
