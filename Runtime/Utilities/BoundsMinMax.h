#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <type_traits>

namespace Velto {

struct AABB;

// Box as its two corners, for gathering bounds point by point: Init() makes it
// empty (min +inf, max -inf), so the first point grown into it becomes both
// corners. Convert it with ToAABB() only when IsValid().
struct BoundsMinMax {
    Vector3f m_Min;
    Vector3f m_Max;

    BoundsMinMax() = default;   // uninitialised, like a C struct; call Init()
    constexpr BoundsMinMax(const Vector3f& min, const Vector3f& max)
        : m_Min(min)
        , m_Max(max)
    {
    }

    static BoundsMinMax FromAABB(const AABB& box);

    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    // False while still empty: min all +inf or max all -inf.
    bool IsValid() const;

    void EncapsulatePoint(const Vector3f& point)
    {
        m_Min = ComponentMin(m_Min, point);
        m_Max = ComponentMax(m_Max, point);
    }
    void EncapsulateAABB(const AABB& box);

    // An empty box converts to a NaN centre and a -inf extent.
    AABB ToAABB() const;
};

static_assert(sizeof(BoundsMinMax) == 24 && offsetof(BoundsMinMax, m_Max) == 12);
static_assert(std::is_standard_layout_v<BoundsMinMax> && std::is_trivially_copyable_v<BoundsMinMax>);

}   // namespace Velto
