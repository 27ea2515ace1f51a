/*
 * Turns an instance ID or a managed handle into its engine object. The registry is tried first,
 * and the persistent manager loads whatever the registry lacks.
 */
#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ScriptingServices.h"

namespace Velto {

Object* PPtrToObject(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* const object = FindObjectInRegistry(instanceID))
        return object;
    // The registry lookup just failed on the main thread, so the loader need not search it again.
    return LoadUnregisteredPersistentObject(instanceID);
}

Object* ManagedObjectToObject(MonoObject* managed)
{
    if (managed == nullptr)
        return nullptr;
    if (Object* const cached = GetManagedObjectCachedPointer(managed))
        return cached;
    return DynamicCastToObject(PPtrToObject(GetManagedObjectInstanceID(managed)));
}

} // namespace Velto
