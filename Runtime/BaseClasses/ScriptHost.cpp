#include "Runtime/BaseClasses/ScriptHost.h"

#include "Runtime/BaseClasses/NullScriptHost.h"

namespace Velto {

namespace {

NullScriptHost g_NullScriptHost;
ScriptHost* g_ScriptHost = &g_NullScriptHost;

} // namespace

ScriptHost& GetScriptHost()
{
    return *g_ScriptHost;
}

void SetScriptHost(ScriptHost* host)
{
    g_ScriptHost = host != nullptr ? host : &g_NullScriptHost;
}

bool IsNullScriptHostInstalled()
{
    return g_ScriptHost == &g_NullScriptHost;
}

} // namespace Velto
