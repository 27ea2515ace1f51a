#pragma once
#include <bit>
#include <cstdint>

namespace Velto {

// Index of the highest set bit of v (floor of log2 v); -1 for 0.
inline int32_t HighestBitIndex(uint32_t v)
{
    return static_cast<int32_t>(std::bit_width(v)) - 1;
}

} // namespace Velto
