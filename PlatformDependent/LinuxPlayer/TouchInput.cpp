#include "PlatformDependent/LinuxPlayer/TouchInput.h"

#include "PlatformDependent/LinuxPlayer/ScreenScale.h"
#include "Runtime/BaseClasses/EngineModules.h"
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

struct MouseEmulation {
    int lastActiveCount = 0;
    Vector2f lastAveragePosition{0.0f, 0.0f};
    std::array<bool, kGUIMouseButtons> lastGUIButtonState{};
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

void UpdateMouseButtons(InputManager& input, int activeCount)
{
    for (int k = 0; k < kEmulatedMouseButtons; ++k) {
        if (k < activeCount)
            input.SetKeyState(kFirstMouseButtonKey + k, true);
        else if (k < g_Input.mouse.lastActiveCount)
            input.SetKeyState(kFirstMouseButtonKey + k, false);
    }
    g_Input.mouse.lastActiveCount = activeCount;
}

void UpdateMousePosition(InputManager& input)
{
    const int count = GetTouchCount();
    if (count <= 0)
        return;
    Vector2f sum(0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        Touch touch;
        if (GetTouch(i, touch))
            sum += touch.position;
    }
    const Vector2f average = sum / static_cast<float>(count);
    const Vector2f delta = average - g_Input.mouse.lastAveragePosition;
    input.SetMousePosition(average);
    input.SetMouseDelta(Vector3f(delta.x, delta.y, 0.0f));
    g_Input.mouse.lastAveragePosition = average;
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

void QueueGUIMouseEvents(const InputManager& input, int activeCount)
{
    TouchGUIEvent event;
    const Vector2f& mouse = input.GetMousePosition();
    event.mousePosition = Vector2f(mouse.x, ScreenHeight() - mouse.y);
    event.pressure = 1.0f;
    event.clickCount = GUIClickCount(activeCount);

    const Vector3f& delta = input.GetMouseDelta();
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > 1e-6f) {
        TouchGUIEvent move = event;
        move.type = kTouchGUIMouseMove;
        move.button = 0;
        if (input.GetKey(kFirstMouseButtonKey)) {
            move.type = kTouchGUIMouseDrag;
            move.button = 0;
        }
        if (input.GetKey(kFirstMouseButtonKey + 1)) {
            move.type = kTouchGUIMouseDrag;
            move.button = 1;
        }
        GetEngineModules().gui.queueGUIEvent(move);
    }

    for (int button = 0; button < kGUIMouseButtons; ++button) {
        const bool held = input.GetKey(kFirstMouseButtonKey + button);
        bool& lastSent = g_Input.mouse.lastGUIButtonState[static_cast<size_t>(button)];
        if (held == lastSent)
            continue;
        TouchGUIEvent press = event;
        press.type = held ? kTouchGUIMouseDown : kTouchGUIMouseUp;
        press.button = button;
        GetEngineModules().gui.queueGUIEvent(press);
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
    InputManager* const input = GetInputManager();
    if (input == nullptr)
        return;
    const int activeCount = GetActiveTouchCount();
    UpdateMouseButtons(*input, activeCount);
    UpdateMousePosition(*input);
    QueueGUIMouseEvents(*input, activeCount);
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
