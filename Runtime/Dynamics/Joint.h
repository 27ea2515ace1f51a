#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Vector3.h"

#include <limits>

namespace Velto {

class PhysicsJoint;
class Rigidbody;
struct PhysicsRevoluteJointDesc;

// Connects the Rigidbody of its game object to a second body, or to the
// world without one, through an SDK joint in the main scene. Anchor and axis
// are in the own transform's local frame. The SDK joint exists while the game
// object is active and ApplyJoint has run since the last release; it breaks
// when its force or torque passes the break limits (+infinity: never). A
// game object without a Rigidbody, or whose Rigidbody has no actor in the
// main scene, gets no SDK joint (reported once). Main thread only.
class Joint : public Component {
    VELTO_DECLARE_OBJECT_CLASS(Joint, Component)
    VELTO_DECLARE_TRANSFER()
public:
    Joint(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Object and Component overrides ----
    void ActivateAfterLoad(int loadMode) override;
    // Clears a connected body that is the own game object's Rigidbody.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- The SDK joint ----
    // Creates or updates it from the settings.
    virtual void ApplyJoint() = 0;
    void ReleaseJoint();
    PhysicsJoint* GetPhysicsJoint() const { return m_Joint; }
    // The SDK broke the joint and releases it itself: forget the handle.
    void ForgetBrokenJoint() { m_Joint = nullptr; }

    // ---- Frames ----
    const Vector3f& GetAnchor() const { return m_Anchor; }
    virtual void SetAnchor(const Vector3f& anchor) = 0;
    const Vector3f& GetAxis() const { return m_Axis; }
    virtual void SetAxis(const Vector3f& axis) = 0;
    // World anchor, axis and normal (orthogonal to the axis).
    virtual void ComputeWorldFrame(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal);
    // Parts: 1 axes and normals, 2 anchors, 3 both.
    void ComputeDescriptorFrames(PhysicsRevoluteJointDesc& desc, int parts);

    // ---- Settings, used at the next ApplyJoint ----
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force) { m_BreakForce = force; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque) { m_BreakTorque = torque; }
    const PPtr<Rigidbody>& GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(const PPtr<Rigidbody>& body) { m_ConnectedBody = body; }

protected:
    ~Joint() override;

    // Break limits, user data, the two actors and the frames; false (and no
    // SDK joint) when the own Rigidbody has no actor in the main scene.
    bool SetupDescriptor(PhysicsRevoluteJointDesc& desc);

    PhysicsJoint* m_Joint = nullptr;   // user data: this joint
    Vector3f m_Anchor = Vector3f::zero;                    // serialized as "m_Anchor"
    Vector3f m_Axis = Vector3f(1.0f, 0.0f, 0.0f);          // serialized as "m_Axis"
    bool m_FramesComputed = false;
    float m_BreakForce = std::numeric_limits<float>::infinity();    // serialized as "m_BreakForce"
    float m_BreakTorque = std::numeric_limits<float>::infinity();   // serialized as "m_BreakTorque"
    PPtr<Rigidbody> m_ConnectedBody;                       // serialized as "m_ConnectedBody"

private:
    bool m_ReportedNoBody = false;
};

} // namespace Velto
