/*
 * Builds and maintains one Bullet constraint per revolute joint description. The constraint is
 * either a btHingeConstraint subclass or, when the spring flag is set, a 6-DOF spring constraint
 * with only its x rotation free. Build turns the description into frames, limits, motor and
 * spring, and adds the constraint to the scene's world. BeforeStep and ApplyStepSettings refresh
 * the step-dependent motor impulse, bounce and limit correction, and CheckJointBreaks compares the
 * solver's feedback with the description's largest force and torque. The joint registers with its
 * actors on construction and on each reload and unregisters in Unbind, while the scene owns the
 * joints and queues their breaks.
 */
#include "Runtime/Dynamics/BulletWorld.h"

#include "Runtime/Dynamics/BulletConvert.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// The largest finite float; a description whose largest force and torque both equal it is never
// tested for breaking.
constexpr float kNeverBreaks = 3.4028235e38f;
// Angular limits with low above high leave the axis free.
constexpr float kFreeLow = 1.0f;
constexpr float kFreeHigh = -1.0f;
// The share of a limit's overshoot the solver takes back in one step: Bullet's
// usual share for the softest limit (hardness 0), most of it for a hard one.
constexpr float kSoftestLimitErp = 0.2f;
constexpr float kHardestLimitErp = 0.8f;
// The free axis of the spring constraint.
constexpr int kSpringAxis = 3;

// The axis normalised and the normal made orthogonal to it and normalised
// (any orthogonal vector when it is parallel).
void OrthoNormalize(btVector3& axis, btVector3& normal)
{
    // Example: axis (0,0,2) and normal (1,0,1) give axis (0,0,1) and, once the projection below
    // removes the axis part, normal (1,0,0).
    axis.normalize();
    normal -= axis * axis.dot(normal);
    // A normal parallel to the axis, such as (0,0,3) for the axis above, is left near zero;
    // btPlaneSpace1 then writes a vector perpendicular to the axis into it.
    if (normal.length2() < btScalar(1e-10)) {
        btVector3 other;
        btPlaneSpace1(axis, normal, other);
    }
    normal.normalize();
}

bool IsUsableAxis(const Vector3f& axis)
{
    // Zero or near-zero axes are refused because OrthoNormalize would have nothing to normalise.
    return IsFiniteVector(axis) && SqrMagnitude(axis) > 1e-10f;
}

float LimitErp(float hardness)
{
    // Hardness is clamped to 0..1 and blends linearly: 0.5 gives 0.2 + 0.6 * 0.5 = 0.5, and -3
    // gives 0.2.
    return kSoftestLimitErp + (kHardestLimitErp - kSoftestLimitErp) * std::clamp(hardness, 0.0f, 1.0f);
}

// A free-spinning motor never brakes: its row (bounds -limit..limit) may
// only push towards the target velocity.
void KeepMotorRowFromBraking(btTypedConstraint::btConstraintInfo2& info, int row, btScalar limit, btScalar target)
{
    btScalar& lower = info.m_lowerLimit[row * info.rowskip];
    btScalar& upper = info.m_upperLimit[row * info.rowskip];
    // The motor row is recognised by its symmetric bounds, and every other row is left alone.
    // Example: limit 5 and target 2 make the bounds 0..5, so the solver may add positive impulse
    // but never pull against the spin; target 0 makes them 0..0.
    if (lower != -limit || upper != limit)
        return;   // not the motor's row
    if (target >= 0)
        lower = 0;
    if (target <= 0)
        upper = 0;
}

// The hinge; its motor row is the sixth while no limit is being solved.
class BulletHinge final : public btHingeConstraint {
public:
    using btHingeConstraint::btHingeConstraint;

    // The base class fills the rows first; the motor row's bounds are narrowed afterwards, and
    // only while free spin is set, the motor is on and no limit row precedes it.
    void getInfo2(btConstraintInfo2* info) override
    {
        btHingeConstraint::getInfo2(info);
        if (m_FreeSpin && getEnableAngularMotor() && getSolveLimit() == 0)
            KeepMotorRowFromBraking(*info, 5, getMaxMotorImpulse(), getMotorTargetVelocity());
    }

    bool m_FreeSpin = false;
};

// The spring constraint; the free axis's rows come first: its limit rows
// (two for a range, one for a locked or passed limit), then its motor's.
class BulletSpringHinge final : public btGeneric6DofSpring2Constraint {
public:
    using btGeneric6DofSpring2Constraint::btGeneric6DofSpring2Constraint;

    void getInfo2(btConstraintInfo2* info) override
    {
        btGeneric6DofSpring2Constraint::getInfo2(info);
        const btRotationalLimitMotor2& axis = *getRotationalLimitMotor(0);
        if (!m_FreeSpin || !axis.m_enableMotor)
            return;
        // The motor row follows the limit rows: a current limit of 4 puts two rows ahead of it,
        // any other non-zero value puts one, and 0 puts none.
        const int motorRow = axis.m_currentLimit == 4 ? 2 : axis.m_currentLimit != 0 ? 1 : 0;
        // The row's bounds are the motor force divided by the solver's rate, so the same value
        // must be passed to match them; e.g. a force of 60 at 60 fps gives bounds -1..1.
        KeepMotorRowFromBraking(*info, motorRow, axis.m_maxMotorForce / info->fps, axis.m_targetVelocity);
    }

    bool m_FreeSpin = false;
};

} // namespace

// ---- Joint ----

BulletJoint::BulletJoint(BulletScene& scene, const PhysicsRevoluteJointDesc& desc)
    : m_Scene(scene)
    , m_Desc(desc)
{
    // Registration with each present actor comes before Build; a null actor side anchors the joint
    // to the world.
    userData = desc.userData;
    for (PhysicsActor* const actor : m_Desc.actors) {
        if (actor != nullptr)
            static_cast<BulletActor*>(actor)->AttachJoint(*this);
    }
    Build();
}

BulletJoint::~BulletJoint()
{
    Unbind();
}

btRigidBody& BulletJoint::BodyOf(int side) const
{
    PhysicsActor* const actor = m_Desc.actors[side];
    // An absent actor is replaced by Bullet's shared static fixed body.
    return actor != nullptr ? static_cast<BulletActor*>(actor)->GetBody() : btTypedConstraint::getFixedBody();
}

btTransform BulletJoint::FrameInBody(int side, bool axisIsX) const
{
    // Side 0 reads the first actor's local anchor, axis and normal, and side 1 the second's.
    btVector3 axis = ToBt(m_Desc.localAxis[side]);
    btVector3 normal = ToBt(m_Desc.localNormal[side]);
    OrthoNormalize(axis, normal);
    const btVector3 third = axis.cross(normal);
    // Columns: the hinge turns about z (btHingeConstraint) or x (6-DOF).
    const btVector3 x = axisIsX ? axis : normal;
    const btVector3 y = axisIsX ? normal : third;
    const btVector3 z = axisIsX ? third : axis;
    // The matrix is given row by row, so x, y and z end up as its columns.
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    const btTransform frame(basis, ToBt(m_Desc.localAnchor[side]));
    const PhysicsActor* const actor = m_Desc.actors[side];
    if (actor == nullptr)
        return frame;   // the fixed body sits at the world origin
    // Bullet measures constraint frames from the body's centre of mass, so the actor-local frame
    // is re-expressed relative to that transform.
    return static_cast<const BulletActor*>(actor)->GetCenterOfMass().inverse() * frame;
}

void BulletJoint::DestroyConstraint()
{
    if (m_Constraint == nullptr)
        return;
    // The world must drop the pointer before the constraint is deleted, or it would keep a
    // dangling entry.
    m_Scene.GetWorld().removeConstraint(m_Constraint.get());
    m_Constraint.reset();
}

void BulletJoint::Build()
{
    // Any earlier constraint is removed first, so a joint that is not simulating ends up with
    // none.
    DestroyConstraint();
    if (m_State != kPhysicsJointSimulating)
        return;
    const bool limited = (m_Desc.flags & kPhysicsRevoluteLimitEnabled) != 0;
    const bool motor = (m_Desc.flags & kPhysicsRevoluteMotorEnabled) != 0;
    // Without the limit flag, low 1 above high -1 leaves the rotation free in both constraint
    // types.
    const float low = limited ? m_Desc.limitLow.value : kFreeLow;
    const float high = limited ? m_Desc.limitHigh.value : kFreeHigh;
    btRigidBody& bodyA = BodyOf(0);
    btRigidBody& bodyB = BodyOf(1);
    if (m_Desc.flags & kPhysicsRevoluteSpringEnabled) {
        auto constraint = std::make_unique<BulletSpringHinge>(bodyA, bodyB, FrameInBody(0, true),
                                                              FrameInBody(1, true), RO_XYZ);
        // Linear axes are locked at zero and the angular y and z axes at 0..0, so only the
        // rotation about the frames' x axis remains.
        constraint->setLinearLowerLimit(btVector3(0, 0, 0));
        constraint->setLinearUpperLimit(btVector3(0, 0, 0));
        constraint->setAngularLowerLimit(btVector3(low, 0, 0));
        constraint->setAngularUpperLimit(btVector3(high, 0, 0));
        // Index 3 is the first angular axis of the 6-DOF constraint, the rotation about the
        // frames' x axis.
        constraint->enableSpring(kSpringAxis, true);
        constraint->setEquilibriumPoint(kSpringAxis, m_Desc.springTarget);
        constraint->enableMotor(kSpringAxis, motor);
        if (motor) {
            constraint->setTargetVelocity(kSpringAxis, m_Desc.motorVelocity);
            constraint->setMaxMotorForce(kSpringAxis, m_Desc.motorMaxForce);   // Bullet scales it by the step
        }
        constraint->m_FreeSpin = motor && m_Desc.motorFreeSpin;
        m_Constraint = std::move(constraint);
    } else {
        auto constraint = std::make_unique<BulletHinge>(bodyA, bodyB, FrameInBody(0, false), FrameInBody(1, false),
                                                        false);
        constraint->setLimit(low, high);
        // The hinge takes its motor limit as an impulse, so the force is multiplied by the last
        // step length; BeforeStep renews it with each new step.
        constraint->enableAngularMotor(motor, m_Desc.motorVelocity, m_Desc.motorMaxForce * m_LastStep);
        constraint->m_FreeSpin = motor && m_Desc.motorFreeSpin;
        m_Constraint = std::move(constraint);
    }
    // Runs after m_Constraint is set, because the nearer limit is chosen from the constraint's
    // current angle.
    ApplyStepSettings();
    m_Constraint->setUserConstraintPtr(this);
    m_Constraint->setJointFeedback(&m_Feedback);
    // Feedback is enabled and cleared so that IsOverLimits reads only forces from steps of this
    // constraint.
    m_Constraint->enableFeedback(true);
    m_Feedback = btJointFeedback();
    // The true argument makes the world skip collisions between the two jointed bodies.
    m_Scene.GetWorld().addConstraint(m_Constraint.get(), true);
    // Waking both bodies lets a sleeping pair respond to the new constraint at once.
    bodyA.activate(true);
    bodyB.activate(true);
}

void BulletJoint::UpdateFrames()
{
    if (m_Constraint == nullptr)
        return;
    // Rebuilds the frames from the description and the actors' current centres of mass, without
    // recreating the constraint or resetting its motor and limit settings.
    if (auto* const hinge = dynamic_cast<btHingeConstraint*>(m_Constraint.get()))
        hinge->setFrames(FrameInBody(0, false), FrameInBody(1, false));
    else if (auto* const spring = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get()))
        spring->setFrames(FrameInBody(0, true), FrameInBody(1, true));
}

bool BulletJoint::LoadFromDesc(const PhysicsRevoluteJointDesc& desc)
{
    // Validation comes first, so a rejected description leaves the joint and its actor
    // registrations untouched.
    if (!m_Scene.CheckJointDesc(desc, "loadFromDesc"))
        return false;
    // The old actors are reachable only through m_Desc, so they are detached before it is
    // overwritten.
    for (PhysicsActor* const actor : m_Desc.actors) {
        if (actor != nullptr)
            static_cast<BulletActor*>(actor)->DetachJoint(*this);
    }
    m_Desc = desc;
    userData = desc.userData;
    for (PhysicsActor* const actor : m_Desc.actors) {
        if (actor != nullptr)
            static_cast<BulletActor*>(actor)->AttachJoint(*this);
    }
    // Build recreates the constraint only while the joint is simulating; an unbound or broken
    // joint keeps the new description without one.
    Build();
    return true;
}

void BulletJoint::Unbind()
{
    DestroyConstraint();
    // The actor pointers are cleared after detaching, so a second call finds nothing to detach.
    for (PhysicsActor*& actor : m_Desc.actors) {
        if (actor != nullptr)
            static_cast<BulletActor*>(actor)->DetachJoint(*this);
        actor = nullptr;
    }
    // Only a simulating joint becomes unbound; a broken joint stays broken.
    if (m_State == kPhysicsJointSimulating)
        m_State = kPhysicsJointUnbound;
}

void BulletJoint::Break()
{
    DestroyConstraint();
    // The actors stay registered and the description is unchanged; only the constraint goes.
    m_State = kPhysicsJointBroken;
}

void BulletJoint::BeforeStep(float dt)
{
    // The step length is kept for Build and GetSolverValues, which convert between motor force and
    // impulse.
    m_LastStep = dt;
    if (auto* const hinge = dynamic_cast<btHingeConstraint*>(m_Constraint.get()))
        hinge->setMaxMotorImpulse(m_Desc.motorMaxForce * dt);
    // Refreshes the nearer end's bounce and correction each step, since the hinge may have swung
    // towards the other end.
    ApplyStepSettings();
}

const PhysicsJointLimit& BulletJoint::NearerLimit() const
{
    // Example: limits -1 and 2 give a middle of 0.5, so an angle of 0.3 picks the low end and 0.7
    // the high one.
    const float middle = 0.5f * (m_Desc.limitLow.value + m_Desc.limitHigh.value);
    return GetAngle() < middle ? m_Desc.limitLow : m_Desc.limitHigh;
}

void BulletJoint::ApplyStepSettings()
{
    const bool limited = (m_Desc.flags & kPhysicsRevoluteLimitEnabled) != 0;
    if (auto* const hinge = dynamic_cast<btHingeConstraint*>(m_Constraint.get())) {
        // Without limits the free pair set by Build stays, and there is nothing to refresh.
        if (!limited)
            return;
        // Bullet's hinge has one bounce and one correction for both ends:
        // the end the hinge is nearer to lends them. A bias of 1 keeps the
        // bounce the restitution it is.
        const PhysicsJointLimit& end = NearerLimit();
        hinge->setLimit(m_Desc.limitLow.value, m_Desc.limitHigh.value, 1.0f, 1.0f, end.restitution);
        // Index 5 addresses the hinge's rotation axis in its parameter calls, as in
        // GetSolverValues.
        hinge->setParam(BT_CONSTRAINT_STOP_ERP, LimitErp(end.hardness), 5);
    } else if (auto* const spring = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get())) {
        // The improved spring solver (parameter 98) keeps the spring within
        // what one step can integrate; without it the spring acts as given.
        const bool improved = m_Scene.GetSDK().GetParameter(kPhysicsImprovedSpringSolver) != 0.0f;
        spring->setStiffness(kSpringAxis, m_Desc.spring, improved);
        spring->setDamping(kSpringAxis, m_Desc.damper, improved);
        if (!limited)
            return;
        const PhysicsJointLimit& end = NearerLimit();
        spring->setBounce(kSpringAxis, end.restitution);
        spring->setParam(BT_CONSTRAINT_STOP_ERP, LimitErp(end.hardness), kSpringAxis);
    }
}

bool BulletJoint::IsOverLimits(float& outForce) const
{
    // With no constraint, or with both thresholds at the never-break value, there is nothing to
    // test.
    if (m_Constraint == nullptr || (m_Desc.maxForce >= kNeverBreaks && m_Desc.maxTorque >= kNeverBreaks))
        return false;
    // Bullet's feedback is per step already divided by the step: forces. Its
    // torque is about the centre of mass; the joint's own is about the anchor.
    const btRigidBody& bodyA = BodyOf(0);
    // The anchor is the frame origin, which is the same whichever axis layout is chosen.
    const btVector3 anchor = bodyA.getWorldTransform() * FrameInBody(0, false).getOrigin();
    const btVector3 force = m_Feedback.m_appliedForceBodyA;
    // Moving the torque from the centre of mass to the anchor subtracts r × F, with r running from
    // the centre of mass to the anchor; e.g. r (1,0,0) and F (0,10,0) remove (0,0,10).
    const btVector3 torque =
        m_Feedback.m_appliedTorqueBodyA - (anchor - bodyA.getCenterOfMassPosition()).cross(force);
    const float forceSize = static_cast<float>(force.length());
    const float torqueSize = static_cast<float>(torque.length());
    // Force is tested before torque, so when both are over, outForce receives the force's
    // magnitude; outForce is left untouched when nothing breaks.
    if (forceSize > m_Desc.maxForce) {
        outForce = forceSize;
        return true;
    }
    if (torqueSize > m_Desc.maxTorque) {
        outForce = torqueSize;
        return true;
    }
    return false;
}

PhysicsRevoluteSolverValues BulletJoint::GetSolverValues() const
{
    PhysicsRevoluteSolverValues values;
    if (auto* const hinge = dynamic_cast<BulletHinge*>(m_Constraint.get())) {
        values.limited = hinge->hasLimit();
        values.lowLimit = hinge->getLowerLimit();
        values.highLimit = hinge->getUpperLimit();
        values.limitBounce = hinge->getLimitRelaxationFactor();
        values.limitErp = hinge->getParam(BT_CONSTRAINT_STOP_ERP, 5);
        values.motorEnabled = hinge->getEnableAngularMotor();
        values.motorVelocity = hinge->getMotorTargetVelocity();
        values.motorMaxImpulse = hinge->getMaxMotorImpulse();
        values.motorFreeSpin = hinge->m_FreeSpin;
    } else if (auto* const spring = dynamic_cast<BulletSpringHinge*>(m_Constraint.get())) {
        const btRotationalLimitMotor2& axis = *spring->getRotationalLimitMotor(0);
        values.springConstraint = true;
        // The spring constraint has no limit switch: limits count as set when low is not above
        // high, the opposite of the free 1..-1 pair.
        values.limited = axis.m_loLimit <= axis.m_hiLimit;
        values.lowLimit = axis.m_loLimit;
        values.highLimit = axis.m_hiLimit;
        values.limitBounce = axis.m_bounce;
        values.limitErp = axis.m_stopERP;
        values.motorEnabled = axis.m_enableMotor;
        values.motorVelocity = axis.m_targetVelocity;
        // The motor force is converted to an impulse with the last step, so both constraint types
        // report the same unit.
        values.motorMaxImpulse = axis.m_maxMotorForce * m_LastStep;
        values.motorFreeSpin = spring->m_FreeSpin;
        values.springEnabled = axis.m_enableSpring;
        values.stiffness = axis.m_springStiffness;
        values.damping = axis.m_springDamping;
        values.equilibrium = axis.m_equilibriumPoint;
        values.springLimited = axis.m_springStiffnessLimited && axis.m_springDampingLimited;
    }
    return values;
}

float BulletJoint::GetAngle() const
{
    if (auto* const hinge = dynamic_cast<btHingeConstraint*>(m_Constraint.get()))
        return hinge->getHingeAngle();
    if (auto* const spring = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get())) {
        // The cached angle is first refreshed from the bodies' current transforms. Without a
        // constraint the angle reads 0, which NearerLimit then compares with the middle.
        spring->calculateTransforms();
        return spring->getAngle(0);
    }
    return 0.0f;
}

// ---- Scene ----

bool BulletScene::OwnsActor(const PhysicsActor* actor) const
{
    // A linear search over the owned actors; a pointer from another scene or to a released actor
    // is not found.
    return std::any_of(m_Actors.begin(), m_Actors.end(),
                       [&](const std::unique_ptr<BulletActor>& owned) { return owned.get() == actor; });
}

bool BulletScene::CheckJointDesc(const PhysicsRevoluteJointDesc& desc, const char* what) const
{
    const char* problem = nullptr;
    // Checks run in order and the first failure decides the message. Actor 0 must be present and
    // dynamic, while actor 1 may be absent to anchor the joint to the world.
    if (desc.actors[0] == nullptr || !OwnsActor(desc.actors[0]) || !desc.actors[0]->IsDynamic())
        problem = "actor 0 must be a dynamic actor of this scene";
    else if (desc.actors[1] != nullptr && (desc.actors[1] == desc.actors[0] || !OwnsActor(desc.actors[1])))
        problem = "actor 1 must be none or another actor of this scene";
    for (int side = 0; side < 2 && problem == nullptr; ++side) {
        if (!IsFiniteVector(desc.localAnchor[side]) || !IsUsableAxis(desc.localAxis[side]) ||
            !IsFiniteVector(desc.localNormal[side]))
            problem = "the frames must be finite and the axes not zero";
    }
    // Infinity passes here, which is how a joint is made unbreakable; NaN and negative values
    // fail.
    if (problem == nullptr && (std::isnan(desc.maxForce) || std::isnan(desc.maxTorque) || desc.maxForce < 0.0f ||
                               desc.maxTorque < 0.0f))
        problem = "the largest force and torque must be 0 or more";
    // The motor velocity alone may be infinite; every other value here must be finite.
    if (problem == nullptr && (!std::isfinite(desc.limitLow.value) || !std::isfinite(desc.limitHigh.value) ||
                               !std::isfinite(desc.spring) || !std::isfinite(desc.damper) ||
                               !std::isfinite(desc.springTarget) || std::isnan(desc.motorVelocity) ||
                               !std::isfinite(desc.motorMaxForce)))
        problem = "limits, spring and motor must be finite numbers";
    if (problem == nullptr)
        return true;
    // The caller's name, such as createJoint, prefixes the message.
    VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter, "%s: %s", what, problem);
    return false;
}

PhysicsJoint* BulletScene::CreateJoint(const PhysicsRevoluteJointDesc& desc)
{
    if (!CheckJointDesc(desc, "createJoint"))
        return nullptr;
    // The scene owns the joint; the returned pointer stays valid until ReleaseJoint or the scene's
    // destruction.
    m_Joints.push_back(std::make_unique<BulletJoint>(*this, desc));
    return m_Joints.back().get();
}

void BulletScene::ReleaseJoint(PhysicsJoint& joint)
{
    const auto found = std::find_if(m_Joints.begin(), m_Joints.end(),
                                    [&](const std::unique_ptr<BulletJoint>& owned) { return owned.get() == &joint; });
    if (found == m_Joints.end()) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidOperation,
                            "releaseJoint: not a joint of this scene");
        return;
    }
    // Queued breaks that name this joint are nulled, so later handling of the queue does not
    // follow a freed pointer.
    for (JointBreak& pending : m_PendingBreaks) {
        if (pending.joint == found->get())
            pending.joint = nullptr;
    }
    // Erasing destroys the joint, whose destructor unbinds it from its actors and the world.
    m_Joints.erase(found);
}

void BulletScene::CheckJointBreaks()
{
    for (const std::unique_ptr<BulletJoint>& joint : m_Joints) {
        float force = 0.0f;
        // A joint already broken is no longer simulating and is skipped, so the Break below queues
        // it once.
        if (joint->GetState() == kPhysicsJointSimulating && joint->IsOverLimits(force)) {
            joint->Break();
            // The queued value is the magnitude that went over its threshold, force or torque.
            m_PendingBreaks.push_back({joint.get(), force});
        }
    }
}

} // namespace Velto
