#include "Runtime/BaseClasses/ScriptComponentServices.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/EngineModules.h"

namespace Velto {

namespace {

const ScriptComponentServices& ComponentServices()
{
    return GetEngineModules().scripting.components;
}

} // namespace

void SetScriptComponentServices(const ScriptComponentServices& services)
{
    ScriptingModule module = GetEngineModules().scripting;
    module.components = services;
    InstallScriptingModule(module);
}

ScriptKind GetScriptKind(MonoScript& script)
{
    return ComponentServices().getScriptKind != nullptr ? ComponentServices().getScriptKind(&script) : kScriptKindBehaviour;
}

bool IsEditorScript(MonoScript& script)
{
    return ComponentServices().isEditorScript != nullptr && ComponentServices().isEditorScript(&script);
}

MonoClass* GetScriptClass(MonoScript* script)
{
    return script != nullptr && ComponentServices().getScriptClass != nullptr ? ComponentServices().getScriptClass(script) : nullptr;
}

MonoScript* FindScriptByManagedClass(MonoClass* managedClass)
{
    return managedClass != nullptr && ComponentServices().findScriptByManagedClass != nullptr
               ? ComponentServices().findScriptByManagedClass(managedClass)
               : nullptr;
}

MonoScript* FindScriptByClassName(const char* className)
{
    return className != nullptr && ComponentServices().findScriptByClassName != nullptr
               ? ComponentServices().findScriptByClassName(className)
               : nullptr;
}

MonoScript* CreateScriptForManagedClass(MonoClass* managedClass)
{
    return managedClass != nullptr && ComponentServices().createScriptForManagedClass != nullptr
               ? ComponentServices().createScriptForManagedClass(managedClass)
               : nullptr;
}

MonoClass* FindBehaviourClassByName(const char* className)
{
    return className != nullptr && ComponentServices().findBehaviourClassByName != nullptr
               ? ComponentServices().findBehaviourClassByName(className)
               : nullptr;
}

bool IsManagedClassInterface(MonoClass* managedClass)
{
    return managedClass != nullptr && ComponentServices().isInterface != nullptr && ComponentServices().isInterface(managedClass);
}

bool IsManagedClassGeneric(MonoClass* managedClass)
{
    return managedClass != nullptr && ComponentServices().isGeneric != nullptr && ComponentServices().isGeneric(managedClass);
}

std::string GetManagedClassName(MonoClass* managedClass)
{
    const char* const name =
        managedClass != nullptr && ComponentServices().getClassName != nullptr ? ComponentServices().getClassName(managedClass) : nullptr;
    return name != nullptr ? name : "";
}

std::string GetManagedClassNamespace(MonoClass* managedClass)
{
    const char* const space = managedClass != nullptr && ComponentServices().getClassNamespace != nullptr
                                  ? ComponentServices().getClassNamespace(managedClass)
                                  : nullptr;
    return space != nullptr ? space : "";
}

std::string GetManagedClassFullName(MonoClass* managedClass)
{
    const std::string space = GetManagedClassNamespace(managedClass);
    const std::string name = GetManagedClassName(managedClass);
    return space.empty() ? name : space + "." + name;
}

bool IsManagedSubclassOf(MonoClass* managedClass, MonoClass* parent)
{
    if (managedClass == nullptr || parent == nullptr)
        return false;
    if (managedClass == parent)
        return true;
    return ComponentServices().isSubclassOf != nullptr && ComponentServices().isSubclassOf(managedClass, parent);
}

bool IsNativeEngineClass(MonoClass* managedClass)
{
    return managedClass != nullptr && ComponentServices().isNativeEngineClass != nullptr &&
           ComponentServices().isNativeEngineClass(managedClass);
}

MonoClass* GetManagedClassForClassID(ClassID classID)
{
    return ComponentServices().getManagedClassForClassID != nullptr ? ComponentServices().getManagedClassForClassID(classID) : nullptr;
}

void GetRequiredComponentClasses(MonoClass* scriptClass, std::vector<MonoClass*>& outClasses)
{
    if (scriptClass != nullptr && ComponentServices().getRequiredComponentClasses != nullptr)
        ComponentServices().getRequiredComponentClasses(scriptClass, outClasses);
}

MonoClass* GetManagedObjectClass(MonoObject* managed)
{
    return managed != nullptr && ComponentServices().getObjectClass != nullptr ? ComponentServices().getObjectClass(managed) : nullptr;
}

MonoScript* GetBehaviourScript(MonoBehaviour& behaviour)
{
    return ComponentServices().getBehaviourScript != nullptr ? ComponentServices().getBehaviourScript(&behaviour) : nullptr;
}

MonoClass* GetBehaviourScriptClass(MonoBehaviour& behaviour)
{
    return GetScriptClass(GetBehaviourScript(behaviour));
}

void SetBehaviourScript(MonoBehaviour& behaviour, MonoScript* script)
{
    if (ComponentServices().setBehaviourScript != nullptr)
        ComponentServices().setBehaviourScript(&behaviour, script);
}

bool IsBehaviourBeingDestroyed(MonoBehaviour& behaviour)
{
    return ComponentServices().isBehaviourBeingDestroyed != nullptr && ComponentServices().isBehaviourBeingDestroyed(&behaviour);
}

bool PrepareBehaviourUnload(MonoBehaviour& behaviour)
{
    return ComponentServices().prepareBehaviourUnload == nullptr || ComponentServices().prepareBehaviourUnload(&behaviour);
}

void RebuildBehaviourManagedInstance(MonoBehaviour& behaviour)
{
    if (ComponentServices().rebuildBehaviourManagedInstance != nullptr)
        ComponentServices().rebuildBehaviourManagedInstance(&behaviour);
}

std::string GetScriptFullClassName(MonoBehaviour& behaviour)
{
    MonoScript* const script = GetBehaviourScript(behaviour);
    return script != nullptr ? GetManagedClassFullName(GetScriptClass(script)) : std::string();
}

Component* FindScriptBehaviourOfScript(GameObject& gameObject, MonoScript* script)
{
    MonoClass* const scriptClass = GetScriptClass(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassIDs::MonoBehaviour))
            continue;
        Component* const component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr &&
            IsManagedSubclassOf(GetManagedObjectClass(component->GetCachedScriptingObject()), scriptClass))
            return component;
    }
    return nullptr;
}

} // namespace Velto
