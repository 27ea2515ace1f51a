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

// What the object model asks of the persistent manager, which knows which
// file and local ID each positive instance ID stands for and loads objects
// on demand. The persistent manager installs its implementations when it is
// created; a null entry (and every entry before then) answers as though no
// file were known: nothing loads, nothing is available, references are 0.
struct PersistentObjectServices {
    // Loads (or finds) the object on the main thread; null when it cannot.
    Object* (*loadObjectOnMainThread)(InstanceID instanceID) = nullptr;
    // The same for an ID the main thread has just looked up in the registry
    // without finding it: it is not looked up again. Null: the entry above.
    Object* (*loadUnregisteredObjectOnMainThread)(InstanceID instanceID) = nullptr;
    // Reads the object for the loading thread (not yet registered); null when it cannot.
    Object* (*loadObjectForLoadingThread)(InstanceID instanceID) = nullptr;
    // True when the object waits for integration or its file holds it as a
    // creatable object.
    bool (*isObjectAvailable)(InstanceID instanceID) = nullptr;
    // (file ID, path ID) of the file being read -> instance ID.
    InstanceID (*serializedReferenceToInstanceID)(int32_t fileID, int32_t pathID) = nullptr;
    // Instance ID -> (file ID, path ID) in the file being written.
    SerializedReference (*instanceIDToSerializedReference)(InstanceID instanceID) = nullptr;
    // Path of the file that holds the object; empty when it is in no file.
    std::string (*instanceIDToPathName)(InstanceID instanceID) = nullptr;
    // Forgets the object's file and local ID before the object is deleted.
    void (*detachObjectFromFile)(InstanceID instanceID, int mode) = nullptr;
};

// Installs the persistent manager's implementations (copied); pass a
// default-constructed record to remove them.
void SetPersistentObjectServices(const PersistentObjectServices& services);
const PersistentObjectServices& GetPersistentObjectServices();

// Detach modes of detachObjectFromFile.
enum : int {
    kDetachForShutdown = 0,
    kDetachForDeletion = 1,
};

// Reference conversions for the streamed transfers. A path ID of 0 reads as
// no object; an instance ID of 0, or one no file knows, writes as (0, 0).
InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID);
SerializedReference InstanceIDToSerializedReference(InstanceID instanceID);
// Path of the file that holds the object; empty when it is in no file.
std::string GetPathNameOfPersistentObject(InstanceID instanceID);

} // namespace Velto
