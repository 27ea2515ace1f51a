/*
 * Checks the centre-and-extent AABB and the min/max BoundsMinMax against hand-worked numbers. The
 * tests cover corner queries, transforms by 4x4 and 3x3 matrices and by a rotation plus position,
 * the inverse pose transform, growth from the empty state, validity and conversions in both
 * directions.
 */
#include "Runtime/Utilities/AABB.h"

#include "Runtime/Utilities/BoundsMinMax.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"

#include "MathTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velto;
using Velto::Testing::ExpectVectorNear;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
// Equals cos 45° and sin 45°, which is what a unit half-width along x becomes on each of x and y
// after a 45° turn about z.
const float kHalfSqrt2 = std::sqrt(0.5f);
}   // namespace

TEST(AABBTests, ZeroBoxAndCorners)
{
    EXPECT_EQ(AABB::zero.m_Center, Vector3f::zero);
    EXPECT_EQ(AABB::zero.m_Extent, Vector3f::zero);
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    // Centre minus and plus the extent: (1-0.5, 2-1, 3-2) and (1+0.5, 2+1, 3+2).
    EXPECT_EQ(box.GetMin(), Vector3f(0.5f, 1, 1));
    EXPECT_EQ(box.GetMax(), Vector3f(1.5f, 3, 5));
}

TEST(AABBTests, TransformAABBRotatedBy45DegreesAboutZ)
{
    const AABB box(Vector3f::zero, Vector3f(1, 0, 0));
    Matrix4x4f m;
    m.SetTR(Vector3f(5, 6, 7), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 4.0f));
    AABB result;
    TransformAABB(box, m, result);
    ExpectVectorNear(result.m_Center, Vector3f(5, 6, 7));
    // Rotating (1,0,0) by 45° about z spreads it to about 0.707 on both x and y; the centre moves
    // only by the translation (5,6,7).
    ExpectVectorNear(result.m_Extent, Vector3f(kHalfSqrt2, kHalfSqrt2, 0));

    // The 3x3 form moves nothing.
    TransformAABB(box, Matrix3x3f::FromMatrix4x4(m), result);
    // The 3x3 matrix keeps the rotation but has no translation, so the centre stays at the origin.
    ExpectVectorNear(result.m_Center, Vector3f::zero);
    ExpectVectorNear(result.m_Extent, Vector3f(kHalfSqrt2, kHalfSqrt2, 0));
}

TEST(AABBTests, TransformAABBUsesTheAbsoluteMatrix)
{
    // Scale with mirroring: extents stay positive, the centre is moved.
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 0, 0), Quaternionf::identity, Vector3f(-2, 3, 1));
    AABB result;
    TransformAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 2, 3)), m, result);
    // Centre (1,1,1) scaled by (-2,3,1) is (-2,3,1), and adding the translation (1,0,0) gives
    // (-1,3,1). Extents use the absolute scales: 2*1, 3*2, 1*3.
    EXPECT_EQ(result.m_Center, Vector3f(-1, 3, 1));
    EXPECT_EQ(result.m_Extent, Vector3f(2, 6, 3));
}

TEST(AABBTests, PoseTransformAndItsInverse)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f::yAxis, kPI * 0.5f);
    const Vector3f position(10, 0, -4);
    AABB world;
    TransformAABBByPose(box, rotation, position, world);
    // A quarter turn about y: (x, y, z) -> (z, y, -x).
    ExpectVectorNear(world.m_Center, Vector3f(13, 2, -5));
    ExpectVectorNear(world.m_Extent, Vector3f(2, 1, 0.5f));

    AABB local;
    InverseTransformAABB(world, rotation, position, local);
    // InverseTransformAABB with the same rotation and position recovers the original box.
    ExpectVectorNear(local.m_Center, box.m_Center);
    ExpectVectorNear(local.m_Extent, box.m_Extent);
}

TEST(AABBTests, BoundsMinMaxGrowsFromEmpty)
{
    BoundsMinMax bounds;
    bounds.Init();
    EXPECT_EQ(bounds.m_Min, Vector3f(kInf, kInf, kInf));
    // Min at +infinity and max at -infinity make the first encapsulated point become both corners.
    EXPECT_EQ(bounds.m_Max, Vector3f(-kInf, -kInf, -kInf));
    EXPECT_FALSE(bounds.IsValid());

    bounds.EncapsulatePoint(Vector3f(1, 2, 3));
    EXPECT_TRUE(bounds.IsValid());
    EXPECT_EQ(bounds.m_Min, Vector3f(1, 2, 3));
    EXPECT_EQ(bounds.m_Max, Vector3f(1, 2, 3));

    bounds.EncapsulatePoint(Vector3f(-1, 0, 5));
    const AABB box = bounds.ToAABB();
    // After (-1,0,5) is added, the corners are (-1,0,3) and (1,2,5); the centre is their midpoint
    // and the extent is half their difference.
    EXPECT_EQ(box.m_Center, Vector3f(0, 1, 4));
    EXPECT_EQ(box.m_Extent, Vector3f(1, 1, 1));
}

struct ValidCase {
    const char* name;
    Vector3f min;
    Vector3f max;
    bool valid;
};

TEST(AABBTests, BoundsMinMaxIsValidLooksForAllThreeInfinities)
{
    // The cases show that bounds count as empty only when all three min components are +infinity
    // or all three max components are -infinity; two infinite components still count as valid.
    const ValidCase cases[] = {
        {"empty", {kInf, kInf, kInf}, {-kInf, -kInf, -kInf}, false},
        {"min empty only", {kInf, kInf, kInf}, {1, 1, 1}, false},
        {"max empty only", {0, 0, 0}, {-kInf, -kInf, -kInf}, false},
        {"two infinite components", {kInf, kInf, 0}, {-kInf, -kInf, 1}, true},
        {"finite", {0, 0, 0}, {1, 1, 1}, true},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoundsMinMax(c.min, c.max).IsValid(), c.valid);
    }
}

TEST(AABBTests, EmptyBoundsConvertToNaNCentreAndNegativeInfiniteExtent)
{
    BoundsMinMax bounds;
    bounds.Init();
    const AABB box = bounds.ToAABB();
    // (inf + -inf)/2 is NaN on each axis, while (-inf - inf)/2 is -inf.
    EXPECT_TRUE(std::isnan(box.m_Center.x) && std::isnan(box.m_Center.y) && std::isnan(box.m_Center.z));
    EXPECT_EQ(box.m_Extent, Vector3f(-kInf, -kInf, -kInf));
}

TEST(AABBTests, ConversionsAndEncapsulation)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 1, 2));
    const BoundsMinMax bounds = BoundsMinMax::FromAABB(box);
    EXPECT_EQ(bounds.m_Min, Vector3f(0, 1, 1));
    EXPECT_EQ(bounds.m_Max, Vector3f(2, 3, 5));
    EXPECT_EQ(bounds.ToAABB(), box);

    BoundsMinMax grown;
    grown.Init();
    grown.EncapsulateAABB(box);
    // This box spans x from -5 to -3 at y 2, z 3, so only the minimum x drops, to -5.
    grown.EncapsulateAABB(AABB(Vector3f(-4, 2, 3), Vector3f(1, 0, 0)));
    EXPECT_EQ(grown.m_Min, Vector3f(-5, 1, 1));
    EXPECT_EQ(grown.m_Max, Vector3f(2, 3, 5));

    AABB growing = box;
    growing.Encapsulate(Vector3f(4, 2, 3));   // outside on x only
    // Max x grows from 2 to 4 while the minimum stays (0,1,1), giving centre (2,2,3) and extent
    // (2,1,2).
    EXPECT_EQ(growing, AABB(Vector3f(2, 2, 3), Vector3f(2, 1, 2)));
    growing.Encapsulate(Vector3f(2, 2, 3));   // inside: unchanged
    EXPECT_EQ(growing, AABB(Vector3f(2, 2, 3), Vector3f(2, 1, 2)));
}
