/*
 * Holds the process-wide script host in one constinit slot that answers with NullScriptHost until
 * SetScriptHost installs an implementation; installing null restores it.
 */
#include "Runtime/BaseClasses/ScriptHost.h"

#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<ScriptHost, NullScriptHost> g_ScriptHost;

} // namespace

ScriptHost& GetScriptHost()
{
    return g_ScriptHost.Get();
}

void SetScriptHost(ScriptHost* host)
{
    g_ScriptHost.Install(host);
}

bool IsNullScriptHostInstalled()
{
    return g_ScriptHost.IsNull();
}

} // namespace Velto
