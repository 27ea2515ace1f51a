#include "Runtime/BaseClasses/PersistentObjectServices.h"

#include "Runtime/BaseClasses/EngineModules.h"

namespace Velto {

namespace {

const PersistentObjectServices& PersistentServices()
{
    return GetEngineModules().persistence.objects;
}

} // namespace

void SetPersistentObjectServices(const PersistentObjectServices& services)
{
    PersistenceModule module = GetEngineModules().persistence;
    module.objects = services;
    InstallPersistenceModule(module);
}

const PersistentObjectServices& GetPersistentObjectServices()
{
    return PersistentServices();
}

InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID)
{
    const PersistentObjectServices& services = PersistentServices();
    if (pathID == 0 || services.serializedReferenceToInstanceID == nullptr)
        return 0;
    return services.serializedReferenceToInstanceID(fileID, pathID);
}

SerializedReference InstanceIDToSerializedReference(InstanceID instanceID)
{
    const PersistentObjectServices& services = PersistentServices();
    if (instanceID == 0 || services.instanceIDToSerializedReference == nullptr)
        return {};
    return services.instanceIDToSerializedReference(instanceID);
}

std::string GetPathNameOfPersistentObject(InstanceID instanceID)
{
    const PersistentObjectServices& services = PersistentServices();
    if (instanceID == 0 || services.instanceIDToPathName == nullptr)
        return {};
    return services.instanceIDToPathName(instanceID);
}

} // namespace Velto
