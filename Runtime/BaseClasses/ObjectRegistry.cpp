#include "Runtime/BaseClasses/ObjectRegistry.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/BaseClasses/ScriptingServices.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <sparsehash/dense_hash_map>

namespace Velto {

namespace {

// Robert Jenkins' 32-bit integer hash. The library's default hash of an int
// is the identity, which would put the even, sequential instance IDs into
// every other bucket.
struct InstanceIDHash {
    size_t operator()(InstanceID instanceID) const
    {
        uint32_t a = static_cast<uint32_t>(instanceID);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

using RegistryMap = google::dense_hash_map<InstanceID, Object*, InstanceIDHash>;

constexpr InstanceID kEmptyKey = -1;
constexpr InstanceID kDeletedKey = -2;
// The library sizes the table for an expected item count: 65535 items give
// 131072 buckets, so loading up to 65536 objects needs no rebuild.
constexpr size_t kExpectedObjectCount = 65535;
constexpr InstanceID kFirstRuntimeCounter = -10;
constexpr InstanceID kLoweredRuntimeCounter = -10000;

// Lookups of even IDs in (-kDirectHalfRange, kDirectHalfRange) (the IDs files
// and runtime objects are given) read a table indexed by the ID, so that
// neighbouring IDs sit side by side: a level's objects are looked up several
// times each while they load. The map stays the registry of record (it
// decides insertion and gives the iteration order); the table mirrors its
// entries in that range. The table is reserved once, zero-filled pages that
// the system provides as they are first touched, and never moves.
constexpr uint32_t kDirectHalfRange = 1u << 22;
constexpr uint32_t kDirectSlotCount = kDirectHalfRange;   // one slot per even ID in the range

// The table slot of an ID, or false outside the table's range and for odd IDs.
inline bool DirectSlotOf(InstanceID instanceID, uint32_t& outSlot)
{
    const uint32_t offset = static_cast<uint32_t>(instanceID) + kDirectHalfRange;
    if (offset >= 2 * kDirectHalfRange || (offset & 1u) != 0)
        return false;
    outSlot = offset >> 1;
    return true;
}

Object** g_DirectTable = nullptr;

// Written under the registry lock, read without it on the main thread.
std::atomic<uint64_t> g_RemovalCount {0};

struct Registry {
    Registry() : map(kExpectedObjectCount)
    {
        map.set_empty_key(kEmptyKey);
        map.set_deleted_key(kDeletedKey);
        g_DirectTable = static_cast<Object**>(std::calloc(kDirectSlotCount, sizeof(Object*)));
    }
    RegistryMap map;
    Mutex mutex;
    InstanceID runtimeCounter = kFirstRuntimeCounter;
};

// Built on first use and never destroyed: objects may still be torn down
// while other static data is destroyed at exit.
Registry& GetRegistry()
{
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* const registry = new (storage) Registry();
    return *registry;
}

bool IsStorableInstanceID(InstanceID instanceID)
{
    return instanceID != 0 && instanceID != kEmptyKey && instanceID != kDeletedKey;
}

bool gDisallowImmediateDestroy = false;

} // namespace

void LockObjectRegistry()
{
    GetRegistry().mutex.Lock();
}

void UnlockObjectRegistry()
{
    GetRegistry().mutex.Unlock();
}

bool AddObjectToRegistryUnlocked(Object* object)
{
    const InstanceID instanceID = object->GetInstanceID();
    VELTO_ASSERT(IsStorableInstanceID(instanceID), "objects are registered under an instance ID other than 0, -1 and -2");
    if (!IsStorableInstanceID(instanceID))
        return false;
    if (!GetRegistry().map.insert(RegistryMap::value_type(instanceID, object)).second)
        return false;
    uint32_t slot = 0;
    if (g_DirectTable != nullptr && DirectSlotOf(instanceID, slot))
        g_DirectTable[slot] = object;
    return true;
}

bool AddObjectToRegistry(Object* object)
{
    ObjectRegistryAutoLock lock;
    return AddObjectToRegistryUnlocked(object);
}

void ReserveObjectRegistry(size_t count)
{
    if (count == 0)
        return;
    ObjectRegistryAutoLock lock;
    RegistryMap& map = GetRegistry().map;
    map.resize(map.size() + count);
}

void NextRuntimeInstanceIDUnlocked(Object* object)
{
    Registry& registry = GetRegistry();
    registry.runtimeCounter -= 2;
    object->SetInstanceID(registry.runtimeCounter);
    AddObjectToRegistryUnlocked(object);
}

void NextRuntimeInstanceID(Object* object)
{
    ObjectRegistryAutoLock lock;
    NextRuntimeInstanceIDUnlocked(object);
}

void LowerRuntimeInstanceIDCounter()
{
    ObjectRegistryAutoLock lock;
    Registry& registry = GetRegistry();
    if (registry.runtimeCounter >= kLoweredRuntimeCounter + 1)
        registry.runtimeCounter = kLoweredRuntimeCounter;
}

Object* FindObjectInRegistry(InstanceID instanceID)
{
    uint32_t slot = 0;
    if (g_DirectTable != nullptr && DirectSlotOf(instanceID, slot))
        return g_DirectTable[slot];
    if (!IsStorableInstanceID(instanceID))
        return nullptr;
    const RegistryMap& map = GetRegistry().map;
    const RegistryMap::const_iterator found = map.find(instanceID);
    return found != map.end() ? found->second : nullptr;
}

Object* FindObjectInRegistryLocked(InstanceID instanceID)
{
    ObjectRegistryAutoLock lock;
    return FindObjectInRegistry(instanceID);
}

void RemoveObjectFromRegistry(Object* object)
{
    const InstanceID instanceID = object->GetInstanceID();
    if (!IsStorableInstanceID(instanceID))
        return;
    RegistryMap& map = GetRegistry().map;
    const RegistryMap::iterator found = map.find(instanceID);
    // An object whose insertion was refused (its ID was taken) must not
    // unregister the object that holds the ID.
    if (found == map.end() || found->second != object)
        return;
    map.erase(found);
    uint32_t slot = 0;
    if (g_DirectTable != nullptr && DirectSlotOf(instanceID, slot))
        g_DirectTable[slot] = nullptr;
    g_RemovalCount.fetch_add(1, std::memory_order_relaxed);
}

uint64_t GetObjectRegistryRemovalCount()
{
    return g_RemovalCount.load(std::memory_order_relaxed);
}

Object* LoadPersistentObject(InstanceID instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentObjectServices().LoadObjectOnMainThread(instanceID);
}

Object* LoadUnregisteredPersistentObject(InstanceID instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentObjectServices().LoadUnregisteredObjectOnMainThread(instanceID);
}

Object* ResolveInstanceIDThreadSafe(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (CurrentThreadIsMainThread()) {
        if (Object* const object = FindObjectInRegistry(instanceID))
            return object;
        return LoadUnregisteredPersistentObject(instanceID);
    }
    if (Object* const object = FindObjectInRegistryLocked(instanceID))
        return object;
    return instanceID > 0 ? GetPersistentObjectServices().LoadObjectForLoadingThread(instanceID) : nullptr;
}

bool IsObjectAvailable(InstanceID instanceID)
{
    if (FindObjectInRegistry(instanceID) != nullptr)
        return true;
    return instanceID != 0 && GetPersistentObjectServices().IsObjectAvailable(instanceID);
}

void ClearLoadedInstanceIDs(InstanceID* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i) {
        if (FindObjectInRegistry(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

int FindInstanceIDsOfClass(ClassID classID, std::vector<InstanceID>* outInstanceIDs, bool sort)
{
    int count = 0;
    for (const RegistryMap::value_type& entry : GetRegistry().map) {
        if (!ObjectIsOfClass(entry.second, classID))
            continue;
        ++count;
        if (outInstanceIDs != nullptr)
            outInstanceIDs->push_back(entry.first);
    }
    if (sort && outInstanceIDs != nullptr)
        std::sort(outInstanceIDs->begin(), outInstanceIDs->end());
    return count;
}

int FindObjectsOfClass(ClassID classID, std::vector<Object*>* outObjects, bool sort)
{
    int count = 0;
    for (const RegistryMap::value_type& entry : GetRegistry().map) {
        if (!ObjectIsOfClass(entry.second, classID))
            continue;
        ++count;
        if (outObjects != nullptr)
            outObjects->push_back(entry.second);
    }
    if (sort && outObjects != nullptr) {
        std::sort(outObjects->begin(), outObjects->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
    return count;
}

void SetDisallowImmediateDestroy(bool disallow)
{
    gDisallowImmediateDestroy = disallow;
}

bool GetDisallowImmediateDestroy()
{
    return gDisallowImmediateDestroy;
}

void DeleteObjectWithAllocator(Object* object)
{
    if (object == nullptr || DeferObjectDeletionToScriptHost(object))
        return;
    BaseAllocator* const allocator = object->m_Label.GetAllocator();
    object->~Object();
    allocator->Deallocate(object);
}

void DeleteObjectInstance(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        GetPersistentObjectServices().DetachObjectFromFile(object->GetInstanceID(), kDetachForDeletion);
    ObjectRegistryAutoLock lock;
    DeleteObjectWithAllocator(object);
}

ObjectRegistryStatistics GetObjectRegistryStatistics()
{
    const RegistryMap& map = GetRegistry().map;
    ObjectRegistryStatistics statistics;
    statistics.bucketCount = map.bucket_count();
    statistics.liveEntries = map.size();
    statistics.growLoadFactor = map.max_load_factor();
    statistics.shrinkLoadFactor = map.min_load_factor();
    return statistics;
}

} // namespace Velto
