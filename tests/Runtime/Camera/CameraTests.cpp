// Cameras on the recording device: defaults, matrices and viewport, shader
// globals, clear flags and a whole frame through the render manager.
#include "CameraRenderTestSupport.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/Utilities/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Velto {
namespace {

using Testing::CameraRenderTest;
using Testing::QueueShader;
using Testing::TestRenderer;

// Compares all 16 elements with an absolute tolerance of 1e-5, naming the failing index.
void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

void ExpectVectorNear(const Vector4f& actual, const Vector4f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

using CameraTests = CameraRenderTest;

// Checks the values ResetToDefaults gives. Clear flag 1 is the skybox mode, going by the
// clear-flag cases below (1 skybox, 2 solid colour, 3 depth only, 4 nothing); the background alpha
// is 5/255, not opaque.
TEST_F(CameraTests, DefaultsMatchTheSavedForm)
{
    Testing::ScopedObject<Camera> camera = Testing::ScopedObject<Camera>::Create();
    camera->ResetToDefaults();
    EXPECT_EQ(camera->GetClearFlags(), 1u);
    const ColorRGBAf& color = camera->GetBackgroundColor();
    EXPECT_FLOAT_EQ(color.r, 49.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.g, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.b, 121.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.a, 5.0f / 255.0f);
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 60.0f);
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 100.0f);
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera->GetStoredRenderingPath(), -1);
    EXPECT_EQ(camera->GetDepthTextureMode(), 0);
}

// CheckConsistency clamps instead of rejecting: a perspective near plane of 0.005 rises to 0.01,
// an orthographic near of 0 is kept, and a far plane equal to the near one (5) is pushed to 5.01.
TEST_F(CameraTests, ConsistencyRaisesThePerspectiveNearPlane)
{
    struct Case {
        const char* name;
        bool orthographic;
        float zNear, zFar;
        float expectedNear, expectedFar;
    };
    const Case cases[] = {
        {"perspective near 0.005", false, 0.005f, 100.0f, 0.01f, 100.0f},
        {"orthographic keeps near 0", true, 0.0f, 100.0f, 0.0f, 100.0f},
        {"far raised above near", false, 5.0f, 5.0f, 5.0f, 5.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ScopedObject<Camera> camera = Testing::ScopedObject<Camera>::Create();
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.zNear);
        camera->SetFar(c.zFar);
        camera->CheckConsistency();
        EXPECT_FLOAT_EQ(camera->GetNear(), c.expectedNear);
        // A tolerance rather than exact equality, since 5 + 0.01 is not exactly representable as a
        // float.
        EXPECT_NEAR(camera->GetFar(), c.expectedFar, 1e-5f);
    }
}

TEST_F(CameraTests, ViewportRectangleInPixels)
{
    struct Case {
        Rectf normalized;
        Rectf expected;
    };
    // Each normalized rectangle is scaled by the 480 x 320 window and then clipped. For {-0.5,
    // 0.25, 1, 0.5}: x runs from -240 to 240 and y from 80 with height 160; clipping to the left
    // edge gives {0, 80, 240, 160}. A rectangle starting at 1.5 keeps x 720 with width 0.
    const Case cases[] = {
        {{0.5f, 0.0f, 1.0f, 1.0f}, {240, 0, 240, 320}},
        {{0.0f, 0.0f, 1.0f, 1.0f}, {0, 0, 480, 320}},
        {{-0.5f, 0.25f, 1.0f, 0.5f}, {0, 80, 240, 160}},
        {{1.5f, 0.0f, 1.0f, 1.0f}, {720, 0, 0, 320}},
    };
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    for (const Case& c : cases) {
        // Each case has a distinct x, so the x value alone identifies a failing case.
        SCOPED_TRACE(c.normalized.x);
        camera.SetNormalizedViewportRect(c.normalized);
        EXPECT_EQ(camera.GetScreenViewportRect(), c.expected);
    }
}

TEST_F(CameraTests, MatricesFollowTheTransformAndSettings)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    // The implicit aspect comes from the 480 x 320 window.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.5f);
    // With identity rotation the view matrix flips z (the camera looks along +z) and translates by
    // minus the position.
    Matrix4x4f expectedView;
    expectedView.SetScale(Vector3f(1, 1, -1));
    expectedView.Translate(Vector3f(-1, -2, -3));
    ExpectMatrixNear(camera.GetWorldToCameraMatrix(), expectedView);
    Matrix4x4f expectedProjection;
    expectedProjection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    ExpectMatrixNear(camera.GetProjectionMatrix(), expectedProjection);
    Matrix4x4f expectedClip;
    MultiplyMatrices4x4(expectedProjection, expectedView, expectedClip);
    ExpectMatrixNear(camera.GetWorldToClipMatrix(), expectedClip);

    camera.GetTransformPtr()->SetLocalPosition(Vector3f(0, 0, 10));
    // After the flip, the z row is -(z - 10), so the translation element (2, 3) becomes 10.
    EXPECT_NEAR(camera.GetWorldToCameraMatrix().Get(2, 3), 10.0f, 1e-5f);

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    Matrix4x4f ortho;
    // Orthographic size 5 is the half height, giving -5 to 5 vertically and 5 × 1.5 = 7.5
    // horizontally.
    ortho.SetOrtho(-7.5f, 7.5f, -5.0f, 5.0f, 0.3f, 1000.0f);
    ExpectMatrixNear(camera.GetProjectionMatrix(), ortho);

    // An explicit projection stays until reset.
    Matrix4x4f custom = Matrix4x4f::identity;
    custom.Get(0, 0) = 3.0f;
    // Once a projection is set explicitly, changing the field of view leaves it alone; after the
    // reset the computed projection is still the orthographic one.
    camera.SetProjectionMatrix(custom);
    camera.SetFov(20.0f);
    ExpectMatrixNear(camera.GetProjectionMatrix(), custom);
    camera.ResetProjectionMatrix();
    ExpectMatrixNear(camera.GetProjectionMatrix(), ortho);
}

TEST_F(CameraTests, PointsRoundTripThroughTheScreen)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    const Vector3f world(1.0f, -0.5f, 10.0f);
    bool ok = false;
    const Vector3f screen = camera.WorldToScreenPoint(world, &ok);
    EXPECT_TRUE(ok);
    // The screen point's z carries the view-space distance, here the full 10 along the axis.
    EXPECT_NEAR(screen.z, 10.0f, 1e-4f);
    const Vector3f back = camera.ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
    // Any point on the view axis lands at the viewport centre.
    const Vector3f centre = camera.WorldToViewportPoint(Vector3f(0, 0, 5));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    // The window centre (240, 160) gives a ray straight down +z.
    const Ray ray = camera.ScreenPointToRay(Vector3f(240, 160, 0));
    EXPECT_NEAR(ray.GetDirection().z, 1.0f, 1e-4f);
}

// Each case breaks one rule; the camera stays valid in every other respect, so each spoil alone is
// enough to stop both culling and rendering.
TEST_F(CameraTests, InvalidCamerasNeitherCullNorRender)
{
    struct Case {
        const char* name;
        void (*spoil)(Camera&);
    };
    const Case cases[] = {
        {"zero width viewport", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0, 0, 0, 1)); }},
        {"viewport right of the screen", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(1.5f, 0, 1, 1)); }},
        {"near beyond far", [](Camera& c) { c.SetNear(2000.0f); }},
        {"zero field of view", [](Camera& c) { c.SetFov(0.0f); }},
        {"zero orthographic size",
         [](Camera& c) {
             c.SetOrthographic(true);
             c.SetOrthographicSize(0.0f);
         }},
    };
    Material& material = NewMaterial(QueueShader("Plain", "Geometry"));
    NewDrawnRenderer("box", Vector3f(0, 0, 5), {&material});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        c.spoil(camera);
        EXPECT_FALSE(camera.IsValidToRender());
        m_Device->ClearCalls();
        RenderFrame();
        // No clear and no draw show that an invalid camera is skipped before any device work.
        EXPECT_EQ(m_Device->CountCalls("Clear"), 0);
        EXPECT_TRUE(m_Draws.empty());
        // Disabled rather than destroyed, so it stays until TearDown but takes no part in the next
        // case's frame.
        camera.SetEnabled(false);
    }
}

TEST_F(CameraTests, ShaderGlobalsDescribeTheView)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    // Only the per-camera setup runs, without culling or drawing, so the globals below come from
    // this call alone.
    camera.SetupRender(kRenderFlagSetRenderTarget);
    const BuiltinShaderParamValues& params = m_Device->GetBuiltinParamValues();
    ExpectVectorNear(params.GetVectorParam(kShaderVecWorldSpaceCameraPos), Vector4f(1, 2, 3, 0));
    // Laid out as (1, near, far, 1/far) = (1, 0.5, 100, 0.01).
    ExpectVectorNear(params.GetVectorParam(kShaderVecProjectionParams), Vector4f(1, 0.5f, 100, 0.01f));
    ExpectVectorNear(params.GetVectorParam(kShaderVecScreenParams),
                     Vector4f(480, 320, 1.0f + 1.0f / 480.0f, 1.0f + 1.0f / 320.0f));
    // With near 0.5 and far 100: x = 1 - far/near = -199, y = far/near = 200, z = x/far = -1.99, w
    // = y/far = 2.
    ExpectVectorNear(params.GetVectorParam(kShaderVecZBufferParams), Vector4f(-199, 200, -1.99f, 2.0f));
    // No time manager: time 0.
    ExpectVectorNear(params.GetVectorParam(kShaderVecTime), Vector4f(0, 0, 0, 0));
    // cos(0) is 1 in every component.
    ExpectVectorNear(params.GetVectorParam(kShaderVecCosTime), Vector4f(1, 1, 1, 1));
    Matrix4x4f worldToCamera;
    // Unlike GetWorldToCameraMatrix, this global has no z flip, only the translation by minus the
    // position.
    worldToCamera.SetTranslate(Vector3f(-1, -2, -3));
    ExpectMatrixNear(params.GetMatrixParam(kShaderMatWorldToCamera), worldToCamera);
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetTranslate(Vector3f(1, 2, 3));
    ExpectMatrixNear(params.GetMatrixParam(kShaderMatCameraToWorld), cameraToWorld);
    Matrix4x4f reflection = cameraToWorld;
    // The camera-to-world matrix with y scaled by -1, read from the global property sheet (a null
    // sheet).
    reflection.Scale(Vector3f(1, -1, 1));
    ExpectMatrixNear(ShaderText::ShaderPropertySheet::GetMatrix(nullptr, FastPropertyName::LookupOrRegister("_Reflection")),
                     reflection);
    // The device got the camera's matrices and the flipped viewport.
    ExpectMatrixNear(m_Device->GetViewMatrix(), camera.GetWorldToCameraMatrix());
    ExpectMatrixNear(m_Device->GetProjectionMatrix(), camera.GetProjectionMatrix());
    EXPECT_EQ(m_Device->CountCalls("SetViewport"), 1);
    // One viewport call covering the full window.
    EXPECT_EQ(m_Device->CallsNamed("SetViewport").back(), "SetViewport(0, 0, 480, 320)");
}

TEST_F(CameraTests, ClearFlagsChooseWhatIsCleared)
{
    struct Case {
        const char* name;
        uint32_t clearFlags;
        bool skyboxMaterial;
        int expectedClears;
        uint32_t deviceFlags;
    };
    // Device flags 7 clear everything; 6 leaves out the colour. Only the skybox mode with a skybox
    // material and the depth-only mode drop the colour; the solid-colour mode clears it even when
    // a skybox material exists.
    const Case cases[] = {
        {"skybox without a skybox material", 1, false, 1, 7},
        {"skybox with a skybox material", 1, true, 1, 6},
        {"solid colour", 2, false, 1, 7},
        {"solid colour with a skybox material", 2, true, 1, 7},
        {"depth only", 3, false, 1, 6},
        {"nothing", 4, false, 0, 0},
    };
    // The skybox covers the colour, so only depth and stencil are cleared.
    Material& skybox = NewMaterial(QueueShader("Sky", "Background"));
    const Testing::ScopedObject<RenderSettings> settings = Testing::ScopedObject<RenderSettings>::Create();
    // The render settings, which hold the skybox material, are put in their slot for the loop and
    // taken out after it.
    SetManagerByIndex(kRenderSettingsSlot, settings.Get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->SetSkyboxMaterial(c.skyboxMaterial ? &skybox : nullptr);
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        // In pixels this is x 240, y 0, width 240, height 160; flipped to a bottom-left origin y
        // becomes 320 - 160 = 160.
        camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
        camera.SetClearFlags(c.clearFlags);
        m_Device->ClearCalls();
        RenderFrame();
        const std::vector<std::string> clears = m_Device->CallsNamed("Clear");
        ASSERT_EQ(static_cast<int>(clears.size()), c.expectedClears);
        // The scissor is set once for each clear and disabled once afterwards.
        EXPECT_EQ(m_Device->CountCalls("SetScissorRect"), c.expectedClears);
        if (c.expectedClears != 0) {
            // The camera's background colour is passed even when the flags leave out the colour.
            EXPECT_EQ(clears[0], "Clear(" + std::to_string(c.deviceFlags) + ", " +
                                     DescribeColor(camera.GetBackgroundColor()) + ", 1, 0)");
            // The lower right quarter, flipped to the device's bottom-left origin.
            EXPECT_EQ(m_Device->CallsNamed("SetScissorRect")[0], "SetScissorRect(240, 160, 240, 160)");
            EXPECT_EQ(m_Device->CountCalls("DisableScissor"), 1);
        }
        camera.SetEnabled(false);
    }
    SetManagerByIndex(kRenderSettingsSlot, nullptr);
}

// The renderer behind the camera is culled, and the clear comes before the first world matrix is
// set for a draw.
TEST_F(CameraTests, AFrameClearsThenDrawsWhatTheCameraSees)
{
    Material& material = NewMaterial(QueueShader("Plain", "Geometry"));
    NewDrawnRenderer("front", Vector3f(0, 0, 5), {&material});
    NewDrawnRenderer("behind", Vector3f(0, 0, -5), {&material});
    NewCamera(Vector3f(0, 0, 0));
    m_Device->ClearCalls();
    RenderFrame();
    EXPECT_EQ(m_Draws, (std::vector<std::string>{"front:0"}));
    const std::vector<std::string>& calls = m_Device->GetCalls();
    const auto clear = std::find_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("Clear(", 0) == 0; });
    const auto world = std::find_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("SetWorldMatrix(", 0) == 0; });
    ASSERT_NE(clear, calls.end());
    ASSERT_NE(world, calls.end());
    // Comparing iterators into the same log checks that the clear was recorded first.
    EXPECT_LT(clear, world);
}

// A per-layer cull distance of 20 on layer 3 drops the renderer at 50 and keeps the default-layer
// one at 5. Then a distance of 0 no longer holds back the one at 50, and the mask 1 << 3 leaves
// only layer 3 to draw.
TEST_F(CameraTests, CullingMaskAndLayerDistancesLimitWhatIsDrawn)
{
    Material& material = NewMaterial(QueueShader("Plain", "Geometry"));
    NewDrawnRenderer("near", Vector3f(0, 0, 5), {&material});
    TestRenderer& far = NewDrawnRenderer("far", Vector3f(0, 0, 50), {&material});
    far.GetGameObject().SetLayer(3);
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    float distances[kCullingLayerCount] = {};
    distances[3] = 20.0f;
    camera.SetLayerCullDistances(distances);
    RenderFrame();
    EXPECT_EQ(m_Draws, (std::vector<std::string>{"near:0"}));
    m_Draws.clear();
    distances[3] = 0.0f;
    camera.SetLayerCullDistances(distances);
    camera.SetCullingMask(1u << 3);
    RenderFrame();
    EXPECT_EQ(m_Draws, (std::vector<std::string>{"far:0"}));
}

// Culling and rendering are called directly with a replacement shader and an empty tag, instead of
// through RenderFrame; the renderer is still drawn.
TEST_F(CameraTests, ExplicitReplacementSendsNoMessagesAndDrawsEverything)
{
    Material& opaque = NewMaterial(QueueShader("Plain", "Geometry"));
    NewDrawnRenderer("box", Vector3f(0, 0, 5), {&opaque});
    Shader& replacement = NewShader("Shader \"R\" { SubShader { Pass { } } }");
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    UpdateQueuedRenderers();
    camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
    camera.Render(kRenderFlagSetRenderTarget, &replacement, std::string());
    EXPECT_EQ(m_Draws, (std::vector<std::string>{"box:0"}));
}

// ---- Depth textures ----

// The camera's depth textures: which are rendered for each mode, with what
// clear colour and into which global texture, and that they are returned at
// the end of the frame.
class CameraDepthTextureTests : public CameraRenderTest {
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // The caps are saved before being forced to allow depth textures, and the render buffer
        // manager starts only after the change.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().hasNativeDepthTexture = true;
        GetGraphicsCaps().npotSupport = 2;
        InitRenderBufferManager();
        s_Depth = &NewShader("Shader \"Hidden/Camera-DepthTexture\" { SubShader { Tags { \"RenderType\" = "
                             "\"Opaque\" } Pass { } } }");
        s_DepthNormals = &NewShader("Shader \"Hidden/Camera-DepthNormalTexture\" { SubShader { Tags { "
                                    "\"RenderType\" = \"Opaque\" } Pass { } } }");
        // A captureless lambda cannot reach the fixture, which is why the two shaders sit in
        // static members.
        m_Environment.findShader = [](const char* name) -> Shader* {
            if (std::string(name) == "Hidden/Camera-DepthTexture")
                return s_Depth;
            return std::string(name) == "Hidden/Camera-DepthNormalTexture" ? s_DepthNormals : nullptr;
        };
        // Soft particles are on in the environment, yet the keyword below follows whether a depth
        // texture was rendered.
        m_Environment.softParticles = true;
    }

    void TearDown() override
    {
        // The active render texture is reset before the base TearDown destroys the device.
        RenderTexture::SetActive(nullptr, -1, 0);
        CameraRenderTest::TearDown();
        CleanupRenderBufferManager();
        // Restored so later tests see the original caps.
        GetGraphicsCaps() = m_SavedCaps;
        // Cleared so no static pointer outlives the shaders deleted by the base TearDown.
        s_Depth = s_DepthNormals = nullptr;
    }

    static bool GlobalTextureSet(const char* property)
    {
        const ShaderText::TexEnv* env =
            ShaderText::g_GlobalProperties->FindTexEnv(FastPropertyName::LookupOrRegister(property));
        // A texture counts as set only when its entry exists and holds a texture.
        return env != nullptr && env->HasTexture();
    }

    static inline Shader* s_Depth = nullptr;
    static inline Shader* s_DepthNormals = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(CameraDepthTextureTests, EachRequestedKindIsRenderedThenReturned)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<std::string> clears;   // before the camera's own clear
        bool softParticles;
    };
    // Mode bit 1 renders depth, cleared to white; bit 2 renders depth and normals, cleared to
    // (0.5, 0.5, 1, 1). SOFTPARTICLES_ON is set only in the modes with bit 1.
    const Case cases[] = {
        {"none", 0, {}, false},
        {"depth", 1, {"Clear(7, (1, 1, 1, 1), 1, 0)"}, true},
        {"depth and normals", 2, {"Clear(7, (0.5, 0.5, 1, 1), 1, 0)"}, false},
        {"both", 3, {"Clear(7, (1, 1, 1, 1), 1, 0)", "Clear(7, (0.5, 0.5, 1, 1), 1, 0)"}, true},
    };
    Material& opaque =
        NewMaterial("Shader \"O\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
    Material& untagged = NewMaterial(QueueShader("Plain", "Geometry"));
    NewDrawnRenderer("opaque", Vector3f(0, 0, 5), {&opaque});
    NewDrawnRenderer("untagged", Vector3f(1, 0, 5), {&untagged});
    const int softParticles = GetShaderKeyword("SOFTPARTICLES_ON");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        camera.SetClearFlags(2);
        camera.SetDepthTextureMode(c.mode);
        // Both global textures are emptied first, so each case shows only what its own frame sets.
        ShaderText::g_GlobalProperties->SetTexture(FastPropertyName::LookupOrRegister("_CameraDepthTexture"), nullptr);
        ShaderText::g_GlobalProperties->SetTexture(FastPropertyName::LookupOrRegister("_CameraDepthNormalsTexture"),
                                                   nullptr);
        m_Device->ClearCalls();
        m_Draws.clear();
        RenderFrame();
        std::vector<std::string> clears = m_Device->CallsNamed("Clear");
        ASSERT_EQ(clears.size(), c.clears.size() + 1);
        // The last clear is the camera's own clear of its target; the ones before it belong to the
        // depth passes.
        clears.pop_back();   // the camera's own clear of its target
        EXPECT_EQ(clears, c.clears);
        // The depth passes draw only what their shader has a matching
        // RenderType for; the scene pass draws everything.
        std::vector<std::string> expected(c.clears.size(), "opaque:0");
        expected.push_back("opaque:0");
        expected.push_back("untagged:0");
        std::vector<std::string> draws = m_Draws;
        // Only the two scene-pass draws are sorted, since the test does not fix their order.
        std::sort(draws.end() - 2, draws.end());
        EXPECT_EQ(draws, expected);
        EXPECT_EQ(GlobalTextureSet("_CameraDepthTexture"), (c.mode & 1) != 0);
        EXPECT_EQ(GlobalTextureSet("_CameraDepthNormalsTexture"), (c.mode & 2) != 0);
        EXPECT_EQ((g_ShaderKeywords & (1u << softParticles)) != 0, c.softParticles);
        // Zero taken buffers shows every temporary depth target was given back at the end of the
        // frame.
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
        camera.SetEnabled(false);
    }
}

// Without any one of native depth textures, render textures or the depth shaders, mode 3 renders
// no depth pass: there is a single clear and a single draw, and no buffer is taken.
TEST_F(CameraDepthTextureTests, DevicesWithoutDepthTexturesRenderNone)
{
    struct Case {
        const char* name;
        bool nativeDepth;
        bool renderTextures;
        bool shaders;
    };
    const Case cases[] = {
        {"no depth textures", false, true, true},
        {"no render textures", true, false, true},
        {"no depth shaders", true, true, false},
    };
    Material& opaque =
        NewMaterial("Shader \"O\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
    NewDrawnRenderer("opaque", Vector3f(0, 0, 5), {&opaque});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().hasNativeDepthTexture = c.nativeDepth;
        GetGraphicsCaps().hasRenderToTexture = c.renderTextures;
        // The shader lookup is removed only in the last case and never restored; the earlier cases
        // still find their shaders.
        if (!c.shaders)
            m_Environment.findShader = nullptr;
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        camera.SetDepthTextureMode(3);
        m_Device->ClearCalls();
        m_Draws.clear();
        RenderFrame();
        EXPECT_EQ(m_Device->CountCalls("Clear"), 1);
        EXPECT_EQ(m_Draws, (std::vector<std::string>{"opaque:0"}));
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
        camera.SetEnabled(false);
    }
}

} // namespace
} // namespace Velto
