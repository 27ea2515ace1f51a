#pragma once
#include "Runtime/Utilities/Vector2.h"

namespace Velto {

// Player run states the platform layer asks for (the player loop owns them).
enum PlayerRunState : int {
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// GUI mouse event types made from touches.
enum TouchGUIEventType : int {
    kTouchGUIMouseDown = 0,
    kTouchGUIMouseUp = 1,
    kTouchGUIMouseMove = 2,
    kTouchGUIMouseDrag = 3,
};

// One GUI mouse event made by the touch mouse emulation, in the form the GUI
// event queue takes it.
struct TouchGUIEvent {
    int type = kTouchGUIMouseMove;   // TouchGUIEventType
    Vector2f mousePosition{0.0f, 0.0f};   // pixels, y measured from the top
    int button = 0;
    float pressure = 1.0f;
    int clickCount = 1;
};

// What the platform layer's touch, movie and web-view code asks of the player
// loop, the app shell and the GUI. The shell installs them at start-up; a null
// hook takes the default given with it. Main thread only.
struct PlatformPlayerHooks {
    // Moves the player between running and paused (PlayerRunState). Default: nothing.
    void (*setPlayerPause)(int runState) = nullptr;
    // Lets the system rotate the view while a movie is up. Default: nothing.
    void (*setSystemRotationAllowed)(bool allowed) = nullptr;
    // Queues a GUI mouse event for the GUI-event stage of the player loop.
    // Default: the event is dropped.
    void (*queueGUIEvent)(const TouchGUIEvent& event) = nullptr;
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
