/*
 * Sends or applies a rigidbody's position, rotation, velocity and angular velocity through a
 * StatePacker for network views. When writing, the body's current values go out. When reading, the
 * values are checked, and only then handed to the body's setters.
 */
#include "Runtime/Dynamics/RigidbodyNetworkState.h"

#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

namespace Velto {

namespace {

// Threshold passed to the packer for position, velocity and angular velocity.
constexpr float kVectorThreshold = 1e-5f;
// Threshold passed to the packer for the rotation.
constexpr float kRotationThreshold = 1e-4f;

} // namespace

RigidbodyNetworkState& GetRigidbodyNetworkState()
{
    // A function-local static, built on the first call and shared by every later caller.
    static RigidbodyNetworkState state;
    return state;
}

bool RigidbodyNetworkState::Accepts(const Component& observed)
{
    // Serialize's static_cast to Rigidbody relies on this check having passed for the component.
    return DynamicObjectCast<Rigidbody>(&observed) != nullptr;
}

// The four values go through the body's setters in order, and only once the
// whole message has read well and holds usable values.
bool RigidbodyNetworkState::Serialize(Component& observed, StatePacker& packer, InstanceID context)
{
    Rigidbody& body = static_cast<Rigidbody&>(observed);
    // The current values fill the locals: a write sends them, a read overwrites them.
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.Serialize(position, kVectorThreshold);
    packer.Serialize(rotation, kRotationThreshold);
    packer.Serialize(velocity, kVectorThreshold);
    packer.Serialize(angularVelocity, kVectorThreshold);
    // A write, or a read that failed part-way, ends here with the body untouched.
    if (!packer.IsReading() || !packer.IsOk())
        return packer.IsOk();
    // One bad value refuses the whole update, for example a NaN in the velocity's x.
    if (!IsFiniteNetworkVector(position) || !IsUsableNetworkRotation(rotation) || !IsFiniteNetworkVector(velocity) ||
        !IsFiniteNetworkVector(angularVelocity)) {
        LogBadNetworkMessage(context, "Refused a state update for a rigidbody: it holds a value that is not a finite "
                                      "number or a zero rotation");
        return false;
    }
    body.SetPosition(position);
    body.SetRotation(rotation);
    body.SetVelocity(velocity);
    body.SetAngularVelocity(angularVelocity);
    return true;
}

} // namespace Velto
