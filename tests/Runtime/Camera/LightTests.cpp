// Lights and their selection per renderer: the attenuation curve, the
// setters' clamps, the device record, the main-light rule, the ranking and
// fades of the forward light set, the vertex-lit loop's reuse of a pass and
// the forward loop's reuse of a base set-up.
#include "CameraRenderTestSupport.h"

#include "External/shadertext/Library/texenv.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightList.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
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
    // At 0.64 the expected value is 1/(1 + 25·0.64) = 1/17. At 0.82 it is half of 1/(1 + 25·0.82).
    // At 1 and beyond it is exactly zero, so the curve ends at the light's range.
    const Case cases[] = {{0.0f, 1.0f}, {0.64f, 1.0f / 17.0f}, {0.82f, 0.5f / (1.0f + 25.0f * 0.82f)}, {1.0f, 0.0f},
                          {2.0f, 0.0f}};
    for (const Case& c : cases) {
        // The traced x appears in any failure message, so a wrong case can be told apart from the
        // others.
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(LightAttenuationFalloff(c.x), c.expected, 1e-6f);
    }
}

TEST(LightAttenuationTests, QuadraticAttenuationStaysFiniteForAZeroRange)
{
    // The two finite cases fit 25 / range²: 25/100 = 0.25 and 25/25 = 1.
    EXPECT_FLOAT_EQ(QuadraticAttenuationForRange(10.0f), 0.25f);
    EXPECT_FLOAT_EQ(QuadraticAttenuationForRange(5.0f), 1.0f);
    // A zero, negative or NaN range must still give a finite factor, and a very large one (above
    // 1e6), so such a light falls off at once instead of spreading NaN or infinity into shaders.
    for (const float range : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(range);
        EXPECT_TRUE(std::isfinite(QuadraticAttenuationForRange(range)));
        EXPECT_GT(QuadraticAttenuationForRange(range), 1e6f);
    }
}

// Fixture that creates lights, culls and runs forward-light selection into its own scratch
// buffers.
class LightTest : public CameraRenderTest {
protected:
    void TearDown() override
    {
        // The base teardown runs first, and only then is the light list checked. Every light a
        // test made must have left the list by then, or a stale main light would remain.
        CameraRenderTest::TearDown();
        EXPECT_EQ(GetLightList().GetMainLight(), nullptr) << "every light left the list";
    }

    // An active light at the position facing along +z turned by the Euler angles.
    Light& NewLight(int type, const Vector3f& position, float intensity = 1.0f,
                    const Vector3f& eulerDegrees = Vector3f(0, 0, 0))
    {
        // Each light gets a game object of its own, so its transform can be placed and turned
        // without touching other lights.
        GameObject& gameObject = CreateGameObjectWithComponents("light", {"Light"});
        gameObject.GetTransformPtr()->SetLocalPosition(position);
        gameObject.GetTransformPtr()->SetLocalEulerAngles(eulerDegrees);
        // The object is recorded in m_GameObjects next to the objects the base fixture creates.
        m_GameObjects.push_back(&gameObject);
        Light& light = *gameObject.QueryComponent<Light>();
        // Type and intensity are set after creation, so the component starts from its defaults for
        // every other field.
        light.SetType(type);
        light.SetIntensity(intensity);
        return light;
    }

    // Culls so that the renderer has a visible node.
    void Cull()
    {
        // A new camera is created on every call, ten units behind the origin on z. Renderers near
        // the origin are therefore in front of it.
        Camera& camera = NewCamera(Vector3f(0, 0, -10));
        // Renderers queued since the last update must join the scene first. Otherwise the cull
        // would not see them and they would get no visible node.
        UpdateQueuedRenderers();
        camera.Cull(camera.GetWorldPosition(), nullptr, false, false);
    }

    // Runs the forward-light selection for one renderer with a grey ambient of 0.2. The returned
    // reference points into m_Output and holds only until the next Select clears that buffer.
    const ForwardLightSet& Select(TestRenderer& renderer, int budget, bool lightmapped = false)
    {
        // Clearing first makes the set start at a fresh offset, so the results of an earlier
        // selection never mix into this one.
        m_Output.Clear();
        const size_t offset = GetLightList().SelectForwardLights(renderer.GetSceneNode(), lightmapped, false, budget,
                                                                 false, ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), m_Output,
                                                                 m_Scratch);
        // The set is found by the returned offset, not by a pointer taken before the call, because
        // the buffer may have grown and moved its storage during selection.
        return *m_Output.At<ForwardLightSet>(offset);
    }

    // Both buffers start tiny on purpose, so selection and collection have to grow them. Offsets
    // must stay valid across each reallocation.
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
    // The same value goes to both setters. Intensity is clamped to 0..8 (12 gives 8), range only
    // from below (12 stays 12), and NaN becomes 0 for both.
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
    // The serialized field names must keep this exact order. The byte search in the next test
    // relies on m_Range being written directly before m_SpotAngle.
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
    // The light's fields are written out once. Each case then patches a copy of these bytes.
    const Testing::Bytes bytes = Testing::WriteFields(light);
    // The spot angle follows the range (7) and holds its default (30).
    const float pattern[2] = {7.0f, 30.0f};
    // The range value 7 is followed directly by the default angle 30. Searching for that
    // eight-byte pair finds the spot angle without needing to know the stream's layout.
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(pattern),
                                reinterpret_cast<const uint8_t*>(pattern) + sizeof(pattern));
    ASSERT_NE(at, bytes.end());
    // The angle begins one float after the start of the match, past the range.
    const size_t angleOffset = static_cast<size_t>(at - bytes.begin()) + sizeof(float);
    struct Case {
        float angle;
        float expected;
    };
    // After loading, the angle is clamped to 1..179: 200 becomes 179, 0.5 becomes 1, and 45 passes
    // unchanged.
    const Case cases[] = {{200.0f, 179.0f}, {0.5f, 1.0f}, {45.0f, 45.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // Each case patches a fresh copy, so a clamp from one case cannot leak into the bytes of
        // the next.
        Testing::Bytes changed = bytes;
        std::memcpy(changed.data() + angleOffset, &c.angle, sizeof(float));
        ASSERT_TRUE(Testing::ReadFields(light, changed));
        // The clamp is checked only after CheckConsistency has run on the loaded fields.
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
    // A point light's position has w = 1, a positional light in homogeneous form.
    EXPECT_EQ(record.position, Vector4f(1, 2, 3, 1));
    // The factor 25 / range² with range 5 gives 1.
    EXPECT_FLOAT_EQ(record.quadAtten, 1.0f);
    // A light that is not a spot marks its record with a spot angle of -1.
    EXPECT_EQ(record.spotAngle, -1.0f);
    // The record's colour is scaled by intensity: green 0.5 · 2 = 1.
    EXPECT_FLOAT_EQ(record.color.g, 1.0f);
    EXPECT_EQ(record.type, kLightPoint);

    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f, Vector3f(90, 0, 0));
    sun.ComputeDeviceLight(record);
    // A pitch of 90 degrees turns the +z facing onto -y. A directional record has w = 0 and no
    // quadratic term.
    EXPECT_NEAR(record.position.y, -1.0f, 1e-5f);   // +z turned down
    EXPECT_EQ(record.position.w, 0.0f);
    EXPECT_EQ(record.quadAtten, 0.0f);
}

TEST_F(LightTest, AZeroRangeLightGivesFiniteValuesAndLightsNothing)
{
    // The renderer and the light share one position, so distance cannot be the reason the light is
    // left out.
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 5), {});
    Light& light = NewLight(kLightPoint, Vector3f(0, 0, 5));
    light.SetRange(0.0f);
    Cull();
    EXPECT_FALSE(light.HasEffect());
    // At zero squared distance the attenuation is still exactly 1, with no division by the zero
    // range.
    EXPECT_EQ(light.AttenuateSquaredDistance(0.0f), 1.0f);
    DeviceLightRecord record;
    light.ComputeDeviceLight(record);
    EXPECT_TRUE(std::isfinite(record.quadAtten));
    const ForwardLightSet& set = Select(renderer, 4);
    // With a budget of four, a zero-range light still yields neither per-pixel nor vertex lights.
    // Every harmonic coefficient stays finite.
    EXPECT_EQ(set.pixelLightCount + set.vertexLightCount, 0);
    for (const float value : set.sh)
        EXPECT_TRUE(std::isfinite(value));
}

TEST_F(LightTest, ANonFiniteImportanceCountsAsDarkAndKeepsTheRankingOrdered)
{
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 0), {});
    // Each light sits one unit from the renderer, so only intensity and colour set the order.
    // Bright (2) comes before dim (0.5).
    Light& bright = NewLight(kLightPoint, Vector3f(1, 0, 0), 2.0f);
    Light& broken = NewLight(kLightPoint, Vector3f(0, 1, 0), 1.0f);
    broken.SetColor(ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 1.0f));
    Light& dim = NewLight(kLightPoint, Vector3f(0, 0, 1), 0.5f);
    Cull();
    const VisibleNode& visible = *renderer.GetSceneNode().visibleNode;
    size_t offset = 0;
    // CollectLights writes importance pairs into m_Scratch and returns their offset through the
    // last argument. The 1u argument is the mask the lights are tested against.
    const int count = GetLightList().CollectLights(renderer.GetSceneNode(), visible.localBounds, visible.matrix,
                                                   visible.inverseScale, 1u, m_Scratch, false, offset);
    ASSERT_EQ(count, 3);
    const LightImportance* pairs = m_Scratch.At<LightImportance>(offset);
    EXPECT_EQ(pairs[0].light, &bright);
    EXPECT_EQ(pairs[1].light, &dim);
    // A NaN colour channel gives an importance of exactly 0, not NaN, so the broken light sorts
    // last and the sort keeps a strict order.
    EXPECT_EQ(pairs[2].light, &broken);
    EXPECT_EQ(pairs[2].importance, 0.0f);
}

TEST_F(LightTest, MainLightIsTheBrightestDirectionalLight)
{
    Light& dim = NewLight(kLightDirectional, Vector3f(0, 0, 0), 0.5f);
    Light& bright = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    // A point light never competes for main light, however bright it is (8 here).
    NewLight(kLightPoint, Vector3f(0, 0, 0), 8.0f);
    EXPECT_EQ(GetLightList().GetMainLight(), &bright);
    // With shadows, dim weighs 0.5 · 16 = 8, which beats bright's 1.
    dim.SetShadowType(1);   // shadow casters weigh 16 times
    EXPECT_EQ(GetLightList().GetMainLight(), &dim);
    // A light whose render mode is NotImportant is never chosen as main light.
    dim.SetRenderMode(kLightRenderModeNotImportant);
    EXPECT_EQ(GetLightList().GetMainLight(), &bright);
    // Main light goes to the best remaining candidate, not to one above some threshold. A dim
    // light is still chosen when it is alone.
    bright.SetIntensity(0.1f);   // still the only candidate
    EXPECT_EQ(GetLightList().GetMainLight(), &bright);
    bright.SetEnabled(false);
    // Disabling a light takes it out of the running. With no candidate left, the main light is
    // null.
    EXPECT_EQ(GetLightList().GetMainLight(), nullptr);
    dim.SetRenderMode(kLightRenderModeAuto);
    // Going back to the automatic mode makes dim a candidate again right away.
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
    // Three runs over the same tie must give the same order each time. The tie is broken by list
    // order, not by chance.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const ForwardLightSet& set = Select(renderer, 2);
        ASSERT_EQ(set.pixelLightCount, 2);
        // Budget 2 gives two per-pixel lights. The second one is also listed again as the first of
        // four vertex lights, so it can fade between the two kinds.
        ASSERT_EQ(set.vertexLightCount, 4);
        // fadeFirst 0 and fadeLast 1 are the values checked for this transition light.
        EXPECT_EQ(set.fadeFirst, 0.0f);
        EXPECT_EQ(set.fadeLast, 1.0f);
        // There is no directional light, so the set has no main light.
        EXPECT_EQ(set.mainLight, nullptr);
        // Per-pixel ranks 0 and 1; rank 1 again as the first vertex light, then ranks 2-4.
        Light* const expected[] = {lights[0], lights[1], lights[1], lights[2], lights[3], lights[4]};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(set.GetLights()[i], expected[i]) << i;
    }
    const ForwardLightSet& one = Select(renderer, 1);
    EXPECT_EQ(one.pixelLightCount, 1);
    // With a budget of one the only per-pixel light is the transition light, so its fade is 1.
    EXPECT_EQ(one.fadeFirst, 1.0f) << "the transition light is ranked first";
    EXPECT_EQ(one.vertexLightCount, 4);
}

TEST_F(LightTest, ALightmappedRendererGetsOnlyAmbientInItsHarmonics)
{
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 0), {});
    // An automatic point light, a directional light marked NotImportant, and a brighter point
    // light baked into lightmaps.
    NewLight(kLightPoint, Vector3f(1, 0, 0));
    NewLight(kLightDirectional, Vector3f(0, 0, 0)).SetRenderMode(kLightRenderModeNotImportant);
    Light& baked = NewLight(kLightPoint, Vector3f(0, 1, 0), 2.0f);
    baked.SetLightmapping(kLightmappingAuto, true);
    Cull();
    // Budget 0 and lightmapped: no light becomes a vertex light.
    const ForwardLightSet& set = Select(renderer, 0, true);
    EXPECT_EQ(set.vertexLightCount, 0);
    // Only ambient reaches the harmonics: entry 0 holds 0.2 times the constant used here. Entries
    // 3 to 26 stay zero.
    EXPECT_NEAR(set.sh[0], 0.2f * 3.5449078f, 1e-6f);
    for (int i = 3; i < 27; ++i)
        EXPECT_EQ(set.sh[i], 0.0f) << i;

    // Not lightmapped: the directional light goes into the harmonics and both
    // point lights (the baked one too, being automatic) become vertex lights.
    const ForwardLightSet& unlit = Select(renderer, 0, false);
    // The same renderer unlit: both point lights become vertex lights. The directional light shows
    // up at entry 6 of the harmonics.
    EXPECT_EQ(unlit.vertexLightCount, 2);
    EXPECT_NE(unlit.sh[3 * 2 + 0], 0.0f);
}

TEST_F(LightTest, ForwardBaseSetUpWritesHarmonicsAndTheMainLight)
{
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 0), {});
    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), 0.5f);
    Cull();
    // Budget 0 still picks the directional light as the set's main light.
    const ForwardLightSet& set = Select(renderer, 0);
    ASSERT_EQ(set.mainLight, &sun);
    SetupForwardBaseLights(set);
    const BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    // The w term of SHAr is 0.28209478 times the ambient term of entry 0.
    EXPECT_NEAR(params.GetVectorParam(kShaderVecSHAr).w, 0.28209478f * 0.2f * 3.5449078f, 1e-6f);
    // The forward light colour is intensity times white: 0.5 in every channel, alpha included.
    EXPECT_EQ(params.GetVectorParam(kShaderVecLightColor0Forward), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    // World-space light position 0 holds the opposite of the light's +z facing, z = -1, for a
    // directional light.
    EXPECT_NEAR(params.GetVectorParam(kShaderVecWorldSpaceLightPos0).z, -1.0f, 1e-6f);
    // No vertex lights, so VERTEXLIGHT_ON stays off. The directional main light turns DIRECTIONAL
    // on.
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
    // setUps counts SetMaterial calls and lightsSet counts SetLight calls on the recording device.
    // The near light of range 2 at z 5.5 reaches renderers at z 5, 6 and 7, so the ten split into
    // two runs. Custom properties on the fifth split them into three.
    const Case cases[] = {
        {"ten equal renderers", false, -1, 1, 1},
        {"two light lists", true, -1, 2, 3},
        {"custom properties on the fifth", false, 4, 3, 3},
    };
    // The recording device replaces the current one, so calls can be counted by name. m_Device
    // keeps a typed pointer to it.
    SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES));
    m_Device = static_cast<RecordingGfxDevice*>(&GetGfxDevice());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Material& material = NewMaterial(kVertexLitShader);
        std::vector<TestRenderer*> renderers;
        for (int i = 0; i < 10; ++i) {
            // The renderers stand at z 5 to 14, one unit apart, so the nearest-first order matches
            // their index.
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
        // Calls from creating the scene are dropped, so only this frame's calls are counted.
        m_Device->ClearCalls();
        m_Draws.clear();
        RenderFrame();
        EXPECT_EQ(m_Draws.size(), 10u);
        EXPECT_EQ(m_Device->CountCalls("SetMaterial"), c.setUps);
        EXPECT_EQ(m_Device->CountCalls("SetLight"), c.lightsSet);
        // Everything this case made is disabled. The next case then starts with no lights or
        // renderers left over, and TearDown finds no main light.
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
    // The vertex-lit pass is drawn once through the forward loop. The point light goes to the
    // device as one SetLight.
    EXPECT_EQ(m_Draws, (std::vector<std::string>{"a:0"}));
    EXPECT_EQ(m_Device->CountCalls("SetLight"), 1);
    const std::vector<std::string> disables = m_Device->CallsNamed("DisableLights");
    // Among the DisableLights calls, one must disable from index 1 on, past the single light that
    // was set.
    EXPECT_NE(std::find(disables.begin(), disables.end(), "DisableLights(1)"), disables.end());
}

TEST_F(LightTest, AnAdditivePassDrawsOncePerExtraPixelLight)
{
    Material& material = NewMaterial("Shader \"F\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } "
                                     "Pass { Tags { \"LightMode\" = \"ForwardAdd\" } } } }");
    NewDrawnRenderer("a", Vector3f(0, 0, 5), {&material});
    NewCamera(Vector3f(0, 0, 0));
    RenderFrame();
    // With no lights, only the ForwardBase pass draws.
    EXPECT_EQ(m_Draws.size(), 1u) << "no extra light: the base pass only";
    m_Draws.clear();
    Light& important = NewLight(kLightPoint, Vector3f(0, 0, 4));
    // Both point lights are Important, so each is per pixel. With no directional light, each gets
    // its own ForwardAdd pass: 1 + 2 = 3 draws.
    important.SetRenderMode(kLightRenderModeImportant);
    Light& other = NewLight(kLightPoint, Vector3f(0, 1, 5));
    other.SetRenderMode(kLightRenderModeImportant);
    RenderFrame();
    EXPECT_EQ(m_Draws.size(), 3u) << "base pass and one additive pass per light";
}

// ---- The forward base set-up of a run of draws ----

// Two sets write the same base set-up when all but their per-pixel lights are
// equal bit for bit.
TEST_F(LightTest, ForwardBaseLightsCompareAllButThePerPixelLights)
{
    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0));
    Light& point = NewLight(kLightPoint, Vector3f(0, 0, 1));
    Light& other = NewLight(kLightPoint, Vector3f(0, 0, 2));
    // A set with one per-pixel light and one vertex light behind it.
    const auto makeSet = [&](ScratchBuffer& buffer) -> ForwardLightSet& {
        buffer.Clear();
        // The light pointers trail the set in the same buffer, so Grow reserves the header plus
        // two pointers: one per-pixel light and one vertex light.
        const size_t offset = buffer.Grow(sizeof(ForwardLightSet) + 2 * sizeof(Light*));
        ForwardLightSet& set = *buffer.At<ForwardLightSet>(offset);
        // Every harmonic starts at 0.25, so a single changed entry shows as the only difference.
        std::fill(std::begin(set.sh), std::end(set.sh), 0.25f);
        set.mainLight = &sun;
        set.pixelLightCount = 1;
        set.vertexLightCount = 1;
        set.fadeFirst = 1.0f;
        set.fadeLast = 0.5f;
        set.GetLights()[0] = &point;
        set.GetLights()[1] = &other;
        return set;
    };
    struct Case {
        const char* name;
        void (*change)(ForwardLightSet& set, Light& point);
        bool equal;
    };
    const Case cases[] = {
        {"the same", [](ForwardLightSet&, Light&) {}, true},
        {"another per-pixel light", [](ForwardLightSet& set, Light&) { set.GetLights()[0] = nullptr; }, true},
        {"another vertex light", [](ForwardLightSet& set, Light& p) { set.GetLights()[1] = &p; }, false},
        {"no vertex light", [](ForwardLightSet& set, Light&) { set.vertexLightCount = 0; }, false},
        {"no main light", [](ForwardLightSet& set, Light&) { set.mainLight = nullptr; }, false},
        {"one harmonic a bit off", [](ForwardLightSet& set, Light&) { set.sh[26] = std::nextafter(0.25f, 1.0f); }, false},
        {"a negative zero", [](ForwardLightSet& set, Light&) { set.sh[3] = 0.0f; }, false},
        {"the first fade", [](ForwardLightSet& set, Light&) { set.fadeFirst = 0.999999f; }, false},
        {"the last fade", [](ForwardLightSet& set, Light&) { set.fadeLast = 0.4999999f; }, false},
    };
    // Eight-byte buffers force Grow to reallocate inside makeSet.
    ScratchBuffer first(8), second(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForwardLightSet& a = makeSet(first);
        ForwardLightSet& b = makeSet(second);
        // The change callback only reaches b, so the negative zero is put into a here.
        if (std::strcmp(c.name, "a negative zero") == 0)
            a.sh[3] = -0.0f;
        c.change(b, point);
        // Comparing both ways and a with itself checks that the result is symmetric and reflexive
        // in every case.
        EXPECT_EQ(ForwardBaseLightsEqual(a, b), c.equal);
        EXPECT_EQ(ForwardBaseLightsEqual(b, a), c.equal);
        EXPECT_TRUE(ForwardBaseLightsEqual(a, a));
    }
}

// What a forward base set-up writes, as the device holds it at a draw.
struct BaseSetUp {
    // The vectors follow kBaseVectors index by index.
    std::vector<Vector4f> vectors;
    Matrix4x4f lightMatrix;
    uint32_t keywords = 0;
    int lightmap = 0;
    int indirectLightmap = 0;

    bool operator==(const BaseSetUp& other) const
    {
        // The light matrix is compared byte for byte, so even a sign of zero in it makes two
        // set-ups differ.
        return vectors == other.vectors && std::memcmp(&lightMatrix, &other.lightMatrix, sizeof(lightMatrix)) == 0 &&
               keywords == other.keywords && lightmap == other.lightmap && indirectLightmap == other.indirectLightmap;
    }
};

// The vector parameters a forward base set-up can write: the harmonics, four vertex lights, the
// main light and the lightmap tiling. ReadBaseSetUp and WriteBaseSetUp both walk this order.
constexpr int kBaseVectors[] = {kShaderVecSHAr, kShaderVecSHAg, kShaderVecSHAb, kShaderVecSHBr, kShaderVecSHBg,
                                kShaderVecSHBb, kShaderVecSHC, kShaderVecLightColor0, kShaderVecLightColor0 + 1,
                                kShaderVecLightColor0 + 2, kShaderVecLightColor0 + 3, kShaderVec4LightPosX0,
                                kShaderVec4LightPosY0, kShaderVec4LightPosZ0, kShaderVec4LightAtten0,
                                kShaderVecWorldSpaceLightPos0, kShaderVecLightColor0Forward, kShaderVecLightmapST};

// Snapshots the device's built-in values, the global keywords and the texture IDs bound to both
// lightmap slots.
BaseSetUp ReadBaseSetUp()
{
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    BaseSetUp setUp;
    for (const int index : kBaseVectors)
        setUp.vectors.push_back(params.GetVectorParam(index));
    setUp.lightMatrix = params.GetMatrixParam(kShaderMatLightMatrix0);
    setUp.keywords = g_ShaderKeywords;
    setUp.lightmap = ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmap).GetBoundTextureID();
    setUp.indirectLightmap = ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmapInd).GetBoundTextureID();
    return setUp;
}

// Puts a snapshot back onto the device. A fresh set-up written over it then changes exactly what
// differs from the snapshot.
void WriteBaseSetUp(const BaseSetUp& setUp)
{
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    for (size_t i = 0; i < std::size(kBaseVectors); ++i)
        params.SetVectorParam(kBaseVectors[i], setUp.vectors[i]);
    params.SetMatrixParam(kShaderMatLightMatrix0, setUp.lightMatrix);
    g_ShaderKeywords = setUp.keywords;
    ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmap).SetTextureRaw(setUp.lightmap, kTexDim2D, nullptr, nullptr);
    ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmapInd)
        .SetTextureRaw(setUp.indirectLightmap, kTexDim2D, nullptr, nullptr);
}

// Each draw's renderer name and the set-up the device held.
std::vector<std::pair<std::string, BaseSetUp>>* g_CapturedDraws = nullptr;
// CaptureDraw is a plain function with no state of its own, so it reaches the test's vectors
// through these pointers. Both must be set while the hook is installed.
std::vector<std::string>* g_DrawNames = nullptr;

void CaptureDraw(int)
{
    // Requires the last entry of g_DrawNames to be the draw now running. Only the name before the
    // colon is kept.
    const std::string& entry = g_DrawNames->back();   // "name:subset"
    g_CapturedDraws->emplace_back(entry.substr(0, entry.find(':')), ReadBaseSetUp());
}

// All three shaders sit in the transparent queue, so the renderers are drawn farther first.
const char kBaseOnlyShader[] = "Shader \"Base\" { SubShader { Tags { \"Queue\" = \"Transparent\" } "
                               "Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }";
const char kBaseAndAddShader[] = "Shader \"BaseAdd\" { SubShader { Tags { \"Queue\" = \"Transparent\" } "
                                 "Pass { Tags { \"LightMode\" = \"ForwardBase\" } } "
                                 "Pass { Tags { \"LightMode\" = \"ForwardAdd\" } } } }";
// A pass with no light-mode tag.
const char kUntaggedShader[] = "Shader \"Plain\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }";

// Renderers a, b and c (farther first, in the transparent queue) draw forward
// base passes of materials of their own, between which the middle renderer
// may draw another light mode; lights, lightmaps and ambient change between
// two frames. At every base draw the device must hold what setting that
// renderer's lights and lightmap up afresh writes, whatever the run before
// left set up.
TEST_F(LightTest, EveryForwardBaseDrawSeesItsOwnSetUpWhateverTheDrawBefore)
{
    enum Change { kNoChange, kMoveSun, kRemoveSun, kAddPointLight, kChangeAmbient, kChangeTiling };
    struct Case {
        const char* name;
        const char* middleShader;   // the middle renderer's shader
        bool nearPoint;             // a point light near b only (range 1.5)
        bool widePoint;             // a point light reaching all three
        bool importantPoint;        // the point light is per pixel (additive passes)
        int lightmapB;              // b's lightmap index (-1: none)
        bool cTiledOtherwise;       // c shares b's lightmap with a tiling of its own
        Change change;              // between the frames
    };
    const Case cases[] = {
        {"one light for all", kBaseOnlyShader, false, false, false, -1, false, kNoChange},
        {"a point light reaches only b", kBaseOnlyShader, true, false, false, -1, false, kNoChange},
        {"b draws an additive pass in between", kBaseAndAddShader, true, false, true, -1, false, kNoChange},
        {"b draws an untagged pass in between", kUntaggedShader, false, true, false, -1, false, kNoChange},
        {"b is lightmapped", kBaseOnlyShader, false, false, false, 0, false, kNoChange},
        {"b's lightmap has no indirect one", kBaseOnlyShader, false, false, false, 1, false, kNoChange},
        {"c tiles b's lightmap otherwise", kBaseOnlyShader, false, false, false, 0, true, kNoChange},
        {"the sun moves", kBaseOnlyShader, false, true, false, -1, false, kMoveSun},
        {"the sun goes", kBaseOnlyShader, false, true, false, -1, false, kRemoveSun},
        {"a point light comes", kBaseOnlyShader, false, false, false, -1, false, kAddPointLight},
        {"the ambient changes", kBaseOnlyShader, false, false, false, -1, false, kChangeAmbient},
        {"b's lightmap tiling changes", kBaseOnlyShader, false, false, false, 0, false, kChangeTiling},
    };
    // The lightmap settings hold two entries: index 0 with a lightmap and an indirect one, and
    // index 1 with the lightmap alone.
    CreateBuiltinTextures();
    Testing::ScopedObject<Texture2D> lightmap = Testing::ScopedObject<Texture2D>::Create();
    Testing::ScopedObject<Texture2D> indirect = Testing::ScopedObject<Texture2D>::Create();
    Testing::ScopedObject<LightmapSettings> lightmaps = Testing::ScopedObject<LightmapSettings>::Create();
    lightmaps->SetLightmaps({{lightmap.Get(), indirect.Get()}, {lightmap.Get(), nullptr}});
    Testing::ScopedObject<RenderSettings> settings = Testing::ScopedObject<RenderSettings>::Create();
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
    SetManagerByIndex(kLightmapSettingsSlot, lightmaps.Get());
    // Both managers stay in their slots for every case and are cleared at the end.
    SetManagerByIndex(kRenderSettingsSlot, settings.Get());
    std::vector<std::pair<std::string, BaseSetUp>> captured;
    g_CapturedDraws = &captured;
    g_DrawNames = &m_Draws;
    Testing::TestRenderer::drawHook = &CaptureDraw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ambient is reset each case because kChangeAmbient alters it between frames.
        settings->SetAmbientLight(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
        std::vector<TestRenderer*> renderers;
        const char* names[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            Material& material = NewMaterial(i == 1 ? c.middleShader : kBaseOnlyShader);
            // a, b and c stand at z 9, 7 and 5.
            renderers.push_back(&NewDrawnRenderer(names[i], Vector3f(0.0f, 0.0f, 9.0f - 2.0f * i), {&material}));
            // One tiling for all: b's lightmap differs by its index alone.
            renderers.back()->SetLightmapTilingOffset(Vector4f(0.5f, 0.5f, 0.25f, 0.0f));
        }
        renderers[1]->SetLightmapIndex(c.lightmapB);
        if (c.cTiledOtherwise) {
            // c uses b's lightmap index but a different w offset, so the two differ only in
            // tiling.
            renderers[2]->SetLightmapIndex(c.lightmapB);
            renderers[2]->SetLightmapTilingOffset(Vector4f(0.5f, 0.5f, 0.25f, 0.5f));
        }
        std::vector<Light*> lights;
        lights.push_back(&NewLight(kLightDirectional, Vector3f(0, 0, 0), 0.8f, Vector3f(30, 20, 0)));
        if (c.nearPoint || c.widePoint) {
            // The point light is at (1, 0, 7), one unit from b and about 2.24 from a and from c.
            // Range 1.5 reaches b alone and range 20 reaches all three.
            lights.push_back(&NewLight(kLightPoint, Vector3f(1.0f, 0.0f, 7.0f)));
            lights.back()->SetRange(c.nearPoint ? 1.5f : 20.0f);
            lights.back()->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
            if (c.importantPoint)
                lights.back()->SetRenderMode(kLightRenderModeImportant);
        }
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        // Frame 1 runs after frame 0, usually with one change made in between. It checks that no
        // set-up left from the earlier frame is taken for the new one.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            if (frame == 1) {
                switch (c.change) {
                case kNoChange:
                    break;
                case kMoveSun:
                    lights[0]->GetGameObject().GetTransformPtr()->SetLocalEulerAngles(Vector3f(60, -40, 0));
                    break;
                case kRemoveSun:
                    lights[0]->SetEnabled(false);
                    break;
                case kAddPointLight:
                    lights.push_back(&NewLight(kLightPoint, Vector3f(0.0f, 1.0f, 5.0f)));
                    lights.back()->SetRange(20.0f);
                    break;
                case kChangeAmbient:
                    settings->SetAmbientLight(ColorRGBAf(0.5f, 0.1f, 0.0f, 1.0f));
                    break;
                case kChangeTiling:
                    renderers[1]->SetLightmapTilingOffset(Vector4f(1.0f, 2.0f, 0.0f, 0.5f));
                    break;
                }
            }
            m_Draws.clear();
            captured.clear();
            RenderFrame();
            // An important point light adds b's additive pass, for four draws in place of three.
            const size_t expectedDraws = c.importantPoint ? 4u : 3u;
            ASSERT_EQ(captured.size(), expectedDraws);
            EXPECT_EQ(captured.front().first, "a");
            EXPECT_EQ(captured.back().first, "c");
            for (size_t d = 0; d < captured.size(); ++d) {
                const auto& [name, atDraw] = captured[d];
                // The middle renderer's own passes (other light modes, and
                // its additive pass after its base pass) are not checked.
                if (name == "b" && (c.middleShader == kUntaggedShader || (c.importantPoint && captured[d - 1].first == "b")))
                    continue;
                SCOPED_TRACE(name);
                // The first letter of the name, a, b or c, maps to index 0, 1 or 2.
                TestRenderer& renderer = *renderers[static_cast<size_t>(name[0] - 'a')];
                WriteBaseSetUp(atDraw);
                m_Output.Clear();
                // The set is chosen as the loop would: this renderer's lightmapping, the camera
                // environment's pixel-light budget and the level ambient. The fifth argument is
                // true except for b when its shader has an additive pass.
                const size_t offset = GetLightList().SelectForwardLights(
                    renderer.GetSceneNode(), renderer.IsLightmapped(), false,
                    GetCameraEnvironment().GetPixelLightCount(), c.middleShader != kBaseAndAddShader || name != "b",
                    GetLevelAmbientLight(), m_Output, m_Scratch);
                SetupForwardBaseLights(*m_Output.At<ForwardLightSet>(offset));
                // The lightmap set-up follows the light set-up, as at a base draw, with this
                // renderer's index and tiling.
                SetupLightmaps(GetLightmapSettings(), renderer.GetLightmapIndex(), GetRendererLightmapST(renderer),
                               false);
                // Equality means the fresh set-up changed nothing, so the device already held all
                // of it at the draw.
                EXPECT_TRUE(ReadBaseSetUp() == atDraw) << "the draw missed part of its set-up";
            }
        }
        camera.SetEnabled(false);
        for (Light* light : lights)
            light->SetEnabled(false);
        for (TestRenderer* renderer : renderers)
            renderer->SetEnabled(false);
    }
    // The hook is removed before the pointers it reads are cleared.
    Testing::TestRenderer::drawHook = nullptr;
    g_CapturedDraws = nullptr;
    g_DrawNames = nullptr;
    SetManagerByIndex(kRenderSettingsSlot, nullptr);
    SetManagerByIndex(kLightmapSettingsSlot, nullptr);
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
    // With the first two arguments 0: mode 0 is always accepted. Mode 4 is accepted except under
    // emulation. Mode 5 needs extra lights. Mode 1 needs emulation and no lightmap. Mode 2 is
    // accepted lightmapped under emulation. Mode 3 is refused.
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
    // With the second argument 1, the pass is refused unless the first argument is also 1.
    EXPECT_FALSE(ShouldRenderPassForward(0, 1, 0, false, false, false, false)) << "needs soft vegetation";
    EXPECT_TRUE(ShouldRenderPassForward(1, 1, 0, false, false, false, false));
    // The vertex-lit rule accepts mode 1 and refuses mode 4.
    EXPECT_TRUE(ShouldRenderPassVertexLit(0, 0, 1, false, false));
    EXPECT_FALSE(ShouldRenderPassVertexLit(0, 0, 4, false, false));
}

} // namespace
} // namespace Velto
