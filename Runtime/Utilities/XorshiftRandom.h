#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <bit>
#include <cstdint>

namespace Velto {

// xorshift-128 random generator: four 32-bit words of state, one step per
// number. Particle code keeps generators of its own, scripts draw from another,
// so neither disturbs the other's sequence. Not thread-safe.
class XorshiftRandom {
public:
    // x = seed and each following word = previous * 1812433253 + 1 (mod 2^32).
    explicit XorshiftRandom(uint32_t seed = 0) { Seed(seed); }
    void Seed(uint32_t seed);

    // The next 32-bit number.
    uint32_t Get()
    {
        const uint32_t t = m_X ^ (m_X << 11);
        m_X = m_Y;
        m_Y = m_Z;
        m_Z = m_W;
        m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
        return m_W;
    }

    // The low 23 bits of the next number times the float one step above 2^-23:
    // 0 up to and including 1.0 (all 23 bits set gives exactly 1.0).
    float GetFloat() { return static_cast<float>(Get() & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u); }

    // min u + max (1 - u) with u = GetFloat(): u = 0 gives max, u = 1 gives min;
    // both ends can occur and min may exceed max. Single precision.
    float Range(float min, float max)
    {
        const float u = GetFloat();
        return min * u + max * (1.0f - u);
    }

    // min .. max - 1 when min < max, max + 1 .. min when max < min (the modulo is
    // taken on unsigned values); min without drawing when both are equal.
    int32_t RangeInt(int32_t min, int32_t max);

    // The four words of state, x first: for code that runs several steps at
    // once and hands the generator on where it left off.
    void GetState(uint32_t (&out)[4]) const
    {
        out[0] = m_X;
        out[1] = m_Y;
        out[2] = m_Z;
        out[3] = m_W;
    }
    void SetState(const uint32_t (&state)[4])
    {
        m_X = state[0];
        m_Y = state[1];
        m_Z = state[2];
        m_W = state[3];
    }

private:
    uint32_t m_X, m_Y, m_Z, m_W;
};

// A uniform point on the unit sphere: z = Range(-1, 1) first, then the angle
// Range(0, 2 pi). Draws two numbers.
Vector3f RandomPointOnUnitSphere(XorshiftRandom& random);

// A point on the unit sphere times GetFloat()^(1/3): uniform in the unit ball.
// Draws three numbers.
Vector3f RandomPointInsideUnitSphere(XorshiftRandom& random);

// A point inside the unit ball scaled per axis by the extents.
Vector3f RandomPointInsideEllipsoid(XorshiftRandom& random, const Vector3f& extents);

// A point of the shell between the ellipsoid scaled by minRange (0..1) and
// the ellipsoid itself: a point on the unit sphere, then the radius
// Range(minRange, 1)^(1/3).
Vector3f RandomPointBetweenEllipsoids(XorshiftRandom& random, const Vector3f& extents, float minRange);

// Range(-e, e) per axis, x drawn first.
inline Vector3f RandomPointInsideBox(XorshiftRandom& random, const Vector3f& extents)
{
    const float x = random.Range(-extents.x, extents.x);
    const float y = random.Range(-extents.y, extents.y);
    const float z = random.Range(-extents.z, extents.z);
    return Vector3f(x, y, z);
}

} // namespace Velto
