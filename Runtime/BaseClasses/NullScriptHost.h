#pragma once
#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The script host of a player without scripts: scripts have no class, no
// class is an interface, abstract or generic, nothing requires anything, no
// script is found, behaviours have no script, no behaviour uses layout,
// nothing reports a used event, no managed method runs, no handle is made
// and nothing is destroyed from a script. Logs once, on its first call about
// scripts, that no script host is installed; the runtime's housekeeping that
// every engine does with or without scripts (deferring a deletion, attaching
// the loading thread, collecting garbage, handles) answers silently. Tests
// derive from it to answer a few calls themselves.
class NullScriptHost : public ScriptHost {
public:
    const char* GetName() const override { return "null script host"; }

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
    // True: a behaviour without a script host may be deleted.
    bool PrepareBehaviourUnload(MonoBehaviour& behaviour) override;
    void RebuildBehaviourManagedInstance(MonoBehaviour& behaviour) override;

    // ---- Managed runtime (silent) ----
    uint32_t NewPinnedHandle(MonoObject*) override { return 0; }
    uint32_t NewWeakHandle(MonoObject*, bool) override { return 0; }
    MonoObject* GetHandleTarget(uint32_t) override { return nullptr; }
    void FreeHandle(uint32_t) override {}
    MonoDomain* GetCurrentDomain() override { return nullptr; }
    void AttachCurrentThread(MonoDomain*) override {}
    void DetachCurrentThread() override {}
    void CollectGarbage() override {}
    bool DeferObjectDeletion(Object&) override { return false; }

    // ---- Script calls from below ----
    void DestroyObjectFromScript(InstanceID instanceID, float delay) override;
    void SendAnimationEvent(Component& behaviour, AnimationEvent& event, AnimationState& state) override;

    // ---- GUI passes ----
    bool DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag, bool endWindows,
        int skinIndex) override;
    bool UsesGUILayout(const Behaviour& behaviour) override;
    bool DoWindows(const InputEvent& event) override;
    bool BeginTabControlSearch() override;
    bool EndTabControlSearch(int direction) override;
    void SetKeyboardControl(int controlID) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
