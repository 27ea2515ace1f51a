#include "Runtime/Dynamics/BulletWorld.h"

#include "Runtime/Dynamics/BulletConvert.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

constexpr float kNeverBreaks = 3.4028235e38f;
// Angular limits with low above high leave the axis free.
constexpr float kFreeLow = 1.0f;
constexpr float kFreeHigh = -1.0f;

// The axis normalised and the normal made orthogonal to it and normalised
// (any orthogonal vector when it is parallel).
void OrthoNormalize(btVector3& axis, btVector3& normal)
{
    axis.normalize();
    normal -= axis * axis.dot(normal);
    if (normal.length2() < btScalar(1e-10)) {
        btVector3 other;
        btPlaneSpace1(axis, normal, other);
    }
    normal.normalize();
}

bool IsUsableAxis(const Vector3f& axis)
{
    return IsFiniteVector(axis) && SqrMagnitude(axis) > 1e-10f;
}

} // namespace

// ---- Joint ----

BulletJoint::BulletJoint(BulletScene& scene, const PhysicsRevoluteJointDesc& desc)
    : m_Scene(scene)
    , m_Desc(desc)
{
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
    return actor != nullptr ? static_cast<BulletActor*>(actor)->GetBody() : btTypedConstraint::getFixedBody();
}

btTransform BulletJoint::FrameInBody(int side, bool axisIsX) const
{
    btVector3 axis = ToBt(m_Desc.localAxis[side]);
    btVector3 normal = ToBt(m_Desc.localNormal[side]);
    OrthoNormalize(axis, normal);
    const btVector3 third = axis.cross(normal);
    // Columns: the hinge turns about z (btHingeConstraint) or x (6-DOF).
    const btVector3 x = axisIsX ? axis : normal;
    const btVector3 y = axisIsX ? normal : third;
    const btVector3 z = axisIsX ? third : axis;
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    const btTransform frame(basis, ToBt(m_Desc.localAnchor[side]));
    const PhysicsActor* const actor = m_Desc.actors[side];
    if (actor == nullptr)
        return frame;   // the fixed body sits at the world origin
    return static_cast<const BulletActor*>(actor)->GetCenterOfMass().inverse() * frame;
}

void BulletJoint::DestroyConstraint()
{
    if (m_Constraint == nullptr)
        return;
    m_Scene.GetWorld().removeConstraint(m_Constraint.get());
    m_Constraint.reset();
}

void BulletJoint::Build()
{
    DestroyConstraint();
    if (m_State != kPhysicsJointSimulating)
        return;
    const bool limited = (m_Desc.flags & kPhysicsRevoluteLimitEnabled) != 0;
    const bool motor = (m_Desc.flags & kPhysicsRevoluteMotorEnabled) != 0;
    const float low = limited ? m_Desc.limitLow.value : kFreeLow;
    const float high = limited ? m_Desc.limitHigh.value : kFreeHigh;
    btRigidBody& bodyA = BodyOf(0);
    btRigidBody& bodyB = BodyOf(1);
    if (m_Desc.flags & kPhysicsRevoluteSpringEnabled) {
        auto constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, FrameInBody(0, true),
                                                                           FrameInBody(1, true), RO_XYZ);
        constraint->setLinearLowerLimit(btVector3(0, 0, 0));
        constraint->setLinearUpperLimit(btVector3(0, 0, 0));
        constraint->setAngularLowerLimit(btVector3(low, 0, 0));
        constraint->setAngularUpperLimit(btVector3(high, 0, 0));
        // One bounce for both ends: the larger.
        constraint->setBounce(3, std::max(m_Desc.limitLow.restitution, m_Desc.limitHigh.restitution));
        constraint->enableSpring(3, true);
        constraint->setStiffness(3, m_Desc.spring);
        constraint->setDamping(3, m_Desc.damper);
        constraint->setEquilibriumPoint(3, m_Desc.springTarget);
        constraint->enableMotor(3, motor);
        if (motor) {
            constraint->setTargetVelocity(3, m_Desc.motorVelocity);
            constraint->setMaxMotorForce(3, m_Desc.motorMaxForce);   // Bullet scales it by the step
        }
        m_Constraint = std::move(constraint);
    } else {
        auto constraint = std::make_unique<btHingeConstraint>(bodyA, bodyB, FrameInBody(0, false),
                                                              FrameInBody(1, false), false);
        // Softness 1: the limit holds over its whole range, not from 90% of
        // it. The hinge's relaxation factor is its bounce at both ends.
        constraint->setLimit(low, high, 1.0f, 0.3f,
                             std::max(m_Desc.limitLow.restitution, m_Desc.limitHigh.restitution));
        constraint->enableAngularMotor(motor, m_Desc.motorVelocity, m_Desc.motorMaxForce * m_LastStep);
        m_Constraint = std::move(constraint);
    }
    m_Constraint->setUserConstraintPtr(this);
    m_Constraint->setJointFeedback(&m_Feedback);
    m_Constraint->enableFeedback(true);
    m_Feedback = btJointFeedback();
    m_Scene.GetWorld().addConstraint(m_Constraint.get(), true);
    bodyA.activate(true);
    bodyB.activate(true);
}

void BulletJoint::UpdateFrames()
{
    if (m_Constraint == nullptr)
        return;
    if (auto* const hinge = dynamic_cast<btHingeConstraint*>(m_Constraint.get()))
        hinge->setFrames(FrameInBody(0, false), FrameInBody(1, false));
    else if (auto* const spring = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get()))
        spring->setFrames(FrameInBody(0, true), FrameInBody(1, true));
}

bool BulletJoint::LoadFromDesc(const PhysicsRevoluteJointDesc& desc)
{
    if (!m_Scene.CheckJointDesc(desc, "loadFromDesc"))
        return false;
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
    Build();
    return true;
}

void BulletJoint::Unbind()
{
    DestroyConstraint();
    for (PhysicsActor*& actor : m_Desc.actors) {
        if (actor != nullptr)
            static_cast<BulletActor*>(actor)->DetachJoint(*this);
        actor = nullptr;
    }
    if (m_State == kPhysicsJointSimulating)
        m_State = kPhysicsJointUnbound;
}

void BulletJoint::Break()
{
    DestroyConstraint();
    m_State = kPhysicsJointBroken;
}

void BulletJoint::BeforeStep(float dt)
{
    m_LastStep = dt;
    if (auto* const hinge = dynamic_cast<btHingeConstraint*>(m_Constraint.get()))
        hinge->setMaxMotorImpulse(m_Desc.motorMaxForce * dt);
}

bool BulletJoint::IsOverLimits(float& outForce) const
{
    if (m_Constraint == nullptr || (m_Desc.maxForce >= kNeverBreaks && m_Desc.maxTorque >= kNeverBreaks))
        return false;
    // Bullet's feedback is per step already divided by the step: forces. Its
    // torque is about the centre of mass; the joint's own is about the anchor.
    const btRigidBody& bodyA = BodyOf(0);
    const btVector3 anchor = bodyA.getWorldTransform() * FrameInBody(0, false).getOrigin();
    const btVector3 force = m_Feedback.m_appliedForceBodyA;
    const btVector3 torque =
        m_Feedback.m_appliedTorqueBodyA - (anchor - bodyA.getCenterOfMassPosition()).cross(force);
    const float forceSize = static_cast<float>(force.length());
    const float torqueSize = static_cast<float>(torque.length());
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
    if (auto* const hinge = dynamic_cast<btHingeConstraint*>(m_Constraint.get())) {
        values.limited = hinge->hasLimit();
        values.lowLimit = hinge->getLowerLimit();
        values.highLimit = hinge->getUpperLimit();
        values.motorEnabled = hinge->getEnableAngularMotor();
        values.motorVelocity = hinge->getMotorTargetVelocity();
        values.motorMaxImpulse = hinge->getMaxMotorImpulse();
    } else if (auto* const spring = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get())) {
        const btRotationalLimitMotor2& axis = *spring->getRotationalLimitMotor(0);
        values.springConstraint = true;
        values.limited = axis.m_loLimit <= axis.m_hiLimit;
        values.lowLimit = axis.m_loLimit;
        values.highLimit = axis.m_hiLimit;
        values.motorEnabled = axis.m_enableMotor;
        values.motorVelocity = axis.m_targetVelocity;
        values.motorMaxImpulse = axis.m_maxMotorForce * m_LastStep;
        values.springEnabled = axis.m_enableSpring;
        values.stiffness = axis.m_springStiffness;
        values.damping = axis.m_springDamping;
        values.equilibrium = axis.m_equilibriumPoint;
    }
    return values;
}

float BulletJoint::GetAngle() const
{
    if (auto* const hinge = dynamic_cast<btHingeConstraint*>(m_Constraint.get()))
        return hinge->getHingeAngle();
    if (auto* const spring = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get())) {
        spring->calculateTransforms();
        return spring->getAngle(0);
    }
    return 0.0f;
}

// ---- Scene ----

bool BulletScene::OwnsActor(const PhysicsActor* actor) const
{
    return std::any_of(m_Actors.begin(), m_Actors.end(),
                       [&](const std::unique_ptr<BulletActor>& owned) { return owned.get() == actor; });
}

bool BulletScene::CheckJointDesc(const PhysicsRevoluteJointDesc& desc, const char* what) const
{
    const char* problem = nullptr;
    if (desc.actors[0] == nullptr || !OwnsActor(desc.actors[0]) || !desc.actors[0]->IsDynamic())
        problem = "actor 0 must be a dynamic actor of this scene";
    else if (desc.actors[1] != nullptr && (desc.actors[1] == desc.actors[0] || !OwnsActor(desc.actors[1])))
        problem = "actor 1 must be none or another actor of this scene";
    for (int side = 0; side < 2 && problem == nullptr; ++side) {
        if (!IsFiniteVector(desc.localAnchor[side]) || !IsUsableAxis(desc.localAxis[side]) ||
            !IsFiniteVector(desc.localNormal[side]))
            problem = "the frames must be finite and the axes not zero";
    }
    if (problem == nullptr && (std::isnan(desc.maxForce) || std::isnan(desc.maxTorque) || desc.maxForce < 0.0f ||
                               desc.maxTorque < 0.0f))
        problem = "the largest force and torque must be 0 or more";
    if (problem == nullptr && (!std::isfinite(desc.limitLow.value) || !std::isfinite(desc.limitHigh.value) ||
                               !std::isfinite(desc.spring) || !std::isfinite(desc.damper) ||
                               !std::isfinite(desc.springTarget) || std::isnan(desc.motorVelocity) ||
                               !std::isfinite(desc.motorMaxForce)))
        problem = "limits, spring and motor must be finite numbers";
    if (problem == nullptr)
        return true;
    VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter, "%s: %s", what, problem);
    return false;
}

PhysicsJoint* BulletScene::CreateJoint(const PhysicsRevoluteJointDesc& desc)
{
    if (!CheckJointDesc(desc, "createJoint"))
        return nullptr;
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
    for (JointBreak& pending : m_PendingBreaks) {
        if (pending.joint == found->get())
            pending.joint = nullptr;
    }
    m_Joints.erase(found);
}

void BulletScene::CheckJointBreaks()
{
    for (const std::unique_ptr<BulletJoint>& joint : m_Joints) {
        float force = 0.0f;
        if (joint->GetState() == kPhysicsJointSimulating && joint->IsOverLimits(force)) {
            joint->Break();
            m_PendingBreaks.push_back({joint.get(), force});
        }
    }
}

} // namespace Velto
