// Trail renderers: the strip builder's widths, colours and bounds, point
// recording and expiry by game time, visibility and autodestruct, the point
// cap and bad values from files, and the draw through the dynamic strip.
#include "Runtime/Camera/TrailRenderer.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/BoundsMinMax.h"
#include "Support/ParticleServicesTestSupport.h"
#include "CameraSpaceDrawTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Velto {
namespace {

using testing::ElementsAre;

// Allocates two vertices per point, then shrinks to the count BuildTrailStripVertices returns,
// which is zero for two points or fewer. Bounds are only grown when a pointer is given, and
// colours default to a plain TrailGradient.
std::vector<CameraSpaceVertex> Strip(const std::vector<Vector3f>& points, float startWidth, float endWidth,
    BoundsMinMax* bounds = nullptr, const TrailGradient& colors = TrailGradient())
{
    std::vector<CameraSpaceVertex> vertices(points.size() * 2);
    TrailStripParams params;
    params.vertices = vertices.data();
    params.bounds = bounds;
    params.colors = colors.m_Color;
    params.startWidth = startWidth;
    params.endWidth = endWidth;
    vertices.resize(BuildTrailStripVertices(params, points.data(), static_cast<uint32_t>(points.size())));
    return vertices;
}

// ---- Strip builder ----

TEST(TrailStripTests, WidthsBlendFromHeadToTailAcrossTheDirection)
{
    // Points along +x at depth -10: the ribbon opens along y.
    const std::vector<CameraSpaceVertex> v =
        Strip({Vector3f(0, 0, -10), Vector3f(1, 0, -10), Vector3f(2, 0, -10)}, 1.0f, 0.0f);
    // Three points give three vertex pairs: a pair's first vertex has v 1 and its second v 0. u
    // runs 0, 0.5, 1 by point index.
    ASSERT_EQ(v.size(), 6u);
    struct Case {
        size_t point;
        float halfWidth;
        float t;
    };
    const Case cases[] = {{0, 0.5f, 0.0f}, {1, 0.25f, 0.5f}, {2, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        const CameraSpaceVertex& a = v[c.point * 2];
        const CameraSpaceVertex& b = v[c.point * 2 + 1];
        // The ribbon's full width at a point is blended from start 1 to end 0 by u, so 0.25 either
        // side at the middle point.
        EXPECT_NEAR(std::fabs(a.position.y - b.position.y), 2.0f * c.halfWidth, 1e-5f);
        EXPECT_NEAR(a.position.x, static_cast<float>(c.point), 1e-5f);
        EXPECT_FLOAT_EQ(a.position.z, -10.0f);
        EXPECT_FLOAT_EQ(a.uv.x, c.t);
        EXPECT_FLOAT_EQ(a.uv.y, 1.0f);
        EXPECT_FLOAT_EQ(b.uv.y, 0.0f);
    }
}

// The default gradient keeps the head opaque white and fades the last vertex to alpha 0, even with
// equal widths.
TEST(TrailStripTests, DefaultColoursFadeToAZeroAlphaTail)
{
    const std::vector<CameraSpaceVertex> v =
        Strip({Vector3f(0, 0, -5), Vector3f(1, 0, -5), Vector3f(2, 0, -5), Vector3f(3, 0, -5)}, 1.0f, 1.0f);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 255, 255, 255)) << "head: m_Color[0]";
    EXPECT_EQ(v[7].color, ColorRGBA32(255, 255, 255, 0)) << "tail: alpha 0";
}

TEST(TrailStripTests, GradientSamplesBlendNeighbours)
{
    TrailGradient gradient;
    gradient.m_Color[1] = ColorRGBA32(0, 0, 0, 0);
    gradient.m_Color[2] = ColorRGBA32(200, 100, 50, 255);
    // The bits above 16 pick the gradient entry, and bits 8 to 15 blend toward the next one. Here
    // 128/256 of the way from entry 1 (all zero) to entry 2 halves (200, 100, 50, 255), with alpha
    // 127.5 coming out as 127.
    EXPECT_EQ(SampleColorGradient(gradient.m_Color, 1u << 16), ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(SampleColorGradient(gradient.m_Color, (1u << 16) | (128u << 8)), ColorRGBA32(100, 50, 25, 127));
}

TEST(TrailStripTests, TwoPointsOrFewerBuildNothing)
{
    for (size_t count : {0u, 1u, 2u}) {
        std::vector<Vector3f> points(count, Vector3f(1, 2, 3));
        EXPECT_TRUE(Strip(points, 1.0f, 1.0f).empty()) << count << " points";
    }
}

// The bounds grow to the world points themselves, without the ribbon width: min (-1, 0, 0) and max
// (4, 2, 6) from the three points.
TEST(TrailStripTests, BoundsHoldTheWorldPoints)
{
    BoundsMinMax bounds;
    bounds.Init();
    Strip({Vector3f(0, 0, 0), Vector3f(4, 2, 0), Vector3f(-1, 0, 6)}, 1.0f, 1.0f, &bounds);
    EXPECT_EQ(bounds.m_Min, Vector3f(-1, 0, 0));
    EXPECT_EQ(bounds.m_Max, Vector3f(4, 2, 6));
}

// ---- Renderer on a game object ----

class TrailRendererTest : public Testing::CameraSpaceDrawTest {
protected:
    // Installs the fixture's TimeManager in its manager slot so the renderer reads the test's game
    // time. s_Destroyed is static and outlives a test, so it is cleared here.
    void SetUp() override
    {
        CameraSpaceDrawTest::SetUp();
        SetManagerByIndex(kTimeManagerSlot, m_Time.Get());
        GameObject& object = NewObject("trail", Vector3f(0, 0, 10), {"TrailRenderer"});
        m_Object = &object;
        m_Trail = object.QueryComponent<TrailRenderer>();
        m_Trail->SetMinVertexDistance(0.5f);
        m_Channels.Bind(kVertexChannelPosition, kVertexTargetPosition);
        s_Destroyed.clear();
    }
    // The slot is cleared so it does not keep the fixture's TimeManager, which is destroyed with
    // the fixture.
    void TearDown() override
    {
        CameraSpaceDrawTest::TearDown();
        SetManagerByIndex(kTimeManagerSlot, nullptr);
    }

    // Moves the object, sets the game time and runs one registration pass.
    void Frame(const Vector3f& position, double time)
    {
        m_Object->GetTransformPtr()->SetLocalPosition(position);
        m_Time->SetTime(time);
        UpdateQueuedRenderers();
    }

    // A pass without moving the object.
    void Tick(double time)
    {
        m_Time->SetTime(time);
        UpdateQueuedRenderers();
    }

    // Static so the captureless destroy callback below can record into it.
    static inline std::vector<GameObject*> s_Destroyed;
    Testing::ScopedObject<TimeManager> m_Time = Testing::ScopedObject<TimeManager>::Create();
    // The destroy hook only records the object and does not destroy it. m_Services is declared
    // before m_InstalledServices, so it exists when the latter installs it for the fixture's
    // lifetime.
    Testing::RecordingParticleSystemServices m_Services{
        [](GameObject& gameObject, float) { s_Destroyed.push_back(&gameObject); }};
    Testing::ScopedParticleSystemServices m_InstalledServices{m_Services};
    GameObject* m_Object = nullptr;
    TrailRenderer* m_Trail = nullptr;
    ChannelAssigns m_Channels;
};

TEST_F(TrailRendererTest, PointsAreRecordedOnlyBeyondTheMinimumDistance)
{
    Frame(Vector3f(0, 0, 10), 0.0);
    Frame(Vector3f(0.5f, 0, 10), 0.1);   // exactly the minimum: no point
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u);
    Frame(Vector3f(0.51f, 0, 10), 0.2);
    ASSERT_EQ(m_Trail->GetPoints().size(), 2u);
    EXPECT_EQ(m_Trail->GetPoints().front(), Vector3f(0.51f, 0, 10)) << "newest first";
    EXPECT_FLOAT_EQ(m_Trail->GetPointTimes().front(), 0.2f);
}

// A trail needs three points to be visible. With a lifetime of 1 s, the points from 0.1 and 0.2 s
// are both gone by 5 s.
TEST_F(TrailRendererTest, VisibleFromThreePointsAndPointsExpireByGameTime)
{
    m_Trail->SetTime(1.0f);
    Frame(Vector3f(0, 0, 10), 0.0);
    Frame(Vector3f(1, 0, 10), 0.1);
    EXPECT_FALSE(m_Trail->GetVisibleFlag()) << "two points";
    Frame(Vector3f(2, 0, 10), 0.2);
    EXPECT_TRUE(m_Trail->GetVisibleFlag());
    EXPECT_TRUE(m_Trail->IsInScene());
    // The object stops; at 1.05 s the first point (0 + 1 < 1.05) has expired.
    Tick(1.05);
    EXPECT_EQ(m_Trail->GetPoints().size(), 2u);
    EXPECT_FALSE(m_Trail->GetVisibleFlag());
    Tick(5.0);
    EXPECT_TRUE(m_Trail->GetPoints().empty());
}

// The point from 0.0 s has expired by 3.0 s, so only one point exists and nothing is destroyed.
// Three points by 3.2 s make the trail visible and its state 2, and destruction waits until they
// have all expired at 10 s.
TEST_F(TrailRendererTest, AutodestructAfterHavingBeenVisible)
{
    m_Trail->SetTime(1.0f);
    m_Trail->SetAutodestruct(true);
    Frame(Vector3f(0, 0, 10), 0.0);
    Frame(Vector3f(2, 0, 10), 3.0);   // never visible: the first point expired
    EXPECT_TRUE(s_Destroyed.empty());
    Frame(Vector3f(3, 0, 10), 3.1);
    Frame(Vector3f(4, 0, 10), 3.2);
    EXPECT_EQ(m_Trail->GetAutodestructState(), 2);
    EXPECT_TRUE(s_Destroyed.empty());
    Tick(10.0);
    EXPECT_THAT(s_Destroyed, ElementsAre(m_Object));
}

// Four points give one strip chunk of 8 vertices and 6 triangles. The view matrix must come back
// bit for bit after Render.
TEST_F(TrailRendererTest, OneStripChunkInCameraSpaceWithTheViewRestored)
{
    for (int i = 0; i < 4; ++i)
        Frame(Vector3f(static_cast<float>(i), 0, 10), 0.1 * i);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -1));
    m_Device->SetViewMatrix(view);
    m_Device->GetLog().clear();
    m_Trail->Render(0, m_Channels);
    EXPECT_THAT(Chunks(), ElementsAre("DrawChunk(mask=13, vertices=8, indices=0, primitive=1, triangles=6)"));
    EXPECT_EQ(std::memcmp(&m_Device->GetViewMatrix(), &view, sizeof(view)), 0);
    const std::vector<CameraSpaceVertex> v = LastVertices();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[7].color.a, 0) << "the tail fades out";
    // Widths 1 and 1: the stored bounds grow by 1 on every axis.
    AABB bounds;
    m_Trail->GetWorldAABB(bounds);
    // The points span x 0 to 3, a half extent of 1.5, and y only at 0, so the widths add 1 to
    // each.
    EXPECT_NEAR(bounds.m_Extent.x, 1.5f + 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.y, 1.0f, 1e-5f);
}

// With a lifetime of 0, the point from 0.0 s has expired by 1.0 s, leaving only the newest.
TEST_F(TrailRendererTest, NaNSettingsCountAsZeroAndThePointListIsCapped)
{
    // NaN m_Time counts as 0: points older than now expire.
    m_Trail->SetTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_Trail->GetTime(), 0.0f);
    m_Trail->SetMinVertexDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_Trail->GetMinVertexDistance(), 0.0f);
    Frame(Vector3f(0, 0, 10), 0.0);
    Frame(Vector3f(1, 0, 10), 1.0);
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u);

    // A long-lived trail moving every frame: the list stays capped.
    m_Trail->SetTime(1e9f);
    m_Trail->SetMinVertexDistance(0.0f);
    // Each step moves the object 1 mm and advances the clock 1 ms with a minimum distance of 0, so
    // every frame adds a point. The huge lifetime keeps them all from expiring.
    for (uint32_t i = 0; i < TrailRenderer::kMaxPoints + 10; ++i) {
        m_Object->GetTransformPtr()->SetLocalPosition(Vector3f(static_cast<float>(i) * 1e-3f, 0, 10));
        m_Time->SetTime(2.0 + i * 1e-3);
        UpdateQueuedRenderers();
    }
    EXPECT_EQ(m_Trail->GetPoints().size(), TrailRenderer::kMaxPoints);
    EXPECT_EQ(m_Trail->GetPointTimes().size(), TrailRenderer::kMaxPoints);
    m_Device->GetLog().clear();
    m_Trail->Render(0, m_Channels);
    // Two vertices per point and a strip of n vertices gives n - 2 triangles, as with 8 and 6
    // above.
    EXPECT_THAT(Chunks(), ElementsAre("DrawChunk(mask=13, vertices=65520, indices=0, primitive=1, triangles=65518)"));
}

// ResetToDefaults restores the lifetime (5) and the minimum distance (0.1) but keeps the start and
// end widths and the autodestruct flag.
TEST_F(TrailRendererTest, ResetKeepsWidthsAndAutodestruct)
{
    m_Trail->SetStartWidth(0.3f);
    m_Trail->SetEndWidth(0.0f);
    m_Trail->SetAutodestruct(true);
    m_Trail->SetTime(2.0f);
    m_Trail->ResetToDefaults();
    EXPECT_EQ(m_Trail->GetTime(), 5.0f);
    EXPECT_EQ(m_Trail->GetMinVertexDistance(), 0.1f);
    EXPECT_EQ(m_Trail->GetStartWidth(), 0.3f);
    EXPECT_EQ(m_Trail->GetEndWidth(), 0.0f);
    EXPECT_TRUE(m_Trail->GetAutodestruct());
}

} // namespace
} // namespace Velto
