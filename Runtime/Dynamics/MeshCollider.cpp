/*
 * Builds a mesh collider's physics shape from a cooked mesh and rebuilds it when the mesh, the
 * convex or smooth-sphere setting, or the scale changes. CreateShape first releases the old shape.
 * It then takes the mesh's shared cooked mesh or cooks a private scaled copy, and adds the
 * collider to the mesh's user list. ReleaseShape undoes both steps and frees only private cooked
 * meshes.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MeshCollider, ClassKind::Concrete, &MeshCollider::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(MeshCollider)

namespace {

// Mesh flag 1 of a mesh shape.
constexpr uint32_t kSmoothSphereCollisions = 1;

} // namespace

void MeshCollider::InitializeClass()
{
    RegisterMessageHandler<&MeshCollider::OnDidModifyMeshDelete>(kOnDidModifyMeshDelete);
}

MeshCollider::MeshCollider(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

MeshCollider::~MeshCollider()
{
    // The qualified call runs this class's release, which also unlinks from the mesh and frees a
    // private cooked mesh.
    MeshCollider::ReleaseShape();
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

// ---- Object ----

void MeshCollider::ActivateAfterLoad(int loadMode)
{
    // A shape that already exists is compared with the loaded settings and rebuilt only where they
    // differ, for example m_Convex true over a triangle-mesh shape. SetSharedMesh then skips the
    // rebuild while m_Mesh is still the mesh in use.
    if (m_Shape != nullptr && m_Convex != (m_Shape->GetType() == PhysicsShapeType::Convex))
        SetConvex(m_Convex);
    if (m_Shape != nullptr) {
        if (m_SmoothSphereCollisions != ((m_Shape->GetMeshFlags() & kSmoothSphereCollisions) != 0))
            SetSmoothSphereCollisions(m_SmoothSphereCollisions);
        SetSharedMesh(m_Mesh);
    }
    Super::ActivateAfterLoad(loadMode);
}

void MeshCollider::ResetToDefaults()
{
    GameObject* const gameObject = GetGameObjectPtr();
    const MeshFilter* const filter = gameObject != nullptr ? gameObject->QueryComponent<MeshFilter>() : nullptr;
    // Adopts the MeshFilter's mesh only when the collider has none and the filter has one. The
    // shape is built only while the game object is active, and before the two flags are reset.
    if (filter != nullptr && m_Mesh.GetInstanceID() == 0 && filter->GetSharedMesh().GetInstanceID() != 0) {
        m_Mesh = filter->GetSharedMesh();
        if (IsGameObjectActive())
            CreateShape(nullptr);
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

// ---- Settings ----

void MeshCollider::SetSharedMesh(const PPtr<Mesh>& mesh)
{
    // A zero m_MeshInUse never matches, so a mesh id of 0 is still stored and rebuilt.
    if (mesh.GetInstanceID() == m_MeshInUse && m_MeshInUse != 0)
        return;
    m_Mesh = mesh;
    if (IsGameObjectActive() && GetEnabled())
        CreateShape(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    // Without a shape only the setting changes; the next CreateShape uses it.
    if (m_Shape != nullptr)
        CreateShape(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        CreateShape(nullptr);
}

// ---- Shape ----

void MeshCollider::CreateShape(const Rigidbody* ignore)
{
    ReleaseShape();
    Mesh* const mesh = m_Mesh.Get();
    if (mesh == nullptr) {
        m_MeshInUse = 0;
        return;
    }
    // This is recorded before the size checks, so a mesh too small for a shape still counts as the
    // mesh in use.
    m_MeshInUse = mesh->GetInstanceID();
    Transform* const transform = GetTransformPtr();
    if (mesh->GetCollisionTriangles().size() <= 2 || mesh->GetCollisionVertexCount() <= 0 || transform == nullptr)
        return;
    Matrix4x4f localToWorld;
    const uint32_t scaleKind = transform->ComputeLocalToWorld(localToWorld);
    Matrix4x4f scale;
    transform->ComputeWorldScaleMatrixIfScaled(scale);
    PhysicsCookedMesh* cooked = nullptr;
    // Any scale bit, or a collision-dirty mesh, cooks a private copy. The flag is set first
    // because ReleasePrivateMesh reads it to decide what to free.
    if ((scaleKind & (kUniformScaleTransform | kNonUniformScaleTransform)) != 0 || mesh->IsCollisionDirty()) {
        m_UsesSharedCookedMesh = false;
        cooked = static_cast<PhysicsCookedMesh*>(mesh->CreateCollisionMesh(m_Convex, scale, static_cast<int>(scaleKind)));
    } else {
        m_UsesSharedCookedMesh = true;
        cooked = static_cast<PhysicsCookedMesh*>(m_Convex ? mesh->GetSharedConvexMesh() : mesh->GetSharedTriangleMesh());
    }
    if (cooked == nullptr)
        return;
    mesh->AddObjectUser(this);
    m_LinkedMesh = mesh;
    BuildShape(*cooked, ignore);
    // No shape was made, so the link is undone and a private cooked mesh is freed; a shared one
    // stays with the mesh.
    if (m_Shape == nullptr) {
        Unlink();
        ReleasePrivateMesh(cooked, m_Convex);
    }
}

void MeshCollider::BuildShape(PhysicsCookedMesh& cooked, const Rigidbody* ignore)
{
    PhysicsShapeDesc desc;
    desc.type = cooked.IsConvex() ? PhysicsShapeType::Convex : PhysicsShapeType::TriangleMesh;
    desc.mesh = &cooked;
    desc.meshFlags = m_SmoothSphereCollisions ? kSmoothSphereCollisions : 0u;
    FinalizeCreate(desc, true, ignore);
}

void MeshCollider::ReleasePrivateMesh(PhysicsCookedMesh* cooked, bool convex)
{
    PhysicsSDK* const sdk = GetPhysicsSDK();
    // Shared cooked meshes belong to the mesh and are never released here.
    if (m_UsesSharedCookedMesh || cooked == nullptr || sdk == nullptr)
        return;
    if (convex)
        sdk->ReleaseConvexMesh(*cooked);
    else
        sdk->ReleaseTriangleMesh(*cooked);
}

void MeshCollider::Unlink()
{
    if (m_LinkedMesh != nullptr)
        m_LinkedMesh->RemoveObjectUser(this);
    m_LinkedMesh = nullptr;
}

void MeshCollider::ReleaseShape()
{
    Unlink();
    if (m_Shape == nullptr)
        return;
    // The mesh and type are read before the base class releases the shape. The private mesh is
    // freed only afterwards, so the shape never refers to a freed mesh.
    PhysicsCookedMesh* const cooked = m_Shape->GetMesh();
    const bool convex = m_Shape->GetType() == PhysicsShapeType::Convex;
    Collider::ReleaseShape();
    ReleasePrivateMesh(cooked, convex);
}

void MeshCollider::RecreateShape()
{
    if (m_Shape == nullptr)
        return;
    // Keeps the mesh link and reuses the old shape's cooked mesh; only a failed rebuild unlinks
    // and frees a private one.
    PhysicsCookedMesh* const cooked = m_Shape->GetMesh();
    const bool convex = m_Shape->GetType() == PhysicsShapeType::Convex;
    Collider::ReleaseShape();
    if (cooked != nullptr)
        BuildShape(*cooked, nullptr);
    if (m_Shape == nullptr) {
        Unlink();
        ReleasePrivateMesh(cooked, convex);
    }
}

void MeshCollider::OnDidModifyMeshDelete()
{
    // The mesh empties its user list itself.
    m_LinkedMesh = nullptr;
    // With the pointer already null, Unlink skips RemoveObjectUser, while the shape and any
    // private cooked mesh are still released.
    ReleaseShape();
}

} // namespace Velto
