/*
 * Turns SDL events into the player's touch, typing and tilt input. HandleEvent sends each event to
 * a handler and answers whether it was used: fingers and the left mouse button become touches in
 * the TouchTracker, text plus Return and Backspace go to the keyboard view that takes typing, and
 * the arrow keys and a gamepad's left stick set a tilt that GetAcceleration turns into a gravity
 * vector.
 */
#include "PlatformDependent/LinuxPlayer/SdlInputTranslator.h"

#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"
#include "PlatformDependent/LinuxPlayer/SdlLibrary.h"
#include "PlatformDependent/LinuxPlayer/SystemKeyboard.h"
#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "PlatformDependent/LinuxPlayer/TouchTracker.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// Touch-source devices of this layer (SDL's touch devices have their own IDs).
constexpr int64_t kMouseTouchDevice = -1;
// The mouse acts as one touch under this fixed key, so a press, drag and release form one touch in
// the tracker.
constexpr TouchSourceKey kMouseTouch{kMouseTouchDevice, 0};

// Stick values below this fraction of the full range are noise.
constexpr float kStickDeadZone = 0.15f;

enum TiltKey : int { kTiltLeft, kTiltRight, kTiltUp, kTiltDown };

double Seconds(uint32_t milliseconds)
{
    // 1500 ms becomes 1.5 s; SDL timestamps count milliseconds.
    return static_cast<double>(milliseconds) / 1000.0;
}

// The keyboard's text view that takes typing, or null.
KeyboardDelegate* TypingKeyboard()
{
    KeyboardDelegate* const keyboard = GetKeyboardDelegate();
    if (keyboard == nullptr || !keyboard->IsActive())
        return nullptr;
    // A view takes typing only when the keyboard is active and the view is first responder; the
    // multiline flag picks which of the two views is checked.
    const KeyboardView& view = keyboard->IsMultiline() ? keyboard->GetTextView() : keyboard->GetTextField();
    return view.firstResponder ? keyboard : nullptr;
}

float StickValue(int16_t raw)
{
    // Raw 4000 gives 0.122, inside the dead zone, so 0; raw -32768 gives just below -1 and is
    // clamped to -1.
    const float value = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    return std::fabs(value) < kStickDeadZone ? 0.0f : value;
}

// SDL text input as the system keyboard: typing arrives as SDL_TEXTINPUT
// events while it is shown.
class SdlSystemKeyboard final : public SystemKeyboard {
public:
    void Show(const Rectf& inputFrame) override
    {
        const SdlEntryPoints* sdl = LoadSdl();
        if (sdl == nullptr)
            return;
        SDL_Rect rect;
        rect.x = static_cast<int>(inputFrame.x);
        rect.y = static_cast<int>(inputFrame.y);
        rect.w = static_cast<int>(inputFrame.width);
        rect.h = static_cast<int>(inputFrame.height);
        sdl->SDL_SetTextInputRect(&rect);
        sdl->SDL_StartTextInput();
    }
    void Hide() override
    {
        if (const SdlEntryPoints* sdl = LoadSdl())
            sdl->SDL_StopTextInput();
    }
};

} // namespace

SdlInputTranslator::SdlInputTranslator(TouchTracker& tracker, float viewWidth, float viewHeight)
    : m_Tracker(tracker), m_ViewWidth(viewWidth), m_ViewHeight(viewHeight)
{
}

SdlInputTranslator::~SdlInputTranslator()
{
    // A gamepad was opened through the loaded library.
    for (SDL_GameController* const gamepad : m_Gamepads)
        LoadSdl()->SDL_GameControllerClose(gamepad);
}

void SdlInputTranslator::InstallSystemKeyboard()
{
    // Static, so the pointer handed to SetSystemKeyboard stays valid for the whole run.
    static SdlSystemKeyboard keyboard;
    SetSystemKeyboard(&keyboard);
    // SDL turns text input on with the video system; typing starts only when
    // a text view asks for it.
    keyboard.Hide();
}

void SdlInputTranslator::SetViewSize(float viewWidth, float viewHeight)
{
    m_ViewWidth = viewWidth;
    m_ViewHeight = viewHeight;
}

bool SdlInputTranslator::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: return HandleFinger(event);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: return HandleMouse(event);
    case SDL_KEYDOWN: return HandleKey(event, true);
    case SDL_KEYUP: return HandleKey(event, false);
    case SDL_TEXTINPUT:
        // Text goes to the keyboard only while a view takes typing; otherwise the event is left
        // unused.
        if (KeyboardDelegate* const keyboard = TypingKeyboard()) {
            keyboard->InsertText(event.text.text);
            return true;
        }
        return false;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION: return HandleGamepad(event);
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            SetViewSize(static_cast<float>(event.window.data1), static_cast<float>(event.window.data2));
            return true;
        }
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // A release after focus leaves never arrives here, so every held touch is cancelled
            // rather than left down.
            m_Tracker.CancelAll(Seconds(event.window.timestamp));
            return true;
        }
        return false;
    default: return false;
    }
}

bool SdlInputTranslator::HandleFinger(const SDL_Event& event)
{
    const SDL_TouchFingerEvent& finger = event.tfinger;
    // SDL also reports mouse presses as fingers under this ID; dropping them keeps the mouse from
    // making a second touch beside kMouseTouch.
    if (finger.touchId == SDL_MOUSE_TOUCHID)   // SDL's copy of a mouse press
        return false;
    const TouchSourceKey source{finger.touchId, finger.fingerId};
    // SDL gives finger positions as 0 to 1 of the window; 0.5 across a 320-wide view becomes 160.
    const Vector2f location(finger.x * m_ViewWidth, finger.y * m_ViewHeight);
    const double timestamp = Seconds(finger.timestamp);
    if (event.type == SDL_FINGERDOWN)
        m_Tracker.Begin(source, location, timestamp);
    else if (event.type == SDL_FINGERMOTION)
        m_Tracker.Move(source, location, timestamp);
    else
        m_Tracker.End(source, location, timestamp);
    return true;
}

bool SdlInputTranslator::HandleMouse(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEMOTION) {
        const SDL_MouseMotionEvent& motion = event.motion;
        // Motion moves the mouse touch only while the left button is held and a press began it;
        // SDL's mouse copies of fingers are dropped because HandleFinger already tracks them.
        if (motion.which == SDL_TOUCH_MOUSEID || (motion.state & SDL_BUTTON_LMASK) == 0
            || !m_Tracker.IsDown(kMouseTouch))
            return false;
        m_Tracker.Move(kMouseTouch, Vector2f(static_cast<float>(motion.x), static_cast<float>(motion.y)),
                       Seconds(motion.timestamp));
        return true;
    }
    const SDL_MouseButtonEvent& button = event.button;
    if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT)   // SDL's copy of a finger
        return false;
    const Vector2f location(static_cast<float>(button.x), static_cast<float>(button.y));
    if (event.type == SDL_MOUSEBUTTONDOWN)
        m_Tracker.Begin(kMouseTouch, location, Seconds(button.timestamp));
    else
        m_Tracker.End(kMouseTouch, location, Seconds(button.timestamp));
    return true;
}

bool SdlInputTranslator::HandleKey(const SDL_Event& event, bool down)
{
    const SDL_Keycode key = event.key.keysym.sym;
    // Only presses reach the typing view, with Shift passed along for Return; a release of Return
    // or Backspace falls through to the switch below, which leaves it unused.
    if (down) {
        if (KeyboardDelegate* const keyboard = TypingKeyboard()) {
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                keyboard->PressReturn((event.key.keysym.mod & KMOD_SHIFT) != 0);
                return true;
            }
            if (key == SDLK_BACKSPACE) {
                keyboard->DeleteBackward();
                return true;
            }
        }
    }
    switch (key) {
    // Arrow keys stand for tilting: a press sets and a release clears the flag, whether or not a
    // view takes typing.
    case SDLK_LEFT: m_TiltKeys[kTiltLeft] = down; return true;
    case SDLK_RIGHT: m_TiltKeys[kTiltRight] = down; return true;
    case SDLK_UP: m_TiltKeys[kTiltUp] = down; return true;
    case SDLK_DOWN: m_TiltKeys[kTiltDown] = down; return true;
    default: return false;
    }
}

bool SdlInputTranslator::HandleGamepad(const SDL_Event& event)
{
    if (event.type == SDL_CONTROLLERDEVICEADDED || event.type == SDL_CONTROLLERDEVICEREMOVED) {
        const SdlEntryPoints* sdl = LoadSdl();
        if (sdl == nullptr)
            return false;
        if (event.type == SDL_CONTROLLERDEVICEADDED) {
            // An added event gives a device index, opened here; a removal gives the joystick
            // instance ID instead, hence the lookup below.
            SDL_GameController* const gamepad = sdl->SDL_GameControllerOpen(event.cdevice.which);
            if (gamepad == nullptr) {
                VELTO_WARNING("Gamepad %d could not be opened (%s); it does not tilt the device",
                              event.cdevice.which, sdl->SDL_GetError());
                return false;
            }
            m_Gamepads.push_back(gamepad);
            return true;
        }
        const auto it = std::find_if(m_Gamepads.begin(), m_Gamepads.end(), [&](SDL_GameController* gamepad) {
            return sdl->SDL_JoystickInstanceID(sdl->SDL_GameControllerGetJoystick(gamepad)) == event.cdevice.which;
        });
        if (it == m_Gamepads.end())
            return false;
        sdl->SDL_GameControllerClose(*it);
        m_Gamepads.erase(it);
        // Clears the stick so a removed pad leaves no tilt behind; other pads set it again on
        // their next axis motion.
        m_Stick = Vector2f(0.0f, 0.0f);
        return true;
    }
    const SDL_ControllerAxisEvent& axis = event.caxis;
    if (axis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        m_Stick.x = StickValue(axis.value);
    else if (axis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        m_Stick.y = -StickValue(axis.value);   // SDL's y grows downwards
    else
        return false;
    return true;
}

Vector3f SdlInputTranslator::GetAcceleration() const
{
    // Each axis is -1, 0 or 1 from the keys plus the stick, then clamped: Right with the stick at
    // 0.5 gives 1.5, clamped to 1.
    const float keyX = (m_TiltKeys[kTiltRight] ? 1.0f : 0.0f) - (m_TiltKeys[kTiltLeft] ? 1.0f : 0.0f);
    const float keyY = (m_TiltKeys[kTiltUp] ? 1.0f : 0.0f) - (m_TiltKeys[kTiltDown] ? 1.0f : 0.0f);
    const float x = std::clamp(keyX + m_Stick.x, -1.0f, 1.0f);
    const float y = std::clamp(keyY + m_Stick.y, -1.0f, 1.0f);
    // Normalizes (x, y, -1): at rest the result is (0, 0, -1); with x 1 and y 0 the length is
    // about 1.414 and the result about (0.707, 0, -0.707).
    const float length = std::sqrt(x * x + y * y + 1.0f);
    return Vector3f(x / length, y / length, -1.0f / length);
}

void SdlInputTranslator::FeedAcceleration(double timestamp) const
{
    const Vector3f acceleration = GetAcceleration();
    AddAccelerationSample(acceleration.x, acceleration.y, acceleration.z, timestamp);
}

} // namespace Velto
