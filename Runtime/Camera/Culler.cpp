/*
 * Keeps a pooled visible node for each renderer that some camera sees, and fills each camera's
 * visible list. Cull marks the results as busy, extracts the frustum planes, derives a far
 * distance per layer, and lets the scene visit nodes through VisitNode. VisitNode creates or
 * refreshes nodes with UpdateVisibleNode and appends them to the camera's list; after the visit,
 * "OnWillRenderObject" goes to the renderers that asked for it. Registered results sit in an
 * address-sorted vector so Flush can empty every camera's list. A global in-progress counter lets
 * ClearResults and Flush log when they run mid-render.
 */
#include "Runtime/Camera/Culler.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/Plane.h"

#include <algorithm>

namespace Velto {

namespace {

constexpr size_t kSceneSlotBubbleSize = 65536;
constexpr const char* kFlushWhileRendering =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

// A counter rather than a flag, so nested culls or renders each add and remove one; it returns to
// zero only when all of them have finished.
int g_RenderingInProgress = 0;
// Registered results, ordered by address.
std::vector<CullResults*> g_RegisteredResults;

// What the scene's visitor needs besides the node.
struct VisitContext {
    CullResults* results;
    int16_t frame;
};

} // namespace

// Never destroyed: renderers owned by objects that static destructors tear
// down still hand their slots back at exit, after a destroyed pool would
// have freed its memory.
MemoryPool& GetSceneSlotPool()
{
    static MemoryPool& pool = *new MemoryPool(sizeof(VisibleNode), kSceneSlotBubbleSize);
    return pool;
}

namespace Culler {

// Resetting visible to null makes ClearResults do nothing until the first Cull points it at a
// list. Registering the same results twice leaves one entry, because lower_bound finds the
// existing pointer.
void RegisterResults(CullResults& results)
{
    results.visible = nullptr;
    results.willRenderObjects.clear();
    results.culling = false;
    const auto at = std::lower_bound(g_RegisteredResults.begin(), g_RegisteredResults.end(), &results);
    if (at == g_RegisteredResults.end() || *at != &results)
        g_RegisteredResults.insert(at, &results);
}

void UnregisterResults(CullResults& results)
{
    // The list is emptied before the pointer is forgotten; std::erase removes the single entry
    // that RegisterResults allows.
    ClearResults(results);
    std::erase(g_RegisteredResults, &results);
}

void ClearResults(CullResults& results)
{
    // Logs only when a non-empty list would be emptied during a render; an unset or already empty
    // list clears quietly. The clear happens either way.
    if (g_RenderingInProgress != 0 && results.visible != nullptr && !results.visible->empty())
        VELTO_ERROR("%s", kFlushWhileRendering);
    if (results.visible != nullptr)
        results.visible->clear();
}

void SetRenderingInProgress(bool inProgress)
{
    // Each true must be paired with a false; Cull lowers the count both on its refused-recursion
    // return and at its normal end.
    g_RenderingInProgress += inProgress ? 1 : -1;
}

int GetRenderingInProgressCount()
{
    return g_RenderingInProgress;
}

// Logs but still goes on. Camera lists hold raw VisibleNode pointers, so every list is emptied
// before the scene releases its visible nodes.
void Flush()
{
    if (g_RenderingInProgress != 0)
        VELTO_ERROR("%s", kFlushWhileRendering);
    for (CullResults* results : g_RegisteredResults)
        ClearResults(*results);
    if (Scene* scene = GetScene())
        scene->ReleaseVisibleNodes();
}

void UpdateVisibleNode(SceneNode& node, int16_t frame)
{
    // An existing node only gets the new stamp, plus fresh transform info when it is flagged out
    // of date; the flag is cleared after the renderer has used it.
    if (VisibleNode* visible = node.visibleNode) {
        visible->frameStamp = frame;
        if ((visible->flags & kVisibleNodeOutOfDate) != 0) {
            node.renderer->UpdateTransformInfo(*visible, visible->flags);
            visible->flags &= static_cast<uint16_t>(~kVisibleNodeOutOfDate);
        }
        return;
    }
    VisibleNode* visible = static_cast<VisibleNode*>(GetSceneSlotPool().AllocateBlock());
    // When the pool is exhausted the renderer simply gets no node; VisitNode then finds null and
    // skips it.
    if (visible == nullptr)
        return;
    visible->inverseScale = 1.0f;
    visible->frameStamp = frame;
    visible->sceneNode = &node;
    visible->flags = 0;
    visible->willRenderObject = 0;
    visible->transformType = 0;
    node.visibleNode = visible;
    // The flags were just zeroed, so the out-of-date flag is passed explicitly to force transform
    // info for a fresh node. The node is attached to the scene node before the became-visible
    // callback runs.
    node.renderer->UpdateTransformInfo(*visible, kVisibleNodeOutOfDate);
    node.renderer->RendererBecameVisible();
}

void ReleaseVisibleNode(SceneNode& node)
{
    VisibleNode* visible = node.visibleNode;
    if (visible == nullptr)
        return;
    node.visibleNode = nullptr;
    // The removal flag is read before the block goes back to the pool, since it lives in that
    // block.
    const bool byRemoval = (visible->flags & kVisibleNodeReleasedByRemoval) != 0;
    GetSceneSlotPool().Deallocate(visible);
    if (!byRemoval)
        node.renderer->RendererBecameInvisible();
}

void VisitNode(void* context, SceneNode& node, bool fromScene)
{
    VisitContext& visit = *static_cast<VisitContext*>(context);
    if (fromScene) {
        // Only a node that is new triggers the became-visible callback, and that callback can
        // destroy the renderer. So the instance ID is captured only then; 0 means no check is
        // needed.
        const bool becomesVisible = node.visibleNode == nullptr;
        const InstanceID instanceID = becomesVisible ? node.renderer->GetRendererInstanceID() : 0;
        UpdateVisibleNode(node, visit.frame);
        // "OnBecameVisible" may have destroyed or disabled the renderer.
        if (instanceID != 0 && FindObjectInRegistry(instanceID) == nullptr)
            return;
        // Read again after the update, because allocation may have failed and left no node.
        VisibleNode* visible = node.visibleNode;
        if (visible == nullptr)
            return;
        if (visible->willRenderObject != 0)
            visit.results->willRenderObjects.push_back(node.renderer->GetRendererInstanceID());
        visit.results->visible->push_back(visible);
    } else if (node.visibleNode != nullptr) {
        visit.results->visible->push_back(node.visibleNode);
    }
}

void Cull(CullResults& results, const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask,
          const float layerOffset[kCullingLayerCount], const IntermediateRendererList* extra,
          std::vector<VisibleNode*>& visible, bool usePVS, int16_t frame)
{
    // The counter is raised before the guard so that the refusing path can lower it again.
    SetRenderingInProgress(true);
    // A second Cull on the same results while the first is still running, for example from a
    // script callback, is refused.
    if (results.culling) {
        VELTO_ERROR("Recursive culling with the same camera is not possible");
        SetRenderingInProgress(false);
        return;
    }
    results.culling = true;
    // The caller's vector is remembered so that ClearResults and Flush can empty it later; it must
    // outlive the registration.
    results.visible = &visible;
    results.willRenderObjects.clear();
    visible.clear();
    Scene* scene = GetScene();
    // With a zero mask or no scene nothing is visited; the list stays empty and the message loop
    // below has nothing to send.
    if (cullingMask != 0 && scene != nullptr) {
        Plane planes[kFrustumPlaneCount];
        const Plane& farPlane = ExtractFrustumPlanes(worldToClip, planes);
        float layerFar[kCullingLayerCount];
        // Each layer's far distance is the far plane's distance plus that layer's offset; a
        // distance of 100 and an offset of -40 give 60.
        for (int layer = 0; layer < kCullingLayerCount; ++layer)
            layerFar[layer] = farPlane.distance + layerOffset[layer];
        VisitContext context{&results, frame};
        scene->CullScene(position, &VisitNode, &context, planes, cullingMask, layerFar, extra, usePVS);
    }
    // Each receiver is looked up again: an earlier call may have destroyed it.
    for (size_t i = 0; i < results.willRenderObjects.size(); ++i) {
        if (Renderer* renderer = AsRenderer(FindObjectInRegistry(results.willRenderObjects[i]))) {
            MessageData data;
            SendMessageToGameObjectOfComponent(*renderer, kOnWillRenderObject, data);
        }
    }
    results.willRenderObjects.clear();
    // Cleared only after the messages, so a callback that culls with the same camera is still
    // refused.
    results.culling = false;
    SetRenderingInProgress(false);
}

} // namespace Culler

} // namespace Velto
