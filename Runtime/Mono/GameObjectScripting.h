#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

// Script-side routines shared by the internal calls of objects, components
// and game objects: by-name messages to scripts, component lookup by managed
// type, the search for loaded objects of a type, handle equality and tag
// names. Main thread, inside script code.
namespace Velto {

class GameObject;
class Object;

// ---- By-name messages ----

// Calls the method of that name (taking the argument when it has one
// parameter, converting int, float and double) on every script behaviour of
// an active game object that has one, disabled ones included; a method
// returning an enumerator starts a coroutine. True when at least one was
// called. An inactive game object receives nothing.
bool SendScriptMessageToGameObject(GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then each ancestor's game object up to the root.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then each child's hierarchy depth first (parents first);
// inactive game objects receive nothing but their children are visited.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* argument);

// ---- Components by managed type ----

// The first component of that managed type: an engine class by its name, or
// the first script behaviour whose class is, derives from or implements the
// type (its managed instance). Null for a null type or none found.
MonoObject* GetComponentOfManagedType(GameObject& gameObject, MonoObject* systemType);
// Every such component, in list order, as a new array of the type (typed
// result) or of VeltoEngine.Component; null for a null type.
MonoArray* GetComponentsOfManagedType(GameObject& gameObject, MonoObject* systemType, bool typedResult);
// The first component of an engine class of that name (or derived from it),
// else the first script behaviour whose class is, derives from or implements
// the class of the script of that class name (its managed instance). Null
// when neither exists.
MonoObject* GetComponentByNameForScript(GameObject& gameObject, const char* name);

// ---- Queries ----

// Every loaded object of the managed type (mode 1: active game objects,
// components of active game objects, scriptable objects and other assets;
// not hidden-and-unsaved, not persistent), ascending by instance ID, so
// run-time objects come first. Logged errors and null for a bad type.
MonoArray* FindAllObjectsOfType(MonoObject* systemType, int mode);
// Handles compare equal when both are dead (null or destroyed) or both alive
// with equal instance IDs.
bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs);
// The tag number of a name; an undefined name raises VeltoException
// "Tag: %s is not defined!" and gives -1 (return at once).
int32_t ScriptStringToTag(MonoString* name);

} // namespace Velto
