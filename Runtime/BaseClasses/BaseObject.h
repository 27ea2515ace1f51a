#pragma once
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/Allocator.h"

#include <cstdint>
#include <string>

// The managed runtime's object type (the script host passes it opaquely).
typedef struct _MonoObject MonoObject;

namespace Velto {

class TypeTreeBuilder;
class StreamWriteTransfer;
class StreamReadTransfer;
class ReferenceRemapTransfer;

// Base of every engine object: assets, game objects, components and managers.
// An object has an instance ID (its identity in the object registry), records
// the allocator that gave it its memory, carries a flag word and may be bound
// to a managed twin. Objects are created through the class registry
// (CreateObjectOfClass) and destroyed with DeleteObjectInstance; never with
// new or delete.
class Object {
public:
    static constexpr ClassID kClassID = ClassIDs::Object;
    static const char* GetClassStringStatic() { return "Object"; }
    // Object is registered as the base of every class (never declared itself).
    static void RegisterClass();
    static Object* Produce(AllocatorLabel label, ObjectCreationMode mode);

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    InstanceID GetInstanceID() const { return m_InstanceID; }
    // Written by the object registry and the loading code; registration itself
    // goes through the registry functions.
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }
    AllocatorLabel GetAllocatorLabel() const { return m_Label; }

    // ---- Virtual operations ----
    // Called after the object was loaded, integrated or instantiated (ActivateAfterLoadMode).
    virtual void ActivateAfterLoad(int loadMode) {}
    virtual void AfterDataRead() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetToFitObject() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual void ClearHideFlags() { m_Flags &= ~kHideFlagsMask; }
    virtual bool SkipsReferenceScan() const { return false; }
    virtual ClassID GetClassID() const { return kClassID; }
    virtual void SetHideFlags(int hideFlags)
    {
        m_Flags = (m_Flags & ~kHideFlagsMask) | ((static_cast<uint32_t>(hideFlags) & 15u) << kHideFlagsShift);
    }
    virtual int GetByteSize() const { return 0; }
    virtual bool IsScriptObject() const { return false; }
    // Transfer entry points; a class with fields overrides them through
    // VELTO_DECLARE_TRANSFER / VELTO_IMPLEMENT_TRANSFER.
    virtual void TransferTypeTree(TypeTreeBuilder& transfer) {}
    virtual void TransferWrite(StreamWriteTransfer& transfer) {}
    // Reads from big-endian files; no class implements it, so such objects keep
    // their constructed values.
    virtual void TransferReadSwapped(StreamReadTransfer& transfer) {}
    virtual void TransferRead(StreamReadTransfer& transfer) {}
    virtual void TransferRemapPPtrs(ReferenceRemapTransfer& transfer) {}

    // The field list of Object: empty. Derived field lists start with Super::Transfer.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
    }

    // Registered name of the object's class.
    const std::string& GetClassName() const;

    // ---- Flag word ----
    // The object belongs to a serialized file known to the persistent manager.
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent)
    {
        m_Flags = persistent ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit);
    }
    int GetHideFlags() const { return static_cast<int>((m_Flags & kHideFlagsMask) >> kHideFlagsShift); }
    // The hide flag of objects not to be saved: level switches and the
    // unused-asset collection leave them alone, scripts' object lists skip them.
    static constexpr int kHideFlagDontSave = 4;
    bool IsMarkedDontSave() const { return (GetHideFlags() & kHideFlagDontSave) != 0; }
    // 8-bit mark that graph walks set and clear (unused-asset collection, animation binding).
    uint32_t GetScratchMark() const { return (m_Flags & kScratchMarkMask) >> kScratchMarkShift; }
    void SetScratchMark(uint32_t mark)
    {
        m_Flags = (m_Flags & ~kScratchMarkMask) | ((mark & 0xFFu) << kScratchMarkShift);
    }

    // Set when the object's data was read and the check its class makes of
    // read data (on activation) has not run since: components check that
    // their game object lists them.
    bool IsReadUnchecked() const { return (m_Flags & kReadUncheckedBit) != 0; }
    void SetReadUnchecked(bool unchecked)
    {
        m_Flags = unchecked ? (m_Flags | kReadUncheckedBit) : (m_Flags & ~kReadUncheckedBit);
    }

    // ---- Managed twin ----
    MonoObject* GetCachedScriptingObject() const { return m_ScriptingObject; }
    uint32_t GetScriptingObjectHandle() const { return m_ScriptingHandle; }
    // With a twin: pins it with a garbage-collector handle and binds it. With
    // null: unbinds the bound twin (its cached native pointer becomes null, so
    // managed code resolves the object by instance ID again or fails) and
    // frees the handle.
    void SetCachedScriptingObject(MonoObject* twin);
    // Replaces the pinned handle by a weak one and unbinds the twin, so that
    // the collector may take a twin no one else holds.
    void WeakenScriptingObjectHandle();
    // Rebinds the twin behind a weak handle when it survived; false when it
    // did not (or no handle was held).
    bool StrengthenScriptingObjectHandle();

protected:
    Object(AllocatorLabel label, ObjectCreationMode mode);
    // Erases the registry entry (when it is this object's), unbinds the twin
    // and clears the instance ID. Callers hold the registry lock.
    virtual ~Object();

private:
    friend void DeleteObjectWithAllocator(Object* object);

    static constexpr uint32_t kPersistentBit = 1u << 0;
    static constexpr uint32_t kHideFlagsShift = 1;
    static constexpr uint32_t kHideFlagsMask = 15u << kHideFlagsShift;
    static constexpr uint32_t kScratchMarkShift = 5;
    static constexpr uint32_t kScratchMarkMask = 0xFFu << kScratchMarkShift;
    static constexpr uint32_t kReadUncheckedBit = 1u << 13;

    AllocatorLabel m_Label;
    InstanceID m_InstanceID = 0;
    uint32_t m_Flags = 0;
    uint32_t m_ScriptingHandle = 0;
    MonoObject* m_ScriptingObject = nullptr;
};

// True when the object's class is classID or derives from it.
inline bool ObjectIsOfClass(const Object* object, ClassID classID)
{
    return IsDerivedFromClassID(object->GetClassID(), classID);
}

// The object as a T when its class is T or derives from it, else null.
template<class T>
T* DynamicObjectCast(Object* object)
{
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), T::kClassID) ? static_cast<T*>(object)
                                                                                         : nullptr;
}
template<class T>
const T* DynamicObjectCast(const Object* object)
{
    return DynamicObjectCast<T>(const_cast<Object*>(object));
}

inline Object* DynamicCastToObject(Object* object)
{
    return DynamicObjectCast<Object>(object);
}

} // namespace Velto
