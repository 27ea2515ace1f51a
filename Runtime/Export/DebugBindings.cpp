// Internal calls of VeltoEngine.Debug and VeltoEngine.VeltoLogWriter: script
// text into the engine log and console.
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

namespace Velto {

namespace {

// level 0 log, 1 warning, any other value error. The context's stored instance
// ID is attached as it is, without resolving the object.
void Debug_Internal_Log(int32_t level, MonoString* message, MonoObject* context)
{
    int32_t mode = kLogModeFromScript | kLogModeScriptError;
    if (level == 0)
        mode = kLogModeFromScript | kLogModeScriptLog;
    else if (level == 1)
        mode = kLogModeFromScript | kLogModeWarning;
    const std::string text = ManagedStringToString(message);
    LogMessage(text.c_str(), 0, "", 0, mode, InstanceIDOfManagedObject(context));
}

// Console output of managed code, byte for byte: no newline, no log entry.
void VeltoLogWriter_WriteStringToVeltoLog(MonoString* text)
{
    const std::string bytes = ManagedStringToString(text);
    ConsolePrintf("%s", bytes.c_str());
}

} // namespace

void RegisterDebugBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Debug::Internal_Log", &Debug_Internal_Log},
        {"VeltoEngine.VeltoLogWriter::WriteStringToVeltoLog", &VeltoLogWriter_WriteStringToVeltoLog},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
