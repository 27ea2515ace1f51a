// A styled record drawn during a repaint on a headless OpenGL ES context of
// each API, read back as pixels: the nine-sliced background, an image placed
// by alignment and a text in its state's colour.
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;

std::map<std::string, Shader*> g_Shaders;

constexpr int kSize = 32;

class GUIStyleDraw : public Testing::SceneTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (!m_Target.Open(GetParam(), kSize, true))
            GTEST_SKIP() << "no headless context of this API";
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        for (const char* name :
             {"Internal-GUITexture.shader", "Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader"}) {
            std::string text;
            ASSERT_TRUE(ReadFileToString(text, std::string(VELTO_BUILTIN_SHADER_DIR "/") + name));
            Shader* shader = CreateObjectOfClass<Shader>();
            shader->SetScriptText(text);
            g_Shaders[name] = shader;
        }
        m_SavedServices = GetCameraServices();
        CameraServices services = m_SavedServices;
        services.findBuiltinShader = [](const char* name) {
            const auto found = g_Shaders.find(name);
            return found != g_Shaders.end() ? found->second : nullptr;
        };
        SetCameraServices(services);
        ResetGUIStyleGlobals();

        // 4 x 4: a red ring around a green middle.
        m_Ring = NewTexture(4, 4, [](int x, int y) {
            const bool ring = x == 0 || y == 0 || x == 3 || y == 3;
            return ring ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1);
        });
        m_Magenta = NewTexture(8, 8, [](int, int) { return ColorRGBAf(1, 0, 1, 1); });
        // The font: every glyph a solid 8 x 12 quad of an all-opaque texture.
        m_FontTexture = NewTexture(4, 4, [](int, int) { return ColorRGBAf(1, 1, 1, 1); });
        std::vector<CharacterInfo> glyphs;
        for (int c = 32; c < 127; ++c) {
            CharacterInfo info;
            info.index = static_cast<uint32_t>(c);
            info.width = 8.0f;
            info.vert = Rectf(0.0f, 0.0f, 8.0f, -12.0f);
            info.uv = Rectf(0.25f, 0.25f, 0.5f, 0.5f);
            glyphs.push_back(info);
        }
        m_Font = CreateObjectOfClass<Font>();
        m_Font->SetGridFont(false);
        m_Font->SetLineSpacing(12.0f);
        m_Font->GetCharacterRects() = glyphs;
        m_Font->SetTexture(m_FontTexture);
        m_Font->ActivateAfterLoad(kActivateInstantiated);

        InitGUIClip();
        SetGUIScreenSizeQuery([](int& width, int& height) {
            width = kSize;
            height = kSize;
        });
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        m_Event.type = kEventRepaint;
        GUIClip::Begin(m_Event, kEventRepaint);
    }

    void TearDown() override
    {
        if (m_Font != nullptr) {
            GUIClip::End(kEventRepaint);
            CleanupGUIClip();
            TextMeshGenerator2::ClearCache();
            for (Material* material : {GetGUIBlendMaterial(), GetGUITextMaterial(), GetGUITextureMaterial()}) {
                if (material != nullptr)
                    DeleteObjectInstance(material);
            }
            GUITexture::CleanupClass();
            for (Object* object : std::initializer_list<Object*>{m_Font, m_Ring, m_Magenta, m_FontTexture})
                DeleteObjectInstance(object);
            for (auto& [name, shader] : g_Shaders)
                DeleteObjectInstance(shader);
            g_Shaders.clear();
            ResetGUIStyleGlobals();
            SetCameraServices(m_SavedServices);
        }
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        m_Target.Close();
        SceneTest::TearDown();
    }

    template<class Paint>
    static Texture2D* NewTexture(int width, int height, Paint paint)
    {
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                texture->SetPixel(0, x, y, paint(x, y));
        }
        texture->GetSettings().m_FilterMode = 0;
        texture->ApplySettings();
        texture->ApplyWithoutMipRebuild();
        return texture;
    }

    // A pixel in GUI coordinates (y down).
    static Pixel At(int x, int y) { return Testing::GlesDeviceTarget::ReadPixel(x, kSize - 1 - y); }

    static void ExpectNear(int x, int y, const Pixel& expected)
    {
        const Pixel actual = At(x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], 20) << "GUI pixel " << x << ", " << y << " channel " << c << ": "
                                                    << actual[0] << " " << actual[1] << " " << actual[2];
    }

    static UTF16String View(const std::u16string& text)
    {
        return UTF16String{reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size())};
    }

    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    CameraServices m_SavedServices;
    InputEvent m_Event;
    Texture2D* m_Ring = nullptr;
    Texture2D* m_Magenta = nullptr;
    Texture2D* m_FontTexture = nullptr;
    Font* m_Font = nullptr;
};

// The scenarios share one device per API: each starts from a cleared target
// and default GUI colours.
class GUIStyleDrawScenarios : public GUIStyleDraw {
public:
    using Member = void (GUIStyleDrawScenarios::*)();
    void Scenario(Member scenario)
    {
        ResetGUIStyleGlobals();
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        (this->*scenario)();
    }

    void NineSlicedBackgroundOfTheSelectedState()
    {
        GUIStyle style;
        style.m_States[kStyleNormal].background = m_Ring->GetInstanceID();
        style.m_Border = RectOffset{1, 1, 1, 1};
        style.Draw(Rectf(4.0f, 6.0f, 20.0f, 16.0f), UTF16String{}, nullptr, false, false, false, false);

        ExpectNear(2, 2, {0, 0, 255, 255});
        ExpectNear(24, 10, {0, 0, 255, 255});
        ExpectNear(10, 22, {0, 0, 255, 255});
        ExpectNear(4, 6, {255, 0, 0, 255});
        ExpectNear(23, 21, {255, 0, 0, 255});
        ExpectNear(14, 6, {255, 0, 0, 255});
        ExpectNear(5, 7, {0, 255, 0, 255});
        ExpectNear(14, 14, {0, 255, 0, 255});
        ExpectNear(22, 20, {0, 255, 0, 255});
    }

    void OverflowGrowsTheBackgroundAndTheGUIColourTintsIt()
    {
        GUIStyle style;
        style.m_States[kStyleNormal].background = m_Magenta->GetInstanceID();
        style.m_Overflow = RectOffset{2, 0, 0, 3};
        SetGUIBackgroundColor(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
        SetGUIColor(ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f));
        style.Draw(Rectf(10.0f, 10.0f, 10.0f, 10.0f), UTF16String{}, nullptr, false, false, false, false);
        ExpectNear(8, 10, {0, 0, 255, 255});   // magenta x cyan x magenta: blue, like the clear colour
        SetGUIColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        style.Draw(Rectf(10.0f, 10.0f, 10.0f, 10.0f), UTF16String{}, nullptr, false, false, false, false);
        ExpectNear(8, 10, {255, 0, 255, 255});
        ExpectNear(15, 22, {255, 0, 255, 255});
        ExpectNear(7, 10, {0, 0, 255, 255});
        ExpectNear(15, 23, {0, 0, 255, 255});
        ExpectNear(20, 15, {0, 0, 255, 255});
    }

    void ImageOnlyIsCentredByTheAlignment()
    {
        GUIStyle style;
        style.m_ImagePosition = kImageOnly;
        style.m_Alignment = 4;
        style.Draw(Rectf(0.0f, 0.0f, 32.0f, 32.0f), UTF16String{}, m_Magenta, false, false, false, false);
        ExpectNear(12, 12, {255, 0, 255, 255});
        ExpectNear(19, 19, {255, 0, 255, 255});
        ExpectNear(11, 12, {0, 0, 255, 255});
        ExpectNear(20, 19, {0, 0, 255, 255});
    }

    void TextIsDrawnInTheStateColourInsideThePadding()
    {
        GUIStyle style;
        style.m_Font = m_Font->GetInstanceID();
        style.m_States[kStyleNormal].textColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
        style.m_Padding = RectOffset{4, 0, 6, 0};
        const std::u16string text = u"AB";
        style.Draw(Rectf(0.0f, 0.0f, 32.0f, 32.0f), View(text), nullptr, false, false, false, false);
        // Count the yellow pixels: inside the padding, none beyond the two glyphs.
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const Pixel p = At(x, y);
                if (p[0] < 200 || p[1] < 200 || p[2] > 60)
                    continue;
                const bool expected = x >= 4 && x < 20 && y >= 6 && y < 6 + 12 + 1;
                ++(expected ? inside : outside);
            }
        }
        EXPECT_GE(inside, 16 * 10);
        EXPECT_EQ(outside, 0);
        ExpectNear(2, 2, {0, 0, 255, 255});
    }

    void ADisabledGUIDrawsTheNormalStateAtHalfAlpha()
    {
        GUIStyle style;
        style.m_States[kStyleNormal].background = m_Magenta->GetInstanceID();
        style.m_States[kStyleHover].background = m_Ring->GetInstanceID();
        SetGUIEnabledFlag(false);
        style.Draw(Rectf(0.0f, 0.0f, 16.0f, 16.0f), UTF16String{}, nullptr, true, false, false, false);
        // Magenta at half alpha over blue.
        ExpectNear(8, 8, {128, 0, 255, 255});
    }
};

TEST_P(GUIStyleDrawScenarios, BackgroundsImagesAndTextsMatchTheGoldenPixels)
{
    Scenario(&GUIStyleDrawScenarios::NineSlicedBackgroundOfTheSelectedState);
    Scenario(&GUIStyleDrawScenarios::OverflowGrowsTheBackgroundAndTheGUIColourTintsIt);
    Scenario(&GUIStyleDrawScenarios::ImageOnlyIsCentredByTheAlignment);
    Scenario(&GUIStyleDrawScenarios::TextIsDrawnInTheStateColourInsideThePadding);
    Scenario(&GUIStyleDrawScenarios::ADisabledGUIDrawsTheNormalStateAtHalfAlpha);
}

INSTANTIATE_TEST_SUITE_P(Devices, GUIStyleDrawScenarios, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ES11" : "ES20"; });

} // namespace
} // namespace Velto
