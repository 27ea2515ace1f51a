/*
 * Tests RenderSettings against a recording OpenGL ES 2.0 device and the shader text globals. It
 * covers serialized field order and defaults, reading a field stream with clamping, ambient and
 * fog uploads, the fog factor, and the textures published on activation and post-initialisation.
 * It also checks how no-shadow keywords rewrite the keyword mask. SkyboxTest builds on the camera
 * render fixture and swaps in the mesh test device to check RenderSkybox's draws and matrices, and
 * that the projection is put back afterwards. SetUp installs the device before initialising the
 * shader globals. TearDown destroys the settings first, then the shader system, then the device.
 */
#include "CameraRenderTestSupport.h"

#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/texenv.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/MeshTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace Velto {
namespace {

using Testing::FieldNameList;
using Testing::ScopedObject;

// Render settings with the recording device (ES 2.0) and the shader globals.
class RenderSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        // The raw pointer is kept before ownership moves into SetGfxDevice; it stays usable until
        // DestroyGfxDevice.
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        ShaderText::InitializeGlobals();
    }
    void TearDown() override
    {
        // Members are destroyed after TearDown returns, so the settings are destroyed explicitly
        // while the shader system and device still exist.
        m_Settings.Destroy();
        CleanupShaderSystem();
        DestroyGfxDevice();
    }

    Testing::ObjectModelReady m_Ready;
    ScopedObject<RenderSettings> m_Settings = ScopedObject<RenderSettings>::Create();
    RecordingGfxDevice* m_Device = nullptr;
};

TEST_F(RenderSettingsTest, FieldsAreListedInTheirSerializedOrder)
{
    // The stream test below writes its bytes in exactly this order.
    EXPECT_EQ(Testing::FieldNames(*m_Settings),
        (FieldNameList{"m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity", "m_LinearFogStart", "m_LinearFogEnd",
            "m_AmbientLight", "m_SkyboxMaterial", "m_HaloStrength", "m_FlareStrength", "m_HaloTexture",
            "m_SpotCookie"}));
}

TEST_F(RenderSettingsTest, DefaultsMatchAFreshLevel)
{
    m_Settings->ResetToDefaults();
    EXPECT_FALSE(m_Settings->GetUseFog());
    EXPECT_EQ(m_Settings->GetFogMode(), RenderSettings::kFogExp2);
    EXPECT_EQ(m_Settings->GetFogColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(m_Settings->GetLinearFogStart(), 0.0f);
    EXPECT_EQ(m_Settings->GetLinearFogEnd(), 300.0f);
    EXPECT_FLOAT_EQ(m_Settings->GetFogDensity(), 0.01f);
    EXPECT_EQ(m_Settings->GetAmbientLight(), ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_EQ(m_Settings->GetHaloStrength(), 0.5f);
    EXPECT_EQ(m_Settings->GetFlareStrength(), 1.0f);
    EXPECT_EQ(m_Settings->GetSkyboxMaterial(), nullptr);
}

TEST_F(RenderSettingsTest, AStreamIsReadAndOutOfRangeStrengthsAreClamped)
{
    Testing::StreamBuilder stream;
    // The one-byte fog flag is padded to four bytes before the floats.
    stream.Put<uint8_t>(1).Align();
    stream.Put(0.1f).Put(0.2f).Put(0.3f).Put(1.0f);   // fog colour
    // Mode 1 is expected to load as kFogLinear.
    stream.Put<int32_t>(1).Put(2.0f).Put(5.0f).Put(50.0f);   // mode, density, linear start and end
    stream.Put(0.4f).Put(0.5f).Put(0.6f).Put(1.0f);   // ambient
    stream.Put<int32_t>(0).Put<int32_t>(0);   // no skybox (file ID, path ID)
    stream.Put(-1.0f).Put(0.75f);   // halo and flare strength
    // Two more references, each as file ID and path ID zero: the halo texture and the spot cookie,
    // the last two fields listed.
    stream.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0);
    // The hand-built stream must be the size WriteFields produces, which guards the layout against
    // the field list.
    ASSERT_EQ(stream.Get().size(), Testing::WriteFields(*m_Settings).size());
    ASSERT_TRUE(Testing::ReadFields(*m_Settings, stream.Get()));
    // CheckConsistency clamps values: a density of 2 becomes 1 and a halo strength of -1 becomes
    // 0. A flare strength of 0.75 is in range and stays.
    m_Settings->CheckConsistency();
    EXPECT_TRUE(m_Settings->GetUseFog());
    EXPECT_EQ(m_Settings->GetFogMode(), RenderSettings::kFogLinear);
    EXPECT_EQ(m_Settings->GetFogDensity(), 1.0f) << "a density of 2 loads as 1";
    EXPECT_EQ(m_Settings->GetHaloStrength(), 0.0f) << "a halo strength of -1 loads as 0";
    EXPECT_EQ(m_Settings->GetFlareStrength(), 0.75f);
    EXPECT_EQ(m_Settings->GetAmbientLight(), ColorRGBAf(0.4f, 0.5f, 0.6f, 1.0f));
    EXPECT_EQ(m_Settings->GetLinearFogEnd(), 50.0f);

    const Testing::Bytes bytes = stream.Get();
    ScopedObject<RenderSettings> truncated = ScopedObject<RenderSettings>::Create();
    // 20 bytes is the padded flag (4) plus the fog colour (16), so the read stops before the mode
    // and must fail.
    EXPECT_FALSE(Testing::ReadFields(*truncated, Testing::Bytes(bytes.begin(), bytes.begin() + 20)));
}

TEST_F(RenderSettingsTest, AmbientReachesTheDeviceHalved)
{
    // RGB and alpha are all halved: (1,1,1,1) becomes (0.5,0.5,0.5,0.5), and (0.2,0.4,0,1) becomes
    // (0.1,0.2,0,0.5).
    const struct {
        ColorRGBAf ambient;
        const char* call;
    } cases[] = {
        {ColorRGBAf(1, 1, 1, 1), "SetAmbient((0.5, 0.5, 0.5, 0.5))"},
        {ColorRGBAf(0.2f, 0.4f, 0, 1), "SetAmbient((0.1, 0.2, 0, 0.5))"},
    };
    for (const auto& c : cases) {
        // The log is cleared for each case, so only that case's SetAmbient call is compared.
        m_Device->ClearCalls();
        m_Settings->SetAmbientLight(c.ambient);
        m_Settings->SetupAmbient();
        EXPECT_EQ(m_Device->CallsNamed("SetAmbient"), std::vector<std::string>{c.call});
    }
}

TEST_F(RenderSettingsTest, FogGoesToTheBuiltinVectorsAndTheGlobalMode)
{
    const struct {
        bool fog;
        int mode;
        int globalMode;
    } cases[] = {{false, 2, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 3}};
    m_Settings->SetFogColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    m_Settings->SetFogDensity(0.125f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_Settings->SetUseFog(c.fog);
        m_Settings->SetFogMode(c.mode);
        m_Settings->ApplyFog();
        EXPECT_EQ(RenderSettings::GetGlobalFogMode(), c.globalMode);
    }
    const BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    // Start and end are never set in this test, and the vectors carry 0 and 300, the values the
    // defaults test expects. Each value is repeated in all four components.
    EXPECT_EQ(params.GetVectorParam(kShaderVecFogStart), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(params.GetVectorParam(kShaderVecFogEnd), Vector4f(300, 300, 300, 300));
    EXPECT_EQ(params.GetVectorParam(kShaderVecFogDensity), Vector4f(0.125f, 0.125f, 0.125f, 0.125f));
    EXPECT_EQ(params.GetVectorParam(kShaderVecFogColor), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(RenderSettingsTest, TheFogFactorIsExponentialSquaredWhateverTheMode)
{
    m_Settings->SetFogDensity(0.1f);
    m_Settings->SetFogMode(2);
    m_Settings->SetUseFog(false);
    EXPECT_EQ(m_Settings->CalculateFogFactor(10.0f), 0.0f) << "no fog";
    m_Settings->SetUseFog(true);
    for (int mode : {1, 2, 3}) {
        m_Settings->SetFogMode(mode);
        // Density 0.1 times distance 10 gives 1, so the factor is 1 - exp(-1*1), about 0.632, in
        // all three modes. Distance 0 gives 0.
        EXPECT_FLOAT_EQ(m_Settings->CalculateFogFactor(10.0f), 1.0f - std::exp(-1.0f));
        EXPECT_EQ(m_Settings->CalculateFogFactor(0.0f), 0.0f);
    }
}

TEST_F(RenderSettingsTest, ActivationSwitchesTheFixedFunctionLightsOffAndPublishesTheTextures)
{
    ScopedObject<Texture2D> halo = ScopedObject<Texture2D>::Create();
    m_Settings->SetHaloTexture(halo.Get());
    m_Settings->SetUseFog(true);
    m_Settings->SetFogMode(1);
    m_Settings->ActivateAfterLoad(0);
    EXPECT_EQ(m_Device->CallsNamed("DisableLights"), std::vector<std::string>{"DisableLights(0)"});
    EXPECT_EQ(RenderSettings::GetGlobalFogMode(), 1);
    const ShaderText::TextureProperty* falloff =
        ShaderText::g_GlobalProperties->FindTexture(FastPropertyName::LookupOrRegister("_HaloFalloff"));
    ASSERT_NE(falloff, nullptr);
    ASSERT_NE(falloff->texEnv, nullptr);
    EXPECT_EQ(falloff->texEnv->GetAssignedTextureID(), halo->GetTextureID());
    // Fog is switched off and applied again, so the static global fog mode returns to 0 for later
    // tests.
    m_Settings->SetUseFog(false);
    m_Settings->ApplyFog();
}

TEST_F(RenderSettingsTest, TheSpotCookieFallsBackToTheBuiltinSoftTexture)
{
    ScopedObject<Texture2D> soft = ScopedObject<Texture2D>::Create();
    // The lambda captures nothing, so it reaches the texture through a static.
    static Texture2D* s_Soft = nullptr;
    s_Soft = soft.Get();
    Testing::TestCameraEnvironment environment;
    environment.findBuiltinTexture = [](const char* name) -> Texture2D* {
        return std::strcmp(name, "Soft.psd") == 0 ? s_Soft : nullptr;
    };
    const Testing::ScopedCameraEnvironment installed(environment);
    EXPECT_EQ(m_Settings->GetSpotCookie(), soft.Get()) << "no cookie of the level's own";
    // The second call returns the same built-in texture.
    EXPECT_EQ(m_Settings->GetSpotCookie(), soft.Get()) << "the cached built-in";
    ScopedObject<Texture2D> own = ScopedObject<Texture2D>::Create();
    // A cookie set on the settings is returned in place of the built-in one.
    m_Settings->SetSpotCookie(own.Get());
    EXPECT_EQ(m_Settings->GetSpotCookie(), own.Get());
}

// The player post-initialises its classes once its device exists: the
// render settings class then makes the built-in textures that texture
// properties without a texture fall back to.
TEST_F(RenderSettingsTest, PostInitialisationWithADeviceMakesTheBuiltinTextures)
{
    CallClassPostInitCallbacks();
    EXPECT_NE(GetBuiltinDefaultTexture(), nullptr);
    EXPECT_NE(GetBuiltinAlpha64Texture(), nullptr);
    EXPECT_NE(GetBuiltinAttenuationTexture(), nullptr);
    // A default texture ID exists for dimension 2.
    EXPECT_NE(GetDefaultTextureIDForDimension(2), 0);
    m_Settings->ActivateAfterLoad(0);
    const ShaderText::TextureProperty* falloff =
        ShaderText::g_GlobalProperties->FindTexture(FastPropertyName::LookupOrRegister("_HaloFalloff"));
    ASSERT_NE(falloff, nullptr);
    // No halo texture is set, so _HaloFalloff gets the built-in Alpha64 texture.
    EXPECT_EQ(falloff->texEnv->GetAssignedTextureID(), GetBuiltinAlpha64Texture()->GetTextureID())
        << "no halo texture of the level's own";
}

TEST_F(RenderSettingsTest, NoShadowsKeywordsLeaveOnlyShadowsOff)
{
    const int off = GetShaderKeyword("SHADOWS_OFF");
    const int screen = GetShaderKeyword("SHADOWS_SCREEN");
    const int soft = GetShaderKeyword("SHADOWS_SOFT");
    const int spot = GetShaderKeyword("SPOT");
    // g_ShaderKeywords is global state: it is saved here and restored at the end.
    const uint32_t saved = g_ShaderKeywords;
    g_ShaderKeywords = (1u << screen) | (1u << soft) | (1u << spot);
    SetNoShadowsKeywords();
    // SCREEN and SOFT are cleared, OFF is set, and the unrelated SPOT bit is kept.
    EXPECT_EQ(g_ShaderKeywords, (1u << off) | (1u << spot));
    g_ShaderKeywords = saved;
}

// ---- Skybox ----

// Cameras with the mesh test device, whose dynamic buffer logs its draws.
class SkyboxTest : public Testing::CameraRenderTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then its device is replaced. m_MeshDevice and m_Device
        // both point at the new device.
        Testing::CameraRenderTest::SetUp();
        auto device = std::make_unique<Testing::MeshTestDevice>();
        m_MeshDevice = device.get();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
    }

    // For example, 2 gives: Shader "Sky" { SubShader { Pass { } Pass { } } }.
    static std::string PassesShader(int passCount)
    {
        std::string text = "Shader \"Sky\" { SubShader { ";
        for (int i = 0; i < passCount; ++i)
            text += "Pass { } ";
        return text + "} }";
    }

    Testing::MeshTestDevice* m_MeshDevice = nullptr;
};

TEST_F(SkyboxTest, ASixPassSkyboxDrawsSixQuadsAroundTheCamera)
{
    Material& sky = NewMaterial(PassesShader(6));
    Camera& camera = NewCamera(Vector3f(1.0f, 2.0f, 3.0f));
    m_Device->ClearCalls();
    RenderSkybox(&sky, camera);
    // Six draws, each a quad of 4 vertices and 2 triangles.
    EXPECT_EQ(m_MeshDevice->CountLog("DrawChunk(mask=9, vertices=4, indices=0, primitive=2, triangles=2)"), 6);
    const std::vector<uint8_t>& last = m_MeshDevice->GetTestDynamicVBO().lastVertices;
    ASSERT_EQ(last.size(), sizeof(kSkyboxFaceTable[5]));
    // The last vertex upload equals face table entry 5, so the sixth pass drew the sixth face.
    EXPECT_EQ(std::memcmp(last.data(), kSkyboxFaceTable[5], last.size()), 0) << "the faces are drawn in pass order";
    const std::vector<std::string> worlds = m_Device->CallsNamed("SetWorldMatrix");
    ASSERT_FALSE(worlds.empty());
    // The box is scaled by 10000 and centred on the camera at (1, 2, 3).
    EXPECT_EQ(worlds.front(), "SetWorldMatrix([10000 0 0 0 0 10000 0 0 0 0 10000 0 1 2 3 1])");
}

TEST_F(SkyboxTest, AnyOtherPassCountDrawsOneFacingQuadWithPassZero)
{
    // Any pass count other than six takes the one-quad path.
    for (int passes : {1, 2}) {
        SCOPED_TRACE(passes);
        Material& sky = NewMaterial(PassesShader(passes));
        Camera& camera = NewCamera(Vector3f(1.0f, 2.0f, 3.0f));
        m_MeshDevice->GetLog().clear();
        m_Device->ClearCalls();
        RenderSkybox(&sky, camera);
        EXPECT_EQ(m_MeshDevice->CountLog("DrawChunk("), 1);
        const std::vector<std::string> views = m_Device->CallsNamed("SetViewMatrix");
        ASSERT_FALSE(views.empty());
        // The facing quad is drawn with an identity view matrix.
        EXPECT_EQ(views.front(), "SetViewMatrix([1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1])");
    }
}

TEST_F(SkyboxTest, TheProjectionReachesInfinityAndTheMatricesAreRestored)
{
    Material& sky = NewMaterial(PassesShader(6));
    Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, 0.0f));
    Matrix4x4f before;
    before.SetTranslate(Vector3f(4, 5, 6));
    GetGfxDevice().SetProjectionMatrix(before);
    m_Device->ClearCalls();
    RenderSkybox(&sky, camera);
    const std::vector<std::string> projections = m_Device->CallsNamed("SetProjectionMatrix");
    // Two projection sets: one for the skybox and one that restores the previous matrix.
    ASSERT_EQ(projections.size(), 2u);
    const Matrix4x4f& restored = GetGfxDevice().GetProjectionMatrix();
    EXPECT_EQ(std::memcmp(restored.GetPtr(), before.GetPtr(), sizeof(float) * 16), 0);
    Matrix4x4f expected;
    // The expected skybox projection: the near plane is 1% of the camera's, and (2,2), (3,2) and
    // (2,3) are set to push the far plane almost to infinity.
    camera.GetProjectionMatrixWithNear(camera.GetNear() * 0.01f, expected);
    expected.Get(2, 2) = -0.999999f;
    expected.Get(3, 2) = -1.0f;
    expected.Get(2, 3) = camera.GetNear() * 0.01f * -1.999999f;
    // A separate device formats the expected matrix the same way the log does, so the two strings
    // can be compared.
    Testing::MeshTestDevice probe;
    probe.SetProjectionMatrix(expected);
    EXPECT_EQ(projections.front(), probe.CallsNamed("SetProjectionMatrix").front());
}

TEST_F(SkyboxTest, NoMaterialDrawsNothing)
{
    Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, 0.0f));
    m_Device->ClearCalls();
    // With no material, not a single device call is made.
    RenderSkybox(nullptr, camera);
    EXPECT_TRUE(m_Device->GetCalls().empty());
    EXPECT_EQ(m_MeshDevice->CountLog("DrawChunk("), 0);
}

} // namespace
} // namespace Velto
