#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

namespace Velto {

// Declares every engine class of the player to the class registry (after
// setting the class count to ClassIDs::MaxClassCount) and returns the ID of
// the last class declared. Run once at start-up, before InitializeClassRegistry.
ClassID RegisterClassTypes();

// The object model's start-up, as the player runs it, for tools and tests
// that run without the engine: every engine class declared and the
// interfaces the object model needs installed (InstallObjectModelInterfaces),
// then the extra classes of declareMore, when given, declared; the class
// registry initialised, the messages numbered, the manager slots' classes
// set, the post-init callbacks run and the message handler tables built.
void InitializeObjectModel(void (*declareMore)() = nullptr);

} // namespace Velto
