/*
 * Tests the hinge joint against a simulated physics scene. Each test builds boxes through the
 * fixture helpers and sets limits, a motor, a spring, break thresholds or a connected body, then
 * calls ApplyJoint. It then either reads the SDK joint back through SaveToDesc and
 * GetSolverValues, or steps the scene and checks how the bodies move. JointBreakRecorder sits on
 * the same object as the joint and logs each break message, so break tests can check the reported
 * force and whether the joint still existed at delivery. SDK-side angles are compared in radians
 * and the component's in degrees.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Utilities/MathUtility.h"
#include "PhysicsSceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace Velto {
namespace {

using Testing::PhysicsSceneTests;

constexpr float kPi = std::numbers::pi_v<float>;
// The largest finite float, equal to std::numeric_limits<float>::max(); an infinite break force or
// torque is expected to arrive in the descriptor as this value.
constexpr float kLargestFloat = 3.4028235e38f;

// Records "OnJointBreak" and whether the joint still existed when it arrived.
class JointBreakRecorder : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(JointBreakRecorder, Component, 187)
public:
    using Super::Super;
    // InitializeClass is handed to the class registration below as its callback, so the handler is
    // in place before any recorder receives a break message.
    static void InitializeClass() { RegisterMessageHandler<&JointBreakRecorder::OnJointBreak>(kOnJointBreak); }

    // Appends one entry to each vector per message, so forces[i] and jointPresent[i] always
    // describe the same break.
    void OnJointBreak(float force)
    {
        forces.push_back(force);
        jointPresent.push_back(QueryComponent<HingeJoint>() != nullptr);
    }

    std::vector<float> forces;
    std::vector<bool> jointPresent;

protected:
    ~JointBreakRecorder() override = default;
};

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(JointBreakRecorder, ClassKind::Concrete,
                                            &JointBreakRecorder::InitializeClass, nullptr)
const Testing::TestClassDeclaration kRecorderDeclaration(&JointBreakRecorder::DeclareClass);

class JointTests : public PhysicsSceneTests {
protected:
    // A unit box body with a hinge about z half its height above its centre.
    HingeJoint& MakePendulum(const char* name, const Vector3f& position)
    {
        // The local anchor (0, 0.5, 0) puts the hinge on the box's top face, so a pendulum made at
        // (0, 5, 0) hinges at world (0, 5.5, 0), the point several tests check.
        GameObject& box = MakeObject(name, position);
        Add<BoxCollider>(box);
        Add<Rigidbody>(box);
        HingeJoint& joint = Add<HingeJoint>(box);
        joint.SetAxis(Vector3f(0, 0, 1));
        joint.SetAnchor(Vector3f(0, 0.5f, 0));
        // Applied here so that an SDK joint already exists when the helper returns; tests that
        // change settings apply again.
        joint.ApplyJoint();
        return joint;
    }

    static PhysicsRevoluteJointDesc DescOf(const HingeJoint& joint)
    {
        PhysicsRevoluteJointDesc desc;
        // With no SDK joint the default descriptor is returned, so checks fail on its values
        // instead of dereferencing null.
        if (joint.GetPhysicsJoint() != nullptr)
            joint.GetPhysicsJoint()->SaveToDesc(desc);
        return desc;
    }

    // The body's turn about z from its start, degrees.
    static float AngleAboutZ(GameObject& gameObject)
    {
        const Quaternionf q = gameObject.QueryComponent<Transform>()->ComputeWorldRotation();
        // For a turn of θ about z only, q = (0, 0, sin(θ/2), cos(θ/2)), so 2·atan2(z, w) recovers
        // θ; e.g. 40° gives atan2 = 20°, doubled to 40°. The hinge axis keeps the body turning
        // about z alone.
        return 2.0f * std::atan2(q.z, q.w) * 180.0f / kPi;
    }
};

// Limits in degrees as set and in radians as they reach the SDK.
struct LimitCase {
    const char* name;
    float min;
    float max;
    float low;
    float high;
    float lowBounce;   // minBounce is 0.1, maxBounce 0.2
    float highBounce;
};

// The second case passes min 30° and max −30°: the SDK gets low −π/6 and high π/6, and the bounces
// swap too, so the low end takes maxBounce 0.2. In the third case 10° is π/18 at both ends.
const LimitCase kLimitCases[] = {
    {"ordered limits stay", -45.0f, 90.0f, -kPi / 4.0f, kPi / 2.0f, 0.1f, 0.2f},
    {"min above max swaps the ends with their bounces", 30.0f, -30.0f, -kPi / 6.0f, kPi / 6.0f, 0.2f, 0.1f},
    {"equal limits", 10.0f, 10.0f, kPi / 18.0f, kPi / 18.0f, 0.1f, 0.2f},
};

TEST_F(JointTests, LimitsReachTheSDKInRadiansWithSwappedEnds)
{
    for (const LimitCase& test : kLimitCases) {
        SCOPED_TRACE(test.name);
        // Each case builds its own pendulum, so no setting carries over from the case before.
        HingeJoint& joint = MakePendulum("Limited", Vector3f(0, 5, 0));
        JointLimits limits;
        limits.min = test.min;
        limits.max = test.max;
        limits.minBounce = 0.1f;
        limits.maxBounce = 0.2f;
        joint.SetLimits(limits);
        joint.SetUseLimits(true);
        joint.ApplyJoint();
        ASSERT_NE(joint.GetPhysicsJoint(), nullptr);
        const PhysicsRevoluteJointDesc desc = DescOf(joint);
        EXPECT_NEAR(desc.limitLow.value, test.low, 1e-6f);
        EXPECT_NEAR(desc.limitHigh.value, test.high, 1e-6f);
        EXPECT_FLOAT_EQ(desc.limitLow.restitution, test.lowBounce);
        EXPECT_FLOAT_EQ(desc.limitHigh.restitution, test.highBounce);
        // Only the limit flag is set; the motor and spring flags stay clear.
        EXPECT_EQ(desc.flags, kPhysicsRevoluteLimitEnabled);
        // The solver's view is read separately from the descriptor, with a looser tolerance, to
        // show the limits reach the solver unchanged.
        const PhysicsRevoluteSolverValues solver = joint.GetPhysicsJoint()->GetSolverValues();
        EXPECT_FALSE(solver.springConstraint);
        EXPECT_NEAR(solver.lowLimit, test.low, 1e-5f);
        EXPECT_NEAR(solver.highLimit, test.high, 1e-5f);
        // The hinge hands over a hardness of 0 for both ends: the softest stop.
        EXPECT_EQ(desc.limitLow.hardness, 0.0f);
        EXPECT_EQ(desc.limitHigh.hardness, 0.0f);
        EXPECT_NEAR(solver.limitErp, 0.2f, 1e-6f);
    }
}

TEST_F(JointTests, AMotorReachesTheHingeInRadiansWithAnImpulseOfForceTimesTheStep)
{
    HingeJoint& joint = MakePendulum("Motor", Vector3f(0, 5, 0));
    JointMotor motor;
    // 180°/s reaches the SDK as π rad/s.
    motor.targetVelocity = 180.0f;
    motor.force = 10.0f;
    motor.freeSpin = 1;
    joint.SetMotor(motor);
    joint.SetUseMotor(true);
    joint.ApplyJoint();
    const PhysicsRevoluteJointDesc desc = DescOf(joint);
    EXPECT_NEAR(desc.motorVelocity, kPi, 1e-6f);
    EXPECT_FLOAT_EQ(desc.motorMaxForce, 10.0f);
    EXPECT_EQ(desc.flags, kPhysicsRevoluteMotorEnabled);
    // A step is taken first because the motor impulse depends on the fixed time step; e.g. with a
    // step of 0.02 s a force of 10 gives an impulse of 0.2.
    Step();
    const PhysicsRevoluteSolverValues solver = joint.GetPhysicsJoint()->GetSolverValues();
    EXPECT_TRUE(solver.motorEnabled);
    EXPECT_NEAR(solver.motorVelocity, kPi, 1e-6f);
    EXPECT_NEAR(solver.motorMaxImpulse, 10.0f * m_Time->GetFixedDeltaTime(), 1e-6f);
    // freeSpin 1 in the motor becomes true both in the descriptor and in the solver.
    EXPECT_TRUE(desc.motorFreeSpin);
    EXPECT_TRUE(solver.motorFreeSpin);
}

TEST_F(JointTests, ASpringUsesASixDegreeSpringConstraintAboutTheHingeAxis)
{
    HingeJoint& joint = MakePendulum("Spring", Vector3f(0, 5, 0));
    JointSpring spring;
    spring.spring = 50.0f;
    spring.damper = 2.0f;
    // A target of 90° reaches the solver as an equilibrium of π/2.
    spring.targetPosition = 90.0f;
    joint.SetSpring(spring);
    joint.SetUseSpring(true);
    joint.ApplyJoint();
    const PhysicsRevoluteSolverValues solver = joint.GetPhysicsJoint()->GetSolverValues();
    EXPECT_TRUE(solver.springConstraint);
    EXPECT_TRUE(solver.springEnabled);
    EXPECT_FLOAT_EQ(solver.stiffness, 50.0f);
    EXPECT_FLOAT_EQ(solver.damping, 2.0f);
    EXPECT_NEAR(solver.equilibrium, kPi / 2.0f, 1e-6f);
    // Limits were never enabled, so the spring constraint carries no limit.
    EXPECT_FALSE(solver.limited);
    // Physics start-up turns the improved spring solver (parameter 98) off.
    EXPECT_FALSE(solver.springLimited);
    // Still a hinge: the anchor stays put while the body swings.
    Step(50);
    // The anchor sits on the hinge axis, so its world point must stay at (0, 5.5) however far the
    // spring turns the box.
    const Vector3f anchor = joint.GetGameObject().QueryComponent<Transform>()->ComputeWorldPoint(Vector3f(0, 0.5f, 0));
    EXPECT_NEAR(anchor.x, 0.0f, 0.02f);
    EXPECT_NEAR(anchor.y, 5.5f, 0.02f);
}

TEST_F(JointTests, DefaultBreakLimitsReachTheSDKAsTheLargestFloat)
{
    HingeJoint& joint = MakePendulum("Unbreakable", Vector3f(0, 5, 0));
    // A new joint's break force is infinite, yet the descriptor below carries the largest finite
    // float instead.
    EXPECT_TRUE(std::isinf(joint.GetBreakForce()));
    const PhysicsRevoluteJointDesc desc = DescOf(joint);
    EXPECT_EQ(desc.maxForce, kLargestFloat);
    EXPECT_EQ(desc.maxTorque, kLargestFloat);
    EXPECT_EQ(desc.userData, &joint);
    // A null second actor means no connected body: the joint holds the box to the world.
    EXPECT_EQ(desc.actors[1], nullptr);
}

TEST_F(JointTests, AZeroAxisIsTheXAxis)
{
    HingeJoint& joint = MakePendulum("No Axis", Vector3f(0, 5, 0));
    // SetAxis alone is enough for ComputeWorldFrame and the descriptor to show the x fallback; the
    // joint is not applied again.
    joint.SetAxis(Vector3f::zero);
    Vector3f anchor;
    Vector3f axis;
    Vector3f normal;
    joint.ComputeWorldFrame(anchor, axis, normal);
    EXPECT_NEAR(axis.x, 1.0f, 1e-6f);
    EXPECT_NEAR(axis.y, 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(axis, normal), 0.0f, 1e-6f);
    // The box is unrotated at y 5, so the anchor 0.5 above its centre lands at y 5.5.
    EXPECT_NEAR(anchor.y, 5.5f, 1e-5f);
    const PhysicsRevoluteJointDesc desc = DescOf(joint);
    EXPECT_NEAR(desc.localAxis[0].x, 1.0f, 1e-6f);
}

TEST_F(JointTests, AConnectedBodyThatIsTheOwnBodyIsClearedByTheCheck)
{
    HingeJoint& joint = MakePendulum("Self", Vector3f(0, 5, 0));
    joint.SetConnectedBody(joint.QueryComponent<Rigidbody>());
    // CheckConsistency clears a connected body that is the joint's own body, leaving instance ID
    // 0.
    joint.CheckConsistency();
    EXPECT_EQ(joint.GetConnectedBody().GetInstanceID(), 0);
}

TEST_F(JointTests, AConnectedBodyOnAnInactiveObjectLeavesTheJointHeldToTheWorld)
{
    GameObject& other = MakeObject("Other", Vector3f(3, 5, 0));
    Add<BoxCollider>(other);
    Rigidbody& otherBody = Add<Rigidbody>(other);
    // Made inactive before the joint connects to it, so the joint cannot use its body's actor.
    other.Deactivate(kSetInactive);
    HingeJoint& joint = MakePendulum("Held", Vector3f(0, 5, 0));
    joint.SetConnectedBody(&otherBody);
    // A new SDK joint takes its frames afresh (a live one keeps them).
    joint.ReleaseJoint();
    joint.ApplyJoint();
    const PhysicsRevoluteJointDesc desc = DescOf(joint);
    EXPECT_EQ(desc.actors[1], nullptr);
    // The second end's frame is still taken relative to that body's transform.
    EXPECT_NEAR(desc.localAnchor[1].x, -3.0f, 1e-5f);
    EXPECT_NEAR(desc.localAnchor[1].y, 0.5f, 1e-5f);
}

TEST_F(JointTests, APendulumWithLimitsNeverPassesThem)
{
    HingeJoint& joint = MakePendulum("Swing", Vector3f(0, 5, 0));
    JointLimits limits;
    limits.min = -30.0f;
    limits.max = 30.0f;
    joint.SetLimits(limits);
    joint.SetUseLimits(true);
    joint.ApplyJoint();
    // Pushed hard enough to swing to 60 degrees without the limits.
    Rigidbody& body = *joint.QueryComponent<Rigidbody>();
    // These velocities match a rigid turn about the anchor: ω × r = (0, 0, 3.5) × (0, −0.5, 0) =
    // (1.75, 0, 0), so the hinge starts without a jolt.
    body.SetAngularVelocity(Vector3f(0, 0, 3.5f));
    body.SetVelocity(Vector3f(1.75f, 0, 0));
    float largest = 0.0f;
    float smallest = 0.0f;
    for (int i = 0; i < 250; ++i) {
        Step();
        largest = std::max(largest, AngleAboutZ(joint.GetGameObject()));
        smallest = std::min(smallest, AngleAboutZ(joint.GetGameObject()));
    }
    // Passing 29° proves the swing reached each limit, and the extra 0.5° allows for solver
    // overshoot.
    EXPECT_GT(largest, 29.0f);
    EXPECT_LE(largest, 30.5f);
    EXPECT_LT(smallest, -29.0f);
    EXPECT_GE(smallest, -30.5f);
}

TEST_F(JointTests, AFreePendulumSwingsThroughTheVerticalBothWays)
{
    HingeJoint& joint = MakePendulum("Free", Vector3f(0, 5, 0));
    joint.GetGameObject().QueryComponent<Transform>()->SetLocalRotation(
        AxisAngleToQuaternion(Vector3f(0, 0, 1), 40.0f * kPi / 180.0f));
    joint.ApplyJoint();
    int signChanges = 0;
    float previous = AngleAboutZ(joint.GetGameObject());
    for (int i = 0; i < 150; ++i) {
        Step();
        const float angle = AngleAboutZ(joint.GetGameObject());
        // Counts each crossing of 0°; two crossings mean the box passed hanging straight once each
        // way.
        signChanges += (angle > 0.0f) != (previous > 0.0f) ? 1 : 0;
        previous = angle;
    }
    EXPECT_GE(signChanges, 2);
}

TEST_F(JointTests, FramesAreHeldInTheCentreOfMassFrame)
{
    // The collider sits beside the body's origin: the centre of mass moves
    // there, and the hinge at the origin must stay at the origin.
    GameObject& arm = MakeObject("Arm", Vector3f(0, 5, 0));
    BoxCollider& box = Add<BoxCollider>(arm);
    box.SetCenter(Vector3f(1, 0, 0));
    Add<Rigidbody>(arm);
    HingeJoint& joint = Add<HingeJoint>(arm);
    joint.SetAxis(Vector3f(0, 0, 1));
    joint.SetAnchor(Vector3f::zero);
    joint.ApplyJoint();
    float lowest = 5.0f;
    for (int i = 0; i < 60; ++i) {
        Step();
        const Vector3f origin = PositionOf(arm);
        // ASSERT stops at the first drifting step, and streaming i names that step.
        ASSERT_NEAR(origin.x, 0.0f, 0.02f) << i;
        ASSERT_NEAR(origin.y, 5.0f, 0.02f) << i;
        lowest = std::min(lowest, arm.QueryComponent<Transform>()->ComputeWorldPoint(Vector3f(1, 0, 0)).y);
    }
    // The arm swung down about the hinge, through hanging straight.
    EXPECT_LT(lowest, 4.05f);
}

TEST_F(JointTests, ABreakSendsOnJointBreakWithTheForceThenDestroysTheJoint)
{
    HingeJoint& joint = MakePendulum("Fragile", Vector3f(0, 5, 0));
    GameObject& box = joint.GetGameObject();
    JointBreakRecorder& recorder = Add<JointBreakRecorder>(box);
    // With the force limit below the box's weight, the first step is expected to break the joint.
    joint.SetBreakForce(5.0f);   // the box weighs 9.81 N
    joint.ApplyJoint();
    // The ID is kept because the joint object is destroyed by the break, so it is looked up afresh
    // rather than through the reference.
    const InstanceID jointID = joint.GetInstanceID();
    Step();
    ASSERT_EQ(recorder.forces.size(), 1u);
    EXPECT_GT(recorder.forces[0], 5.0f);
    EXPECT_TRUE(recorder.jointPresent[0]);   // the message comes first
    EXPECT_EQ(LookupObjectByInstanceID(jointID), nullptr);
    EXPECT_EQ(box.QueryComponent<HingeJoint>(), nullptr);
    // Once the break is handled, the SDK joint is gone from the scene as well.
    EXPECT_EQ(GetActivePhysicsScene()->GetJointCount(), 0);
    // The body falls free afterwards.
    Step(20);
    EXPECT_LT(PositionOf(box).y, 4.5f);
    // Handling the break must also drain the manager's break queue.
    EXPECT_TRUE(m_Manager->GetJointBreakQueue().empty());
}

TEST_F(JointTests, ATorqueLimitBreaksAMotorisedJoint)
{
    HingeJoint& joint = MakePendulum("Driven", Vector3f(0, 5, 0));
    JointBreakRecorder& recorder = Add<JointBreakRecorder>(joint.GetGameObject());
    JointMotor motor;
    motor.targetVelocity = 720.0f;
    // Target velocity and force are set high so the motor's torque passes the 1 N·m break torque
    // within three steps.
    motor.force = 1000.0f;
    joint.SetMotor(motor);
    joint.SetUseMotor(true);
    joint.SetBreakTorque(1.0f);
    joint.ApplyJoint();
    Step(3);
    ASSERT_EQ(recorder.forces.size(), 1u);
    // A torque break reports through the same message, with a value above the torque limit.
    EXPECT_GT(recorder.forces[0], 1.0f);
}

TEST_F(JointTests, AnInactiveObjectsBrokenJointIsDestroyedWithoutTheMessage)
{
    HingeJoint& joint = MakePendulum("Hidden", Vector3f(0, 5, 0));
    GameObject& box = joint.GetGameObject();
    JointBreakRecorder& recorder = Add<JointBreakRecorder>(box);
    joint.SetBreakForce(1.0f);
    joint.ApplyJoint();
    const InstanceID jointID = joint.GetInstanceID();
    PhysicsScene& scene = *GetActivePhysicsScene();
    // Simulate and FetchResults are called without Step, so the break is queued but not yet
    // delivered.
    scene.Simulate(m_Time->GetFixedDeltaTime());
    scene.FetchResults();
    ASSERT_EQ(m_Manager->GetJointBreakQueue().size(), 1u);
    // The object goes inactive between queuing and delivery, so delivery must destroy the joint
    // without sending the message.
    box.Deactivate(kSetInactive);
    m_Manager->DeliverQueuedMessages();
    EXPECT_TRUE(recorder.forces.empty());
    EXPECT_EQ(LookupObjectByInstanceID(jointID), nullptr);
}

TEST_F(JointTests, AJointWithoutARigidbodyActorMakesNoSDKJointAndSaysSoOnce)
{
    HingeJoint& joint = MakePendulum("Orphan", Vector3f(0, 5, 0));
    Rigidbody* const body = joint.QueryComponent<Rigidbody>();
    // Removes the only actor the joint could attach to.
    DestroyObjectImmediately(body, true);
    Testing::ConsoleCapture console;
    joint.ApplyJoint();
    // A second apply must not report again: the report count below is exactly one.
    joint.ApplyJoint();
    EXPECT_EQ(joint.GetPhysicsJoint(), nullptr);
    EXPECT_EQ(GetActivePhysicsScene()->GetJointCount(), 0);
    int reports = 0;
    for (const Testing::ConsoleCapture::Report& report : console.Reports())
        reports += report.message.find("has no rigidbody actor") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1);
    // Steps the scene to show nothing still refers to the destroyed body.
    Step(3);   // nothing touches the missing body
}

TEST_F(JointTests, DeactivatingAndDestroyingReleaseTheSDKJoint)
{
    HingeJoint& joint = MakePendulum("Released", Vector3f(0, 5, 0));
    EXPECT_EQ(GetActivePhysicsScene()->GetJointCount(), 1);
    GameObject& box = joint.GetGameObject();
    // Deactivation releases the SDK joint, and activation below makes a new one.
    box.Deactivate(kSetInactive);
    EXPECT_EQ(joint.GetPhysicsJoint(), nullptr);
    EXPECT_EQ(GetActivePhysicsScene()->GetJointCount(), 0);
    box.Activate();
    EXPECT_NE(joint.GetPhysicsJoint(), nullptr);
    EXPECT_EQ(GetActivePhysicsScene()->GetJointCount(), 1);
    // Destroying the component releases its SDK joint at once.
    DestroyObjectImmediately(&joint);
    EXPECT_EQ(GetActivePhysicsScene()->GetJointCount(), 0);
}

TEST_F(JointTests, TwoBodiesHingedTogetherStayJoined)
{
    HingeJoint& joint = MakePendulum("Upper", Vector3f(0, 5, 0));
    GameObject& lower = MakeObject("Lower", Vector3f(0, 4, 0));
    Add<BoxCollider>(lower);
    Rigidbody& lowerBody = Add<Rigidbody>(lower);
    HingeJoint& link = Add<HingeJoint>(lower);
    link.SetAxis(Vector3f(0, 0, 1));
    link.SetAnchor(Vector3f(0, 0.5f, 0));
    // Joins the lower box's top face, at world (0, 4.5), to the upper box's bottom face, which is
    // the same point.
    link.SetConnectedBody(joint.QueryComponent<Rigidbody>());
    link.ApplyJoint();
    EXPECT_EQ(DescOf(link).actors[1], joint.QueryComponent<Rigidbody>()->GetActor());
    // The push starts both boxes swinging, so holding together is tested in motion, not at rest.
    lowerBody.SetVelocity(Vector3f(3, 0, 0));
    Step(50);
    const Vector3f lowerTop = lower.QueryComponent<Transform>()->ComputeWorldPoint(Vector3f(0, 0.5f, 0));
    const Vector3f upperBottom =
        joint.GetGameObject().QueryComponent<Transform>()->ComputeWorldPoint(Vector3f(0, -0.5f, 0));
    // After 50 steps the two joined faces must still meet within 5 cm.
    EXPECT_LT(Magnitude(lowerTop - upperBottom), 0.05f);
}

} // namespace
} // namespace Velto
