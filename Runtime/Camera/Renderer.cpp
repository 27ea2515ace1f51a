/*
 * Implements the Renderer component's scene membership, transforms, bounds and materials. Changes
 * that could bring a renderer into the scene only put it on a global update queue;
 * UpdateQueuedRenderers later drains that queue, and each renderer's UpdateSceneRegistration adds
 * it to the scene, removes it, or pushes bounds and layer changes that were flagged dirty, while
 * leaving the scene happens at once. World matrices and bounds come from the GameObject's
 * transform or, for renderers with subset indices, from the static batch root or a shared hidden
 * transform. CheckConsistency keeps the subset-index list the same length as the material list.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Renderer, ClassKind::Abstract, &Renderer::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(Renderer)

namespace {

// Value of the callback-interest bit of "OnWillRenderObject".
constexpr int32_t kWillRenderObjectInterest = 16;
constexpr int kHiddenTransformHideFlags = 13;

List<Renderer>& RendererUpdateQueue()
{
    // Constructed on first use; both queues link renderers through the same m_UpdateQueueNode, so
    // a renderer sits in at most one of them.
    static List<Renderer> queue;
    return queue;
}

// Renderers that keep themselves queued from their own update (trails): they
// join the update queue at the start of the next pass, so one pass never
// revisits them.
List<Renderer>& RendererNextPassQueue()
{
    static List<Renderer> queue;
    return queue;
}

// Kept as an instance ID and resolved on each use, so a deleted hidden transform reads as null; 0
// means none was created.
InstanceID g_HiddenTransform = 0;

// Mirrored only when an odd number of the world scale's components are negative.
bool HasOddNegativeScale(Transform& transform)
{
    const Vector3f scale = transform.ComputeWorldScale();
    // (-1, -1, 1) has two negatives and is not mirrored; (-1, 2, 3) has one and is.
    const int negatives = (scale.x < 0.0f ? 1 : 0) + (scale.y < 0.0f ? 1 : 0) + (scale.z < 0.0f ? 1 : 0);
    return (negatives & 1) != 0;
}

} // namespace

// ---- Global renderer state ----

void UpdateQueuedRenderers()
{
    List<Renderer>& next = RendererNextPassQueue();
    // Next-pass renderers move over first; each is unlinked before SetQueuedForUpdate, so it
    // counts as unqueued and gets inserted.
    while (ListNode<Renderer>* node = next.First()) {
        node->Unlink();
        node->GetOwner()->SetQueuedForUpdate(true);
    }
    List<Renderer>& queue = RendererUpdateQueue();
    // Nodes are unlinked before the update, and renderers queued during the drain go to the front,
    // so they are handled in this same call.
    while (ListNode<Renderer>* node = queue.First()) {
        node->Unlink();
        node->GetOwner()->UpdateSceneRegistration();
    }
}

void CreateHiddenTransform()
{
    if (GetHiddenTransform() != nullptr)
        return;
    Transform* transform = CreateObjectOfClass<Transform>();
    if (transform == nullptr)
        return;
    // Hide flags are set before ResetToDefaults, and the ID is stored only once creation
    // succeeded.
    transform->SetHideFlags(kHiddenTransformHideFlags);
    transform->ResetToDefaults();
    g_HiddenTransform = transform->GetInstanceID();
}

void DestroyHiddenTransform()
{
    Transform* transform = GetHiddenTransform();
    // The ID is cleared before deletion, so GetHiddenTransform returns null while the transform is
    // being destroyed.
    g_HiddenTransform = 0;
    if (transform != nullptr)
        DeleteObjectInstance(transform);
}

Transform* GetHiddenTransform()
{
    return g_HiddenTransform != 0 ? DynamicObjectCast<Transform>(FindObjectInRegistry(g_HiddenTransform)) : nullptr;
}

Renderer* AsRenderer(Object* object)
{
    return DynamicObjectCast<Renderer>(object);
}

bool ComputeRendererOrMeshBounds(GameObject& gameObject, AABB& outLocalBounds)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    // The renderer's local bounds win only when its GameObject is active, it is visible and it has
    // bounds; otherwise the mesh filter's shared mesh is used, and with neither the result is zero
    // bounds and false.
    if (renderer != nullptr && gameObject.IsActive() && renderer->GetVisibleFlag() && renderer->HasLocalBounds()) {
        renderer->GetLocalAABB(outLocalBounds);
        return true;
    }
    if (MeshFilter* filter = gameObject.QueryComponent<MeshFilter>()) {
        if (Mesh* mesh = filter->GetSharedMesh().Get()) {
            outLocalBounds = mesh->GetBounds();
            return true;
        }
    }
    outLocalBounds = AABB::zero;
    return false;
}

// ---- Class ----

void Renderer::InitializeClass()
{
    RegisterMessageHandler<&Renderer::TransformChanged>(kOnTransformChanged);
    RegisterMessageHandler<&Renderer::LayersChanged>(kOnLayersChanged);
}

Renderer::Renderer(AllocatorLabel label, ObjectCreationMode mode, uint8_t kind)
    : Component(label, mode)
    , BaseRenderer(kind)
    , m_UpdateQueueNode(this)
{
}

Renderer::~Renderer()
{
    // A culling listener is told to forget this renderer before the scene node is touched.
    if (m_CullingListener != nullptr)
        m_CullingListener->RemoveCullingRenderer(*this);
    // Normally gone through Deactivate; a renderer destroyed in the scene
    // leaves it without callbacks.
    if (IsInScene()) {
        if (Scene* scene = GetScene())
            scene->RemoveRenderer(m_SceneNode);
    }
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 1);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 1);
    transfer.Transfer(m_Materials, "m_Materials", 2);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
}

// ---- Object and component operations ----

void Renderer::ActivateAfterLoad(int loadMode)
{
    Component::ActivateAfterLoad(loadMode);
    // With bit 0 of loadMode clear the visibility check runs again; queuing follows the
    // GameObject's active state either way.
    if ((loadMode & 1) == 0)
        SetVisibleFlag(m_Visible);
    SetQueuedForUpdate(IsGameObjectActive());
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    // Empty subset indices mean the identity mapping and need no fixing. Otherwise the list is
    // truncated or padded with identity entries to the material count: 4 materials and subsets [2,
    // 0] give [2, 0, 2, 3].
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t oldSize = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = oldSize; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = static_cast<uint32_t>(i);
}

int32_t Renderer::GetCallbackInterest()
{
    return kTransformChangedInterest;
}

void Renderer::ApplyCallbackInterest(int32_t combined)
{
    // A combined interest of -1 leaves the flag unchanged, as does a renderer with no visible
    // node.
    if (m_SceneNode.visibleNode != nullptr && combined != -1)
        m_SceneNode.visibleNode->willRenderObject = (combined & kWillRenderObjectInterest) != 0 ? 1 : 0;
}

void Renderer::Deactivate(DeactivateOperation operation)
{
    // Leaves the scene and the update queue before the base component deactivates, so no queued
    // update runs on a deactivated renderer.
    RemoveFromScene();
    SetQueuedForUpdate(false);
    Component::Deactivate(operation);
}

// ---- Scene membership ----

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Re-runs the scene check with the current m_Visible so the new enabled state takes effect.
    SetVisibleFlag(m_Visible);
}

void Renderer::SetVisibleFlag(bool visible)
{
    m_Visible = visible;
    const bool should = ShouldBeInScene();
    if (should == IsInScene())
        return;
    // Joining the scene waits for the update queue; leaving happens immediately, and the culling
    // listener recomputes its visibility.
    if (should) {
        SetQueuedForUpdate(true);
        return;
    }
    RemoveFromScene();
    SetQueuedForUpdate(false);
    if (m_CullingListener != nullptr)
        m_CullingListener->RecomputeVisibility();
}

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Visible && IsGameObjectActive();
}

void Renderer::SetQueuedForUpdate(bool queued)
{
    if (!queued) {
        m_UpdateQueueNode.Unlink();
        return;
    }
    if (m_UpdateQueueNode.IsInList())
        return;
    List<Renderer>& queue = RendererUpdateQueue();
    // New entries go to the front of the queue, ahead of those already waiting.
    ListNode<Renderer>* first = queue.First();
    if (first != nullptr)
        first->InsertBefore(m_UpdateQueueNode);
    else
        queue.PushBack(m_UpdateQueueNode);
}

void Renderer::QueueForNextUpdatePass()
{
    // A renderer already in the update queue stays there and is not moved to the next pass.
    if (!m_UpdateQueueNode.IsInList())
        RendererNextPassQueue().PushBack(m_UpdateQueueNode);
}

void Renderer::UpdateSceneRegistration()
{
    Scene* scene = GetScene();
    // Leaving the scene takes priority over a missing scene; after removal or registration the
    // dirty flags are cleared.
    if (!ShouldBeInScene()) {
        RemoveFromScene();
    } else if (scene == nullptr) {
        return;   // no level yet: stays dirty until a scene exists
    } else if (IsInScene()) {
        if (m_BoundsDirty)
            scene->UpdateRendererBounds(m_SceneNode);
        if (m_LayerDirty)
            scene->UpdateRendererLayer(m_SceneNode);
    } else {
        scene->AddRenderer(m_SceneNode);
    }
    m_BoundsDirty = false;
    m_LayerDirty = false;
}

void Renderer::RefreshSceneBounds()
{
    Scene* scene = GetScene();
    if (IsInScene() && scene != nullptr) {
        scene->UpdateRendererBounds(m_SceneNode);
        m_BoundsDirty = false;
    } else {
        m_BoundsDirty = true;
    }
}

void Renderer::RefreshSceneLayer()
{
    Scene* scene = GetScene();
    if (IsInScene() && scene != nullptr) {
        scene->UpdateRendererLayer(m_SceneNode);
        m_LayerDirty = false;
    } else {
        m_LayerDirty = true;
    }
}

void Renderer::TransformChanged(int32_t)
{
    // A renderer that should not be in the scene only records the change, so a later registration
    // picks it up.
    if (ShouldBeInScene())
        RefreshSceneBounds();
    else
        m_BoundsDirty = true;
}

void Renderer::LayersChanged()
{
    if (ShouldBeInScene())
        RefreshSceneLayer();
    else
        m_LayerDirty = true;
}

// ---- BaseRenderer ----

Transform* Renderer::GetMatrixSourceTransform() const
{
    // Without subset indices the renderer's own transform is used; with them, the static batch
    // root when its ID is nonzero (it can still resolve to null), else the hidden transform.
    if (m_SubsetIndices.empty())
        return GetTransformPtr();
    if (m_StaticBatchRoot.GetInstanceID() != 0)
        return m_StaticBatchRoot.Get();
    return GetHiddenTransform();
}

void Renderer::GetWorldPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation)
{
    if (Transform* transform = GetMatrixSourceTransform()) {
        transform->ComputeWorldPositionAndRotation(outPosition, outRotation);
        return;
    }
    outPosition = Vector3f(0.0f, 0.0f, 0.0f);
    outRotation = Quaternionf::identity;
}

void Renderer::GetWorldMatrix(Matrix4x4f& outMatrix)
{
    // A visible node's cached matrix, set by UpdateTransformInfo, takes precedence over
    // recomputing from the transform.
    if (m_SceneNode.visibleNode != nullptr) {
        outMatrix = m_SceneNode.visibleNode->matrix;
        return;
    }
    Transform* transform = GetMatrixSourceTransform();
    outMatrix = Matrix4x4f::identity;
    if (transform != nullptr)
        transform->ComputeLocalToWorld(outMatrix);
}

void Renderer::GetWorldMatrixAndInverseTR(Matrix4x4f& outWorld, Matrix4x4f& outInverse)
{
    GetWorldMatrix(outWorld);
    Transform* transform = GetMatrixSourceTransform();
    // The inverse always comes from the transform, without scale, even when the world matrix came
    // from the node cache.
    outInverse = transform != nullptr ? transform->ComputeWorldToLocalNoScale() : Matrix4x4f::identity;
}

void Renderer::GetWorldAABB(AABB& outBounds)
{
    AABB local;
    GetLocalAABB(local);
    Transform* transform = GetMatrixSourceTransform();
    if (transform == nullptr) {
        outBounds = local;
        return;
    }
    Matrix4x4f localToWorld;
    transform->ComputeLocalToWorld(localToWorld);
    TransformAABB(local, localToWorld, outBounds);
}

void Renderer::UpdateTransformInfo(VisibleNode& node, int flags)
{
    GameObject* gameObject = GetGameObjectPtr();
    int32_t interest = gameObject != nullptr ? gameObject->GetCallbackInterest() : 0;
    // An interest of -1 is replaced by RecomputeComponentFlags; if that also gives -1, the flag is
    // 0.
    if (interest == -1 && gameObject != nullptr)
        interest = gameObject->RecomputeComponentFlags();
    node.willRenderObject = interest != -1 && (interest & kWillRenderObjectInterest) != 0 ? 1 : 0;

    Transform* transform = GetMatrixSourceTransform();
    if ((flags & kVisibleNodeTransformOutOfDate) != 0) {
        float scale = 1.0f;
        uint32_t type = kNoScaleTransform;
        node.matrix = Matrix4x4f::identity;
        if (transform != nullptr) {
            type = transform->ComputeLocalToWorldWithUniformScale(node.matrix, scale);
            // Non-uniform scale drops the uniform-scale bit, keeps the odd-negative bit only when
            // an odd number of axes are negative, and resets the scale to 1.
            if ((type & kNonUniformScaleTransform) != 0) {
                type &= ~static_cast<uint32_t>(kUniformScaleTransform);
                if (!HasOddNegativeScale(*transform))
                    type &= ~static_cast<uint32_t>(kOddNegativeScaleTransform);
                scale = 1.0f;
            }
        }
        node.transformType = static_cast<uint16_t>(type);
        // A uniform scale of 2 stores 0.5; a scale of 0 stores 1 instead of dividing by zero.
        node.inverseScale = scale != 0.0f ? 1.0f / scale : 1.0f;
    }
    if ((flags & kVisibleNodeBoundsOutOfDate) != 0) {
        AABB local;
        GetLocalAABB(local);
        Matrix4x4f scaleMatrix;
        // For non-uniform scale the local box is run through the world scale matrix, so the node's
        // local bounds already include the scale.
        if ((node.transformType & kNonUniformScaleTransform) != 0 && transform != nullptr &&
            transform->ComputeWorldScaleMatrixIfNonUniform(scaleMatrix))
            TransformAABB(local, scaleMatrix, node.localBounds);
        else
            node.localBounds = local;
    }
}

void Renderer::RendererBecameVisible()
{
    if (m_CullingListener != nullptr)
        m_CullingListener->SetVisible(true);
    // The culling listener is told even when the renderer has no GameObject; only the message
    // needs one.
    if (GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    SendMessageToGameObjectOfComponent(*this, kOnBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    if (m_CullingListener != nullptr)
        m_CullingListener->RecomputeVisibility();
    if (GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    SendMessageToGameObjectOfComponent(*this, kOnBecameInvisible, data);
}

int Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    // Subset indices [2, 0] map material 1 to subset 0; with none, material 1 maps to 1.
    return m_SubsetIndices.empty() ? materialIndex : static_cast<int>(m_SubsetIndices[static_cast<size_t>(materialIndex)]);
}

// ---- Materials ----

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize(static_cast<size_t>(count));
    CheckConsistency();
}

void Renderer::SetMaterialAt(PPtr<Material> material, int index)
{
    if (index >= 0 && index < GetMaterialCount())
        m_Materials[static_cast<size_t>(index)] = material;
}

Material* Renderer::GetInstantiatedMaterial(int index)
{
    Material* const shared = index >= 0 && index < GetMaterialCount() ? m_Materials[static_cast<size_t>(index)].Get()
                                                                        : nullptr;
    Material* const instance = Material::GetInstantiated(shared, GetInstanceID());
    // When a distinct instance comes back, the list grows to cover the index and stores it: with 2
    // materials and index 3 the count becomes 4.
    if (instance != shared && index >= 0) {
        SetMaterialCount(std::max(GetMaterialCount(), index + 1));
        SetMaterialAt(instance, index);
    }
    return instance;
}

void Renderer::SetSubsetIndices(const std::vector<uint32_t>& indices)
{
    // Copied, then padded or truncated to the material count by CheckConsistency.
    m_SubsetIndices = indices;
    CheckConsistency();
}

} // namespace Velto
