#pragma once
#include "Runtime/BaseClasses/ScriptHost.h"

#include <cstddef>
#include <cstdint>

namespace Velto {

// The object base's calls into the managed runtime through the script host
// (GetScriptHost()); a handle of 0 is none: it has no target and freeing it
// does nothing.
uint32_t NewPinnedScriptingHandle(MonoObject* object);
uint32_t NewWeakScriptingHandle(MonoObject* object, bool trackResurrection);
MonoObject* GetScriptingHandleTarget(uint32_t handle);
void FreeScriptingHandle(uint32_t handle);
MonoDomain* GetCurrentScriptingDomain();
void AttachCurrentThreadToScripting(MonoDomain* domain);
void DetachCurrentThreadFromScripting();
void CollectScriptingGarbage();
// False: the caller frees the object now.
bool DeferObjectDeletionToScriptHost(Object* object);

// The two engine fields of a managed VeltoEngine.Object (non-null): behind
// the runtime's object header (two pointers) lie the int32 instance ID and
// then the pointer-sized cached native pointer.
InstanceID GetManagedObjectInstanceID(MonoObject* managed);
Object* GetManagedObjectCachedPointer(MonoObject* managed);
void SetManagedObjectCachedPointer(MonoObject* managed, Object* object);

} // namespace Velto
