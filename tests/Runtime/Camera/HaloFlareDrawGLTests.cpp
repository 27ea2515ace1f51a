// A halo and a code-made flare drawn by a camera on a headless OpenGL ES 2.0
// context through the built-in halo and flare shaders' sources: both add
// light over the black clear colour at their screen positions.
#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "BuiltinShaderSource.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Velto {
namespace {

// One halo and one flare-carrying light are placed on either side of the camera's view on a 32 x
// 32 ES 2.0 context. Three pixels on the centre row are then read back.
class HaloFlareDraw : public Testing::SceneTest {
protected:
    static constexpr int kSize = 32;

    void SetUp() override
    {
        SceneTest::SetUp();
        // Only an ES 2.0 context is tried; the test is skipped where none can be opened.
        if (!m_Target.Open(false, kSize))
            GTEST_SKIP() << "no headless ES 2.0 context";
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        // Both managers are installed in their slots before anything is drawn, and TearDown clears
        // both.
        SetManagerByIndex(kHaloManagerSlot, m_Halos.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        m_Halos->ActivateAfterLoad(0);
        // Built-in shaders are loaded from their sources when the camera asks for them; TearDown
        // deletes them with DeleteBuiltinShaders.
        m_Environment.findBuiltinShader = &Testing::LoadBuiltinShader;

        // A plain white 4 x 4 texture is used for the flare's elements.
        m_White = CreateObjectOfClass<Texture2D>();
        ASSERT_TRUE(m_White->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                m_White->SetPixel(0, x, y, ColorRGBAf(1, 1, 1, 1));
        }
        m_White->ApplyWithoutMipRebuild();
        // The halo falloff: full at the centre, 0 at the edges, so a halo shows
        // only where its texture coordinates reach the stage.
        m_Falloff = CreateObjectOfClass<Texture2D>();
        ASSERT_TRUE(m_Falloff->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Texel centres map to -0.875..0.875 around the middle, and alpha is 1 minus the
                // distance from it. Centre texels get about 1 - 0.177 = 0.82. Corners clamp to 0,
                // since sqrt(2 x 0.875 x 0.875) is about 1.24.
                const float dx = (x + 0.5f) / 4.0f - 1.0f, dy = (y + 0.5f) / 4.0f - 1.0f;
                m_Falloff->SetPixel(0, x, y, ColorRGBAf(1, 1, 1, std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy))));
            }
        }
        m_Falloff->ApplyWithoutMipRebuild();
        // The falloff is set as a global shader property, so any shader sampling _HaloFalloff sees
        // it without a material of its own.
        ShaderText::g_GlobalProperties->SetTexture(FastPropertyName::LookupOrRegister("_HaloFalloff"), m_Falloff);
        m_Flare = Flare::Create();
        m_Flare->SetTexture(m_White);
        m_Flare->SetUseFog(false);
        m_Flare->GetElements()[0].m_Size = 10.0f;   // half size 0.5 units at depth 5
    }

    void TearDown() override
    {
        SceneTest::TearDown();
        // The static halo and flare materials are cleaned up before the built-in shaders are
        // deleted at the end.
        HaloManager::CleanupHaloMaterial();
        FlareManager::CleanupFlareMaterial();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        SetManagerByIndex(kHaloManagerSlot, nullptr);
        if (m_Flare != nullptr)
            DeleteObjectInstance(m_Flare);
        if (m_White != nullptr)
            DeleteObjectInstance(m_White);
        if (m_Falloff != nullptr)
            DeleteObjectInstance(m_Falloff);
        Testing::DeleteBuiltinShaders();
        m_Target.Close();
    }

    static std::array<int, 4> Pixel(int x, int y) { return Testing::GlesDeviceTarget::ReadPixel(x, y); }

    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::ScopedObject<HaloManager> m_Halos = Testing::ScopedObject<HaloManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    Testing::TestCameraEnvironment m_Environment;
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
    Texture2D* m_White = nullptr;
    Texture2D* m_Falloff = nullptr;
    Flare* m_Flare = nullptr;
};

TEST_F(HaloFlareDraw, AHaloAndAFlareAddLightAtTheirScreenPositions)
{
    // A halo to the left, a flare-carrying light to the right, both 5 units
    // in front of a camera clearing to black.
    const int halo = m_Halos->AddHalo();
    // The halo's colour has more red than blue, which the warm-colour check below relies on.
    m_Halos->UpdateHalo(halo, Vector3f(-1.2f, 0.0f, 5.0f), ColorRGBA32(255, 200, 100, 255), 0.6f, 1);
    GameObject& lamp = CreateGameObjectWithComponents("lamp", {"Light"});
    m_GameObjects.push_back(&lamp);
    lamp.GetTransformPtr()->SetLocalPosition(Vector3f(1.2f, 0.0f, 5.0f));
    lamp.QueryComponent<Light>()->SetFlare(m_Flare);

    GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera", "FlareLayer"});
    m_GameObjects.push_back(&cameraObject);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    UpdateQueuedRenderers();
    m_Manager->SetCurrentCamera(&camera);
    camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
    camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string());

    // Screen x of world x at depth 5 with the 60 degree view: 16 + x / 2.887 x 16.
    const std::array<int, 4> haloPixel = Pixel(9, 16);
    const std::array<int, 4> flarePixel = Pixel(22, 16);
    const std::array<int, 4> between = Pixel(16, 16);
    EXPECT_GT(haloPixel[0], 40) << haloPixel[0] << " " << haloPixel[1] << " " << haloPixel[2];
    // The halo's red must exceed its blue.
    EXPECT_GT(haloPixel[0], haloPixel[2]) << "the halo keeps its warm colour";
    EXPECT_GT(flarePixel[0], 200) << flarePixel[0] << " " << flarePixel[1] << " " << flarePixel[2];
    // The white flare needs high red and high blue alike.
    EXPECT_GT(flarePixel[2], 200);
    // A dark midpoint shows that neither light spreads across the centre of the row.
    EXPECT_LT(between[0] + between[1] + between[2], 30) << "black between them";
}

} // namespace
} // namespace Velto
