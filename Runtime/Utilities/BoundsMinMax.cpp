/*
 * Converts a centre-and-extent AABB to its two corners and back, and grows the corners to take in
 * a box; an empty box converts back to an invalid AABB.
 */
#include "Runtime/Utilities/BoundsMinMax.h"

#include "Runtime/Utilities/AABB.h"

namespace Velto {

BoundsMinMax BoundsMinMax::FromAABB(const AABB& box)
{
    return BoundsMinMax(box.m_Center - box.m_Extent, box.m_Center + box.m_Extent);
}

bool BoundsMinMax::IsValid() const
{
    return !(m_Min == Vector3f::infinityVec || m_Max == -Vector3f::infinityVec);
}

void BoundsMinMax::EncapsulateAABB(const AABB& box)
{
    // The two opposite corners are enough, since their per-axis min and max span the whole box.
    EncapsulatePoint(box.m_Center + box.m_Extent);
    EncapsulatePoint(box.m_Center - box.m_Extent);
}

AABB BoundsMinMax::ToAABB() const
{
    return AABB((m_Min + m_Max) * 0.5f, (m_Max - m_Min) * 0.5f);
}

}   // namespace Velto
