/*
 * Makes random version-4 identifiers from kernel random bytes and converts them to and from a
 * 32-digit hexadecimal text. NewGUID fills 16 bytes through FillRandom, sets the version and
 * variant bits, then copies the bytes into the four words. GUIDToString writes each word's nibbles
 * lowest first, and StringToGUID ORs them back into a fresh GUID, so the two round-trip.
 */
#include "Runtime/Utilities/GUID.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace Velto {

namespace {

// Fills bytes from the kernel's random source; false when it fails.
bool FillRandom(unsigned char* bytes, size_t size)
{
    size_t filled = 0;
    while (filled < size) {
        // getrandom may return fewer bytes than asked, so the loop advances by what it got. An
        // interrupted call is retried; any other error fails.
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

} // namespace

GUID NewGUID()
{
    unsigned char bytes[16];
    GUID guid;
    if (!FillRandom(bytes, sizeof(bytes))) {
        VELTO_ERROR("Failed to create a GUID (errno:%d)", errno);
        // On failure the default-constructed GUID is returned, after the error is logged.
        return guid;
    }
    // Keeps the low nibble and sets the high nibble to 4.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);   // version 4: random
    // Forces the top two bits to binary 10.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);   // RFC 4122 variant
    std::memcpy(guid.data, bytes, sizeof(bytes));
    return guid;
}

std::string GUIDToString(const GUID& guid)
{
    static const char kHexDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word) {
        // Nibble n of word w lands at position w*8+n, so word 0x1234ABCD reads "dcba4321".
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHexDigits[(guid.data[word] >> (nibble * 4)) & 0xF];
    }
    return text;
}

bool StringToGUID(std::string_view text, GUID& outGUID)
{
    if (text.size() != 32)
        return false;
    GUID guid;
    for (size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        uint32_t nibble = 0;
        if (c >= '0' && c <= '9')
            nibble = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            nibble = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            nibble = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        // Digit 9 goes to word 1, shifted by 4. The GUID starts zeroed, so OR is enough.
        guid.data[index / 8] |= nibble << ((index % 8) * 4);
    }
    // outGUID is written only after all 32 digits have parsed.
    outGUID = guid;
    return true;
}

} // namespace Velto
