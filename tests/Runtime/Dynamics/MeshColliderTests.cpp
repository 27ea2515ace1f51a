/*
 * Tests how MeshCollider turns a mesh into SDK shapes. Unscaled colliders share the mesh's cooked
 * triangle mesh, while scaled or mirrored ones cook a private copy with the scale built into the
 * vertices; the SDK's cooked-mesh count tracks both. Raycasts report the triangle hit and the
 * barycentric position on it. Destroying the mesh, changing settings, or swapping kinematic state
 * rebuilds or releases the shapes. The fixture makes floors and cubes as meshes and records their
 * IDs so that TearDown deletes those still alive.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "PhysicsSceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Velto {
namespace {

using Testing::PhysicsSceneTests;

class MeshColliderTests : public PhysicsSceneTests {
protected:
    void TearDown() override
    {
        // The scene is torn down before the meshes are deleted.
        PhysicsSceneTests::TearDown();
        // A test may have destroyed its meshes already.
        for (const InstanceID id : m_Meshes)
            DeleteObjectInstance(DynamicObjectCast<Mesh>(LookupObjectByInstanceID(id)));
    }

    // A 10 x 10 floor at y = 0 of two triangles: 0 covers x + z < 0, 1 the rest.
    Mesh& MakeFloor(int triangleCount = 2)
    {
        Mesh& mesh = *CreateObjectOfClass<Mesh>(0);
        m_Meshes.push_back(mesh.GetInstanceID());
        const Vector3f points[4] = {Vector3f(-5, 0, -5), Vector3f(-5, 0, 5), Vector3f(5, 0, 5), Vector3f(5, 0, -5)};
        // Triangle 0 is corners 0, 1, 3 and triangle 1 is 1, 2, 3. A count of 1 keeps only the
        // first 3 indices, and 0 gives a mesh with no triangles.
        const int32_t triangles[6] = {0, 1, 3, 1, 2, 3};
        mesh.SetVertices(points, 4);
        mesh.SetIndicesForSubMesh(triangles, 3 * triangleCount, 0, kMeshIndicesRebuildCollision);
        return mesh;
    }

    MeshCollider& MakeMeshCollider(const char* name, Mesh& mesh, const Vector3f& position = Vector3f::zero,
                                   const Vector3f& scale = Vector3f::one)
    {
        // The scale goes on the object: Vector3f::one leads to the shared cooking, any other scale
        // to a private one.
        GameObject& gameObject = MakeObject(name, position, scale);
        MeshCollider& collider = Add<MeshCollider>(gameObject);
        collider.SetSharedMesh(&mesh);
        return collider;
    }

    // Where a unit box dropped from 3 above comes to rest.
    float DropBoxOn(const Vector3f& at, int steps = 100)
    {
        GameObject& box = MakeObject("Box", at + Vector3f(0, 3, 0));
        Add<BoxCollider>(box);
        Add<Rigidbody>(box);
        Step(steps);
        // On a floor at y 0 the unit box settles with its centre at 0.5.
        return PositionOf(box).y;
    }

    // A unit cube as a mesh, centred on its origin, its faces turned outwards.
    Mesh& MakeCube()
    {
        Mesh& cube = *CreateObjectOfClass<Mesh>(0);
        m_Meshes.push_back(cube.GetInstanceID());
        const Vector3f points[8] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f),
                                    Vector3f(0.5f, 0.5f, -0.5f),   Vector3f(-0.5f, 0.5f, -0.5f),
                                    Vector3f(-0.5f, -0.5f, 0.5f),  Vector3f(0.5f, -0.5f, 0.5f),
                                    Vector3f(0.5f, 0.5f, 0.5f),    Vector3f(-0.5f, 0.5f, 0.5f)};
        // Twelve triangles, two per face, so any face ID on the cube is below 12.
        const int32_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                       3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
        cube.SetVertices(points, 8);
        cube.SetIndicesForSubMesh(triangles, 36, 0, kMeshIndicesRebuildCollision);
        return cube;
    }

    static PhysicsSDK& SDK() { return *GetPhysicsSDK(); }

    std::vector<InstanceID> m_Meshes;
};

TEST_F(MeshColliderTests, TwoUnscaledCollidersShareOneCookedMesh)
{
    Mesh& floor = MakeFloor();
    // Counts are compared to a baseline, since other meshes may already be cooked.
    const int32_t before = SDK().GetCookedMeshCount();
    MeshCollider& first = MakeMeshCollider("First", floor);
    MeshCollider& second = MakeMeshCollider("Second", floor, Vector3f(20, 0, 0));
    ASSERT_NE(first.GetShape(), nullptr);
    ASSERT_NE(second.GetShape(), nullptr);
    EXPECT_TRUE(first.UsesSharedCookedMesh());
    EXPECT_TRUE(second.UsesSharedCookedMesh());
    EXPECT_EQ(first.GetShape()->GetType(), PhysicsShapeType::TriangleMesh);
    EXPECT_EQ(first.GetShape()->GetMesh(), second.GetShape()->GetMesh());
    EXPECT_EQ(first.GetShape()->GetMesh(), floor.GetSharedTriangleMesh());
    // Two colliders on one unscaled mesh add one cooked mesh between them.
    EXPECT_EQ(SDK().GetCookedMeshCount(), before + 1);
    EXPECT_EQ(first.GetMeshInUse(), floor.GetInstanceID());
    // Releasing one leaves the other's shape.
    first.SetEnabled(false);
    EXPECT_EQ(first.GetShape(), nullptr);
    EXPECT_NE(second.GetShape(), nullptr);
    // Disabling one collider leaves the shared cooked mesh alive while the other still uses it.
    EXPECT_EQ(SDK().GetCookedMeshCount(), before + 1);
    // A box lands on the floor: its centre rests half its size above it.
    EXPECT_NEAR(DropBoxOn(Vector3f(20, 0, 0)), 0.5f, 0.06f);
}

TEST_F(MeshColliderTests, AScaledColliderCooksAPrivateScaledCopy)
{
    Mesh& floor = MakeFloor();
    MeshCollider& shared = MakeMeshCollider("Shared", floor);
    const int32_t before = SDK().GetCookedMeshCount();
    MeshCollider& scaled = MakeMeshCollider("Scaled", floor, Vector3f(40, 0, 0), Vector3f(2, 2, 2));
    ASSERT_NE(scaled.GetShape(), nullptr);
    EXPECT_FALSE(scaled.UsesSharedCookedMesh());
    EXPECT_NE(scaled.GetShape()->GetMesh(), shared.GetShape()->GetMesh());
    EXPECT_EQ(SDK().GetCookedMeshCount(), before + 1);
    // The scale is in the vertices: the floor reaches 10 from its centre.
    Vector3f min;
    Vector3f max;
    scaled.GetShape()->GetWorldBounds(min, max);
    // Centred at x 40 and scaled by 2, the 10-wide floor spans 30 to 50, so max.x − 40 is 10.
    EXPECT_NEAR(max.x - 40.0f, 10.0f, 0.1f);
    EXPECT_NEAR(min.z, -10.0f, 0.1f);
    // (48, 8) lies past the unscaled floor's reach of 5, so the box lands only if the copy holds
    // the scale.
    EXPECT_NEAR(DropBoxOn(Vector3f(48, 0, 8)), 0.5f, 0.06f);
    // Its release frees the private copy.
    scaled.SetEnabled(false);
    // Disabling the only user releases its private copy, taking the count back to the baseline.
    EXPECT_EQ(SDK().GetCookedMeshCount(), before);
}

TEST_F(MeshColliderTests, AMirroredColliderIsCookedPrivatelyAndStillHolds)
{
    Mesh& floor = MakeFloor();
    // Scale kind 4 | 8: scaled (and its triangles flipped) when cooked.
    MeshCollider& mirrored = MakeMeshCollider("Mirrored", floor, Vector3f(0, 0, 30), Vector3f(-2, 1, 1));
    ASSERT_NE(mirrored.GetShape(), nullptr);
    EXPECT_FALSE(mirrored.UsesSharedCookedMesh());
    Vector3f min;
    Vector3f max;
    mirrored.GetShape()->GetWorldBounds(min, max);
    EXPECT_NEAR(max.x, 10.0f, 0.1f);
    // Mirroring by −2 still spans −10 to 10 in x.
    EXPECT_NEAR(min.x, -10.0f, 0.1f);
    EXPECT_NEAR(DropBoxOn(Vector3f(8, 0, 30)), 0.5f, 0.06f);
    RaycastHit hit;
    // At x −8 only the doubled, mirrored floor lies below, and the hit shows its triangles answer
    // queries.
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(-8, 5, 30), Vector3f(0, -1, 0)), 10.0f, hit, -1));
    EXPECT_EQ(hit.collider, &mirrored);
}

TEST_F(MeshColliderTests, ARayOnAMeshColliderReportsTheTriangleAndWhereOnIt)
{
    Mesh& floor = MakeFloor();
    // The same floor, moved and scaled by 2 (a private scaled cooking).
    const Vector3f offset(0, 0, 30);
    MeshCollider& collider = MakeMeshCollider("Floor", floor);
    MeshCollider& scaled = MakeMeshCollider("Scaled floor", floor, offset, Vector3f(2, 2, 2));
    Step();   // queries see static actors where their last step left them
    // Triangle 0 has the corners (-5, -5), (-5, 5), (5, -5) in x and z, triangle 1 (-5, 5), (5, 5), (5, -5).
    static constexpr struct {
        float x;
        float z;
        uint32_t triangle;
        float u;
        float v;
    } kRays[] = {{-3, -3, 0, 0.2f, 0.2f}, {3, 3, 1, 0.6f, 0.2f}, {4, -4.5f, 0, 0.05f, 0.9f}, {-1, 2, 1, 0.1f, 0.3f},
                 {-5, -5, 0, 0, 0}};
    for (const auto& ray : kRays) {
        SCOPED_TRACE(testing::Message() << ray.x << ", " << ray.z);
        RaycastHit hit;
        ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(ray.x, 5, ray.z), Vector3f(0, -1, 0)), 10.0f, hit, -1));
        EXPECT_EQ(hit.collider, &collider);
        EXPECT_EQ(hit.faceID, ray.triangle);
        // Rays start 5 above the floor at y 0.
        EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
        EXPECT_NEAR(hit.barycentricCoordinate.x, ray.u, 1e-4f);
        EXPECT_NEAR(hit.barycentricCoordinate.y, ray.v, 1e-4f);
        RaycastHit scaledHit;
        // Scaling by 2 about the object's origin keeps each point's triangle and barycentrics, so
        // the ray through the doubled point must report the same values.
        ASSERT_TRUE(m_Manager->Raycast(Ray(offset + Vector3f(2 * ray.x, 5, 2 * ray.z), Vector3f(0, -1, 0)), 10.0f,
                                       scaledHit, -1));
        EXPECT_EQ(scaledHit.collider, &scaled);
        EXPECT_EQ(scaledHit.faceID, ray.triangle);
        EXPECT_NEAR(scaledHit.barycentricCoordinate.x, ray.u, 1e-4f);
        EXPECT_NEAR(scaledHit.barycentricCoordinate.y, ray.v, 1e-4f);
    }
    // A primitive has no triangles: its hits stay at (0, 0).
    GameObject& box = MakeObject("Box", Vector3f(0, 0, -30));
    Add<BoxCollider>(box);
    RaycastHit hit;
    // The ray hits the top of the box primitive at (0, 0, −30).
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(0.2f, 5, -30.3f), Vector3f(0, -1, 0)), 10.0f, hit, -1));
    EXPECT_EQ(hit.faceID, 0u);
    EXPECT_EQ(hit.barycentricCoordinate.x, 0.0f);
    EXPECT_EQ(hit.barycentricCoordinate.y, 0.0f);
}

TEST_F(MeshColliderTests, DestroyingTheMeshReleasesEveryShapeBuiltOnIt)
{
    Mesh& floor = MakeFloor();
    const int32_t before = SDK().GetCookedMeshCount();
    MeshCollider& shared = MakeMeshCollider("Shared", floor);
    MeshCollider& scaled = MakeMeshCollider("Scaled", floor, Vector3f(30, 0, 0), Vector3f(3, 1, 3));
    ASSERT_NE(shared.GetShape(), nullptr);
    ASSERT_NE(scaled.GetShape(), nullptr);
    // The unscaled collider uses the mesh's shared cooking and the scaled one its own, giving two
    // new cooked meshes.
    EXPECT_EQ(SDK().GetCookedMeshCount(), before + 2);
    DeleteObjectInstance(&floor);
    EXPECT_EQ(shared.GetShape(), nullptr);
    EXPECT_EQ(scaled.GetShape(), nullptr);
    // Deleting the mesh releases the shapes and both cooked meshes.
    EXPECT_EQ(SDK().GetCookedMeshCount(), before);
    // The scene still steps once the shapes are gone.
    Step(2);
}

TEST_F(MeshColliderTests, OneTriangleGivesAShapeAndNoneGivesNoneSilently)
{
    Testing::ConsoleCapture console;
    MeshCollider& single = MakeMeshCollider("Single", MakeFloor(1));
    EXPECT_NE(single.GetShape(), nullptr);
    MeshCollider& empty = MakeMeshCollider("Empty", MakeFloor(0), Vector3f(30, 0, 0));
    EXPECT_EQ(empty.GetShape(), nullptr);
    // An empty mesh still counts as the mesh in use, unlike no mesh at all.
    EXPECT_NE(empty.GetMeshInUse(), 0);
    MeshCollider& none = Add<MeshCollider>(MakeObject("None"));
    EXPECT_EQ(none.GetShape(), nullptr);
    EXPECT_EQ(none.GetMeshInUse(), 0);
    // Any console report fails the test, which is the "silently" in its name.
    for (const Testing::ConsoleCapture::Report& report : console.Reports())
        ADD_FAILURE() << report.message;
}

TEST_F(MeshColliderTests, SettingsReCreateTheShapeAndTheSameMeshDoesNothing)
{
    Mesh& floor = MakeFloor();
    MeshCollider& collider = MakeMeshCollider("Floor", floor);
    PhysicsShape* const first = collider.GetShape();
    // Setting the mesh already in use keeps the shape pointer unchanged.
    collider.SetSharedMesh(&floor);
    EXPECT_EQ(collider.GetShape(), first);
    collider.SetConvex(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetType(), PhysicsShapeType::Convex);
    // Convex shapes use the mesh's shared convex cooking, not a private one.
    EXPECT_EQ(collider.GetShape()->GetMesh(), floor.GetSharedConvexMesh());
    collider.SetSmoothSphereCollisions(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    // Turning on smooth sphere collisions rebuilds the shape with mesh flags 1.
    EXPECT_EQ(collider.GetShape()->GetMeshFlags(), 1u);
}

TEST_F(MeshColliderTests, AConvexHullOnABodyFallsAndRests)
{
    Mesh& floor = MakeFloor();
    MakeMeshCollider("Floor", floor);
    // A unit cube as a mesh, its hull on a dynamic body.
    Mesh& cube = MakeCube();
    GameObject& body = MakeObject("Hull", Vector3f(1, 3, 1));
    MeshCollider& hull = Add<MeshCollider>(body);
    hull.SetConvex(true);
    hull.SetSharedMesh(&cube);
    // The body is added after the collider, and the collider still attaches to it.
    Add<Rigidbody>(body);
    ASSERT_NE(hull.GetShape(), nullptr);
    EXPECT_EQ(hull.GetShape()->GetType(), PhysicsShapeType::Convex);
    EXPECT_NE(hull.GetAttachedRigidbody(), nullptr);
    Step(100);
    // The hull is a unit cube, so it rests with its centre 0.5 above the floor.
    EXPECT_NEAR(PositionOf(body).y, 0.5f, 0.08f);
}

struct MovingMeshCase {
    const char* name;
    bool meshFloor;   // else a box floor
};

constexpr MovingMeshCase kMovingMeshCases[] = {
    {"on a triangle-mesh floor", true},
    {"on a box floor", false},
};

TEST_F(MeshColliderTests, ATriangleMeshOnAMovingBodyFallsRestsAndTurnsKinematicAndBack)
{
    for (const MovingMeshCase& c : kMovingMeshCases) {
        SCOPED_TRACE(c.name);
        // The two cases share one scene, so the second is built 40 away from the first.
        const Vector3f at(c.meshFloor ? 0.0f : 40.0f, 0.0f, 0.0f);
        if (c.meshFloor) {
            MakeMeshCollider("Floor", MakeFloor(), at);
        } else {
            // The unit box scaled to 10 × 1 × 10 and centred at y −0.5 puts its top at y 0, like
            // the mesh floor.
            GameObject& floor = MakeObject("Box floor", at + Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
            Add<BoxCollider>(floor);
        }
        // Created after the floor, so only reports from the falling body fail the test.
        Testing::ConsoleCapture console;
        GameObject& body = MakeObject("Concave", at + Vector3f(0, 3, 0));
        Rigidbody& rigidbody = Add<Rigidbody>(body);
        MeshCollider& collider = Add<MeshCollider>(body);
        // Not convex: the dynamic body carries a triangle-mesh shape.
        collider.SetSharedMesh(&MakeCube());
        PhysicsShape* const shape = collider.GetShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetType(), PhysicsShapeType::TriangleMesh);
        EXPECT_EQ(collider.GetAttachedRigidbody(), &rigidbody);
        Step(150);
        EXPECT_NEAR(PositionOf(body).y, 0.5f, 0.05f);
        // Rays find its triangles.
        RaycastHit hit;
        ASSERT_TRUE(m_Manager->Raycast(Ray(at + Vector3f(0.1f, 5, 0.2f), Vector3f(0, -1, 0)), 10.0f, hit, -1));
        EXPECT_EQ(hit.collider, &collider);
        EXPECT_LT(hit.faceID, 12u);
        // The ray meets the cube's top face, half its size above its centre.
        EXPECT_NEAR(hit.point.y, PositionOf(body).y + 0.5f, 0.01f);
        EXPECT_GE(hit.barycentricCoordinate.x, 0.0f);
        EXPECT_GE(hit.barycentricCoordinate.y, 0.0f);
        EXPECT_LE(hit.barycentricCoordinate.x + hit.barycentricCoordinate.y, 1.0f + 1e-5f);
        // Kinematic it stays where it is put, with the same shape; moving again it falls back.
        rigidbody.SetIsKinematic(true);
        body.QueryComponent<Transform>()->SetWorldPosition(at + Vector3f(0, 2, 0));
        Step(20);
        // Kinematic, it stays within 1e-4 of where it was put, despite 20 steps of gravity.
        EXPECT_NEAR(PositionOf(body).y, 2.0f, 1e-4f);
        rigidbody.SetIsKinematic(false);
        // Switching back from kinematic keeps the same shape object rather than rebuilding it.
        EXPECT_EQ(collider.GetShape(), shape);
        Step(150);
        EXPECT_NEAR(PositionOf(body).y, 0.5f, 0.05f);
        for (const Testing::ConsoleCapture::Report& report : console.Reports())
            ADD_FAILURE() << report.message;
    }
}

} // namespace
} // namespace Velto
