#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <type_traits>

namespace Velto {

// Sphere as centre and radius (light ranges, culling spheres).
struct Sphere {
    Vector3f center;
    float radius;

    Sphere() = default;   // uninitialised, like a C struct
    constexpr Sphere(const Vector3f& inCenter, float inRadius)
        : center(inCenter)
        , radius(inRadius)
    {
    }
};

static_assert(sizeof(Sphere) == 16 && offsetof(Sphere, radius) == 12);
static_assert(std::is_standard_layout_v<Sphere> && std::is_trivially_copyable_v<Sphere>);

}   // namespace Velto
