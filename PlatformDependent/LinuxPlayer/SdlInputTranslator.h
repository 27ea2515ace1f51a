#pragma once
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <vector>

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace Velto {

class TouchTracker;

// Turns the SDL window's input events into the platform's input:
// - fingers (SDL finger events) and the left mouse button become touches
//   through the touch tracker (SDL's own touch-to-mouse and mouse-to-touch
//   copies are ignored, so nothing counts twice); losing the focus cancels
//   every touch;
// - text input, Backspace and Return go to the on-screen keyboard while one
//   of its text views takes typing (Return is Done; Shift+Return starts a new
//   line in a multi-line view);
// - the arrow keys and a gamepad's left stick tilt the device in place of an
//   accelerometer.
// Also installs SDL text input as the system keyboard. Main thread only.
class SdlInputTranslator {
public:
    // View size in points (the window's size; finger positions are fractions of it).
    SdlInputTranslator(TouchTracker& tracker, float viewWidth, float viewHeight);
    // Closes the gamepads it opened.
    ~SdlInputTranslator();
    SdlInputTranslator(const SdlInputTranslator&) = delete;
    SdlInputTranslator& operator=(const SdlInputTranslator&) = delete;

    // True when the event was input this layer used.
    bool HandleEvent(const SDL_Event& event);
    void SetViewSize(float viewWidth, float viewHeight);

    // The tilt as an accelerometer reading: (0, 0, -1) lying flat, leaning
    // towards x and y as the keys and the stick ask (length 1).
    Vector3f GetAcceleration() const;
    // Hands GetAcceleration to the touch table as this frame's sample.
    void FeedAcceleration(double timestamp) const;

    // Makes SDL text input the system keyboard of the on-screen keyboard.
    static void InstallSystemKeyboard();

private:
    bool HandleFinger(const SDL_Event& event);
    bool HandleMouse(const SDL_Event& event);
    bool HandleKey(const SDL_Event& event, bool down);
    bool HandleGamepad(const SDL_Event& event);

    TouchTracker& m_Tracker;
    float m_ViewWidth;
    float m_ViewHeight;
    // Arrow keys held: left, right, up, down.
    bool m_TiltKeys[4] = {};
    Vector2f m_Stick{0.0f, 0.0f};   // left stick, -1..1, y up
    std::vector<SDL_GameController*> m_Gamepads;
};

} // namespace Velto
