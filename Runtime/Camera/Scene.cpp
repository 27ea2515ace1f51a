/*
 * Keeps the scene's registry of renderers and runs the camera cull over it. AddRenderer always
 * puts a node in the dynamic list. After a load decodes visibility data, the next CullScene builds
 * the PVS node table. That moves each baked renderer into the static list and records its position
 * in m_PVSObjectsArray. ClearPVS moves them back. CullScene tests animations, then static nodes,
 * then dynamic nodes and one-frame renderers, and hands each one that passes to the visitor.
 * Static nodes come from the cell's visible-target list when a cell is found, or else from the
 * whole static list. EndFrameVisibility then releases nodes not stamped with the frame and tells
 * unseen animations they are invisible.
 */
#include "Runtime/Camera/Scene.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/VisibilityData.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Plane.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Scene, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Scene)

namespace {

// Index of the far plane in the six-plane array. CullScene overwrites its distance for each layer
// and puts the caller's value back at the end.
constexpr int kFarPlane = 5;

bool PassesLayerMask(int layer, uint32_t cullingMask)
{
    // A layer outside 0..kCullingLayerCount-1 never passes, so the shift never goes out of range.
    // For example, layer 3 passes with mask 0b1000 and fails with 0b0111.
    return layer >= 0 && layer < kCullingLayerCount && ((cullingMask >> layer) & 1u) != 0;
}

// The six-plane box test with the layer's far distance in place of the far
// plane's own.
bool IsInLayerFrustum(const AABB& bounds, int layer, Plane* planes, uint32_t cullingMask,
                      const float layerFar[kCullingLayerCount])
{
    if (!PassesLayerMask(layer, cullingMask))
        return false;
    // This writes into the caller's plane array and leaves the far distance of the last layer
    // tested. That is why CullScene saves the distance and restores it.
    planes[kFarPlane].distance = layerFar[layer];
    return IntersectAABBFrustum(bounds, planes);
}

} // namespace

Scene* GetScene()
{
    // Null when the scene slot holds no Scene.
    return DynamicObjectCast<Scene>(GetManagerByIndex(kSceneSlot));
}

Scene::Scene(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Scene::~Scene()
{
    ClearIntermediateRenderers();
    ClearPVS();
    // Renderers outlive their level's scene only at teardown: their visible
    // nodes go back to the pool without callbacks.
    for (List<SceneNode>* list : {&m_DynamicNodes, &m_StaticNodes}) {
        // Each pass unlinks the first link, so the list shrinks until First returns null. The
        // removal flag is set before release, as in RemoveRenderer.
        while (ListNode<SceneNode>* link = list->First()) {
            SceneNode& node = *link->GetOwner();
            if (node.visibleNode != nullptr) {
                node.visibleNode->flags |= kVisibleNodeReleasedByRemoval;
                Culler::ReleaseVisibleNode(node);
            }
            link->Unlink();
        }
    }
    // Detaches any animations still registered, so their links point at no freed list.
    m_Animations.ClearList();
}

template<class TransferFunction>
void Scene::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PVSData, "m_PVSData");
    // Keeps the object array aligned after the variable-length byte blob. Decode later checks the
    // blob against this array's size.
    transfer.Align();
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
}

// ---- Renderer registry ----

void Scene::AddRenderer(SceneNode& node)
{
    // A new node starts with no visible node and cached bounds and layer. It reaches the static
    // list only through BuildPVSNodeTable.
    node.renderer->GetWorldAABB(node.worldBounds);
    node.visibleNode = nullptr;
    node.layer = node.renderer->GetLayer();
    m_DynamicNodes.PushBack(node.link);
}

void Scene::RemoveRenderer(SceneNode& node)
{
    if (node.visibleNode != nullptr) {
        node.visibleNode->flags |= kVisibleNodeReleasedByRemoval;
        Culler::ReleaseVisibleNode(node);
    }
    node.link.Unlink();
    // Clears the table slot so a later cell lookup skips the removed renderer instead of reaching
    // its node. A negative or out-of-range index has no slot to clear.
    if (node.pvsIndex >= 0 && static_cast<size_t>(node.pvsIndex) < m_PVSNodes.size())
        m_PVSNodes[static_cast<size_t>(node.pvsIndex)] = nullptr;
}

void Scene::UpdateRendererBounds(SceneNode& node)
{
    node.renderer->GetWorldAABB(node.worldBounds);
    // An existing visible node is marked out of date so the culler refreshes what it cached from
    // the old bounds.
    if (node.visibleNode != nullptr)
        node.visibleNode->flags |= kVisibleNodeOutOfDate;
}

void Scene::UpdateRendererLayer(SceneNode& node)
{
    // Culling reads the cached node.layer, not the renderer, so a layer change must be copied
    // here.
    node.layer = node.renderer->GetLayer();
}

void Scene::AddAnimation(CulledAnimation& animation)
{
    // Starts unseen, so the first CullScene that sees it in a pass can mark it.
    animation.visibleThisFrame = 0;
    m_Animations.PushBack(animation.cullingNode);
}

// ---- Visibility data ----

void Scene::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Dropped first, so a reload or an empty blob never keeps the previous level's data, and baked
    // renderers return to the dynamic list.
    ClearPVS();
    if (m_PVSData.empty())
        return;
    auto visibility = std::make_unique<VisibilityData>();
    const char* error = nullptr;
    if (!visibility->Decode(m_PVSData, m_PVSObjectsArray.size(), error)) {
        VELTO_ERROR_OBJECT(GetInstanceID(),
                           "The level's visibility data is corrupt (%s); the level is drawn without it", error);
        return;
    }
    m_Visibility = std::move(visibility);
    // The static table is built by the next CullScene, not here.
    m_RebuildPVSNodes = true;
}

void Scene::SetVisibilityData(std::vector<uint8_t> data, std::vector<PPtr<Renderer>> objects)
{
    // Only stored. The data takes effect when ActivateAfterLoad decodes it.
    m_PVSData = std::move(data);
    m_PVSObjectsArray = std::move(objects);
}

void Scene::ClearPVS()
{
    m_Visibility.reset();
    // PushBack moves the link into the dynamic list, so the static list drains and the loop ends.
    while (ListNode<SceneNode>* link = m_StaticNodes.First()) {
        link->GetOwner()->pvsIndex = -1;
        m_DynamicNodes.PushBack(*link);
    }
    m_PVSNodes.clear();
}

void Scene::BuildPVSNodeTable()
{
    // One slot per baked object. A slot stays null when the object is missing, is not a renderer
    // or is not in the scene. Slot i matches object index i in the cell's target lists.
    m_PVSNodes.assign(m_PVSObjectsArray.size(), nullptr);
    for (size_t i = 0; i < m_PVSObjectsArray.size(); ++i) {
        Renderer* renderer = AsRenderer(FindObjectInRegistry(m_PVSObjectsArray[i].GetInstanceID()));
        if (renderer == nullptr || !renderer->IsInScene())
            continue;
        SceneNode& node = renderer->GetSceneNode();
        m_StaticNodes.PushBack(node.link);
        node.pvsIndex = static_cast<int32_t>(i);
        m_PVSNodes[i] = &node;
    }
}

int Scene::FindPVSCell(const Vector3f& position) const
{
    // -1 when no visibility data is loaded; otherwise whatever FindCell answers.
    return m_Visibility != nullptr ? m_Visibility->FindCell(position) : -1;
}

// ---- Culling ----

template<class Test>
void Scene::CullList(List<SceneNode>& list, Test boxTest, NodeVisitor visitor, void* context, bool fromScene)
{
    // Visits may send script messages that add or remove renderers.
    SafeListIterator<SceneNode> it(list);
    while (it.Next()) {
        SceneNode& node = *it.Current().GetOwner();
        if (boxTest(node.worldBounds, node.layer))
            visitor(context, node, fromScene);
    }
}

void Scene::CullScene(const Vector3f& position, NodeVisitor visitor, void* context, Plane* planes,
                      uint32_t cullingMask, const float layerFar[kCullingLayerCount],
                      const IntermediateRendererList* extra, bool usePVS)
{
    // Counts nested culls, since a visitor may start another one. Only depth 1 uses the shared
    // target buffer.
    ++m_CullDepth;
    // Runs once after a load. Building the table here also moves the baked renderers into the
    // static list.
    if (m_RebuildPVSNodes) {
        m_RebuildPVSNodes = false;
        BuildPVSNodeTable();
    }
    const float farDistance = planes[kFarPlane].distance;
    const int cell = usePVS ? FindPVSCell(position) : -1;
    // pvs is set only when the caller asks for it, data is loaded and the position lies in a cell.
    const VisibilityData* pvs = cell != -1 ? m_Visibility.get() : nullptr;

    auto frustumTest = [&](const AABB& bounds, int layer) {
        return IsInLayerFrustum(bounds, layer, planes, cullingMask, layerFar);
    };
    auto movingTest = [&](const AABB& bounds, int layer) {
        // A moving box must pass both the frustum and, inside a cell, the visibility data's box
        // test. Without a cell, only the frustum decides.
        return frustumTest(bounds, layer) && (pvs == nullptr || pvs->IsBoxVisible(cell, bounds.GetMin(), bounds.GetMax()));
    };

    // Animations that cull by bounds and no camera has seen yet this pass.
    for (ListNode<CulledAnimation>* link = m_Animations.First(); link != nullptr; link = m_Animations.Next(link)) {
        CulledAnimation& animation = *link->GetOwner();
        // A nonzero visibleThisFrame means an earlier camera this pass already saw it. Skipping it
        // keeps SetVisibleByCulling(true) to once per pass.
        if (animation.visibleThisFrame != 0 || !movingTest(animation.GetCullingWorldBounds(), animation.GetCullingLayer()))
            continue;
        animation.SetVisibleByCulling(true);
        animation.visibleThisFrame = 1;
    }

    if (pvs != nullptr) {
        // The static renderers the cell sees; the buffer is shared only by
        // the outermost cull.
        std::vector<int32_t> nestedBuffer;
        std::vector<int32_t>& targets = m_CullDepth == 1 ? m_PVSTargetBuffer : nestedBuffer;
        // Sized to the cell's count, then filled by GetVisibleTargets.
        targets.resize(static_cast<size_t>(pvs->CountVisibleTargets(cell)));
        pvs->GetVisibleTargets(cell, targets.data());
        for (const int32_t objectIndex : targets) {
            // An index past the table (a negative one wraps to a huge size_t) or a null slot is
            // skipped. Those come from removed or unresolved renderers.
            SceneNode* node = static_cast<size_t>(objectIndex) < m_PVSNodes.size() ? m_PVSNodes[objectIndex] : nullptr;
            if (node != nullptr && frustumTest(node->worldBounds, node->layer))
                visitor(context, *node, true);
        }
    } else {
        // With no cell, every static node is tested against the frustum alone.
        CullList(m_StaticNodes, frustumTest, visitor, context, true);
    }
    CullList(m_DynamicNodes, movingTest, visitor, context, true);

    // The scene's own one-frame list and the caller's optional extra list. These visits pass
    // fromScene as false.
    const IntermediateRendererList* const intermediateLists[] = {&m_IntermediateRenderers, extra};
    for (const IntermediateRendererList* list : intermediateLists) {
        if (list == nullptr)
            continue;
        for (size_t i = 0; i < list->size(); ++i) {
            IntermediateRenderer* renderer = (*list)[i];
            if (renderer == nullptr)
                continue;
            SceneNode& node = renderer->GetSceneNode();
            if (movingTest(node.worldBounds, node.layer))
                visitor(context, node, false);
        }
    }
    // Restores the far distance that IsInLayerFrustum overwrote.
    planes[kFarPlane].distance = farDistance;
    --m_CullDepth;
}

void Scene::EndFrameVisibility(int16_t frame)
{
    for (List<SceneNode>* list : {&m_StaticNodes, &m_DynamicNodes}) {
        SafeListIterator<SceneNode> it(*list);
        while (it.Next()) {
            SceneNode& node = *it.Current().GetOwner();
            // A node that no camera stamped with this frame loses its visible node.
            if (node.visibleNode != nullptr && node.visibleNode->frameStamp != frame)
                Culler::ReleaseVisibleNode(node);
        }
    }
    SafeListIterator<CulledAnimation> it(m_Animations);
    while (it.Next()) {
        CulledAnimation& animation = *it.Current().GetOwner();
        // No camera saw it this pass, so it is told it is invisible. The mark is then reset for
        // the next pass.
        if (animation.visibleThisFrame == 0)
            animation.SetVisibleByCulling(false);
        animation.visibleThisFrame = 0;
    }
}

void Scene::ReleaseVisibleNodes()
{
    for (List<SceneNode>* list : {&m_StaticNodes, &m_DynamicNodes}) {
        SafeListIterator<SceneNode> it(*list);
        while (it.Next()) {
            SceneNode& node = *it.Current().GetOwner();
            // Unlike RemoveRenderer, no removal flag is set here.
            if (node.visibleNode != nullptr)
                Culler::ReleaseVisibleNode(node);
        }
    }
}

} // namespace Velto
