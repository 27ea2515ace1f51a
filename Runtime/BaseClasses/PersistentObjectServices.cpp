/*
 * Holds the persistent manager's installed services and answers the reference conversions itself
 * for null references (path ID 0, instance ID 0), so the implementation never sees them. Every
 * call goes through GetPersistentObjectServices, so installing or removing an implementation
 * changes the answer of each later call.
 */
#include "Runtime/BaseClasses/PersistentObjectServices.h"

#include "Runtime/BaseClasses/NullPersistentObjectServices.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

// constinit makes the holder constant-initialised, so calls made during other files' static
// initialisation find it ready.
constinit InstalledImplementation<PersistentObjectServices, NullPersistentObjectServices> g_PersistentObjectServices;

} // namespace

PersistentObjectServices& GetPersistentObjectServices()
{
    return g_PersistentObjectServices.Get();
}

void SetPersistentObjectServices(PersistentObjectServices* services)
{
    g_PersistentObjectServices.Install(services);
}

bool IsNullPersistentObjectServicesInstalled()
{
    return g_PersistentObjectServices.IsNull();
}

InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID)
{
    return pathID != 0 ? GetPersistentObjectServices().SerializedReferenceToInstanceID(fileID, pathID) : 0;
}

SerializedReference InstanceIDToSerializedReference(InstanceID instanceID)
{
    return instanceID != 0 ? GetPersistentObjectServices().InstanceIDToSerializedReference(instanceID)
                           : SerializedReference{};
}

std::string GetPathNameOfPersistentObject(InstanceID instanceID)
{
    return instanceID != 0 ? GetPersistentObjectServices().InstanceIDToPathName(instanceID) : std::string();
}

} // namespace Velto
