/*
 * Checks how box, sphere and capsule colliders turn their serialized sizes, the transform's scale
 * and the body they join into physics SDK shapes, and how those shapes are refused, released and
 * re-created. Each test builds game objects through the PhysicsSceneTests fixture, adds
 * components, and then reads the collider's own scaled values alongside the SDK shape's values, so
 * both sides of the conversion are checked. Table-driven tests loop over constexpr case arrays
 * under SCOPED_TRACE, so a failure names its case. Later tests cover layers, trigger-only bodies,
 * continuous-collision skeletons and the order of serialized fields.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Support/FieldStreamTestSupport.h"
#include "PhysicsSceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Velto {
namespace {

using Testing::PhysicsSceneTests;
using Testing::ScopedObject;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Compares each axis on its own, so a failure reports which component is off rather than a single
// distance.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation: q and -q both count.
void ExpectRotationNear(const Quaternionf& actual, const Quaternionf& expected)
{
    // For unit quaternions the absolute dot product is the cosine of half the angle between the
    // rotations, so 1 within 1e-5 means the same rotation.
    EXPECT_NEAR(std::abs(Dot(actual, expected)), 1.0f, 1e-5f);
}

// Only names the fixture for these tests; object creation, Add, Step and the physics manager all
// come from PhysicsSceneTests.
class ColliderTests : public PhysicsSceneTests {};

// ---- Fitting new colliders ----

// What the game object carries when a collider is added: the collider fits
// the renderer's or the mesh's local bounds, else takes the defaults.
struct FitCase {
    const char* name;
    bool meshFilter;
    bool meshRenderer;
    bool fits;
};
constexpr FitCase kFitCases[] = {
    {"a mesh filter alone", true, false, true},
    {"a mesh renderer over its mesh filter", true, true, true},
    // A renderer with nothing to draw has no bounds: the defaults, never
    // its zero box (a primitive whose mesh is missing would fall through
    // the ground with a collider of size zero).
    {"a mesh renderer without a mesh", false, true, false},
    {"nothing", false, false, false},
};

TEST_F(ColliderTests, NewCollidersFitTheRendererOrMeshBounds)
{
    // Centre (0, 1, 0.5), extent (1, 2, 0.25).
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    mesh->SetBounds(AABB(Vector3f(0, 1, 0.5f), Vector3f(1, 2, 0.25f)));
    // Every case gets a fresh game object, so components from one case never affect the bounds
    // seen by the next.
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeObject(c.name);
        if (c.meshFilter)
            Add<MeshFilter>(gameObject).SetSharedMesh(mesh.Get());
        if (c.meshRenderer) {
            EXPECT_NE(AddComponent(gameObject, ClassIDs::MeshRenderer), nullptr);
        }
        const BoxCollider& box = Add<BoxCollider>(gameObject);
        const SphereCollider& sphere = Add<SphereCollider>(gameObject);
        const CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
        if (c.fits) {
            // With extent (1, 2, 0.25) the box size is twice the extent, (2, 4, 0.5). The sphere
            // radius 2 is the largest extent. The capsule stands along y with height 2 * 2 = 4 and
            // radius 1, the larger of the x and z extents.
            ExpectVectorNear(box.GetSize(), Vector3f(2, 4, 0.5f));
            ExpectVectorNear(box.GetCenter(), Vector3f(0, 1, 0.5f));
            EXPECT_FLOAT_EQ(sphere.GetRadius(), 2.0f);
            EXPECT_FLOAT_EQ(capsule.GetRadius(), 1.0f);
            EXPECT_FLOAT_EQ(capsule.GetHeight(), 4.0f);
            ExpectVectorNear(capsule.GetCenter(), Vector3f(0, 1, 0.5f));
        } else {
            // Defaults with no bounds to fit: unit box at the origin, sphere radius 0.5, and
            // capsule radius 0.5 with height 1.
            ExpectVectorNear(box.GetSize(), Vector3f::one);
            ExpectVectorNear(box.GetCenter(), Vector3f::zero);
            EXPECT_FLOAT_EQ(sphere.GetRadius(), 0.5f);
            EXPECT_FLOAT_EQ(capsule.GetRadius(), 0.5f);
            EXPECT_FLOAT_EQ(capsule.GetHeight(), 1.0f);
        }
    }
}

// ---- Sizes reaching the SDK ----

struct BoxSizeCase {
    const char* name;
    Vector3f scale;
    Vector3f size;
    Vector3f halfExtents;
};
// The half extents are |scale| * |size| / 2 per axis. For example, scale (2, -1, 3) on a unit size
// gives (1, 0.5, 1.5), and size (-2, 4, 1) gives (1, 2, 0.5).
constexpr BoxSizeCase kBoxSizeCases[] = {
    {"unit", {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
    {"negative scale is absolute", {2, -1, 3}, {1, 1, 1}, {1, 0.5f, 1.5f}},
    {"negative size is absolute", {1, 1, 1}, {-2, 4, 1}, {1, 2, 0.5f}},
};

TEST_F(ColliderTests, BoxHalfExtentsAreAbsoluteWorldSizes)
{
    for (const BoxSizeCase& c : kBoxSizeCases) {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeObject("Box", Vector3f::zero, c.scale);
        BoxCollider& box = Add<BoxCollider>(gameObject);
        box.SetSize(c.size);
        // The collider's own scaled value and the SDK box's dimensions must match, so the
        // conversion is checked on both sides.
        ExpectVectorNear(box.GetScaledHalfExtents(), c.halfExtents);
        ASSERT_NE(box.GetShape(), nullptr);
        ExpectVectorNear(box.GetShape()->GetDimensions(), c.halfExtents);
    }
}

struct SphereSizeCase {
    const char* name;
    Vector3f scale;
    float radius;
    float sdkRadius;
};
// The SDK radius is the radius times the largest absolute scale axis. Scale (1, 4, 2) gives 0.5 *
// 4 = 2, and scale (-3, 1, 1) gives 1.5. A zero scale is held at 1e-5 rather than reaching zero.
constexpr SphereSizeCase kSphereSizeCases[] = {
    {"unit", {1, 1, 1}, 0.5f, 0.5f},
    {"largest scale axis", {1, 4, 2}, 0.5f, 2.0f},
    {"negative scale", {-3, 1, 1}, 0.5f, 1.5f},
    {"zero scale keeps a minimum", {0, 0, 0}, 0.5f, 1e-5f},
};

TEST_F(ColliderTests, SphereRadiusUsesTheLargestScaleAxis)
{
    for (const SphereSizeCase& c : kSphereSizeCases) {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeObject("Sphere", Vector3f::zero, c.scale);
        SphereCollider& sphere = Add<SphereCollider>(gameObject);
        sphere.SetRadius(c.radius);
        // The tolerance is tight at 1e-7 so the 1e-5 minimum of the zero-scale case is told apart
        // from zero.
        EXPECT_NEAR(sphere.GetScaledRadius(), c.sdkRadius, 1e-7f);
        ASSERT_NE(sphere.GetShape(), nullptr);
        EXPECT_NEAR(sphere.GetShape()->GetRadius(), c.sdkRadius, 1e-7f);
    }
}

struct CapsuleSizeCase {
    const char* name;
    Vector3f scale;
    float radius;
    float height;
    int32_t direction;
    float sdkRadius;
    float sdkHeight;
    Vector3f axis;   // the world axis the capsule lies along
};
// The SDK height is the cylinder between the two caps: the scaled height minus two scaled radii,
// floored at 1e-5. Height 3 with radius 0.5 gives 2, and direction 7 with y scale 2 gives 2 * 2 -
// 2 * 0.5 = 3.
constexpr CapsuleSizeCase kCapsuleSizeCases[] = {
    {"height of two radii leaves no cylinder", {1, 1, 1}, 0.5f, 1.0f, 1, 0.5f, 1e-5f, {0, 1, 0}},
    {"height 3", {1, 1, 1}, 0.5f, 3.0f, 1, 0.5f, 2.0f, {0, 1, 0}},
    {"along x, radius from the x scale", {2, 1, 1}, 0.5f, 4.0f, 0, 1.0f, 2.0f, {1, 0, 0}},
    {"along z", {1, 1, 1}, 0.25f, 2.0f, 2, 0.25f, 1.5f, {0, 0, 1}},
    {"direction 7 stands along y", {1, 2, 1}, 0.5f, 2.0f, 7, 0.5f, 3.0f, {0, 1, 0}},
};

TEST_F(ColliderTests, CapsuleSizesAndDirections)
{
    for (const CapsuleSizeCase& c : kCapsuleSizeCases) {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeObject("Capsule", Vector3f::zero, c.scale);
        CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
        capsule.SetRadius(c.radius);
        capsule.SetHeight(c.height);
        capsule.SetDirection(c.direction);
        // Both outputs start at zero, so a call that wrote nothing would fail the checks below.
        float radius = 0.0f;
        float height = 0.0f;
        capsule.GetScaledRadiusAndHeight(radius, height);
        EXPECT_NEAR(radius, c.sdkRadius, 1e-6f);
        EXPECT_NEAR(height, c.sdkHeight, 1e-6f);
        ASSERT_NE(capsule.GetShape(), nullptr);
        EXPECT_NEAR(capsule.GetShape()->GetRadius(), c.sdkRadius, 1e-6f);
        EXPECT_NEAR(capsule.GetShape()->GetHeight(), c.sdkHeight, 1e-6f);
        // The SDK capsule's own y axis, turned into the world.
        const Vector3f axis = RotateVectorByQuat(capsule.GetShape()->GetGlobalPose().rotation, Vector3f::yAxis);
        // The absolute value accepts the capsule lying either way along its axis.
        EXPECT_NEAR(std::abs(Dot(axis, c.axis)), 1.0f, 1e-5f);
    }
}

TEST_F(ColliderTests, DirectionRotationsAreTheFixedTurns)
{
    // Direction 2 (z) is a quarter turn about x and direction 0 (x) a quarter turn about z.
    // Direction 1 (y) is a half turn about x, and an out-of-range direction such as 7 falls back
    // to y.
    ExpectRotationNear(CapsuleCollider::GetDirectionRotation(2), AxisAngleToQuaternion(Vector3f::xAxis, Deg2Rad(90)));
    ExpectRotationNear(CapsuleCollider::GetDirectionRotation(0), AxisAngleToQuaternion(Vector3f::zAxis, Deg2Rad(90)));
    ExpectRotationNear(CapsuleCollider::GetDirectionRotation(1), AxisAngleToQuaternion(Vector3f::xAxis, Deg2Rad(180)));
    ExpectRotationNear(CapsuleCollider::GetDirectionRotation(7), CapsuleCollider::GetDirectionRotation(1));
}

TEST_F(ColliderTests, CapsuleRadiusAloneKeepsThePreviousCylinderLength)
{
    GameObject& gameObject = MakeObject("Capsule");
    CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
    capsule.SetHeight(3.0f);
    ASSERT_NE(capsule.GetShape(), nullptr);
    // With the default radius of 0.5, height 3 gives a cylinder of 3 - 2 * 0.5 = 2.
    EXPECT_NEAR(capsule.GetShape()->GetHeight(), 2.0f, 1e-6f);
    capsule.SetRadius(1.0f);
    EXPECT_NEAR(capsule.GetShape()->GetRadius(), 1.0f, 1e-6f);
    // Changing only the radius leaves the SDK height at 2, even though 3 - 2 * 1 would be 1.
    EXPECT_NEAR(capsule.GetShape()->GetHeight(), 2.0f, 1e-6f);
    capsule.SetHeight(3.0f);   // the length follows on the next height change
    // Setting height 3 again recomputes the cylinder with the new radius: 3 - 2 * 1 = 1.
    EXPECT_NEAR(capsule.GetShape()->GetHeight(), 1.0f, 1e-6f);
}

TEST_F(ColliderTests, ALiveResizeRefreshesBoundsAndTheBodyMass)
{
    GameObject& gameObject = MakeObject("Body", Vector3f(0, 10, 0));
    BoxCollider& box = Add<BoxCollider>(gameObject);
    Rigidbody& body = Add<Rigidbody>(gameObject);
    ASSERT_NE(box.GetShape(), nullptr);
    ASSERT_EQ(box.GetAttachedRigidbody(), &body);
    // The inertia is taken with the unit box before the resize, to compare against after it.
    const Vector3f inertiaBefore = body.GetActor()->GetMassSpaceInertia();
    box.SetSize(Vector3f(2, 2, 2));
    // Size 2 at unit scale gives a world extent of 1 on each axis.
    ExpectVectorNear(box.GetWorldBounds().m_Extent, Vector3f(1, 1, 1), 0.05f);
    EXPECT_FLOAT_EQ(body.GetMass(), 1.0f);
    // The mass stays 1, but box inertia grows with the square of the size, so doubling the size
    // gives about four times the inertia, well over the factor of 3 checked here.
    EXPECT_GT(body.GetActor()->GetMassSpaceInertia().x, inertiaBefore.x * 3.0f);
}

TEST_F(ColliderTests, NonFinitePosesAreRefusedAndNoShapeIsAdded)
{
    GameObject& gameObject = MakeObject("Body");
    Rigidbody& body = Add<Rigidbody>(gameObject);
    BoxCollider& box = Add<BoxCollider>(gameObject);
    ASSERT_NE(box.GetShape(), nullptr);
    // The pose is recorded so the refused setter can be shown to leave it untouched.
    const PhysicsPose before = box.GetShape()->GetLocalPose();
    {
        Testing::ConsoleCapture capture;
        box.SetCenter(Vector3f(kInfinity, 0, 0));
        EXPECT_TRUE(capture.Contains("Invalid parameter because it was infinity or nan."));
        // The infinite centre is reported, and the live shape keeps its previous local position.
        ExpectVectorNear(box.GetShape()->GetLocalPose().position, before.position);
    }
    {
        Testing::ConsoleCapture capture;
        box.SetEnabled(false);
        box.SetEnabled(true);   // re-created with the infinite centre: no shape
        EXPECT_TRUE(capture.Contains("Invalid parameter because it was infinity or nan."));
        EXPECT_EQ(box.GetShape(), nullptr);
        EXPECT_EQ(body.GetActor()->GetShapeCount(), 0);
    }
}

TEST_F(ColliderTests, AZeroBoxIsAnIllegalParameter)
{
    // The zero y scale flattens the unit box to no thickness, so the collider logs an error
    // instead of creating a shape.
    GameObject& gameObject = MakeObject("Flat", Vector3f::zero, Vector3f(1, 0, 1));
    Testing::ConsoleCapture capture;
    BoxCollider& box = Add<BoxCollider>(gameObject);
    EXPECT_EQ(box.GetShape(), nullptr);
    EXPECT_TRUE(capture.Contains("This collider has some illegal parameters."));
}

// ---- Shapes, bodies and activation ----

TEST_F(ColliderTests, AChildColliderJoinsItsParentBodyAndMovesToAStaticActorWhenReparented)
{
    GameObject& parent = MakeObject("Parent", Vector3f(0, 5, 0));
    Rigidbody& body = Add<Rigidbody>(parent);
    // The child's world position (1, 5, 0) sits one unit along x from its parent at (0, 5, 0).
    GameObject& child = MakeObject("Child", Vector3f(1, 5, 0), Vector3f::one, parent.QueryComponent<Transform>());
    BoxCollider& box = Add<BoxCollider>(child);
    ASSERT_EQ(box.GetAttachedRigidbody(), &body);
    // On the parent's body the shape's local pose is its offset from the body, here (1, 0, 0). The
    // body's mass comes out as 1 from that one box.
    ExpectVectorNear(box.GetShape()->GetLocalPose().position, Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(body.GetMass(), 1.0f);

    GameObject& other = MakeObject("Static");
    // The true argument keeps the world placement. The new parent has no body, so the shape must
    // leave the old body's actor.
    child.QueryComponent<Transform>()->ReparentTransform(other.QueryComponent<Transform>(), true);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(body.GetActor()->GetShapeCount(), 0);
    // The shape now sits on a static actor, with its global pose still at the child's world
    // position (1, 5, 0).
    ExpectVectorNear(box.GetShape()->GetGlobalPose().position, Vector3f(1, 5, 0));
}

TEST_F(ColliderTests, DisablingReleasesTheShapeAndEnablingMakesANewOne)
{
    GameObject& gameObject = MakeObject("Box", Vector3f(0, 2, 0));
    BoxCollider& box = Add<BoxCollider>(gameObject);
    const int32_t actors = GetActivePhysicsScene()->GetActorCount();
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    // A collider without a body owns its own static actor, so releasing the shape removes exactly
    // one actor from the scene.
    EXPECT_EQ(GetActivePhysicsScene()->GetActorCount(), actors - 1);
    const AABB bounds = box.GetWorldBounds();
    // With no shape, the world bounds collapse to a zero extent at the transform's position (0, 2,
    // 0).
    EXPECT_EQ(bounds, AABB(Vector3f(0, 2, 0), Vector3f::zero));
    box.SetEnabled(true);
    EXPECT_NE(box.GetShape(), nullptr);
}

TEST_F(ColliderTests, ForceRecreateLeavesDisabledAndInactiveCollidersWithoutShapes)
{
    GameObject& gameObject = MakeObject("Box");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    box.SetEnabled(false);
    MessageData data;
    // The force-recreate message must not bring back a shape for a disabled collider.
    SendMessageToComponents(gameObject, kForceRecreateCollider, data);
    EXPECT_EQ(box.GetShape(), nullptr);
    box.SetEnabled(true);
    // The collider is enabled again but the game object is inactive, so recreating still yields no
    // shape. Reactivating the object is what restores it.
    gameObject.Deactivate(kSetInactive);
    SendMessageToComponents(gameObject, kForceRecreateCollider, data);
    EXPECT_EQ(box.GetShape(), nullptr);
    gameObject.Activate();
    EXPECT_NE(box.GetShape(), nullptr);
}

TEST_F(ColliderTests, AWallWithoutABodyIsFoundByQueriesBeforeTheFirstStep)
{
    // A level's wall, as loading makes it: the collider is added to a game
    // object that already stands in its place; then it is moved once more.
    const Vector3f first(0.0f, 0.0f, 10.0f);
    const Vector3f second(10.0f, 0.0f, 0.0f);
    GameObject& wall = MakeObject("Wall", first);
    BoxCollider& box = Add<BoxCollider>(wall);
    // The first pass uses the place the wall was made at, the second the place it was moved to.
    // Both must be visible to queries with no simulation step in between.
    for (const Vector3f& at : {first, second}) {
        SCOPED_TRACE(at.x);
        wall.QueryComponent<Transform>()->SetWorldPosition(at);
        const Vector3f direction = Normalize(at);
        RaycastHit hit;
        ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f::zero, direction), 100.0f, hit, -1));
        EXPECT_EQ(hit.collider, &box);
        // The unit box's near face is half a unit before its centre at distance 10, so the hit
        // lands at 9.5.
        EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
        const std::vector<Collider*>& found = m_Manager->OverlapSphere(at, 1.0f, -1);
        // An overlap sphere at the wall's centre must find this collider and nothing else.
        EXPECT_EQ(found, std::vector<Collider*>{&box});
    }
}

TEST_F(ColliderTests, LayersAreTheShapeGroup)
{
    GameObject& gameObject = MakeObject("Box");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    gameObject.SetLayer(9);
    // The game object's layer number is the SDK shape group, updated when the layer changes after
    // the shape exists.
    EXPECT_EQ(box.GetShape()->GetGroup(), 9);
}

TEST_F(ColliderTests, ATriggerOnlyBodyGetsUnitInertiaAtItsOrigin)
{
    GameObject& gameObject = MakeObject("Body", Vector3f(0, 3, 0));
    Rigidbody& body = Add<Rigidbody>(gameObject);
    BoxCollider& box = Add<BoxCollider>(gameObject);
    box.SetCenter(Vector3f(1, 0, 0));
    box.SetIsTrigger(true);
    body.SetMass(4.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 4.0f);
    // With only a trigger shape, the mass still follows SetMass, but inertia is the unit vector
    // and the centre of mass is the body origin, not the trigger's centre.
    ExpectVectorNear(body.GetActor()->GetMassSpaceInertia(), Vector3f::one);
    ExpectVectorNear(body.GetActor()->GetCenterOfMassLocalPosition(), Vector3f::zero);
    box.SetIsTrigger(false);   // a solid shape again: the centre follows the box
    ExpectVectorNear(body.GetActor()->GetCenterOfMassLocalPosition(), Vector3f(1, 0, 0));
}

// ---- Continuous-collision skeletons ----

// Each primitive's skeleton at half its serialized size, in its local frame.
enum class Primitive { Box, Sphere, Capsule };

// make sets each case's sizes on the freshly added collider; vertex and at name one skeleton
// vertex and its expected local position.
struct SkeletonCase {
    const char* name;
    Primitive primitive;
    void (*make)(Collider&);
    uint32_t vertices;
    uint32_t triangles;
    uint32_t vertex;   // one vertex to check
    Vector3f at;
};

// A plain static_cast with no check: the caller must pass a collider of type T. In the skeleton
// test the switch on Primitive guarantees this.
template<class T>
T& As(Collider& collider)
{
    return static_cast<T&>(collider);
}

// For the boxes, size (2, 4, 6) at half size gives corners at ±0.5, ±1 and ±1.5. Corner 0 is
// (+0.5, -1, -1.5) shifted by the centre (1, 0, 0), giving (1.5, -1, -1.5). The sphere of radius
// 0.5 has its top at 0.25, raised by the centre to 1.25.
const SkeletonCase kSkeletonCases[] = {
    {"box: corner 0 at (+x, -y, -z), moved by the centre", Primitive::Box,
     [](Collider& c) { As<BoxCollider>(c).SetSize(Vector3f(2, 4, 6)); As<BoxCollider>(c).SetCenter(Vector3f(1, 0, 0)); },
     8, 12, 0, Vector3f(1.5f, -1, -1.5f)},
    {"box: corner 7 at (-x, +y, +z)", Primitive::Box, [](Collider& c) { As<BoxCollider>(c).SetSize(Vector3f(2, 4, 6)); }, 8, 12, 7,
     Vector3f(-0.5f, 1, 1.5f)},
    {"sphere: the top, moved by the centre", Primitive::Sphere,
     [](Collider& c) { As<SphereCollider>(c).SetRadius(0.5f); As<SphereCollider>(c).SetCenter(Vector3f(0, 1, 0)); }, 6,
     8, 5, Vector3f(0, 1.25f, 0)},
    {"capsule along y: the lower tip, turned half a turn about x", Primitive::Capsule,
     [](Collider& c) { As<CapsuleCollider>(c).SetRadius(0.5f); As<CapsuleCollider>(c).SetHeight(2); }, 10, 16, 0,
     Vector3f(0, 0.75f, 0)},
    {"capsule along x: the upper tip turned onto -x", Primitive::Capsule,
     [](Collider& c) {
         As<CapsuleCollider>(c).SetRadius(0.5f);
         As<CapsuleCollider>(c).SetHeight(2);
         As<CapsuleCollider>(c).SetDirection(0);
     },
     10, 16, 9, Vector3f(-0.75f, 0, 0)},
};

TEST_F(ColliderTests, ContinuousCollisionGivesABodysShapesTheirSkeletons)
{
    PhysicsSDK& sdk = *GetPhysicsSDK();
    for (const SkeletonCase& c : kSkeletonCases) {
        SCOPED_TRACE(c.name);
        // The body stands at height 10 so nothing else in the scene touches it during the test.
        GameObject& gameObject = MakeObject(c.name, Vector3f(0, 10, 0));
        Rigidbody& body = Add<Rigidbody>(gameObject);
        Collider* collider = nullptr;
        switch (c.primitive) {
        case Primitive::Box: collider = &Add<BoxCollider>(gameObject); break;
        case Primitive::Sphere: collider = &Add<SphereCollider>(gameObject); break;
        case Primitive::Capsule: collider = &Add<CapsuleCollider>(gameObject); break;
        }
        c.make(*collider);
        // The SDK-wide skeleton count is taken before the mode changes, so leaks or duplicates
        // show up as a changed count.
        const int32_t before = sdk.GetCCDSkeletonCount();
        EXPECT_EQ(collider->GetShape()->GetCCDSkeleton(), nullptr);   // discrete: none
        // Mode 1 adds a skeleton but leaves dynamic continuous collision off on the shape.
        body.SetCollisionDetectionMode(1);
        const PhysicsCcdSkeleton* const skeleton = collider->GetShape()->GetCCDSkeleton();
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skeleton->GetVertexCount(), c.vertices);
        EXPECT_EQ(skeleton->GetTriangleCount(), c.triangles);
        ExpectVectorNear(skeleton->GetVertex(c.vertex), c.at);
        EXPECT_FALSE(collider->GetShape()->GetFlag(kPhysicsShapeDynamicContinuousCollision));
        EXPECT_EQ(sdk.GetCCDSkeletonCount(), before + 1);
        // Mode 2 also meets moving bodies; the old skeleton goes with its shape.
        body.SetCollisionDetectionMode(2);
        ASSERT_NE(collider->GetShape()->GetCCDSkeleton(), nullptr);
        EXPECT_TRUE(collider->GetShape()->GetFlag(kPhysicsShapeDynamicContinuousCollision));
        // Mode 2 rebuilds the shape with the flag set. The count staying at before + 1 shows the
        // old skeleton was released.
        EXPECT_EQ(sdk.GetCCDSkeletonCount(), before + 1);
        body.SetCollisionDetectionMode(0);
        EXPECT_EQ(collider->GetShape()->GetCCDSkeleton(), nullptr);
        // Back to discrete: the skeleton is gone and the SDK count returns to its starting value.
        EXPECT_EQ(sdk.GetCCDSkeletonCount(), before);
    }
    // A collider without a body has none, whatever the others do.
    BoxCollider& still = Add<BoxCollider>(MakeObject("Static"));
    EXPECT_EQ(still.GetShape()->GetCCDSkeleton(), nullptr);
}

struct FastBodyCase {
    const char* name;
    // The value written to the SDK's continuous-collision parameter, 1 or 0, before the ball is
    // launched.
    bool continuousCollision;   // parameter 8
    int32_t mode;
    bool stops;
};

constexpr FastBodyCase kFastBodyCases[] = {
    {"discrete: passes through", true, 0, false},
    {"continuous: stops at the wall", true, 1, true},
    {"continuous with parameter 8 off: passes through", false, 1, false},
};

TEST_F(ColliderTests, AFastBodyWithContinuousCollisionStopsAtAThinWall)
{
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // The SDK parameter is global, so its value is saved here and restored after all cases.
    const float saved = sdk.GetParameter(kPhysicsContinuousCollision);
    for (size_t i = 0; i < std::size(kFastBodyCases); ++i) {
        const FastBodyCase& c = kFastBodyCases[i];
        SCOPED_TRACE(c.name);
        sdk.SetParameter(kPhysicsContinuousCollision, c.continuousCollision ? 1.0f : 0.0f);
        // Each case sits 20 units further along z, so walls and balls from earlier cases are out
        // of reach.
        const float z = 20.0f * static_cast<float>(i);
        // The unit box scaled by 0.1 in x makes a wall from x 4.95 to 5.05, thin enough for a 100
        // m/s ball to skip in one discrete step.
        Add<BoxCollider>(MakeObject("Wall", Vector3f(5, 0, z), Vector3f(0.1f, 6, 6)));
        GameObject& ball = MakeObject("Ball", Vector3f(0, 0, z));
        Add<SphereCollider>(ball).SetRadius(0.25f);
        Rigidbody& body = Add<Rigidbody>(ball);
        body.SetUseGravity(false);
        body.SetCollisionDetectionMode(c.mode);
        body.SetVelocity(Vector3f(100, 0, 0));
        Step(4);
        // Stopping means the ball stayed before the wall's near face at 4.95; passing means it got
        // beyond the far face at 5.05.
        if (c.stops)
            EXPECT_LT(PositionOf(ball).x, 4.95f);
        else
            EXPECT_GT(PositionOf(ball).x, 5.05f);
    }
    sdk.SetParameter(kPhysicsContinuousCollision, saved);
}

TEST_F(ColliderTests, SerializedFieldsInOrder)
{
    GameObject& gameObject = MakeObject("Colliders");
    // The base Collider fields come first, then each shape's own fields in serialization order;
    // capsule direction comes before centre.
    EXPECT_EQ(Testing::FieldNames(Add<BoxCollider>(gameObject)),
              (Testing::FieldNameList {"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Size", "m_Center"}));
    EXPECT_EQ(Testing::FieldNames(Add<SphereCollider>(gameObject)),
              (Testing::FieldNameList {"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Radius", "m_Center"}));
    EXPECT_EQ(Testing::FieldNames(Add<CapsuleCollider>(gameObject)),
              (Testing::FieldNameList {"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Radius", "m_Height",
                                       "m_Direction", "m_Center"}));
}

} // namespace
} // namespace Velto
