#include "Runtime/Utilities/XorshiftRandom.h"

#include "Runtime/Utilities/MathUtility.h"

#include <bit>
#include <cmath>

namespace Velto {

namespace {

constexpr uint32_t kSeedMultiplier = 1812433253u;
constexpr uint32_t kFractionMask = 0x7FFFFFu;
// One step above 2^-23, so that a fraction of all ones maps to exactly 1.0.
constexpr float kFractionScale = std::bit_cast<float>(0x34000001u);
constexpr float kOneThird = 0.33333334f;

} // namespace

void XorshiftRandom::Seed(uint32_t seed)
{
    m_X = seed;
    m_Y = m_X * kSeedMultiplier + 1u;
    m_Z = m_Y * kSeedMultiplier + 1u;
    m_W = m_Z * kSeedMultiplier + 1u;
}

uint32_t XorshiftRandom::Get()
{
    const uint32_t t = m_X ^ (m_X << 11);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
    return m_W;
}

float XorshiftRandom::GetFloat()
{
    return static_cast<float>(Get() & kFractionMask) * kFractionScale;
}

float XorshiftRandom::Range(float min, float max)
{
    const float u = GetFloat();
    return min * u + max * (1.0f - u);
}

int32_t XorshiftRandom::RangeInt(int32_t min, int32_t max)
{
    // Unsigned arithmetic: the span of any two ints fits in 32 bits, and the
    // wrap-around of the final sum gives the right signed value.
    const uint32_t low = static_cast<uint32_t>(min);
    const uint32_t high = static_cast<uint32_t>(max);
    if (min < max)
        return static_cast<int32_t>(low + Get() % (high - low));
    if (max < min)
        return static_cast<int32_t>(low - Get() % (low - high));
    return min;
}

Vector3f RandomPointOnUnitSphere(XorshiftRandom& random)
{
    const float z = random.Range(-1.0f, 1.0f);
    const float angle = random.Range(0.0f, kTwoPI);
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
    const float radius = std::pow(random.Range(minRange, 1.0f), kOneThird);
    return Vector3f(extents.x * onSphere.x * radius, extents.y * onSphere.y * radius, extents.z * onSphere.z * radius);
}

Vector3f RandomPointInsideBox(XorshiftRandom& random, const Vector3f& extents)
{
    const float x = random.Range(-extents.x, extents.x);
    const float y = random.Range(-extents.y, extents.y);
    const float z = random.Range(-extents.z, extents.z);
    return Vector3f(x, y, z);
}

} // namespace Velto
