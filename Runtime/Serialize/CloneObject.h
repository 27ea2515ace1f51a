#pragma once
#include "Runtime/Serialize/RemapFunctorVectorMap.h"

#include <vector>

namespace Velto {

class Object;
struct Quaternionf;
struct Vector3f;

// Cloning makes runtime copies of an object, and of its whole game-object
// hierarchy when it is a game object or a component: each object is written
// by its field list into an in-memory stream and read back into a fresh
// object of its class, then every reference into the cloned set is moved to
// the clone. References to anything else (assets) are kept.
//
// The clone map holds (source instance ID, clone instance ID) pairs, sorted by
// source once the clones exist.

// Clones the source, names and places the clone, and wakes every clone; the
// clone of the source.
Object* InstantiateObject(Object& source, const Vector3f& worldPosition, const Quaternionf& worldRotation);
// CloneObject, then "(Clone)" appended to the clone's name and, for a game
// object or component, its transform placed at the world position and rotation.
Object* CloneObjectWithPlacement(Object& source, const Vector3f& worldPosition, const Quaternionf& worldRotation,
                                 InstanceIDVectorMap& cloneMap);
// Clones without waking; null when the source's clone cannot be made.
Object* CloneObject(Object& source, InstanceIDVectorMap& cloneMap);
// Clears every clone's hide flags and activates the clones (load mode 4).
void AwakeClonedObjects(const InstanceIDVectorMap& cloneMap);

} // namespace Velto
