// GUI elements on the recording device: GUI texture screen rectangles,
// half-open hit tests, the GUI layer's pass (queued membership, draw order by
// z, culling mask, disabled layer), the texture quad meshes and their pixel
// snapping, and bad arguments.
#include "CameraRenderTestSupport.h"

#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Utilities/Color.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

// A GUI element with a fixed screen rectangle that logs its draws.
class ProbeGUIElement : public GUIElement {
    // Registers the probe with the object system under class ID 190 so it can be added to game
    // objects by name.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(ProbeGUIElement, GUIElement, 190)
public:
    using Super::Super;

    // Appends its name to the shared draw log when one is set and keeps the camera rectangle it
    // was drawn with.
    void RenderGUIElement(const Rectf& cameraRect) override
    {
        if (drawLog != nullptr)
            drawLog->push_back(name);
        lastCameraRect = cameraRect;
    }
    // A fixed rectangle independent of camera and transform, so hit tests on the probe do not
    // depend on culling or position.
    Rectf GetScreenRect(const Rectf&) override { return rect; }

    std::string name;
    Rectf rect{0.0f, 0.0f, 10.0f, 10.0f};
    Rectf lastCameraRect{0.0f, 0.0f, 0.0f, 0.0f};
    // Shared by all probes; the fixture points it at m_GUIDraws for the duration of each test and
    // resets it before teardown.
    static inline std::vector<std::string>* drawLog = nullptr;

protected:
    // The destructor is protected, so code outside the class hierarchy cannot destroy a probe
    // directly.
    ~ProbeGUIElement() override = default;
};

VELTO_IMPLEMENT_OBJECT_CLASS(ProbeGUIElement, ClassKind::Concrete)
const Testing::TestClassDeclaration kProbeGUIElement(&ProbeGUIElement::DeclareClass);

class GUIElementTests : public Testing::CameraRenderTest {
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        ProbeGUIElement::drawLog = &m_GUIDraws;
        // Applying pending element changes here starts each test with an empty change queue, so
        // queued membership from earlier tests cannot leak in.
        GUILayer::ApplyElementChanges();
    }
    void TearDown() override
    {
        ProbeGUIElement::drawLog = nullptr;
        CameraRenderTest::TearDown();
        // Run again after the base teardown has destroyed the objects, so their removals are
        // applied before the next test.
        GUILayer::ApplyElementChanges();
    }

    // The z position sets draw order and the layer is what a camera's culling mask tests; the
    // object is tracked for teardown.
    ProbeGUIElement& NewProbe(const char* name, float z, int layer = 0)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, {"ProbeGUIElement"});
        gameObject.GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        gameObject.SetLayer(static_cast<uint32_t>(layer));
        m_GameObjects.push_back(&gameObject);
        ProbeGUIElement& probe = *gameObject.QueryComponent<ProbeGUIElement>();
        probe.name = name;
        return probe;
    }

    GUITexture& NewGUITexture(const Vector3f& position, const Vector3f& scale, const Rectf& inset)
    {
        GameObject& gameObject = CreateGameObjectWithComponents("gui texture", {"GUITexture"});
        gameObject.GetTransformPtr()->SetLocalPosition(position);
        gameObject.GetTransformPtr()->SetLocalScale(scale);
        m_GameObjects.push_back(&gameObject);
        GUITexture& texture = *gameObject.QueryComponent<GUITexture>();
        texture.SetPixelInset(inset);
        return texture;
    }

    // A camera with a GUI layer on its game object.
    Camera& NewGUICamera()
    {
        GameObject& gameObject = CreateGameObjectWithComponents("gui camera", {"Camera", "GUILayer"});
        m_GameObjects.push_back(&gameObject);
        return *gameObject.QueryComponent<Camera>();
    }

    std::vector<std::string> m_GUIDraws;
};

// ---- Screen rectangles ----

TEST_F(GUIElementTests, GUITextureScreenRectFollowsTransformAndInset)
{
    struct Case {
        const char* name;
        Vector3f position;
        Vector3f scale;
        Rectf inset;
        Rectf camera;
        Rectf expected;
    };
    // Worked cases: the centre is position × camera size plus the inset, e.g. (0.5 × 480 - 32, 0.5
    // × 320 - 32) = (208, 128), 0.02 × 480 = 9.6, and with a camera at (40, 30) the origin is
    // still not added, giving (110, 190).
    const Case cases[] = {
        {"centred inset, no scale", Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),
         Rectf(-32.0f, -32.0f, 64.0f, 64.0f), Rectf(0.0f, 0.0f, 480.0f, 320.0f), Rectf(208.0f, 128.0f, 64.0f, 64.0f)},
        {"full scale covers the camera", Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f),
         Rectf(0.0f, 0.0f, 0.0f, 0.0f), Rectf(0.0f, 0.0f, 480.0f, 320.0f), Rectf(0.0f, 0.0f, 480.0f, 320.0f)},
        {"camera origin not added", Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),
         Rectf(-50.0f, -50.0f, 100.0f, 100.0f), Rectf(40.0f, 30.0f, 320.0f, 480.0f),
         Rectf(110.0f, 190.0f, 100.0f, 100.0f)},
        {"badge near the top left", Vector3f(0.02f, 0.85f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),
         Rectf(0.0f, 0.0f, 64.0f, 64.0f), Rectf(0.0f, 0.0f, 480.0f, 320.0f), Rectf(9.6f, 272.0f, 64.0f, 64.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUITexture& texture = NewGUITexture(c.position, c.scale, c.inset);
        const Rectf rect = texture.GetScreenRect(c.camera);
        EXPECT_NEAR(rect.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(rect.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(rect.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(rect.height, c.expected.height, 1e-3f);
    }
}

TEST_F(GUIElementTests, HitTestIsHalfOpen)
{
    GUITexture& texture = NewGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),
                                        Rectf(-50.0f, -50.0f, 100.0f, 100.0f));
    const Rectf window(0.0f, 0.0f, 320.0f, 480.0f);
    struct Case {
        Vector2f point;
        bool hit;
    };
    // The rectangle is (110, 190, 100, 100): its low edges hit, x = 210 and y = 290 miss, and
    // points just below the low edges also miss.
    const Case cases[] = {
        {Vector2f(110.0f, 190.0f), true},   {Vector2f(210.0f, 190.0f), false}, {Vector2f(110.0f, 290.0f), false},
        {Vector2f(209.9f, 289.9f), true},   {Vector2f(109.9f, 200.0f), false}, {Vector2f(150.0f, 189.9f), false},
        {Vector2f(160.0f, 240.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(texture.HitTest(c.point, window), c.hit);
    }
}

// ---- The GUI layer's pass ----

TEST_F(GUIElementTests, LayerDrawsByAscendingZ)
{
    // Probes are created out of order, so the draw order can only come from sorting by z.
    NewProbe("front", 1.0f);
    NewProbe("back", 0.0f);
    NewProbe("middle", 0.5f);
    NewGUICamera();
    RenderFrame();
    EXPECT_EQ(m_GUIDraws, (std::vector<std::string>{"back", "middle", "front"}));
}

TEST_F(GUIElementTests, LayerPassFiltersAndQueues)
{
    struct Case {
        const char* name;
        bool layerEnabled;
        bool cullElementLayer;
        bool toggleElement;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"drawn", true, false, false, {"probe"}},
        {"disabled layer draws nothing", false, false, false, {}},
        {"culled layer skipped", true, true, false, {}},
        {"disabled and enabled again within the frame", true, false, true, {"probe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_GUIDraws.clear();
        // Layer 9 lets the culling mask below clear exactly the probe's layer bit.
        ProbeGUIElement& probe = NewProbe("probe", 0.0f, 9);
        Camera& camera = NewGUICamera();
        camera.QueryComponent<GUILayer>()->SetEnabled(c.layerEnabled);
        if (c.cullElementLayer)
            camera.SetCullingMask(~(1u << 9));
        if (c.toggleElement) {
            probe.SetEnabled(false);
            probe.SetEnabled(true);
        }
        RenderFrame();
        EXPECT_EQ(m_GUIDraws, c.expected);
        if (!c.expected.empty()) {
            // A drawn element receives the camera's full 480 × 320 pixel rectangle.
            EXPECT_EQ(probe.lastCameraRect.width, 480.0f);
            EXPECT_EQ(probe.lastCameraRect.height, 320.0f);
        }
        // Culled elements still hit-test.
        EXPECT_TRUE(probe.HitTest(Vector2f(0.0f, 0.0f), Rectf(0.0f, 0.0f, 480.0f, 320.0f)));
        // Both objects are destroyed each round and the tracked list cleared, so teardown does not
        // destroy them a second time.
        DestroyObjectImmediately(&camera.GetGameObject());
        DestroyObjectImmediately(&probe.GetGameObject());
        m_GameObjects.clear();
    }
}

TEST_F(GUIElementTests, MembershipChangesWaitForTheNextPass)
{
    ProbeGUIElement& probe = NewProbe("probe", 0.0f);
    // A new element shows up in the next applied change set; toggled off-on-off it ends absent,
    // and an element created and destroyed before the pass never appears.
    EXPECT_EQ(GUILayer::ApplyElementChanges().count(probe.GetInstanceID()), 1u);
    probe.SetEnabled(false);
    probe.SetEnabled(true);
    probe.SetEnabled(false);
    EXPECT_EQ(GUILayer::ApplyElementChanges().count(probe.GetInstanceID()), 0u);
    const InstanceID other = NewProbe("other", 0.0f).GetInstanceID();
    DestroyObjectImmediately(m_GameObjects.back());
    m_GameObjects.pop_back();
    EXPECT_EQ(GUILayer::ApplyElementChanges().count(other), 0u);
}

// ---- Texture quads ----

TEST_F(GUIElementTests, EdgesSnapToPixels)
{
    struct Case {
        float value;
        float expected;
    };
    // The cases fix how halves and near-halves round on both signs of zero and at the right screen
    // edge.
    const Case cases[] = {{10.5f, 11.0f}, {10.49f, 10.0f}, {-0.5f, 0.0f}, {-1.5f, -2.0f},
                          {-1.2f, -1.0f}, {-0.7f, -1.0f}, {0.0f, 0.0f},  {479.5f, 480.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SnapGUITextureEdge(c.value), c.expected);
    }
}

TEST_F(GUIElementTests, QuadMeshesAndNineSliceGrids)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    GUITextureMesh mesh;
    BuildGUITextureMesh(Rectf(10.5f, 20.0f, 64.0f, 32.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f), GUITextureBorders{}, 64,
                        32, white, true, false, mesh);
    ASSERT_EQ(mesh.vertexCount, 4);
    ASSERT_EQ(mesh.indexCount, 6);
    // The left edge 10.5 snaps to 11 and the right edge 10.5 + 64 = 74.5 snaps to 75; the bottom
    // is 20 + 32 = 52.
    EXPECT_EQ(mesh.vertices[0].position.x, 11.0f);
    EXPECT_EQ(mesh.vertices[0].position.y, 52.0f);   // GUI y down: the bottom edge has the low v
    EXPECT_EQ(mesh.vertices[0].uv.y, 0.0f);
    EXPECT_EQ(mesh.vertices[3].position.x, 75.0f);
    EXPECT_EQ(mesh.vertices[3].position.y, 20.0f);
    EXPECT_EQ(mesh.vertices[3].uv.y, 1.0f);
    const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mesh.indices[i], quad[i]);

    struct Case {
        const char* name;
        bool yDown;
        float rows[4];
    };
    // Borders are left 8, right 4, top 2, bottom 6 in texture pixels, giving columns at 0, 8, 100
    // - 4 and 100.
    const GUITextureBorders borders{8, 4, 2, 6};
    // In the 10..40 rectangle, y down puts the bottom row at 40 and moves 6 up to 34; y up starts
    // at 10 and moves 6 up to 16.
    const Case cases[] = {
        {"gui, y down", true, {40.0f, 34.0f, 12.0f, 10.0f}},
        {"layer, y up", false, {10.0f, 16.0f, 38.0f, 40.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildGUITextureMesh(Rectf(0.0f, 10.0f, 100.0f, 30.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f), borders, 32, 16,
                            white, c.yDown, false, mesh);
        ASSERT_EQ(mesh.vertexCount, 16);
        // A 4 × 4 vertex grid makes nine quads, so 16 vertices and 9 × 6 = 54 indices.
        ASSERT_EQ(mesh.indexCount, 54);
        const float columns[4] = {0.0f, 8.0f, 96.0f, 100.0f};
        const float us[4] = {0.0f, 8.0f / 32.0f, 1.0f - 4.0f / 32.0f, 1.0f};
        const float vs[4] = {0.0f, 6.0f / 16.0f, 1.0f - 2.0f / 16.0f, 1.0f};
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const GUITextureVertex& vertex = mesh.vertices[row * 4 + column];
                EXPECT_EQ(vertex.position.x, columns[column]);
                EXPECT_EQ(vertex.position.y, c.rows[row]);
                EXPECT_FLOAT_EQ(vertex.uv.x, us[column]);
                EXPECT_FLOAT_EQ(vertex.uv.y, vs[row]);
            }
        }
        EXPECT_EQ(mesh.indices[6], 1);   // second quad starts at column 1
        EXPECT_EQ(mesh.indices[53], 15);
    }
    // The layer always draws the grid.
    BuildGUITextureMesh(Rectf(0.0f, 0.0f, 8.0f, 8.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f), GUITextureBorders{}, 8, 8,
                        white, false, true, mesh);
    EXPECT_EQ(mesh.vertexCount, 16);
}

TEST_F(GUIElementTests, ColoursConvertToBytes)
{
    // 0.5 × 255 = 127.5 rounds to 128, while 1.5 and -1 clamp to 255 and 0.
    EXPECT_EQ(ConvertColorToColor32(ColorRGBAf(0.5f, 1.5f, -1.0f, 1.0f)), ColorRGBA32(128, 255, 0, 255));
}

// ---- Bad arguments ----

TEST_F(GUIElementTests, NullTextureIsReported)
{
    Testing::ConsoleCapture console;
    // A null texture is reported on the console rather than drawn.
    DrawGUITexture(Rectf(0.0f, 0.0f, 4.0f, 4.0f), nullptr, Rectf(0.0f, 0.0f, 1.0f, 1.0f), GUITextureBorders{},
                   ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_NE(console.Text().find("DrawGUITexture: texture is null"), std::string::npos);
}

TEST_F(GUIElementTests, GUITextureWithoutTextureDrawsNothing)
{
    // A GUI texture component with no texture assigned renders through a full frame without
    // logging anything.
    NewGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    NewGUICamera();
    Testing::ConsoleCapture console;
    RenderFrame();
    EXPECT_EQ(console.Text(), "");
}

} // namespace
} // namespace Velto
