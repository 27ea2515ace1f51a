#pragma once
#include <cstdint>

namespace Velto {

// Index of the highest set bit of v (floor of log2 v); -1 for 0. The texture
// code counts mipmap levels with it.
inline int32_t HighestBitIndex(uint32_t v)
{
    static constexpr int8_t kLastFourBits[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int32_t index = 0;
    if ((v & 0xFFFF0000u) != 0) {
        v >>= 16;
        index += 16;
    }
    if ((v & 0xFF00u) != 0) {
        v >>= 8;
        index += 8;
    }
    if ((v & 0xF0u) != 0) {
        v >>= 4;
        index += 4;
    }
    return index + kLastFourBits[v];
}

} // namespace Velto
