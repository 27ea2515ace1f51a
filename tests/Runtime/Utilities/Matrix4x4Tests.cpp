/*
 * Checks the 4x4 float matrix routines against hand-worked numbers and against each other: storage
 * layout, product order, TRS construction, projections, general and affine inversion, approximate
 * comparison and array transforms. Storage is column-major, so element i sits at row i % 4, column
 * i / 4, and Get(row, column) reads that element. Many expected matrices are built from simpler
 * pieces (Translation, Scaling, MultiplyMatrices4x4), so a fault in a shared piece can show up in
 * several tests. A tolerance of 0.0f marks results that must match bit for bit.
 */
#include "Runtime/Utilities/Matrix4x4.h"

#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Quaternion.h"

#include "MathTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velto;
using Velto::Testing::ExpectMatrixNear;
using Velto::Testing::ExpectVectorNear;

namespace {

constexpr float kHalfPI = kPI * 0.5f;

// Builds a matrix from a 16-element list given column by column, so the literals below read as
// four columns of four values.
constexpr auto MakeMatrix = &Velto::Testing::MatrixFromColumnMajor<Matrix4x4f>;

// A matrix without special structure, filled from a small congruential sequence.
Matrix4x4f MakeScrambled(uint32_t seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i) {
        // The seed advances by a multiply-add that wraps modulo 2^32, so each seed always gives
        // the same matrix.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 lie in [0, 1), so elements lie in [-2, 2): 0 maps to -2
        // and 2^24 - 1 to just under 2.
        m[i] = static_cast<float>(seed >> 8) / static_cast<float>(1 << 24) * 4.0f - 2.0f;
    }
    return m;
}

Matrix4x4f Translation(const Vector3f& v)
{
    Matrix4x4f m;
    m.SetTranslate(v);
    return m;
}

Matrix4x4f Scaling(const Vector3f& v)
{
    Matrix4x4f m;
    m.SetScale(v);
    return m;
}

}   // namespace

// Translation (5, 6, 7) lands in column 3, rows 0 to 2, which are elements 12 to 14; Get(0, 3)
// reads element 12.
TEST(Matrix4x4Tests, ColumnMajorWithTheTranslationInElements12To14)
{
    const Matrix4x4f m = Translation(Vector3f(5, 6, 7));
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);
    EXPECT_EQ(m[14], 7.0f);
    EXPECT_EQ(m.Get(0, 3), 5.0f);
    // MultiplyPoint3 adds the translation, (1, 1, 1) + (5, 6, 7) = (6, 7, 8), while
    // MultiplyVector3 leaves (1, 1, 1) unchanged.
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(6, 7, 8));
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1));
    EXPECT_EQ(Scaling(Vector3f(2, 3, 4)).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 3, 4));
    Matrix4x4f s = Scaling(Vector3f(2, 3, 4));
    EXPECT_EQ(s[15], 1.0f);
    s.SetIdentity();
    ExpectMatrixNear(s, Matrix4x4f::identity, 0.0f);
}

TEST(Matrix4x4Tests, ProductAppliesTheRightOperandFirst)
{
    const Matrix4x4f translate = Translation(Vector3f(1, 0, 0));
    const Matrix4x4f scale = Scaling(Vector3f(2, 2, 2));
    Matrix4x4f product;
    // The product is translate * scale, so scale acts first: (1, 1, 1) becomes (2, 2, 2), then (3,
    // 2, 2).
    MultiplyMatrices4x4(translate, scale, product);   // scale, then translate
    EXPECT_EQ(product.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 2, 2));
    // Translate first, (1, 1, 1) becomes (2, 1, 1), then scaling gives (4, 2, 2).
    MultiplyMatrices4x4(scale, translate, product);   // translate, then scale
    EXPECT_EQ(product.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(4, 2, 2));

    Matrix4x4f inPlace = translate;
    inPlace *= scale;   // this = this * other
    // The same (3, 2, 2) as the first product pins down the operand order of *=.
    EXPECT_EQ(inPlace.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 2, 2));
}

// EXPECT_EQ with no tolerance requires each element to equal the four products summed left to
// right in float; float addition is not associative, so another summation order or a fused
// multiply-add can change the last bit and fail.
TEST(Matrix4x4Tests, ProductRoundsLikeTheElementWiseSumInOrder)
{
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        const Matrix4x4f a = MakeScrambled(seed);
        const Matrix4x4f b = MakeScrambled(seed + 100);
        Matrix4x4f product;
        MultiplyMatrices4x4(a, b, product);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                float expected = a.Get(row, 0) * b.Get(0, column);
                expected = expected + a.Get(row, 1) * b.Get(1, column);
                expected = expected + a.Get(row, 2) * b.Get(2, column);
                expected = expected + a.Get(row, 3) * b.Get(3, column);
                EXPECT_EQ(product.Get(row, column), expected) << "row " << row << " column " << column;
            }
        }
    }
}

TEST(Matrix4x4Tests, SetTRSWithIdentityRotation)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(7, 8, 9), Quaternionf::identity, Vector3f(2, 3, 4));
    // With no rotation the scales (2, 3, 4) sit on the diagonal and the position in elements 12 to
    // 14, exactly.
    ExpectMatrixNear(m, MakeMatrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 7, 8, 9, 1}), 0.0f);
}

TEST(Matrix4x4Tests, SetTRSIsTranslateRotateScale)
{
    const Vector3f position(1, -2, 3);
    const Quaternionf rotation = AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.9f);
    const Vector3f scale(2, 0.5f, -1);

    Matrix4x4f rotate;
    QuaternionToMatrix(rotation, rotate);
    // The expected matrix is T * R * S: a point is scaled, then rotated, then translated; the
    // negative z scale mirrors.
    Matrix4x4f expected = Translation(position);
    expected *= rotate;
    expected *= Scaling(scale);

    Matrix4x4f trs;
    trs.SetTRS(position, rotation, scale);
    ExpectMatrixNear(trs, expected);

    Matrix4x4f tr;
    tr.SetTR(position, rotation);
    Matrix4x4f expectedTR = Translation(position);
    expectedTR *= rotate;
    ExpectMatrixNear(tr, expectedTR);

    // SetTRInverse undoes SetTR.
    Matrix4x4f inverse;
    inverse.SetTRInverse(position, rotation);
    Matrix4x4f product;
    MultiplyMatrices4x4(inverse, tr, product);
    ExpectMatrixNear(product, Matrix4x4f::identity);
}

TEST(Matrix4x4Tests, TranslateAndScaleMultiplyOnTheRight)
{
    const Matrix4x4f m = MakeScrambled(3);
    const Vector3f v(0.5f, -1.5f, 2.0f);

    Matrix4x4f translated = m;
    // Translate(v) must equal m * T(v), so v is applied before m.
    translated.Translate(v);
    Matrix4x4f expected;
    MultiplyMatrices4x4(m, Translation(v), expected);
    ExpectMatrixNear(translated, expected);

    Matrix4x4f scaled = m;
    // Scale(v) must equal m * S(v) exactly: each of the first three columns is multiplied by one
    // factor and every other term is zero, so no rounding differs.
    scaled.Scale(v);
    MultiplyMatrices4x4(m, Scaling(v), expected);
    ExpectMatrixNear(scaled, expected, 0.0f);
    // Column 3, elements 12 to 15, is untouched by scaling.
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(scaled[i], m[i]);
}

TEST(Matrix4x4Tests, ProjectionMatrices)
{
    Matrix4x4f ortho;
    // Arguments read left, right, bottom, top, near, far: 2 / 8 = 0.25, 2 / 4 = 0.5, -2 / 4 =
    // -0.5, and offsets -(6 - 2) / 8 = -0.5, -(3 - 1) / 4 = -0.5, -(5 + 1) / 4 = -1.5.
    ortho.SetOrtho(-2, 6, -1, 3, 1, 5);
    ExpectMatrixNear(ortho, MakeMatrix({0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, -0.5f, -0.5f, -1.5f, 1}), 0.0f);

    Matrix4x4f perspective;
    // A 90 degree field of view gives cotangent 1 at the half angle and x is divided by aspect 2
    // to 0.5; element 10 is (far + near) / (near - far) = 4 / -2 = -2, element 14 is 2 * far *
    // near / (near - far) = -3, and element 11 is -1.
    perspective.SetPerspective(90.0f, 2.0f, 1.0f, 3.0f);
    ExpectMatrixNear(perspective, MakeMatrix({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}), 1e-6f);
    // The tangent needs the tolerance above, but the depth terms come from near and far alone and
    // must be exact.
    EXPECT_EQ(perspective[10], -2.0f);
    EXPECT_EQ(perspective[14], -3.0f);

    Matrix4x4f cotan;
    // The cotangent is given directly with no aspect, so x and y both get 1.5; depth matches the
    // previous matrix.
    cotan.SetPerspectiveCotan(1.5f, 1.0f, 3.0f);
    ExpectMatrixNear(cotan, MakeMatrix({1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}), 0.0f);
}

TEST(Matrix4x4Tests, InvertMatrix4x4OfAGeneralMatrix)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const Matrix4x4f m = MakeScrambled(seed);
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4(m, inverse));
        Matrix4x4f product;
        MultiplyMatrices4x4(m, inverse, product);
        // 1e-4 allows for rounding when inverting a matrix with elements in [-2, 2).
        ExpectMatrixNear(product, Matrix4x4f::identity, 1e-4f);
    }
    // A zero in the first pivot position needs a row swap.
    const Matrix4x4f permutation = MakeMatrix({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4(permutation, inverse));
    // Every entry is 0 or 1, so the inverse must come out exactly.
    ExpectMatrixNear(inverse, permutation, 0.0f);   // its own inverse
}

TEST(Matrix4x4Tests, InvertMatrix4x4InPlace)
{
    const Matrix4x4f m = MakeScrambled(11);
    Matrix4x4f separate;
    ASSERT_TRUE(InvertMatrix4x4(m, separate));
    Matrix4x4f same = m;
    // Input and output are one object, yet the result must equal the separate-output inverse bit
    // for bit.
    ASSERT_TRUE(InvertMatrix4x4(same, same));
    ExpectMatrixNear(same, separate, 0.0f);
}

struct SingularCase {
    const char* name;
    Matrix4x4f m;
};

TEST(Matrix4x4Tests, InvertMatrix4x4OfASingularMatrixIsFalseAndZero)
{
    // In column-major order the row of zeros is elements 2, 6, 10 and 14, the first two columns
    // are equal, and the last case zeroes column 1.
    const SingularCase cases[] = {
        {"zero matrix", Matrix4x4f {}},
        {"row of zeros", MakeMatrix({1, 2, 0, 4, 5, 6, 0, 8, 9, 1, 0, 2, 3, 4, 0, 5})},
        {"two equal columns", MakeMatrix({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 2, 5, 0, 1, 1})},
        {"zero scale column", MakeMatrix({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},
    };
    for (const SingularCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the identity, not zero, shows that the routine writes zeros on failure.
        Matrix4x4f inverse = Matrix4x4f::identity;
        EXPECT_FALSE(InvertMatrix4x4(c.m, inverse));
        ExpectMatrixNear(inverse, Matrix4x4f {}, 0.0f);
    }
}

TEST(Matrix4x4Tests, InvertMatrix4x4Affine)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(4, -5, 6), AxisAngleToQuaternion(Normalize(Vector3f(0, 1, 1)), 2.0f), Vector3f(2, 3, 0.5f));
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Affine(m, inverse));
    Matrix4x4f general;
    ASSERT_TRUE(InvertMatrix4x4(m, general));
    ExpectMatrixNear(inverse, general);
    // Elements 3, 7, 11 and 15 form the bottom row, which must be exactly (0, 0, 0, 1).
    EXPECT_EQ(inverse[3], 0.0f);
    EXPECT_EQ(inverse[7], 0.0f);
    EXPECT_EQ(inverse[11], 0.0f);
    EXPECT_EQ(inverse[15], 1.0f);

    ASSERT_TRUE(InvertMatrix4x4Affine(m, m));   // in place
    ExpectMatrixNear(m, inverse, 0.0f);
}

struct AffineSingularCase {
    const char* name;
    Vector3f scale;
    bool invertible;
};

TEST(Matrix4x4Tests, InvertMatrix4x4AffineFailsBelowDetSquared1e25)
{
    // With no rotation the determinant is the product of the scales; inversion fails when its
    // square is below 1e-25, so 1e-13 (square 1e-26) fails, 1e-9 (square 1e-18) passes, and the
    // sign of -1 does not matter.
    const AffineSingularCase cases[] = {
        {"zero scale column", {1, 0, 1}, false},
        {"det 1e-13 (det^2 1e-26)", {1e-13f, 1, 1}, false},
        {"det 1e-9 (det^2 1e-18)", {1e-9f, 1, 1}, true},
        {"negative det", {-1, 1, 1}, true},
    };
    for (const AffineSingularCase& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4x4f m;
        m.SetTRS(Vector3f(1, 2, 3), Quaternionf::identity, c.scale);
        Matrix4x4f inverse = Matrix4x4f::identity;
        EXPECT_EQ(InvertMatrix4x4Affine(m, inverse), c.invertible);
        if (!c.invertible) {
            ExpectMatrixNear(inverse, Matrix4x4f {}, 0.0f);
            continue;
        }
        // With scale x s and translation x 1, the inverse holds 1 / s on the diagonal and -1 / s
        // in element 12; the tolerance scales with 1 / s.
        EXPECT_NEAR(inverse[0], 1.0f / c.scale.x, std::fabs(1e-6f / c.scale.x));
        EXPECT_NEAR(inverse[12], -1.0f / c.scale.x, std::fabs(1e-6f / c.scale.x));
    }
}

TEST(Matrix4x4Tests, CompareMatricesApproxIsStrict)
{
    const Matrix4x4f a = Matrix4x4f::identity;
    Matrix4x4f b = a;
    b[9] = 0.5f;
    // Element 9 differs from the identity by exactly 0.5, and an equal tolerance fails, so the
    // comparison is strict.
    EXPECT_FALSE(CompareMatricesApprox(a, b, 0.5f));
    EXPECT_TRUE(CompareMatricesApprox(a, b, 0.5000001f));
    b[9] = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with anything, so even a huge tolerance rejects it.
    EXPECT_FALSE(CompareMatricesApprox(a, b, 1e30f));
}

TEST(Matrix4x4Tests, TransformArraysIgnoreTheBottomRowOrTheTranslation)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI), Vector3f(2, 2, 2));
    m[3] = 5.0f;   // a projective bottom row has no effect
    m[15] = 9.0f;
    Vector3f points[2] = {Vector3f(1, 0, 0), Vector3f(0, 1, 1)};
    Vector3f out[2];
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (10, 22, 30); (0, 1, 1)
    // goes to (0, 2, 2), (-2, 0, 2), (8, 20, 32), with no division by element 15.
    TransformPointArray(m, points, out, 2);
    ExpectVectorNear(out[0], Vector3f(10, 22, 30));
    ExpectVectorNear(out[1], Vector3f(8, 20, 32));

    // Directions get scale and rotation only, (0, 2, 0) and (-2, 0, 2); source and destination may
    // be the same array.
    TransformDirectionArray(m, points, points, 2);   // in place
    ExpectVectorNear(points[0], Vector3f(0, 2, 0));
    ExpectVectorNear(points[1], Vector3f(-2, 0, 2));
}
