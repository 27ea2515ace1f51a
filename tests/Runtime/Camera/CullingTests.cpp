/*
 * Checks the culler against a brute-force six-plane reference, and then checks what follows a
 * cull. That covers visibility callbacks to renderers and to bounds-culled animations, nodes
 * shared between cameras, refreshes after movement, flushes, intermediate renderers and
 * allocation-free steady frames. The fixture registers one CullResults for the test's life and
 * drives passes through Pass, which ends the scene's previous frame before culling with the next
 * frame number. Each layer's offset is added to the far plane's distance for renderers on that
 * layer. An offset of zero leaves the far clip as it is, and a negative offset pulls it in.
 */
#include "AllocationCounter.h"
#include "RenderTestSupport.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Utilities/Intersection.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace Velto {
namespace {

using Testing::TestRenderer;

// Near and far clip distances for the test cameras; kFar is the baseline that layer offsets
// shorten.
constexpr float kNear = 0.3f;
constexpr float kFar = 150.0f;

class CullingTests : public Testing::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Culler::RegisterResults(m_Results);
        // Every layer starts with no far-plane offset, and tests set single entries before
        // culling.
        std::fill(std::begin(m_LayerOffsets), std::end(m_LayerOffsets), 0.0f);
    }
    void TearDown() override
    {
        // Unregistered before the scene is torn down, the reverse of SetUp's order.
        Culler::UnregisterResults(m_Results);
        SceneTest::TearDown();
    }

    // One pass: the scene's start-of-pass bookkeeping, then one cull.
    void Pass(const Matrix4x4f& worldToClip, uint32_t mask = ~0u)
    {
        // EndFrameVisibility receives the number of the pass just finished; only then does the
        // counter move on for the new cull, so the first cull runs with 1.
        GetTestScene().EndFrameVisibility(m_Frame);
        ++m_Frame;
        Culler::Cull(m_Results, Vector3f(0, 0, 0), worldToClip, mask, m_LayerOffsets, nullptr, m_Visible, false,
                     m_Frame);
    }
    std::set<BaseRenderer*> VisibleRenderers() const
    {
        // A set drops duplicates, so callers compare its size against m_Visible to catch a node
        // listed twice.
        std::set<BaseRenderer*> renderers;
        for (VisibleNode* node : m_Visible)
            renderers.insert(node->sceneNode->renderer);
        return renderers;
    }

    CullResults m_Results;
    std::vector<VisibleNode*> m_Visible;
    float m_LayerOffsets[kCullingLayerCount];
    int16_t m_Frame = 0;
};

// The same six-plane test over the scene's copies of the bounds.
std::set<BaseRenderer*> BruteForceVisible(const std::vector<TestRenderer*>& renderers, const Matrix4x4f& worldToClip,
                                          const float layerOffsets[kCullingLayerCount])
{
    Plane planes[kFrustumPlaneCount];
    // Extraction writes into planes. The far distance is kept aside because the loop overwrites
    // that plane for each renderer's layer: with layer 3's offset of 40 - 150 = -110, its far
    // distance becomes 150 - 110 = 40.
    const float farDistance = ExtractFrustumPlanes(worldToClip, planes).distance;
    std::set<BaseRenderer*> visible;
    for (TestRenderer* renderer : renderers) {
        const SceneNode& node = renderer->GetSceneNode();
        planes[kPlaneFar].distance = farDistance + layerOffsets[node.layer];
        if (IntersectAABBFrustum(node.worldBounds, planes))
            visible.insert(renderer);
    }
    return visible;
}

TEST_F(CullingTests, ATurningCameraMatchesABruteForceReferenceFrameByFrame)
{
    // Fixed seeds keep the scene identical from run to run. Heights are squeezed by 0.2 to within
    // ±24, and layers cycle through 0 to 3.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-120.0f, 120.0f);
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 1000; ++i) {
        TestRenderer& renderer = NewRenderer(Vector3f(coordinate(random), coordinate(random) * 0.2f, coordinate(random)),
                                             i % 4);
        renderers.push_back(&renderer);
    }
    UpdateQueuedRenderers();
    m_LayerOffsets[3] = 40.0f - kFar;   // layer 3 is cut off at 40 units

    std::vector<int> expectedVisible(renderers.size(), 0);
    std::vector<int> expectedInvisible(renderers.size(), 0);
    std::vector<char> seenLast(renderers.size(), 0), seenBefore(renderers.size(), 0);
    for (int frame = 0; frame < 48; ++frame) {
        SCOPED_TRACE(frame);
        // The camera turns 7.5 degrees a frame, so 48 frames make one full turn about the origin.
        const Matrix4x4f worldToClip = Testing::MakeWorldToClip(Vector3f(0, 0, 0), frame * 7.5f, kNear, kFar);
        Pass(worldToClip);
        const std::set<BaseRenderer*> reference = BruteForceVisible(renderers, worldToClip, m_LayerOffsets);
        ASSERT_EQ(VisibleRenderers(), reference);
        ASSERT_EQ(m_Visible.size(), reference.size()) << "no renderer twice";
        // A node made this pass is "visible"; one unseen for a whole pass is
        // released at the start of the next.
        for (size_t i = 0; i < renderers.size(); ++i) {
            // seenBefore and seenLast hold the two previous passes. A renderer seen in pass 5 and
            // missed in pass 6 counts as invisible on pass 7's iteration, while becoming visible
            // is counted on the pass that first sees it.
            const bool seen = reference.count(renderers[i]) != 0;
            expectedVisible[i] += seen && !seenLast[i] ? 1 : 0;
            expectedInvisible[i] += seenBefore[i] && !seenLast[i] ? 1 : 0;
            seenBefore[i] = seenLast[i];
            seenLast[i] = seen;
        }
    }
    for (size_t i = 0; i < renderers.size(); ++i) {
        ASSERT_EQ(renderers[i]->becameVisible, expectedVisible[i]) << i;
        ASSERT_EQ(renderers[i]->becameInvisible, expectedInvisible[i]) << i;
    }
}

TEST_F(CullingTests, ALayerCullDistanceCutsOffItsLayerOnly)
{
    TestRenderer& nearOnLayer5 = NewRenderer(Vector3f(0, 0, -40), 5);
    TestRenderer& farOnLayer5 = NewRenderer(Vector3f(0, 0, -60), 5);
    TestRenderer& farOnLayer0 = NewRenderer(Vector3f(0, 0, -60), 0);
    UpdateQueuedRenderers();
    // Layer 5's far plane moves from 1000 to 50, between the quads at 40 and 60, while layer 0
    // keeps the full 1000.
    m_LayerOffsets[5] = 50.0f - 1000.0f;
    Pass(Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, 1000.0f));
    EXPECT_EQ(VisibleRenderers(), (std::set<BaseRenderer*>{&nearOnLayer5, &farOnLayer0}));
    (void)farOnLayer5;
}

TEST_F(CullingTests, AnEmptyMaskSeesNothing)
{
    NewRenderer(Vector3f(0, 0, -10));
    UpdateQueuedRenderers();
    // Mask 0 excludes every layer. The renderer is on layer 0, which the mask 1u << 1 also leaves
    // out.
    Pass(Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar), 0);
    EXPECT_TRUE(m_Visible.empty());
    Pass(Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar), 1u << 1);
    EXPECT_TRUE(m_Visible.empty()) << "layer 0 not in the mask";
}

TEST_F(CullingTests, TwoCamerasShareOneVisibleNode)
{
    TestRenderer& renderer = NewRenderer(Vector3f(0, 0, -10));
    UpdateQueuedRenderers();
    CullResults second;
    Culler::RegisterResults(second);
    std::vector<VisibleNode*> secondVisible;
    const Matrix4x4f worldToClip = Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar);
    Pass(worldToClip);
    // This uses the same frame number as the first camera's pass, so both lists get the one node
    // and the renderer hears visible just once.
    Culler::Cull(second, Vector3f(0, 0, 0), worldToClip, ~0u, m_LayerOffsets, nullptr, secondVisible, false, m_Frame);
    ASSERT_EQ(m_Visible.size(), 1u);
    ASSERT_EQ(secondVisible.size(), 1u);
    EXPECT_EQ(m_Visible[0], secondVisible[0]);
    EXPECT_EQ(renderer.becameVisible, 1);
    Culler::UnregisterResults(second);
}

TEST_F(CullingTests, ADisabledVisibleRendererHearsInvisibleOnce)
{
    TestRenderer& renderer = NewRenderer(Vector3f(0, 0, -10));
    UpdateQueuedRenderers();
    const Matrix4x4f worldToClip = Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar);
    Pass(worldToClip);
    ASSERT_TRUE(renderer.HasVisibleNode());
    // Disabling reports invisibility and frees the node at once, not at the next pass.
    renderer.SetEnabled(false);
    EXPECT_EQ(renderer.becameInvisible, 1);
    EXPECT_FALSE(renderer.HasVisibleNode());
    // A later end of frame finds no node left, so there is no second callback.
    GetTestScene().EndFrameVisibility(m_Frame + 5);
    EXPECT_EQ(renderer.becameInvisible, 1);
}

TEST_F(CullingTests, MovingAVisibleRendererRefreshesItsTransformInfoAtTheNextCull)
{
    TestRenderer& renderer = NewRenderer(Vector3f(0, 0, -10));
    UpdateQueuedRenderers();
    const Matrix4x4f worldToClip = Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar);
    Pass(worldToClip);
    ASSERT_EQ(m_Visible.size(), 1u);
    EXPECT_EQ(GetMatrixTranslation(m_Visible[0]->matrix), Vector3f(0, 0, -10));
    // Moving the transform only flags the node. Its matrix stays stale until the next cull
    // refreshes it and clears the flag.
    renderer.GetTransformPtr()->SetLocalPosition(Vector3f(1, 0, -12));
    EXPECT_NE(m_Visible[0]->flags & kVisibleNodeOutOfDate, 0);
    Pass(worldToClip);
    ASSERT_EQ(m_Visible.size(), 1u);
    EXPECT_EQ(GetMatrixTranslation(m_Visible[0]->matrix), Vector3f(1, 0, -12));
    EXPECT_EQ(m_Visible[0]->flags & kVisibleNodeOutOfDate, 0);
}

TEST_F(CullingTests, RecursiveCullingOfOneCameraIsRefused)
{
    NewRenderer(Vector3f(0, 0, -10));
    UpdateQueuedRenderers();
    // This marks the results as mid-cull, so the nested Cull below is refused with an error, adds
    // nothing and leaves the in-progress count at 0. The flag is cleared again before TearDown.
    m_Results.culling = true;
    Testing::ConsoleCapture capture;
    std::vector<VisibleNode*> inner;
    Culler::Cull(m_Results, Vector3f(0, 0, 0), Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar), ~0u,
                 m_LayerOffsets, nullptr, inner, false, 1);
    EXPECT_TRUE(capture.Contains("Recursive culling with the same camera is not possible"));
    EXPECT_TRUE(inner.empty());
    EXPECT_EQ(Culler::GetRenderingInProgressCount(), 0);
    m_Results.culling = false;
}

TEST_F(CullingTests, FlushReleasesEveryNodeAndWarnsWhileRendering)
{
    TestRenderer& renderer = NewRenderer(Vector3f(0, 0, -10));
    UpdateQueuedRenderers();
    Pass(Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar));
    ASSERT_EQ(m_Visible.size(), 1u);
    {
        Testing::ConsoleCapture capture;
        // Flushing while rendering is marked in progress logs the warning but still releases the
        // nodes.
        Culler::SetRenderingInProgress(true);
        Culler::Flush();
        Culler::SetRenderingInProgress(false);
        EXPECT_TRUE(capture.Contains("Flushing Culler but we havent completed rendering. Are you setting "
                                     "material.shader inside of a Render call?"));
    }
    EXPECT_TRUE(m_Visible.empty());
    EXPECT_FALSE(renderer.HasVisibleNode());
    EXPECT_EQ(renderer.becameInvisible, 1);
    // Outside rendering a flush stays silent, even with nothing left to release.
    Testing::ConsoleCapture quiet;
    Culler::Flush();
    EXPECT_FALSE(quiet.Contains("Flushing Culler"));
}

TEST_F(CullingTests, IntermediateRenderersAreCulledAndClearedEachFrame)
{
    Matrix4x4f inFront;
    inFront.SetTranslate(Vector3f(0, 0, -10));
    Matrix4x4f behind;
    behind.SetTranslate(Vector3f(0, 0, 10));
    IntermediateRendererList& list = GetTestScene().GetIntermediateRenderers();
    // A null entry sits between the two renderers and is skipped. The renderer at z +10 lies
    // behind the camera, which looks down -z, so only list[0] is visible.
    list.push_back(IntermediateRenderer::Create(inFront, nullptr, PPtr<Material>(), 0));
    list.push_back(nullptr);
    list.push_back(IntermediateRenderer::Create(behind, nullptr, PPtr<Material>(), 0));
    Pass(Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar));
    ASSERT_EQ(m_Visible.size(), 1u);
    EXPECT_EQ(m_Visible[0]->sceneNode->renderer, list[0]);
    // Clearing empties the list for the next frame.
    GetTestScene().ClearIntermediateRenderers();
    EXPECT_TRUE(list.empty());
}

TEST_F(CullingTests, TheBoxTestIsConservativeNearFrustumCorners)
{
    // A box just beyond the right plane where it lies within the far plane,
    // and beyond the far plane where it lies within the right plane: outside
    // the frustum, yet on the inner side of each plane taken alone, so the
    // six-plane test keeps it.
    const Matrix4x4f worldToClip = Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar);
    Plane planes[kFrustumPlaneCount];
    ExtractFrustumPlanes(worldToClip, planes);
    // The frustum's half width at the far plane is 150 * tan(30°) * 1.5 ≈ 129.9. The box spans x
    // 130.9 to 131.9 and z -170 to -149.5. Its near face is inside the far plane but outside the
    // right plane, while its far corner is inside the right plane but beyond the far one.
    const float halfWidthAtFar = kFar * std::tan(30.0f * 3.1415927f / 180.0f) * 1.5f;
    TestRenderer& corner = NewRenderer(Vector3f(halfWidthAtFar + 1.5f, 0.0f, -(kFar - 0.5f + 170.0f) * 0.5f));
    corner.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, (170.0f - kFar + 0.5f) * 0.5f));
    UpdateQueuedRenderers();
    const AABB& bounds = corner.GetSceneNode().worldBounds;
    // Its nearest edge at the far plane's depth is outside the right plane.
    EXPECT_LT(planes[kPlaneRight].GetDistanceToPoint(Vector3f(bounds.GetMin().x, 0.0f, -kFar)), 0.0f);
    Pass(worldToClip);
    // Culling keeps the box, as the six-plane test does, even though it lies outside the true
    // frustum.
    EXPECT_EQ(VisibleRenderers(), (std::set<BaseRenderer*>{&corner}));
}

// An animation that culls by bounds, as the scene sees it.
struct TestCulledAnimation : CulledAnimation {
    // Always on layer 0, with fixed bounds at z -10 that the front camera sees and the back
    // camera, turned 180 degrees, does not; each callback is recorded in order.
    int GetCullingLayer() const override { return 0; }
    AABB GetCullingWorldBounds() const override { return bounds; }
    void SetVisibleByCulling(bool visible) override { calls.push_back(visible); }
    AABB bounds{Vector3f(0, 0, -10), Vector3f(1, 1, 1)};
    std::vector<bool> calls;
};

TEST_F(CullingTests, AnimationsCulledByBoundsHearWhenNoCameraSawThem)
{
    TestCulledAnimation animation;
    GetTestScene().AddAnimation(animation);
    const Matrix4x4f front = Testing::MakeWorldToClip(Vector3f(0, 0, 0), 0.0f, kNear, kFar);
    const Matrix4x4f back = Testing::MakeWorldToClip(Vector3f(0, 0, 0), 180.0f, kNear, kFar);
    // The first pass starts with "not seen in the previous pass".
    Pass(front);
    // The false comes from the start of the pass and the true from the front camera seeing the
    // bounds.
    EXPECT_EQ(animation.calls, (std::vector<bool>{false, true}));
    std::vector<VisibleNode*> secondCamera;
    CullResults second;
    Culler::RegisterResults(second);
    // A second camera in the same frame sees the bounds again but adds no call.
    Culler::Cull(second, Vector3f(0, 0, 0), front, ~0u, m_LayerOffsets, nullptr, secondCamera, false, m_Frame);
    Culler::UnregisterResults(second);
    EXPECT_EQ(animation.calls, (std::vector<bool>{false, true})) << "one call per pass";
    Pass(front);
    EXPECT_EQ(animation.calls, (std::vector<bool>{false, true, true}));
    // The first pass that misses the animation adds nothing; the false arrives at the start of the
    // following pass.
    Pass(back);
    EXPECT_EQ(animation.calls, (std::vector<bool>{false, true, true}));
    Pass(back);
    EXPECT_EQ(animation.calls, (std::vector<bool>{false, true, true, false}));
    // Removes the local animation from the scene's list before the test ends.
    animation.cullingNode.Unlink();
}

TEST(IntermediateRendererListTests, ClearingKeepsTheEntriesBeforeTheFirstIndex)
{
    struct ClearCase {
        const char* name;
        size_t count;
        size_t firstIndex;
        size_t remaining;
    };
    // A first index past the end grows the list: clearing two entries from index 4 leaves four,
    // the last two null.
    const ClearCase cases[] = {
        {"empty from 0", 0, 0, 0},
        {"five from 2", 5, 2, 2},
        {"two from 4 pads with null entries", 2, 4, 4},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        IntermediateRendererList list;
        for (size_t i = 0; i < c.count; ++i)
            list.push_back(IntermediateRenderer::Create(Matrix4x4f::identity, nullptr, PPtr<Material>(), 0));
        const IntermediateRendererList before = list;
        ClearIntermediateRendererList(list, c.firstIndex);
        ASSERT_EQ(list.size(), c.remaining);
        for (size_t i = 0; i < c.remaining; ++i)
            EXPECT_EQ(list[i], i < c.count ? before[i] : nullptr);
        // Clears down to zero so each case ends with an empty list.
        ClearIntermediateRendererList(list, 0);
    }
}

TEST_F(CullingTests, ASteadyCullingFrameAllocatesNothing)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (int i = 0; i < 1000; ++i)
        NewRenderer(Vector3f(coordinate(random), 0.0f, coordinate(random)), i % 3);
    UpdateQueuedRenderers();
    // One whole turn fills the pools and the lists; the second turn reuses them.
    long allocations = -1;
    for (int turn = 0; turn < 2; ++turn) {
        Testing::AllocationCounter counter;
        for (int frame = 0; frame < 24; ++frame)
            Pass(Testing::MakeWorldToClip(Vector3f(0, 0, 0), frame * 15.0f, kNear, kFar));
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    // Guards against a pass that saw nothing and so had nothing to allocate.
    EXPECT_FALSE(m_Visible.empty());
}

} // namespace
} // namespace Velto
