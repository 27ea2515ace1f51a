// A styled record drawn during a repaint on a headless OpenGL ES context of
// each API, read back as pixels: the nine-sliced background, an image placed
// by alignment and a text in its state's colour; content clipped at its area
// and at a pushed clip rectangle by the clip texture; selections and cursors;
// screen-space textures drawn with no camera rendering.
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Support/CameraEnvironmentTestSupport.h"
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
#include "Support/ScopedGUIScreen.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;

// Holds the builtin GUI shaders by file name, at file scope, so the capture-free lookup installed
// in SetUp can reach them. TearDown deletes every entry and clears the map, so each test's SetUp
// fills it afresh.
std::map<std::string, Shader*> g_Shaders;

// Side of the square target in pixels. It also sizes the window rect and the GUI screen, and At
// uses it to flip rows.
constexpr int kSize = 32;

// The bool parameter picks the API passed to the headless target: the instantiation names true
// "ES11" and false "ES20".
class GUIStyleDraw : public Testing::SceneTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A skip here leaves m_Font null, and TearDown keys its GUI cleanup on m_Font, so a
        // skipped test only closes the target.
        if (!m_Target.Open(GetParam(), kSize, true))
            GTEST_SKIP() << "no headless context of this API";
        ShaderText::InitializeGlobals();
        // The render manager goes into its slot before its window rect is set. Matching the rect
        // to the 32 x 32 target makes one GUI unit one target pixel, as every pixel check assumes.
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        // Each shader is read as text from the builtin shader directory and kept under its file
        // name. A failed read stops SetUp at this point.
        for (const char* name :
             {"Internal-GUITexture.shader", "Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader"}) {
            std::string text;
            ASSERT_TRUE(ReadFileToString(text, std::string(VELTO_BUILTIN_SHADER_DIR + "/") + name));
            Shader* shader = CreateObjectOfClass<Shader>();
            shader->SetScriptText(text);
            g_Shaders[name] = shader;
        }
        // Unknown names give nullptr, so only the three shaders loaded above can be found.
        m_Environment.findBuiltinShader = [](const char* name) {
            const auto found = g_Shaders.find(name);
            return found != g_Shaders.end() ? found->second : nullptr;
        };
        // Starts from the default GUI-wide style state, so nothing left by an earlier test tints
        // the draws.
        ResetGUIStyleGlobals();

        // 4 x 4: a red ring around a green middle.
        m_Ring = NewTexture(4, 4, [](int x, int y) {
            // In the 4 x 4 texture the 12 border texels are red and the inner 2 x 2 texels are
            // green. With a 1-pixel border, a nine-sliced background shows the red ring at its
            // edges and stretches the green over its middle.
            const bool ring = x == 0 || y == 0 || x == 3 || y == 3;
            return ring ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1);
        });
        // The 8 x 8 size matters: centred in a 32-wide area, the image covers 12..19 on each axis.
        m_Magenta = NewTexture(8, 8, [](int, int) { return ColorRGBAf(1, 0, 1, 1); });
        // The font: every glyph a solid 8 x 12 quad of an all-opaque texture.
        m_FontTexture = NewTexture(4, 4, [](int, int) { return ColorRGBAf(1, 1, 1, 1); });
        // Printable ASCII from 32 to 126 each gets an 8-unit advance and a quad of height -12. Its
        // uv takes the middle half of the all-white texture, so the glyphs show only the text
        // colour. "AB" therefore covers 16 x 12 pixels.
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
        // The line spacing equals the glyph height, so a second line of text starts exactly 12
        // pixels below the first.
        m_Font->SetLineSpacing(12.0f);
        m_Font->GetCharacterRects() = glyphs;
        m_Font->SetTexture(m_FontTexture);
        // Activated only after the character rects and texture are set, so it builds from the
        // finished glyph table.
        m_Font->ActivateAfterLoad(kActivateInstantiated);

        // The clip state is initialised before the GUI screen is made and before Begin opens the
        // root clip for a repaint event. TearDown undoes these in reverse.
        InitGUIClip();
        m_Screen.emplace(kSize, kSize);
        // Blue is the clear colour. Every check for "nothing drawn here" expects {0, 0, 255}.
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        m_Event.type = kEventRepaint;
        GUIClip::Begin(m_Event, kEventRepaint);
    }

    void TearDown() override
    {
        // m_Font is non-null only when SetUp got past the skip and the shader loads. Only then are
        // there GUI objects and an open clip to tear down.
        if (m_Font != nullptr) {
            // The root clip opened in SetUp is ended before the clip state and text cache are
            // cleaned up.
            GUIClip::End(kEventRepaint);
            CleanupGUIClip();
            TextMeshGenerator2::ClearCache();
            // Deletes the GUI materials that the draws may have used, skipping any getter that
            // returns null.
            for (Material* material : {GetGUIBlendMaterial(), GetGUITextMaterial(), GetGUITextureMaterial()}) {
                if (material != nullptr)
                    DeleteObjectInstance(material);
            }
            GUITexture::CleanupClass();
            // The font goes before its texture. The shaders are deleted after the materials that
            // use them.
            for (Object* object : std::initializer_list<Object*>{m_Font, m_Ring, m_Magenta, m_FontTexture})
                DeleteObjectInstance(object);
            for (auto& [name, shader] : g_Shaders)
                DeleteObjectInstance(shader);
            g_Shaders.clear();
            ResetGUIStyleGlobals();
        }
        // The screen is reset, then the manager slot is emptied, then the target is closed, and
        // SceneTest tears down last.
        m_Screen.reset();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        m_Target.Close();
        SceneTest::TearDown();
    }

    // Builds a texture from paint(x, y), called once per texel. EXPECT_TRUE stands in for
    // ASSERT_TRUE because gtest's fatal assertions only compile in functions returning void.
    template<class Paint>
    static Texture2D* NewTexture(int width, int height, Paint paint)
    {
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                texture->SetPixel(0, x, y, paint(x, y));
        }
        // The settings are applied before the upload that follows.
        texture->GetSettings().m_FilterMode = 0;
        texture->ApplySettings();
        texture->ApplyWithoutMipRebuild();
        return texture;
    }

    // A pixel in GUI coordinates (y down).
    static Pixel At(int x, int y) { return Testing::GlesDeviceTarget::ReadPixel(x, kSize - 1 - y); }

    static void ExpectNear(int x, int y, const Pixel& expected)
    {
        // At reads GUI coordinates, with y pointing down, by flipping the row. GUI (0, 0) reads
        // target row 31.
        const Pixel actual = At(x, y);
        // Only red, green and blue are compared; alpha is ignored. The tolerance of 20 absorbs
        // rounding, such as 128 for a half-alpha blend.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], 20) << "GUI pixel " << x << ", " << y << " channel " << c << ": "
                                                    << actual[0] << " " << actual[1] << " " << actual[2];
    }

    struct PixelCheck {
        int x;
        int y;
        Pixel expected;
    };
    // Runs ExpectNear for each check in order; each failure is reported on its own.
    static void ExpectPixels(std::initializer_list<PixelCheck> checks)
    {
        for (const PixelCheck& check : checks)
            ExpectNear(check.x, check.y, check.expected);
    }

    static UTF16String View(const std::u16string& text)
    {
        // Wraps the u16string's code units, reinterpreted as uint16_t, and its length, cast to
        // int.
        return UTF16String{reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size())};
    }

    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    Testing::TestCameraEnvironment m_Environment;
    // Declared after m_Environment, so it is built from an already constructed environment and
    // destroyed before it.
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
    InputEvent m_Event;
    Texture2D* m_Ring = nullptr;
    Texture2D* m_Magenta = nullptr;
    Texture2D* m_FontTexture = nullptr;
    Font* m_Font = nullptr;
    // Optional, so that SetUp can create the screen after InitGUIClip and TearDown can drop it
    // before the manager slot is emptied.
    std::optional<Testing::ScopedGUIScreen> m_Screen;
};

// The scenarios share one device per API: each starts from a cleared target
// and default GUI colours.
class GUIStyleDrawScenarios : public GUIStyleDraw {
public:
    using Member = void (GUIStyleDrawScenarios::*)();
    // Each scenario starts from reset GUI globals and a blue target, so scenarios run in one test
    // see neither another's colours nor its pixels. Any clip group a scenario pushes, it pops
    // itself.
    void Scenario(Member scenario)
    {
        ResetGUIStyleGlobals();
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        (this->*scenario)();
    }

    // The rect covers x 4..23 and y 6..21. With a border of 1, the outer pixel ring is red, for
    // example (4, 6), (23, 21) and (14, 6). The inside, 5..22 by 7..20, is green. Pixels just
    // outside stay blue.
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

    // The overflow grows the 10 x 10 rect 2 to the left and 3 downwards. The background then spans
    // x 8..19 and y 10..22: (8, 10) and (15, 22) are covered, while (7, 10), (15, 23) and x 20 are
    // not.
    void OverflowGrowsTheBackgroundAndTheGUIColourTintsIt()
    {
        GUIStyle style;
        style.m_States[kStyleNormal].background = m_Magenta->GetInstanceID();
        style.m_Overflow = RectOffset{2, 0, 0, 3};
        SetGUIBackgroundColor(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
        SetGUIColor(ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f));
        style.Draw(Rectf(10.0f, 10.0f, 10.0f, 10.0f), UTF16String{}, nullptr, false, false, false, false);
        // Magenta times cyan times magenta is (1*0*1, 0*1*0, 1*1*1) = (0, 0, 1).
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
        // With this alignment value the 8 x 8 image lands at (32 - 8) / 2 = 12 on both axes. So 12
        // and 19 are magenta, while 11 and 20 are blue.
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
        // The left padding of 4 and top padding of 6 put the first glyph's top-left at (4, 6).
        style.m_Padding = RectOffset{4, 0, 6, 0};
        const std::u16string text = u"AB";
        style.Draw(Rectf(0.0f, 0.0f, 32.0f, 32.0f), View(text), nullptr, false, false, false, false);
        // Count the yellow pixels: inside the padding, none beyond the two glyphs.
        int inside = 0;
        // A yellow pixel has red and green of at least 200 and blue of at most 60. The expected
        // box is x 4..19 (two 8-wide glyphs) and y 6..18 (one spare row).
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
        // At least 160 of the 16 x 12 glyph pixels must be yellow, leaving room for edge rounding.
        // No yellow may appear anywhere else.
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
        // The flag set here would choose the hover background, the ring. A disabled GUI still
        // draws the normal magenta.
        style.Draw(Rectf(0.0f, 0.0f, 16.0f, 16.0f), UTF16String{}, nullptr, true, false, false, false);
        // Magenta at half alpha over blue.
        ExpectNear(8, 8, {128, 0, 255, 255});
    }


    // The GUI pixels of the colour, as a box; empty when there are none.
    static Rectf ColouredBox(const Pixel& colour)
    {
        // Takes the bounding box of all pixels within 40 per channel of the colour. The pixels
        // need not touch. If none match, right stays -1 and the zero rect is returned.
        int left = kSize, top = kSize, right = -1, bottom = -1;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const Pixel p = At(x, y);
                if (std::abs(p[0] - colour[0]) > 40 || std::abs(p[1] - colour[1]) > 40 ||
                    std::abs(p[2] - colour[2]) > 40)
                    continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0)
            return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        // Width and height count both end pixels: a run from x 10 to 26 is 17 wide.
        return Rectf(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
                     static_cast<float>(bottom - top + 1));
    }

    static void ExpectBox(const Pixel& colour, const Rectf& expected)
    {
        const Rectf box = ColouredBox(colour);
        // Exact float compares hold because ColouredBox builds every field from integers.
        EXPECT_EQ(box.x, expected.x);
        EXPECT_EQ(box.y, expected.y);
        EXPECT_EQ(box.width, expected.width);
        EXPECT_EQ(box.height, expected.height);
    }

    GUIStyle TextStyle() const
    {
        // Yellow text in the test font. The default clipping is kept, which the next scenario
        // relies on.
        GUIStyle style;
        style.m_Font = m_Font->GetInstanceID();
        style.m_States[kStyleNormal].textColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
        return style;
    }

    void TextWiderThanItsAreaIsClippedAtTheArea()
    {
        GUIStyle style = TextStyle();
        // At x 4, the 32-unit run is cut at the area's right edge, 4 + 12 = 16. So x 16 and 24
        // stay blue.
        const std::u16string text = u"ABCD";   // 32 wide
        style.Draw(Rectf(4.0f, 4.0f, 12.0f, 20.0f), View(text), nullptr, false, false, false, false);
        const Rectf box = ColouredBox({255, 255, 0, 255});
        EXPECT_EQ(box.x, 4.0f);
        EXPECT_EQ(box.x + box.width, 16.0f);
        EXPECT_GE(box.height, 10.0f);
        ExpectNear(16, 8, {0, 0, 255, 255});
        ExpectNear(24, 8, {0, 0, 255, 255});
    }

    void TextOfAStyleWithoutClippingOverflows()
    {
        GUIStyle style = TextStyle();
        // With clipping turned off the run goes from 4 to 36, and only the target edge at 32 stops
        // it.
        style.m_Clipping = 0;
        const std::u16string text = u"ABCD";
        style.Draw(Rectf(4.0f, 4.0f, 12.0f, 20.0f), View(text), nullptr, false, false, false, false);
        const Rectf box = ColouredBox({255, 255, 0, 255});
        EXPECT_EQ(box.x, 4.0f);
        EXPECT_EQ(box.x + box.width, 32.0f);   // the target's edge
    }

    void ImageAndBackgroundInAGroupAreClippedAtTheGroup()
    {
        // The group covers screen x 8..23 and y 6..17, so group coordinates shift by (8, 6).
        GUIClip::Push(m_Event, kEventRepaint, Rectf(8.0f, 6.0f, 16.0f, 12.0f), Vector2f(0.0f, 0.0f),
                      Vector2f(0.0f, 0.0f), false);
        // The 8 x 8 image centred at group (4, 6): its lower part lies below
        // the group.
        GUIStyle style;
        // The draw rect (-8, -6) is screen (0, 0), so the image centres at screen 12..19. The
        // group ends at y 18, which leaves 18 - 12 = 6 rows.
        style.m_ImagePosition = kImageOnly;
        style.m_Alignment = 4;
        style.Draw(Rectf(-8.0f, -6.0f, 32.0f, 32.0f), UTF16String{}, m_Magenta, false, false, false, false);
        ExpectBox({255, 0, 255, 255}, Rectf(12.0f, 12.0f, 8.0f, 6.0f));
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        GUIStyle box;
        box.m_States[kStyleNormal].background = m_Magenta->GetInstanceID();
        // This is screen (12, -14) to (52, 26). The group cuts it to x 12..23 and y 6..17, a 12 x
        // 12 box.
        box.Draw(Rectf(4.0f, -20.0f, 40.0f, 40.0f), UTF16String{}, nullptr, false, false, false, false);
        ExpectBox({255, 0, 255, 255}, Rectf(12.0f, 6.0f, 12.0f, 12.0f));
        GUIClip::Pop(m_Event, kEventRepaint);
        // The root again: nothing clipped on screen.
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // At the root the rect spans -4..36, which covers the whole 32 x 32 target.
        box.Draw(Rectf(-4.0f, -4.0f, 40.0f, 40.0f), UTF16String{}, nullptr, false, false, false, false);
        ExpectBox({255, 0, 255, 255}, Rectf(0.0f, 0.0f, 32.0f, 32.0f));
    }

    void ScrolledTextInAGroupIsClippedAtTheGroupAndItsArea()
    {
        // A group at (4, 4) scrolled 6 left: content x 0 lands on screen x -2.
        GUIClip::Push(m_Event, kEventRepaint, Rectf(4.0f, 4.0f, 24.0f, 24.0f), Vector2f(-6.0f, 0.0f),
                      Vector2f(0.0f, 0.0f), false);
        // The area spans screen x -2..28 and y 6..22. The 40-wide run would reach 38, so the
        // group's left edge at 4 and the shared right edge at 28 bound it.
        GUIStyle style = TextStyle();
        const std::u16string text = u"ABCDE";   // 40 wide in a 30 wide area
        style.Draw(Rectf(0.0f, 2.0f, 30.0f, 16.0f), View(text), nullptr, false, false, false, false);
        const Rectf box = ColouredBox({255, 255, 0, 255});
        EXPECT_EQ(box.x, 4.0f);                // the group's left edge
        EXPECT_EQ(box.x + box.width, 28.0f);   // the area ends at 30 - 2 = 28, the group too
        EXPECT_EQ(box.y, 6.0f);
        GUIClip::Pop(m_Event, kEventRepaint);
    }

    void ASelectionOnOneLineIsOnePixelWiderThanItsCursors()
    {
        GUIStyle style = TextStyle();
        // A zero-alpha text colour hides the glyphs, so only the selection and cursor colours
        // reach the target.
        style.m_States[kStyleNormal].textColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 0.0f);   // invisible text
        const std::u16string text = u"ABC";
        const Rectf position(2.0f, 4.0f, 28.0f, 20.0f);
        const Vector2f from = style.GetCursorPixelPosition(position, View(text), nullptr, 1);
        const Vector2f to = style.GetCursorPixelPosition(position, View(text), nullptr, 3);
        // Index 1 sits at 2 + 8 = 10 and index 3 at 2 + 24 = 26.
        ASSERT_EQ(from.x, 10.0f);
        ASSERT_EQ(to.x, 26.0f);
        // Cursor colour red, selection colour green. The green box runs from 10 through 26, one
        // pixel past the end cursor, and is one line, 12 rows, high.
        style.DrawWithTextSelection(position, View(text), nullptr, false, false, false, true, false, 1, 3,
                                    ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
        ExpectBox({0, 255, 0, 255}, Rectf(10.0f, 4.0f, 17.0f, 12.0f));
        // The GUI colour tints it; without keyboard focus there is none.
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        SetGUIColor(ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f));
        // Swapped indices give the same box. The yellow selection tinted by (1, 0.5, 1) becomes
        // (255, 128, 0).
        style.DrawWithTextSelection(position, View(text), nullptr, false, false, false, true, false, 3, 1,
                                    ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 1, 0, 1));
        ExpectBox({255, 128, 0, 255}, Rectf(10.0f, 4.0f, 17.0f, 12.0f));
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // With the flag that was true now false, neither selection nor cursor is drawn, and the
        // middle stays blue.
        style.DrawWithTextSelection(position, View(text), nullptr, false, false, false, false, false, 1, 3,
                                    ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
        ExpectNear(16, 8, {0, 0, 255, 255});
    }

    void ASelectionOverLinesIsThreeRectangles()
    {
        GUIStyle style = TextStyle();
        style.m_States[kStyleNormal].textColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 0.0f);
        const std::u16string text = u"AB\nC";   // lines 12 high
        const Rectf position(2.0f, 2.0f, 28.0f, 28.0f);
        // Index 1 is "B" on line one, and index 4 is just after "C" on line two, which starts at y
        // 2 + 12 = 14.
        style.DrawWithTextSelection(position, View(text), nullptr, false, false, false, true, false, 1, 4,
                                    ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
        // From "B" to the area's right edge, then the start of line two to
        // one past "C"; no middle line.
        const Pixel green{0, 255, 0, 255};
        // Line one is green from x 10 to the area edge at 29. Line two is green from 2 through 10,
        // one past the cursor after "C". Below y 26 nothing is drawn.
        const Pixel blue{0, 0, 255, 255};
        ExpectPixels({{10, 4, green}, {29, 4, green}, {9, 4, blue}, {2, 16, green}, {10, 16, green}, {11, 16, blue},
                      {2, 27, blue}});
    }

    void ACursorAtTheEndOfAFullLineStaysInside()
    {
        GUIStyle style = TextStyle();
        style.m_States[kStyleNormal].textColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 0.0f);
        const std::u16string text = u"ABC";   // 24 wide: fills the position
        const Rectf position(2.0f, 4.0f, 24.0f, 20.0f);
        // Index 3 would sit at 2 + 24 = 26, past the area's last pixel 25. When drawn with the
        // selection, the cursor is held at 25.
        style.DrawWithTextSelection(position, View(text), nullptr, false, false, false, true, false, 3, 3,
                                    ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
        ExpectBox({255, 0, 0, 255}, Rectf(25.0f, 4.0f, 1.0f, 12.0f));
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // DrawCursor alone places the cursor at 26, outside the area.
        style.DrawCursor(position, View(text), nullptr, 3, ColorRGBAf(1, 0, 0, 1));
        ExpectBox({255, 0, 0, 255}, Rectf(26.0f, 4.0f, 1.0f, 12.0f));
    }

    void AScreenTextureIsDrawnInARepaintWithNoCamera()
    {
        // The GUI texture material: colour doubled, so grey draws the texture
        // as it is.
        DrawGUITexture(Rectf(3.0f, 5.0f, 10.0f, 7.0f), m_Ring, Rectf(0.0f, 0.0f, 1.0f, 1.0f), GUITextureBorders{},
                       ColorRGBA32(128, 128, 128, 255), nullptr);
        // The rect covers x 3..12 and y 5..11. Its corners are red and its middle green; one pixel
        // past each side is blue.
        const Pixel red{255, 0, 0, 255};
        const Pixel blue{0, 0, 255, 255};
        ExpectPixels({{3, 5, red}, {7, 8, {0, 255, 0, 255}}, {12, 11, red}, {2, 8, blue}, {13, 8, blue},
                      {7, 12, blue}});
        // The blend material, as the GUI draws its textures: clipped by the
        // pushed group; a source rectangle picks the ring's inner texels.
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // The group covers screen x 16..31, so group x -8 is screen 8.
        GUIClip::Push(m_Event, kEventRepaint, Rectf(16.0f, 0.0f, 16.0f, 32.0f), Vector2f(0.0f, 0.0f),
                      Vector2f(0.0f, 0.0f), false);
        // The draw spans screen x 8..23 and y 4..11, and the group keeps 16..23. The source rect
        // 0.25..0.75 takes only the inner 2 x 2 green texels, so no red shows.
        DrawGUITexture(Rectf(-8.0f, 4.0f, 16.0f, 8.0f), m_Ring, Rectf(0.25f, 0.25f, 0.5f, 0.5f), GUITextureBorders{},
                       ColorRGBA32(255, 255, 255, 255), GetGUIBlendMaterial());
        GUIClip::Pop(m_Event, kEventRepaint);
        ExpectBox({0, 255, 0, 255}, Rectf(16.0f, 4.0f, 8.0f, 8.0f));
    }
};

// Runs on a fresh SetUp, outside Scenario, and checks the clip texture's layout and its binding as
// a global shader texture.
TEST_P(GUIStyleDrawScenarios, TheClipTextureIsMadeOnceAndPublishedAsAGlobalTexture)
{
    SetupGUIClipTexture();
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetDataWidth(), 16);
    EXPECT_EQ(clip->GetDataHeight(), 16);
    EXPECT_EQ(clip->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_FALSE(clip->HasMipMap());
    EXPECT_EQ(clip->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(clip->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(clip->GetHideFlags(), 13);
    const uint8_t* texels = clip->GetImageData();
    ASSERT_NE(texels, nullptr);
    // A 16 x 16 alpha texture with its outer ring at 0 and the inside at 255, which leaves 14 * 14
    // = 196 opaque texels.
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool ring = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(texels[y * 16 + x], ring ? 0 : 255) << x << ", " << y;
            opaque += texels[y * 16 + x] == 255 ? 1 : 0;
        }
    }
    EXPECT_EQ(opaque, 14 * 14);

    // The global texture property is bound to this texture's ID, together with a matrix property
    // under its own registered name.
    const ShaderText::TexEnv* env =
        ShaderText::g_GlobalProperties->FindTexEnv(FastPropertyName::LookupOrRegister("_GUIClipTexture"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetAssignedTextureID(), clip->GetTextureID());
    EXPECT_EQ(env->GetTexGen(), 3);
    EXPECT_EQ(env->GetMatrixProperty(), FastPropertyName::LookupOrRegister("_GUIClipTextureMatrix"));

    // Later calls keep the texture; the materials make it too.
    SetupGUIClipTexture();
    GetGUIBlendMaterial();
    EXPECT_EQ(GetGUIClipTexture(), clip);
}

// The four clipping scenarios share one device and one SetUp; Scenario clears between them.
TEST_P(GUIStyleDrawScenarios, ContentIsClippedByTheClipTexture)
{
    Scenario(&GUIStyleDrawScenarios::TextWiderThanItsAreaIsClippedAtTheArea);
    Scenario(&GUIStyleDrawScenarios::TextOfAStyleWithoutClippingOverflows);
    Scenario(&GUIStyleDrawScenarios::ImageAndBackgroundInAGroupAreClippedAtTheGroup);
    Scenario(&GUIStyleDrawScenarios::ScrolledTextInAGroupIsClippedAtTheGroupAndItsArea);
}

TEST_P(GUIStyleDrawScenarios, SelectionsAndCursorsMatchTheGoldenPixels)
{
    // The selection and cursor scenarios depend on the 8-unit glyph advance and the 12-unit line
    // height set in SetUp.
    Scenario(&GUIStyleDrawScenarios::ASelectionOnOneLineIsOnePixelWiderThanItsCursors);
    Scenario(&GUIStyleDrawScenarios::ASelectionOverLinesIsThreeRectangles);
    Scenario(&GUIStyleDrawScenarios::ACursorAtTheEndOfAFullLineStaysInside);
}

TEST_P(GUIStyleDrawScenarios, ScreenTexturesDrawOutsideACameraRender)
{
    Scenario(&GUIStyleDrawScenarios::AScreenTextureIsDrawnInARepaintWithNoCamera);
}

// Background, overflow, image, text and disabled-state draws, each checked against hand-computed
// pixels.
TEST_P(GUIStyleDrawScenarios, BackgroundsImagesAndTextsMatchTheGoldenPixels)
{
    Scenario(&GUIStyleDrawScenarios::NineSlicedBackgroundOfTheSelectedState);
    Scenario(&GUIStyleDrawScenarios::OverflowGrowsTheBackgroundAndTheGUIColourTintsIt);
    Scenario(&GUIStyleDrawScenarios::ImageOnlyIsCentredByTheAlignment);
    Scenario(&GUIStyleDrawScenarios::TextIsDrawnInTheStateColourInsideThePadding);
    Scenario(&GUIStyleDrawScenarios::ADisabledGUIDrawsTheNormalStateAtHalfAlpha);
}

// Each test runs once per API, named after the parameter: false is "ES20" and true is "ES11".
INSTANTIATE_TEST_SUITE_P(Devices, GUIStyleDrawScenarios, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ES11" : "ES20"; });

} // namespace
} // namespace Velto
