#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <type_traits>

namespace Velto {

struct Matrix3x3f;
struct Matrix4x4f;
struct Quaternionf;

// Axis-aligned box as centre and extent (half the size on each axis). The
// managed Bounds has the same layout.
struct AABB {
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;   // uninitialised, like a C struct; AABB{} is the zero box
    constexpr AABB(const Vector3f& center, const Vector3f& extent)
        : m_Center(center)
        , m_Extent(extent)
    {
    }

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Grows the box to contain point.
    void Encapsulate(const Vector3f& point);

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    static const AABB zero;
};

inline constexpr AABB AABB::zero {Vector3f::zero, Vector3f::zero};

// The tightest axis-aligned box around box transformed by m: the centre moved
// by m, the extent through |m| (the upper-left 3x3 part with absolute values).
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& result);
// The same without translation.
void TransformAABB(const AABB& box, const Matrix3x3f& m, AABB& result);
// Local box into world space for a pose: R * center + position, |R| * extent.
void TransformAABBByPose(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result);
// World box into the local frame of a pose: R^-1 * (center - position),
// |R^-1| * extent.
void InverseTransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result);

static_assert(sizeof(AABB) == 24 && offsetof(AABB, m_Extent) == 12);
static_assert(std::is_standard_layout_v<
                  AABB> && std::is_trivially_copyable_v<AABB> && std::is_trivially_default_constructible_v<AABB>);

}   // namespace Velto
