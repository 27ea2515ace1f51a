// A GUI text drawn by a camera's GUI layer on a headless OpenGL ES context,
// read back as pixels: glyph pixels inside its screen rectangle, none outside.
#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"
#include "Support/TestPaths.h"
#include "Support/TextTestFont.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace Velto {
namespace {

class GUITextDraw : public Testing::SceneTest, public testing::WithParamInterface<bool> {
protected:
    static constexpr int kSize = 128;

    void SetUp() override
    {
        SceneTest::SetUp();
        // On failure GTEST_SKIP returns from SetUp and the test body is skipped, but TearDown
        // still runs with the object pointers still null.
        if (!m_Target.Open(GetParam(), kSize))
            GTEST_SKIP() << "no headless context of this API";
        ShaderText::InitializeGlobals();
        // The render manager is installed in its slot and given a 128 x 128 window, so screen
        // rectangles are measured in the same pixels that are read back.
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));

        // An opaque alpha texture and glyphs of 6 x 10 pixels advancing 7.
        m_Texture = CreateObjectOfClass<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(8, 8, kTexFormatAlpha8, 0, 1));
        // Alpha8 stores one byte per texel, so 64 bytes cover the 8 x 8 image. A value of 255
        // everywhere makes each glyph quad opaque wherever its texture coordinates land.
        std::fill(m_Texture->GetImageData(), m_Texture->GetImageData() + 64, 255);
        m_Texture->ApplyWithoutMipRebuild();
        std::string text;
        ASSERT_TRUE(ReadFileToString(text, VELTO_BUILTIN_SHADER_DIR + "/Font.shader"));
        m_Shader = CreateObjectOfClass<Shader>();
        m_Shader->SetScriptText(text);
        m_Material = Material::CreateWithShader(m_Shader, 0);
        m_Material->SetTexture(FastPropertyName::LookupOrRegister("_MainTex"), m_Texture);
        m_Font = CreateObjectOfClass<Font>();
        // The arguments are: an advance of 7, a space width of 4, a 6 x 10 quad, the whole texture
        // as its UVs, and a line height of 12. The line height becomes the height of the text's
        // rectangle.
        Testing::FillFixedWidthFont(*m_Font, 7.0f, 4.0f, Rectf(0.0f, -1.0f, 6.0f, -10.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f),
                                    12.0f);
        m_Font->SetTexture(m_Texture);
        m_Font->SetMaterial(m_Material);
    }

    void TearDown() override
    {
        SceneTest::TearDown();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        // Objects are deleted in the listed order: the font before the material and texture it
        // refers to, and the material before its shader. The null check covers objects that SetUp
        // never created after a skip or a failed assertion.
        for (Object* object : std::initializer_list<Object*>{m_Font, m_Material, m_Shader, m_Texture}) {
            if (object != nullptr)
                DeleteObjectInstance(object);
        }
        m_Target.Close();
    }

    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    Texture2D* m_Texture = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Font* m_Font = nullptr;
};

TEST_P(GUITextDraw, GlyphPixelsLieInsideTheScreenRectangle)
{
    GameObject& label = CreateGameObjectWithComponents("label", {"GUIText"});
    m_GameObjects.push_back(&label);
    // At 0.1 and 0.6 of the 128-pixel window the anchor point is (12.8, 76.8), which the expected
    // rectangle rounds to (13, 77).
    label.GetTransformPtr()->SetLocalPosition(Vector3f(0.1f, 0.6f, 0.0f));
    GUIText& text = *label.QueryComponent<GUIText>();
    text.SetText("Frame 42");
    text.SetFont(m_Font);

    GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera", "GUILayer"});
    m_GameObjects.push_back(&cameraObject);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    // The steps run in this order: pending renderers are registered, the camera is made current,
    // it culls from its own position, and it renders into the bound target.
    UpdateQueuedRenderers();
    m_Manager->SetCurrentCamera(&camera);
    camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
    camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string());

    // Seven glyphs of 7 and a space of 4: 53 wide, 12 high, its top-left
    // corner at (13, 77).
    const Rectf rect = text.GetScreenRect(Rectf(0.0f, 0.0f, kSize, kSize));
    // The rectangle's y is its bottom edge in y-up pixels: 77 - 12 = 65. So it spans rows 65 to 76
    // and columns 13 to 65.
    EXPECT_EQ(rect, Rectf(13.0f, 65.0f, 53.0f, 12.0f));
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::array<int, 4> p = Testing::GlesDeviceTarget::ReadPixel(x, y);
            // A glyph pixel has strong red and blue. The blue clear colour has almost no red, so
            // it never counts as a glyph.
            const bool glyph = p[0] > 128 && p[2] > 128;
            // Pixel centres are tested against the half-open rectangle, so whole pixels with x in
            // 13..65 and y in 65..76 are inside.
            const bool inRect = x + 0.5f >= rect.x && x + 0.5f < rect.x + rect.width && y + 0.5f >= rect.y &&
                                y + 0.5f < rect.y + rect.height;
            // Inside the rectangle, pixels that are not glyph colour (the space and the gaps)
            // count nowhere. Outside it, any glyph colour, or any departure of more than 20 from
            // the pure blue clear colour, counts as a stray.
            if (glyph && inRect)
                ++inside;
            else if (glyph || (!inRect && (p[0] > 20 || p[1] > 20 || p[2] < 235)))
                ++outside;
        }
    }
    // Seven glyphs of 6 x 10 opaque pixels each give 420; the space draws nothing.
    EXPECT_EQ(inside, 7 * 6 * 10);
    EXPECT_EQ(outside, 0);
}

// Only the false parameter runs, named ES20; the name lambda maps true to ES11.
INSTANTIATE_TEST_SUITE_P(Devices, GUITextDraw, testing::Values(false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ES11" : "ES20"; });

} // namespace
} // namespace Velto
