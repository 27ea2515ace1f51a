/*
 * Serves the engine's script-host requests from the embedded Mono runtime by passing each one to
 * the Mono manager, a script asset, a behaviour or the runtime's C API. Almost every method first
 * checks IsScriptRuntimeRunning. While the runtime is down it returns a neutral answer (null,
 * false, 0, the behaviour kind) or does nothing, so callers need no check of their own. The GUI
 * passes skip that check. DoGUI and UsesGUILayout act only on MonoBehaviour instances. The other
 * GUI passes need managed GUI methods from the common scripting classes, and return false or do
 * nothing when those are absent. The helpers in the anonymous namespace also guard against a
 * missing manager.
 */
#include "Runtime/Mono/MonoScriptHost.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptAnimationEvents.h"
#include "Runtime/Mono/ScriptBindingCalls.h"
#include "Runtime/Mono/ScriptGUICalls.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>
#include <string>
#include <vector>

namespace Velto {

namespace {

MonoScript* FindByManagedClass(MonoClass* klass)
{
    // Answers null instead of asking a manager that does not exist; the lookup itself belongs to
    // the manager.
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptByManagedClass(klass) : nullptr;
}

MonoScript* FindByClassName(const char* className)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
}

// The first behaviour class of the name in the script assemblies (after the
// engine's and the skipped one), in their order.
MonoClass* BehaviourClassByName(const char* className)
{
    const MonoManager* manager = GetMonoManager();
    // Without the managed MonoBehaviour base class there is nothing to test candidates against, so
    // no class is found.
    MonoClass* behaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    if (behaviour == nullptr)
        return nullptr;
    // The namespace is split off at the last dot. "Game.AI.Enemy" becomes namespace "Game.AI" and
    // name "Enemy"; "Enemy" becomes an empty namespace and "Enemy".
    const std::string name(className);
    const size_t dot = name.rfind('.');
    const std::string space = dot == std::string::npos ? "" : name.substr(0, dot);
    const std::string plain = dot == std::string::npos ? name : name.substr(dot + 1);
    // Assemblies up to and including kSkippedAssemblyIndex are never searched.
    for (int i = MonoManager::kSkippedAssemblyIndex + 1; i < manager->GetAssemblyCount(); ++i) {
        MonoImage* image = manager->GetAssemblyImage(i);
        MonoClass* klass = image != nullptr ? mono_class_from_name(image, space.c_str(), plain.c_str()) : nullptr;
        // The base class itself is rejected. The subclass test passes 0, so interfaces are not
        // checked. The first match in assembly order wins, and a class of the same name in a later
        // assembly is never returned.
        if (klass != nullptr && klass != behaviour && mono_class_is_subclass_of(klass, behaviour, 0) != 0)
            return klass;
    }
    return nullptr;
}

MonoClass* ManagedClassForClassID(ClassID classID)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetScriptingClassForClassID(classID) : nullptr;
}

// The types of the class's required-components query, in array order.
void RequiredComponentClasses(MonoClass* scriptClass, std::vector<MonoClass*>& outClasses)
{
    const MonoManager* manager = GetMonoManager();
    // Without the query method (for example, no common classes loaded), outClasses is left exactly
    // as it was.
    MonoMethod* query = manager != nullptr ? manager->GetCommonClasses().getRequiredComponents : nullptr;
    if (query == nullptr)
        return;
    // The class is wrapped in its System.Type reflection object, which is the one argument the
    // managed query takes.
    MonoObject* type = reinterpret_cast<MonoObject*>(
        mono_type_get_object(mono_domain_get(), mono_class_get_type(scriptClass)));
    MonoArray* types =
        reinterpret_cast<MonoArray*>(InvokeManagedMethodChecked(mono_method_get_class(query), nullptr, query, type, 0));
    if (types == nullptr)
        return;
    // Entries are appended after whatever outClasses already holds. Each array element is
    // converted by ManagedTypeToClass, in array order.
    for (uintptr_t i = 0; i < mono_array_length(types); ++i)
        outClasses.push_back(ManagedTypeToClass(mono_array_get(types, MonoObject*, i)));
}

// A generic type definition carries its arity in its name ("Pool`1"); an
// instance of one is a generic instance type.
bool IsGenericClass(MonoClass* klass)
{
    return std::strchr(mono_class_get_name(klass), '`') != nullptr ||
           mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

} // namespace

MonoScriptHost& GetMonoScriptHost()
{
    // A function-local static: it is built on the first call, initialised once even under
    // concurrent first calls, and the same object is returned every time.
    static MonoScriptHost host;
    return host;
}

// ---- Script assets ----

ScriptKind MonoScriptHost::GetScriptKind(MonoScript& script)
{
    // With the runtime down, every script reads as a behaviour script without its asset being
    // consulted.
    return IsScriptRuntimeRunning() ? script.GetScriptKind() : kScriptKindBehaviour;
}

bool MonoScriptHost::IsEditorScript(MonoScript& script)
{
    return IsScriptRuntimeRunning() && script.IsEditorScript();
}

MonoClass* MonoScriptHost::GetScriptClass(MonoScript& script)
{
    return IsScriptRuntimeRunning() ? script.GetClass() : nullptr;
}

MonoScript* MonoScriptHost::FindScriptByManagedClass(MonoClass& managedClass)
{
    return IsScriptRuntimeRunning() ? FindByManagedClass(&managedClass) : nullptr;
}

MonoScript* MonoScriptHost::FindScriptByClassName(const char* className)
{
    return IsScriptRuntimeRunning() ? FindByClassName(className) : nullptr;
}

MonoScript* MonoScriptHost::CreateScriptForManagedClass(MonoClass& managedClass)
{
    return IsScriptRuntimeRunning() ? CreateScriptForClass(&managedClass) : nullptr;
}

MonoClass* MonoScriptHost::FindBehaviourClassByName(const char* className)
{
    return IsScriptRuntimeRunning() ? BehaviourClassByName(className) : nullptr;
}

// ---- Managed classes ----

bool MonoScriptHost::IsInterface(MonoClass& managedClass)
{
    // The interface test reads the class's type-attribute flags rather than walking its members.
    return IsScriptRuntimeRunning() && (mono_class_get_flags(&managedClass) & MONO_TYPE_ATTR_INTERFACE) != 0;
}

bool MonoScriptHost::IsGeneric(MonoClass& managedClass)
{
    return IsScriptRuntimeRunning() && IsGenericClass(&managedClass);
}

const char* MonoScriptHost::GetClassName(MonoClass& managedClass)
{
    return IsScriptRuntimeRunning() ? mono_class_get_name(&managedClass) : nullptr;
}

const char* MonoScriptHost::GetClassNamespace(MonoClass& managedClass)
{
    return IsScriptRuntimeRunning() ? mono_class_get_namespace(&managedClass) : nullptr;
}

bool MonoScriptHost::IsSubclassOf(MonoClass& managedClass, MonoClass& parent)
{
    // The last argument 1 makes interfaces count, so a class implementing parent is a subclass
    // here. BehaviourClassByName passes 0 instead.
    return IsScriptRuntimeRunning() && mono_class_is_subclass_of(&managedClass, &parent, 1) != 0;
}

bool MonoScriptHost::IsNativeEngineClass(MonoClass& managedClass)
{
    return IsScriptRuntimeRunning() && IsEngineClassNotScript(&managedClass);
}

MonoClass* MonoScriptHost::GetManagedClassForClassID(ClassID classID)
{
    return IsScriptRuntimeRunning() ? ManagedClassForClassID(classID) : nullptr;
}

void MonoScriptHost::GetRequiredComponentClasses(MonoClass& scriptClass, std::vector<MonoClass*>& outClasses)
{
    if (IsScriptRuntimeRunning())
        RequiredComponentClasses(&scriptClass, outClasses);
}

MonoClass* MonoScriptHost::GetObjectClass(MonoObject& managed)
{
    return IsScriptRuntimeRunning() ? mono_object_get_class(&managed) : nullptr;
}

// ---- Script behaviours ----

MonoScript* MonoScriptHost::GetBehaviourScript(MonoBehaviour& behaviour)
{
    return IsScriptRuntimeRunning() ? behaviour.GetScript().Get() : nullptr;
}

void MonoScriptHost::SetBehaviourScript(MonoBehaviour& behaviour, MonoScript* script)
{
    if (IsScriptRuntimeRunning())
        behaviour.SetScript(PPtr<MonoScript>(script));
}

bool MonoScriptHost::IsBehaviourBeingDestroyed(MonoBehaviour& behaviour)
{
    return IsScriptRuntimeRunning() && behaviour.IsDestroying();
}

bool MonoScriptHost::PrepareBehaviourUnload(MonoBehaviour& behaviour)
{
    // With the runtime down there is no managed object to unload, so preparation reports success
    // (true); otherwise the behaviour decides.
    return !IsScriptRuntimeRunning() || behaviour.WillUnloadScriptObject();
}

void MonoScriptHost::RebuildBehaviourManagedInstance(MonoBehaviour& behaviour)
{
    if (IsScriptRuntimeRunning())
        behaviour.RebuildMonoInstance(nullptr);
}

// ---- Managed runtime ----

uint32_t MonoScriptHost::NewPinnedHandle(MonoObject* object)
{
    // The second argument 1 pins the object so the collector cannot move it. 0, returned while the
    // runtime is down, is the "no handle" value.
    return IsScriptRuntimeRunning() ? mono_gchandle_new(object, 1) : 0;
}

uint32_t MonoScriptHost::NewWeakHandle(MonoObject* object, bool trackResurrection)
{
    // trackResurrection maps onto the runtime's flag, 1 or 0.
    return IsScriptRuntimeRunning() ? mono_gchandle_new_weakref(object, trackResurrection ? 1 : 0) : 0;
}

MonoObject* MonoScriptHost::GetHandleTarget(uint32_t handle)
{
    // While the runtime is down every handle reads as null.
    return IsScriptRuntimeRunning() ? mono_gchandle_get_target(handle) : nullptr;
}

void MonoScriptHost::FreeHandle(uint32_t handle)
{
    if (IsScriptRuntimeRunning())
        mono_gchandle_free(handle);
}

MonoDomain* MonoScriptHost::GetCurrentDomain()
{
    return IsScriptRuntimeRunning() ? mono_domain_get() : nullptr;
}

void MonoScriptHost::AttachCurrentThread(MonoDomain* domain)
{
    if (IsScriptRuntimeRunning())
        AttachCurrentThreadToScriptRuntime(domain);
}

void MonoScriptHost::DetachCurrentThread()
{
    if (IsScriptRuntimeRunning())
        DetachCurrentThreadFromScriptRuntime();
}

void MonoScriptHost::CollectGarbage()
{
    // Collecting up to the oldest generation makes this a full collection.
    if (IsScriptRuntimeRunning())
        mono_gc_collect(mono_gc_max_generation());
}

bool MonoScriptHost::DeferObjectDeletion(Object& object)
{
    // Always false while the runtime is down; otherwise MonoBehaviour decides whether the deletion
    // waits.
    return IsScriptRuntimeRunning() && MonoBehaviour::DeferDeletionWhileScriptsRun(&object);
}

// ---- Script calls from below ----

void MonoScriptHost::DestroyObjectFromScript(InstanceID instanceID, float delay)
{
    if (IsScriptRuntimeRunning())
        GetScriptBindingCalls().DestroyObjectFromScript(instanceID, delay);
}

void MonoScriptHost::SendAnimationEvent(Component& behaviour, AnimationEvent& event, AnimationState& state)
{
    if (IsScriptRuntimeRunning())
        SendAnimationEventToScript(behaviour, event, state);
}

// ---- GUI passes ----

bool MonoScriptHost::DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag,
    bool endWindows, int skinIndex)
{
    // No running check here: a behaviour that is not a MonoBehaviour answers false without drawing
    // anything.
    MonoBehaviour* script = DynamicObjectCast<MonoBehaviour>(&behaviour);
    return script != nullptr && script->DoGUI(event, useLayout, layoutFlag, endWindows, skinIndex);
}

bool MonoScriptHost::UsesGUILayout(const Behaviour& behaviour)
{
    const MonoBehaviour* script = DynamicObjectCast<MonoBehaviour>(&behaviour);
    return script != nullptr && script->GetUseGUILayout();
}

bool MonoScriptHost::DoWindows(const InputEvent& event)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->beginGUI == nullptr)
        return false;
    // The window list is fetched before the event is checked, but a null managed event still
    // returns false with no managed call made.
    MonoObject* managedEvent = CreateManagedEvent(event);
    MonoObject* windows = GetInGameWindowsIDList();
    if (managedEvent == nullptr)
        return false;
    // The argument order matches the managed BeginGUI parameters: event, skin, instance ID, layout
    // flag, window list. Value types go by address and objects go directly.
    int32_t skinIndex = 0;
    int32_t instanceID = 0;
    ScriptingBool useLayout = 1;
    void* beginArguments[] = {managedEvent, &skinIndex, &instanceID, &useLayout, windows};
    InvokeStaticMethodLogged(common->beginGUI, beginArguments);
    // BeginWindows is optional; without it only BeginGUI runs, and the used-event test still
    // applies.
    if (common->beginWindows != nullptr) {
        int32_t skinMode = 0;
        int32_t editorWindow = 0;
        void* windowsArguments[] = {managedEvent, &skinMode, windows, &editorWindow};
        InvokeStaticMethodLogged(common->beginWindows, windowsArguments);
    }
    // True when, after the calls, the managed event's type reads as used, meaning something
    // consumed it.
    return GetManagedEventType(managedEvent) == kEventUsed;
}

bool MonoScriptHost::BeginTabControlSearch()
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->beginTabControlSearch == nullptr)
        return false;
    InvokeStaticMethodLogged(common->beginTabControlSearch, nullptr);
    // True means the managed method was called; an exception it throws is logged, not reported
    // here.
    return true;
}

bool MonoScriptHost::EndTabControlSearch(int direction)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->endTabControlSearch == nullptr)
        return false;
    // Copied into an int32_t so that the address handed to the runtime points at a four-byte value
    // matching the managed int parameter.
    int32_t value = direction;
    void* arguments[] = {&value};
    InvokeStaticMethodLogged(common->endTabControlSearch, arguments);
    return true;
}

void MonoScriptHost::SetKeyboardControl(int controlID)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->setKeyboardControl == nullptr)
        return;
    int32_t value = controlID;
    void* arguments[] = {&value};
    InvokeStaticMethodLogged(common->setKeyboardControl, arguments);
}

} // namespace Velto
