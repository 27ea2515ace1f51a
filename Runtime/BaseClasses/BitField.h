#pragma once
#include <cstdint>

namespace Velto {

// A 32-bit mask of layers (bit n = layer n), serialized as "BitField" with one
// UInt32 "m_Bits".
struct BitField {
    uint32_t m_Bits = 0;

    bool operator==(const BitField&) const = default;
};

} // namespace Velto
