#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <memory>

namespace Velto {

class Mesh;

// Draws the mesh of its game object's mesh filter with the renderer's
// materials, one submesh per material. It follows the mesh through the
// mesh's change messages, and while its transform chain carries non-uniform
// scale draws a copy of the mesh with that scale baked in (the render loops
// draw it with the rotation-translation matrix). Main thread.
class MeshRenderer : public Renderer, public FilteredMeshReceiver {
    VELTO_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
public:
    MeshRenderer(AllocatorLabel label, ObjectCreationMode mode);
    // Registers the transform and mesh message handlers.
    static void InitializeClass();

    void ActivateAfterLoad(int loadMode) override;

    // ---- The mesh ----
    PPtr<Mesh> GetMeshReference() const override { return m_MeshReference; }
    void SetSharedMesh(PPtr<Mesh> mesh) override;
    // Resolves the reference; a new mesh becomes the one followed.
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The mesh to draw: the scaled copy, rebuilt when due, or the cached mesh.
    Mesh* GetMeshToDraw();
    // The scaled copy, or null while the chain has no non-uniform scale.
    Mesh* GetScaledMesh() const { return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : nullptr; }

    // ---- BaseRenderer ----
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetLocalAABB(AABB& outBounds) override;
    bool HasLocalBounds() const override { return m_CachedMesh != nullptr; }
    int GetStaticBatchMeshID() const override;
    Mesh* GetBatchMesh() const override;

    // ---- Batches ----
    // The dynamic batcher's batch draw (installed when the class registers):
    // draws two or more queued draws of one pass in runs. Consecutive draws of
    // one static batch (same combined mesh, VBO, topology, transform type and
    // missing channels) become one draw of their joined indices; other small
    // meshes with every requested channel, while the build settings allow
    // dynamic batching, are transformed into one chunk of the device's dynamic
    // vertex buffer (at most 900 channel-vertices a mesh, 32000 indices a
    // batch); everything else is drawn one by one.
    static void RenderBatch(DynamicBatcher& batcher, const BatchedDraw* instances, size_t count,
        const ChannelAssigns& channels);

    // ---- Message handlers ----
    void OnTransformChanged(int32_t mask);
    void OnDidModifyMeshBounds() { RefreshSceneBounds(); }
    void OnDidModifyMeshDelete() { m_CachedMesh = nullptr; }
    void OnDidModifyMesh();

protected:
    ~MeshRenderer() override;

private:
    // The scale matrix a copy was made with, and the copy (hide flags 13).
    struct ScaledMeshCache {
        Matrix4x4f matrix;
        Mesh* mesh = nullptr;
    };

    void LinkToMesh(Mesh* mesh);
    void DestroyScaledMesh();

    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_MeshReference;   // the filter's "m_Mesh"; not serialized here
    std::unique_ptr<ScaledMeshCache> m_ScaledMesh;
    bool m_RescaleCheckDue = true;
    bool m_ScaledMeshDirty = false;
};

} // namespace Velto
