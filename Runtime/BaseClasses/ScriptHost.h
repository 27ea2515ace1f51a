#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <vector>

// The managed runtime's types (the script host passes them opaquely).
typedef struct _MonoClass MonoClass;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoObject MonoObject;

namespace Velto {

class AnimationState;
class Behaviour;
class Component;
class MonoBehaviour;
class MonoScript;
class Object;
struct AnimationEvent;
struct InputEvent;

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

// What the layers below the script host (the object model, the scene model,
// the GUI, networking) ask of it: script assets, managed classes and script
// behaviours, the managed runtime's handles and threads, Object.Destroy and
// the GUI event manager's calls into scripts. Arguments are never null (the
// helpers of ScriptComponentServices.h and ScriptingServices.h answer null
// arguments themselves). The composition root installs the script host's
// implementation at start-up; until then NullScriptHost answers as a player
// without scripts. Main thread only, except where a call says otherwise.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // ---- Script assets ----
    virtual ScriptKind GetScriptKind(MonoScript& script) = 0;
    virtual bool IsEditorScript(MonoScript& script) = 0;
    virtual MonoClass* GetScriptClass(MonoScript& script) = 0;
    // The script asset whose managed class is the class / whose class name
    // (without namespace) is the name; null when none.
    virtual MonoScript* FindScriptByManagedClass(MonoClass& managedClass) = 0;
    virtual MonoScript* FindScriptByClassName(const char* className) = 0;
    // A run-time script object for a class without a script asset.
    virtual MonoScript* CreateScriptForManagedClass(MonoClass& managedClass) = 0;
    // The script behaviour class of that name ("Class" or "Namespace.Class")
    // in the game's script assemblies, in their order, whether or not a
    // script asset names it; null when none.
    virtual MonoClass* FindBehaviourClassByName(const char* className) = 0;

    // ---- Managed classes ----
    virtual bool IsInterface(MonoClass& managedClass) = 0;
    virtual bool IsGeneric(MonoClass& managedClass) = 0;
    // Null or the runtime's text, valid while the class is loaded.
    virtual const char* GetClassName(MonoClass& managedClass) = 0;
    virtual const char* GetClassNamespace(MonoClass& managedClass) = 0;
    // True when the class derives from the parent (interfaces included).
    virtual bool IsSubclassOf(MonoClass& managedClass, MonoClass& parent) = 0;
    // True for classes of the engine's managed module that are not script behaviours.
    virtual bool IsNativeEngineClass(MonoClass& managedClass) = 0;
    // The managed class bound to an engine class ID, or null.
    virtual MonoClass* GetManagedClassForClassID(ClassID classID) = 0;
    // The component classes a script class requires (its required-components
    // query, in array order; entries may be null). Nothing when the query
    // gives no array.
    virtual void GetRequiredComponentClasses(MonoClass& scriptClass, std::vector<MonoClass*>& outClasses) = 0;
    // The class of a managed object.
    virtual MonoClass* GetObjectClass(MonoObject& managed) = 0;

    // ---- Script behaviours ----
    virtual MonoScript* GetBehaviourScript(MonoBehaviour& behaviour) = 0;
    // Binds the script (null: none) and rebinds the behaviour's methods.
    virtual void SetBehaviourScript(MonoBehaviour& behaviour, MonoScript* script) = 0;
    // True while the behaviour's destruction runs its disable and destroy methods.
    virtual bool IsBehaviourBeingDestroyed(MonoBehaviour& behaviour) = 0;
    // Readies a behaviour without a game object for deletion (unused-asset
    // collection); true when it may be deleted.
    virtual bool PrepareBehaviourUnload(MonoBehaviour& behaviour) = 0;
    // Makes a new managed instance for a behaviour whose instance the managed
    // collector took (from its script; no instance is given).
    virtual void RebuildBehaviourManagedInstance(MonoBehaviour& behaviour) = 0;

    // ---- Managed runtime ----
    // Garbage-collector handles that keep a managed twin alive (pinned) or
    // only observe it (weak; the object may be null when the collector took
    // it); 0 when none is made. Handles given are not 0.
    virtual uint32_t NewPinnedHandle(MonoObject* object) = 0;
    virtual uint32_t NewWeakHandle(MonoObject* object, bool trackResurrection) = 0;
    // The handle's object, or null when the collector took it.
    virtual MonoObject* GetHandleTarget(uint32_t handle) = 0;
    virtual void FreeHandle(uint32_t handle) = 0;
    // The domain current on the calling thread (any thread); the preload
    // manager records the main thread's for its loading thread.
    virtual MonoDomain* GetCurrentDomain() = 0;
    // A thread other than the main one attaches itself (in the domain, or the
    // root domain for null) before it may touch a managed object, and
    // detaches before it ends. Called on that thread.
    virtual void AttachCurrentThread(MonoDomain* domain) = 0;
    virtual void DetachCurrentThread() = 0;
    // A full collection of the managed heap (its oldest generation).
    virtual void CollectGarbage() = 0;
    // Asked by DeleteObjectWithAllocator before it frees an object. While
    // script code runs, the object being deleted may be a script behaviour
    // whose own call is still on the stack: the script host then tears it
    // down at once (registry entry, managed twin, lists) and frees it when the
    // outermost script call returns. True when it took the object.
    virtual bool DeferObjectDeletion(Object& object) = 0;

    // ---- Script calls from below ----
    // Object.Destroy as a script calls it (the delay in seconds, -1 at the
    // end of the frame).
    virtual void DestroyObjectFromScript(InstanceID instanceID, float delay) = 0;
    // An animation clip's event for one script behaviour of the animated game
    // object: its method named by the event, with the event's value as its
    // parameter. Only while the runtime runs.
    virtual void SendAnimationEvent(Component& behaviour, AnimationEvent& event, AnimationState& state) = 0;

    // ---- GUI passes ----
    // The behaviour's OnGUI for the event; true when it used the event.
    virtual bool DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag,
        bool endWindows, int skinIndex) = 0;
    virtual bool UsesGUILayout(const Behaviour& behaviour) = 0;
    // Begins the in-game windows pass for the event; true when it was used.
    virtual bool DoWindows(const InputEvent& event) = 0;
    // The managed tab search; each reports whether the managed class has the method.
    virtual bool BeginTabControlSearch() = 0;
    virtual bool EndTabControlSearch(int direction) = 0;
    // The managed keyboard focus control, stored without notifications.
    virtual void SetKeyboardControl(int controlID) = 0;
};

// Never null: the installed implementation or NullScriptHost.
ScriptHost& GetScriptHost();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetScriptHost(ScriptHost* host);
// True while NullScriptHost answers.
bool IsNullScriptHostInstalled();

} // namespace Velto
