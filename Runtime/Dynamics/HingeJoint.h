#pragma once
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/JointTypes.h"

namespace Velto {

// A revolute joint about the axis, with optional angular limits, motor and
// spring (degrees in the settings, radians in the SDK). Settings take effect
// at the next ApplyJoint.
class HingeJoint final : public Joint {
    VELTO_DECLARE_OBJECT_CLASS(HingeJoint, Joint)
    VELTO_DECLARE_TRANSFER()
public:
    HingeJoint(AllocatorLabel label, ObjectCreationMode mode);

    void ApplyJoint() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;

    const JointLimits& GetLimits() const { return m_Limits; }
    void SetLimits(const JointLimits& limits) { m_Limits = limits; }
    const JointMotor& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor& motor) { m_Motor = motor; }
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetSpring(const JointSpring& spring) { m_Spring = spring; }
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use) { m_UseLimits = use; }
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use) { m_UseMotor = use; }
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseSpring(bool use) { m_UseSpring = use; }

protected:
    ~HingeJoint() override = default;

private:
    // Re-frames a live joint after an axis (parts 1) or anchor (parts 2) change.
    void UpdateLiveFrames(int parts);

    JointLimits m_Limits;         // serialized as "m_Limits"
    JointSpring m_Spring;         // serialized as "m_Spring"
    JointMotor m_Motor;           // serialized as "m_Motor"
    bool m_UseLimits = false;     // serialized as "m_UseLimits"
    bool m_UseMotor = false;      // serialized as "m_UseMotor"
    bool m_UseSpring = false;     // serialized as "m_UseSpring"
};

} // namespace Velto
