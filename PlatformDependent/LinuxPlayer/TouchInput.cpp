#include "PlatformDependent/LinuxPlayer/TouchInput.h"

#include "PlatformDependent/LinuxPlayer/ScreenScale.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>

namespace Velto {

namespace {

// Buttons 0-2 of the emulated mouse; the GUI hears about buttons 0 and 1.
constexpr int kEmulatedMouseButtons = 3;
constexpr int kGUIMouseButtons = 2;
// A frame queues at most a move or drag and a press or release of each GUI button.
constexpr size_t kMaxGUIMouseEventsPerFrame = 1 + kGUIMouseButtons;

struct MouseEmulation {
    int lastActiveCount = 0;
    Vector2f lastAveragePosition{0.0f, 0.0f};
    std::array<bool, kGUIMouseButtons> lastGUIButtonState{};
    std::array<InputEvent, kMaxGUIMouseEventsPerFrame> queuedGUIEvents;
    size_t queuedGUIEventCount = 0;
};

// The mouse emulated from one frame's touches.
struct TouchMouse {
    // Touches down: button k is held while more than k are.
    int activeCount = 0;
    // False when no touch was updated this frame: the position stays and the
    // mouse does not move.
    bool updated = false;
    Vector2f position{0.0f, 0.0f};   // average of the frame's touches, pixels from the bottom left
    Vector2f delta{0.0f, 0.0f};      // movement since the last update, pixels
    int clickCount = 1;              // the GUI's click count
};

struct TouchInputState {
    std::array<TouchSlot, kTouchSlotCount> slots{};
    uint32_t inputFrame = 0;
    Vector3f acceleration{0.0f, 0.0f, 0.0f};
    MouseEmulation mouse;
    bool generatingOrientationNotifications = false;
    int deviceOrientation = 1;
};

TouchInputState g_Input;

bool IsEndPhase(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCancelled;
}

bool HoldsTouch(const TouchSlot& slot)
{
    return slot.platformTouch != 0;
}

bool BelongsToCurrentFrame(const TouchSlot& slot)
{
    return HoldsTouch(slot) && slot.frame == g_Input.inputFrame - 1;
}

float ScreenHeight()
{
    const ScreenManager* const screen = GetScreenManager();
    return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}

// Frees slots whose touch ended or was cancelled in an earlier frame: an end
// stays readable for exactly one frame.
void ReleaseEndedSlots(uint32_t frame)
{
    for (TouchSlot& slot : g_Input.slots) {
        if (slot.frame < frame && (IsEndPhase(slot.touch.phase) || !HoldsTouch(slot)))
            slot.platformTouch = 0;
    }
}

// The slot already holding the touch (not one whose touch ended in this frame
// or waits for its end), else the first free slot; null when all are taken.
TouchSlot* FindSlot(uint64_t identity, uint32_t frame)
{
    for (TouchSlot& slot : g_Input.slots) {
        if (slot.platformTouch != identity)
            continue;
        if (slot.frame == frame && IsEndPhase(slot.touch.phase))
            continue;
        if (IsEndPhase(slot.pendingPhase))
            continue;
        return &slot;
    }
    for (TouchSlot& slot : g_Input.slots) {
        if (!HoldsTouch(slot)) {
            slot.platformTouch = identity;
            return &slot;
        }
    }
    return nullptr;
}

void ResetSlotForFrame(TouchSlot& slot, int32_t phase)
{
    slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
    slot.touch.deltaTime = 0.0f;
    slot.touch.tapCount = 0;
    slot.touch.phase = phase;
    slot.pendingPhase = 0;
}

// A second change of the same touch within one frame: an end right after the
// begin is deferred to the next frame; moved beats stationary.
void MergePhase(TouchSlot& slot, int32_t phase)
{
    if (IsEndPhase(phase)) {
        if (slot.touch.phase == kTouchBegan)
            slot.pendingPhase = phase;
        else
            slot.touch.phase = phase;
    } else if (phase == kTouchMoved && slot.touch.phase == kTouchStationary) {
        slot.touch.phase = kTouchMoved;
    }
}

void UpdateSlot(TouchSlot& slot, const PlatformTouch& touch, uint32_t frame, float scale)
{
    if (touch.phase == kTouchBegan) {
        slot.timeStamp = static_cast<float>(touch.timestamp);
        ResetSlotForFrame(slot, touch.phase);
    } else if (slot.frame < frame) {
        ResetSlotForFrame(slot, touch.phase);
    } else {
        MergePhase(slot, touch.phase);
    }

    const Vector2f position = ConvertTouchPoint(touch.location * scale);
    const Vector2f previous = ConvertTouchPoint(touch.previousLocation * scale);
    slot.touch.position = position;
    slot.touch.deltaPosition += position - previous;
    slot.touch.tapCount = touch.tapCount;

    const float timeStamp = static_cast<float>(touch.timestamp);
    slot.touch.deltaTime += std::max(0.0f, timeStamp - slot.timeStamp);
    slot.frame = frame;
    slot.timeStamp = std::max(0.0f, timeStamp);
    slot.touch.deltaTime = std::max(0.0f, slot.touch.deltaTime);
}

bool ContainsTouch(std::span<const PlatformTouch> touches, uint64_t identity)
{
    return std::any_of(touches.begin(), touches.end(),
                       [identity](const PlatformTouch& touch) { return touch.identity == identity; });
}

// A touch still active in the table but gone from the event's complete set
// lost its end event: cancel it.
void CancelStaleTouches(std::span<const PlatformTouch> allTouches)
{
    for (TouchSlot& slot : g_Input.slots) {
        if (!HoldsTouch(slot) || IsEndPhase(slot.touch.phase) || IsEndPhase(slot.pendingPhase))
            continue;
        if (ContainsTouch(allTouches, slot.platformTouch))
            continue;
        slot.touch.phase = kTouchCancelled;
        VELTO_ERROR("Stale touch detected!");
    }
}

// ---- Mouse emulation ----

bool IsHeld(const TouchMouse& mouse, int button)
{
    return button < mouse.activeCount;
}

// The largest tap count among the first activeCount touches of the frame, at least 1.
int GUIClickCount(int activeCount)
{
    int clickCount = 1;
    for (int i = 0; i < activeCount; ++i) {
        Touch touch;
        if (GetTouch(i, touch))
            clickCount = std::max(clickCount, static_cast<int>(touch.tapCount));
    }
    return clickCount;
}

// The frame's touches as a mouse at their average position; without touches
// in the frame it stays where it was.
TouchMouse MakeTouchMouse()
{
    TouchMouse mouse;
    mouse.activeCount = GetActiveTouchCount();
    mouse.position = g_Input.mouse.lastAveragePosition;
    mouse.clickCount = GUIClickCount(mouse.activeCount);
    const int count = GetTouchCount();
    if (count <= 0)
        return mouse;
    Vector2f sum(0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        Touch touch;
        if (GetTouch(i, touch))
            sum += touch.position;
    }
    const Vector2f average = sum / static_cast<float>(count);
    mouse.updated = true;
    mouse.delta = average - g_Input.mouse.lastAveragePosition;
    mouse.position = average;
    return mouse;
}

// Buttons change only where the touches changed them: a button released
// earlier is not released again.
void FeedInputManager(InputManager& input, const TouchMouse& mouse)
{
    for (int k = 0; k < kEmulatedMouseButtons; ++k) {
        if (IsHeld(mouse, k))
            input.SetKeyState(kFirstMouseButtonKey + k, true);
        else if (k < g_Input.mouse.lastActiveCount)
            input.SetKeyState(kFirstMouseButtonKey + k, false);
    }
    if (!mouse.updated)
        return;
    input.SetMousePosition(mouse.position);
    input.SetMouseDelta(Vector3f(mouse.delta.x, mouse.delta.y, 0.0f));
}

void QueueGUIMouseEvent(const InputEvent& event)
{
    g_Input.mouse.queuedGUIEvents[g_Input.mouse.queuedGUIEventCount++] = event;
    if (GUIEventManager* const manager = GetGUIEventManager())
        manager->QueueEvent(event);
}

// A move (a drag while button 0 or 1 is held) when the mouse moved, then a
// press or release of each GUI button whose state changed. GUI positions are
// measured from the top.
void QueueGUIMouseEvents(const TouchMouse& mouse)
{
    InputEvent event;
    event.mousePosition = Vector2f(mouse.position.x, ScreenHeight() - mouse.position.y);
    event.pressure = 1.0f;
    event.clickCount = mouse.clickCount;

    if (mouse.delta.x * mouse.delta.x + mouse.delta.y * mouse.delta.y > 1e-6f) {
        InputEvent move = event;
        move.type = kEventPointerMove;
        move.button = 0;
        if (IsHeld(mouse, 0)) {
            move.type = kEventPointerDrag;
            move.button = 0;
        }
        if (IsHeld(mouse, 1)) {
            move.type = kEventPointerDrag;
            move.button = 1;
        }
        QueueGUIMouseEvent(move);
    }

    for (int button = 0; button < kGUIMouseButtons; ++button) {
        const bool held = IsHeld(mouse, button);
        bool& lastSent = g_Input.mouse.lastGUIButtonState[static_cast<size_t>(button)];
        if (held == lastSent)
            continue;
        InputEvent press = event;
        press.type = held ? kEventPointerDown : kEventPointerUp;
        press.button = button;
        QueueGUIMouseEvent(press);
        lastSent = held;
    }
}

} // namespace

void ResetTouchInput()
{
    g_Input.inputFrame = 1;
    g_Input.mouse = MouseEmulation();
    ResetTouchTable();
    ResetAcceleration();
}

void ResetInputState()
{
    ResetTouchTable();
    ResetAcceleration();
    g_Input.generatingOrientationNotifications = false;
}

void ResetTouchTable()
{
    for (size_t i = 0; i < g_Input.slots.size(); ++i) {
        TouchSlot& slot = g_Input.slots[i];
        slot = TouchSlot{};
        slot.touch.fingerId = static_cast<int32_t>(i);
        slot.touch.phase = kTouchCancelled;
    }
}

void ProcessTouches(std::span<const PlatformTouch> changedTouches, std::span<const PlatformTouch> allTouches)
{
    const float scale = GetScreenScale();
    const uint32_t frame = g_Input.inputFrame;
    ReleaseEndedSlots(frame);
    for (const PlatformTouch& touch : changedTouches) {
        if (touch.identity == 0)
            continue;
        TouchSlot* const slot = FindSlot(touch.identity, frame);
        if (slot != nullptr)
            UpdateSlot(*slot, touch, frame, scale);
    }
    CancelStaleTouches(allTouches);
}

void FlushTouchInput()
{
    const uint32_t frame = g_Input.inputFrame;
    for (TouchSlot& slot : g_Input.slots) {
        if (!HoldsTouch(slot) || slot.frame == frame || IsEndPhase(slot.touch.phase))
            continue;
        if (IsEndPhase(slot.pendingPhase)) {
            slot.touch.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
            slot.frame = frame;
            slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        }
    }
    for (TouchSlot& slot : g_Input.slots) {
        if (!HoldsTouch(slot) || slot.frame == frame || IsEndPhase(slot.touch.phase))
            continue;
        slot.frame = frame;
        slot.touch.phase = kTouchStationary;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
    }
    g_Input.inputFrame = frame + 1;
    UpdateMouseFromTouches();
}

void UpdateMouseFromTouches()
{
    g_Input.mouse.queuedGUIEventCount = 0;
    InputManager* const input = GetInputManager();
    if (input == nullptr)
        return;
    const TouchMouse mouse = MakeTouchMouse();
    FeedInputManager(*input, mouse);
    QueueGUIMouseEvents(mouse);
    g_Input.mouse.lastActiveCount = mouse.activeCount;
    g_Input.mouse.lastAveragePosition = mouse.position;
}

std::span<const InputEvent> GetQueuedGUIMouseEvents()
{
    return std::span<const InputEvent>(g_Input.mouse.queuedGUIEvents.data(), g_Input.mouse.queuedGUIEventCount);
}

int GetTouchCount()
{
    return static_cast<int>(std::count_if(g_Input.slots.begin(), g_Input.slots.end(), BelongsToCurrentFrame));
}

bool GetTouch(int index, Touch& outTouch)
{
    if (index < 0)
        return false;
    int current = 0;
    for (const TouchSlot& slot : g_Input.slots) {
        if (!BelongsToCurrentFrame(slot))
            continue;
        if (current == index) {
            outTouch = slot.touch;
            return true;
        }
        ++current;
    }
    return false;
}

int GetActiveTouchCount()
{
    return static_cast<int>(std::count_if(g_Input.slots.begin(), g_Input.slots.end(), [](const TouchSlot& slot) {
        return HoldsTouch(slot) && !IsEndPhase(slot.touch.phase);
    }));
}

uint32_t GetInputFrame()
{
    return g_Input.inputFrame;
}

Vector2f ConvertTouchPoint(const Vector2f& point)
{
    return Vector2f(point.x, ScreenHeight() - point.y);
}

std::span<const TouchSlot, kTouchSlotCount> GetTouchSlots()
{
    return g_Input.slots;
}

void AddAccelerationSample(float x, float y, float z, double timestamp)
{
    g_Input.acceleration = Vector3f(x, y, z);
}

Vector3f GetAcceleration()
{
    return g_Input.acceleration;
}

void ResetAcceleration()
{
    g_Input.acceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

int GetDeviceOrientation()
{
    g_Input.generatingOrientationNotifications = true;
    return g_Input.deviceOrientation;
}

bool IsGeneratingDeviceOrientationNotifications()
{
    return g_Input.generatingOrientationNotifications;
}

void SetDeviceOrientation(int orientation)
{
    g_Input.deviceOrientation = orientation;
}

} // namespace Velto
