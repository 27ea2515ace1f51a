#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// What the script host asks of the engine bindings above it: the managed
// argument of a collision message and Object.Destroy asked from below (a
// remote Network.Destroy). Start-up installs the bindings' answers
// (InstallEngineInterfaces); until then NullScriptBindingCalls gives scripts a
// null collision and destroys nothing. Main thread only.
class ScriptBindingCalls {
public:
    virtual ~ScriptBindingCalls() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // The managed argument of a script method that takes one for the native
    // record (never null) of a collision message ("OnCollisionEnter",
    // "OnCollisionStay", "OnCollisionExit"), or null.
    virtual MonoObject* BuildCollisionArgument(const void* record) = 0;
    // Object.Destroy of the object after delay seconds (negative: at once).
    virtual void DestroyObjectFromScript(InstanceID instanceID, float delay) = 0;
};

// Never null: the installed implementation or NullScriptBindingCalls.
ScriptBindingCalls& GetScriptBindingCalls();
// Installs the implementation (not owned; it outlives every script call);
// null brings back the null implementation.
void SetScriptBindingCalls(ScriptBindingCalls* calls);
// True while NullScriptBindingCalls answers.
bool IsNullScriptBindingCallsInstalled();

// The answers without the engine bindings: no collision argument, and nothing
// destroyed. Logs once, on its first question, that no script bindings are
// installed.
class NullScriptBindingCalls final : public ScriptBindingCalls {
public:
    const char* GetName() const override { return "null script binding calls"; }

    MonoObject* BuildCollisionArgument(const void* record) override;
    void DestroyObjectFromScript(InstanceID instanceID, float delay) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
