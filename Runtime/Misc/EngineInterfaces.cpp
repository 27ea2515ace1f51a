#include "Runtime/Misc/EngineInterfaces.h"

#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Mono/MonoScriptHost.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void InstallEngineInterfaces()
{
    SetScriptHost(&GetMonoScriptHost());
}

std::vector<std::string> DescribeNullEngineInterfaces()
{
    std::vector<std::string> lines;
    if (IsNullScriptHostInstalled())
        lines.push_back(std::string("Not installed: scripts (") + GetScriptHost().GetName() + ")");
    return lines;
}

void LogNullEngineInterfacesOnce()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    for (const std::string& line : DescribeNullEngineInterfaces())
        ConsolePrintf("%s\n", line.c_str());
}

} // namespace Velto
