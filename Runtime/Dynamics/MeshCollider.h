#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collider.h"

namespace Velto {

class Mesh;
class PhysicsCookedMesh;

// A collider over a mesh: its triangles as a triangle-mesh shape (on a
// static actor or on a rigidbody, kinematic or not), or with "m_Convex" the
// convex hull of its vertices. An unscaled transform on a mesh unchanged
// since its shared cooking uses the mesh's shared cooked mesh; a scaled
// transform (or a changed mesh) cooks a private copy with the scale applied,
// released with the shape. The mesh's destruction releases the shape. A mesh
// without triangles, or a failed cooking, gives no shape and no message.
// Main thread.
class MeshCollider final : public Collider {
    VELTO_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    VELTO_DECLARE_TRANSFER()
public:
    MeshCollider(AllocatorLabel label, ObjectCreationMode mode);
    // Registers the mesh-destruction handler.
    static void InitializeClass();

    void ActivateAfterLoad(int loadMode) override;
    void ResetToDefaults() override;

    const PPtr<Mesh>& GetSharedMesh() const { return m_Mesh; }
    // Nothing when the mesh is the one in use; else stores it and rebuilds.
    void SetSharedMesh(const PPtr<Mesh>& mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);

    // The shape uses the mesh's shared cooked mesh (not a private copy).
    bool UsesSharedCookedMesh() const { return m_UsesSharedCookedMesh; }
    // The mesh the last CreateShape tried; 0 when it found none.
    InstanceID GetMeshInUse() const { return m_MeshInUse; }

    void ReleaseShape() override;
    // A new shape from the same cooked mesh (nothing is cooked again).
    void RecreateShape() override;

    // ---- Message handler ----
    void OnDidModifyMeshDelete();

protected:
    ~MeshCollider() override;

    void CreateShape(const Rigidbody* ignore) override;
    // A scaled mesh is cooked again for its new scale.
    void ApplyScale() override { CreateShape(nullptr); }
    void HandleTransformChanged(int32_t mask) override { HandlePrimitiveTransformChanged(mask); }

private:
    void BuildShape(PhysicsCookedMesh& cooked, const Rigidbody* ignore);
    void ReleasePrivateMesh(PhysicsCookedMesh* cooked, bool convex);
    void Unlink();

    bool m_SmoothSphereCollisions = false;   // serialized as "m_SmoothSphereCollisions"
    bool m_Convex = false;                   // serialized as "m_Convex"
    bool m_UsesSharedCookedMesh = false;
    PPtr<Mesh> m_Mesh;                       // serialized as "m_Mesh"
    InstanceID m_MeshInUse = 0;
    Mesh* m_LinkedMesh = nullptr;            // in its user list while a shape built from it exists
};

} // namespace Velto
