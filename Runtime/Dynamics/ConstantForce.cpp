/*
 * Pushes the game object's Rigidbody each fixed step with a world force, a body-space force, a
 * world torque and a body-space torque, all in force mode. Registering adds the update node to the
 * fixed behaviour manager's list at order -1. Unregistering and the destructor take it out.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ConstantForce, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(ConstantForce)

namespace {

// Before the fixed-step scripts, whose order is 0.
constexpr int32_t kConstantForceExecutionOrder = -1;

} // namespace

ConstantForce::ConstantForce(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce()
{
    // Taking the node out here too means no listed node is left behind when the object is
    // destroyed without UnregisterFromManagers.
    RemoveFromBehaviourList(m_FixedUpdateNode);
}

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

void ConstantForce::ResetToDefaults()
{
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f::zero;
}

void ConstantForce::RegisterWithManagers()
{
    AddToBehaviourList(GetFixedBehaviourManager(), m_FixedUpdateNode, kConstantForceExecutionOrder);
}

void ConstantForce::UnregisterFromManagers()
{
    RemoveFromBehaviourList(m_FixedUpdateNode);
}

void ConstantForce::FixedUpdate()
{
    // The body is looked up each step, so a Rigidbody added or removed later is picked up. With
    // none, the step does nothing.
    Rigidbody* const body = QueryComponent<Rigidbody>();
    if (body == nullptr)
        return;
    body->AddForce(m_Force, kPhysicsForce);
    body->AddRelativeForce(m_RelativeForce, kPhysicsForce);
    body->AddTorque(m_Torque, kPhysicsForce);
    body->AddRelativeTorque(m_RelativeTorque, kPhysicsForce);
}

} // namespace Velto
