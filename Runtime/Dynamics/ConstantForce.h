#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Utilities/Vector3.h"

namespace Velto {

// Pushes the Rigidbody of its game object with four fixed vectors in every
// fixed step, before the fixed-step scripts (execution order -1). Kinematic
// bodies ignore the pushes; without a Rigidbody nothing is applied.
class ConstantForce final : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    ConstantForce(AllocatorLabel label, ObjectCreationMode mode);

    void ResetToDefaults() override;
    void FixedUpdate() override;

    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    ~ConstantForce() override;

private:
    Vector3f m_Force = Vector3f::zero;           // world space; serialized as "m_Force"
    Vector3f m_RelativeForce = Vector3f::zero;   // body space; serialized as "m_RelativeForce"
    Vector3f m_Torque = Vector3f::zero;          // world space; serialized as "m_Torque"
    Vector3f m_RelativeTorque = Vector3f::zero;  // body space; serialized as "m_RelativeTorque"
    BehaviourListNode m_FixedUpdateNode;
};

} // namespace Velto
