/*
 * Tests Matrix3x3f. Storage is column-major, and conversions to and from Matrix4x4f keep the
 * upper-left 3x3. A product applies its right operand first. Axis-angle matrices agree with the
 * quaternion path, inversion works and fails cleanly on singular input, and from-to rotations hold
 * up for equal and opposite vectors. MatrixToEuler's gimbal-lock thresholds and
 * MakeEulerPositive's single correction step are probed at their exact bounds. Expected matrices
 * are built with MakeMatrix and compared with the shared near-equality helpers. A tolerance of 0
 * is used wherever the result must be exact.
 */
#include "Runtime/Utilities/Matrix3x3.h"

#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"

#include "MathTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velto;
using Velto::Testing::ExpectMatrixNear;
using Velto::Testing::ExpectVectorNear;

namespace {

constexpr float kHalfPI = kPI * 0.5f;

// Builds a matrix from elements in storage order, and any elements not given stay zero.
constexpr auto MakeMatrix = &Velto::Testing::MatrixFromColumnMajor<Matrix3x3f>;

}   // namespace

TEST(Matrix3x3Tests, ColumnMajorLayout)
{
    Matrix3x3f m;
    // The three vectors become the columns, so storage reads 1 to 9 and the x axis maps to the
    // first column.
    m.SetBasis(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], static_cast<float>(i + 1));
    EXPECT_EQ(m.Get(1, 0), 2.0f);   // row 1, column 0 at index 1
    EXPECT_EQ(m.Get(0, 2), 7.0f);   // row 0, column 2 at index 6
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(1, 2, 3));

    m.Transpose();
    EXPECT_EQ(m.Get(0, 1), 2.0f);
    EXPECT_EQ(m.Get(2, 0), 7.0f);

    // SetScale replaces the whole matrix with a diagonal, and the exact comparison checks that the
    // off-diagonal elements are zero.
    m.SetScale(Vector3f(2, 3, 4));
    ExpectMatrixNear(m, MakeMatrix({2, 0, 0, 0, 3, 0, 0, 0, 4}), 0.0f);
    m.SetIdentity();
    ExpectMatrixNear(m, Matrix3x3f::identity, 0.0f);
}

TEST(Matrix3x3Tests, ConversionsWith4x4KeepTheUpperLeftPart)
{
    Matrix4x4f m4;
    for (int i = 0; i < 16; ++i)
        m4[i] = static_cast<float>(i);
    // With m4[i] = i, indices 3, 7, 11 and 12 to 15 are dropped, leaving 0, 1, 2, 4, 5, 6, 8, 9,
    // 10.
    const Matrix3x3f m3 = Matrix3x3f::FromMatrix4x4(m4);
    ExpectMatrixNear(m3, MakeMatrix({0, 1, 2, 4, 5, 6, 8, 9, 10}), 0.0f);

    // The new fourth row and column are zero except element 15, which is 1.
    const Matrix4x4f back = Matrix4x4f::FromMatrix3x3(m3);
    const float expected[16] = {0, 1, 2, 0, 4, 5, 6, 0, 8, 9, 10, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], expected[i]) << "element " << i;
}

TEST(Matrix3x3Tests, ProductAppliesTheRightOperandFirst)
{
    Matrix3x3f rotate;
    rotate.SetAxisAngle(Vector3f::zAxis, kHalfPI);
    Matrix3x3f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    Matrix3x3f m = rotate;
    // x is first scaled to (2, 0, 0), then turned a quarter about z, giving (0, 2, 0). In the
    // reverse order, x turns to (0, 1, 0), and a scale of x alone leaves it there.
    m *= scale;   // scale first, then rotate
    ExpectVectorNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f(0, 2, 0));
    m = scale;
    m *= rotate;
    ExpectVectorNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f(0, 1, 0));
}

TEST(Matrix3x3Tests, AxisAngleMatchesTheQuaternionMatrix)
{
    const Vector3f axis = Normalize(Vector3f(1, -2, 0.5f));
    Matrix3x3f m;
    m.SetAxisAngle(axis, 1.1f);
    Matrix3x3f fromQuaternion;
    QuaternionToMatrix(AxisAngleToQuaternion(axis, 1.1f), fromQuaternion);
    ExpectMatrixNear(m, fromQuaternion);
    // Right-handed: a quarter turn about z takes x to y.
    m.SetAxisAngle(Vector3f::zAxis, kHalfPI);
    ExpectVectorNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis);
}

TEST(Matrix3x3Tests, InvertAndInvertTranspose)
{
    // Read as rows [2 1 0], [0 3 1], [1 0 4], the determinant is 2 * 12 - 1 * (0 - 1) = 25, so an
    // inverse exists.
    const Matrix3x3f m = MakeMatrix({2, 0, 1, 1, 3, 0, 0, 1, 4});
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = m;
    product *= inverse;
    ExpectMatrixNear(product, Matrix3x3f::identity);

    Matrix3x3f inverseTranspose = m;
    ASSERT_TRUE(inverseTranspose.InvertTranspose());
    inverse.Transpose();
    // The inverse-transpose must equal the transposed inverse bit for bit.
    ExpectMatrixNear(inverseTranspose, inverse, 0.0f);
}

TEST(Matrix3x3Tests, InvertOfASingularMatrixIsFalseAndZero)
{
    // The first matrix's middle column is twice its first, so both matrices are singular. Each
    // method must return false and leave an all-zero matrix.
    for (Matrix3x3f m : {MakeMatrix({1, 2, 3, 2, 4, 6, 0, 1, 1}), Matrix3x3f {}}) {
        Matrix3x3f inverse = m;
        EXPECT_FALSE(inverse.Invert());
        ExpectMatrixNear(inverse, Matrix3x3f {}, 0.0f);
        inverse = m;
        EXPECT_FALSE(inverse.InvertTranspose());
        ExpectMatrixNear(inverse, Matrix3x3f {}, 0.0f);
    }
}

struct FromToMatrixCase {
    const char* name;
    Vector3f from;
    Vector3f to;
};

TEST(Matrix3x3Tests, FromToRotationIsARotationTakingFromToTo)
{
    // Opposite vectors have a zero cross product, so the rotation axis has to be chosen another
    // way.
    const FromToMatrixCase cases[] = {
        {"x onto y", Vector3f::xAxis, Vector3f::yAxis},
        {"general", Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-2, 1, 0.5f))},
        {"opposite, from x: axis from from x y", Vector3f::xAxis, Vector3f(-1, 0, 0)},
        {"opposite, from y", Vector3f::yAxis, Vector3f(0, -1, 0)},
        {"opposite, tilted", Normalize(Vector3f(1, 1, 1)), Normalize(Vector3f(-1, -1, -1))},
    };
    for (const FromToMatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3x3f m;
        m.SetFromToRotation(c.from, c.to);
        ExpectVectorNear(m.MultiplyVector3(c.from), c.to);
        Matrix3x3f transpose = m;
        transpose.Transpose();
        Matrix3x3f product = m;
        // A product with its own transpose equal to the identity shows the result is a pure
        // rotation.
        product *= transpose;
        ExpectMatrixNear(product, Matrix3x3f::identity);
    }
}

TEST(Matrix3x3Tests, FromToRotationOfNearlyEqualVectorsIsExactlyTheIdentity)
{
    // The cosine 1 / sqrt(1 + 1e-6) is above 0.999999.
    const Vector3f to = Normalize(Vector3f(1, 0.001f, 0));
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f::xAxis, to);
    // Tolerance 0: below the threshold the identity is set exactly, not computed.
    ExpectMatrixNear(m, Matrix3x3f::identity, 0.0f);
}

TEST(Matrix3x3Tests, OppositeFromToRotationIsAHalfTurnAboutAnOrthogonalAxis)
{
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f::zAxis, Vector3f(0, 0, -1));
    // left = z x x = (0, 1, 0), up = left x z = (1, 0, 0): a half turn about x.
    ExpectMatrixNear(m, MakeMatrix({1, 0, 0, 0, -1, 0, 0, 0, -1}));
}

struct ToEulerCase {
    const char* name;
    float s;   // element (1, 2)
    bool result;
    float x;
};

TEST(Matrix3x3Tests, MatrixToEulerGimbalLockTestsAreStrict)
{
    // below is the largest float under 0.999, so the cases bracket each threshold from both sides.
    const float below = std::nextafter(0.999f, 0.0f);
    // At exactly ±0.999, lock is reported (false) and x is ∓pi/2, with a negative x raised by 2pi.
    // Otherwise, x is asin(-s), so s = 0.5 gives -pi/6 + 2pi.
    const ToEulerCase cases[] = {
        {"s exactly 0.999: gimbal lock, x = -pi/2 made positive", 0.999f, false, -kHalfPI + kTwoPI},
        {"s just below 0.999", below, true, std::asin(-below) + kTwoPI},
        {"s exactly -0.999: gimbal lock, x = pi/2", -0.999f, false, kHalfPI},
        {"s just above -0.999", -below, true, std::asin(below)},
        {"s of 0.5", 0.5f, true, -kPI / 6.0f + kTwoPI},
    };
    for (const ToEulerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3x3f m = Matrix3x3f::identity;
        m.Get(1, 2) = c.s;
        // Prefilled with 7, so a component the call writes shows up as changed.
        Vector3f euler(7, 7, 7);
        EXPECT_EQ(MatrixToEuler(m, euler), c.result);
        EXPECT_FLOAT_EQ(euler.x, c.x);
        if (!c.result) {
            EXPECT_EQ(euler.z, 0.0f);
        }
    }
}

TEST(Matrix3x3Tests, MatrixToEulerGimbalLockFoldsZIntoY)
{
    // x = -pi/2: y' = y + z; x = pi/2: y' = y - z.
    const struct {
        Vector3f euler;
        float y;
    } cases[] = {{{-kHalfPI, 0.25f, 0.5f}, 0.75f}, {{kHalfPI, 0.75f, 0.25f}, 0.5f}};
    for (const auto& c : cases) {
        Matrix3x3f m;
        QuaternionToMatrix(EulerToQuaternion(c.euler), m);
        Vector3f euler;
        EXPECT_FALSE(MatrixToEuler(m, euler));
        // The angles pass through a quaternion and a matrix first, hence the looser tolerance.
        EXPECT_NEAR(euler.y, c.y, 1e-3f);
        EXPECT_EQ(euler.z, 0.0f);
    }
}

struct PositiveCase {
    float angle;
    float expected;
};

TEST(Matrix3x3Tests, MakeEulerPositiveTakesOneStepPerComponent)
{
    // The bounds are -0.0001 and 6.2830853, and only values strictly outside them move by 2pi. -7
    // becomes about -0.717, still below the lower bound, which shows that only one step is taken.
    const PositiveCase cases[] = {
        {-0.0001f, -0.0001f},   // not below the bound
        {std::nextafter(-0.0001f, -1.0f), std::nextafter(-0.0001f, -1.0f) + kTwoPI},
        {6.2830853f, 6.2830853f},   // not above the bound
        {std::nextafter(6.2830853f, 7.0f), std::nextafter(6.2830853f, 7.0f) - kTwoPI},
        {-7.0f, -7.0f + kTwoPI},   // one step only
        {13.0f, 13.0f - kTwoPI},
        {1.0f, 1.0f},
    };
    for (const PositiveCase& c : cases) {
        SCOPED_TRACE(c.angle);
        // y is 1, inside the bounds, so it must come back unchanged.
        Vector3f euler(c.angle, 1.0f, c.angle);
        MakeEulerPositive(euler);
        EXPECT_EQ(euler.x, c.expected);
        EXPECT_EQ(euler.y, 1.0f);
        EXPECT_EQ(euler.z, c.expected);
    }
}
