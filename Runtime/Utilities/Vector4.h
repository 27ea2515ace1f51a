#pragma once
#include <cstddef>
#include <type_traits>

namespace Velto {

// Four-component float vector (shader parameters, tangents). A plain record
// with the layout of the managed Vector4.
struct Vector4f {
    float x, y, z, w;

    Vector4f() = default;   // uninitialised, like a C struct; Vector4f{} is zero
    constexpr Vector4f(float inX, float inY, float inZ, float inW)
        : x(inX)
        , y(inY)
        , z(inZ)
        , w(inW)
    {
    }

    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }
};

static_assert(
    sizeof(Vector4f) == 16 && offsetof(Vector4f, y) == 4 && offsetof(Vector4f, z) == 8 && offsetof(Vector4f, w) == 12);
static_assert(
    std::is_standard_layout_v<
        Vector4f> && std::is_trivially_copyable_v<Vector4f> && std::is_trivially_default_constructible_v<Vector4f>);

}   // namespace Velto
