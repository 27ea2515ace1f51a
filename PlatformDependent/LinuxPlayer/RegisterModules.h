#pragma once

namespace Velto {

// Start-up registration of the program's managed modules and native entry
// points, run once by the shell before the engine starts, once the player's
// log is open (its line goes to that log alone). On Linux the managed
// assemblies are compiled by the runtime's JIT when they load, so there are
// no ahead-of-time modules to register. The game-services bridge's native
// entry points are registered with the script host's native-call lookup.
void RegisterAotModules();

} // namespace Velto
