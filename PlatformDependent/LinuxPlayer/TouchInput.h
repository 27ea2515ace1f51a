#pragma once
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The platform's per-frame input from touches and the accelerometer: a table
// of 16 touch slots that scripts read, the current acceleration, the device
// orientation, and a mouse emulated from the touches. The emulated mouse is
// made once per frame from the touch table and fed from there to both of its
// readers: the input manager's mouse (buttons 0-2 are key codes 323-325) and
// the GUI event queue's mouse events. Touch events arrive between frames;
// FlushTouchInput runs once per frame just before the player loop. Main
// thread only.
namespace Velto {

inline constexpr int kTouchSlotCount = 16;

// A touch as the platform reports it: one finger from the moment it touches
// until it lifts. The identity stays the same for the finger's whole life and
// is never given to another finger during the run; 0 is no touch.
struct PlatformTouch {
    uint64_t identity = 0;
    int32_t phase = kTouchBegan;                 // TouchPhase
    Vector2f location{0.0f, 0.0f};               // view points, origin top-left
    Vector2f previousLocation{0.0f, 0.0f};       // location before this change
    double timestamp = 0.0;                      // seconds
    int32_t tapCount = 0;
};

// One slot of the touch table.
struct TouchSlot {
    Touch touch;
    uint64_t platformTouch;   // identity of the touch held; 0 = free
    uint32_t frame;           // input frame of the last update
    float timeStamp;          // the touch's time stamp at the last update, never negative
    int32_t pendingPhase;     // 3 or 4 when the touch ended in the frame it began; else 0
};

// ---- Start-up and clean-up ----
// Input frame 1, every slot reset, acceleration zero (engine start-up).
void ResetTouchInput();
// Slots and acceleration reset, device-orientation reports stopped (player clean-up).
void ResetInputState();
// Every slot: finger ID = its index, free, frame 0, cancelled, no pending phase.
void ResetTouchTable();

// ---- Touch events and the frame ----
// One touch event: the touches whose phase changed and the event's complete
// set of touches. A slot whose touch is missing from the complete set is
// cancelled as stale (and logged).
void ProcessTouches(std::span<const PlatformTouch> changedTouches, std::span<const PlatformTouch> allTouches);
// Once per frame before the player loop: applies deferred end phases, marks
// untouched fingers stationary, advances the input frame and updates the
// emulated mouse.
void FlushTouchInput();
// Makes the emulated mouse from the frame's touches and hands it to the input
// manager (buttons, position, movement) and to the GUI event queue (mouse
// events). Nothing without an input manager.
void UpdateMouseFromTouches();
// The GUI mouse events the latest UpdateMouseFromTouches queued, in order (for
// inspection).
std::span<const InputEvent> GetQueuedGUIMouseEvents();

// ---- Reading ----
// Touches updated in the latest input frame.
int GetTouchCount();
// The index-th of those in table order; false when there are fewer.
bool GetTouch(int index, Touch& outTouch);
// Slots holding a touch that has neither ended nor been cancelled.
int GetActiveTouchCount();
uint32_t GetInputFrame();
// (x, screen height in pixels - y).
Vector2f ConvertTouchPoint(const Vector2f& point);
// The slot table, for inspection.
std::span<const TouchSlot, kTouchSlotCount> GetTouchSlots();

// ---- Accelerometer and device orientation ----
void AddAccelerationSample(float x, float y, float z, double timestamp);
Vector3f GetAcceleration();
void ResetAcceleration();
// Starts device-orientation reports when they are off, then returns the
// device's orientation (0 unknown, 1-4 as the screen orientations, 5 face up,
// 6 face down).
int GetDeviceOrientation();
bool IsGeneratingDeviceOrientationNotifications();
// The orientation the device reports once reports are on (this platform has
// no orientation sensor: 1 unless set).
void SetDeviceOrientation(int orientation);

} // namespace Velto
