#pragma once
#include "Runtime/BaseClasses/ScriptHost.h"

namespace Velto {

// The embedded Mono runtime as the engine's script host: script assets,
// managed classes and behaviours from the Mono manager and the runtime, the
// runtime's handles and threads, and the GUI event manager's calls into
// script behaviours' OnGUI and the managed GUI utility's static methods.
// While the runtime is not running (before it starts, once it shuts down)
// the runtime's calls answer as a player without scripts, and so do the GUI
// passes while the engine assembly is not loaded. Main thread only, except
// where ScriptHost says otherwise.
class MonoScriptHost final : public ScriptHost {
public:
    const char* GetName() const override { return "Mono script host"; }

    // ---- Script assets ----
    ScriptKind GetScriptKind(MonoScript& script) override;
    bool IsEditorScript(MonoScript& script) override;
    MonoClass* GetScriptClass(MonoScript& script) override;
    MonoScript* FindScriptByManagedClass(MonoClass& managedClass) override;
    MonoScript* FindScriptByClassName(const char* className) override;
    MonoScript* CreateScriptForManagedClass(MonoClass& managedClass) override;
    MonoClass* FindBehaviourClassByName(const char* className) override;

    // ---- Managed classes ----
    bool IsInterface(MonoClass& managedClass) override;
    bool IsGeneric(MonoClass& managedClass) override;
    const char* GetClassName(MonoClass& managedClass) override;
    const char* GetClassNamespace(MonoClass& managedClass) override;
    bool IsSubclassOf(MonoClass& managedClass, MonoClass& parent) override;
    bool IsNativeEngineClass(MonoClass& managedClass) override;
    MonoClass* GetManagedClassForClassID(ClassID classID) override;
    void GetRequiredComponentClasses(MonoClass& scriptClass, std::vector<MonoClass*>& outClasses) override;
    MonoClass* GetObjectClass(MonoObject& managed) override;

    // ---- Script behaviours ----
    MonoScript* GetBehaviourScript(MonoBehaviour& behaviour) override;
    void SetBehaviourScript(MonoBehaviour& behaviour, MonoScript* script) override;
    bool IsBehaviourBeingDestroyed(MonoBehaviour& behaviour) override;
    bool PrepareBehaviourUnload(MonoBehaviour& behaviour) override;
    void RebuildBehaviourManagedInstance(MonoBehaviour& behaviour) override;

    // ---- Managed runtime ----
    uint32_t NewPinnedHandle(MonoObject* object) override;
    uint32_t NewWeakHandle(MonoObject* object, bool trackResurrection) override;
    MonoObject* GetHandleTarget(uint32_t handle) override;
    void FreeHandle(uint32_t handle) override;
    MonoDomain* GetCurrentDomain() override;
    void AttachCurrentThread(MonoDomain* domain) override;
    void DetachCurrentThread() override;
    void CollectGarbage() override;
    bool DeferObjectDeletion(Object& object) override;

    // ---- Script calls from below ----
    void DestroyObjectFromScript(InstanceID instanceID, float delay) override;
    void SendAnimationEvent(Component& behaviour, AnimationEvent& event, AnimationState& state) override;

    // ---- GUI passes ----
    bool DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag, bool endWindows,
        int skinIndex) override;
    bool UsesGUILayout(const Behaviour& behaviour) override;
    // BeginGUI and BeginWindows for the in-game windows with the windows'
    // list; the behaviour given the end-windows flag ends them.
    bool DoWindows(const InputEvent& event) override;
    bool BeginTabControlSearch() override;
    bool EndTabControlSearch(int direction) override;
    void SetKeyboardControl(int controlID) override;
};

// The process's one Mono script host (the composition root installs it).
MonoScriptHost& GetMonoScriptHost();

} // namespace Velto
