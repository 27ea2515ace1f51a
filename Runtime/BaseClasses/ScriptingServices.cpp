#include "Runtime/BaseClasses/ScriptingServices.h"

#include "Runtime/BaseClasses/EngineModules.h"

#include <cstring>

namespace Velto {

namespace {

const ScriptingRuntimeServices& RuntimeServices()
{
    return GetEngineModules().scripting.runtime;
}

unsigned char* FieldAddress(MonoObject* managed, size_t offset)
{
    return reinterpret_cast<unsigned char*>(managed) + offset;
}

} // namespace

void SetScriptingRuntimeServices(const ScriptingRuntimeServices& services)
{
    ScriptingModule module = GetEngineModules().scripting;
    module.runtime = services;
    InstallScriptingModule(module);
}

const ScriptingRuntimeServices& GetScriptingRuntimeServices()
{
    return RuntimeServices();
}

uint32_t NewPinnedScriptingHandle(MonoObject* object)
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    return services.newPinnedHandle != nullptr ? services.newPinnedHandle(object) : 0;
}

uint32_t NewWeakScriptingHandle(MonoObject* object, bool trackResurrection)
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    return services.newWeakHandle != nullptr ? services.newWeakHandle(object, trackResurrection) : 0;
}

MonoObject* GetScriptingHandleTarget(uint32_t handle)
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    return services.getHandleTarget != nullptr && handle != 0 ? services.getHandleTarget(handle) : nullptr;
}

void FreeScriptingHandle(uint32_t handle)
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    if (services.freeHandle != nullptr && handle != 0)
        services.freeHandle(handle);
}

MonoDomain* GetCurrentScriptingDomain()
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    return services.getCurrentDomain != nullptr ? services.getCurrentDomain() : nullptr;
}

void AttachCurrentThreadToScripting(MonoDomain* domain)
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    if (services.attachCurrentThread != nullptr)
        services.attachCurrentThread(domain);
}

void DetachCurrentThreadFromScripting()
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    if (services.detachCurrentThread != nullptr)
        services.detachCurrentThread();
}

void CollectScriptingGarbage()
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    if (services.collectGarbage != nullptr)
        services.collectGarbage();
}

bool DeferObjectDeletionToScriptHost(Object* object)
{
    const ScriptingRuntimeServices& services = RuntimeServices();
    return services.deferObjectDeletion != nullptr && services.deferObjectDeletion(object);
}

// The managed fields are read and written with memcpy: the runtime's object
// layout gives no C++ alignment guarantee for them.
InstanceID GetManagedObjectInstanceID(MonoObject* managed)
{
    InstanceID instanceID;
    std::memcpy(&instanceID, FieldAddress(managed, RuntimeServices().instanceIDFieldOffset), sizeof(instanceID));
    return instanceID;
}

Object* GetManagedObjectCachedPointer(MonoObject* managed)
{
    Object* object;
    std::memcpy(&object, FieldAddress(managed, RuntimeServices().cachedPointerFieldOffset), sizeof(object));
    return object;
}

void SetManagedObjectCachedPointer(MonoObject* managed, Object* object)
{
    std::memcpy(FieldAddress(managed, RuntimeServices().cachedPointerFieldOffset), &object, sizeof(object));
}

} // namespace Velto
