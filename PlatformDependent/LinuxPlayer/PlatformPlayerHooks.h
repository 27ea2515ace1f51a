#pragma once
#include "Runtime/BaseClasses/EngineModules.h"

namespace Velto {

// Player run states the platform layer asks for (the player loop owns them).
enum PlayerRunState : int {
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// What the platform layer's touch, movie and web-view code asks of the player
// loop and the app shell. The shell installs them at start-up; a null hook
// takes the default given with it. GUI events made from touches go to the GUI
// module of the engine's module record. Main thread only.
struct PlatformPlayerHooks {
    // Moves the player between running and paused (PlayerRunState). Default: nothing.
    void (*setPlayerPause)(int runState) = nullptr;
    // Lets the system rotate the view while a movie is up. Default: nothing.
    void (*setSystemRotationAllowed)(bool allowed) = nullptr;
    // Real time in seconds. Default: GetElapsedRealTime.
    double (*getRealTime)() = nullptr;
};

// Replaces every hook (a default-constructed record restores the defaults).
void SetPlatformPlayerHooks(const PlatformPlayerHooks& hooks);

// The hooks with their defaults applied.
void SetPlayerPauseFromPlatform(int runState);
void SetSystemRotationAllowedFromPlatform(bool allowed);
void QueueGUIEventFromPlatform(const TouchGUIEvent& event);
double GetPlatformRealTime();

} // namespace Velto
