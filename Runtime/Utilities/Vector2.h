#pragma once
#include <cstddef>
#include <limits>
#include <type_traits>

namespace Velto {

// Two-component float vector (texture coordinates, screen positions). A plain
// record: the managed Vector2 has the same layout and is read in place.
struct Vector2f {
    float x, y;

    Vector2f() = default;   // uninitialised, like a C struct; Vector2f{} is zero
    constexpr Vector2f(float inX, float inY)
        : x(inX)
        , y(inY)
    {
    }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
    static const Vector2f infinityVec;   // (+inf, +inf)
    static const float infinity;   // +inf
};

inline constexpr Vector2f Vector2f::zero {0.0f, 0.0f};
inline constexpr Vector2f Vector2f::xAxis {1.0f, 0.0f};
inline constexpr Vector2f Vector2f::yAxis {0.0f, 1.0f};
inline constexpr float Vector2f::infinity = std::numeric_limits<float>::infinity();
inline constexpr Vector2f Vector2f::infinityVec {Vector2f::infinity, Vector2f::infinity};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator-(const Vector2f& v)
{
    return Vector2f(-v.x, -v.y);
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}

inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}

static_assert(sizeof(Vector2f) == 8 && offsetof(Vector2f, y) == 4);
static_assert(
    std::is_standard_layout_v<
        Vector2f> && std::is_trivially_copyable_v<Vector2f> && std::is_trivially_default_constructible_v<Vector2f>);

}   // namespace Velto
