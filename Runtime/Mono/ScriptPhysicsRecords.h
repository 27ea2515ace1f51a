#pragma once
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <span>

// The managed records physics messages hand to scripts: VeltoEngine.Collision
// with its ContactPoint array, and VeltoEngine.ControllerColliderHit. Built
// from plain native records whose engine objects are resolved to their
// managed twins one at a time and stored at once through the collector's
// write barriers, so no managed reference waits in native memory while
// another allocation may start a collection. Main thread, inside script code.
namespace Velto {

class Object;

// One contact as the receiver sees it, with engine objects.
struct ScriptContactPoint {
    Vector3f point;
    Vector3f normal;
    Object* thisCollider = nullptr;
    Object* otherCollider = nullptr;
};

// A new VeltoEngine.Collision: the other body's rigidbody (or null) and
// collider, the relative velocity and one contact per entry, in order. Null
// when the engine assembly has no Collision or ContactPoint class.
MonoObject* CreateManagedCollision(const Vector3f& relativeVelocity, Object* rigidbody, Object* collider,
                                   std::span<const ScriptContactPoint> contacts);

// A new VeltoEngine.ControllerColliderHit with its last (16-bit) field 0.
// Null when the engine assembly has no such class.
struct ScriptControllerHit {
    Object* controller = nullptr;
    Object* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};
MonoObject* CreateManagedControllerColliderHit(const ScriptControllerHit& hit);

} // namespace Velto
