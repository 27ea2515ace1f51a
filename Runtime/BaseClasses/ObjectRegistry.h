#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

class Object;

// The process-wide object registry: every live object by instance ID, with
// one recursive lock. Lookups on the main thread take no lock; every change,
// and every lookup off the main thread, holds it.

void LockObjectRegistry();
void UnlockObjectRegistry();

// Holds the registry lock for a scope.
class ObjectRegistryAutoLock {
public:
    ObjectRegistryAutoLock() { LockObjectRegistry(); }
    ~ObjectRegistryAutoLock() { UnlockObjectRegistry(); }
    ObjectRegistryAutoLock(const ObjectRegistryAutoLock&) = delete;
    ObjectRegistryAutoLock& operator=(const ObjectRegistryAutoLock&) = delete;
};

// Inserts (instance ID -> object). An ID that is already registered keeps
// its first object and false is returned; 0, -1 and -2 are never registered.
bool AddObjectToRegistry(Object* object);
bool AddObjectToRegistryUnlocked(Object* object);

// Sizes the table for count more objects at once (a file about to be loaded),
// instead of growing it step by step while they come in. Main thread only.
void ReserveObjectRegistry(size_t count);

// Gives the object the next runtime ID (-12, -14, ...) and registers it.
void NextRuntimeInstanceID(Object* object);
void NextRuntimeInstanceIDUnlocked(Object* object);
// Moves the runtime counter to -10000 when it is still at -9999 or above, so
// runtime IDs never meet the IDs the persistent manager hands out.
void LowerRuntimeInstanceIDCounter();

// How many objects have left the registry so far: an object found for an
// instance ID stays the object of that ID while the count is unchanged. Any thread.
uint64_t GetObjectRegistryRemovalCount();

// The registered object, or null; no lock and no loading (main thread).
Object* FindObjectInRegistry(InstanceID instanceID);
inline Object* LookupObjectByInstanceID(InstanceID instanceID)
{
    return FindObjectInRegistry(instanceID);
}
Object* FindObjectInRegistryLocked(InstanceID instanceID);

// Loads (or finds) a file object through the persistent manager on the main
// thread; null for IDs of 0 and below.
Object* LoadPersistentObject(InstanceID instanceID);
// The same for an ID the caller has just looked up in the registry on the
// main thread without finding it. Only the main thread registers file
// objects, so the persistent manager need not look again.
Object* LoadUnregisteredPersistentObject(InstanceID instanceID);
// On the main thread: the registry, then LoadPersistentObject. Elsewhere: the
// registry under the lock, then a read for the loading thread.
Object* ResolveInstanceIDThreadSafe(InstanceID instanceID);
// True when the object is registered or the persistent manager can load it.
bool IsObjectAvailable(InstanceID instanceID);
// Sets to 0 every ID whose object is registered (the caller holds the lock).
void ClearLoadedInstanceIDs(InstanceID* instanceIDs, int count);

// Every registered object whose class is or derives from classID (class 0:
// every object). With sort, ascending by instance ID (runtime objects first).
int FindInstanceIDsOfClass(ClassID classID, std::vector<InstanceID>* outInstanceIDs, bool sort);
int FindObjectsOfClass(ClassID classID, std::vector<Object*>* outObjects, bool sort);

// Raised while physics delivers trigger and contact messages; the immediate
// destroy of scripts reads it.
void SetDisallowImmediateDestroy(bool disallow);
bool GetDisallowImmediateDestroy();

// Runs the object's destructor and returns its memory to its allocator.
void DeleteObjectWithAllocator(Object* object);
// Destroys an object: a persistent one is first detached from its file, then
// it is deleted under the registry lock. Null is ignored.
void DeleteObjectInstance(Object* object);

// Removes the object's entry when the entry is this object (the destructor
// calls it; the caller holds the lock).
void RemoveObjectFromRegistry(Object* object);

// Table size and occupancy of the registry's hash table.
struct ObjectRegistryStatistics {
    size_t bucketCount = 0;
    size_t liveEntries = 0;
    float growLoadFactor = 0.0f;     // rebuilds larger above this fraction of buckets in use
    float shrinkLoadFactor = 0.0f;   // may rebuild smaller below this fraction of live entries
};
ObjectRegistryStatistics GetObjectRegistryStatistics();

} // namespace Velto
