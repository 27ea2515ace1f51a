// A particle system drawn by a camera on a headless OpenGL ES 2.0 context:
// a column of particles rising from the emitter, read back as pixels.
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"

#include <gtest/gtest.h>

#include <array>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;

// The pass paints a constant red whatever is drawn, with culling, depth test and depth writes off,
// so every particle quad shows fully red.
const char kRedShader[] =
    "Shader \"Test/Red\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off Lighting Off "
    "SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }";

class ParticleDraw : public Testing::SceneTest {
protected:
    // The target is 16 by 16 pixels, and the same size sets the window rect.
    static constexpr int kSize = 16;

    void SetUp() override
    {
        SceneTest::SetUp();
        // Without a headless context the test is skipped instead of failed, and the rest of the
        // setup does not run.
        if (!m_Target.Open(false, kSize))
            GTEST_SKIP() << "no headless OpenGL ES 2.0 context";
        // The particle random source is reseeded before any emission.
        ReseedParticleRandom();
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
    }

    void TearDown() override
    {
        // The scene teardown runs first; the material is deleted after it, and the target is
        // closed last.
        SceneTest::TearDown();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        if (m_Material != nullptr)
            DeleteObjectInstance(m_Material);
        m_Target.Close();
    }

    static Pixel ReadPixel(int x, int y) { return Testing::GlesDeviceTarget::ReadPixel(x, y); }

    // Only red, green and blue are compared, each within 20; alpha is not checked.
    static void ExpectNear(const Pixel& actual, const Pixel& expected)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], 20) << "channel " << c;
    }

    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    Material* m_Material = nullptr;
};

TEST_F(ParticleDraw, ParticlesRiseAboveTheEmitter)
{
    // The emitter sits 5 units ahead, below the middle of the picture; its
    // particles fly up at 3 units per second for a second.
    GameObject& system = CreateGameObjectWithComponents(
        "fountain", {"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
    m_GameObjects.push_back(&system);
    // The emitter sits at y = -1.5 and 5 units in front.
    system.GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, -1.5f, 5.0f));
    auto& emitter = *system.QueryComponent<EllipsoidParticleEmitter>();
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    ParticleEmitterSettings& settings = emitter.GetSettings();
    settings.minSize = settings.maxSize = 1.5f;
    // Each particle lives exactly one second, so at 3 units per second the column runs from y =
    // -1.5 to about y = 1.5.
    settings.minEnergy = settings.maxEnergy = 1.0f;
    settings.worldVelocity = Vector3f(0, 3, 0);
    m_Material = Material::CreateFromShaderText(kRedShader, 0);
    auto& renderer = *system.QueryComponent<ParticleRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(m_Material, 0);
    // Forty steps of 1/30 s make about 1.33 s, longer than one particle life, so living particles
    // span a whole second of ages.
    for (int frame = 0; frame < 40; ++frame)
        emitter.Update(1.0f / 30.0f);

    GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
    m_GameObjects.push_back(&cameraObject);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    // Processes the queued renderers so that the particle renderer is in the scene, as the next
    // assertion requires.
    UpdateQueuedRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    m_Manager->SetCurrentCamera(&camera);
    camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
    camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string());

    // Rows 7 and 10 fall on the column. Row 0 lies below where particles start and column 0 lies
    // beside the column, so both should show the blue clear colour.
    ExpectNear(ReadPixel(kSize / 2, 7), {255, 0, 0, 255});    // above the emitter
    ExpectNear(ReadPixel(kSize / 2, 10), {255, 0, 0, 255});   // higher still
    ExpectNear(ReadPixel(kSize / 2, 0), {0, 0, 255, 255});    // below the emitter
    ExpectNear(ReadPixel(0, kSize / 2), {0, 0, 255, 255});    // beside the column
}

} // namespace
} // namespace Velto
