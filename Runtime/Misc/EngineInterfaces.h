#pragma once
#include <string>
#include <vector>

// The composition root's wiring of the interfaces through which a lower layer
// calls up: each holds its named null implementation until
// InstallEngineInterfaces() puts the real one in. Main thread only.
namespace Velto {

// Installs every implementation (engine start-up, before the first frame).
// The platform facts come from the platform layer above the player, which
// installs them before the engine starts (InstallLinuxPlatformServices).
void InstallEngineInterfaces();

// The interfaces the object model needs from class registration on (tools
// read and clone game objects without starting the engine): object model ->
// scene hierarchy, script runtime -> background loading. RegisterClassTypes
// installs them; InstallEngineInterfaces does too.
void InstallObjectModelInterfaces();

// One line for each interface still served by its null implementation, for
// example "Not installed: scripts (null script host)".
std::vector<std::string> DescribeNullEngineInterfaces();
// Logs those lines, once per process.
void LogNullEngineInterfacesOnce();

} // namespace Velto
