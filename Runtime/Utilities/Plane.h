#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <type_traits>

namespace Velto {

// Plane n . p + distance = 0. A point is on the positive side when
// n . p + distance >= 0; a frustum is six planes with normals pointing inwards.
struct Plane {
    Vector3f normal;
    float distance;

    Plane() = default;   // uninitialised, like a C struct
    constexpr Plane(const Vector3f& inNormal, float inDistance)
        : normal(inNormal)
        , distance(inDistance)
    {
    }

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

static_assert(sizeof(Plane) == 16 && offsetof(Plane, distance) == 12);
static_assert(std::is_standard_layout_v<Plane> && std::is_trivially_copyable_v<Plane>);

}   // namespace Velto
