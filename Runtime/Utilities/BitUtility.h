#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Velto {

// Index of the highest set bit of v (floor of log2 v); -1 for 0.
inline int32_t HighestBitIndex(uint32_t v)
{
    return static_cast<int32_t>(std::bit_width(v)) - 1;
}

// Big-endian 32-bit values, as in the headers of serialized files and web streams.
inline uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

inline void AppendBigEndian32(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value >> 24));
    bytes.push_back(static_cast<uint8_t>(value >> 16));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

// Bit-for-bit equality of count floats (-0 differs from 0, a NaN equals its
// own bits): what a cache of values already sent or computed compares by. A
// word loop, as a library compare costs more than these few words on a hot path.
inline bool SameBits(const float* a, const float* b, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t x = 0;
        uint32_t y = 0;
        std::memcpy(&x, a + i, sizeof(x));
        std::memcpy(&y, b + i, sizeof(y));
        if (x != y)
            return false;
    }
    return true;
}

inline bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace Velto
