#pragma once
#include <string>
#include <vector>

// The composition root's wiring of the interfaces through which a lower layer
// calls up: each holds its named null implementation until
// InstallEngineInterfaces() puts the real one in. Main thread only.
namespace Velto {

class PlatformFacts;
class PlatformServices;
class PlatformSurface;
class ScriptBindingCalls;

// The implementations the layers above the player serve the engine: the
// platform shell's and the script bindings'. A member left null keeps what is
// installed (tools run without a shell).
struct UpperLayerImplementations {
    PlatformServices* platformServices = nullptr;
    PlatformFacts* platformFacts = nullptr;
    PlatformSurface* platformSurface = nullptr;
    ScriptBindingCalls* scriptBindingCalls = nullptr;
};

// Installs every implementation, once, as the player's first start-up step:
// the given upper layers' and the engine's own. Three interfaces are
// installed by their owners for as long as they live, not here: the
// persistent manager's serialized-file services, and the shader text's
// property names and device services (its globals, from graphics start-up
// to shutdown).
void InstallEngineInterfaces(const UpperLayerImplementations& upper = {});

// The interfaces the object model needs from class registration on (tools
// and tests read and clone game objects without starting the engine):
// transforms, the loading thread, audio sources, built-in fonts and
// materials, the cameras' view queries and the shader keywords.
// InstallEngineInterfaces installs them too; InitializeObjectModel installs
// only these.
void InstallObjectModelInterfaces();

// One line for each interface still served by its null implementation, for
// example "Not installed: scripts (null script host)".
std::vector<std::string> DescribeNullEngineInterfaces();
// Logs those lines, once per process.
void LogNullEngineInterfacesOnce();

} // namespace Velto
