#include "Runtime/Mono/ScriptGUICalls.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/IDList.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <cstring>

namespace Velto {

namespace {

const CommonScriptingClasses* CommonClasses()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

bool DoBehaviourGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag, bool endWindows,
                    int skinIndex)
{
    MonoBehaviour* script = DynamicObjectCast<MonoBehaviour>(&behaviour);
    return script != nullptr && script->DoGUI(event, useLayout, layoutFlag, endWindows, skinIndex);
}

bool UsesGUILayout(const Behaviour& behaviour)
{
    const MonoBehaviour* script = DynamicObjectCast<MonoBehaviour>(&behaviour);
    return script != nullptr && script->GetUseGUILayout();
}

// BeginGUI and BeginWindows for the in-game windows with the windows' list;
// the behaviour given the end-windows flag ends them.
bool DoWindows(const InputEvent& event)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->beginGUI == nullptr)
        return false;
    MonoObject* managedEvent = CreateManagedEvent(event);
    MonoObject* windows = GetInGameWindowsIDList();
    if (managedEvent == nullptr)
        return false;
    int32_t skinIndex = 0;
    int32_t instanceID = 0;
    ScriptingBool useLayout = 1;
    void* beginArguments[] = {managedEvent, &skinIndex, &instanceID, &useLayout, windows};
    InvokeStaticMethodLogged(common->beginGUI, beginArguments);
    if (common->beginWindows != nullptr) {
        int32_t skinMode = 0;
        int32_t editorWindow = 0;
        void* windowsArguments[] = {managedEvent, &skinMode, windows, &editorWindow};
        InvokeStaticMethodLogged(common->beginWindows, windowsArguments);
    }
    return GetManagedEventType(managedEvent) == kEventUsed;
}

bool BeginTabControlSearch()
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->beginTabControlSearch == nullptr)
        return false;
    InvokeStaticMethodLogged(common->beginTabControlSearch, nullptr);
    return true;
}

bool EndTabControlSearch(int direction)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->endTabControlSearch == nullptr)
        return false;
    int32_t value = direction;
    void* arguments[] = {&value};
    InvokeStaticMethodLogged(common->endTabControlSearch, arguments);
    return true;
}

void SetKeyboardControl(int controlID)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->setKeyboardControl == nullptr)
        return;
    int32_t value = controlID;
    void* arguments[] = {&value};
    InvokeStaticMethodLogged(common->setKeyboardControl, arguments);
}

} // namespace

MonoObject* CreateManagedEvent(const InputEvent& event)
{
    const CommonScriptingClasses* common = CommonClasses();
    MonoObject* managedEvent = CreateManagedInstance(common != nullptr ? common->event : nullptr);
    if (managedEvent == nullptr)
        return nullptr;
    // Copied as bytes, never constructed in place: the managed object owns no
    // native memory, so its command name is left empty.
    InputEvent* record = GetManagedEventRecord(managedEvent);
    std::memcpy(static_cast<void*>(record), &event, sizeof(InputEvent));
    record->commandName = nullptr;
    return managedEvent;
}

InputEvent* GetManagedEventRecord(MonoObject* managedEvent)
{
    if (managedEvent == nullptr)
        return nullptr;
    return reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(managedEvent) + sizeof(ManagedObjectHeader));
}

int GetManagedEventType(MonoObject* managedEvent)
{
    const InputEvent* record = GetManagedEventRecord(managedEvent);
    return record != nullptr ? record->type : -1;
}

MonoObject* GetInGameWindowsIDList()
{
    const ScriptingGCHandle handle = GetGlobalGUIState().windowsIDListHandle;
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

void InstallScriptGUICalls()
{
    GUIScriptCalls calls;
    calls.doGUI = &DoBehaviourGUI;
    calls.usesGUILayout = &UsesGUILayout;
    calls.doWindows = &DoWindows;
    calls.beginTabControlSearch = &BeginTabControlSearch;
    calls.endTabControlSearch = &EndTabControlSearch;
    calls.setKeyboardControl = &SetKeyboardControl;
    SetGUIScriptCalls(calls);
}

} // namespace Velto
