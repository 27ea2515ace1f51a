/*
 * Holds the process-wide ScriptBindingCalls slot. GetScriptBindingCalls returns the installed
 * implementation or the null one, and SetScriptBindingCalls swaps it. The null implementation's
 * answers return nothing after a warning.
 */
#include "Runtime/Mono/ScriptBindingCalls.h"

#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

constinit InstalledImplementation<ScriptBindingCalls, NullScriptBindingCalls> g_ScriptBindingCalls;

} // namespace

ScriptBindingCalls& GetScriptBindingCalls()
{
    return g_ScriptBindingCalls.Get();
}

void SetScriptBindingCalls(ScriptBindingCalls* calls)
{
    g_ScriptBindingCalls.Install(calls);
}

bool IsNullScriptBindingCallsInstalled()
{
    return g_ScriptBindingCalls.IsNull();
}

MonoObject* NullScriptBindingCalls::BuildCollisionArgument(const void*)
{
    LogOnce();
    return nullptr;
}

void NullScriptBindingCalls::DestroyObjectFromScript(InstanceID, float)
{
    LogOnce();
}

void NullScriptBindingCalls::LogOnce()
{
    // Both null answers share one WarningOnce, so whichever is asked first logs and later
    // questions from either stay silent.
    if (m_Warning.First())
        VELTO_WARNING("Scripts: no script binding calls are installed; collision messages pass null and "
                      "Object.Destroy from below destroys nothing");
}

} // namespace Velto
