#pragma once
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace Velto {

// Three-component float vector: positions, directions, scales, Euler angles
// (radians). A plain record: the managed Vector3 has the same layout and
// internal calls read and write it in place.
struct Vector3f {
    float x, y, z;

    Vector3f() = default;   // uninitialised, like a C struct; Vector3f{} is zero
    constexpr Vector3f(float inX, float inY, float inZ)
        : x(inX)
        , y(inY)
        , z(inZ)
    {
    }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;   // (+inf, +inf, +inf): the minimum of an empty box
    static const float infinity;   // +inf
};

inline constexpr Vector3f Vector3f::zero {0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one {1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis {1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis {0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis {0.0f, 0.0f, 1.0f};
inline constexpr float Vector3f::infinity = std::numeric_limits<float>::infinity();
inline constexpr Vector3f Vector3f::infinityVec {Vector3f::infinity, Vector3f::infinity, Vector3f::infinity};

inline bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Below this length a vector counts as zero (normalising, orthonormalising).
inline constexpr float kVectorEpsilon = 0.00001f;

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator-(const Vector3f& v)
{
    return Vector3f(-v.x, -v.y, -v.z);
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
// Divides by the length; a zero vector gives NaNs.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
// Unit length, or the zero vector when the length is at most 1e-5.
inline Vector3f SafeNormalize(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f::zero;
}

// Per component: b when b < a, else a (so equal values and NaN comparisons keep a).
inline Vector3f ComponentMin(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z);
}
// Per component: b when a < b, else a.
inline Vector3f ComponentMax(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, a.z < b.z ? b.z : a.z);
}

// Some unit vector orthogonal to v. v must not be zero (no guard).
Vector3f OrthoNormalVector(const Vector3f& v);

// Makes a a unit vector ((1, 0, 0) when it is shorter than 0.00001) and b a unit
// vector orthogonal to it, keeping b's direction in the plane of a and b when it
// has one.
void OrthoNormalizeVectors(Vector3f& a, Vector3f& b);

// Spherical interpolation of direction and length from a (t = 0) to b (t = 1).
// Falls back to the linear blend for near-zero or nearly parallel vectors.
Vector3f SlerpVector(const Vector3f& a, const Vector3f& b, float t);

static_assert(sizeof(Vector3f) == 12 && offsetof(Vector3f, y) == 4 && offsetof(Vector3f, z) == 8);
static_assert(
    std::is_standard_layout_v<
        Vector3f> && std::is_trivially_copyable_v<Vector3f> && std::is_trivially_default_constructible_v<Vector3f>);

}   // namespace Velto
