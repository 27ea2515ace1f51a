/*
 * Bridges the engine log to scripts: once enabled, each logged message goes, with its stack trace
 * and log type, to the managed log callback method.
 */
#include "Runtime/Mono/ScriptLogCallback.h"

#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

void ForwardLogMessageToScripts(const std::string& message, const std::string& stackTrace, LogType type)
{
    MonoManager* manager = GetMonoManager();
    MonoMethod* callLogCallback = manager != nullptr ? manager->GetCommonClasses().callLogCallback : nullptr;
    if (callLogCallback == nullptr)
        return;
    // The logging thread may not be attached to the script runtime; when attaching fails, the
    // message is dropped.
    const ScopedScriptThreadAttachment attachment;
    if (!attachment.IsAttached())
        return;
    // Widened to a 32-bit value and passed by address, as the runtime's invoke takes value
    // arguments.
    int32_t logType = type;
    void* arguments[] = {CreateManagedString(message), CreateManagedString(stackTrace), &logType};
    InvokeStaticMethodLogged(callLogCallback, arguments);
}

} // namespace

void SetScriptLogCallbackDefined(bool defined, bool allThreads)
{
    SetLogMessageCallback(defined ? &ForwardLogMessageToScripts : nullptr, allThreads);
}

} // namespace Velto
