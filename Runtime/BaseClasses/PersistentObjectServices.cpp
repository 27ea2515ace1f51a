#include "Runtime/BaseClasses/PersistentObjectServices.h"

namespace Velto {

namespace {

PersistentObjectServices& Services()
{
    static PersistentObjectServices services;
    return services;
}

} // namespace

void SetPersistentObjectServices(const PersistentObjectServices& services)
{
    Services() = services;
}

const PersistentObjectServices& GetPersistentObjectServices()
{
    return Services();
}

InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID)
{
    const PersistentObjectServices& services = Services();
    if (pathID == 0 || services.serializedReferenceToInstanceID == nullptr)
        return 0;
    return services.serializedReferenceToInstanceID(fileID, pathID);
}

SerializedReference InstanceIDToSerializedReference(InstanceID instanceID)
{
    const PersistentObjectServices& services = Services();
    if (instanceID == 0 || services.instanceIDToSerializedReference == nullptr)
        return {};
    return services.instanceIDToSerializedReference(instanceID);
}

std::string GetPathNameOfPersistentObject(InstanceID instanceID)
{
    const PersistentObjectServices& services = Services();
    if (instanceID == 0 || services.instanceIDToPathName == nullptr)
        return {};
    return services.instanceIDToPathName(instanceID);
}

} // namespace Velto
