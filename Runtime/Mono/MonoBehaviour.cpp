/*
 * Binds an engine behaviour to an instance of its managed script class and drives that script
 * through its lifecycle. Binding creates or adopts the managed instance and points at the script's
 * method cache. Registration with the managers queues Awake or Start as delayed calls, adds the
 * behaviour to the update, render, image-filter and GUI lists, and runs Awake before OnEnable.
 * Unregistration undoes this and calls OnDisable. Frame calls, messages, coroutines, OnGUI and
 * destruction reach the script through the cached method table, each inside a script-call scope
 * with exceptions logged against the instance ID. m_DidAwake and m_DidStart limit Awake and Start
 * to one call each.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ScriptingServices.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/IDList.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCallScope.h"
#include "Runtime/Mono/ScriptGUICalls.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptBindingCalls.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Velto {

// RegisterMessageHandler is passed as a class callback; it routes this class ID's script messages
// to HandleScriptMessage and CanHandleScriptMessage.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MonoBehaviour, ClassKind::Concrete, &MonoBehaviour::RegisterMessageHandler, nullptr)
VELTO_IMPLEMENT_TRANSFER(MonoBehaviour)

// The control-ID list of a behaviour's OnGUI and the handle of its managed
// wrapper; lives as long as the behaviour.
struct MonoBehaviourGUIState {
    // Wrapped for OnGUI by GetGUIIDList, which points the managed wrapper at this member.
    IDList idList;
    // 0 means no managed wrapper exists yet; GetGUIIDList creates one on demand.
    ScriptingGCHandle handle = 0;
};

namespace {

// Delays of the queued lifecycle calls: every Awake queued in a frame comes
// due before every Start queued in it.
constexpr float kAwakeDelay = -1000.0f;
// Any value above kAwakeDelay keeps the ordering; -1000 below -10 is what puts each Awake first.
constexpr float kStartDelay = -10.0f;
// The queue points at which a queued Awake or Start may come due.
constexpr int32_t kLifecycleCallModes = kRunAfterFixedStep | kRunAfterUpdate | kRunStartOfFrame;

// Calls a method's unmanaged entry on the instance; an exception is reported
// once against the context.
void CallThunkLogged(ScriptMethodThunk thunk, MonoObject* instance, int32_t contextInstanceID)
{
    // The thunk writes any thrown exception through this pointer instead of unwinding into native
    // code.
    MonoException* exception = nullptr;
    thunk(instance, &exception);
    if (exception != nullptr)
        LogManagedException(reinterpret_cast<MonoObject*>(exception), contextInstanceID);
}

// The update managers' shortcut (GetDirectCall): what InvokeCachedScriptMethod
// does for a started behaviour whose method has an unmanaged entry.
void InvokeThunkInScope(void* instance, void (*thunk)(), int32_t contextInstanceID)
{
    // A direct call bypasses InvokeCachedScriptMethod, so it opens the script-call scope itself.
    ScriptCallScope scope;
    CallThunkLogged(reinterpret_cast<ScriptMethodThunk>(thunk), static_cast<MonoObject*>(instance),
                    contextInstanceID);
}

int MethodIndexOfPhase(BehaviourPhase phase)
{
    // Any phase not listed, as well as kUpdate, maps to Update.
    switch (phase) {
    case BehaviourPhase::kFixedUpdate:
        return kMethodFixedUpdate;
    case BehaviourPhase::kLateUpdate:
        return kMethodLateUpdate;
    case BehaviourPhase::kUpdate:
        break;
    }
    return kMethodUpdate;
}

bool IsScriptableObjectKind(ScriptKind kind)
{
    // Both kinds are handled as script objects: they receive OnEnable and Awake even without an
    // active game object, and OnDisable at destruction and script unload.
    return kind == kScriptKindScriptableObject || kind == kScriptKindEditorScript;
}

bool IsPrimitiveTypeCode(int typeCode)
{
    // This relies on the runtime's type codes being contiguous from boolean through double,
    // covering char, the signed and unsigned integers and both floats.
    return typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8;
}

bool IsNumberTypeCode(int typeCode)
{
    // Only these three take part in conversion; other primitive mismatches fall back to managed
    // reflection.
    return typeCode == MONO_TYPE_I4 || typeCode == MONO_TYPE_R4 || typeCode == MONO_TYPE_R8;
}

// A number converted toward zero into an int; out-of-range values saturate
// and NaN gives 0, so no script value is undefined here.
int32_t TruncateToInt(double value)
{
    // For example, 3.9 gives 3, -3.9 gives -3, 1e10 gives 2147483647 and NaN gives 0.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// One argument converted between int, float and double for a parameter of
// another of these three types; the value lives in the converter.
struct NumberArgument {
    // The union is the struct's only member, so the struct's address is the value's address.
    // MatchScriptArgument returns &converted as the argument pointer on that basis.
    union {
        int32_t intValue;
        float floatValue;
        double doubleValue;
    };

    // False when the argument is not one of the three numbers.
    bool Convert(MonoObject* argument, int parameterTypeCode)
    {
        // The argument's own type code, read from its runtime class.
        const int argumentTypeCode = mono_type_get_type(mono_class_get_type(mono_object_get_class(argument)));
        // Points at the boxed payload, read below with the width its type code gives.
        const void* value = mono_object_unbox(argument);
        double number = 0.0;
        if (argumentTypeCode == MONO_TYPE_I4)
            number = *static_cast<const int32_t*>(value);
        else if (argumentTypeCode == MONO_TYPE_R4)
            number = *static_cast<const float*>(value);
        else if (argumentTypeCode == MONO_TYPE_R8)
            number = *static_cast<const double*>(value);
        else
            return false;
        // Any type code other than int or float stores a double; MatchScriptArgument only calls
        // this with one of the three number codes. For example, a float 2.7 for an int parameter
        // stores intValue 2.
        if (parameterTypeCode == MONO_TYPE_I4)
            intValue = TruncateToInt(number);
        else if (parameterTypeCode == MONO_TYPE_R4)
            floatValue = static_cast<float>(number);
        else
            doubleValue = number;
        return true;
    }
};

// The argument as the method's one parameter takes it; null when it does
// not fit and managed reflection must convert it.
void* MatchScriptArgument(MonoType* parameter, MonoObject* argument, NumberArgument& converted)
{
    // Returns what a runtime invoke takes for one parameter: value types as a pointer to their
    // data, references as the object itself.
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    const int typeCode = mono_type_get_type(parameter);
    if (IsPrimitiveTypeCode(typeCode)) {
        // An exact primitive class match passes the boxed payload with no copy.
        if (argumentClass == parameterClass)
            return mono_object_unbox(argument);
        // A mismatched number is converted into the caller's converter, which must outlive the
        // invoke.
        if (IsNumberTypeCode(typeCode) && mono_class_is_valuetype(argumentClass) &&
            converted.Convert(argument, typeCode))
            return &converted;
        return nullptr;
    }
    // An object parameter accepts any argument as-is.
    if (typeCode == MONO_TYPE_OBJECT)
        return argument;
    // A string parameter accepts only a string argument; anything else goes through reflection.
    if (typeCode == MONO_TYPE_STRING)
        return argumentClass == mono_get_string_class() ? argument : nullptr;
    // A struct parameter needs the identical class; no conversion is attempted here.
    if (mono_class_is_valuetype(parameterClass))
        return argumentClass == parameterClass ? mono_object_unbox(argument) : nullptr;
    // The interface check is off, so an interface-typed parameter never matches here and falls
    // back to reflection.
    return mono_class_is_subclass_of(argumentClass, parameterClass, 0) ? argument : nullptr;
}

MonoType* FirstParameterType(MonoMethod* method)
{
    // A null iterator starts at the first parameter. Callers use this only after finding at least
    // one parameter.
    void* iterator = nullptr;
    return mono_signature_get_params(mono_method_signature(method), &iterator);
}

} // namespace

// Each list node is tied to this behaviour so the managers' lists can reach it from the node.
MonoBehaviour::MonoBehaviour(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_RenderObjectNode(this),
      m_GUINode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    {
        // The instance is released and coroutines stopped under the registry lock; the list nodes
        // are unlinked after it is released.
        ObjectRegistryAutoLock lock;
        ReleaseMonoInstance();
        StopAllCoroutines();
    }
    UnlinkListNodes();
}

void MonoBehaviour::RegisterMessageHandler()
{
    // Script messages for this class go through these two static functions, which forward to the
    // receiving behaviour.
    RegisterScriptMessageHandler(kClassID, &MonoBehaviour::HandleScriptMessage, &MonoBehaviour::CanHandleScriptMessage);
}

// The fixed part (the behaviour's fields, the script and the name), then the
// script's own fields when a managed instance exists. Reading binds the script
// first: a new instance's constructor runs on the reading thread before any
// field is read into it, so stored values win over the fields' initialisers
// and fields missing from the data keep them.
template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    // The base fields come first; the script reference follows in the same stream.
    Super::Transfer(transfer);
    // Flags passed with the script reference in all three branches.
    constexpr TransferMetaFlags kScriptFlags = 0x22;
    if constexpr (TransferFunction::kIsReading) {
        // Read into a local rather than m_Script, because SetScript returns early when the ID
        // equals m_Script's and would then skip the rebuild.
        PPtr<MonoScript> script;
        transfer.Transfer(script, "m_Script", kScriptFlags);
        transfer.Transfer(m_Name, "m_Name", kMetaFlagMarked);
        transfer.Align();
        // Binds and constructs the instance, so the script fields read below land in the new
        // object.
        SetScript(script);
    } else if constexpr (TransferFunction::kIsRemapping) {
        // Remapped through a copy; the new reference is applied, with a rebuild, only when the
        // remap writes back.
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script", kScriptFlags);
        if (transfer.IsWriteBack())
            SetScript(script);
    } else {
        transfer.Transfer(m_Script, "m_Script", kScriptFlags);
        transfer.Transfer(m_Name, "m_Name", kMetaFlagMarked);
        transfer.Align();
    }
    // Script fields are transferred only when an instance and a class are bound; otherwise only
    // the fixed part is.
    ScriptTransferContext context;
    if (MakeScriptTransferContext(GetInstance(), m_Class, context))
        TransferScriptFields(context, transfer);
}

// ---- Script binding ----

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* managedObject)
{
    // The same script ID leaves the instance untouched. While playing, a missing script (ID 0) is
    // only warned about.
    if (script.GetInstanceID() == m_Script.GetInstanceID()) {
        if (IsWorldPlaying() && script.GetInstanceID() == 0)
            VELTO_WARNING_OBJECT(GetInstanceID(), "The referenced script on this Behaviour is missing!");
        return;
    }
    ScriptCallScope scope;
    m_Script = script;
    // Unregistered before the rebuild so OnDisable runs on the old instance; re-registered after
    // so the new script's methods decide which lists it joins.
    if (IsAddedToManager())
        UnregisterFromManagers();
    RebuildMonoInstance(managedObject);
    if (IsAddedToManager())
        RegisterWithManagers();
}

void MonoBehaviour::RebuildMonoInstance(MonoObject* managedObject)
{
    ReleaseMonoInstance();
    // Resolved through the thread-safe lookup, since the rebuild can run on the reading thread
    // during Transfer.
    MonoScript* script = DynamicObjectCast<MonoScript>(ResolveInstanceIDThreadSafe(m_Script.GetInstanceID()));
    const ScriptKind kind = script != nullptr ? script->GetScriptKind() : kScriptKindNotCompiled;
    // Warnings appear only while the world is playing; in edit mode a bad script is silent.
    if (IsWorldPlaying()) {
        const InstanceID context = GetInstanceID();
        if (script == nullptr)
            VELTO_WARNING_OBJECT(context, "The referenced script on this Behaviour is missing!");
        else if (kind == kScriptKindMissingClass)
            VELTO_WARNING_OBJECT(context, "The class defined in script file named '%s' does not match the file name!",
                                 script->GetName());
        else if (kind == kScriptKindOtherClass)
            VELTO_WARNING_OBJECT(context, "The class defined in the script is not derived from MonoBehaviour or "
                                          "ScriptableObject!");
        else if (kind == kScriptKindAbstract)
            VELTO_WARNING_OBJECT(context, "The class in script file named '%s' is abstract. Change script to be not "
                                          "abstract!",
                                 script->GetScriptClassName().c_str());
        else if (kind == kScriptKindNotCompiled)
            VELTO_WARNING_OBJECT(context, "The class in script file named '%s' is not yet initialized!",
                                 script->GetScriptClassName().c_str());
    }
    // The kind is kept even when no instance is created, so later checks see why.
    m_ScriptKind = kind;
    MonoClass* klass = script != nullptr ? script->GetClass() : nullptr;
    // Only behaviours, script objects and editor scripts get an instance; for the other kinds
    // m_Class and m_Methods stay null.
    if (klass == nullptr ||
        (kind != kScriptKindBehaviour && kind != kScriptKindScriptableObject && kind != kScriptKindEditorScript))
        return;

    m_Class = klass;
    // Points at the script's cache, so the table changes whenever the script rebuilds it.
    m_Methods = &script->GetMethodCache();
    // A supplied managed object is adopted as-is and its constructor is not run again.
    if (managedObject != nullptr) {
        BindManagedTwin(managedObject, this);
        return;
    }
    // Bound first: the constructor may already reach the engine through the
    // instance. An exception is reported and the instance stays.
    MonoObject* instance = CreateManagedInstance(klass);
    // When creation fails, the behaviour stays with a class and methods but no instance.
    if (instance == nullptr)
        return;
    BindManagedTwin(instance, this);
    // The constructor runs only after binding, through the bound instance.
    InvokeDefaultConstructorLogged(GetInstance());
}

void MonoBehaviour::ReleaseMonoInstance()
{
    ObjectRegistryAutoLock lock;
    // Direct calls are invalidated first, so no update manager keeps calling a thunk on the
    // instance being released.
    InvalidateBehaviourDirectCalls();
    // Zeroing the managed object's instance ID detaches it from this behaviour on the managed
    // side.
    if (MonoObject* instance = GetScriptingHandleTarget(GetScriptingObjectHandle()))
        reinterpret_cast<ManagedEngineObject*>(instance)->instanceID = 0;
    if (GetScriptingObjectHandle() != 0 || GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    // The list's wrapper loses its native list: later use raises the
    // destroyed-state exceptions.
    if (m_GUIState != nullptr && m_GUIState->handle != 0)
        ReleaseManagedWrapper(m_GUIState->handle);
    // Cleared together, so every cached-method lookup then finds nothing.
    m_Class = nullptr;
    m_Methods = nullptr;
    m_ScriptKind = kScriptKindNotCompiled;
}

bool MonoBehaviour::IsManagedInstanceBound() const
{
    // Both the instance and its link back to native must exist; after each script call callers
    // re-check this, since the call may have released it.
    const MonoObject* instance = GetInstance();
    return instance != nullptr && reinterpret_cast<const ManagedEngineObject*>(instance)->nativeObject != nullptr;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    const MonoScript* script = m_Script.Get();
    return script != nullptr ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    const MonoScript* script = m_Script.Get();
    return script != nullptr ? script->GetScriptFullClassName() : std::string();
}

MonoMethod* MonoBehaviour::GetCachedMethod(int index) const
{
    // Null when no script is bound or the index has no method.
    return m_Methods != nullptr ? m_Methods->GetMethod(index) : nullptr;
}

// ---- Activation ----

void MonoBehaviour::ActivateAfterLoad(int loadMode)
{
    // One scope covers the refresh, the base activation and any Awake, OnEnable or OnValidate
    // below.
    ScriptCallScope scope;
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshComponentFlags();
    Super::ActivateAfterLoad(loadMode);

    // Only the first activation of a bound instance can trigger Awake.
    if (IsManagedInstanceBound() && !m_DidAwake) {
        if (IsGameObjectActive()) {
            // Instantiated objects, and those attached to an already active game object, wake now;
            // loaded ones queue Awake to run before any Start queued in the same frame.
            if ((loadMode & (kActivateInstantiated | kActivateAttachedToActiveGameObject)) != 0)
                CallAwake();
            else if (DelayedCallManager* manager = GetDelayedCallManager())
                manager->QueueDelayedCall(&CallAwakeDelayed, GetInstanceID(), kAwakeDelay, nullptr, 0.0f, nullptr,
                                          kLifecycleCallModes);
        } else if (IsScriptableObjectKind(m_ScriptKind)) {
            m_DidAwake = true;
            CallMethod(GetCachedMethod(kMethodOnEnable));
            if (IsManagedInstanceBound())
                CallMethod(GetCachedMethod(kMethodAwake));
        }
    }
    // OnValidate runs when bit 0 of loadMode is clear; a behaviour also needs a game object, while
    // script objects need none.
    if ((loadMode & 1) == 0 && IsManagedInstanceBound() && HasCachedMethod(kMethodOnValidate) &&
        (m_ScriptKind != kScriptKindBehaviour || GetGameObjectPtr() != nullptr))
        CallMethod(GetCachedMethod(kMethodOnValidate));
}

void MonoBehaviour::RegisterWithManagers()
{
    // Without an instance nothing is queued or listed, not even Start.
    if (GetInstance() == nullptr)
        return;
    ScriptCallScope scope;
    const MonoScript* script = m_Script.Get();
    const int32_t executionOrder = script != nullptr ? script->GetExecutionOrder() : 0;
    // Start is queued before the bound check, so a queued Start can reach a partly bound
    // behaviour; CallStart looks its methods up again when it runs.
    if (HasCachedMethod(kMethodCoroutineStart) || HasCachedMethod(kMethodCoroutineMain)) {
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->QueueDelayedCall(&CallStartDelayed, GetInstanceID(), kStartDelay, nullptr, 0.0f, nullptr,
                                      kLifecycleCallModes);
    }
    if (!IsManagedInstanceBound())
        return;
    // Each list is ordered by the script's execution order; 0 when the script cannot be resolved.
    if (HasCachedMethod(kMethodUpdate))
        AddToBehaviourList(GetBehaviourManager(), m_UpdateNode, executionOrder);
    if (HasCachedMethod(kMethodFixedUpdate))
        AddToBehaviourList(GetFixedBehaviourManager(), m_FixedUpdateNode, executionOrder);
    if (HasCachedMethod(kMethodLateUpdate))
        AddToBehaviourList(GetLateBehaviourManager(), m_LateUpdateNode, executionOrder);
    if (HasCachedMethod(kMethodOnRenderObject)) {
        if (RenderManager* manager = GetRenderManager())
            manager->GetOnRenderObjectList().PushBack(m_RenderObjectNode);
    }

    // Awake is forced here only when OnEnable exists, so OnEnable never runs before Awake.
    if (HasCachedMethod(kMethodOnEnable)) {
        CallAwake();
        // An Awake that disabled or destroyed the behaviour ends here.
        if (!IsManagedInstanceBound() || !GetEnabled())
            return;
        // Image filter and GUI registration below still run after OnEnable.
        CallCachedMethod(kMethodOnEnable);
    }
    // Requires a camera on the same game object; otherwise OnRenderImage is never called.
    if (HasCachedMethod(kMethodOnRenderImage)) {
        if (Camera* camera = QueryComponent<Camera>())
            camera->GetImageFilters().AddImageFilter(MakeImageFilterRecord());
    }
    if (HasCachedMethod(kMethodOnGUI)) {
        if (GUIEventManager* manager = GetGUIEventManager())
            manager->AddGUIBehaviour(m_GUINode);
    }
}

void MonoBehaviour::UnregisterFromManagers()
{
    // Unlinked first, so no frame call reaches the behaviour during its OnDisable.
    UnlinkListNodes();
    // Filter removal needs a game object to find the camera; a detached behaviour skips it.
    if (GetGameObjectPtr() != nullptr) {
        if (Camera* camera = QueryComponent<Camera>())
            camera->GetImageFilters().RemoveImageFilter(MakeImageFilterRecord());
    }
    if (GetInstance() == nullptr)
        return;
    ScriptCallScope scope;
    // OnDisable needs a prior Awake, and binding is re-checked after each call because the script
    // may have released itself.
    if (IsManagedInstanceBound() && m_DidAwake)
        CallMethod(GetCachedMethod(kMethodOnDisable));
    if (IsManagedInstanceBound() && m_DidAwake)
        CallMethod(GetCachedMethod(kMethodOnDisableINTERNAL));
    // A Start still queued is cancelled, so disabling before the first frame means Start never
    // runs.
    if (IsManagedInstanceBound() && (HasCachedMethod(kMethodCoroutineStart) || HasCachedMethod(kMethodCoroutineMain))) {
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->CancelDelayedCallsOfObjectAndCallback(GetInstanceID(), &CallStartDelayed, nullptr, nullptr);
    }
}

void MonoBehaviour::UnlinkListNodes()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_RenderObjectNode.Unlink();
    m_GUINode.Unlink();
}

void MonoBehaviour::Deactivate(DeactivateOperation operation)
{
    // Coroutines survive a level unload and stop for any other deactivation.
    if (operation != kLevelUnload)
        StopAllCoroutines();
    Super::Deactivate(operation);
}

// ---- GUI ----

bool MonoBehaviour::DoGUI(const InputEvent& event, bool beginLayout, bool endLayout, bool isLast, int skinIndex)
{
    if (!IsManagedInstanceBound() || !HasCachedMethod(kMethodOnGUI))
        return false;
    ScriptCallScope scope;
    // A behaviour whose first event is OnGUI runs Start before it.
    CallStart();
    return DoGUIMethod(GetCachedMethod(kMethodOnGUI), event, skinIndex, beginLayout, endLayout, isLast);
}

bool MonoBehaviour::DoGUIMethod(MonoMethod* method, const InputEvent& event, int skinIndex, bool beginLayout,
                                bool endLayout, bool isLast)
{
    if (method == nullptr)
        return false;
    // OnGUI must take no parameters; one that does is reported and skipped.
    if (mono_signature_get_param_count(mono_method_signature(method)) != 0) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Trying to call input method with no parameters but method requires "
                                            "parameters");
        return false;
    }
    const MonoManager* manager = GetMonoManager();
    if (!IsManagedInstanceBound() || manager == nullptr)
        return false;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    // The ID list wrapper is passed to both the begin and end calls.
    MonoObject* idList = GetGUIIDList();
    MonoObject* managedEvent = CreateManagedEvent(event);
    if (managedEvent == nullptr || common.beginGUI == nullptr || common.endGUI == nullptr)
        return false;
    int32_t skin = skinIndex;
    int32_t instanceID = GetInstanceID();
    ScriptingBool layout = beginLayout ? 1 : 0;
    // Begin arguments in order: event, skin index, instance ID, layout flag, ID list.
    void* beginArguments[] = {managedEvent, &skin, &instanceID, &layout, idList};
    InvokeStaticMethodLogged(common.beginGUI, beginArguments);

    MonoObject* exception = nullptr;
    // Invoked without logging so the exception can first go to EndGUIFromException.
    InvokeManagedMethod(method, GetInstance(), nullptr, &exception);
    if (exception == nullptr) {
        ScriptingBool endLayoutFlag = endLayout ? 1 : 0;
        ScriptingBool endWindows = isLast ? 1 : 0;
        void* endArguments[] = {&endLayoutFlag, &endWindows, idList};
        InvokeStaticMethodLogged(common.endGUI, endArguments);
    } else {
        // Looked up on the class that declares beginGUI.
        MonoMethod* fromException =
            FindMethodByName(mono_method_get_class(common.beginGUI), "EndGUIFromException", true);
        void* exceptionArguments[] = {exception};
        MonoObject* quiet =
            fromException != nullptr ? InvokeStaticMethodLogged(fromException, exceptionArguments) : nullptr;
        // A boxed true from EndGUIFromException keeps the exception quiet and lets the used-event
        // check run; anything else, including no handler, logs it and returns false.
        if (!IsBoxedTrue(quiet)) {
            LogManagedException(exception, instanceID);
            return false;
        }
    }
    // True when the script marked the event as used.
    return GetManagedEventType(managedEvent) == kEventUsed;
}

MonoObject* MonoBehaviour::GetGUIIDList()
{
    // Created on first OnGUI and kept until the behaviour dies, so the wrapper's native pointer
    // stays valid.
    if (m_GUIState == nullptr)
        m_GUIState = std::make_unique<MonoBehaviourGUIState>();
    ScriptingGCHandle& handle = m_GUIState->handle;
    // A living wrapper that still has its native record is reused; a collected or detached one is
    // released, logged and recreated.
    if (handle != 0) {
        MonoObject* wrapper = mono_gchandle_get_target(handle);
        if (wrapper != nullptr && reinterpret_cast<ManagedWrapper*>(wrapper)->nativeRecord != nullptr)
            return wrapper;
        ReleaseManagedWrapper(handle);
        if (PPtrToObject(GetInstanceID()) != this)
            VELTO_ERROR("dynamic_instanceID_cast<MonoBehaviour*> (GetInstanceID()) != this");
        VELTO_ERROR_OBJECT(GetInstanceID(), "GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(),
                           GetScriptClassName().c_str());
    }
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    // The wrapper points at the idList member, not a copy; 0 from creation yields null.
    handle = CreateManagedObjectWithNativePointer(&m_GUIState->idList, manager->GetCommonClasses().idList);
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

// ---- Destruction ----

void MonoBehaviour::PrepareDestroy()
{
    // A second destroy on a behaviour already being destroyed is logged and ignored.
    if (m_IsDestroying) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "DestroyImmediate should not be called on the same game object when "
                                            "destroying a MonoBehaviour");
        return;
    }
    m_IsDestroying = true;
    // A behaviour that never woke gets no OnDisable or OnDestroy.
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    ScriptCallScope scope;
    // Script objects get their OnDisable here; behaviours go straight to OnDestroy.
    if (IsScriptableObjectKind(m_ScriptKind)) {
        CallMethod(GetCachedMethod(kMethodOnDisable));
        if (IsManagedInstanceBound())
            CallMethod(GetCachedMethod(kMethodOnDisableINTERNAL));
    }
    if (IsManagedInstanceBound())
        CallMethod(GetCachedMethod(kMethodOnDestroy));
}

bool MonoBehaviour::WillUnloadScriptObject()
{
    // With nothing bound the object counts as unloadable at once.
    if (GetInstance() == nullptr || m_Script.Get() == nullptr)
        return true;
    ScriptCallScope scope;
    if (IsScriptableObjectKind(m_ScriptKind)) {
        CallMethod(GetCachedMethod(kMethodOnDisable));
        if (IsManagedInstanceBound())
            CallMethod(GetCachedMethod(kMethodOnDisableINTERNAL));
    }
    // False when an OnDisable released the instance.
    return IsManagedInstanceBound();
}

void MonoBehaviour::ReleaseMonoInstanceForScriptUnload()
{
    if (GetInstance() == nullptr)
        return;
    // Every queued call for this object is cancelled, so a pending Awake or Start cannot run on
    // the released instance.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelDelayedCallsOfObject(GetInstanceID());
    ReleaseMonoInstance();
}

bool MonoBehaviour::DeferDeletionWhileScriptsRun(Object* object)
{
    // Deferral applies only on the main thread while a script call is running; otherwise the
    // caller deletes the object normally.
    if (!CurrentThreadIsMainThread() || !IsInsideScriptCall())
        return false;
    MonoBehaviour* behaviour = DynamicObjectCast<MonoBehaviour>(object);
    // Non-behaviours and behaviours already deferred return false and stay with the caller.
    if (behaviour == nullptr || behaviour->m_DeletionDeferred)
        return false;
    behaviour->TearDownForDeferredDeletion();
    // The memory is freed once the running script calls return.
    FreeObjectWhenScriptCallsReturn(behaviour);
    return true;
}

// Everything the destructor does that others can observe, now: no lookup finds
// the behaviour, its managed instance is released, its coroutines stop and it
// is in no list and on no game object. Only the memory stays.
void MonoBehaviour::TearDownForDeferredDeletion()
{
    ObjectRegistryAutoLock lock;
    // Flagged first, so a re-entrant deletion request returns false.
    m_DeletionDeferred = true;
    // Removed from the registry before release, so no lookup reaches it while its instance goes
    // away.
    RemoveObjectFromRegistry(this);
    ReleaseMonoInstance();
    StopAllCoroutines();
    UnlinkListNodes();
    SetGameObjectInternal(nullptr);
}

// ---- Calls into the script ----

MonoObject* MonoBehaviour::InvokeOnInstance(MonoMethod* method, void** arguments)
{
    // The context is read before the call, which may release the instance.
    return InvokeManagedMethodLogged(method, GetInstance(), arguments, GetInstanceID());
}

void MonoBehaviour::CallAwake()
{
    // Skipped on an inactive game object; m_DidAwake then stays false so a later activation can
    // still wake it.
    if (m_DidAwake || GetInstance() == nullptr || !IsGameObjectActive())
        return;
    // Set before the call, so an Awake that re-enters activation does not run again.
    m_DidAwake = true;
    CallCachedMethod(kMethodAwake);
}

void MonoBehaviour::CallAwakeDelayed(Object* object, void*)
{
    // The delayed-call manager passes back the object the call was queued for.
    static_cast<MonoBehaviour*>(object)->CallAwake();
}

void MonoBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    // Set before the calls, so a Start that re-enters an update path does not start again.
    m_DidStart = true;
    ScriptCallScope scope;
    if (MonoMethod* main = GetCachedMethod(kMethodCoroutineMain))
        InvokeMethodOrCoroutine(main, nullptr);
    // Main may have released the instance and with it the method table.
    if (MonoMethod* start = GetCachedMethod(kMethodCoroutineStart))
        InvokeMethodOrCoroutine(start, nullptr);
}

void MonoBehaviour::CallStartDelayed(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallStart();
}

void MonoBehaviour::CallCachedMethod(int index)
{
    ScriptCallScope scope;
    CallCachedMethodInScope(index);
}

// The per-frame path: the caller holds a script-call scope. A method that
// takes no parameters and returns nothing goes through its unmanaged entry,
// anything else through the runtime's invoke; either way an exception is
// reported once against the behaviour.
void MonoBehaviour::CallCachedMethodInScope(int index)
{
    // Taken once; the thunk and the method come from the same table.
    const ScriptMethodCache* methods = m_Methods;
    if (methods == nullptr)
        return;
    MonoMethod* method = methods->GetMethod(index);
    // Nothing runs while the game object is inactive.
    if (method == nullptr || !IsGameObjectActive())
        return;
    MonoObject* instance = GetInstance();
    // Without an instance there is no thunk, so the runtime's invoke is used.
    ScriptMethodThunk thunk = instance != nullptr ? methods->GetThunk(index) : nullptr;
    if (thunk == nullptr) {
        InvokeOnInstance(method, nullptr);
        return;
    }
    // The context is read before the call, which may release the instance.
    CallThunkLogged(thunk, instance, GetInstanceID());
}

void MonoBehaviour::InvokeCachedScriptMethod(int index)
{
    if (GetInstance() == nullptr)
        return;
    ScriptCallScope scope;
    // The first Update, FixedUpdate or LateUpdate runs Start before it.
    if (!m_DidStart)
        CallStart();
    CallCachedMethodInScope(index);
}

void MonoBehaviour::Update()
{
    InvokeCachedScriptMethod(kMethodUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    InvokeCachedScriptMethod(kMethodFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    InvokeCachedScriptMethod(kMethodLateUpdate);
}

BehaviourDirectCall MonoBehaviour::GetDirectCall(BehaviourPhase phase) const
{
    MonoObject* const instance = GetInstance();
    // A behaviour that has not started gives no shortcut, so its first frame call goes through
    // InvokeCachedScriptMethod and runs Start.
    if (instance == nullptr || !m_DidStart || m_Methods == nullptr || !IsGameObjectActive())
        return {};
    const int index = MethodIndexOfPhase(phase);
    if (m_Methods->GetMethod(index) == nullptr)
        return {};
    const ScriptMethodThunk thunk = m_Methods->GetThunk(index);
    if (thunk == nullptr)
        return {};
    // Captures the instance pointer and the ID; ReleaseMonoInstance invalidates such records
    // before the instance goes.
    return {&InvokeThunkInScope, instance, reinterpret_cast<void (*)()>(thunk), GetInstanceID()};
}

void MonoBehaviour::CallMethod(MonoMethod* method)
{
    if (method == nullptr || GetInstance() == nullptr)
        return;
    ScriptCallScope scope;
    InvokeOnInstance(method, nullptr);
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    if (GetInstance() == nullptr || name == nullptr)
        return false;
    // Searched on the class, not the method cache, so names like Reset that the cache may lack are
    // found.
    MonoMethod* method = FindParameterlessInstanceMethod(m_Class, name);
    if (method == nullptr)
        return false;
    CallMethod(method);
    return true;
}

MonoMethod* MonoBehaviour::FindScriptMethod(const char* name) const
{
    if (GetInstance() == nullptr || m_Methods == nullptr || name == nullptr)
        return nullptr;
    // Only the script's cached methods are searched.
    return m_Methods->FindMethod(name);
}

MonoObject* MonoBehaviour::InvokeMethodOrCoroutine(MonoMethod* method, MonoObject* argument)
{
    if (method == nullptr || GetInstance() == nullptr)
        return nullptr;
    ScriptCallScope scope;
    // Zero parameters ignore any argument. One parameter needs a non-null argument. Any other
    // count is logged and returns null.
    const int parameterCount = GetMethodParameterCount(method);
    MonoObject* result = nullptr;
    MonoObject* exception = nullptr;
    const InstanceID context = GetInstanceID();
    if (parameterCount == 0) {
        result = InvokeManagedMethod(method, GetInstance(), nullptr, &exception);
    } else if (parameterCount == 1 && argument != nullptr) {
        // A float 2.5 for an int parameter matches through conversion as 2. A value that cannot be
        // matched goes to managed reflection.
        NumberArgument converted;
        if (void* matched = MatchScriptArgument(FirstParameterType(method), argument, converted)) {
            void* arguments[] = {matched};
            result = InvokeManagedMethod(method, GetInstance(), arguments, &exception);
        } else {
            result = InvokeWithManagedConversion(m_Class, GetInstance(), method, argument, false, &exception);
        }
    } else {
        LogArgumentCountMismatch(mono_method_get_name(method), GetScriptClassName().c_str(), argument != nullptr,
                                 parameterCount);
        return nullptr;
    }
    if (exception != nullptr) {
        LogManagedException(exception, context);
        return nullptr;
    }
    // A non-null result goes to the coroutine starter together with the method, provided the
    // instance survived the call.
    if (result != nullptr && GetInstance() != nullptr)
        StartCoroutineWithEnumerator(method, result);
    return result;
}

void MonoBehaviour::RenderObject()
{
    if (GetInstance() == nullptr)
        return;
    ScriptCallScope scope;
    // OnRenderObject can be the first call, so Start runs first.
    CallStart();
    CallCachedMethod(kMethodOnRenderObject);
}

void MonoBehaviour::RenderImageFilter(RenderTexture* source, RenderTexture* destination)
{
    if (GetInstance() == nullptr)
        return;
    ScriptCallScope scope;
    CallStart();
    // A Start that switched the effect off has taken it out of the camera's
    // filters: the picture still has to reach the destination.
    const GameObject* gameObject = GetGameObjectPtr();
    // A disabled behaviour or inactive game object blits straight through instead of calling the
    // script.
    if (!GetEnabled() || gameObject == nullptr || !gameObject->IsActive()) {
        ImageFilters::Blit(source, destination);
        return;
    }
    MonoMethod* method = GetCachedMethod(kMethodOnRenderImage);
    if (method == nullptr)
        return;
    // Both textures are passed as their managed twins.
    void* arguments[] = {GetManagedTwin(source), GetManagedTwin(destination)};
    InvokeOnInstance(method, arguments);
}

ImageFilterRecord MonoBehaviour::MakeImageFilterRecord()
{
    ImageFilterRecord record;
    // Captureless lambdas become plain function pointers; the behaviour travels as the context.
    record.context = this;
    record.apply = [](void* context, RenderTexture* source, RenderTexture* destination) {
        static_cast<MonoBehaviour*>(context)->RenderImageFilter(source, destination);
    };
    // The camera orders filters by component index; -1 when detached.
    record.order = [](void* context) -> int32_t { return static_cast<MonoBehaviour*>(context)->ImageFilterOrder(); };
    return record;
}

int MonoBehaviour::ImageFilterOrder() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetComponentIndex(this) : -1;
}

void MonoBehaviour::ResetToFitObject()
{
    // Reset is called only outside play and only when the script defines it without parameters.
    if (!IsWorldPlaying() && GetInstance() != nullptr)
        CallMethodByName("Reset");
}

const char* MonoBehaviour::GetName() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    // An attached behaviour reports and changes its game object's name; m_Name is used only when
    // detached.
    return gameObject != nullptr ? gameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// Returns a bit set. Enter or Exit sets 2, Stay sets 1 and OnWillRenderObject sets 16, so a script
// with Stay and OnWillRenderObject gives 17.
int32_t MonoBehaviour::GetCallbackInterest()
{
    if (GetInstance() == nullptr || m_Methods == nullptr)
        return 0;
    int32_t interest = 0;
    if (m_Methods->FindMethod("OnCollisionEnter") != nullptr || m_Methods->FindMethod("OnCollisionExit") != nullptr)
        interest |= 2;
    if (m_Methods->FindMethod("OnCollisionStay") != nullptr)
        interest |= 1;
    if (m_Methods->FindMethod("OnWillRenderObject") != nullptr)
        interest |= 16;
    return interest;
}

// ---- Messages ----

bool MonoBehaviour::CanHandleScriptMessage(Object* receiver, int32_t messageID, MessageData&)
{
    const MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    // Message methods sit in the cache after the common ones, at kCommonScriptMethodCount +
    // messageID.
    return behaviour->GetInstance() != nullptr &&
           behaviour->GetCachedMethod(kCommonScriptMethodCount + messageID) != nullptr;
}

void MonoBehaviour::HandleScriptMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    static_cast<MonoBehaviour*>(receiver)->HandleMessage(messageID, data);
}

void MonoBehaviour::HandleMessage(int32_t messageID, MessageData& data)
{
    MonoMethod* method = GetCachedMethod(kCommonScriptMethodCount + messageID);
    if (GetInstance() == nullptr || method == nullptr)
        return;
    const MessageHandler& handler = GetMessageHandler();
    // Messages flagged kDontSendToDisabled skip a disabled behaviour.
    if ((handler.GetMessageIdentifierByID(messageID).options & MessageIdentifier::kDontSendToDisabled) != 0 &&
        !GetEnabled())
        return;

    ScriptCallScope scope;
    const InstanceID context = GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    // A parameterless handler ignores the message data.
    if (GetMethodParameterCount(method) == 0) {
        result = InvokeManagedMethod(method, GetInstance(), nullptr, &exception);
    } else {
        MonoType* parameter = FirstParameterType(method);
        // Values are read from the low bytes of the word (int, bool, float bits).
        uint64_t value = data.data;
        void* argument = nullptr;
        // A primitive parameter or an int message gets a pointer to the 64-bit copy.
        if (IsPrimitiveTypeCode(mono_type_get_type(parameter)) || data.type == ClassIDs::MessageParameterInt) {
            argument = &value;
        } else if (data.type == ClassIDs::MessageParameterCollision) {
            const void* record = data.GetPointer<const void>();
            // A collision record is turned into a managed argument; a null record passes null.
            argument = record != nullptr ? GetScriptBindingCalls().BuildCollisionArgument(record) : nullptr;
        } else if (data.type == ClassIDs::MessageParameterControllerHit) {
            MonoObject* hit = data.GetPointer<MonoObject>();
            MonoClass* parameterClass = mono_class_from_mono_type(parameter);
            // A controller hit that is not an instance of the parameter's class is logged, and the
            // method is not called.
            if (hit != nullptr && mono_object_isinst(hit, parameterClass) == nullptr) {
                VELTO_ERROR_OBJECT(context, "%s couldn't be called because the expected parameter %s doesn't match %s.",
                                   mono_method_get_name(method), mono_class_get_name(mono_object_get_class(hit)),
                                   mono_class_get_name(parameterClass));
                return;
            }
            argument = hit;
        } else {
            // Any other data is taken as an engine object and passed as its managed twin.
            argument = GetManagedTwin(data.GetPointer<Object>());
        }
        void* arguments[] = {argument};
        result = InvokeManagedMethod(method, GetInstance(), arguments, &exception);
    }
    if (exception != nullptr) {
        LogManagedException(exception, context);
        return;
    }
    // As in InvokeMethodOrCoroutine, a returned value may start a coroutine if the instance
    // survived.
    if (result != nullptr && GetInstance() != nullptr)
        StartCoroutineWithEnumerator(method, result);
}

// ---- Coroutines ----

MonoObject* MonoBehaviour::StartCoroutineManaged(MonoObject* enumerator)
{
    ScriptCallScope scope;
    // The enumerator comes from script; the coroutine runs on this behaviour.
    return Coroutine::StartFromScript(*this, enumerator);
}

Coroutine* MonoBehaviour::StartCoroutineWithEnumerator(MonoMethod* method, MonoObject* enumerator)
{
    ScriptCallScope scope;
    return Coroutine::StartFromMethodResult(*this, method, enumerator);
}

void MonoBehaviour::StopAllCoroutines()
{
    // Called by the destructor, deferred teardown and every deactivation but a level unload.
    Coroutine::StopAll(*this);
}

} // namespace Velto
