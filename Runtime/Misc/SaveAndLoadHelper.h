#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <set>

namespace Velto {

class Object;

// The objects kept across level loads (DontDestroyOnLoad), by instance ID; a
// null object is entered as 0. The level switch spares them and what they
// reference when it destroys the old scene.
// TODO: the level switch reads and resets the set once level loading exists.
void RegisterDontDestroyOnLoad(Object* object);
// Only for an object while the world is playing.
void RegisterDontDestroyOnLoadIfPlaying(Object* object);
const std::set<InstanceID>& GetDontDestroyOnLoadObjects();
void ClearDontDestroyOnLoadObjects();

} // namespace Velto
