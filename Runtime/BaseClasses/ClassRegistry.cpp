/*
 * Keeps the registry of engine classes: per-class callbacks, class records linked to their base
 * records, a name index and a derivation bit matrix. At startup, InitializeClassRegistry runs
 * every init callback, and each one registers records. It then sizes the matrix from the largest
 * class ID and publishes it through ClassRegistryDetail. Post-init callbacks follow, and the
 * cleanup callbacks run at shutdown before the callback table is freed. IDs below 65536 are looked
 * up in a vector and the rest in the map. CreateObjectOfClass builds objects with the record's
 * factory and then gives each one an instance ID.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Utilities/LogAssert.h"

#include <map>
#include <string_view>

namespace Velto {

namespace ClassRegistryDetail {
// Row-major bit matrix: bit derived*count+base is set when derived is base or derives from it. It
// is null until InitializeClassRegistry has run.
const uint32_t* gDerivationBits = nullptr;
uint32_t gDerivationClassCount = 0;
} // namespace ClassRegistryDetail

namespace {

// IDs in [0, 65536) are found through byID; negative or larger IDs fall back to the records map.
constexpr ClassID kIndexedClassIDs = 1 << 16;

struct ClassCallbacks {
    ClassCallback init = nullptr;
    ClassCallback postInit = nullptr;
    ClassCallback cleanup = nullptr;
    bool IsFree() const { return init == nullptr && postInit == nullptr && cleanup == nullptr; }
};

struct ClassRegistryState {
    std::vector<ClassCallbacks> callbacks;   // indexed by class ID
    std::map<ClassID, ClassRecord> records;  // node-based: records keep their addresses
    std::map<std::string_view, ClassID> nameToID;   // keys are the records' own names
    // The records again, indexed by class ID (below kIndexedClassIDs): every
    // object made or loaded looks its class up.
    std::vector<const ClassRecord*> byID;
    std::vector<uint32_t> derivationBits;
    // Zero means unset, and InitializeClassRegistry then derives the value from the largest
    // registered ID.
    int32_t maxClassID = 0;
};

ClassRegistryState& State()
{
    // A function-local static is constructed on first use, whatever order the callers run in.
    static ClassRegistryState state;
    return state;
}

} // namespace

void RegisterClassCallbacks(ClassID classID, ClassCallback init, ClassCallback postInit, ClassCallback cleanup)
{
    VELTO_ASSERT(classID >= 0, "class IDs are not negative");
    // The assert may not stop a negative ID, so it is rejected here; it could not index the
    // vector.
    if (classID < 0)
        return;
    std::vector<ClassCallbacks>& callbacks = State().callbacks;
    // Grows the table to classID+1 slots. For example, registering ID 114 into 10 slots resizes
    // the table to 115, and the new slots are empty.
    if (callbacks.size() < static_cast<size_t>(classID) + 1)
        callbacks.resize(static_cast<size_t>(classID) + 1);
    ClassCallbacks& slot = callbacks[static_cast<size_t>(classID)];
    // A duplicate is only logged; the new callbacks still overwrite the old ones.
    if (!slot.IsFree())
        VELTO_LOG_MODE(0x8011, 0, "ClassID: %d is already registered. ClassID's have to be unique", classID);
    slot.init = init;
    slot.postInit = postInit;
    slot.cleanup = cleanup;
}

void RegisterObjectClass(ClassID classID, ClassID baseClassID, const char* name, int32_t size, ObjectFactory factory,
                         bool isAbstract)
{
    ClassRegistryState& state = State();
    // The first registration wins. Init callbacks can therefore register a shared ancestor many
    // times without changing it.
    if (state.records.count(classID) != 0)
        return;
    ClassRecord& record = state.records[classID];
    // A base not yet registered leaves record.base null, so the class counts as a root in the
    // matrix and in GetBaseClassID.
    const std::map<ClassID, ClassRecord>::const_iterator base = state.records.find(baseClassID);
    record.base = base != state.records.end() ? &base->second : nullptr;
    record.factory = factory;
    record.classID = classID;
    record.name = name;
    record.size = size;
    record.isAbstract = isAbstract;
    // The key views record.name, which stays at a fixed address inside the node-based map.
    state.nameToID[record.name] = classID;
    if (classID >= 0 && classID < kIndexedClassIDs) {
        if (state.byID.size() <= static_cast<size_t>(classID))
            state.byID.resize(static_cast<size_t>(classID) + 1, nullptr);
        state.byID[static_cast<size_t>(classID)] = &record;
    }
}

void SetMaxClassID(int32_t count)
{
    State().maxClassID = count;
}

int32_t GetMaxClassID()
{
    return State().maxClassID;
}

void InitializeClassRegistry()
{
    ClassRegistryState& state = State();
    // Registration may declare nothing new, but every init callback runs:
    // each registers its class and, bases first, its ancestors.
    for (size_t i = 0; i < state.callbacks.size(); ++i) {
        if (state.callbacks[i].init != nullptr)
            state.callbacks[i].init();
    }

    // Largest ID plus one; for example, a largest ID of 192 gives 193. A smaller value set earlier
    // is reported but kept, so classes at or above it get no matrix bits.
    const int32_t needed = state.records.empty() ? 0 : state.records.rbegin()->first + 1;
    if (state.maxClassID == 0)
        state.maxClassID = needed;
    else if (state.maxClassID < needed)
        VELTO_ERROR("ms_MaxClassID < (--gRTTI.end ())->first + 1");

    const uint32_t count = static_cast<uint32_t>(state.maxClassID);
    // count*count bits rounded up to 32-bit words: 200 classes need 40000 bits, which is 1250
    // words.
    const size_t bitCount = static_cast<size_t>(count) * count;
    state.derivationBits.assign((bitCount + 31) / 32, 0u);
    for (const auto& [derivedID, derived] : state.records) {
        if (derivedID < 0 || static_cast<uint32_t>(derivedID) >= count)
            continue;
        // The walk starts at the class itself, so every class counts as derived from itself as
        // well as from each base above it.
        for (const ClassRecord* ancestor = &derived; ancestor != nullptr; ancestor = ancestor->base) {
            const ClassID baseID = ancestor->classID;
            if (baseID < 0 || static_cast<uint32_t>(baseID) >= count)
                continue;
            // With count 200, derived 114 and base 8: index 22808, which is word 712, bit 24.
            const size_t index = static_cast<size_t>(derivedID) * count + static_cast<size_t>(baseID);
            state.derivationBits[index >> 5] |= 1u << (index & 31);
        }
    }
    // Published only after the vector is filled; a repeated initialization reassigns the vector
    // and publishes it again.
    ClassRegistryDetail::gDerivationBits = state.derivationBits.data();
    ClassRegistryDetail::gDerivationClassCount = count;
}

void CallClassPostInitCallbacks()
{
    const std::vector<ClassCallbacks>& callbacks = State().callbacks;
    for (size_t i = 0; i < callbacks.size(); ++i) {
        if (callbacks[i].postInit != nullptr)
            callbacks[i].postInit();
    }
}

void CallClassCleanupCallbacks()
{
    std::vector<ClassCallbacks>& callbacks = State().callbacks;
    for (size_t i = 0; i < callbacks.size(); ++i) {
        if (callbacks[i].cleanup != nullptr)
            callbacks[i].cleanup();
    }
    // Swapping with an empty vector frees the table's storage; the records and the matrix stay.
    std::vector<ClassCallbacks>().swap(callbacks);
}

const ClassRecord* GetClassRecord(ClassID classID)
{
    const ClassRegistryState& state = State();
    // IDs in the indexed range never reach the map, even when byID has no entry for them.
    if (classID >= 0 && classID < kIndexedClassIDs)
        return static_cast<size_t>(classID) < state.byID.size() ? state.byID[static_cast<size_t>(classID)] : nullptr;
    const std::map<ClassID, ClassRecord>& records = state.records;
    const std::map<ClassID, ClassRecord>::const_iterator found = records.find(classID);
    return found != records.end() ? &found->second : nullptr;
}

ClassID GetBaseClassID(ClassID classID)
{
    const ClassRecord* const record = GetClassRecord(classID);
    // Unknown IDs and root classes both give 0.
    return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

const std::string& ClassIDToName(ClassID classID)
{
    // Unknown IDs get a reference to this static empty string, which outlives the call.
    static const std::string empty;
    const ClassRecord* const record = GetClassRecord(classID);
    return record != nullptr ? record->name : empty;
}

ClassID ClassNameToID(const char* name)
{
    // -1 means not found, for null as well as for unknown names.
    if (name == nullptr)
        return -1;
    const std::map<std::string_view, ClassID>& nameToID = State().nameToID;
    const std::map<std::string_view, ClassID>::const_iterator found = nameToID.find(name);
    return found != nameToID.end() ? found->second : -1;
}

ClassID ClassNameStringToID(const std::string& name)
{
    return ClassNameToID(name.c_str());
}

void FindDerivedClasses(ClassID baseClassID, std::vector<ClassID>& outClassIDs, bool onlyConcrete)
{
    for (const auto& [classID, record] : State().records) {
        // Needs the matrix built. Results are appended without clearing, and they include
        // baseClassID itself.
        if (onlyConcrete && record.isAbstract)
            continue;
        if (IsDerivedFromClassID(classID, baseClassID))
            outClassIDs.push_back(classID);
    }
}

Object* CreateObjectOfClass(ClassID classID, InstanceID instanceID, AllocatorLabel label, ObjectCreationMode mode)
{
    const ClassRecord* const record = GetClassRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    // A label with no allocator is replaced by a default label.
    if (label.GetAllocator() == nullptr)
        label = AllocatorLabel();
    Object* const object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    // A nonzero ID is kept, and the mode chooses the registration path. The locked mode uses the
    // variant that takes no lock itself. A zero ID gets a fresh runtime ID instead.
    if (instanceID != 0) {
        object->SetInstanceID(instanceID);
        if (mode == kCreateObjectOnMainThread)
            AddObjectToRegistry(object);
        else if (mode == kCreateObjectRegistryLocked)
            AddObjectToRegistryUnlocked(object);
        // Loading-thread objects are registered when the main thread integrates them.
    } else if (mode == kCreateObjectRegistryLocked) {
        NextRuntimeInstanceIDUnlocked(object);
    } else {
        NextRuntimeInstanceID(object);
    }
    return object;
}

} // namespace Velto
