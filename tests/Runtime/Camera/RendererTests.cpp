/*
 * Exercises renderers in a test scene through the SceneTest fixture. Enabling queues a renderer,
 * and it joins the scene only at UpdateQueuedRenderers. Disabling, hiding it with the visible flag
 * or deactivating its game object takes it out at once. Moves and layer changes reach the scene
 * node directly while it is in the scene, and are applied when a disabled renderer joins again.
 * The remaining tests cover how the lightmap index is kept in a byte, subset indices against the
 * material count, the hidden transform used for static batching, and occlusion area defaults.
 */
#include "RenderTestSupport.h"

#include "Runtime/Camera/OcclusionArea.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using Testing::TestRenderer;

// The fixture adds nothing; NewRenderer, UpdateQueuedRenderers, GetTestScene and the hidden
// transform helpers come from SceneTest.
class RendererTests : public Testing::SceneTest {};

TEST_F(RendererTests, JoinsTheSceneAtTheNextUpdateAndLeavesAtOnce)
{
    TestRenderer& renderer = NewRenderer(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(renderer.IsQueuedForUpdate());
    EXPECT_FALSE(renderer.IsInScene());
    UpdateQueuedRenderers();
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsQueuedForUpdate());
    // The node's world bounds center is the position passed to NewRenderer, read when the renderer
    // joins.
    EXPECT_EQ(renderer.GetSceneNode().worldBounds.m_Center, Vector3f(1.0f, 2.0f, 3.0f));

    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene()) << "removal is immediate";
    // The scene's own count drops to zero too, not only the renderer's flag.
    EXPECT_EQ(GetTestScene().CountRenderers(), 0u);
}

TEST_F(RendererTests, DisablingAndEnablingInOneFrameNeverAddsTwice)
{
    TestRenderer& renderer = NewRenderer(Vector3f(0.0f, 0.0f, 0.0f));
    UpdateQueuedRenderers();
    // Each step, then whether the renderer is in the scene and queued.
    struct Step {
        const char* name;
        bool enable;
        bool update;
        bool inScene;
        bool queued;
    };
    // Once disabled, enabling queues the renderer but does not add it. Disabling again while it is
    // queued leaves it queued. Only the update adds it. Enabling a renderer already in the scene
    // queues nothing.
    const Step steps[] = {
        {"disable", false, false, false, false},
        {"enable in the same frame", true, false, false, true},
        {"disable again: stays queued, harmless", false, false, false, true},
        {"enable again", true, false, false, true},
        {"next update", true, true, true, false},
        {"enable twice", true, false, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        renderer.SetEnabled(step.enable);
        if (step.update)
            UpdateQueuedRenderers();
        EXPECT_EQ(renderer.IsInScene(), step.inScene);
        EXPECT_EQ(renderer.IsQueuedForUpdate(), step.queued);
    }
    // Exactly one renderer after all steps shows that the repeated enables in one frame never
    // added a duplicate.
    EXPECT_EQ(GetTestScene().CountRenderers(), 1u);
}

TEST_F(RendererTests, InactiveGameObjectsAndHiddenRenderersStayOut)
{
    TestRenderer& renderer = NewRenderer(Vector3f(0.0f, 0.0f, 0.0f));
    // Hidden before the first update, so the flush leaves it out even though it was queued.
    renderer.SetVisibleFlag(false);
    UpdateQueuedRenderers();
    EXPECT_FALSE(renderer.IsInScene());
    renderer.SetVisibleFlag(true);
    UpdateQueuedRenderers();
    EXPECT_TRUE(renderer.IsInScene());
    renderer.GetGameObject().Deactivate(kSetInactive);
    EXPECT_FALSE(renderer.IsInScene());
    // Deactivation also drops it from the queue, so a later update will not bring it back.
    EXPECT_FALSE(renderer.IsQueuedForUpdate());
}

TEST_F(RendererTests, MovesAndLayerChangesReachTheSceneOrWaitAsDirtyFlags)
{
    TestRenderer& renderer = NewRenderer(Vector3f(0.0f, 0.0f, 0.0f));
    // Moved while queued: the bounds are read when it joins.
    renderer.GetTransformPtr()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    UpdateQueuedRenderers();
    // It was moved while still queued, and the scene uses the position at join time, (5, 0, 0),
    // not the one it was created at.
    EXPECT_EQ(renderer.GetSceneNode().worldBounds.m_Center, Vector3f(5.0f, 0.0f, 0.0f));
    // In the scene: at once.
    renderer.GetTransformPtr()->SetLocalPosition(Vector3f(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(renderer.GetSceneNode().worldBounds.m_Center, Vector3f(6.0f, 0.0f, 0.0f));
    renderer.GetGameObject().SetLayer(7);
    EXPECT_EQ(renderer.GetSceneNode().layer, 7);
    // Disabled: remembered and honoured when it joins again.
    renderer.SetEnabled(false);
    renderer.GetTransformPtr()->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
    renderer.GetGameObject().SetLayer(3);
    renderer.SetEnabled(true);
    UpdateQueuedRenderers();
    EXPECT_EQ(renderer.GetSceneNode().worldBounds.m_Center, Vector3f(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(renderer.GetSceneNode().layer, 3);
}

TEST_F(RendererTests, LightmapIndexIsStoredAsAByte)
{
    struct LightmapCase {
        int set;
        int get;
        bool lightmapped;
        bool logs;
    };
    // Each case gives the value set, the value read back, IsLightmapped and whether the range
    // message is logged. 0 to 253 are lightmapped. 254 is kept but not lightmapped. -1 and 255
    // both read back as -1. 256 and -2 log the message and also read back as -1.
    const LightmapCase cases[] = {
        {0, 0, true, false},    {253, 253, true, false}, {254, 254, false, false},
        {-1, -1, false, false}, {255, -1, false, false}, {256, -1, false, true},
        {-2, -1, false, true},
    };
    TestRenderer& renderer = NewRenderer(Vector3f(0.0f, 0.0f, 0.0f));
    for (const LightmapCase& c : cases) {
        SCOPED_TRACE(c.set);
        // A fresh capture per case, so the message check sees only this SetLightmapIndex call.
        Testing::ConsoleCapture capture;
        renderer.SetLightmapIndex(c.set);
        EXPECT_EQ(renderer.GetLightmapIndex(), c.get);
        EXPECT_EQ(renderer.IsLightmapped(), c.lightmapped);
        EXPECT_EQ(capture.Contains("Lightmap index must be less than 256"), c.logs);
    }
    // The level switch reads and writes the byte.
    renderer.SetLightmapIndex(3);
    EXPECT_EQ(renderer.GetLightmapIndexByte(), 3);
    renderer.SetLightmapIndex(255);
    // The raw byte keeps 255 even though GetLightmapIndex reports it as -1.
    EXPECT_EQ(renderer.GetLightmapIndexByte(), 255);
}

TEST_F(RendererTests, SubsetIndicesFollowTheMaterialCount)
{
    TestRenderer& renderer = NewRenderer(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(renderer.GetMaterialCount(), 1) << "one slot after the component is produced";
    renderer.SetMaterialCount(3);
    // Raising the count does not create entries in an empty list, and GetSubsetIndex then answers
    // with the slot index itself.
    EXPECT_TRUE(renderer.GetSubsetIndices().empty()) << "an empty list stays empty";
    EXPECT_EQ(renderer.GetSubsetIndex(2), 2);

    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndices({3});
    renderer.SetMaterialCount(3);
    // Growing from 1 to 3 keeps the existing entry 3 and fills slots 1 and 2 with their own
    // indices.
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_EQ(renderer.GetSubsetIndex(0), 3);
}

TEST_F(RendererTests, AStaticallyBatchedRendererWithoutRootUsesTheHiddenTransform)
{
    CreateHiddenTransform();
    Transform* hidden = GetHiddenTransform();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    TestRenderer& renderer = NewRenderer(Vector3f(4.0f, 0.0f, 0.0f));
    // Without subset indices, the matrix comes from the renderer's own transform.
    EXPECT_EQ(renderer.GetMatrixSourceTransform(), renderer.GetTransformPtr());
    renderer.SetSubsetIndices({0});
    // Subset indices mark it as statically batched, and with no static batch root the hidden
    // transform at the origin supplies the matrix instead.
    EXPECT_EQ(renderer.GetMatrixSourceTransform(), hidden);
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    // The renderer was created at (4, 0, 0), yet its world bounds center is the origin because the
    // hidden transform's matrix is used.
    EXPECT_EQ(bounds.m_Center, Vector3f(0.0f, 0.0f, 0.0f)) << "drawn with the identity matrix";
    DestroyHiddenTransform();
    EXPECT_EQ(GetHiddenTransform(), nullptr);
}

TEST_F(RendererTests, ANewOcclusionAreaHasTheDefaults)
{
    Testing::ScopedObject<OcclusionArea> area = Testing::ScopedObject<OcclusionArea>::Create();
    // These defaults (size 1, center 0, both volumes, resolution 0) are also the state whose
    // written size the serialization test compares against.
    area->ResetToDefaults();
    EXPECT_EQ(area->GetSize(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(area->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(area->IsViewVolume());
    EXPECT_TRUE(area->IsTargetVolume());
    EXPECT_EQ(area->GetTargetResolution(), 0);
}

} // namespace
} // namespace Velto
