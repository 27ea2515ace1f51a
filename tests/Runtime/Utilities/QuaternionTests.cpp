/*
 * Checks the quaternion routines: products and their operand order, scalar operators and
 * conjugation, conversion to matrices and to Euler angles and back, normalisation guards,
 * axis-angle, from-to and look rotations, and spherical and linear blending. Quaternions are
 * written (x, y, z, w) with w the scalar part, so (0, 0, 0, 1) is the identity. Rotations are
 * mostly checked by turning a basis vector with RotateVectorByQuat, with Matrix3x3f rotations as
 * an independent reference. Where inputs are integers the formulas stay exact and results are
 * compared without tolerance.
 */
#include "Runtime/Utilities/Quaternion.h"

#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include "MathTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace Velto;
using Velto::Testing::ExpectQuaternionNear;
using Velto::Testing::ExpectSameRotation;
using Velto::Testing::ExpectVectorNear;

namespace {

constexpr float kHalfPI = kPI * 0.5f;

// Builds a 3x3 rotation of angle radians about axis, the reference for the Euler order.
Matrix3x3f AxisRotation(const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m;
}

}   // namespace

// w = 4 * 8 - (1 * 5 + 2 * 6 + 3 * 7) = -6; the vector part is 4 * (5, 6, 7) + 8 * (1, 2, 3) + (1,
// 2, 3) x (5, 6, 7) = (28, 40, 52) + (-4, 8, -4) = (24, 48, 48).
TEST(QuaternionTests, ProductAppliesTheRightOperandFirst)
{
    // Integer components: every operation is exact.
    EXPECT_EQ(Quaternionf(1, 2, 3, 4) * Quaternionf(5, 6, 7, 8), Quaternionf(24, 48, 48, -6));

    const Quaternionf a = AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::xAxis, kHalfPI);
    // b first: y -> z, then a leaves z alone.
    ExpectVectorNear(RotateVectorByQuat(a * b, Vector3f::yAxis), Vector3f::zAxis);
    // Here a acts first, turning y to -x, and b, about x, leaves -x.
    ExpectVectorNear(RotateVectorByQuat(b * a, Vector3f::yAxis), Vector3f(-1, 0, 0));
}

TEST(QuaternionTests, InPlaceProductMayMultiplyAQuaternionByItself)
{
    // Squaring in place needs both operands read before any write: w = 16 - 14 = 2 and the vector
    // is 2 * 4 * (1, 2, 3) = (8, 16, 24), the cross term being zero.
    Quaternionf q(1, 2, 3, 4);
    q *= q;
    EXPECT_EQ(q, Quaternionf(8, 16, 24, 2));
    Quaternionf p(1, 2, 3, 4);
    p *= Quaternionf(5, 6, 7, 8);
    EXPECT_EQ(p, Quaternionf(24, 48, 48, -6));
}

TEST(QuaternionTests, ConjugateAndScalarOperators)
{
    EXPECT_EQ(Conjugate(Quaternionf(1, 2, 3, 4)), Quaternionf(-1, -2, -3, 4));
    EXPECT_EQ(2.0f * Quaternionf(1, 2, 3, 4), Quaternionf(2, 4, 6, 8));
    EXPECT_EQ(Quaternionf(2, 4, 6, 8) / 2.0f, Quaternionf(1, 2, 3, 4));
    Quaternionf q(2, 4, 6, 8);
    q /= 4.0f;
    EXPECT_EQ(q, Quaternionf(0.5f, 1, 1.5f, 2));
    const Quaternionf r = AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.7f);
    // For a unit quaternion the conjugate is the inverse, so the product is the identity.
    ExpectQuaternionNear(r * Conjugate(r), Quaternionf::identity);
}

TEST(QuaternionTests, QuaternionToMatrixUsesTheQuaternionAsGiven)
{
    // (1, 2, 3, 4) is not a unit quaternion; the elements follow the formula
    // exactly (all integers).
    const Quaternionf q(1, 2, 3, 4);
    // Listed column by column from the usual formula: element (0, 0) = 1 - 2 * (y^2 + z^2) = 1 -
    // 26 = -25 and (1, 0) = 2 * (xy + wz) = 2 * (2 + 12) = 28.
    const float expected[9] = {-25, 28, -10, -20, -19, 20, 22, 4, -9};
    Matrix3x3f m3;
    QuaternionToMatrix(q, m3);
    Matrix4x4f m4;
    // Prefilling with 99 shows that the 4x4 version writes every element, not only the rotation
    // block.
    std::fill(std::begin(m4.m_Data), std::end(m4.m_Data), 99.0f);
    QuaternionToMatrix(q, m4);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(m3.Get(row, column), expected[column * 3 + row]);
            EXPECT_EQ(m4.Get(row, column), expected[column * 3 + row]);
        }
    }
    // The translation column and the bottom row come back zero, with 1 in the corner.
    for (int i : {3, 7, 11, 12, 13, 14})
        EXPECT_EQ(m4[i], 0.0f) << "element " << i;
    EXPECT_EQ(m4[15], 1.0f);
}

struct EulerOrderCase {
    const char* name;
    Vector3f euler;
    Vector3f input;
    Vector3f expected;
};

TEST(QuaternionTests, EulerAnglesRotateAboutZThenXThenY)
{
    const EulerOrderCase cases[] = {
        {"z only", {0, 0, kHalfPI}, Vector3f::xAxis, Vector3f::yAxis},
        {"x only", {kHalfPI, 0, 0}, Vector3f::yAxis, Vector3f::zAxis},
        {"y only", {0, kHalfPI, 0}, Vector3f::zAxis, Vector3f::xAxis},
        // z: x -> y, then x: y -> z, then y: z -> x.
        {"all three on x", {kHalfPI, kHalfPI, kHalfPI}, Vector3f::xAxis, Vector3f::xAxis},
        // z: y -> -x, x leaves it, y: -x -> z.
        {"all three on y", {kHalfPI, kHalfPI, kHalfPI}, Vector3f::yAxis, Vector3f::zAxis},
    };
    for (const EulerOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3f rotated = RotateVectorByQuat(EulerToQuaternion(c.euler), c.input);
        ExpectVectorNear(rotated, c.expected);
        // The same as the matrix product Ry * Rx * Rz.
        Matrix3x3f m = AxisRotation(Vector3f::yAxis, c.euler.y);
        m *= AxisRotation(Vector3f::xAxis, c.euler.x);
        m *= AxisRotation(Vector3f::zAxis, c.euler.z);
        ExpectVectorNear(m.MultiplyVector3(c.input), c.expected);
    }
}

struct EulerRoundTripCase {
    const char* name;
    Vector3f euler;
    Vector3f expected;   // radians, made positive
};

TEST(QuaternionTests, EulerRoundTrips)
{
    // Results come back in [0, 2 pi): -0.5 reads as 2 pi - 0.5, while angles such as 4 and 5
    // survive unchanged.
    const EulerRoundTripCase cases[] = {
        {"zero", {0, 0, 0}, {0, 0, 0}},
        {"quarter turn about y", {0, kHalfPI, 0}, {0, kHalfPI, 0}},
        {"general", {0.3f, 1.2f, 2.5f}, {0.3f, 1.2f, 2.5f}},
        {"negative angles wrap", {-0.5f, -1.0f, -2.0f}, {kTwoPI - 0.5f, kTwoPI - 1.0f, kTwoPI - 2.0f}},
        {"large y and z", {1.0f, 4.0f, 5.0f}, {1.0f, 4.0f, 5.0f}},
        // x = -pi/2 is gimbal lock: comes back as 3 pi / 2 with z folded into y.
        {"x of -pi/2", {-kHalfPI, 0, 0}, {3.0f * kHalfPI, 0, 0}},
    };
    for (const EulerRoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVectorNear(QuaternionToEuler(EulerToQuaternion(c.euler)), c.expected, 2e-4f);
    }
}

TEST(QuaternionTests, EulerOfAGimbalLockedRotationStillDescribesIt)
{
    // x = pi / 2 is gimbal lock; z comes back exactly 0 with its turn folded into y, so only the
    // rotations, not the angles, can be compared.
    const Vector3f euler(kHalfPI, 0.4f, 0.9f);
    const Quaternionf q = EulerToQuaternion(euler);
    const Vector3f back = QuaternionToEuler(q);
    EXPECT_EQ(back.z, 0.0f);
    ExpectSameRotation(EulerToQuaternion(back), q, 1e-3f);
}

struct MatrixToQuaternionCase {
    const char* name;
    Vector3f axis;
    float angle;
};

TEST(QuaternionTests, MatrixToQuaternionOnEveryBranch)
{
    // The identity and small angles leave a large trace; a half turn about one axis leaves a
    // diagonal such as (1, -1, -1) with trace -1, and the largest diagonal element picks the
    // branch.
    const MatrixToQuaternionCase cases[] = {
        {"identity (trace branch)", Vector3f::zAxis, 0.0f},
        {"small angle (trace branch)", Normalize(Vector3f(1, 2, 3)), 0.5f},
        {"half turn about x (largest diagonal 0)", Vector3f::xAxis, kPI},
        {"half turn about y (largest diagonal 1)", Vector3f::yAxis, kPI},
        {"half turn about z (largest diagonal 2)", Vector3f::zAxis, kPI},
        {"large angle, tilted axis", Normalize(Vector3f(-1, 0.5f, 2)), 2.8f},
    };
    for (const MatrixToQuaternionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternionf expected = AxisAngleToQuaternion(c.axis, c.angle);
        Matrix3x3f m;
        QuaternionToMatrix(expected, m);
        ExpectSameRotation(MatrixToQuaternion(m), expected);
    }
    // The result is normalised: twice the identity gives the identity.
    Matrix3x3f twice;
    twice.SetScale(Vector3f(2, 2, 2));
    // Scaling by 2 doubles every element, so only normalisation makes the result exactly the
    // identity.
    EXPECT_EQ(MatrixToQuaternion(twice), Quaternionf::identity);
}

struct NormalizeCase {
    const char* name;
    Quaternionf q;
    Quaternionf expected;
};

TEST(QuaternionTests, NormalizeQuaternionSafe)
{
    // Below length 0.00001 the safe version returns the identity; otherwise it divides, so w of -2
    // becomes -1 rather than being replaced.
    const NormalizeCase cases[] = {
        {"below 0.00001", {0, 0, 0, 0.000005f}, Quaternionf::identity},
        {"zero", {0, 0, 0, 0}, Quaternionf::identity},
        {"zero vector part, w of 2", {0, 0, 0, 2}, {0, 0, 0, 1}},
        {"w of -2 is divided, not replaced", {0, 0, 0, -2}, {0, 0, 0, -1}},
        {"general", {0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NormalizeQuaternionSafe(c.q), c.expected);
    }
    EXPECT_EQ(NormalizeQuaternion(Quaternionf(0, 3, 0, 4)), Quaternionf(0, 0.6f, 0, 0.8f));
    // Without the guard, 0 / 0 gives NaN.
    EXPECT_TRUE(std::isnan(NormalizeQuaternion(Quaternionf(0, 0, 0, 0)).w));   // no guard
}

TEST(QuaternionTests, AxisAngle)
{
    const Quaternionf q = AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI);
    // A quarter turn has half angle pi / 4, so z and w are both sqrt(0.5).
    ExpectQuaternionNear(q, Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f::xAxis), Vector3f::yAxis);
}

struct FromToCase {
    const char* name;
    Vector3f from;
    Vector3f to;
};

TEST(QuaternionTests, FromToRotationTurnsFromOntoTo)
{
    const FromToCase cases[] = {
        {"x onto y", {1, 0, 0}, {0, 1, 0}},
        {"lengths do not matter", {2, 0, 0}, {0, 0, 3}},
        {"parallel", {0, 2, 0}, {0, 1, 0}},
        {"x onto -x", {1, 0, 0}, {-1, 0, 0}},
        {"z onto -z", {0, 0, 1}, {0, 0, -1}},
        {"tilted onto its opposite", {1, 2, -3}, {-1, -2, 3}},
        {"general", {1, 2, 3}, {-3, 0.5f, 1}},
    };
    for (const FromToCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternionf q = FromToRotationQuaternion(c.from, c.to);
        // Every result must be a unit quaternion, even from vectors that are not unit length.
        EXPECT_NEAR(std::sqrt(Dot(q, q)), 1.0f, 1e-5f);
        ExpectVectorNear(RotateVectorByQuat(q, Normalize(c.from)), Normalize(c.to));
    }
    // A half turn about an axis orthogonal to x.
    const Quaternionf half = FromToRotationQuaternion(Vector3f::xAxis, Vector3f(-1, 0, 0));
    // Opposite vectors need a half turn, so w is 0, about an axis orthogonal to x, so the x part
    // is 0 too.
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);
    EXPECT_NEAR(half.x, 0.0f, 1e-6f);
}

TEST(QuaternionTests, FromToRotationOfShortVectorsIsTheIdentity)
{
    // A zero from, or a to of length 0.000009, below 0.00001, gives the identity; a from of length
    // 0.00002 is long enough.
    EXPECT_EQ(FromToRotationQuaternion(Vector3f::zero, Vector3f::xAxis), Quaternionf::identity);
    EXPECT_EQ(FromToRotationQuaternion(Vector3f::xAxis, Vector3f(0, 0.000009f, 0)), Quaternionf::identity);
    const Quaternionf q = FromToRotationQuaternion(Vector3f(0.00002f, 0, 0), Vector3f(0, 1, 0));
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f::xAxis), Vector3f::yAxis);
}

struct LookCase {
    const char* name;
    Vector3f forward;
    Vector3f up;
    bool valid;
};

TEST(QuaternionTests, LookRotationThresholds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Forward must be at least 0.00001 long, and so must up x forward, which vanishes when up is
    // parallel to forward; a NaN fails a later check, and an up not orthogonal to forward is still
    // accepted.
    const LookCase cases[] = {
        {"zero forward", {0, 0, 0}, {0, 1, 0}, false},
        {"forward shorter than 0.00001", {0, 0, 0.000009f}, {0, 1, 0}, false},
        {"forward just long enough", {0, 0, 0.00002f}, {0, 1, 0}, true},
        {"forward along up", {0, 3, 0}, {0, 1, 0}, false},
        {"up x forward shorter than 0.00001", {0, 0, 1}, {0, 0.000009f, 0}, false},
        {"up x forward just long enough", {0, 0, 1}, {0, 0.00002f, 0}, true},
        {"NaN forward fails the orthonormal check", {nan, 0, 1}, {0, 1, 0}, false},
        {"up not orthogonal to forward", {1, 0, 0}, {1, 1, 0}, true},
    };
    // Unlike any unit rotation, so an output written on failure would show.
    const Quaternionf sentinel(9, 8, 7, 6);
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternionf q = sentinel;
        EXPECT_EQ(LookRotationToQuaternion(c.forward, c.up, q), c.valid);
        if (!c.valid) {
            EXPECT_EQ(q, sentinel);   // untouched
            continue;
        }
        // The rotation carries +z onto the normalised forward and turns +y towards the given up.
        ExpectVectorNear(RotateVectorByQuat(q, Vector3f::zAxis), Normalize(c.forward));
        EXPECT_GT(Dot(RotateVectorByQuat(q, Vector3f::yAxis), c.up), 0.0f);
    }
}

TEST(QuaternionTests, LookRotationColumnsAreRightUpForward)
{
    Matrix3x3f m;
    // The matrix holds right, up and forward as its three columns, elements 0-2, 3-5 and 6-8.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(2, 0, 0), Vector3f::yAxis, m));
    // forward x: right = up x forward = -z, up' = forward x right = y.
    ExpectVectorNear(Vector3f(m[0], m[1], m[2]), Vector3f(0, 0, -1));
    ExpectVectorNear(Vector3f(m[3], m[4], m[5]), Vector3f(0, 1, 0));
    ExpectVectorNear(Vector3f(m[6], m[7], m[8]), Vector3f(1, 0, 0));
}

struct SlerpThresholdCase {
    const char* name;
    Quaternionf b;
    float expectedLength;   // lerp normalises, slerp does not
};

TEST(QuaternionTests, SlerpTakesTheLinearBranchFromCosine095)
{
    const Quaternionf a = Quaternionf::identity;
    // The largest float under 0.95, one step below the threshold.
    const float below = std::nextafter(0.95f, 0.0f);
    // These b are not unit quaternions, so the branch taken shows in the length of the end point.
    const float lengthBelow = std::sqrt(0.09f + below * below);
    const SlerpThresholdCase cases[] = {
        {"cosine exactly 0.95: linear, normalised", {0, 0, 0.3f, 0.95f}, 1.0f},
        {"cosine just below 0.95: spherical, not normalised", {0, 0, 0.3f, below}, lengthBelow},
        {"negative cosine exactly -0.95: b negated, linear", {0, 0, 0.3f, -0.95f}, 1.0f},
        {"negative cosine just above -0.95: b negated, spherical", {0, 0, 0.3f, -below}, lengthBelow},
    };
    for (const SlerpThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With a the identity, the cosine is b.w; at t = 1 the linear branch returns b normalised,
        // the spherical branch b as given.
        const Quaternionf q = SlerpQuaternion(a, c.b, 1.0f);
        EXPECT_NEAR(std::sqrt(Dot(q, q)), c.expectedLength, 1e-6f);
        // Either way the end is b's rotation, on a's side.
        EXPECT_GT(q.w, 0.0f);
    }
    // About 0.99624, further from 1 than the 1e-6 tolerance, so the two expected lengths cannot be
    // confused.
    EXPECT_LT(lengthBelow, 0.9963f);
}

TEST(QuaternionTests, SlerpOfOppositeQuaternionsNegatesAndBlendsLinearly)
{
    // a . b = -1: b is negated, d becomes 1 and the linear branch gives a.
    const Quaternionf q = SlerpQuaternion(Quaternionf::identity, Quaternionf(0, 0, 0, -1), 0.5f);
    // The negated b equals a, so the blend is exactly the identity.
    EXPECT_EQ(q, Quaternionf::identity);
}

TEST(QuaternionTests, SlerpFollowsTheArc)
{
    const Quaternionf a = Quaternionf::identity;
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI);
    ExpectQuaternionNear(SlerpQuaternion(a, b, 0.0f), a);
    ExpectQuaternionNear(SlerpQuaternion(a, b, 1.0f), b);
    // Halfway and a quarter of the way along the arc give a half and a quarter of the angle about
    // z.
    ExpectQuaternionNear(SlerpQuaternion(a, b, 0.5f), AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI * 0.5f));
    ExpectQuaternionNear(SlerpQuaternion(a, b, 0.25f), AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI * 0.25f));
    // The shorter way round: -b is the same rotation.
    ExpectQuaternionNear(SlerpQuaternion(a, -b, 0.5f), AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI * 0.5f));
}

struct LerpCase {
    const char* name;
    Quaternionf b;
    Quaternionf expected;
};

TEST(QuaternionTests, LerpTakesTheShorterArcAndNormalises)
{
    // Only a negative dot negates b, so a zero dot keeps (1, 0, 0, 0); a longer b is brought to
    // unit length.
    const LerpCase cases[] = {
        {"negative dot negates b", {0, 0, 0, -1}, {0, 0, 0, 1}},
        {"zero dot keeps b", {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"result normalised", {0, 0, 0, 3}, {0, 0, 0, 1}},
    };
    for (const LerpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LerpQuaternion(Quaternionf::identity, c.b, 1.0f), c.expected);
    }
    const float s = std::sqrt(0.5f);
    // Halfway between the identity and (1, 0, 0, 0) is (0.5, 0, 0, 0.5), normalised to (s, 0, 0,
    // s).
    ExpectQuaternionNear(LerpQuaternion(Quaternionf::identity, Quaternionf(1, 0, 0, 0), 0.5f), Quaternionf(s, 0, 0, s));
}
