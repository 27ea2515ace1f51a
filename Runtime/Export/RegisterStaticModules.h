#pragma once

namespace Velto {

// Registers every internal call of the engine API with the runtime, once,
// while the runtime starts and before any managed code runs.
void RegisterStaticModules();

class ScriptBindingCalls;
// The bindings' answers to the script host (collision arguments, Object.Destroy
// from below), which start-up installs.
ScriptBindingCalls& GetPlayerScriptBindingCalls();

} // namespace Velto
