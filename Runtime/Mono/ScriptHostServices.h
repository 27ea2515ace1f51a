#pragma once
#include "Runtime/BaseClasses/ScriptComponentServices.h"

namespace Velto {

// The script host's answers to the scene model (script assets, managed
// classes, script behaviours), installed while the runtime runs.
ScriptComponentServices MakeScriptComponentServices();

} // namespace Velto
