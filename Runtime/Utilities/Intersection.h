#pragma once

namespace Velto {

struct AABB;
struct Plane;
struct Sphere;
struct Vector3f;

// Box queries on the centre/extent form; no box is ever turned into corners.
// Touching counts as no overlap for two boxes and for a sphere, but as inside
// for a plane.

// Squared distance from point to the box; 0 inside or on the box.
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
// The point of the box nearest to point and its squared distance; a point
// inside or on the box is its own closest point, at distance 0.
void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance);

// Squared distance from the sphere's centre to the box < radius^2.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
// False as soon as the box lies wholly on the negative side of one plane. A box
// outside the volume that crosses every plane's positive side still passes.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount);
// IntersectAABBPlaneBounds with the six planes of a frustum.
bool IntersectAABBFrustum(const AABB& box, const Plane* frustumPlanes);
// |centre distance| < sum of extents on all three axes.
bool IntersectAABBAABB(const AABB& a, const AABB& b);

}   // namespace Velto
