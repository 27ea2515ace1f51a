// A camera's replacement render on headless OpenGL ES contexts: the clear to
// the background colour and an unlit quad through the replacement shader,
// and a particle system's quads, read back as pixels.
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"
#include "Support/ParticleServicesTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;
using Testing::TestRenderer;

const char kRedReplacement[] =
    "Shader \"Test/Red\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off Lighting Off "
    "SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }";

// A unit quad around the renderer's origin, facing the camera.
void DrawQuad(int)
{
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners) {
        device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

class CameraDraw : public Testing::SceneTest, public testing::WithParamInterface<bool> {
protected:
    static constexpr int kSize = 16;

    bool IsES11() const { return GetParam(); }

    void SetUp() override
    {
        SceneTest::SetUp();
        if (!m_Target.Open(IsES11(), kSize))
            GTEST_SKIP() << "no headless context of this API";
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        TestRenderer::drawHook = &DrawQuad;
    }

    void TearDown() override
    {
        TestRenderer::drawHook = nullptr;
        SceneTest::TearDown();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        if (m_Material != nullptr)
            DeleteObjectInstance(m_Material);
        if (m_Replacement != nullptr)
            DeleteObjectInstance(m_Replacement);
        m_Target.Close();
    }

    // A camera clearing to blue sees the quad 5 units ahead; rendered with
    // the red replacement shader.
    void RenderScene()
    {
        m_Material = Material::CreateFromShaderText("Shader \"Plain\" { SubShader { Pass { } } }", 0);
        TestRenderer& renderer = NewRenderer(Vector3f(0, 0, 5));
        renderer.SetMaterialAt(m_Material, 0);
        m_Replacement = CreateObjectOfClass<Shader>();
        m_Replacement->SetScriptText(kRedReplacement);
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        m_GameObjects.push_back(&cameraObject);
        Camera& camera = *cameraObject.QueryComponent<Camera>();
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        UpdateQueuedRenderers();
        m_Manager->SetCurrentCamera(&camera);
        camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
        camera.Render(kRenderFlagSetRenderTarget, m_Replacement, std::string());
    }

    static Pixel ReadPixel(int x, int y) { return Testing::GlesDeviceTarget::ReadPixel(x, y); }

    static void ExpectNear(const Pixel& actual, const Pixel& expected)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], 20) << "channel " << c;
    }

    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    Material* m_Material = nullptr;
    Shader* m_Replacement = nullptr;
};

TEST_P(CameraDraw, ReplacementRenderMatchesTheGoldenPixels)
{
    RenderScene();
    // The clear colour around the quad.
    ExpectNear(ReadPixel(0, 0), {0, 0, 255, 255});
    ExpectNear(ReadPixel(kSize - 1, kSize - 1), {0, 0, 255, 255});
    // The quad covers the middle third of the picture.
    ExpectNear(ReadPixel(kSize / 2, kSize / 2), {255, 0, 0, 255});
    ExpectNear(ReadPixel(kSize / 2 - 2, kSize / 2 + 2), {255, 0, 0, 255});
    ExpectNear(ReadPixel(1, kSize / 2), {0, 0, 255, 255});
}

// A column of particles rising from an emitter below the middle of the picture.
TEST_P(CameraDraw, ParticlesRiseAboveTheEmitter)
{
    // The emitter sits 5 units ahead, below the middle of the picture; its
    // particles fly up at 3 units per second for a second.
    GameObject& system = CreateGameObjectWithComponents(
        "fountain", {"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
    m_GameObjects.push_back(&system);
    system.GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, -1.5f, 5.0f));
    auto& emitter = *system.QueryComponent<EllipsoidParticleEmitter>();
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    ParticleEmitterSettings& settings = emitter.GetSettings();
    settings.minSize = settings.maxSize = 1.5f;
    settings.minEnergy = settings.maxEnergy = 1.0f;
    settings.worldVelocity = Vector3f(0, 3, 0);
    ReseedParticleRandom();
    const Testing::ScopedParticleSystemServices playerServices;   // the emitter queues its renderer
    m_Material = Material::CreateFromShaderText(kRedReplacement, 0);
    auto& renderer = *system.QueryComponent<ParticleRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(m_Material, 0);
    for (int frame = 0; frame < 40; ++frame)
        emitter.Update(1.0f / 30.0f);

    GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
    m_GameObjects.push_back(&cameraObject);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    UpdateQueuedRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    m_Manager->SetCurrentCamera(&camera);
    camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
    camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string());

    ExpectNear(ReadPixel(kSize / 2, 7), {255, 0, 0, 255});    // above the emitter
    ExpectNear(ReadPixel(kSize / 2, 10), {255, 0, 0, 255});   // higher still
    ExpectNear(ReadPixel(kSize / 2, 0), {0, 0, 255, 255});    // below the emitter
    ExpectNear(ReadPixel(0, kSize / 2), {0, 0, 255, 255});    // beside the column
}

INSTANTIATE_TEST_SUITE_P(Devices, CameraDraw, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ES11" : "ES20"; });

} // namespace
} // namespace Velto
