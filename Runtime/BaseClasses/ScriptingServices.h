#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

// The managed runtime's types (the script host passes them opaquely).
typedef struct _MonoObject MonoObject;
typedef struct _MonoDomain MonoDomain;

namespace Velto {

class Object;

// What the object base needs of the script host: garbage-collector handles
// that keep a managed twin alive (pinned) or only observe it (weak), and the
// layout of the managed VeltoEngine.Object instances, whose instance ID and
// cached native pointer the engine reads and clears. The script host installs
// its implementations when the managed runtime starts; until then no handle
// is made (0) and freeing does nothing.
struct ScriptingRuntimeServices {
    uint32_t (*newPinnedHandle)(MonoObject* object) = nullptr;
    uint32_t (*newWeakHandle)(MonoObject* object, bool trackResurrection) = nullptr;
    // The handle's object, or null when the collector took it.
    MonoObject* (*getHandleTarget)(uint32_t handle) = nullptr;
    void (*freeHandle)(uint32_t handle) = nullptr;

    // The domain current on the calling thread; the preload manager records
    // the main thread's for its loading thread.
    MonoDomain* (*getCurrentDomain)() = nullptr;
    // A thread other than the main one attaches itself (in the domain, or the
    // root domain for null) before it may touch a managed object, and
    // detaches before it ends.
    void (*attachCurrentThread)(MonoDomain* domain) = nullptr;
    void (*detachCurrentThread)() = nullptr;
    // A full collection of the managed heap (its oldest generation).
    void (*collectGarbage)() = nullptr;

    // Asked by DeleteObjectWithAllocator before it frees an object. While
    // script code runs, the object being deleted may be a script behaviour
    // whose own call is still on the stack: the script host then tears it
    // down at once (registry entry, managed twin, lists) and frees it when the
    // outermost script call returns. True when it took the object.
    bool (*deferObjectDeletion)(Object* object) = nullptr;

    // Byte offsets inside a VeltoEngine.Object instance: behind the runtime's
    // object header (two pointers) lie the int32 instance ID and then the
    // pointer-sized cached native pointer. The script host writes the offsets
    // its runtime reports for the two fields.
    size_t instanceIDFieldOffset = 2 * sizeof(void*);
    size_t cachedPointerFieldOffset = 3 * sizeof(void*);
};

// Installs the script host's implementations (copied); pass a
// default-constructed record to remove them.
void SetScriptingRuntimeServices(const ScriptingRuntimeServices& services);
const ScriptingRuntimeServices& GetScriptingRuntimeServices();

uint32_t NewPinnedScriptingHandle(MonoObject* object);
uint32_t NewWeakScriptingHandle(MonoObject* object, bool trackResurrection);
MonoObject* GetScriptingHandleTarget(uint32_t handle);
void FreeScriptingHandle(uint32_t handle);
// Null, and nothing done, without a script host.
MonoDomain* GetCurrentScriptingDomain();
void AttachCurrentThreadToScripting(MonoDomain* domain);
void DetachCurrentThreadFromScripting();
void CollectScriptingGarbage();
// False (the caller frees the object now) without a script host.
bool DeferObjectDeletionToScriptHost(Object* object);

// The two engine fields of a managed VeltoEngine.Object (non-null).
InstanceID GetManagedObjectInstanceID(MonoObject* managed);
Object* GetManagedObjectCachedPointer(MonoObject* managed);
void SetManagedObjectCachedPointer(MonoObject* managed, Object* object);

} // namespace Velto
