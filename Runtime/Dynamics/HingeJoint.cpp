/*
 * Turns the hinge settings into a revolute-joint descriptor and creates or updates the SDK joint
 * through the base Joint's SetupDescriptor. ApplyJoint starts from a simulating joint's saved
 * descriptor. It overwrites motor, limits, spring and enable flags, then lets SetupDescriptor fill
 * the actors, break limits and frames. After that it loads the result into the existing joint or
 * creates a new one. The axis and anchor setters re-frame only a joint that is simulating on an
 * active game object.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <utility>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(HingeJoint, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(HingeJoint)

namespace {

// Example: 90 degrees gives 90 / 360 x 2 x pi, about 1.5708 radians.
float ToRadians(float degrees)
{
    constexpr float kPi = 3.14159265358979f;
    return degrees / 360.0f * 2.0f * kPi;
}

} // namespace

HingeJoint::HingeJoint(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}

void HingeJoint::ApplyJoint()
{
    PhysicsScene* const scene = GetActivePhysicsScene();
    if (scene == nullptr)
        return;
    PhysicsRevoluteJointDesc desc;
    // Starting from the saved descriptor keeps its actors and frames, so SetupDescriptor can
    // compare actors and reuse frames already computed.
    if (m_Joint != nullptr && m_Joint->GetState() == kPhysicsJointSimulating)
        m_Joint->SaveToDesc(desc);

    desc.motorVelocity = ToRadians(m_Motor.targetVelocity);
    desc.motorMaxForce = m_Motor.force;
    desc.motorFreeSpin = m_Motor.freeSpin != 0;
    desc.limitLow = {ToRadians(m_Limits.min), m_Limits.minBounce, m_Limits.minHardness};
    desc.limitHigh = {ToRadians(m_Limits.max), m_Limits.maxBounce, m_Limits.maxHardness};
    // Limits given the wrong way round are swapped whole, bounce and hardness included: min 30,
    // max -10 become low -10, high 30 degrees.
    if (desc.limitLow.value > desc.limitHigh.value)
        std::swap(desc.limitLow, desc.limitHigh);
    desc.spring = m_Spring.spring;
    desc.damper = m_Spring.damper;
    desc.springTarget = ToRadians(m_Spring.targetPosition);
    desc.flags = (m_UseMotor ? kPhysicsRevoluteMotorEnabled : 0u) | (m_UseLimits ? kPhysicsRevoluteLimitEnabled : 0u) |
                 (m_UseSpring ? kPhysicsRevoluteSpringEnabled : 0u);

    // False when the own body has no actor; SetupDescriptor has then already released the joint.
    if (!SetupDescriptor(desc))
        return;
    if (m_Joint != nullptr)
        m_Joint->LoadFromDesc(desc);
    else
        m_Joint = scene->CreateJoint(desc);
}

void HingeJoint::UpdateLiveFrames(int parts)
{
    if (!IsGameObjectActive() || m_Joint == nullptr || m_Joint->GetState() != kPhysicsJointSimulating)
        return;
    PhysicsRevoluteJointDesc desc;
    m_Joint->SaveToDesc(desc);
    ComputeDescriptorFrames(desc, parts);
    m_Joint->LoadFromDesc(desc);
}

void HingeJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateLiveFrames(1);
}

void HingeJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateLiveFrames(2);
}

} // namespace Velto
