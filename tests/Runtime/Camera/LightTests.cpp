// Lights and their selection per renderer: the attenuation curve, the
// setters' clamps, the device record, the main-light rule, the ranking and
// fades of the forward light set, and the vertex-lit loop's reuse of a pass.
#include "CameraRenderTestSupport.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightList.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include "Support/FieldStreamTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Velto {
namespace {

using Testing::CameraRenderTest;
using Testing::TestRenderer;

// ---- Attenuation and clamps (no scene) ----

TEST(LightAttenuationTests, FalloffFollowsTheCurve)
{
    struct Case {
        float x;
        float expected;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.64f, 1.0f / 17.0f}, {0.82f, 0.5f / (1.0f + 25.0f * 0.82f)}, {1.0f, 0.0f},
                          {2.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(LightAttenuationFalloff(c.x), c.expected, 1e-6f);
    }
}

TEST(LightAttenuationTests, QuadraticAttenuationStaysFiniteForAZeroRange)
{
    EXPECT_FLOAT_EQ(QuadraticAttenuationForRange(10.0f), 0.25f);
    EXPECT_FLOAT_EQ(QuadraticAttenuationForRange(5.0f), 1.0f);
    for (const float range : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(range);
        EXPECT_TRUE(std::isfinite(QuadraticAttenuationForRange(range)));
        EXPECT_GT(QuadraticAttenuationForRange(range), 1e6f);
    }
}

class LightTest : public CameraRenderTest {
protected:
    void TearDown() override
    {
        CameraRenderTest::TearDown();
        EXPECT_EQ(GetLightList().GetMainLight(), nullptr) << "every light left the list";
    }

    // An active light at the position facing along +z turned by the Euler angles.
    Light& NewLight(int type, const Vector3f& position, float intensity = 1.0f,
                    const Vector3f& eulerDegrees = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = CreateGameObjectWithComponents("light", {"Light"});
        gameObject.GetTransformPtr()->SetLocalPosition(position);
        gameObject.GetTransformPtr()->SetLocalEulerAngles(eulerDegrees);
        m_GameObjects.push_back(&gameObject);
        Light& light = *gameObject.QueryComponent<Light>();
        light.SetType(type);
        light.SetIntensity(intensity);
        return light;
    }

    // Culls so that the renderer has a visible node.
    void Cull()
    {
        Camera& camera = NewCamera(Vector3f(0, 0, -10));
        UpdateQueuedRenderers();
        camera.Cull(camera.GetWorldPosition(), nullptr, false, false);
    }

    const ForwardLightSet& Select(TestRenderer& renderer, int budget, bool lightmapped = false)
    {
        m_Output.Clear();
        const size_t offset = GetLightList().SelectForwardLights(renderer.GetSceneNode(), lightmapped, false, budget,
                                                                 false, ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), m_Output,
                                                                 m_Scratch);
        return *m_Output.At<ForwardLightSet>(offset);
    }

    ScratchBuffer m_Output{64};   // small: selection must survive growth
    ScratchBuffer m_Scratch{16};
};

TEST_F(LightTest, SettersClampIntensityAndRange)
{
    Light& light = NewLight(kLightPoint, Vector3f(0, 0, 0));
    struct Case {
        float value;
        float intensity;
        float range;
    };
    const Case cases[] = {{12.0f, 8.0f, 12.0f},
                          {-1.0f, 0.0f, 0.0f},
                          {3.5f, 3.5f, 3.5f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        light.SetIntensity(c.value);
        light.SetRange(c.value);
        EXPECT_EQ(light.GetIntensity(), c.intensity);
        EXPECT_EQ(light.GetRange(), c.range);
    }
}

TEST_F(LightTest, FieldsAreSerializedInOrder)
{
    Light& light = NewLight(kLightSpot, Vector3f(0, 0, 0));
    EXPECT_EQ(Testing::FieldNames(light),
              (Testing::FieldNameList{"m_GameObject", "m_Enabled", "m_Type", "m_Color", "m_Intensity", "m_Range",
                                      "m_SpotAngle", "m_CookieSize", "m_Shadows", "m_Cookie", "m_DrawHalo",
                                      "m_ActuallyLightmapped", "m_Flare", "m_RenderMode", "m_CullingMask",
                                      "m_Lightmapping"}));
}

TEST_F(LightTest, LoadClampsTheSpotAngle)
{
    Light& light = NewLight(kLightSpot, Vector3f(0, 0, 0));
    light.SetRange(7.0f);
    const Testing::Bytes bytes = Testing::WriteFields(light);
    // The spot angle follows the range (7) and holds its default (30).
    const float pattern[2] = {7.0f, 30.0f};
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(pattern),
                                reinterpret_cast<const uint8_t*>(pattern) + sizeof(pattern));
    ASSERT_NE(at, bytes.end());
    const size_t angleOffset = static_cast<size_t>(at - bytes.begin()) + sizeof(float);
    struct Case {
        float angle;
        float expected;
    };
    const Case cases[] = {{200.0f, 179.0f}, {0.5f, 1.0f}, {45.0f, 45.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Testing::Bytes changed = bytes;
        std::memcpy(changed.data() + angleOffset, &c.angle, sizeof(float));
        ASSERT_TRUE(Testing::ReadFields(light, changed));
        light.CheckConsistency();
        EXPECT_EQ(light.GetSpotAngle(), c.expected);
    }
}

TEST_F(LightTest, DeviceRecordOfEachType)
{
    Light& point = NewLight(kLightPoint, Vector3f(1, 2, 3), 2.0f);
    point.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    point.SetRange(5.0f);
    DeviceLightRecord record;
    point.ComputeDeviceLight(record);
    EXPECT_EQ(record.position, Vector4f(1, 2, 3, 1));
    EXPECT_FLOAT_EQ(record.quadAtten, 1.0f);
    EXPECT_EQ(record.spotAngle, -1.0f);
    EXPECT_FLOAT_EQ(record.color.g, 1.0f);
    EXPECT_EQ(record.type, kLightPoint);

    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f, Vector3f(90, 0, 0));
    sun.ComputeDeviceLight(record);
    EXPECT_NEAR(record.position.y, -1.0f, 1e-5f);   // +z turned down
    EXPECT_EQ(record.position.w, 0.0f);
    EXPECT_EQ(record.quadAtten, 0.0f);
}

TEST_F(LightTest, AZeroRangeLightGivesFiniteValuesAndLightsNothing)
{
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 5), {});
    Light& light = NewLight(kLightPoint, Vector3f(0, 0, 5));
    light.SetRange(0.0f);
    Cull();
    EXPECT_FALSE(light.HasEffect());
    EXPECT_EQ(light.AttenuateSquaredDistance(0.0f), 1.0f);
    DeviceLightRecord record;
    light.ComputeDeviceLight(record);
    EXPECT_TRUE(std::isfinite(record.quadAtten));
    const ForwardLightSet& set = Select(renderer, 4);
    EXPECT_EQ(set.pixelLightCount + set.vertexLightCount, 0);
    for (const float value : set.sh)
        EXPECT_TRUE(std::isfinite(value));
}

TEST_F(LightTest, ANonFiniteImportanceCountsAsDarkAndKeepsTheRankingOrdered)
{
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 0), {});
    Light& bright = NewLight(kLightPoint, Vector3f(1, 0, 0), 2.0f);
    Light& broken = NewLight(kLightPoint, Vector3f(0, 1, 0), 1.0f);
    broken.SetColor(ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 1.0f));
    Light& dim = NewLight(kLightPoint, Vector3f(0, 0, 1), 0.5f);
    Cull();
    const VisibleNode& visible = *renderer.GetSceneNode().visibleNode;
    size_t offset = 0;
    const int count = GetLightList().CollectLights(renderer.GetSceneNode(), visible.localBounds, visible.matrix,
                                                   visible.inverseScale, 1u, m_Scratch, false, offset);
    ASSERT_EQ(count, 3);
    const LightImportance* pairs = m_Scratch.At<LightImportance>(offset);
    EXPECT_EQ(pairs[0].light, &bright);
    EXPECT_EQ(pairs[1].light, &dim);
    EXPECT_EQ(pairs[2].light, &broken);
    EXPECT_EQ(pairs[2].importance, 0.0f);
}

TEST_F(LightTest, MainLightIsTheBrightestDirectionalLight)
{
    Light& dim = NewLight(kLightDirectional, Vector3f(0, 0, 0), 0.5f);
    Light& bright = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    NewLight(kLightPoint, Vector3f(0, 0, 0), 8.0f);
    EXPECT_EQ(GetLightList().GetMainLight(), &bright);
    dim.SetShadowType(1);   // shadow casters weigh 16 times
    EXPECT_EQ(GetLightList().GetMainLight(), &dim);
    dim.SetRenderMode(kLightRenderModeNotImportant);
    EXPECT_EQ(GetLightList().GetMainLight(), &bright);
    bright.SetIntensity(0.1f);   // still the only candidate
    EXPECT_EQ(GetLightList().GetMainLight(), &bright);
    bright.SetEnabled(false);
    EXPECT_EQ(GetLightList().GetMainLight(), nullptr);
    dim.SetRenderMode(kLightRenderModeAuto);
    EXPECT_EQ(GetLightList().GetMainLight(), &dim);
}

TEST_F(LightTest, FivePointLightsWithABudgetOfTwoFadeTheTransitionLight)
{
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 0), {});
    // Equal distances, colours and intensities: equal importances.
    const Vector3f places[] = {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}};
    Light* lights[5];
    for (int i = 0; i < 5; ++i)
        lights[i] = &NewLight(kLightPoint, places[i]);
    Cull();
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const ForwardLightSet& set = Select(renderer, 2);
        ASSERT_EQ(set.pixelLightCount, 2);
        ASSERT_EQ(set.vertexLightCount, 4);
        EXPECT_EQ(set.fadeFirst, 0.0f);
        EXPECT_EQ(set.fadeLast, 1.0f);
        EXPECT_EQ(set.mainLight, nullptr);
        // Per-pixel ranks 0 and 1; rank 1 again as the first vertex light, then ranks 2-4.
        Light* const expected[] = {lights[0], lights[1], lights[1], lights[2], lights[3], lights[4]};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(set.GetLights()[i], expected[i]) << i;
    }
    const ForwardLightSet& one = Select(renderer, 1);
    EXPECT_EQ(one.pixelLightCount, 1);
    EXPECT_EQ(one.fadeFirst, 1.0f) << "the transition light is ranked first";
    EXPECT_EQ(one.vertexLightCount, 4);
}

TEST_F(LightTest, ALightmappedRendererGetsOnlyAmbientInItsHarmonics)
{
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 0), {});
    NewLight(kLightPoint, Vector3f(1, 0, 0));
    NewLight(kLightDirectional, Vector3f(0, 0, 0)).SetRenderMode(kLightRenderModeNotImportant);
    Light& baked = NewLight(kLightPoint, Vector3f(0, 1, 0), 2.0f);
    baked.SetLightmapping(kLightmappingAuto, true);
    Cull();
    const ForwardLightSet& set = Select(renderer, 0, true);
    EXPECT_EQ(set.vertexLightCount, 0);
    EXPECT_NEAR(set.sh[0], 0.2f * 3.5449078f, 1e-6f);
    for (int i = 3; i < 27; ++i)
        EXPECT_EQ(set.sh[i], 0.0f) << i;

    // Not lightmapped: the directional light goes into the harmonics and both
    // point lights (the baked one too, being automatic) become vertex lights.
    const ForwardLightSet& unlit = Select(renderer, 0, false);
    EXPECT_EQ(unlit.vertexLightCount, 2);
    EXPECT_NE(unlit.sh[3 * 2 + 0], 0.0f);
}

TEST_F(LightTest, ForwardBaseSetUpWritesHarmonicsAndTheMainLight)
{
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 0), {});
    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), 0.5f);
    Cull();
    const ForwardLightSet& set = Select(renderer, 0);
    ASSERT_EQ(set.mainLight, &sun);
    SetupForwardBaseLights(set);
    const BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    EXPECT_NEAR(params.GetVectorParam(kShaderVecSHAr).w, 0.28209478f * 0.2f * 3.5449078f, 1e-6f);
    EXPECT_EQ(params.GetVectorParam(kShaderVecLightColor0Forward), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(params.GetVectorParam(kShaderVecWorldSpaceLightPos0).z, -1.0f, 1e-6f);
    EXPECT_EQ(g_ShaderKeywords & (1u << FindShaderKeyword("VERTEXLIGHT_ON")), 0u);
    EXPECT_NE(g_ShaderKeywords & (1u << FindShaderKeyword("DIRECTIONAL")), 0u);
}

// ---- The loops on the recording device ----

const char kVertexLitShader[] = "Shader \"Lit\" { SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } "
                                "Material { Diffuse (1,1,1,1) } Lighting On } } }";

// Ten renderers of one material, nearer first, share one pass set-up while
// their state stays the same: a change of their vertex lights or custom
// properties of their own set the pass up again.
TEST_F(LightTest, TheVertexLitLoopSetsThePassUpOncePerRunOfEqualState)
{
    struct Case {
        const char* name;
        bool nearLight;       // a point light that reaches only the nearest three
        int customRenderer;   // the renderer whose custom properties apply, or -1
        int setUps;
        int lightsSet;
    };
    const Case cases[] = {
        {"ten equal renderers", false, -1, 1, 1},
        {"two light lists", true, -1, 2, 3},
        {"custom properties on the fifth", false, 4, 3, 3},
    };
    SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES));
    m_Device = static_cast<RecordingGfxDevice*>(&GetGfxDevice());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Material& material = NewMaterial(kVertexLitShader);
        std::vector<TestRenderer*> renderers;
        for (int i = 0; i < 10; ++i) {
            renderers.push_back(&NewDrawnRenderer("r", Vector3f(0.0f, 0.0f, 5.0f + i), {&material}));
            renderers.back()->customProperties = i == c.customRenderer;
        }
        Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0));
        Light* near = nullptr;
        if (c.nearLight) {
            near = &NewLight(kLightPoint, Vector3f(0.0f, 0.0f, 5.5f));
            near->SetRange(2.0f);
        }
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        m_Device->ClearCalls();
        m_Draws.clear();
        RenderFrame();
        EXPECT_EQ(m_Draws.size(), 10u);
        EXPECT_EQ(m_Device->CountCalls("SetMaterial"), c.setUps);
        EXPECT_EQ(m_Device->CountCalls("SetLight"), c.lightsSet);
        camera.SetEnabled(false);
        sun.SetEnabled(false);
        if (near != nullptr)
            near->SetEnabled(false);
        for (TestRenderer* renderer : renderers)
            renderer->SetEnabled(false);
    }
}

TEST_F(LightTest, TheForwardLoopDrawsAVertexLitShaderThroughVertexLights)
{
    Material& material = NewMaterial(kVertexLitShader);
    NewDrawnRenderer("a", Vector3f(0, 0, 5), {&material});
    NewLight(kLightPoint, Vector3f(0, 0, 4));
    NewCamera(Vector3f(0, 0, 0));
    RenderFrame();
    EXPECT_EQ(m_Draws, (std::vector<std::string>{"a:0"}));
    EXPECT_EQ(m_Device->CountCalls("SetLight"), 1);
    const std::vector<std::string> disables = m_Device->CallsNamed("DisableLights");
    EXPECT_NE(std::find(disables.begin(), disables.end(), "DisableLights(1)"), disables.end());
}

TEST_F(LightTest, AnAdditivePassDrawsOncePerExtraPixelLight)
{
    Material& material = NewMaterial("Shader \"F\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } "
                                     "Pass { Tags { \"LightMode\" = \"ForwardAdd\" } } } }");
    NewDrawnRenderer("a", Vector3f(0, 0, 5), {&material});
    NewCamera(Vector3f(0, 0, 0));
    RenderFrame();
    EXPECT_EQ(m_Draws.size(), 1u) << "no extra light: the base pass only";
    m_Draws.clear();
    Light& important = NewLight(kLightPoint, Vector3f(0, 0, 4));
    important.SetRenderMode(kLightRenderModeImportant);
    Light& other = NewLight(kLightPoint, Vector3f(0, 1, 5));
    other.SetRenderMode(kLightRenderModeImportant);
    RenderFrame();
    EXPECT_EQ(m_Draws.size(), 3u) << "base pass and one additive pass per light";
}

TEST(ForwardPassRulesTests, LightModesAcceptedPerSubshaderKind)
{
    struct Case {
        int lightMode;
        bool lightmapped;
        bool emulation;
        bool extraLights;
        bool expected;
    };
    const Case cases[] = {
        {0, false, false, false, true}, {4, false, false, false, true},  {5, false, false, false, false},
        {5, false, false, true, true},  {1, false, false, false, false}, {1, false, true, false, true},
        {1, true, true, false, false},  {2, true, true, false, true},    {3, true, true, false, false},
        {4, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lightMode);
        EXPECT_EQ(ShouldRenderPassForward(0, 0, c.lightMode, c.lightmapped, false, c.emulation, c.extraLights),
                  c.expected);
    }
    EXPECT_FALSE(ShouldRenderPassForward(0, 1, 0, false, false, false, false)) << "needs soft vegetation";
    EXPECT_TRUE(ShouldRenderPassForward(1, 1, 0, false, false, false, false));
    EXPECT_TRUE(ShouldRenderPassVertexLit(0, 0, 1, false, false));
    EXPECT_FALSE(ShouldRenderPassVertexLit(0, 0, 4, false, false));
}

} // namespace
} // namespace Velto
