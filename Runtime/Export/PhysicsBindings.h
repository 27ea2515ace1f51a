#pragma once
#include "Runtime/Mono/MonoTypes.h"

namespace Velto {

struct ContactRecord;

// The managed VeltoEngine.Collision of a collision message, as the receiving
// side sees it: the other body's rigidbody (or null) and collider, the other
// body's velocity relative to the receiver, and each contact with this and
// the other collider and the normal pointing at the receiver. A new object
// each time; null without the managed classes.
MonoObject* BuildManagedCollision(const ContactRecord& record);

} // namespace Velto
