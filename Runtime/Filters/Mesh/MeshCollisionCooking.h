#pragma once
#include <cstdint>
#include <vector>

// The mesh's seam to the physics layer: cooking collision descriptions into
// streams and turning streams into physics meshes belong to physics, which
// installs its implementation at start-up. Until then the installed null
// implementation answers "no physics mesh" (and says so once in the log).
namespace Velto {

// A triangle soup for cooking: points (12-byte stride) and UInt32 triangles
// (12-byte stride). The memory belongs to the caller for the call.
struct CollisionMeshDescription {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    const float* points = nullptr;
    const uint32_t* triangles = nullptr;
    uint32_t flags = 0;   // 1 flip the normals; 4 build the convex hull
};

class MeshCollisionCooking {
public:
    virtual ~MeshCollisionCooking() = default;
    // Writes the cooked mesh to outStream; false when cooking failed.
    virtual bool Cook(const CollisionMeshDescription& description, bool convex, std::vector<uint8_t>& outStream) = 0;
    // A physics mesh from a cooked stream, or null.
    virtual void* CreateMesh(const std::vector<uint8_t>& stream, bool convex) = 0;
    virtual void ReleaseMesh(void* mesh, bool convex) = 0;
};

// Never null: the installed implementation or the null one.
MeshCollisionCooking& GetMeshCollisionCooking();
// Null restores the null implementation. The caller keeps ownership.
void SetMeshCollisionCooking(MeshCollisionCooking* cooking);

} // namespace Velto
