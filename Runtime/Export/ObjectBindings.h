#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

namespace Velto {

// Object.Destroy of scripts: refused (logged) while the world is not playing;
// a delay of 0 or less disables the object's behaviours at once and destroys
// it in the next delayed-call run.
void DestroyObjectFromScript(InstanceID instanceID, float delay);

} // namespace Velto
