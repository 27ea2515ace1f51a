/*
 * Calls a script's OnSerializeNetworkView through the behaviour's cached method. The native packer
 * is wrapped in a temporary managed BitStream and passed with a copy of the message info. The
 * wrapper is released right after the call, whether or not the call threw.
 */
#include "Runtime/Mono/ScriptNetworkSerialization.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCallScope.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace Velto {

bool HasSerializeNetworkView(const MonoBehaviour& behaviour)
{
    return behaviour.GetCachedMethod(kMethodOnSerializeNetworkView) != nullptr;
}

bool InvokeSerializeNetworkView(MonoBehaviour& behaviour, void* packer, const ManagedNetworkMessageInfo& info)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    MonoMethod* method = behaviour.GetCachedMethod(kMethodOnSerializeNetworkView);
    MonoManager* manager = GetMonoManager();
    MonoClass* streamClass = manager != nullptr ? manager->GetCommonClasses().bitStream : nullptr;
    // Every precondition is checked before any managed object is made, so a false return here
    // allocates nothing.
    if (gameObject == nullptr || !gameObject->IsActive() || behaviour.GetInstance() == nullptr || method == nullptr ||
        streamClass == nullptr)
        return false;
    ScriptCallScope scope;
    ScriptingGCHandle handle = 0;
    MonoObject* stream = GetOrCreateManagedWrapper(handle, streamClass, packer);
    if (stream == nullptr)
        return false;
    // Copied because the invoke takes its value arguments through non-const pointers.
    ManagedNetworkMessageInfo argumentInfo = info;
    void* arguments[] = {stream, &argumentInfo};
    MonoObject* exception = nullptr;
    InvokeManagedMethod(method, behaviour.GetInstance(), arguments, &exception);
    // Released before the exception check, so the binding ends on both the success and the failure
    // path.
    ReleaseManagedWrapper(handle);
    if (exception != nullptr) {
        LogManagedException(exception, behaviour.GetInstanceID());
        return false;
    }
    return true;
}

} // namespace Velto
