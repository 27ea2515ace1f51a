/*
 * Tests check the box tests against a box centred at the origin with half-extents 1. Box-box and
 * box-sphere overlap are strict, so touching does not count. Squared distance and closest point
 * clamp each axis. The plane and frustum tests reject a box only when it lies wholly on the
 * negative side of some plane, and touching counts as inside.
 */
#include "Runtime/Utilities/Intersection.h"

#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Sphere.h"

#include "MathTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velto;
using Velto::Testing::SameBits;

namespace {
// Centre and half-extents, so the box spans -1 to 1 on each axis.
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
}   // namespace

struct BoxBoxCase {
    const char* name;
    AABB b;
    bool intersects;
};

TEST(IntersectionTests, IntersectAABBAABBIsStrictOnEveryAxis)
{
    // Boxes are centre and half-extents: centre 3 with extent 2 spans 1 to 5 and meets the unit
    // box only at x = 1, while centre 2.999 gives a small overlap.
    const BoxBoxCase cases[] = {
        {"same box", kUnitBox, true},
        {"faces touch on x", {{3, 0, 0}, {2, 1, 1}}, false},
        {"faces touch on y", {{0, -2, 0}, {1, 1, 1}}, false},
        {"faces touch on z", {{0, 0, 1.5f}, {1, 1, 0.5f}}, false},
        {"overlap on x by a little", {{2.999f, 0, 0}, {2, 1, 1}}, true},
        {"apart on z only", {{0, 0, 5}, {1, 1, 1}}, false},
        {"edges touch", {{2, 2, 0}, {1, 1, 1}}, false},
        {"inside", {{0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f}}, true},
        {"flat box inside", {{0, 0, 0}, {0.5f, 0.5f, 0}}, true},
    };
    for (const BoxBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntersectAABBAABB(kUnitBox, c.b), c.intersects);
        EXPECT_EQ(IntersectAABBAABB(c.b, kUnitBox), c.intersects);
    }
    // Two points at the same place: 0 < 0 fails.
    EXPECT_FALSE(IntersectAABBAABB(AABB::zero, AABB::zero));
}

struct DistanceCase {
    const char* name;
    Vector3f point;
    float sqrDistance;
    Vector3f closest;
};

TEST(IntersectionTests, SquaredDistanceAndClosestPoint)
{
    // Each axis is clamped to [-1, 1], and the squared leftovers are summed; (3, 0.5, 0) clamps x
    // to 1, giving 2 squared = 4.
    const DistanceCase cases[] = {
        {"centre", {0, 0, 0}, 0, {0, 0, 0}},
        {"inside", {0.5f, -0.25f, 0.75f}, 0, {0.5f, -0.25f, 0.75f}},
        {"on a face", {1, 0.5f, 0}, 0, {1, 0.5f, 0}},
        {"beyond +x", {3, 0.5f, 0}, 4, {1, 0.5f, 0}},
        {"beyond -y", {0, -4, 0}, 9, {0, -1, 0}},
        {"beyond a corner", {2, -3, 4}, 1 + 4 + 9, {1, -1, 1}},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalculateSqrDistance(c.point, kUnitBox), c.sqrDistance);
        // The outputs start at 9 and -1, so a call that did not write them fails the checks.
        Vector3f closest(9, 9, 9);
        float sqrDistance = -1;
        ClosestPointOnAABB(c.point, kUnitBox, closest, sqrDistance);
        EXPECT_EQ(sqrDistance, c.sqrDistance);
        EXPECT_EQ(closest, c.closest);
    }
    // A point inside is returned as it is, bit for bit.
    Vector3f closest;
    float sqrDistance;
    ClosestPointOnAABB(Vector3f(-0.0f, 0, 0), kUnitBox, closest, sqrDistance);
    // SameBits tells -0.0 from +0.0, which == treats as equal.
    EXPECT_TRUE(SameBits(closest.x, -0.0f));
    EXPECT_EQ(sqrDistance, 0.0f);
}

struct SphereCase {
    const char* name;
    Sphere sphere;
    bool intersects;
};

TEST(IntersectionTests, IntersectAABBSphereIsStrict)
{
    // A sphere at (2, 2, 1) with radius sqrt(2) just reaches the corner (1, 1, 1), which the
    // strict test rejects, as it rejects radius 0 with the centre inside.
    const SphereCase cases[] = {
        {"touches a face", {{2, 0, 0}, 1}, false},
        {"reaches past a face", {{2, 0, 0}, 1.001f}, true},
        {"touches a corner", {{2, 2, 1}, std::sqrt(2.0f)}, false},
        {"far away", {{10, 0, 0}, 2}, false},
        {"centre inside", {{0.5f, 0.5f, 0.5f}, 0.01f}, true},
        {"centre inside, radius 0", {{0.5f, 0.5f, 0.5f}, 0}, false},
        {"centre on the surface", {{1, 0, 0}, 0.5f}, true},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntersectAABBSphere(kUnitBox, c.sphere), c.intersects);
    }
}

struct PlaneCase {
    const char* name;
    Plane plane;
    bool passes;
};

TEST(IntersectionTests, PlaneTestCountsTouchingAsInside)
{
    const PlaneCase cases[] = {
        // n . c + d + r with c = 0 and r = 1 for the unit box and an axis normal.
        {"box touches the plane from the negative side", {{1, 0, 0}, -1}, true},
        {"box just beyond the plane", {{1, 0, 0}, -1.001f}, false},
        {"box on the positive side", {{0, 1, 0}, 5}, true},
        {"box straddles the plane", {{0, 0, 1}, 0}, true},
        {"negative normal", {{0, 0, -1}, -2}, false},
        // r = |n.x| ex + |n.y| ey + |n.z| ez uses the absolute normal.
        {"tilted normal, touching", {{-0.5f, 0.75f, 0}, -1.25f}, true},
        {"tilted normal, beyond", {{-0.5f, 0.75f, 0}, -1.2500001f}, false},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Tilted case: n.c = 0 and r = 0.5 + 0.75 = 1.25, so with d = -1.25 the sum is 0 and the
        // box passes, while d = -1.2500001 makes it negative.
        EXPECT_EQ(IntersectAABBPlaneBounds(kUnitBox, &c.plane, 1), c.passes);
    }
}

TEST(IntersectionTests, FrustumTestUsesSixPlanesAndRejectsOnlyWhollyOutsideBoxes)
{
    // The cube [-10, 10]^3 with inward normals.
    const Plane cube[6] = {
        {{1, 0, 0}, 10},
        {{-1, 0, 0}, 10},
        {{0, 1, 0}, 10},
        {{0, -1, 0}, 10},
        {{0, 0, 1}, 10},
        {{0, 0, -1}, 10},
    };
    EXPECT_TRUE(IntersectAABBFrustum(kUnitBox, cube));
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 11), Vector3f(1, 1, 1)), cube));   // touches z = 10
    // This box spans z from -12.5 to -10.5, wholly beyond z = -10.
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -11.5f), Vector3f(1, 1, 1)), cube));
    // The sixth plane counts too.
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 12), Vector3f(1, 1, 1)), cube));

    // A wedge of two planes, x >= 0 and y >= 0, tilted by 45 degrees: the
    // box near the corner outside both is not wholly behind either plane,
    // so the plane test lets it pass.
    const float k = std::sqrt(0.5f);
    const Plane wedge[2] = {{{k, k, 0}, 0}, {{-k, k, 0}, 0}};
    // For centre y = -1.2, each plane gives n.c of about -0.85 and r = 2k of about 1.41, so the
    // sum is positive; for y = -3, n.c is about -2.12 and the sum is negative.
    EXPECT_TRUE(IntersectAABBPlaneBounds(AABB(Vector3f(0, -1.2f, 0), Vector3f(1, 1, 1)), wedge, 2));
    EXPECT_FALSE(IntersectAABBPlaneBounds(AABB(Vector3f(0, -3, 0), Vector3f(1, 1, 1)), wedge, 2));
    // No planes: nothing rejects.
    EXPECT_TRUE(IntersectAABBPlaneBounds(AABB(Vector3f(0, -3, 0), Vector3f(1, 1, 1)), wedge, 0));
}
