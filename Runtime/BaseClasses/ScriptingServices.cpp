/*
 * Forwards the object base's managed-runtime calls to whichever script host GetScriptHost returns,
 * and reads or writes the two engine fields of a managed object at fixed byte offsets. Handle 0 is
 * filtered out here, so the host never receives it: a lookup of 0 gives null and freeing 0 does
 * nothing.
 */
#include "Runtime/BaseClasses/ScriptingServices.h"


#include <cstring>

namespace Velto {

namespace {

// Byte offsets inside a VeltoEngine.Object instance, behind the runtime's
// object header of two pointers.
constexpr size_t kInstanceIDFieldOffset = 2 * sizeof(void*);
// On a 64-bit build this is 24: the int32 instance ID sits at 16, followed by 4 bytes of padding;
// on a 32-bit build the ID is at 8 and the pointer at 12.
constexpr size_t kCachedPointerFieldOffset = 3 * sizeof(void*);

unsigned char* FieldAddress(MonoObject* managed, size_t offset)
{
    // No null check: the caller guarantees a non-null managed VeltoEngine.Object.
    return reinterpret_cast<unsigned char*>(managed) + offset;
}

} // namespace

uint32_t NewPinnedScriptingHandle(MonoObject* object)
{
    return GetScriptHost().NewPinnedHandle(object);
}

uint32_t NewWeakScriptingHandle(MonoObject* object, bool trackResurrection)
{
    return GetScriptHost().NewWeakHandle(object, trackResurrection);
}

MonoObject* GetScriptingHandleTarget(uint32_t handle)
{
    return handle != 0 ? GetScriptHost().GetHandleTarget(handle) : nullptr;
}

void FreeScriptingHandle(uint32_t handle)
{
    if (handle != 0)
        GetScriptHost().FreeHandle(handle);
}

MonoDomain* GetCurrentScriptingDomain()
{
    return GetScriptHost().GetCurrentDomain();
}

void AttachCurrentThreadToScripting(MonoDomain* domain)
{
    GetScriptHost().AttachCurrentThread(domain);
}

void DetachCurrentThreadFromScripting()
{
    GetScriptHost().DetachCurrentThread();
}

void CollectScriptingGarbage()
{
    GetScriptHost().CollectGarbage();
}

bool DeferObjectDeletionToScriptHost(Object* object)
{
    // A null object never reaches the host; false means the caller must free the object now.
    return object != nullptr && GetScriptHost().DeferObjectDeletion(*object);
}

// The managed fields are read and written with memcpy: the runtime's object
// layout gives no C++ alignment guarantee for them.
InstanceID GetManagedObjectInstanceID(MonoObject* managed)
{
    InstanceID instanceID;
    std::memcpy(&instanceID, FieldAddress(managed, kInstanceIDFieldOffset), sizeof(instanceID));
    return instanceID;
}

Object* GetManagedObjectCachedPointer(MonoObject* managed)
{
    Object* object;
    std::memcpy(&object, FieldAddress(managed, kCachedPointerFieldOffset), sizeof(object));
    return object;
}

void SetManagedObjectCachedPointer(MonoObject* managed, Object* object)
{
    std::memcpy(FieldAddress(managed, kCachedPointerFieldOffset), &object, sizeof(object));
}

} // namespace Velto
