#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

// The engine's device-independent input: the virtual axes scripts read by
// name, the held state and per-frame press and release events of every key
// code, the mouse position and movement, joystick values, and the quit and
// text-field flags. The platform layer writes it before each player-loop pass;
// the loop runs ProcessInput, then EndFrame at the end of the pass. Main thread only.
class InputManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    static constexpr int kJoystickCount = 10;
    static constexpr int kJoystickAxisCount = 20;

    InputManager(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Per pass (player loop) ----
    // Updates every axis, in array order, with the time manager's delta.
    void ProcessInput();
    // Clears the key events and the mouse and window movement.
    void EndFrame();
    // Clears every axis, key, joystick value and movement.
    void ResetInput();

    // ---- Keys (codes outside 0..529 are never held) ----
    // Going down sets the key-down event, going up the key-up event.
    void SetKeyState(int key, bool down);
    // Held, or went down during this frame.
    bool GetKey(int key) const;
    bool GetKeyDown(int key) const;
    bool GetKeyUp(int key) const;
    // Mouse button n is key code 323 + n; a button whose code falls outside
    // the key table is never held.
    bool GetMouseButton(int button) const { return GetKey(MouseButtonKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseButtonKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseButtonKey(button)); }
    // The key code of a mouse button; -1 when it lies outside 0..529.
    static int MouseButtonKey(int button)
    {
        const int64_t key = int64_t{kFirstMouseButtonKey} + button;
        return key >= 0 && key < kKeyCodeCount ? static_cast<int>(key) : -1;
    }

    // ---- Axes ----
    // The value of the axis of that name with the largest absolute value (the
    // earlier axis on a tie); 0 when none has the name.
    float GetAxis(const std::string& name) const;
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    // Appends the 17 default axes.
    void MakeDefaultAxes();

    // ---- Mouse, window and joysticks ----
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMousePosition() const { return m_MousePos; }
    void SetMousePosition(const Vector2f& position) { m_MousePos = position; }
    const Vector2f& GetWindowDelta() const { return m_WindowDelta; }
    // 0 outside the 10 x 20 table.
    float GetJoystickValue(int joystick, int axis) const;
    void SetJoystickValue(int joystick, int axis, float value);

    // ---- Text input and quitting ----
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    bool ShouldQuit() const { return m_QuitRequested; }
    void QuitApplication() { m_QuitRequested = true; }
    void CancelQuitApplication() { m_QuitRequested = false; }

    // ---- Object overrides ----
    void ResetToDefaults() override;
    void CheckConsistency() override { ResetInput(); }

protected:
    ~InputManager() override = default;

private:
    using KeyBits = std::bitset<kKeyCodeCount>;

    std::vector<InputAxis> m_Axes;
    KeyBits m_CurrentKeyState;
    KeyBits m_KeyDownEvents;
    KeyBits m_KeyUpEvents;
    Vector3f m_MouseDelta{0.0f, 0.0f, 0.0f};   // x, y, wheel of this frame
    Vector2f m_MousePos{0.0f, 0.0f};           // pixels
    Vector2f m_WindowDelta{0.0f, 0.0f};        // stays 0 on this platform
    std::vector<std::vector<float>> m_JoystickValues;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos{0.0f, 0.0f};
    bool m_TextFieldInput = false;
    bool m_QuitRequested = false;
};

// The manager of slot 1, or null.
InputManager* GetInputManager();

// Registers the input and time managers with the class registry.
void RegisterInputClasses();

} // namespace Velto
