#pragma once
#include "Runtime/BaseClasses/ScriptHost.h"

#include <string>
#include <vector>

namespace Velto {

class Component;
class GameObject;

// The scene model's questions to the script host (GetScriptHost()) about
// script assets, managed classes and script behaviours, with null arguments
// answered here: a null script, class or name finds nothing and has no class.

ScriptKind GetScriptKind(MonoScript& script);
bool IsEditorScript(MonoScript& script);
MonoClass* GetScriptClass(MonoScript* script);
MonoScript* FindScriptByManagedClass(MonoClass* managedClass);
MonoScript* FindScriptByClassName(const char* className);
MonoScript* CreateScriptForManagedClass(MonoClass* managedClass);
MonoClass* FindBehaviourClassByName(const char* className);
bool IsManagedClassInterface(MonoClass* managedClass);
bool IsManagedClassGeneric(MonoClass* managedClass);
// Empty for null or a class without one.
std::string GetManagedClassName(MonoClass* managedClass);
std::string GetManagedClassNamespace(MonoClass* managedClass);
// Namespace, ".", class name; the class name alone without a namespace.
std::string GetManagedClassFullName(MonoClass* managedClass);
bool IsManagedSubclassOf(MonoClass* managedClass, MonoClass* parent);
bool IsNativeEngineClass(MonoClass* managedClass);
MonoClass* GetManagedClassForClassID(ClassID classID);
void GetRequiredComponentClasses(MonoClass* scriptClass, std::vector<MonoClass*>& outClasses);
MonoClass* GetManagedObjectClass(MonoObject* managed);
MonoScript* GetBehaviourScript(MonoBehaviour& behaviour);
// The behaviour's script's class, null without a script.
MonoClass* GetBehaviourScriptClass(MonoBehaviour& behaviour);
void SetBehaviourScript(MonoBehaviour& behaviour, MonoScript* script);
bool IsBehaviourBeingDestroyed(MonoBehaviour& behaviour);
bool PrepareBehaviourUnload(MonoBehaviour& behaviour);
void RebuildBehaviourManagedInstance(MonoBehaviour& behaviour);
// The full class name of the behaviour's script; empty without a script.
std::string GetScriptFullClassName(MonoBehaviour& behaviour);
// The game object's first script behaviour whose managed instance is of the
// script's class or derives from it; null when none (or the script has no class).
Component* FindScriptBehaviourOfScript(GameObject& gameObject, MonoScript* script);

} // namespace Velto
