#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Velto {

// 128-bit globally unique identifier: four 32-bit words (16 bytes).
struct GUID {
    uint32_t data[4] = {0, 0, 0, 0};
};

// A new random (version 4) UUID; its 16 bytes become the four words in memory
// order. All zero, with an error logged, when the system has no random source.
GUID NewGUID();

// 32 lower-case hexadecimal digits, 8 per word in word order; within a word
// the digits run from the lowest nibble to the highest.
std::string GUIDToString(const GUID& guid);
// The reverse of GUIDToString: exactly 32 hexadecimal digits (either case);
// false, and outGUID unchanged, for anything else.
bool StringToGUID(std::string_view text, GUID& outGUID);

} // namespace Velto
