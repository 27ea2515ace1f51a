/*
 * Adapts the physics SDK to the mesh collision cooking seam. One static object cooks mesh
 * descriptions into bytes, rebuilds SDK meshes from those bytes and releases them. Each call looks
 * up the process-wide SDK, so without one every operation fails or does nothing. Install points
 * the seam at that object; Remove clears it only while it still points there.
 */
#include "Runtime/Dynamics/PhysicsMeshCooking.h"

#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Filters/Mesh/MeshCollisionCooking.h"

namespace Velto {

namespace {

// The mesh's cooked streams are SDK cookings; its physics meshes are the
// SDK's cooked meshes (PhysicsCookedMesh pointers).
class PhysicsMeshCooking final : public MeshCollisionCooking {
public:
    bool Cook(const CollisionMeshDescription& description, bool convex, std::vector<uint8_t>& outStream) override
    {
        PhysicsSDK* const sdk = GetPhysicsSDK();
        if (sdk == nullptr)
            return false;
        PhysicsMeshDesc desc;
        desc.vertexCount = description.vertexCount;
        desc.triangleCount = description.triangleCount;
        desc.points = description.points;
        desc.triangles = description.triangles;
        desc.flags = description.flags;
        MemoryStream stream(nullptr, 0);
        const bool cooked = convex ? sdk->CookConvexMesh(desc, stream) : sdk->CookTriangleMesh(desc, stream);
        if (!cooked)
            return false;
        // The stream starts with no buffer, and only the bytes up to its write position form the
        // cooking.
        outStream.assign(stream.GetData(), stream.GetData() + stream.GetWritePosition());
        return true;
    }

    void* CreateMesh(const std::vector<uint8_t>& cooked, bool convex) override
    {
        PhysicsSDK* const sdk = GetPhysicsSDK();
        // An empty cooking yields no mesh, and the SDK is never asked to read it.
        if (sdk == nullptr || cooked.empty())
            return nullptr;
        MemoryStream stream(cooked.data(), cooked.size());
        return convex ? sdk->CreateConvexMesh(stream) : sdk->CreateTriangleMesh(stream);
    }

    void ReleaseMesh(void* mesh, bool convex) override
    {
        PhysicsSDK* const sdk = GetPhysicsSDK();
        if (sdk == nullptr || mesh == nullptr)
            return;
        // The pointer must come from CreateMesh, and convex must match the kind it was made as.
        PhysicsCookedMesh& cooked = *static_cast<PhysicsCookedMesh*>(mesh);
        if (convex)
            sdk->ReleaseConvexMesh(cooked);
        else
            sdk->ReleaseTriangleMesh(cooked);
    }
};

PhysicsMeshCooking s_Cooking;

} // namespace

void InstallPhysicsMeshCooking()
{
    SetMeshCollisionCooking(&s_Cooking);
}

void RemovePhysicsMeshCooking()
{
    // A cooking installed by someone else since is left in place.
    if (&GetMeshCollisionCooking() == &s_Cooking)
        SetMeshCollisionCooking(nullptr);
}

} // namespace Velto
