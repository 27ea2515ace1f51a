/*
 * Serializes an axis's settings and advances its value once per frame from an InputManager's
 * state. Buttons are stored as key codes but cross the stream as key names, converted on each side
 * of the transfer. Update picks a path by axis type: key axes move the value towards plus or minus
 * one by sensitivity and back towards zero by gravity, mouse and window axes scale this frame's
 * movement, and joystick axes clamp and rescale past the dead zone. Inversion is applied last and
 * undone first on the next call, so key smoothing always continues from the un-inverted value.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// A button field: a key code in memory, the key's name in a stream.
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& key, const char* name)
{
    // Write and type-tree passes fill the name from the code; a read pass takes the name from the
    // stream and turns it back into a code.
    std::string keyName;
    if constexpr (!TransferFunction::kIsReading)
        keyName = GetKeyName(key);
    transfer.Transfer(keyName, name);
    if constexpr (TransferFunction::kIsReading)
        key = GetKeyCode(keyName);
}

} // namespace

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, m_NegativeButton, "negativeButton");
    TransferKeyName(transfer, m_PositiveButton, "positiveButton");
    TransferKeyName(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity");
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    // Aligns the stream after the two one-byte bool fields, before the 32-bit type field.
    transfer.Align();
    transfer.Transfer(m_Type, "type");
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoystickNumber, "joyNum");
}

template void InputAxis::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void InputAxis::Transfer<StreamWriteTransfer>(StreamWriteTransfer&);
template void InputAxis::Transfer<StreamReadTransfer>(StreamReadTransfer&);
template void InputAxis::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Takes back the previous update's inversion; only the key path reads the old value, the other
    // paths overwrite it.
    if (m_Invert)
        m_Value = -m_Value;
    switch (m_Type) {
    case kAxisKeyOrButton:
        UpdateKeyAxis(input, deltaTime);
        break;
    case kAxisMouseMovement:
        // Axis 0 reads x, 1 reads y, and any other number reads the wheel in z.
        m_RawValue = m_Axis == 0 ? input.GetMouseDelta().x : m_Axis == 1 ? input.GetMouseDelta().y
                                                                         : input.GetMouseDelta().z;
        m_Value = m_RawValue * m_Sensitivity;
        break;
    case kAxisJoystick:
        UpdateJoystickAxis(input);
        break;
    case kAxisWindowMovement:
        // Axis 0 reads x and any other number reads y.
        m_RawValue = m_Axis != 0 ? input.GetWindowDelta().y : input.GetWindowDelta().x;
        m_Value = m_RawValue * m_Sensitivity;
        break;
    default:
        break;
    }
    if (m_Invert) {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

void InputAxis::UpdateKeyAxis(const InputManager& input, float deltaTime)
{
    const bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
    const bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
    // Both directions held cancel the raw value, and the smoothed value stays where it was, with
    // no gravity applied.
    if (positive && negative) {
        m_RawValue = 0.0f;
    } else if (positive) {
        m_RawValue = 1.0f;
        // With snap, pressing against a negative value jumps it to zero first. Without snap,
        // gravity adds to the push while the value is still negative: dt 0.02, sensitivity 3,
        // gravity 3 takes -0.5 to -0.44 and then to -0.38.
        if (m_Snap && m_Value < 0.0f) {
            m_Value = 0.0f;
        } else {
            m_Value += deltaTime * m_Sensitivity;
            if (m_Value < 0.0f)
                m_Value += deltaTime * m_Gravity;
        }
        m_Value = std::min(m_Value, 1.0f);
    } else if (negative) {
        m_RawValue = -1.0f;
        if (m_Snap && m_Value > 0.0f) {
            m_Value = 0.0f;
        } else {
            m_Value -= deltaTime * m_Sensitivity;
            if (m_Value > 0.0f)
                m_Value -= deltaTime * m_Gravity;
        }
        m_Value = std::max(m_Value, -1.0f);
    } else {
        m_RawValue = 0.0f;
        // Each step moves towards zero and stops there without crossing: 0.5 with dt 0.1 and
        // gravity 3 becomes 0.2, then 0. A gravity of 0 holds the value.
        if (m_Gravity != 0.0f) {
            const float step = deltaTime * m_Gravity;
            m_Value = m_Value > 0.0f ? std::max(m_Value - step, 0.0f) : std::min(m_Value + step, 0.0f);
        }
    }
}

void InputAxis::UpdateJoystickAxis(const InputManager& input)
{
    m_RawValue = input.GetJoystickValue(m_JoystickNumber, m_Axis);
    const float value = m_RawValue * m_Sensitivity;
    // Values beyond plus or minus one clamp before the dead zone is checked. The rest are rescaled
    // so that the range from dead to 1 maps onto 0 to 1: with dead 0.19, 0.595 gives 0.405 / 0.81
    // = 0.5.
    if (value > 1.0f)
        m_Value = 1.0f;
    else if (value < -1.0f)
        m_Value = -1.0f;
    else if (std::fabs(value) < m_Dead)
        m_Value = 0.0f;
    else if (value > 0.0f)
        m_Value = (value - m_Dead) / (1.0f - m_Dead);
    else
        m_Value = -((-value - m_Dead) / (1.0f - m_Dead));
}

} // namespace Velto
