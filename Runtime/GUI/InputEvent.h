#pragma once
#include "Runtime/Utilities/Vector2.h"

#include <cstddef>
#include <cstdint>

// One immediate-mode GUI input event as the platform layer produces it and the
// GUI event manager dispatches it. The managed VeltoEngine.Event holds the same
// fields in the same order and widths as its instance fields, so a record is
// copied into a managed event as one block (checked at assembly load).
// Positions are GUI pixels: origin at the top left, y growing downwards.
namespace Velto {

// The event types the native GUI treats specially (VeltoEngine.EventType).
enum InputEventType : int32_t {
    kEventPointerDown = 0,
    kEventPointerUp = 1,
    kEventPointerMove = 2,
    kEventPointerDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventScroll = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    kEventIgnore = 11,
    kEventUsed = 12,
};

inline constexpr int32_t kEventModifierShift = 1;

struct InputEvent {
    InputEvent() = default;
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Frees this event's command name, then copies every field of the source
    // and duplicates its command name.
    void CopyFrom(const InputEvent& other);
    // Replaces the command name with a copy of name (null: none).
    void SetCommandName(const char* name);

    int32_t type = kEventIgnore;
    Vector2f mousePosition{0.0f, 0.0f};
    Vector2f delta{0.0f, 0.0f};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    int16_t keyCode = 0;
    char* commandName = nullptr;   // owned; zero-terminated, null when none
};

static_assert(offsetof(InputEvent, mousePosition) == 4 && offsetof(InputEvent, delta) == 12 &&
                  offsetof(InputEvent, button) == 20 && offsetof(InputEvent, modifiers) == 24 &&
                  offsetof(InputEvent, pressure) == 28 && offsetof(InputEvent, clickCount) == 32 &&
                  offsetof(InputEvent, character) == 36 && offsetof(InputEvent, keyCode) == 38 &&
                  offsetof(InputEvent, commandName) == 40 && sizeof(InputEvent) == 48,
              "InputEvent lays out as the managed Event's fields");

} // namespace Velto
