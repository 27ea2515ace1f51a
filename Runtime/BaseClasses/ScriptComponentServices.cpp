/*
 * Forwards the scene model's script questions to the host returned by GetScriptHost, after
 * answering null arguments itself: a null script, class, name or managed object yields null, false
 * or an empty string, or the call is skipped. Reference parameters go straight through. The
 * class-name helpers build on each other, and FindScriptBehaviourOfScript combines them with the
 * game object's components.
 */
#include "Runtime/BaseClasses/ScriptComponentServices.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace Velto {

ScriptKind GetScriptKind(MonoScript& script)
{
    return GetScriptHost().GetScriptKind(script);
}

bool IsEditorScript(MonoScript& script)
{
    return GetScriptHost().IsEditorScript(script);
}

MonoClass* GetScriptClass(MonoScript* script)
{
    // The host takes references, so each pointer argument is checked here before it is
    // dereferenced.
    return script != nullptr ? GetScriptHost().GetScriptClass(*script) : nullptr;
}

MonoScript* FindScriptByManagedClass(MonoClass* managedClass)
{
    return managedClass != nullptr ? GetScriptHost().FindScriptByManagedClass(*managedClass) : nullptr;
}

MonoScript* FindScriptByClassName(const char* className)
{
    return className != nullptr ? GetScriptHost().FindScriptByClassName(className) : nullptr;
}

MonoScript* CreateScriptForManagedClass(MonoClass* managedClass)
{
    return managedClass != nullptr ? GetScriptHost().CreateScriptForManagedClass(*managedClass) : nullptr;
}

MonoClass* FindBehaviourClassByName(const char* className)
{
    return className != nullptr ? GetScriptHost().FindBehaviourClassByName(className) : nullptr;
}

bool IsManagedClassInterface(MonoClass* managedClass)
{
    return managedClass != nullptr && GetScriptHost().IsInterface(*managedClass);
}

bool IsManagedClassGeneric(MonoClass* managedClass)
{
    return managedClass != nullptr && GetScriptHost().IsGeneric(*managedClass);
}

std::string GetManagedClassName(MonoClass* managedClass)
{
    const char* const name = managedClass != nullptr ? GetScriptHost().GetClassName(*managedClass) : nullptr;
    // A class the host gives no name for reads as an empty string, since a std::string may not be
    // built from a null pointer.
    return name != nullptr ? name : "";
}

std::string GetManagedClassNamespace(MonoClass* managedClass)
{
    const char* const space = managedClass != nullptr ? GetScriptHost().GetClassNamespace(*managedClass) : nullptr;
    return space != nullptr ? space : "";
}

std::string GetManagedClassFullName(MonoClass* managedClass)
{
    const std::string space = GetManagedClassNamespace(managedClass);
    const std::string name = GetManagedClassName(managedClass);
    // Example: namespace "Game" and name "Enemy" give "Game.Enemy"; an empty namespace gives
    // "Enemy"; a null class gives an empty string.
    return space.empty() ? name : space + "." + name;
}

bool IsManagedSubclassOf(MonoClass* managedClass, MonoClass* parent)
{
    if (managedClass == nullptr || parent == nullptr)
        return false;
    // A class counts as its own subclass here, whatever the host's IsSubclassOf answers for equal
    // classes.
    if (managedClass == parent)
        return true;
    return GetScriptHost().IsSubclassOf(*managedClass, *parent);
}

bool IsNativeEngineClass(MonoClass* managedClass)
{
    return managedClass != nullptr && GetScriptHost().IsNativeEngineClass(*managedClass);
}

MonoClass* GetManagedClassForClassID(ClassID classID)
{
    return GetScriptHost().GetManagedClassForClassID(classID);
}

void GetRequiredComponentClasses(MonoClass* scriptClass, std::vector<MonoClass*>& outClasses)
{
    // With a null class, outClasses is left untouched, not cleared.
    if (scriptClass != nullptr)
        GetScriptHost().GetRequiredComponentClasses(*scriptClass, outClasses);
}

MonoClass* GetManagedObjectClass(MonoObject* managed)
{
    return managed != nullptr ? GetScriptHost().GetObjectClass(*managed) : nullptr;
}

MonoScript* GetBehaviourScript(MonoBehaviour& behaviour)
{
    return GetScriptHost().GetBehaviourScript(behaviour);
}

MonoClass* GetBehaviourScriptClass(MonoBehaviour& behaviour)
{
    // GetScriptClass handles the null script, so a behaviour without a script yields null.
    return GetScriptClass(GetBehaviourScript(behaviour));
}

void SetBehaviourScript(MonoBehaviour& behaviour, MonoScript* script)
{
    GetScriptHost().SetBehaviourScript(behaviour, script);
}

bool IsBehaviourBeingDestroyed(MonoBehaviour& behaviour)
{
    return GetScriptHost().IsBehaviourBeingDestroyed(behaviour);
}

bool PrepareBehaviourUnload(MonoBehaviour& behaviour)
{
    return GetScriptHost().PrepareBehaviourUnload(behaviour);
}

void RebuildBehaviourManagedInstance(MonoBehaviour& behaviour)
{
    GetScriptHost().RebuildBehaviourManagedInstance(behaviour);
}

std::string GetScriptFullClassName(MonoBehaviour& behaviour)
{
    MonoScript* const script = GetBehaviourScript(behaviour);
    // A script whose class is unknown also ends in an empty name, because the full name of a null
    // class is empty.
    return script != nullptr ? GetManagedClassFullName(GetScriptClass(script)) : std::string();
}

Component* FindScriptBehaviourOfScript(GameObject& gameObject, MonoScript* script)
{
    MonoClass* const scriptClass = GetScriptClass(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        // The class ID filter skips components that are not script behaviours before any managed
        // object is looked at.
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassIDs::MonoBehaviour))
            continue;
        Component* const component = gameObject.GetComponentPtrAtIndex(i);
        // The managed instance's class is compared, so an instance of a class derived from the
        // script's class also matches. A component without a managed object gives a null class and
        // no match.
        if (component != nullptr &&
            IsManagedSubclassOf(GetManagedObjectClass(component->GetCachedScriptingObject()), scriptClass))
            return component;
    }
    return nullptr;
}

} // namespace Velto
