/*
 * Drives Rigidbody, ConstantForce and explosion forces through the fixture's Step, then checks the
 * Transform, the body and its actor. The cases cover falling to rest, the parent-first write-back
 * of nested bodies, depth lists in deep hierarchies, activation, refused NaN and out-of-range
 * values, the freeze-bit mask, kinematic bodies, interpolation and extrapolation, and serialized
 * field order. The expected numbers fit a 0.02 s fixed step on 1 kg bodies: a velocity of 5 moves
 * a body 0.1 in one step.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Misc/GameObjectsForScripts.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Support/FieldStreamTestSupport.h"
#include "PhysicsSceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Velto {
namespace {

using Testing::PhysicsSceneTests;

// A quiet NaN, passed to setters that must refuse it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class RigidbodyTests : public PhysicsSceneTests {
protected:
    // The static ground of the demo: a unit box scaled (2, 1, 2), top at y 0.5.
    void MakeGround() { Add<BoxCollider>(MakeObject("Ground", Vector3f::zero, Vector3f(2, 1, 2))); }

    // A unit box body without gravity, for pushes and velocities.
    Rigidbody& MakeFloatingBody(const Vector3f& position = Vector3f(0, 10, 0))
    {
        GameObject& gameObject = MakeObject("Floating", position);
        Add<BoxCollider>(gameObject);
        Rigidbody& body = Add<Rigidbody>(gameObject);
        // With gravity off, a body moves only when a test pushes it or sets its velocity.
        body.SetUseGravity(false);
        return body;
    }
};

// ---- Falling and resting ----

TEST_F(RigidbodyTests, AUnitBoxComesToRestOnAScaledStaticBox)
{
    MakeGround();
    GameObject& crate = MakeObject("Crate", Vector3f(0, 5, 0));
    Add<BoxCollider>(crate);
    Rigidbody& body = Add<Rigidbody>(crate);
    // Ten steps first, to see that the fall has begun before the long settle.
    Step(10);
    EXPECT_LT(PositionOf(crate).y, 5.0f);
    Step(240);
    // A rest height of 1.0 is the ground's top at 0.5 plus the crate's half height of 0.5; the
    // manager's penetration skin is subtracted from it.
    EXPECT_NEAR(PositionOf(crate).y, 1.0f - m_Manager->GetMinPenetrationForPenalty(), 0.01f);   // sunk in by the skin
    // By the end of the 240 extra steps the body has also gone to sleep.
    EXPECT_TRUE(body.IsSleeping());
}

TEST_F(RigidbodyTests, ACubePrimitiveWithARigidbodyFallsAndRests)
{
    MakeGround();
    GameObject* const cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    // The primitive is not made by MakeObject, so its ID is recorded here for TearDown to destroy.
    m_Objects.push_back(cube->GetInstanceID());
    cube->QueryComponent<Transform>()->SetWorldPosition(Vector3f(0, 3, 0));
    Add<Rigidbody>(*cube);
    // It is expected at the same rest height as the unit crate in the test above.
    Step(250);
    EXPECT_NEAR(PositionOf(*cube).y, 1.0f - m_Manager->GetMinPenetrationForPenalty(), 0.01f);
}

// ---- Write-back order ----

TEST_F(RigidbodyTests, NestedBodiesAreWrittenBackParentFirst)
{
    Rigidbody& parent = MakeFloatingBody(Vector3f(0, 10, 0));
    // The child is parented under the parent body's transform, 3 units to its side.
    GameObject& childObject =
        MakeObject("Child", Vector3f(3, 10, 0), Vector3f::one, parent.GetTransformPtr());
    Add<BoxCollider>(childObject);
    Rigidbody& child = Add<Rigidbody>(childObject);
    child.SetUseGravity(false);
    // Depth lists sort bodies by hierarchy depth: the parent is in list 0 and the child in list 1.
    EXPECT_EQ(m_Manager->GetRigidbodyDepthList(0).size(), 1u);
    EXPECT_EQ(m_Manager->GetRigidbodyDepthList(1).size(), 1u);
    parent.SetVelocity(Vector3f(5, 0, 0));
    Step();
    // At velocity 5, one 0.02 s step gives 5 × 0.02 = 0.1.
    EXPECT_NEAR(PositionOf(parent.GetGameObject()).x, 0.1f, 1e-4f);
    // The parent's move carried the child along; its own pose was written after.
    EXPECT_NEAR(PositionOf(childObject).x, 3.0f, 1e-4f);
}

TEST_F(RigidbodyTests, ABodySeventyLevelsDeepIsReportedOncePerInsertion)
{
    Transform* parent = nullptr;
    GameObject* deepest = nullptr;
    // Builds a chain of 70 links, each a child of the last, so the deepest link sits at depth 69.
    for (int depth = 0; depth < 70; ++depth) {
        deepest = &MakeObject("Link", Vector3f::zero, Vector3f::one, parent);
        parent = deepest->QueryComponent<Transform>();
    }
    const std::string message = "Too deep hierarchy to perform rigidbody ordering";
    // The capture starts before the body is added, so the report from its insertion is counted.
    Testing::ConsoleCapture capture;
    Add<Rigidbody>(*deepest);
    // The body at depth 69 is filed in list 63.
    EXPECT_EQ(m_Manager->GetRigidbodyDepthList(63).size(), 1u);
    // Each insertion's report reaches the log callback (the console counts a
    // repeat within the second).
    const int whenAdded = capture.CountReports(message);
    EXPECT_GE(whenAdded, 1);
    // Deactivation takes the body out of list 63.
    deepest->Deactivate(kSetInactive);
    EXPECT_EQ(m_Manager->GetRigidbodyDepthList(63).size(), 0u);
    deepest->Activate();   // one more insertion, one more report
    // Exactly one new report, so each insertion reports once.
    EXPECT_EQ(capture.CountReports(message), whenAdded + 1);
    EXPECT_EQ(m_Manager->GetRigidbodyDepthList(63).size(), 1u);
}

// ---- Activation ----

TEST_F(RigidbodyTests, DeactivationKeepsVelocityMassAndDamping)
{
    Rigidbody& body = MakeFloatingBody();
    body.SetMass(3.0f);
    body.SetDrag(0.5f);
    body.SetVelocity(Vector3f(1, 2, 3));
    GameObject& gameObject = body.GetGameObject();
    gameObject.Deactivate(kSetInactive);
    // The deactivated body has left the scene but keeps its actor, and it is missing from the
    // depth list.
    EXPECT_FALSE(body.IsInMainScene());
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_EQ(m_Manager->GetRigidbodyDepthList(0).size(), 0u);
    gameObject.Activate();
    ASSERT_TRUE(body.IsInMainScene());
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(body.GetMass(), 3.0f);
    EXPECT_FLOAT_EQ(body.GetActor()->GetLinearDamping(), 0.5f);
    EXPECT_EQ(body.GetActor()->GetShapeCount(), 1);   // the collider came back
    EXPECT_EQ(m_Manager->GetRigidbodyDepthList(0).size(), 1u);
}

TEST_F(RigidbodyTests, GravityOnWakesASleepingBodyAndOffDoesNot)
{
    Rigidbody& body = MakeFloatingBody();
    // The actor is put to sleep directly, behind the Rigidbody's back.
    body.GetActor()->PutToSleep();
    // Gravity is switched off again while it is already off, and this does not wake the body.
    body.SetUseGravity(false);
    EXPECT_TRUE(body.IsSleeping());
    body.SetUseGravity(true);
    EXPECT_FALSE(body.IsSleeping());
}

// ---- Bad values ----

TEST_F(RigidbodyTests, BadMassesDragsAndVelocitiesLeaveTheBodyUnchanged)
{
    Rigidbody& body = MakeFloatingBody();
    body.SetMass(2.0f);
    body.SetDrag(0.25f);
    body.SetVelocity(Vector3f(1, 0, 0));
    // The capture starts after the valid baseline values, so only the bad calls below are counted.
    Testing::ConsoleCapture capture;
    // NaN, zero and negative masses are all refused.
    for (const float mass : {kNaN, 0.0f, -1.0f})
        body.SetMass(mass);
    body.SetDrag(kNaN);
    body.SetDrag(-3.0f);
    body.SetAngularDrag(kNaN);
    body.SetVelocity(Vector3f(kNaN, 0, 0));
    body.AddForce(Vector3f(0, kNaN, 0));
    EXPECT_FLOAT_EQ(body.GetMass(), 2.0f);
    EXPECT_FLOAT_EQ(body.GetDrag(), 0.25f);
    // 0.05 is the angular drag the test never set, and the NaN did not replace it.
    EXPECT_FLOAT_EQ(body.GetAngularDrag(), 0.05f);
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 0, 0));
    // Eight reports: three masses, two drags, one angular drag, one velocity and one force.
    EXPECT_EQ(capture.Reports().size(), 8u);
}

TEST_F(RigidbodyTests, ConstraintsKeepOnlyTheFreezeBits)
{
    Rigidbody& body = MakeFloatingBody();
    // 0xFF & 0x7E keeps bits 1 to 6 and drops bits 0 and 7.
    body.SetConstraints(0xFF);
    EXPECT_EQ(body.GetConstraints(), 0x7E);
    // Constraint bits do not make the body kinematic.
    EXPECT_FALSE(body.IsKinematic());
    EXPECT_TRUE(body.GetActor()->ReadBodyFlag(kPhysicsBodyFreezeMask));
    EXPECT_TRUE(body.GetActor()->ReadBodyFlag(kPhysicsBodyDisableGravity));   // switched off before, kept
    body.SetVelocity(Vector3f(1, 1, 1));
    body.AddForce(Vector3f(5, 5, 5));
    Step();
    // Exact equality: with the freeze flag set, neither the velocity nor the force moved the body
    // over the step.
    EXPECT_EQ(PositionOf(body.GetGameObject()), Vector3f(0, 10, 0));
}

// ---- Kinematic bodies ----

TEST_F(RigidbodyTests, AKinematicBodyFollowsItsTransformAndIsNotWrittenBack)
{
    Rigidbody& body = MakeFloatingBody();
    body.SetIsKinematic(true);
    // Setting kinematic alone does not mark the body as driven; moving its Transform does.
    EXPECT_FALSE(body.IsDrivenByTransform());
    body.GetTransformPtr()->SetWorldPosition(Vector3f(2, 10, 0));
    EXPECT_TRUE(body.IsDrivenByTransform());
    Step();
    // The transform keeps the pose it was given, since kinematic bodies are not written back.
    EXPECT_EQ(PositionOf(body.GetGameObject()), Vector3f(2, 10, 0));
    // The actor followed the transform to x 2 during the step.
    EXPECT_NEAR(body.GetPosition().x, 2.0f, 1e-5f);
    body.SetPosition(Vector3f(4, 10, 0));
    // Moving the body itself clears the transform-driven mark.
    EXPECT_FALSE(body.IsDrivenByTransform());
}

// ---- Constant force ----

TEST_F(RigidbodyTests, ARelativeConstantForcePushesAlongTheCurrentLocalZ)
{
    Rigidbody& body = MakeFloatingBody();
    // A 90° turn about y points local z along world x.
    body.GetTransformPtr()->SetWorldRotation(AxisAngleToQuaternion(Vector3f::yAxis, Deg2Rad(90.0f)));
    ConstantForce& force = Add<ConstantForce>(body.GetGameObject());
    force.SetRelativeForce(Vector3f(0, 0, 1));
    Step(10);
    const Vector3f velocity = body.GetVelocity();
    EXPECT_NEAR(velocity.x, 0.2f, 1e-3f);   // 1 N on 1 kg for 0.2 s, local z is world x
    EXPECT_NEAR(velocity.z, 0.0f, 1e-4f);

    // Once the component is disabled the push stops, and the velocity holds to within 1e-5 over
    // five more steps.
    force.SetEnabled(false);
    Step(5);
    EXPECT_NEAR(body.GetVelocity().x, velocity.x, 1e-5f);
}

TEST_F(RigidbodyTests, AKinematicBodyWithAConstantForceDoesNotMove)
{
    Rigidbody& body = MakeFloatingBody();
    body.SetIsKinematic(true);
    // A kinematic body ignores even a 100 N force across ten steps.
    Add<ConstantForce>(body.GetGameObject()).SetForce(Vector3f(100, 0, 0));
    Step(10);
    EXPECT_EQ(PositionOf(body.GetGameObject()), Vector3f(0, 10, 0));
}

TEST_F(RigidbodyTests, ConstantForceFields)
{
    Rigidbody& body = MakeFloatingBody();
    // The serialized fields of ConstantForce, in order.
    EXPECT_EQ(Testing::FieldNames(Add<ConstantForce>(body.GetGameObject())),
              (Testing::FieldNameList {"m_GameObject", "m_Enabled", "m_Force", "m_RelativeForce", "m_Torque",
                                       "m_RelativeTorque"}));
}

// ---- Explosions ----

struct ExplosionCase {
    const char* name;
    // Falloff distance is measured from this center to the nearest point of that box.
    Vector3f center;   // the body's box spans -0.5..0.5 around the origin
    float radius;
    float upwards;
    // 10 N on 1 kg for one 0.02 s step gives a full-strength speed of 0.2.
    Vector3f velocity;   // after one step, 10 N on 1 kg
};
// Worked case: the center at y -5 is 4.5 from the box's bottom at -0.5, which is half of the 9
// radius, so the speed is 0.1. A radius of 2 falls short of 4.5, so that body stays still. A
// center at x 0.1 lies inside the box, and the push goes up instead of along x.
const ExplosionCase kExplosionCases[] = {
    {"radius 0 gives the full force", {0, -5, 0}, 0.0f, 0.0f, {0, 0.2f, 0}},
    {"half way out gives half", {0, -5, 0}, 9.0f, 0.0f, {0, 0.1f, 0}},
    {"beyond the radius gives nothing", {0, -5, 0}, 2.0f, 0.0f, {0, 0, 0}},
    {"centre inside the bounds pushes up", {0.1f, 0, 0}, 5.0f, 0.0f, {0, 0.2f, 0}},
    {"from the side", {-5.5f, 0, 0}, 0.0f, 0.0f, {0.2f, 0, 0}},
};

TEST_F(RigidbodyTests, ExplosionForces)
{
    for (const ExplosionCase& c : kExplosionCases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh body at the origin and destroys it at the end, so rows never share
        // or overlap bodies.
        Rigidbody& body = MakeFloatingBody(Vector3f::zero);
        body.AddExplosionForce(10.0f, c.center, c.radius, c.upwards);
        Step();
        const Vector3f velocity = body.GetVelocity();
        EXPECT_NEAR(velocity.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(velocity.y, c.velocity.y, 1e-4f);
        EXPECT_NEAR(velocity.z, c.velocity.z, 1e-4f);
        // TearDown's lookup then finds nothing for this ID and skips it.
        DestroyObjectImmediately(&body.GetGameObject());
    }
}

// ---- Interpolation ----

struct InterpolationCase {
    const char* name;
    // With the last step at time 0 and a 0.02 s step, the blend factor is frameTime / 0.02,
    // clamped to 0..1.
    double frameTime;   // the last fixed step ran at time 0
    float expectedX;    // the body moved from 0 to 0.02 in that step
};
// Traces: 0.01 gives 0.5 and x 0.01. 0.05 gives 2.5, clamped to 1, and x 0.02. -0.01 gives -0.5,
// clamped to 0, and x 0. 0.005 gives 0.25 and x 0.005.
constexpr InterpolationCase kInterpolationCases[] = {
    {"half way", 0.01, 0.01f},
    {"clamped at the current pose", 0.05, 0.02f},
    {"clamped at the previous pose", -0.01, 0.0f},
    {"frame without a fixed step still interpolates", 0.005, 0.005f},
};

TEST_F(RigidbodyTests, InterpolationBlendsClampedBetweenTheLastTwoSteps)
{
    Rigidbody& body = MakeFloatingBody(Vector3f::zero);
    body.SetInterpolation(kRigidbodyInterpolate);
    body.SetVelocity(Vector3f(1, 0, 0));
    // 10 rad/s about y turns the body 0.2 rad during the step, so rotation is blended too.
    body.SetAngularVelocity(Vector3f(0, 10, 0));
    Step();
    const Quaternionf current = body.GetRotation();
    for (const InterpolationCase& c : kInterpolationCases) {
        SCOPED_TRACE(c.name);
        m_Time->SetTime(c.frameTime);
        // AfterFixedSteps writes the blended pose for the current time to the Transform.
        m_Manager->AfterFixedSteps();
        EXPECT_NEAR(PositionOf(body.GetGameObject()).x, c.expectedX, 1e-5f);
    }
    m_Time->SetTime(0.01);
    m_Manager->AfterFixedSteps();
    // The absolute dot product is near 1 for the halfway rotation, since q and -q describe the
    // same rotation.
    const Quaternionf halfway = SlerpQuaternion(Quaternionf::identity, current, 0.5f);
    EXPECT_NEAR(std::abs(Dot(body.GetTransformPtr()->ComputeWorldRotation(), halfway)), 1.0f, 1e-5f);
}

TEST_F(RigidbodyTests, TeleportedAndSleepingBodiesAreNotInterpolated)
{
    Rigidbody& body = MakeFloatingBody(Vector3f::zero);
    body.SetInterpolation(kRigidbodyInterpolate);
    body.SetVelocity(Vector3f(1, 0, 0));
    Step();
    // Setting the position after a step marks the body as teleported.
    body.SetPosition(Vector3f(5, 0, 0));
    ASSERT_NE(body.GetInterpolationNode(), nullptr);
    EXPECT_EQ(body.GetInterpolationNode()->teleported, 1);
    const Vector3f before = PositionOf(body.GetGameObject());
    m_Time->SetTime(0.01);
    m_Manager->AfterFixedSteps();
    // At the halfway time the teleported body's transform is left where it was.
    EXPECT_EQ(PositionOf(body.GetGameObject()), before);

    Step();   // clears the mark
    body.GetActor()->PutToSleep();
    const Vector3f asleep = PositionOf(body.GetGameObject());
    // The time is still 0.01, but a sleeping body is not blended either.
    m_Manager->AfterFixedSteps();
    EXPECT_EQ(PositionOf(body.GetGameObject()), asleep);
}

TEST_F(RigidbodyTests, ExtrapolationRunsAheadOfTheActor)
{
    Rigidbody& body = MakeFloatingBody(Vector3f::zero);
    body.SetInterpolation(kRigidbodyExtrapolate);
    body.SetVelocity(Vector3f(1, 0, 0));
    Step();
    m_Time->SetTime(0.01);
    m_Manager->AfterFixedSteps();
    // Extrapolation runs past the actor by velocity × elapsed time: 1 × 0.01.
    EXPECT_NEAR(PositionOf(body.GetGameObject()).x, body.GetPosition().x + 0.01f, 1e-5f);
}

// ---- Serialized form ----

TEST_F(RigidbodyTests, SerializedFieldsInOrder)
{
    Rigidbody& body = MakeFloatingBody();
    // The serialized fields of Rigidbody, in order.
    EXPECT_EQ(Testing::FieldNames(body),
              (Testing::FieldNameList {"m_GameObject", "m_Mass", "m_Drag", "m_AngularDrag", "m_UseGravity",
                                       "m_IsKinematic", "m_Interpolate", "m_Constraints", "m_CollisionDetection"}));
}

} // namespace
} // namespace Velto
