#pragma once
#include <string>
#include <string_view>

namespace Velto {

// Key codes: keyboard keys, mouse buttons (323 + n) and joystick buttons
// (330 + 20 x joystick + button).
inline constexpr int kKeyCodeCount = 530;
inline constexpr int kFirstMouseButtonKey = 323;
inline constexpr int kFirstJoystickButtonKey = 330;
inline constexpr int kJoystickButtonsPerJoystick = 20;

inline bool IsValidKeyCode(int key)
{
    return key >= 0 && key < kKeyCodeCount;
}

// The name of a key code ("left ctrl", "mouse 0", "joystick 2 button 5");
// empty for a code without a name. The tables are built once per process.
std::string GetKeyName(int key);
// The key code of a name (exact); 0 for an unknown name.
int GetKeyCode(std::string_view name);
// Number of named key codes.
size_t GetKeyNameCount();

} // namespace Velto
