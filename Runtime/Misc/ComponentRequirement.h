#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <vector>

namespace Velto {

// Which component classes a class needs next to it on a game object, and
// which classes may appear more than once there. Built once, on the first
// question (after every class has registered); main thread only.

// The classes the class requires, ascending, each an exact class (a class's
// own requirements are not folded in: adding resolves the chain by adding
// recursively). Empty when it requires nothing.
const std::vector<ClassID>& GetRequiredComponents(ClassID classID);
// True for the classes that may appear more than once (exact class IDs).
bool DoesComponentAllowMultiple(ClassID classID);

// Fills both tables (once).
void BuildComponentRequirementTables();
// Adds the required class to the requiring class and to every registered
// class derived from it; a name that is not registered adds nothing.
void RegisterComponentRequirement(const char* requiringClassName, const char* requiredClassName);

} // namespace Velto
