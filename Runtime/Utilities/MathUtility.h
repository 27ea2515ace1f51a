#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

// Scalar helpers shared by the math records.
namespace Velto {

// Single-precision pi and 2 pi (the Euler wrap-around adds and subtracts the latter).
inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kTwoPI = 6.2831855f;

// Degrees to radians as (d / 360 + d / 360) * pi, each step in single
// precision: the rounding every engine caller has always seen.
inline float Deg2Rad(float degrees)
{
    return (degrees / 360.0f + degrees / 360.0f) * kPI;
}

// Smallest power of two not below n: the bits of n - 1 smeared right, plus one.
// 0 gives 0, and so does anything above 2^31 (the sum wraps).
constexpr uint32_t NextPowerOfTwo(uint32_t n)
{
    n -= 1;
    n |= n >> 16;
    n |= n >> 8;
    n |= n >> 4;
    n |= n >> 2;
    n |= n >> 1;
    return n + 1;
}

// Zeroes a record of four floats (rectangles, colours, four-vectors).
template <class FourFloats> inline void ClearFourFloats(FourFloats& value)
{
    static_assert(sizeof(FourFloats) == 4 * sizeof(float) && std::is_trivially_copyable_v<FourFloats>,
        "ClearFourFloats takes a plain record of four floats");
    std::memset(static_cast<void*>(&value), 0, sizeof(FourFloats));
}

}   // namespace Velto
