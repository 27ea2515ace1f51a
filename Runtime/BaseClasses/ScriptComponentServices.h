#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <string>
#include <vector>

// The managed runtime's types (the script host passes them opaquely).
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

namespace Velto {

class Component;
class GameObject;
class MonoBehaviour;
class MonoScript;

// Kinds of a script asset's class.
enum ScriptKind : int32_t {
    kScriptKindNotCompiled = -1,
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindOtherClass = 2,
    kScriptKindEditorScript = 3,
    kScriptKindMissingClass = 4,
    kScriptKindAbstract = 5,
};

// What the scene model (adding, removing and destroying components, the
// script-facing game object calls) asks of the script host: script assets,
// managed classes and script behaviours. The script host installs its
// implementations when the managed runtime starts; until then (and for every
// null entry) the answers are those of a player without scripts: scripts have
// no class, no class is an interface, abstract or generic, nothing requires
// anything, no script is found and behaviours have no script.
struct ScriptComponentServices {
    // ---- Script assets ----
    ScriptKind (*getScriptKind)(MonoScript* script) = nullptr;
    bool (*isEditorScript)(MonoScript* script) = nullptr;
    MonoClass* (*getScriptClass)(MonoScript* script) = nullptr;
    // The script asset whose managed class is the class / whose class name
    // (without namespace) is the name; null when none.
    MonoScript* (*findScriptByManagedClass)(MonoClass* managedClass) = nullptr;
    MonoScript* (*findScriptByClassName)(const char* className) = nullptr;
    // A run-time script object for a class without a script asset.
    MonoScript* (*createScriptForManagedClass)(MonoClass* managedClass) = nullptr;
    // The script behaviour class of that name ("Class" or "Namespace.Class")
    // in the game's script assemblies, in their order, whether or not a
    // script asset names it; null when none.
    MonoClass* (*findBehaviourClassByName)(const char* className) = nullptr;

    // ---- Managed classes ----
    bool (*isInterface)(MonoClass* managedClass) = nullptr;
    bool (*isGeneric)(MonoClass* managedClass) = nullptr;
    const char* (*getClassName)(MonoClass* managedClass) = nullptr;
    const char* (*getClassNamespace)(MonoClass* managedClass) = nullptr;
    // True when the class is the parent or derives from it (interfaces included).
    bool (*isSubclassOf)(MonoClass* managedClass, MonoClass* parent) = nullptr;
    // True for classes of the engine's managed module that are not script behaviours.
    bool (*isNativeEngineClass)(MonoClass* managedClass) = nullptr;
    // The managed class bound to an engine class ID, or null.
    MonoClass* (*getManagedClassForClassID)(ClassID classID) = nullptr;
    // The component classes a script class requires (its required-components
    // query, in array order; entries may be null). Nothing when the query
    // gives no array.
    void (*getRequiredComponentClasses)(MonoClass* scriptClass, std::vector<MonoClass*>& outClasses) = nullptr;
    // The class of a managed object.
    MonoClass* (*getObjectClass)(MonoObject* managed) = nullptr;

    // ---- Script behaviours ----
    MonoScript* (*getBehaviourScript)(MonoBehaviour* behaviour) = nullptr;
    // Binds the script (null: none) and rebinds the behaviour's methods.
    void (*setBehaviourScript)(MonoBehaviour* behaviour, MonoScript* script) = nullptr;
    // True while the behaviour's destruction runs its disable and destroy methods.
    bool (*isBehaviourBeingDestroyed)(MonoBehaviour* behaviour) = nullptr;

    // ---- Unused-asset collection ----
    // Readies a behaviour without a game object for deletion; true when it
    // may be deleted.
    bool (*prepareBehaviourUnload)(MonoBehaviour* behaviour) = nullptr;
    // Makes a new managed instance for a behaviour whose instance the managed
    // collector took (from its script; no instance is given).
    void (*rebuildBehaviourManagedInstance)(MonoBehaviour* behaviour) = nullptr;
};

// Installs the script host's implementations (copied); pass a
// default-constructed record to remove them.
void SetScriptComponentServices(const ScriptComponentServices& services);

// ---- Answers with the defaults above ----
ScriptKind GetScriptKind(MonoScript& script);
bool IsEditorScript(MonoScript& script);
MonoClass* GetScriptClass(MonoScript* script);
MonoScript* FindScriptByManagedClass(MonoClass* managedClass);
MonoScript* FindScriptByClassName(const char* className);
MonoScript* CreateScriptForManagedClass(MonoClass* managedClass);
MonoClass* FindBehaviourClassByName(const char* className);
bool IsManagedClassInterface(MonoClass* managedClass);
bool IsManagedClassGeneric(MonoClass* managedClass);
// Empty for null or without a script host.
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
// True (it may be deleted) without a script host.
bool PrepareBehaviourUnload(MonoBehaviour& behaviour);
void RebuildBehaviourManagedInstance(MonoBehaviour& behaviour);
// The full class name of the behaviour's script; empty without a script.
std::string GetScriptFullClassName(MonoBehaviour& behaviour);
// The game object's first script behaviour whose managed instance is of the
// script's class or derives from it; null when none (or the script has no class).
Component* FindScriptBehaviourOfScript(GameObject& gameObject, MonoScript* script);

} // namespace Velto
