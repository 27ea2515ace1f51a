#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace Velto {

class InputManager;

// Kinds of input an axis reads.
enum InputAxisType : int32_t {
    kAxisKeyOrButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
    kAxisWindowMovement = 3,
};

// A virtual axis that scripts read by name: a pair of keys smoothed towards
// -1..1, or a mouse, joystick or window movement scaled by its sensitivity.
// Buttons are key codes in memory and key names in files.
class InputAxis {
public:
    InputAxis() = default;
    explicit InputAxis(std::string name) : m_Name(std::move(name)) {}
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Advances the value by deltaTime seconds from the input's current state.
    virtual void Update(const InputManager& input, float deltaTime);

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::string& GetName() const { return m_Name; }
    float GetValue() const { return m_Value; }
    float GetValueRaw() const { return m_RawValue; }
    void ResetValue()
    {
        m_Value = 0.0f;
        m_RawValue = 0.0f;
    }

    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int32_t m_PositiveButton = 0;
    int32_t m_NegativeButton = 0;
    int32_t m_AltPositiveButton = 0;
    int32_t m_AltNegativeButton = 0;
    int32_t m_JoystickNumber = 0;
    int32_t m_Type = kAxisKeyOrButton;
    float m_Value = 0.0f;      // kept un-inverted between updates
    float m_RawValue = 0.0f;
    int32_t m_Axis = 0;
    float m_Gravity = 0.0f;        // units per second back to 0
    float m_Dead = 0.001f;         // joystick dead zone
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;

private:
    void UpdateKeyAxis(const InputManager& input, float deltaTime);
    void UpdateJoystickAxis(const InputManager& input);
};

} // namespace Velto
