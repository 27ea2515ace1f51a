#include "Runtime/BaseClasses/ScriptComponentServices.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/EngineModules.h"

namespace Velto {

namespace {

const ScriptComponentServices& Services()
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
    return Services().getScriptKind != nullptr ? Services().getScriptKind(&script) : kScriptKindBehaviour;
}

bool IsEditorScript(MonoScript& script)
{
    return Services().isEditorScript != nullptr && Services().isEditorScript(&script);
}

MonoClass* GetScriptClass(MonoScript* script)
{
    return script != nullptr && Services().getScriptClass != nullptr ? Services().getScriptClass(script) : nullptr;
}

MonoScript* FindScriptByManagedClass(MonoClass* managedClass)
{
    return managedClass != nullptr && Services().findScriptByManagedClass != nullptr
               ? Services().findScriptByManagedClass(managedClass)
               : nullptr;
}

MonoScript* FindScriptByClassName(const char* className)
{
    return className != nullptr && Services().findScriptByClassName != nullptr
               ? Services().findScriptByClassName(className)
               : nullptr;
}

MonoScript* CreateScriptForManagedClass(MonoClass* managedClass)
{
    return managedClass != nullptr && Services().createScriptForManagedClass != nullptr
               ? Services().createScriptForManagedClass(managedClass)
               : nullptr;
}

MonoClass* FindBehaviourClassByName(const char* className)
{
    return className != nullptr && Services().findBehaviourClassByName != nullptr
               ? Services().findBehaviourClassByName(className)
               : nullptr;
}

bool IsManagedClassInterface(MonoClass* managedClass)
{
    return managedClass != nullptr && Services().isInterface != nullptr && Services().isInterface(managedClass);
}

bool IsManagedClassGeneric(MonoClass* managedClass)
{
    return managedClass != nullptr && Services().isGeneric != nullptr && Services().isGeneric(managedClass);
}

std::string GetManagedClassName(MonoClass* managedClass)
{
    const char* const name =
        managedClass != nullptr && Services().getClassName != nullptr ? Services().getClassName(managedClass) : nullptr;
    return name != nullptr ? name : "";
}

std::string GetManagedClassNamespace(MonoClass* managedClass)
{
    const char* const space = managedClass != nullptr && Services().getClassNamespace != nullptr
                                  ? Services().getClassNamespace(managedClass)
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
    return Services().isSubclassOf != nullptr && Services().isSubclassOf(managedClass, parent);
}

bool IsNativeEngineClass(MonoClass* managedClass)
{
    return managedClass != nullptr && Services().isNativeEngineClass != nullptr &&
           Services().isNativeEngineClass(managedClass);
}

MonoClass* GetManagedClassForClassID(ClassID classID)
{
    return Services().getManagedClassForClassID != nullptr ? Services().getManagedClassForClassID(classID) : nullptr;
}

void GetRequiredComponentClasses(MonoClass* scriptClass, std::vector<MonoClass*>& outClasses)
{
    if (scriptClass != nullptr && Services().getRequiredComponentClasses != nullptr)
        Services().getRequiredComponentClasses(scriptClass, outClasses);
}

MonoClass* GetManagedObjectClass(MonoObject* managed)
{
    return managed != nullptr && Services().getObjectClass != nullptr ? Services().getObjectClass(managed) : nullptr;
}

MonoScript* GetBehaviourScript(MonoBehaviour& behaviour)
{
    return Services().getBehaviourScript != nullptr ? Services().getBehaviourScript(&behaviour) : nullptr;
}

MonoClass* GetBehaviourScriptClass(MonoBehaviour& behaviour)
{
    return GetScriptClass(GetBehaviourScript(behaviour));
}

void SetBehaviourScript(MonoBehaviour& behaviour, MonoScript* script)
{
    if (Services().setBehaviourScript != nullptr)
        Services().setBehaviourScript(&behaviour, script);
}

bool IsBehaviourBeingDestroyed(MonoBehaviour& behaviour)
{
    return Services().isBehaviourBeingDestroyed != nullptr && Services().isBehaviourBeingDestroyed(&behaviour);
}

bool PrepareBehaviourUnload(MonoBehaviour& behaviour)
{
    return Services().prepareBehaviourUnload == nullptr || Services().prepareBehaviourUnload(&behaviour);
}

void RebuildBehaviourManagedInstance(MonoBehaviour& behaviour)
{
    if (Services().rebuildBehaviourManagedInstance != nullptr)
        Services().rebuildBehaviourManagedInstance(&behaviour);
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
