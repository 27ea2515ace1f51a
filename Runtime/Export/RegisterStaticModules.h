#pragma once

namespace Velto {

// Registers every internal call of the engine API with the runtime, once,
// while the runtime starts and before any managed code runs.
void RegisterStaticModules();

} // namespace Velto
