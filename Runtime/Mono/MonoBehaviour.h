#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>
#include <string>

namespace Velto {

class Coroutine;
class MonoScript;
struct InputEvent;
struct MonoBehaviourGUIState;
class RenderTexture;
struct MessageData;
struct ScriptMethodCache;

// The component that binds a game object to an instance of a compiled script
// class. It owns the binding to its managed instance (its managed twin),
// drives the script's lifecycle (Awake, OnEnable, Start, OnDisable,
// OnDestroy), joins the per-frame lists only for the per-frame methods its
// script defines, delivers engine messages and named calls, and owns the
// behaviour's coroutines. Without a game object it is the native side of a
// scriptable object. Main thread only.
//
// Every step that follows a script call tests IsManagedInstanceBound again: a
// script may destroy its own behaviour. A behaviour destroyed while script
// code runs is torn down at once (disable and destroy methods, component
// list, managed instance, lists) and freed when the outermost script call
// returns (ScriptCallScope).
//
// While registered, a behaviour whose script has OnRenderImage is an image
// filter of its game object's camera.
class MonoBehaviour : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    MonoBehaviour(AllocatorLabel label, ObjectCreationMode mode);

    // The class's post-init callback: registers HandleScriptMessage and
    // CanHandleScriptMessage as the generic script message handler of class 114.
    static void RegisterMessageHandler();

    // ---- Object and component operations ----
    // Mode bit 0 suppresses OnValidate; bits 2 and 3 (4, 8) run Awake at once,
    // other modes queue it at delay -1000 (before every Start of the frame).
    void ActivateAfterLoad(int loadMode) override;
    // Calls "Reset" while the world is not playing.
    void ResetToFitObject() override;
    // The game object's name, or the behaviour's own without one.
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptObject() const override { return true; }
    // Bit 1 for OnCollisionEnter or OnCollisionExit, bit 0 for
    // OnCollisionStay, bit 4 for OnWillRenderObject; 0 without an instance.
    int32_t GetCallbackInterest() override;
    // OnDisable (scriptable objects) and OnDestroy; a second call only logs.
    void PrepareDestroy() override;
    // Stops the coroutines (unless the game object survives a level load),
    // then leaves the lists.
    void Deactivate(DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // The phase's method through its unmanaged entry, once the behaviour has
    // started and while its instance, script methods and game object stay as
    // they are (each change invalidates the managers' shortcuts); none
    // otherwise.
    BehaviourDirectCall GetDirectCall(BehaviourPhase phase) const override;

    // ---- Script binding ----
    // Stores the script and rebinds: leaves the lists, rebuilds the managed
    // instance (adopting managedObject when given) and joins them again.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* managedObject = nullptr);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // Drops the instance, checks the script and binds managedObject or a new
    // instance whose constructor runs after it is bound.
    void RebuildMonoInstance(MonoObject* managedObject);
    void ReleaseMonoInstance();
    // The managed instance (pinned), or null.
    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    // An instance exists and still points back to this behaviour.
    bool IsManagedInstanceBound() const;
    MonoClass* GetClass() const { return m_Class; }
    ScriptKind GetScriptKind() const { return m_ScriptKind; }
    // The script's names; empty without a script.
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool IsDestroying() const { return m_IsDestroying; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    // ---- Calls into the script ----
    // Awake once, while the game object is active.
    void CallAwake();
    // Main then Start (either may be a coroutine), once; no activity test.
    void CallStart();
    // The method of a fixed index, while the game object is active.
    void CallCachedMethod(int index);
    // CallStart, then CallCachedMethod; nothing without an instance.
    void InvokeCachedScriptMethod(int index);
    // Any parameterless method on the instance; the result is ignored.
    void CallMethod(MonoMethod* method);
    // A parameterless instance method of exactly that name in the class or
    // its bases; false when there is none.
    bool CallMethodByName(const char* name);
    // The script's method of that name; null without an instance.
    MonoMethod* FindScriptMethod(const char* name) const;
    // Calls the method with the argument matched to its one parameter (or
    // none), starting a coroutine when it returns an enumerator.
    MonoObject* InvokeMethodOrCoroutine(MonoMethod* method, MonoObject* argument);
    // The GUI event manager's entry: OnGUI framed by the managed GUI pass
    // (BeginGUI with the behaviour's control-ID list, EndGUI or, after an
    // exception, EndGUIFromException). False without an instance or OnGUI;
    // otherwise whether the event was used.
    virtual bool DoGUI(const InputEvent& event, bool beginLayout, bool endLayout, bool isLast, int skinIndex);
    // The managed wrapper of the behaviour's control-ID list, made on first use
    // and made again (logged) when the old one lost its native list.
    MonoObject* GetGUIIDList();
    // The render manager's and the camera's entries.
    void RenderObject() override;
    void RenderImageFilter(RenderTexture* source, RenderTexture* destination);
    // The behaviour's index among its game object's components; -1 when none.
    int ImageFilterOrder() const;
    // The camera's record of this behaviour's OnRenderImage.
    ImageFilterRecord MakeImageFilterRecord();
    // Asked before an unreferenced scriptable object is unloaded: runs its
    // disable methods; true when it may go.
    bool WillUnloadScriptObject();
    // The script asset goes away: delayed calls cancelled, instance released.
    void ReleaseMonoInstanceForScriptUnload();

    // ---- Messages ----
    // The generic script message handler of class 114 and its test.
    static void HandleScriptMessage(Object* receiver, int32_t messageID, MessageData& data);
    static bool CanHandleScriptMessage(Object* receiver, int32_t messageID, MessageData& data);

    // ---- Coroutines ----
    // StartCoroutine of scripts: a managed Coroutine, or null when the
    // coroutine ended in its first step or could not start.
    MonoObject* StartCoroutineManaged(MonoObject* enumerator);
    // A method called by the engine returned this object: a coroutine when the
    // method is declared to return an enumerator. The record while it runs.
    Coroutine* StartCoroutineWithEnumerator(MonoMethod* method, MonoObject* enumerator);
    // Detaches every coroutine; their pending continuations are cancelled.
    void StopAllCoroutines();
    List<Coroutine>& GetCoroutines() { return m_Coroutines; }

    // The script's method of the common method table (ScriptMethodCache.h) or
    // of an engine message, or null.
    MonoMethod* GetCachedMethod(int index) const;
    bool HasCachedMethod(int index) const { return GetCachedMethod(index) != nullptr; }

    // The deletion hook the script host gives the object base: a behaviour
    // deleted while a script call runs is torn down now and freed later.
    static bool DeferDeletionWhileScriptsRun(Object* object);

protected:
    ~MonoBehaviour() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    static void CallAwakeDelayed(Object* object, void* userData);
    static void CallStartDelayed(Object* object, void* userData);

    // Runs the method on the instance, reporting an exception against the
    // instance; the result or null.
    MonoObject* InvokeOnInstance(MonoMethod* method, void** arguments);
    // CallCachedMethod for a caller that already holds a script-call scope.
    void CallCachedMethodInScope(int index);
    void HandleMessage(int32_t messageID, MessageData& data);
    bool DoGUIMethod(MonoMethod* method, const InputEvent& event, int skinIndex, bool beginLayout, bool endLayout,
                     bool isLast);
    void UnlinkListNodes();
    void TearDownForDeferredDeletion();

    PPtr<MonoScript> m_Script;              // "m_Script"
    std::string m_Name;                     // "m_Name": used without a game object
    MonoClass* m_Class = nullptr;
    const ScriptMethodCache* m_Methods = nullptr;   // the script's; not owned
    List<Coroutine> m_Coroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<Behaviour> m_RenderObjectNode;   // in the render manager's "OnRenderObject" list
    ListNode<Behaviour> m_GUINode;            // in the GUI event manager's OnGUI list
    std::unique_ptr<MonoBehaviourGUIState> m_GUIState;   // null until the first OnGUI pass
    ScriptKind m_ScriptKind = kScriptKindNotCompiled;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
    bool m_DeletionDeferred = false;
};

} // namespace Velto
