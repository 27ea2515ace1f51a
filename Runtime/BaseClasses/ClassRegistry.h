#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/Allocator.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace Velto {

class Object;

// Makes one object of a class from the given allocator, or null (abstract classes).
using ObjectFactory = Object* (*)(AllocatorLabel label, ObjectCreationMode mode);
using ClassCallback = void (*)();

// What the class registry knows of one registered class.
struct ClassRecord {
    const ClassRecord* base = nullptr;   // null for Object
    ObjectFactory factory = nullptr;
    ClassID classID = -1;
    std::string name;                    // registered name, no namespace ("GameObject")
    int32_t size = 0;                    // instance size in bytes
    bool isAbstract = false;
};

// ---- Declaring and registering ----

// Stores a class's init (its RegisterClass), post-init and cleanup callbacks.
// A class ID declared twice is reported and the later callbacks win.
void RegisterClassCallbacks(ClassID classID, ClassCallback init, ClassCallback postInit, ClassCallback cleanup);
// Enters a class record; a class ID that is already registered keeps its first record.
void RegisterObjectClass(ClassID classID, ClassID baseClassID, const char* name, int32_t size, ObjectFactory factory,
                         bool isAbstract);
// Size of every per-class table; start-up sets it to ClassIDs::MaxClassCount.
void SetMaxClassID(int32_t count);
int32_t GetMaxClassID();
// Runs every init callback (so every declared class registers, bases first)
// and builds the derivation matrix. Run after every DeclareClass.
void InitializeClassRegistry();
void CallClassPostInitCallbacks();
// Runs every cleanup callback, then frees the callback table.
void CallClassCleanupCallbacks();

// ---- Queries ----

const ClassRecord* GetClassRecord(ClassID classID);
// The base class's ID; 0 when the class has no base or is not registered.
ClassID GetBaseClassID(ClassID classID);
// Registered name; empty for an unregistered ID.
const std::string& ClassIDToName(ClassID classID);
// -1 for an unknown name.
ClassID ClassNameToID(const char* name);
ClassID ClassNameStringToID(const std::string& name);
// Appends, in ascending ID order, every registered class that is or derives
// from baseClassID; abstract ones are skipped with onlyConcrete.
void FindDerivedClasses(ClassID baseClassID, std::vector<ClassID>& outClassIDs, bool onlyConcrete);

namespace ClassRegistryDetail {
extern const uint32_t* gDerivationBits;
extern uint32_t gDerivationClassCount;
} // namespace ClassRegistryDetail

// True when derived is baseClass or one of its descendants; both must be
// registered. One bit test: it runs for every component lookup and message.
inline bool IsDerivedFromClassID(ClassID derived, ClassID baseClass)
{
    const uint32_t count = ClassRegistryDetail::gDerivationClassCount;
    if (static_cast<uint32_t>(derived) >= count || static_cast<uint32_t>(baseClass) >= count)
        return false;
    const size_t index = static_cast<size_t>(derived) * count + static_cast<size_t>(baseClass);
    return ((ClassRegistryDetail::gDerivationBits[index >> 5] >> (index & 31)) & 1u) != 0;
}

// ---- Creating objects ----

// A new object of the class, or null for an unknown or abstract class. With
// an instance ID, the object takes it (registered at once in modes 0 and 2,
// left for the loading code to register in mode 1); without one it gets the
// next runtime ID. A label without allocator means VeltoDefaultAllocator.
Object* CreateObjectOfClass(ClassID classID, InstanceID instanceID = 0, AllocatorLabel label = AllocatorLabel(),
                            ObjectCreationMode mode = kCreateObjectOnMainThread);

template<class T>
T* CreateObjectOfClass(InstanceID instanceID = 0, AllocatorLabel label = AllocatorLabel(),
                       ObjectCreationMode mode = kCreateObjectOnMainThread)
{
    return static_cast<T*>(CreateObjectOfClass(T::kClassID, instanceID, label, mode));
}

// ---- Glue used by VELTO_IMPLEMENT_OBJECT_CLASS ----

template<class T>
void RegisterClassAndBase(ClassKind kind)
{
    using Base = typename T::Super;
    if (GetClassRecord(Base::kClassID) == nullptr)
        Base::RegisterClass();
    RegisterObjectClass(T::kClassID, Base::kClassID, T::GetClassStringStatic(), static_cast<int32_t>(sizeof(T)),
                        &T::Produce, kind == ClassKind::Abstract);
}

template<class T, ClassKind Kind>
Object* ProduceObject(AllocatorLabel label, ObjectCreationMode mode)
{
    if constexpr (Kind == ClassKind::Abstract) {
        return nullptr;
    } else {
        BaseAllocator* const allocator = label.GetAllocator();
        void* const memory = allocator != nullptr ? allocator->Allocate(sizeof(T)) : nullptr;
        if (memory == nullptr)
            return nullptr;
        return new (memory) T(label, mode);
    }
}

} // namespace Velto
