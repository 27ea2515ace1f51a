#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

namespace Velto {

// Declares every engine class of the player to the class registry (after
// setting the class count to ClassIDs::MaxClassCount) and returns the ID of
// the last class declared. Run once at start-up, before InitializeClassRegistry.
ClassID RegisterClassTypes();

} // namespace Velto
