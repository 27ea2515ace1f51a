#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"

#include <cstdint>
#include <string>

namespace Velto {

// A pointer-sized reference word for references that are followed often (a
// component's game object, a transform's father and children): either the
// object pointer itself (bit 0 clear, or null), or an unresolved instance ID
// with bit 0 set, resolved on first use. Instance IDs are even, so ID | 1 is
// never a pointer.
class TaggedObjectPointer {
public:
    TaggedObjectPointer() = default;
    explicit TaggedObjectPointer(Object* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    bool IsNull() const { return m_Word == 0; }
    bool IsResolved() const { return (m_Word & 1) == 0; }
    uintptr_t GetWord() const { return m_Word; }

    void SetObject(Object* object) { m_Word = reinterpret_cast<uintptr_t>(object); }
    // Stores the unresolved form (ID | 1); 0 stores null.
    void SetInstanceID(InstanceID instanceID)
    {
        m_Word = instanceID != 0 ? (static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | 1u) : 0;
    }
    // The instance ID of the word: the unresolved ID, the pointed-to object's, or 0.
    InstanceID GetInstanceID() const
    {
        if ((m_Word & 1) != 0 || m_Word == 0)
            return static_cast<InstanceID>(static_cast<intptr_t>(m_Word & ~uintptr_t(1)));
        return reinterpret_cast<Object*>(m_Word)->GetInstanceID();
    }

    // The object, resolving an instance ID on first use (main thread only).
    // A resolved word costs no call.
    Object* Resolve()
    {
        if ((m_Word & 1) == 0)
            return reinterpret_cast<Object*>(m_Word);
        return ResolveInstanceID();
    }

private:
    Object* ResolveInstanceID();

    uintptr_t m_Word = 0;
};

// Resolves a tagged word in place: an unresolved ID becomes the object's
// pointer, or null for good when the object cannot be found or loaded.
Object* ResolveTaggedObjectPointer(TaggedObjectPointer& word);

// A tagged reference word to an object of class T, serialized like PPtr<T>.
// Reading and remapping store the unresolved form; Get resolves it.
template<class T>
class TaggedPPtr : public TaggedObjectPointer {
public:
    TaggedPPtr() = default;
    explicit TaggedPPtr(T* object) : TaggedObjectPointer(object) {}

    // The referenced object (resolved on first use), null when there is none
    // or it is not a T.
    T* Get() { return DynamicObjectCast<T>(Resolve()); }
    T* operator->() { return Get(); }

    static const char* GetTypeString()
    {
        static const std::string typeName = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return typeName.c_str();
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        InstanceID instanceID = GetInstanceID();
        transfer.TransferReferenceID(instanceID);
        if constexpr (TransferFunction::kIsReading) {
            SetInstanceID(instanceID);
        } else if constexpr (TransferFunction::kIsRemapping) {
            if (transfer.IsWriteBack())
                SetInstanceID(instanceID);
        }
    }
};

template<class T>
struct SerializeTraits<TaggedPPtr<T>> {
    static const char* GetTypeString(const TaggedPPtr<T>*) { return TaggedPPtr<T>::GetTypeString(); }
    static constexpr bool kMayHoldReferences = true;
    template<class TransferFunction>
    static void Transfer(TaggedPPtr<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

} // namespace Velto
