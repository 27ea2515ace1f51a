#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"

#include <vector>

namespace Velto {

class GameObject;
class Material;
class Renderer;
class Transform;

// The animation that animates only while one of its renderers is visible
// (it lives above and claims the renderers): told when one becomes visible,
// when one stops being visible or leaves the scene, and when one goes.
class RendererCullingListener {
public:
    virtual void SetVisible(bool visible) = 0;
    virtual void RecomputeVisibility() = 0;
    virtual void RemoveCullingRenderer(Renderer& renderer) = 0;

protected:
    ~RendererCullingListener() = default;
};

// Component base of everything that draws itself in the scene. It decides
// when it belongs to the scene's renderer registry (added at the next
// UpdateQueuedRenderers, removed at once), keeps the registry's copy of its
// bounds and layer current, and owns the material list. Main thread.
class Renderer : public Component, public BaseRenderer {
    VELTO_DECLARE_OBJECT_CLASS(Renderer, Component)
    VELTO_DECLARE_TRANSFER()
public:
    Renderer(AllocatorLabel label, ObjectCreationMode mode, uint8_t kind = kRendererMesh);
    // Registers the transform- and layer-change handlers.
    static void InitializeClass();

    // ---- Object and component operations ----
    void ActivateAfterLoad(int loadMode) override;
    // Keeps a non-empty subset list as long as the material list.
    void CheckConsistency() override;
    // One material slot, so that index 0 is valid after the component is produced.
    void ResetToFitObject() override { SetMaterialCount(1); }
    // Asks for transform changes (and, through the callback interest word,
    // stores whether the game object wants "OnWillRenderObject").
    int32_t GetCallbackInterest() override;
    void ApplyCallbackInterest(int32_t combined) override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- Enabled and visible ----
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisibleFlag() const { return m_Visible; }
    // Subclasses clear it while they have nothing to draw.
    void SetVisibleFlag(bool visible);
    // Enabled, visible and on an active game object.
    bool ShouldBeInScene() const;
    bool IsQueuedForUpdate() const { return m_UpdateQueueNode.IsInList(); }
    void SetQueuedForUpdate(bool queued);
    // Queues the renderer for the next UpdateQueuedRenderers pass (safe to
    // call from its own UpdateSceneRegistration; SetQueuedForUpdate(false)
    // takes it out again).
    void QueueForNextUpdatePass();
    // Brings the scene registration up to date (UpdateQueuedRenderers).
    virtual void UpdateSceneRegistration();
    // Whether GetLocalAABB describes something drawn: false for a mesh
    // renderer without a mesh, whose zero box must not size a collider.
    virtual bool HasLocalBounds() const { return true; }
    void RefreshSceneBounds();
    void RefreshSceneLayer();

    // ---- Message handlers ----
    void TransformChanged(int32_t mask);
    void LayersChanged();

    // ---- BaseRenderer ----
    void GetWorldPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) override;
    void GetWorldMatrixAndInverseTR(Matrix4x4f& outWorld, Matrix4x4f& outInverse) override;
    void GetWorldMatrix(Matrix4x4f& outMatrix) override;
    void GetWorldAABB(AABB& outBounds) override;
    void UpdateTransformInfo(VisibleNode& node, int flags) override;
    // "OnBecameVisible" / "OnBecameInvisible" to the game object.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    InstanceID GetRendererInstanceID() const override { return GetInstanceID(); }
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[static_cast<size_t>(index)]; }
    int GetSubsetIndex(int materialIndex) const override;

    // ---- Materials ----
    // Resizes the list (new entries none), then CheckConsistency.
    void SetMaterialCount(int count);
    // Stores the reference at an index inside the material list; others are ignored.
    void SetMaterialAt(PPtr<Material> material, int index);
    const std::vector<PPtr<Material>>& GetMaterials() const { return m_Materials; }
    // This renderer's own copy of the material in the slot (made on first
    // use; an empty or missing slot copies the built-in default material),
    // stored back into the slot, the list grown to hold it.
    Material* GetInstantiatedMaterial(int index);
    const std::vector<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndices(const std::vector<uint32_t>& indices);
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // The transform the renderer is drawn with: its own, or for a statically
    // batched renderer the batch root (else the hidden identity transform).
    Transform* GetMatrixSourceTransform() const;

    void SetCullingListener(RendererCullingListener* listener) { m_CullingListener = listener; }
    RendererCullingListener* GetCullingListener() const { return m_CullingListener; }

protected:
    ~Renderer() override;

private:
    ListNode<Renderer> m_UpdateQueueNode;
    std::vector<PPtr<Material>> m_Materials;   // "m_Materials"
    std::vector<uint32_t> m_SubsetIndices;     // "m_SubsetIndices"
    PPtr<Transform> m_StaticBatchRoot;         // "m_StaticBatchRoot"
    RendererCullingListener* m_CullingListener = nullptr;
    bool m_BoundsDirty = false;
    bool m_LayerDirty = false;
    bool m_Enabled = true;   // "m_Enabled"
    bool m_Visible = true;
};

// Brings every queued renderer's scene registration up to date, in queue
// order (the most recently queued first). Once per frame before the cameras
// render, and from the level switch.
void UpdateQueuedRenderers();

// The renderers' shared hidden identity transform (hide flags 13, reset to
// defaults), drawn with by statically batched renderers without a batch
// root: made when graphics start, destroyed at engine teardown.
void CreateHiddenTransform();
void DestroyHiddenTransform();
Transform* GetHiddenTransform();

// The renderer component of an object, or null.
Renderer* AsRenderer(Object* object);

// The local bounds of the game object's renderer (active, visible and with
// bounds of its own) or of its mesh filter's mesh; false with a zero box when
// it has neither. Physics sizes new colliders by it.
bool ComputeRendererOrMeshBounds(GameObject& gameObject, AABB& outLocalBounds);

} // namespace Velto
