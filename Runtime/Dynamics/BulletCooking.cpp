/*
 * Checks mesh descriptions, writes them to a stream in the tagged layout described below, reads
 * them back into BulletCookedMesh objects, and builds continuous-collision skeletons. Cooking only
 * checks and serializes; CreateMesh checks every header field, point and index again on reading,
 * because the stream may hold any bytes. The SDK owns cooked meshes and skeletons through m_Meshes
 * and m_Skeletons. Releasing one only marks it, and DeleteIfUnused erases it once it is both
 * released and has no users. The counts report only unreleased items, so a released mesh that is
 * still in use is not counted but stays alive.
 */
#include "Runtime/Dynamics/BulletWorld.h"

#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

// Cooking, cooked meshes and continuous-collision skeletons. A cooking is our own little format, written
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

// A description is usable when it has between 1 and kMaxCookedCount points and every coordinate is
// finite; callers check the triangles themselves.
bool IsUsableDesc(const PhysicsMeshDesc& desc)
{
    if (desc.vertexCount == 0 || desc.points == nullptr || desc.vertexCount > kMaxCookedCount)
        return false;
    // Three floats per vertex, so every coordinate of every point is tested.
    for (uint64_t i = 0; i < uint64_t {desc.vertexCount} * 3; ++i) {
        if (!std::isfinite(desc.points[i]))
            return false;
    }
    return true;
}

// Writes five dwords in exactly the order CreateMesh reads them back; the kind dword is 1 for
// convex and 0 for triangles.
void StoreHeader(PhysicsStream& stream, bool convex, uint32_t vertexCount, uint32_t triangleCount)
{
    stream.StoreDword(kCookedTag).StoreDword(kCookedVersion).StoreDword(convex ? 1u : 0u);
    stream.StoreDword(vertexCount).StoreDword(triangleCount);
}

// The hull of the points, or false when it has no face.
bool ComputeHull(const float* points, uint32_t count, btConvexHullComputer& hull)
{
    // The stride is 12 bytes (three packed floats), and shrink and shrinkClamp are both 0, so the
    // hull is not shrunk.
    hull.compute(points, 3 * sizeof(float), static_cast<int>(count), 0, 0);
    return hull.vertices.size() > 0;
}

// Sums a·(b×c) over fan triangles (a, source, target), where each face is fanned from its first
// source vertex a; each term is six times a signed tetrahedron volume against the origin. The
// guard stops the walk after as many steps as there are edges, and the absolute value removes the
// orientation sign.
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

// The volume a closed triangle mesh encloses; for a mesh that encloses
// nothing (a sheet, an open shell) the volume of its bounds, so that a
// moving mesh still takes its share of a body's mass.
float TriangleMeshVolume(const std::vector<float>& points, const std::vector<int32_t>& triangles)
{
    // Indices are used unchecked; CreateMesh has already rejected any index outside the points.
    const auto point = [&](int32_t index) {
        const size_t at = 3 * static_cast<size_t>(index);
        return btVector3(points[at], points[at + 1], points[at + 2]);
    };
    btScalar sixTimes = 0;
    // For a closed, consistently wound mesh, this sum is six times the enclosed volume; an open
    // mesh leaves a partial sum.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        sixTimes += point(triangles[t]).dot(point(triangles[t + 1]).cross(point(triangles[t + 2])));
    // The axis-aligned bounds of all points start inverted, so the first point sets both min and
    // max.
    btVector3 min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 max = -min;
    for (size_t p = 0; p + 2 < points.size(); p += 3) {
        min.setMin(btVector3(points[p], points[p + 1], points[p + 2]));
        max.setMax(btVector3(points[p], points[p + 1], points[p + 2]));
    }
    const btVector3 size = max - min;
    const btScalar bounds = size.x() * size.y() * size.z();
    const btScalar enclosed = std::abs(sixTimes) / 6;
    // Example: a unit cube gives an enclosed volume of 1 against bounds of 1, so 1 is returned. An
    // open shell with bounds of 8 and an enclosed volume of 0.0001 is below 8×1e-4 = 0.0008, so 8
    // is returned.
    return static_cast<float>(enclosed > bounds * btScalar(1e-4) ? enclosed : bounds);
}

} // namespace

// ---- Cooked mesh ----

BulletCookedMesh::BulletCookedMesh(bool convex, std::vector<float> points, std::vector<int32_t> triangles)
    : m_Convex(convex)
    , m_Points(std::move(points))
    , m_Triangles(std::move(triangles))
{
    // A convex mesh keeps only its points and volume; it builds no array or tree, so MakeShape
    // must take its convex branch for it.
    if (m_Convex) {
        btConvexHullComputer hull;
        if (ComputeHull(m_Points.data(), GetVertexCount(), hull))
            m_Volume = HullVolume(hull);
        return;
    }
    // The array points into m_Triangles and m_Points instead of copying them, so those vectors
    // must stay unchanged while the mesh lives. Both strides are 12 bytes.
    m_Array = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(GetTriangleCount()), m_Triangles.data(),
                                                           static_cast<int>(3 * sizeof(int32_t)),
                                                           static_cast<int>(GetVertexCount()), m_Points.data(),
                                                           static_cast<int>(3 * sizeof(float)));
    // The quantized BVH is built once here and shared by every static shape that MakeShape wraps
    // around it.
    m_Tree = std::make_unique<btBvhTriangleMeshShape>(m_Array.get(), true, true);
    m_Volume = TriangleMeshVolume(m_Points, m_Triangles);
}

BulletCookedMesh::~BulletCookedMesh() = default;

// The caller owns the returned shape. The moving and static shapes reference m_Array or m_Tree, so
// this mesh must outlive them.
std::unique_ptr<btCollisionShape> BulletCookedMesh::MakeShape(bool moving) const
{
    if (m_Convex)
        return std::make_unique<btConvexHullShape>(m_Points.data(), static_cast<int>(GetVertexCount()),
                                                   static_cast<int>(3 * sizeof(float)));
    // A moving triangle mesh gets a GImpact shape on the shared array; updateBound computes its
    // bounds before first use.
    if (moving) {
        auto mesh = std::make_unique<btGImpactMeshShape>(m_Array.get());
        mesh->updateBound();
        return mesh;
    }
    // The unit-scale wrapper lets each static body share the one BVH in m_Tree.
    return std::make_unique<btScaledBvhTriangleMeshShape>(m_Tree.get(), btVector3(1, 1, 1));
}

// Example: index 2 reads the corner indices m_Triangles[6..8], and each corner index p gives the
// point m_Points[3p..3p+2]. Convex meshes keep no triangles, so they always return false.
bool BulletCookedMesh::GetTriangle(uint32_t index, btVector3 (&outCorners)[3]) const
{
    if (m_Convex || index >= GetTriangleCount())
        return false;
    for (size_t corner = 0; corner < 3; ++corner) {
        const size_t point = 3 * static_cast<size_t>(m_Triangles[3 * size_t {index} + corner]);
        outCorners[corner] = btVector3(m_Points[point], m_Points[point + 1], m_Points[point + 2]);
    }
    return true;
}

// ---- Cooking ----

bool BulletPhysicsSDK::CookTriangleMesh(const PhysicsMeshDesc& desc, PhysicsStream& stream)
{
    // On top of the point checks, a triangle cooking needs a non-null, non-empty index list of at
    // most kMaxCookedCount triangles.
    if (!IsUsableDesc(desc) || desc.triangleCount == 0 || desc.triangles == nullptr ||
        desc.triangleCount > kMaxCookedCount)
        return false;
    // The indices are copied so that flipping never touches the caller's data; every index must
    // name an existing vertex.
    std::vector<uint32_t> triangles(desc.triangles, desc.triangles + uint64_t {desc.triangleCount} * 3);
    for (const uint32_t index : triangles) {
        if (index >= desc.vertexCount)
            return false;
    }
    // Swapping the second and third corners reverses the winding, so (0,1,2) becomes (0,2,1) and
    // the face normal flips.
    if (desc.flags & kPhysicsMeshFlipNormals) {
        for (size_t t = 0; t < triangles.size(); t += 3)
            std::swap(triangles[t + 1], triangles[t + 2]);
    }
    StoreHeader(stream, false, desc.vertexCount, desc.triangleCount);
    // The points go out raw from the description, and the indices from the possibly flipped copy;
    // the result depends only on the two buffer writes.
    return stream.StoreBuffer(desc.points, uint64_t {desc.vertexCount} * 3 * sizeof(float)) &&
           stream.StoreBuffer(triangles.data(), triangles.size() * sizeof(uint32_t));
}

bool BulletPhysicsSDK::CookConvexMesh(const PhysicsMeshDesc& desc, PhysicsStream& stream)
{
    if (!IsUsableDesc(desc))
        return false;
    // Only the hull's vertices are stored, so interior points are dropped and the triangle count
    // is written as 0.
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

// Reads all five header dwords before checking any of them. The tag, version and kind must match
// the request. A convex mesh must have zero triangles and a triangle mesh at least one, and both
// counts are capped before anything is allocated.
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
    // The indices are cooked as UInt32 but read as int32_t of the same size, so a stored index of
    // 2^31 or more reads as negative and is rejected below.
    std::vector<float> points(size_t {vertexCount} * 3);
    std::vector<int32_t> triangles(size_t {triangleCount} * 3);
    if (!stream.ReadBuffer(points.data(), points.size() * sizeof(float)) ||
        !stream.ReadBuffer(triangles.data(), triangles.size() * sizeof(int32_t))) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter, "%s: the cooked mesh is cut short", what);
        return nullptr;
    }
    // These checks repeat the cooking checks because the stream may not have come from the cooking
    // functions.
    const bool pointsBad = std::any_of(points.begin(), points.end(), [](float v) { return !std::isfinite(v); });
    const bool trianglesBad = std::any_of(triangles.begin(), triangles.end(), [&](int32_t index) {
        return index < 0 || static_cast<uint32_t>(index) >= vertexCount;
    });
    if (pointsBad || trianglesBad) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter,
                            "%s: the cooked mesh has points that are not finite or triangles out of range", what);
        return nullptr;
    }
    // The SDK keeps ownership; the raw pointer stays valid until DeleteIfUnused erases the mesh.
    m_Meshes.push_back(std::make_unique<BulletCookedMesh>(convex, std::move(points), std::move(triangles)));
    return m_Meshes.back().get();
}

namespace {

// The owned resource that is item, or null.
template<class Resource, class Interface>
Resource* FindOwned(const std::vector<std::unique_ptr<Resource>>& owned, const Interface& item)
{
    // A linear search by address. The comparison needs Resource to derive from Interface, and an
    // item from another SDK is simply not found.
    for (const std::unique_ptr<Resource>& resource : owned) {
        if (resource.get() == &item)
            return resource.get();
    }
    return nullptr;
}

template<class Resource>
void DeleteIfUnused(std::vector<std::unique_ptr<Resource>>& owned, Resource& item)
{
    // Both conditions are needed: a released mesh that still has users stays owned until a later
    // call finds its user count at zero.
    if (!item.IsReleased() || item.GetUserCount() > 0)
        return;
    std::erase_if(owned, [&](const std::unique_ptr<Resource>& resource) { return resource.get() == &item; });
}

template<class Resource>
int32_t CountUnreleased(const std::vector<std::unique_ptr<Resource>>& owned)
{
    // Released items are left out even while users keep them alive.
    return static_cast<int32_t>(std::count_if(owned.begin(), owned.end(), [](const std::unique_ptr<Resource>& item) {
        return !item->IsReleased();
    }));
}

} // namespace

void BulletPhysicsSDK::ReleaseMesh(PhysicsCookedMesh& mesh, bool convex)
{
    BulletCookedMesh* const found = FindOwned(m_Meshes, mesh);
    // Rejects unknown items, a second release, and a kind mismatch, such as a convex mesh passed
    // to releaseTriangleMesh.
    if (found == nullptr || found->IsReleased() || found->IsConvex() != convex) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidOperation, "%s: not a live %s mesh of this SDK",
                            convex ? "releaseConvexMesh" : "releaseTriangleMesh", convex ? "convex" : "triangle");
        return;
    }
    // It must be marked first, because DeleteIfUnused erases only released items.
    found->MarkReleased();
    DeleteMeshIfUnused(*found);
}

void BulletPhysicsSDK::DeleteMeshIfUnused(BulletCookedMesh& mesh)
{
    DeleteIfUnused(m_Meshes, mesh);
}

int32_t BulletPhysicsSDK::GetCookedMeshCount() const
{
    return CountUnreleased(m_Meshes);
}

// ---- Continuous-collision skeletons ----

namespace {

// The distance from the centroid to the nearest face plane; 0 or less when
// the centroid is not inside every face (no room inside).
float InsideRadius(const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles)
{
    // The centroid is the plain average of the vertices; IsUsableDesc guarantees at least one
    // vertex, so the divisor is never zero.
    btVector3 centroid(0, 0, 0);
    for (const Vector3f& point : points)
        centroid += btVector3(point.x, point.y, point.z);
    centroid /= static_cast<btScalar>(points.size());
    btScalar radius = BT_LARGE_FLOAT;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vector3f& a = points[triangles[t]];
        const Vector3f& b = points[triangles[t + 1]];
        const Vector3f& c = points[triangles[t + 2]];
        const btVector3 corner(a.x, a.y, a.z);
        const btVector3 normal = (btVector3(b.x, b.y, b.z) - corner).cross(btVector3(c.x, c.y, c.z) - corner);
        if (normal.length2() <= SIMD_EPSILON * SIMD_EPSILON)
            continue;   // a sliver face bounds nothing
        // Example: for a cube of side 2 centred on the origin, the centroid is the origin and each
        // face plane is 1 away, so the radius is 1.
        radius = std::min(radius, std::abs(normal.normalized().dot(centroid - corner)));
    }
    // If every face is a sliver, the radius never drops below BT_LARGE_FLOAT and 0 is returned, so
    // creation fails.
    return radius < BT_LARGE_FLOAT ? static_cast<float>(radius) : 0.0f;
}

} // namespace

BulletCcdSkeleton::BulletCcdSkeleton(std::vector<Vector3f> points, std::vector<uint32_t> triangles,
                                     float insideRadius)
    : m_Points(std::move(points))
    , m_Triangles(std::move(triangles))
    , m_InsideRadius(insideRadius)
{
}

// An index outside the points yields the zero vector instead of failing.
Vector3f BulletCcdSkeleton::GetVertex(uint32_t index) const
{
    return index < m_Points.size() ? m_Points[index] : Vector3f::zero;
}

PhysicsCcdSkeleton* BulletPhysicsSDK::CreateCCDSkeleton(const PhysicsMeshDesc& desc)
{
    // Short-circuiting means the indices are read only when the count is non-zero and capped and
    // the pointer is non-null; each index must be below vertexCount.
    const bool indicesUsable = desc.triangleCount != 0 && desc.triangles != nullptr &&
                               desc.triangleCount <= kMaxCookedCount &&
                               std::all_of(desc.triangles, desc.triangles + uint64_t {desc.triangleCount} * 3,
                                           [&](uint32_t index) { return index < desc.vertexCount; });
    if (!IsUsableDesc(desc) || !indicesUsable) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter,
                            "createCCDSkeleton: needs finite points and triangles that index them");
        return nullptr;
    }
    // Repacks the flat float triples into Vector3f points; with the count capped at 2^22, 3*i
    // stays well inside 32 bits.
    std::vector<Vector3f> points(desc.vertexCount);
    for (uint32_t i = 0; i < desc.vertexCount; ++i)
        points[i] = Vector3f(desc.points[3 * i], desc.points[3 * i + 1], desc.points[3 * i + 2]);
    std::vector<uint32_t> triangles(desc.triangles, desc.triangles + uint64_t {desc.triangleCount} * 3);
    const float radius = InsideRadius(points, triangles);
    // Written as a negated comparison so that a NaN radius is also rejected.
    if (!(radius > 0.0f)) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter,
                            "createCCDSkeleton: the mesh has no room inside (flat, or its centroid outside a face)");
        return nullptr;
    }
    m_Skeletons.push_back(std::make_unique<BulletCcdSkeleton>(std::move(points), std::move(triangles), radius));
    return m_Skeletons.back().get();
}

// Works like ReleaseMesh, except that skeletons have no kind to check.
void BulletPhysicsSDK::ReleaseCCDSkeleton(PhysicsCcdSkeleton& skeleton)
{
    BulletCcdSkeleton* const found = FindOwned(m_Skeletons, skeleton);
    if (found == nullptr || found->IsReleased()) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidOperation,
                            "releaseCCDSkeleton: not a live skeleton of this SDK");
        return;
    }
    found->MarkReleased();
    DeleteSkeletonIfUnused(*found);
}

void BulletPhysicsSDK::DeleteSkeletonIfUnused(BulletCcdSkeleton& skeleton)
{
    DeleteIfUnused(m_Skeletons, skeleton);
}

int32_t BulletPhysicsSDK::GetCCDSkeletonCount() const
{
    return CountUnreleased(m_Skeletons);
}

} // namespace Velto
