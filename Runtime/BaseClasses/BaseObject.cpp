#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ScriptingServices.h"

namespace Velto {

void Object::RegisterClass()
{
    RegisterObjectClass(kClassID, -1, GetClassStringStatic(), static_cast<int32_t>(sizeof(Object)), &Object::Produce,
                        true);
}

Object* Object::Produce(AllocatorLabel, ObjectCreationMode)
{
    return nullptr;
}

Object::Object(AllocatorLabel label, ObjectCreationMode) : m_Label(label)
{
}

Object::~Object()
{
    RemoveObjectFromRegistry(this);
    if (m_ScriptingObject != nullptr || m_ScriptingHandle != 0)
        SetCachedScriptingObject(nullptr);
    m_InstanceID = 0;
}

const std::string& Object::GetClassName() const
{
    return ClassIDToName(GetClassID());
}

void Object::SetCachedScriptingObject(MonoObject* twin)
{
    // A script behaviour's update shortcuts hold its twin.
    if (m_ScriptingObject != nullptr && IsScriptObject())
        InvalidateBehaviourDirectCalls();
    if (twin != nullptr) {
        // A handle held from an earlier binding would otherwise pin its twin forever.
        FreeScriptingHandle(m_ScriptingHandle);
        m_ScriptingHandle = NewPinnedScriptingHandle(twin);
        m_ScriptingObject = twin;
        return;
    }
    if (m_ScriptingObject != nullptr)
        SetManagedObjectCachedPointer(m_ScriptingObject, nullptr);
    FreeScriptingHandle(m_ScriptingHandle);
    m_ScriptingHandle = 0;
    m_ScriptingObject = nullptr;
}

void Object::WeakenScriptingObjectHandle()
{
    if (m_ScriptingHandle == 0)
        return;
    const uint32_t weakHandle = NewWeakScriptingHandle(GetScriptingHandleTarget(m_ScriptingHandle), true);
    SetCachedScriptingObject(nullptr);
    m_ScriptingHandle = weakHandle;
}

bool Object::StrengthenScriptingObjectHandle()
{
    if (m_ScriptingHandle == 0)
        return false;
    MonoObject* const target = GetScriptingHandleTarget(m_ScriptingHandle);
    FreeScriptingHandle(m_ScriptingHandle);
    m_ScriptingHandle = 0;
    if (target == nullptr)
        return false;
    SetCachedScriptingObject(target);
    // Weakening cleared the twin's pointer back to this object (it might have
    // been unloaded meanwhile); it survived, so the twin is bound again.
    SetManagedObjectCachedPointer(target, this);
    return true;
}

} // namespace Velto
