#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <string>

namespace Velto {

class Object;

// A reference in a serialized file: the file (0 = the file itself, n = its
// n-th external reference) and the object's local ID in that file.
struct SerializedReference {
    int32_t fileID = 0;
    int32_t pathID = 0;
};

// Detach modes of DetachObjectFromFile.
enum : int {
    kDetachForShutdown = 0,
    kDetachForDeletion = 1,
};

// What the object model asks of the persistent manager (serialization, above
// it), which knows which file and local ID each positive instance ID stands
// for and loads objects on demand. The persistent manager installs its
// implementation while it lives; until then NullPersistentObjectServices
// answers as though no file were known. Instance IDs given are positive
// (references: not 0); the helpers below answer the others themselves.
class PersistentObjectServices {
public:
    virtual ~PersistentObjectServices() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // Loads (or finds) the object on the main thread; null when it cannot.
    virtual Object* LoadObjectOnMainThread(InstanceID instanceID) = 0;
    // The same for an ID the main thread has just looked up in the registry
    // without finding it, so it need not be looked up again. Unless an
    // implementation knows better: the load above.
    virtual Object* LoadUnregisteredObjectOnMainThread(InstanceID instanceID)
    {
        return LoadObjectOnMainThread(instanceID);
    }
    // Reads the object for the loading thread (not yet registered); null when
    // it cannot. Called on the loading thread.
    virtual Object* LoadObjectForLoadingThread(InstanceID instanceID) = 0;
    // True when the object waits for integration or its file holds it as a
    // creatable object.
    virtual bool IsObjectAvailable(InstanceID instanceID) = 0;
    // (file ID, path ID) of the file being read -> instance ID.
    virtual InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID) = 0;
    // Instance ID -> (file ID, path ID) in the file being written.
    virtual SerializedReference InstanceIDToSerializedReference(InstanceID instanceID) = 0;
    // Path of the file that holds the object; empty when it is in no file.
    virtual std::string InstanceIDToPathName(InstanceID instanceID) = 0;
    // Forgets the object's file and local ID before the object is deleted
    // (mode: kDetachForShutdown or kDetachForDeletion).
    virtual void DetachObjectFromFile(InstanceID instanceID, int mode) = 0;
};

// Never null: the installed implementation or NullPersistentObjectServices.
PersistentObjectServices& GetPersistentObjectServices();
// Installs the implementation (not owned; installed while it lives); null
// brings back the null implementation.
void SetPersistentObjectServices(PersistentObjectServices* services);
// True while NullPersistentObjectServices answers.
bool IsNullPersistentObjectServicesInstalled();

// Reference conversions for the streamed transfers. A path ID of 0 reads as
// no object; an instance ID of 0, or one no file knows, writes as (0, 0).
InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID);
SerializedReference InstanceIDToSerializedReference(InstanceID instanceID);
// Path of the file that holds the object; empty when it is in no file.
std::string GetPathNameOfPersistentObject(InstanceID instanceID);

} // namespace Velto
