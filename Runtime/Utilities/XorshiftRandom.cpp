/*
 * Seeds the xorshift generator and turns its draws into integer ranges and points on or inside
 * spheres, ellipsoids and shells. Each sampler takes its numbers from the generator it is given,
 * so the order of the calls fixes which values each sampler gets.
 */
#include "Runtime/Utilities/XorshiftRandom.h"

#include "Runtime/Utilities/MathUtility.h"

#include <cmath>

namespace Velto {

namespace {

// This multiplier spreads one seed over four words; seed 0 still gives y = 0 * 1812433253 + 1 = 1,
// so the state is not all zeros.
constexpr uint32_t kSeedMultiplier = 1812433253u;
// This is the exponent for the cube root: a ball's volume grows as r^3, so the radius u^(1/3)
// spreads points evenly by volume.
constexpr float kOneThird = 0.33333334f;

} // namespace

void XorshiftRandom::Seed(uint32_t seed)
{
    m_X = seed;
    m_Y = m_X * kSeedMultiplier + 1u;
    m_Z = m_Y * kSeedMultiplier + 1u;
    m_W = m_Z * kSeedMultiplier + 1u;
}

int32_t XorshiftRandom::RangeInt(int32_t min, int32_t max)
{
    // Unsigned arithmetic: the span of any two ints fits in 32 bits, and the
    // wrap-around of the final sum gives the right signed value.
    const uint32_t low = static_cast<uint32_t>(min);
    const uint32_t high = static_cast<uint32_t>(max);
    // For example, min = -3 and max = 2 give high - low = 5 after wrap-around, so the result is -3
    // + (0..4), which is -3..1.
    if (min < max)
        return static_cast<int32_t>(low + Get() % (high - low));
    // For example, min = 2 and max = -3 give low - high = 5, so the result is 2 - (0..4), which is
    // -2..2.
    if (max < min)
        return static_cast<int32_t>(low - Get() % (low - high));
    // This returns without calling Get, so the generator's state does not move.
    return min;
}

Vector3f RandomPointOnUnitSphere(XorshiftRandom& random)
{
    const float z = random.Range(-1.0f, 1.0f);
    const float angle = random.Range(0.0f, kTwoPI);
    // This is the radius of the circle at height z; it is 0 at z = ±1.
    const float radius = std::sqrt(1.0f - z * z);
    return Vector3f(radius * std::cos(angle), radius * std::sin(angle), z);
}

Vector3f RandomPointInsideUnitSphere(XorshiftRandom& random)
{
    const Vector3f onSphere = RandomPointOnUnitSphere(random);
    return onSphere * std::pow(random.GetFloat(), kOneThird);
}

Vector3f RandomPointInsideEllipsoid(XorshiftRandom& random, const Vector3f& extents)
{
    return Scale(RandomPointInsideUnitSphere(random), extents);
}

Vector3f RandomPointBetweenEllipsoids(XorshiftRandom& random, const Vector3f& extents, float minRange)
{
    const Vector3f onSphere = RandomPointOnUnitSphere(random);
    // minRange is taken as a volume fraction: 0.125 gives an inner radius of 0.125^(1/3) = 0.5.
    const float radius = std::pow(random.Range(minRange, 1.0f), kOneThird);
    return Vector3f(extents.x * onSphere.x * radius, extents.y * onSphere.y * radius, extents.z * onSphere.z * radius);
}

} // namespace Velto
