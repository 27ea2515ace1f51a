// GUI texts on the recording device: fields and their defaults, font and
// material fallbacks, screen rectangles (pixel-correct and viewport
// placement), hit tests, the reserved and drawn chunk (length cap, indices in
// range) and empty or invalid texts.
#include "CameraRenderTestSupport.h"

#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/TextLayout.h"
#include "Support/ConsoleCapture.h"
#include "Support/MeshTestDevice.h"
#include "Support/TextTestFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Each test draws through a MeshTestDevice, which logs draw calls and keeps the last dynamic
// vertex and index data. m_Font is installed as the default font, so texts with no font of their
// own use it.
class GUITextTests : public Testing::CameraRenderTest {
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // The raw pointer is kept before the unique_ptr is moved into SetGfxDevice, because the
        // tests read the device's log and buffers afterwards.
        auto device = std::make_unique<Testing::MeshTestDevice>();
        m_MeshDevice = device.get();
        SetGfxDevice(std::move(device));
        // Letters advance 8 with an 8 x 12 quad below the pen; lines are 16 high.
        Testing::FillFixedWidthFont(*m_Font, 8.0f, 4.0f, Rectf(0.0f, 0.0f, 8.0f, -12.0f), Rectf(0.0f, 0.0f, 0.1f, 0.1f),
                                    16.0f);
        m_Font->SetMaterial(&NewMaterial(Testing::QueueShader("Text", "Overlay")));
        // This installs m_Font as the built-in default font. Holding it in an optional lets a test
        // clear the font and lets TearDown remove it first.
        m_BuiltinFont.emplace(m_Font.Get());
    }

    void TearDown() override
    {
        // The default font is reset before the base TearDown, so it is uninstalled before the
        // scene is torn down.
        m_BuiltinFont.reset();
        CameraRenderTest::TearDown();
    }

    GUIText& NewText(const std::string& text, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObjectWithComponents("text", {"GUIText"});
        m_GameObjects.push_back(&gameObject);
        gameObject.GetTransformPtr()->SetLocalPosition(position);
        GUIText& guiText = *gameObject.QueryComponent<GUIText>();
        guiText.SetText(text);
        return guiText;
    }

    std::vector<std::string> Chunks() const
    {
        std::vector<std::string> draws;
        for (const std::string& line : m_MeshDevice->GetLog()) {
            // rfind with start position 0 can only match at the start, so this keeps lines
            // beginning with "DrawChunk". The log accumulates, so the result counts every chunk
            // since SetUp.
            if (line.rfind("DrawChunk", 0) == 0)
                draws.push_back(line);
        }
        return draws;
    }

    Testing::ScopedObject<Font> m_Font = Testing::ScopedObject<Font>::Create();
    Testing::MeshTestDevice* m_MeshDevice = nullptr;
    std::optional<Testing::ScopedBuiltinFont> m_BuiltinFont;
};

// A 480 x 320 camera pixel rectangle shared by the tests; its centre is (240, 160).
const Rectf kCamera(0.0f, 0.0f, 480.0f, 320.0f);

TEST_F(GUITextTests, DefaultsOfANewText)
{
    GUIText& text = NewText("", Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(text.GetText(), "");
    EXPECT_EQ(text.GetPixelOffset(), Vector2f(0.0f, 0.0f));
    // With no font set, both getters fall back to the installed default font and its material.
    EXPECT_EQ(text.GetFont(), m_Font.Get()) << "no font: the default font";
    const auto [font, material] = text.GetFontAndMaterial();
    EXPECT_EQ(font, m_Font.Get());
    EXPECT_EQ(material, m_Font->GetMaterial()) << "the default font's material";
}

TEST_F(GUITextTests, PixelCorrectTextsSitOnWholePixelsOfTheCamera)
{
    // Anchor 0: the block's top-left corner at (240, 160) plus the offset.
    GUIText& text = NewText("ab", Vector3f(0.5f, 0.5f, 0.0f));
    // "ab" is two advances of 8, so 16 wide, and one line of 16 high. The top at 160 puts the
    // bottom edge at 144.
    EXPECT_EQ(text.GetScreenRect(kCamera), Rectf(240.0f, 144.0f, 16.0f, 16.0f));
    text.SetPixelOffset(Vector2f(3.4f, -2.0f));
    // 240 + 3.4 lands on 243 and 144 - 2 on 142, so the offset is brought to whole pixels.
    EXPECT_EQ(text.GetScreenRect(kCamera), Rectf(243.0f, 142.0f, 16.0f, 16.0f));
    text.SetAnchor(8);   // lower right
    text.SetPixelOffset(Vector2f(0.0f, 0.0f));
    // With anchor 8 the block's lower-right corner sits at (240, 160): x = 240 - 16 = 224, and the
    // bottom edge is 160.
    EXPECT_EQ(text.GetScreenRect(kCamera), Rectf(224.0f, 160.0f, 16.0f, 16.0f));
}

TEST_F(GUITextTests, ViewportTextsScaleByTheTransform)
{
    // Not pixel-correct: a tenth of the pixel size, times 0.05 of the scale,
    // in fractions of the window.
    GUIText& text = NewText("ab", Vector3f(0.25f, 0.5f, 0.0f));
    text.SetPixelCorrect(false);
    text.GetGameObjectPtr()->GetTransformPtr()->SetLocalScale(Vector3f(20.0f, 20.0f, 1.0f));
    const Rectf rect = text.GetScreenRect(kCamera);
    // 0.25 of 480 is 120.
    EXPECT_FLOAT_EQ(rect.x, 120.0f);
    // 16 pixels / 10 = 1.6, multiplied by 0.05 x 20 = 1, gives 1.6 of the window. That is 768
    // pixels wide and 512 high.
    EXPECT_FLOAT_EQ(rect.width, 1.6f * 480.0f);
    // The top stays at 0.5 of the height, so the bottom edge is (0.5 - 1.6) x 320 = -352.
    EXPECT_FLOAT_EQ(rect.y, (0.5f - 1.6f) * 320.0f);
    EXPECT_FLOAT_EQ(rect.height, 1.6f * 320.0f);
}

TEST_F(GUITextTests, EmptyOrUnreadableTextsHaveNoRectangle)
{
    GUIText& text = NewText("", Vector3f(0.5f, 0.5f, 0.0f));
    // An empty text yields an all-zero rectangle, not a zero-width one at its position.
    EXPECT_EQ(text.GetScreenRect(kCamera), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    text.SetText("\xC0\x80");
    EXPECT_EQ(text.GetScreenRect(kCamera).width, 0.0f);
    // Rendering a text with no width logs no draw chunk.
    text.RenderGUIElement(kCamera);
    EXPECT_TRUE(Chunks().empty());
}

TEST_F(GUITextTests, HitTestsAreHalfOpenOnTheScreenRectangle)
{
    GUIText& text = NewText("ab", Vector3f(0.5f, 0.5f, 0.0f));   // (240, 144, 16, 16)
    struct Case {
        Vector2f point;
        bool hit;
    };
    // The left edge x = 240 and bottom edge y = 144 are inside. The right edge x = 256 and top
    // edge y = 160 are outside, as is a point just left of x = 240.
    const Case cases[] = {
        {{240.0f, 144.0f}, true}, {{255.9f, 159.9f}, true}, {{256.0f, 150.0f}, false},
        {{250.0f, 160.0f}, false}, {{239.9f, 150.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.HitTest(c.point, kCamera), c.hit) << c.point.x << ", " << c.point.y;
}

TEST_F(GUITextTests, DrawingReservesFourVerticesAndSixIndicesPerCharacter)
{
    GUIText& text = NewText("a b c", Vector3f(0.5f, 0.5f, 0.0f));
    text.RenderGUIElement(kCamera);
    const std::vector<std::string> chunks = Chunks();
    ASSERT_EQ(chunks.size(), 1u);
    // Five characters reserve 5 x 4 = 20 vertices. The 18 indices, 3 x 6, make the 6 triangles of
    // the three letters.
    EXPECT_EQ(chunks[0], "DrawChunk(mask=9, vertices=20, indices=18, primitive=0, triangles=6)");
}

TEST_F(GUITextTests, LongTextsDrawTheFirst16382GlyphsWithIndicesInRange)
{
    // 16383 characters is one more than the glyph count in the test's name.
    GUIText& text = NewText(std::string(16383, 'x'), Vector3f(0.0f, 0.5f, 0.0f));
    text.RenderGUIElement(kCamera);
    const std::vector<std::string> chunks = Chunks();
    ASSERT_EQ(chunks.size(), 1u);
    // 16382 glyphs give 16382 x 4 = 65528 vertices, 16382 x 6 = 98292 indices, and 32764
    // triangles.
    EXPECT_EQ(chunks[0], "DrawChunk(mask=9, vertices=65528, indices=98292, primitive=0, triangles=32764)");
    const std::vector<uint16_t>& indices = m_MeshDevice->GetTestDynamicVBO().lastIndices;
    ASSERT_EQ(indices.size(), 98292u);
    // The highest index is 65528 - 1, so every index addresses a reserved vertex and fits in 16
    // bits.
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 65527);
}

TEST_F(GUITextTests, ZeroTabSizeDrawsFiniteVertices)
{
    GUIText& text = NewText("a\tb", Vector3f(0.5f, 0.5f, 0.0f));
    text.SetTabSize(0.0f);
    text.RenderGUIElement(kCamera);
    const std::vector<uint8_t>& bytes = m_MeshDevice->GetTestDynamicVBO().lastVertices;
    // Three characters, the tab included, reserve 12 vertices.
    ASSERT_EQ(bytes.size(), 12u * sizeof(TextVertex));
    const auto* vertices = reinterpret_cast<const TextVertex*>(bytes.data());
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(std::isfinite(vertices[i].position.x)) << i;
        EXPECT_TRUE(std::isfinite(vertices[i].position.y)) << i;
    }
    // Vertex 8 is the first of b's four. It sits at x 8, one advance after a, so the zero-size tab
    // adds no width.
    EXPECT_EQ(vertices[8].position.x, 8.0f) << "b follows a";
}

TEST_F(GUITextTests, AMissingDefaultFontIsLoggedAndNothingDrawn)
{
    // Clearing the built-in font leaves a text with no font of its own nothing to fall back on.
    m_BuiltinFont->SetFont(nullptr);
    GUIText& text = NewText("ab", Vector3f(0.5f, 0.5f, 0.0f));
    Testing::ConsoleCapture console;
    text.RenderGUIElement(kCamera);
    // Without a font the rectangle is all zero, the error is printed to the console, and no chunk
    // is drawn.
    EXPECT_EQ(text.GetScreenRect(kCamera), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NE(console.Text().find("Couldn't load default font!"), std::string::npos) << console.Text();
    EXPECT_TRUE(Chunks().empty());
    // Given its own font, the text draws with the font's material.
    text.SetFont(m_Font.Get());
    text.RenderGUIElement(kCamera);
    // Chunks() counts the whole log, so exactly one chunk also confirms that the first render drew
    // none.
    EXPECT_EQ(Chunks().size(), 1u);
}

} // namespace
} // namespace Velto
