#include "Runtime/Mono/MonoScriptHost.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptGUICalls.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace Velto {

MonoScriptHost& GetMonoScriptHost()
{
    static MonoScriptHost host;
    return host;
}

// ---- GUI passes ----

bool MonoScriptHost::DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag,
    bool endWindows, int skinIndex)
{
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

bool MonoScriptHost::BeginTabControlSearch()
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->beginTabControlSearch == nullptr)
        return false;
    InvokeStaticMethodLogged(common->beginTabControlSearch, nullptr);
    return true;
}

bool MonoScriptHost::EndTabControlSearch(int direction)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->endTabControlSearch == nullptr)
        return false;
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
