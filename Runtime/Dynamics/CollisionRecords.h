#pragma once
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <vector>

// The reports a physics step queues for delivery after it: trigger overlaps,
// contacts and broken joints. Records name colliders, rigidbodies and joints
// by instance ID, resolved at delivery: an object destroyed between the report
// and the delivery (a delayed destroy, a level switch, frames at time scale 0)
// makes its record be skipped instead of read through a dangling pointer.
namespace Velto {

class Collider;
class Rigidbody;

// A trigger shape started (1), stopped (2) or kept (4) overlapping another shape.
struct TriggerRecord {
    uint32_t status = 0;
    InstanceID triggerCollider = 0;
    InstanceID otherCollider = 0;
};

struct ContactPointRecord {
    InstanceID collider0 = 0;   // 0 when the SDK marked the shape deleted
    InstanceID collider1 = 0;
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;   // the patch normal, from side 1 towards side 0
};

// Two actors touching: events 2 start, 4 end, 8 touching (several may be set).
// Side n is the rigidbody owning actor n (0 for a collider's static actor) and
// the collider of that actor's first shape.
struct ContactRecord {
    uint32_t events = 0;
    uint8_t receiverSide = 0;   // the side the message is being delivered to
    InstanceID owners[2] = {0, 0};
    InstanceID colliders[2] = {0, 0};
    Vector3f normalForceSum = Vector3f::zero;
    Vector3f frictionForceSum = Vector3f::zero;
    Vector3f relativeVelocity = Vector3f::zero;   // side 0's velocity minus side 1's, at impact (before the solver)
    std::vector<ContactPointRecord> contactPoints;

    // The other side as the receiver sees it: its rigidbody and collider.
    Rigidbody* GetOtherRigidbody() const;
    Collider* GetOtherCollider() const;
    // The other side's velocity minus the receiver's.
    Vector3f GetRelativeVelocityForReceiver() const
    {
        return receiverSide == 0 ? -relativeVelocity : relativeVelocity;
    }
    // A point's normal as the receiver sees it: negated for side 1.
    Vector3f GetNormalForReceiver(const ContactPointRecord& point) const
    {
        return receiverSide == 0 ? point.normal : -point.normal;
    }
};

struct JointBreakRecord {
    float breakForce = 0.0f;
    InstanceID joint = 0;
};

// Collision messages pass a ContactRecord pointer.
template<>
struct MessageParameterClassIDOf<ContactRecord> {
    static constexpr ClassID value = ClassIDs::MessageParameterCollision;
};

// Immediate destruction is refused while physics messages are delivered,
// whatever way the delivery ends; a delivery started from inside another
// keeps the outer one's refusal when it ends.
class DisallowImmediateDestroyScope {
public:
    DisallowImmediateDestroyScope()
        : m_Previous(GetDisallowImmediateDestroy())
    {
        SetDisallowImmediateDestroy(true);
    }
    ~DisallowImmediateDestroyScope() { SetDisallowImmediateDestroy(m_Previous); }
    DisallowImmediateDestroyScope(const DisallowImmediateDestroyScope&) = delete;
    DisallowImmediateDestroyScope& operator=(const DisallowImmediateDestroyScope&) = delete;

private:
    bool m_Previous;
};

} // namespace Velto
