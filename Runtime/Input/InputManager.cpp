/*
 * Builds the default axis set, serializes the axes and holds the key, mouse, window and joystick
 * state that the axes read. The platform layer writes keys with SetKeyState and joysticks with
 * SetJoystickValue. ProcessInput then updates each axis with the time manager's delta, and
 * EndFrame clears the press and release events and the movement, so an event lasts one pass. Every
 * key and joystick access checks its range first and falls back to false or 0.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cmath>

namespace Velto {

namespace {

// ---- Default axes ----

InputAxis KeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                  const char* altNegative)
{
    // Sensitivity 3 reaches full value from rest in a third of a second, gravity 3 returns in the
    // same time, and snap zeroes the value when the direction reverses.
    InputAxis axis(name);
    axis.m_Type = kAxisKeyOrButton;
    axis.m_Gravity = 3.0f;
    axis.m_Sensitivity = 3.0f;
    axis.m_Snap = true;
    axis.m_PositiveButton = GetKeyCode(positive);
    axis.m_NegativeButton = GetKeyCode(negative);
    axis.m_AltPositiveButton = GetKeyCode(altPositive);
    axis.m_AltNegativeButton = GetKeyCode(altNegative);
    return axis;
}

// altPositive "" is no alternative button.
InputAxis ButtonAxis(const char* name, const char* positive, const char* altPositive)
{
    InputAxis axis(name);
    axis.m_Type = kAxisKeyOrButton;
    // A rate of 1000 per second reaches 1 in a single update whenever the delta is 0.001 or more,
    // so these axes act as on/off buttons.
    axis.m_Gravity = 1000.0f;
    axis.m_Sensitivity = 1000.0f;
    axis.m_Snap = false;
    axis.m_PositiveButton = GetKeyCode(positive);
    axis.m_AltPositiveButton = GetKeyCode(altPositive);
    return axis;
}

InputAxis MovementAxis(const char* name, InputAxisType type, int32_t axisNumber)
{
    InputAxis axis(name);
    axis.m_Type = type;
    // The mouse and window paths never read the dead zone; sensitivity scales the raw movement.
    axis.m_Dead = 0.0f;
    axis.m_Sensitivity = 0.1f;
    axis.m_Axis = axisNumber;
    return axis;
}

InputAxis JoystickAxis(const char* name, int32_t axisNumber, bool invert)
{
    InputAxis axis(name);
    axis.m_Type = kAxisJoystick;
    axis.m_Gravity = 0.0f;
    axis.m_Dead = 0.19f;
    axis.m_Sensitivity = 1.0f;
    axis.m_Snap = false;
    axis.m_Invert = invert;
    axis.m_Axis = axisNumber;
    return axis;
}

} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(InputManager, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(InputManager)

InputManager::InputManager(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode),
      m_JoystickValues(kJoystickCount, std::vector<float>(kJoystickAxisCount, 0.0f))
{
    MakeDefaultAxes();
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Axes, "m_Axes");
}

void InputManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    // MakeDefaultAxes appends, so without the clear the 17 defaults would be added again.
    m_Axes.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    // Keyboard and joystick axes share names such as Horizontal; GetAxis returns whichever of them
    // has the larger magnitude.
    m_Axes.push_back(KeyAxis("Horizontal", "right", "left", "d", "a"));
    m_Axes.push_back(KeyAxis("Vertical", "up", "down", "w", "s"));
    m_Axes.push_back(ButtonAxis("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(ButtonAxis("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(ButtonAxis("Fire3", "left cmd", "mouse 2"));
    m_Axes.push_back(ButtonAxis("Jump", "space", ""));
    m_Axes.push_back(MovementAxis("Mouse X", kAxisMouseMovement, 0));
    m_Axes.push_back(MovementAxis("Mouse Y", kAxisMouseMovement, 1));
    m_Axes.push_back(MovementAxis("Mouse ScrollWheel", kAxisMouseMovement, 2));
    m_Axes.push_back(MovementAxis("Window Shake X", kAxisWindowMovement, 0));
    m_Axes.push_back(MovementAxis("Window Shake Y", kAxisWindowMovement, 1));
    m_Axes.push_back(JoystickAxis("Horizontal", 0, false));
    m_Axes.push_back(JoystickAxis("Vertical", 1, true));
    m_Axes.push_back(ButtonAxis("Fire1", "joystick button 0", ""));
    m_Axes.push_back(ButtonAxis("Fire2", "joystick button 1", ""));
    m_Axes.push_back(ButtonAxis("Fire3", "joystick button 2", ""));
    m_Axes.push_back(ButtonAxis("Jump", "joystick button 3", ""));
}

void InputManager::ProcessInput()
{
    const TimeManager* const timeManager = GetTimeManager();
    // Without a time manager the delta is 0, so key axes stop moving while mouse, window and
    // joystick axes still follow their input.
    const float deltaTime = timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::EndFrame()
{
    // Held keys and joystick values are left as they are; only per-frame events and movement end
    // here.
    m_KeyDownEvents.reset();
    m_KeyUpEvents.reset();
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_WindowDelta = Vector2f(0.0f, 0.0f);
}

void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    m_CurrentKeyState.reset();
    m_KeyDownEvents.reset();
    m_KeyUpEvents.reset();
    for (std::vector<float>& joystick : m_JoystickValues)
        std::fill(joystick.begin(), joystick.end(), 0.0f);
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_WindowDelta = Vector2f(0.0f, 0.0f);
}

void InputManager::SetKeyState(int key, bool down)
{
    if (!IsValidKeyCode(key))
        return;
    const size_t bit = static_cast<size_t>(key);
    // Events are set only on a change of state, so repeated down calls while a key is held add no
    // new event.
    if (down && !m_CurrentKeyState[bit])
        m_KeyDownEvents[bit] = true;
    if (!down && m_CurrentKeyState[bit])
        m_KeyUpEvents[bit] = true;
    m_CurrentKeyState[bit] = down;
}

bool InputManager::GetKey(int key) const
{
    if (!IsValidKeyCode(key))
        return false;
    const size_t bit = static_cast<size_t>(key);
    // The down event counts as held, so a key pressed and released within one frame still reads as
    // held for that frame.
    return m_CurrentKeyState[bit] || m_KeyDownEvents[bit];
}

bool InputManager::GetKeyDown(int key) const
{
    return IsValidKeyCode(key) && m_KeyDownEvents[static_cast<size_t>(key)];
}

bool InputManager::GetKeyUp(int key) const
{
    return IsValidKeyCode(key) && m_KeyUpEvents[static_cast<size_t>(key)];
}

float InputManager::GetAxis(const std::string& name) const
{
    float value = 0.0f;
    for (const InputAxis& axis : m_Axes) {
        // The strict comparison keeps the earlier axis on a tie and never picks a value of 0:
        // keyboard Horizontal at 0.4 and joystick Horizontal at -0.7 give -0.7.
        if (axis.GetName() == name && std::fabs(axis.GetValue()) > std::fabs(value))
            value = axis.GetValue();
    }
    return value;
}

float InputManager::GetJoystickValue(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickValues[static_cast<size_t>(joystick)][static_cast<size_t>(axis)];
}

void InputManager::SetJoystickValue(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickValues[static_cast<size_t>(joystick)][static_cast<size_t>(axis)] = value;
}

InputManager* GetInputManager()
{
    return DynamicObjectCast<InputManager>(GetManagerByIndex(kInputManagerSlot));
}


void RegisterInputClasses()
{
    TimeManager::DeclareClass();
    InputManager::DeclareClass();
}

} // namespace Velto
