/*
 * Distance and overlap tests for boxes given by centre and half extent. The closest-point routine
 * clamps the point's offset from the centre on each axis with ClampToExtent, summing the squared
 * excess, and the distance and sphere tests build on it. The plane test projects the extent onto
 * each normal, and the frustum test runs it over six planes.
 */
#include "Runtime/Utilities/Intersection.h"

#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Sphere.h"

namespace Velto {

namespace {

constexpr int kFrustumPlaneCount = 6;

// Clamps offset (a point relative to the centre) into [-extent, extent] and
// returns the squared length of what was cut off.
float ClampToExtent(float& offset, float extent)
{
    if (offset < -extent) {
        // With offset -5 and extent 2, outside is -3: this returns 9 and clamps offset to -2.
        const float outside = offset + extent;
        offset = -extent;
        return outside * outside;
    }
    if (offset > extent) {
        const float outside = offset - extent;
        offset = extent;
        return outside * outside;
    }
    return 0.0f;
}

}   // namespace

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    Vector3f closest;
    float sqrDistance;
    ClosestPointOnAABB(point, box, closest, sqrDistance);
    return sqrDistance;
}

void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance)
{
    Vector3f offset = point - box.m_Center;
    float sum = 0.0f;
    sum += ClampToExtent(offset.x, box.m_Extent.x);
    sum += ClampToExtent(offset.y, box.m_Extent.y);
    sum += ClampToExtent(offset.z, box.m_Extent.z);
    // A zero sum means no axis was clamped, so the point lies in or on the box and is returned
    // unchanged.
    if (sum == 0.0f) {
        closest = point;
        sqrDistance = 0.0f;
        return;
    }
    closest = box.m_Center + offset;
    sqrDistance = sum;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistance(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount)
{
    const Vector3f& center = box.m_Center;
    const Vector3f& extent = box.m_Extent;
    for (int i = 0; i < planeCount; ++i) {
        const Vector3f& n = planes[i].normal;
        // Projection of the box's half size onto the normal.
        const float radius = std::fabs(n.x) * extent.x + std::fabs(n.y) * extent.y + std::fabs(n.z) * extent.z;
        // With normal (0,1,0) and extent.y 1, a centre at distance -1.5 gives -0.5 and is
        // rejected. At -1 the result is exactly 0, so a touching box is kept.
        if (planes[i].GetDistanceToPoint(center) + radius < 0.0f)
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* frustumPlanes)
{
    return IntersectAABBPlaneBounds(box, frustumPlanes, kFrustumPlaneCount);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    const Vector3f distance = Abs(b.m_Center - a.m_Center);
    const Vector3f reach = a.m_Extent + b.m_Extent;
    // The strict comparison rejects touching boxes. Centres 3 apart with extents 1 and 2 give
    // reach 3, which is not an overlap.
    return distance.x < reach.x && distance.y < reach.y && distance.z < reach.z;
}

}   // namespace Velto
