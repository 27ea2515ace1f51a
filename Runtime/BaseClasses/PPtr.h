#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"

#include <string>

namespace Velto {

// The object of an instance ID: the registry, else the persistent manager
// loads it (positive IDs); null for 0 and for objects that cannot be found.
// Main thread only.
Object* PPtrToObject(InstanceID instanceID);

// Persistent reference to an engine object of class T (or a derived class),
// held as the target's instance ID so that it can name an object that is not
// loaded yet and survives the object's unloading. Dereferencing loads the
// target on demand and yields null for an object of another class.
template<class T>
class PPtr {
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
        return *this;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }

    // The referenced object, loading it when needed; null when there is none.
    T* Get() const { return DynamicObjectCast<T>(PPtrToObject(m_InstanceID)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // True when the reference names an object that exists or can be loaded.
    bool IsValid() const { return Get() != nullptr; }

    // Serialized as "PPtr<ClassName>" with "m_FileID" and "m_PathID".
    static const char* GetTypeString()
    {
        static const std::string typeName = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return typeName.c_str();
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferReferenceID(m_InstanceID);
    }

private:
    InstanceID m_InstanceID = 0;
};

template<class T>
struct SerializeTraits<PPtr<T>> {
    static const char* GetTypeString(const PPtr<T>*) { return PPtr<T>::GetTypeString(); }
    static constexpr bool kMayHoldReferences = true;
    template<class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// The engine object behind a managed VeltoEngine.Object handle: the cached
// native pointer when set (no registry lookup), else the object of the
// handle's instance ID (loaded when needed); null for a null handle. Main thread only.
Object* ManagedObjectToObject(MonoObject* managed);

} // namespace Velto
