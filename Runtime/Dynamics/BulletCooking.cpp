#include "Runtime/Dynamics/BulletWorld.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

// Cooking and cooked meshes. A cooking is our own little format, written
// and read through the stream's typed operations:
//   "VMSH" tag, version 1, kind (0 triangles, 1 convex hull), vertex count,
//   triangle count, the points (3 floats each), the triangles (3 UInt32 each).
// A convex cooking keeps only the hull's points.
namespace Velto {

namespace {

constexpr uint32_t kCookedTag = 0x48534D56u;   // "VMSH" in memory
constexpr uint32_t kCookedVersion = 1;
// Far more than a mesh may hold (65535 vertices); keeps a corrupt count from
// asking for gigabytes before the short read shows it.
constexpr uint32_t kMaxCookedCount = 1u << 22;

bool IsUsableDesc(const PhysicsMeshDesc& desc)
{
    if (desc.vertexCount == 0 || desc.points == nullptr || desc.vertexCount > kMaxCookedCount)
        return false;
    for (uint64_t i = 0; i < uint64_t {desc.vertexCount} * 3; ++i) {
        if (!std::isfinite(desc.points[i]))
            return false;
    }
    return true;
}

void StoreHeader(PhysicsStream& stream, bool convex, uint32_t vertexCount, uint32_t triangleCount)
{
    stream.StoreDword(kCookedTag).StoreDword(kCookedVersion).StoreDword(convex ? 1u : 0u);
    stream.StoreDword(vertexCount).StoreDword(triangleCount);
}

// The hull of the points, or false when it has no face.
bool ComputeHull(const float* points, uint32_t count, btConvexHullComputer& hull)
{
    hull.compute(points, 3 * sizeof(float), static_cast<int>(count), 0, 0);
    return hull.vertices.size() > 0;
}

float HullVolume(const btConvexHullComputer& hull)
{
    btScalar sixTimes = 0;
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* const first = &hull.edges[hull.faces[f]];
        const int a = first->getSourceVertex();
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        for (int guard = 0; edge->getTargetVertex() != a && guard < hull.edges.size(); ++guard) {
            const btVector3& va = hull.vertices[a];
            sixTimes += va.dot(hull.vertices[edge->getSourceVertex()].cross(hull.vertices[edge->getTargetVertex()]));
            edge = edge->getNextEdgeOfFace();
        }
    }
    return static_cast<float>(std::abs(sixTimes) / 6);
}

} // namespace

// ---- Cooked mesh ----

BulletCookedMesh::BulletCookedMesh(bool convex, std::vector<float> points, std::vector<int32_t> triangles)
    : m_Convex(convex)
    , m_Points(std::move(points))
    , m_Triangles(std::move(triangles))
{
    if (m_Convex) {
        btConvexHullComputer hull;
        if (ComputeHull(m_Points.data(), GetVertexCount(), hull))
            m_Volume = HullVolume(hull);
        return;
    }
    m_Array = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(GetTriangleCount()), m_Triangles.data(),
                                                           static_cast<int>(3 * sizeof(int32_t)),
                                                           static_cast<int>(GetVertexCount()), m_Points.data(),
                                                           static_cast<int>(3 * sizeof(float)));
    m_Tree = std::make_unique<btBvhTriangleMeshShape>(m_Array.get(), true, true);
}

BulletCookedMesh::~BulletCookedMesh() = default;

std::unique_ptr<btCollisionShape> BulletCookedMesh::MakeShape() const
{
    if (m_Convex)
        return std::make_unique<btConvexHullShape>(m_Points.data(), static_cast<int>(GetVertexCount()),
                                                   static_cast<int>(3 * sizeof(float)));
    return std::make_unique<btScaledBvhTriangleMeshShape>(m_Tree.get(), btVector3(1, 1, 1));
}

// ---- Cooking ----

bool BulletPhysicsSDK::CookTriangleMesh(const PhysicsMeshDesc& desc, PhysicsStream& stream)
{
    if (!IsUsableDesc(desc) || desc.triangleCount == 0 || desc.triangles == nullptr ||
        desc.triangleCount > kMaxCookedCount)
        return false;
    std::vector<uint32_t> triangles(desc.triangles, desc.triangles + uint64_t {desc.triangleCount} * 3);
    for (const uint32_t index : triangles) {
        if (index >= desc.vertexCount)
            return false;
    }
    if (desc.flags & kPhysicsMeshFlipNormals) {
        for (size_t t = 0; t < triangles.size(); t += 3)
            std::swap(triangles[t + 1], triangles[t + 2]);
    }
    StoreHeader(stream, false, desc.vertexCount, desc.triangleCount);
    return stream.StoreBuffer(desc.points, uint64_t {desc.vertexCount} * 3 * sizeof(float)) &&
           stream.StoreBuffer(triangles.data(), triangles.size() * sizeof(uint32_t));
}

bool BulletPhysicsSDK::CookConvexMesh(const PhysicsMeshDesc& desc, PhysicsStream& stream)
{
    if (!IsUsableDesc(desc))
        return false;
    btConvexHullComputer hull;
    if (!ComputeHull(desc.points, desc.vertexCount, hull))
        return false;
    std::vector<float> points;
    points.reserve(static_cast<size_t>(hull.vertices.size()) * 3);
    for (int i = 0; i < hull.vertices.size(); ++i) {
        points.push_back(static_cast<float>(hull.vertices[i].x()));
        points.push_back(static_cast<float>(hull.vertices[i].y()));
        points.push_back(static_cast<float>(hull.vertices[i].z()));
    }
    StoreHeader(stream, true, static_cast<uint32_t>(hull.vertices.size()), 0);
    return stream.StoreBuffer(points.data(), points.size() * sizeof(float));
}

// ---- Cooked meshes ----

PhysicsCookedMesh* BulletPhysicsSDK::CreateTriangleMesh(PhysicsStream& stream)
{
    return CreateMesh(stream, false);
}

PhysicsCookedMesh* BulletPhysicsSDK::CreateConvexMesh(PhysicsStream& stream)
{
    return CreateMesh(stream, true);
}

PhysicsCookedMesh* BulletPhysicsSDK::CreateMesh(PhysicsStream& stream, bool convex)
{
    const char* const what = convex ? "createConvexMesh" : "createTriangleMesh";
    const uint32_t tag = stream.ReadDword();
    const uint32_t version = stream.ReadDword();
    const uint32_t kind = stream.ReadDword();
    const uint32_t vertexCount = stream.ReadDword();
    const uint32_t triangleCount = stream.ReadDword();
    if (tag != kCookedTag || version != kCookedVersion || kind != (convex ? 1u : 0u)) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter,
                            "%s: the stream does not hold a cooked %s mesh", what, convex ? "convex" : "triangle");
        return nullptr;
    }
    if (vertexCount == 0 || vertexCount > kMaxCookedCount || triangleCount > kMaxCookedCount ||
        (convex ? triangleCount != 0 : triangleCount == 0)) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter,
                            "%s: the cooked mesh has %u vertices and %u triangles", what, vertexCount, triangleCount);
        return nullptr;
    }
    std::vector<float> points(size_t {vertexCount} * 3);
    std::vector<int32_t> triangles(size_t {triangleCount} * 3);
    if (!stream.ReadBuffer(points.data(), points.size() * sizeof(float)) ||
        !stream.ReadBuffer(triangles.data(), triangles.size() * sizeof(int32_t))) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter, "%s: the cooked mesh is cut short", what);
        return nullptr;
    }
    const bool pointsBad = std::any_of(points.begin(), points.end(), [](float v) { return !std::isfinite(v); });
    const bool trianglesBad = std::any_of(triangles.begin(), triangles.end(), [&](int32_t index) {
        return index < 0 || static_cast<uint32_t>(index) >= vertexCount;
    });
    if (pointsBad || trianglesBad) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter,
                            "%s: the cooked mesh has points that are not finite or triangles out of range", what);
        return nullptr;
    }
    m_Meshes.push_back(std::make_unique<BulletCookedMesh>(convex, std::move(points), std::move(triangles)));
    return m_Meshes.back().get();
}

void BulletPhysicsSDK::ReleaseMesh(PhysicsCookedMesh& mesh, bool convex)
{
    const auto found = std::find_if(m_Meshes.begin(), m_Meshes.end(),
                                    [&](const std::unique_ptr<BulletCookedMesh>& owned) { return owned.get() == &mesh; });
    if (found == m_Meshes.end() || (*found)->IsReleased() || (*found)->IsConvex() != convex) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidOperation, "%s: not a live %s mesh of this SDK",
                            convex ? "releaseConvexMesh" : "releaseTriangleMesh", convex ? "convex" : "triangle");
        return;
    }
    (*found)->MarkReleased();
    DeleteMeshIfUnused(**found);
}

void BulletPhysicsSDK::DeleteMeshIfUnused(BulletCookedMesh& mesh)
{
    if (!mesh.IsReleased() || mesh.GetReferenceCount() > 0)
        return;
    std::erase_if(m_Meshes, [&](const std::unique_ptr<BulletCookedMesh>& owned) { return owned.get() == &mesh; });
}

int32_t BulletPhysicsSDK::GetCookedMeshCount() const
{
    return static_cast<int32_t>(std::count_if(m_Meshes.begin(), m_Meshes.end(),
                                              [](const std::unique_ptr<BulletCookedMesh>& mesh) {
                                                  return !mesh->IsReleased();
                                              }));
}

} // namespace Velto
