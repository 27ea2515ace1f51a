/*
 * Builds two lookup tables between integer key codes and their text names, once, on first use, and
 * answers lookups in both directions. BuildKeyNameTables fills the code-to-name map from fixed
 * names, single characters and numbered runs, then inverts it into the name-to-code map. Tables
 * keeps the result in a function-local static that GetKeyName, GetKeyCode and GetKeyNameCount
 * share.
 */
#include "Runtime/Input/KeyNames.h"

#include "Runtime/Utilities/Word.h"

#include <map>

namespace Velto {

namespace {

struct KeyNameTables {
    std::map<int, std::string> names;                  // code -> name
    // The transparent comparator lets find take a string_view without building a std::string.
    std::map<std::string, int, std::less<>> codes;     // name -> code
};

// Names count consecutive codes, numbering from firstNumber; (282, 15, "f%d", 1) gives 282 "f1"
// through 296 "f15".
void AddNumbered(std::map<int, std::string>& names, int firstCode, int count, const char* format, int firstNumber)
{
    for (int i = 0; i < count; ++i)
        names[firstCode + i] = FormatString(format, firstNumber + i);
}

KeyNameTables BuildKeyNameTables()
{
    KeyNameTables tables;
    std::map<int, std::string>& names = tables.names;
    names[8] = "backspace";
    names[9] = "tab";
    names[12] = "clear";
    names[13] = "return";
    names[19] = "pause";
    names[27] = "escape";
    names[32] = "space";
    // Printable characters name themselves; '%' (37) has no name.
    for (int c = 33; c <= 64; ++c) {
        if (c != 37)
            names[c] = std::string(1, static_cast<char>(c));
    }
    // Covers '[' through 'z', so lowercase letters are named but uppercase 65 to 90 are not, and
    // "A" has no code.
    for (int c = 91; c <= 122; ++c)
        names[c] = std::string(1, static_cast<char>(c));
    names[127] = "delete";
    // Codes 160 to 255 become "world 0" to "world 95".
    AddNumbered(names, 160, 96, "world %d", 0);
    // Keypad digits: 256 "[0]" to 265 "[9]".
    AddNumbered(names, 256, 10, "[%d]", 0);
    const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
    for (int i = 0; i < 7; ++i)
        names[266 + i] = keypad[i];
    const char* const navigation[] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
    for (int i = 0; i < 9; ++i)
        names[273 + i] = navigation[i];
    // Codes 297 to 299 stay unnamed between the function keys and 300.
    AddNumbered(names, 282, 15, "f%d", 1);
    const char* const modifiers[] = {"numlock",   "caps lock",  "scroll lock", "right shift", "left shift",
                                     "right ctrl", "left ctrl", "right alt",   "left alt",    "right cmd",
                                     "left cmd",  "left super", "right super", "alt gr",      "compose",
                                     "help",      "print screen", "sys req",   "break",       "menu",
                                     "power",     "euro",       "undo"};
    for (int i = 0; i < 23; ++i)
        names[300 + i] = modifiers[i];
    // Mouse 0 to 6 fill 323 to 329, ending just before the joystick codes.
    AddNumbered(names, kFirstMouseButtonKey, 7, "mouse %d", 0);
    AddNumbered(names, kFirstJoystickButtonKey, kJoystickButtonsPerJoystick, "joystick button %d", 0);
    // The joystick 0 block keeps the unnumbered "joystick button n" names; joystick 2 button 5 is
    // 330 + 40 + 5 = 375, and the last code is 529.
    for (int joystick = 1; joystick < 10; ++joystick) {
        const int first = kFirstJoystickButtonKey + kJoystickButtonsPerJoystick * joystick;
        for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
            names[first + button] = FormatString("joystick %d button %d", joystick, button);
    }
    // The map iterates in ascending code order and emplace never overwrites, so if two codes
    // shared a name the lower code would win.
    for (const auto& [code, name] : names)
        tables.codes.emplace(name, code);
    return tables;
}

const KeyNameTables& Tables()
{
    static const KeyNameTables tables = BuildKeyNameTables();
    return tables;
}

} // namespace

std::string GetKeyName(int key)
{
    const auto& names = Tables().names;
    const auto found = names.find(key);
    return found != names.end() ? found->second : std::string();
}

int GetKeyCode(std::string_view name)
{
    const auto& codes = Tables().codes;
    const auto found = codes.find(name);
    // Code 0 has no name, so 0 cannot be mistaken for a real match.
    return found != codes.end() ? found->second : 0;
}

size_t GetKeyNameCount()
{
    return Tables().names.size();
}

} // namespace Velto
