// A nine-sliced GUI texture drawn by a camera's GUI layer on a headless
// OpenGL ES context, read back as pixels.
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;

// This pointer is global because the builtin-shader lambda set in SetUp captures nothing and can
// reach the shader only through a namespace-scope variable. TearDown deletes the shader and clears
// the pointer before the next parameter's run.
Shader* g_GUIShader = nullptr;

// Each run renders one GUI texture on a 32 x 32 headless context chosen by the bool parameter,
// then checks single pixels against expected colours.
class GUITextureDraw : public Testing::SceneTest, public testing::WithParamInterface<bool> {
protected:
    static constexpr int kSize = 32;

    void SetUp() override
    {
        SceneTest::SetUp();
        if (!m_Target.Open(GetParam(), kSize))
            GTEST_SKIP() << "no headless context of this API";
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        // The window matches the 32 x 32 read-back, so pixel-inset coordinates equal framebuffer
        // pixels.
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        std::string text;
        ASSERT_TRUE(ReadFileToString(text, VELTO_BUILTIN_SHADER_DIR + "/Internal-GUITexture.shader"));
        g_GUIShader = CreateObjectOfClass<Shader>();
        g_GUIShader->SetScriptText(text);
        // Every built-in shader lookup returns the GUI texture shader, whatever name is asked for.
        m_Environment.findBuiltinShader = [](const char*) { return g_GUIShader; };

        // A 4 x 4 texture: a red ring around a green middle, point sampled.
        m_Texture = CreateObjectOfClass<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool ring = x == 0 || y == 0 || x == 3 || y == 3;
                m_Texture->SetPixel(0, x, y, ring ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1));
            }
        }
        // Filter mode 0 is set and applied before the upload. With point sampling, each border
        // texel stays pure red instead of blending with the green middle.
        m_Texture->GetSettings().m_FilterMode = 0;
        m_Texture->ApplySettings();
        m_Texture->ApplyWithoutMipRebuild();
    }

    void TearDown() override
    {
        SceneTest::TearDown();
        // The shared GUI texture material is deleted before CleanupClass and while the shader it
        // uses still exists. The texture and shader go last.
        if (Material* material = GetGUITextureMaterial())
            DeleteObjectInstance(material);
        GUITexture::CleanupClass();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        if (m_Texture != nullptr)
            DeleteObjectInstance(m_Texture);
        if (g_GUIShader != nullptr)
            DeleteObjectInstance(g_GUIShader);
        // The pointer is cleared so the next parameter's run starts without the deleted shader.
        g_GUIShader = nullptr;
        m_Target.Close();
    }

    // A camera clearing to blue with a GUI layer.
    Camera& NewGUICamera()
    {
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera", "GUILayer"});
        m_GameObjects.push_back(&cameraObject);
        Camera& camera = *cameraObject.QueryComponent<Camera>();
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        return camera;
    }

    static void ExpectNear(int x, int y, const Pixel& expected)
    {
        const Pixel actual = Testing::GlesDeviceTarget::ReadPixel(x, y);
        // Only red, green and blue are compared, each within 20 of the expectation; alpha is not
        // checked.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], 20) << "pixel " << x << ", " << y << " channel " << c << ": "
                                                    << actual[0] << " " << actual[1] << " " << actual[2];
    }

    // m_InstalledEnvironment is declared after m_Environment, so it is built after it and
    // destroyed before it. The installed environment therefore never outlives the one it refers
    // to.
    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    Testing::TestCameraEnvironment m_Environment;
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
    Texture2D* m_Texture = nullptr;
};

TEST_P(GUITextureDraw, NineSlicedGUITextureMatchesTheGoldenPixels)
{
    GameObject& badge = CreateGameObjectWithComponents("badge", {"GUITexture"});
    m_GameObjects.push_back(&badge);
    // A zero scale leaves the pixel inset to set the size: 20 x 16 pixels from (4, 6), covering
    // columns 4 to 23 and rows 6 to 21.
    badge.GetTransformPtr()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture& texture = *badge.QueryComponent<GUITexture>();
    texture.SetTexture(m_Texture);
    texture.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    texture.SetPixelInset(Rectf(4.0f, 6.0f, 20.0f, 16.0f));
    // One-pixel borders on each side map the texture's one-texel red ring onto columns 4 and 23
    // and rows 6 and 21.
    texture.SetBorders(GUITextureBorders{1, 1, 1, 1});
    Camera& camera = NewGUICamera();
    UpdateQueuedRenderers();
    m_Manager->SetCurrentCamera(&camera);
    camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
    camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string());

    // Outside: the clear colour.
    ExpectNear(2, 2, {0, 0, 255, 255});
    // (25, 23) lies beyond both the right and the top edge; (3, 10) is one column left of the
    // inset.
    ExpectNear(25, 23, {0, 0, 255, 255});
    ExpectNear(3, 10, {0, 0, 255, 255});
    // The 1-pixel border rows and columns show the texture's ring; the middle
    // stretches its green texels.
    ExpectNear(4, 6, {255, 0, 0, 255});
    // (4, 14) is on the left border column, (14, 21) on the top row, and (23, 14) on the right
    // column.
    ExpectNear(4, 14, {255, 0, 0, 255});
    ExpectNear(14, 21, {255, 0, 0, 255});
    ExpectNear(23, 14, {255, 0, 0, 255});
    ExpectNear(14, 14, {0, 255, 0, 255});
    // (5, 7) and (22, 20) are the first and last middle pixels, just inside the borders.
    ExpectNear(5, 7, {0, 255, 0, 255});
    ExpectNear(22, 20, {0, 255, 0, 255});
}

// Both devices in one run: the second device's new texture must not take the
// ID of a built-in texture made under the first.
INSTANTIATE_TEST_SUITE_P(Devices, GUITextureDraw, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ES11" : "ES20"; });

} // namespace
} // namespace Velto
