/*
 * Checks the 3D and 2D vector helpers against hand-worked values: dot, cross and length, component
 * min and max with their handling of signed zeros and NaN, the choice of an orthonormal vector and
 * the orthonormalising of a pair, and spherical interpolation of both direction and length. Table
 * cases run under SCOPED_TRACE so a failure names its case.
 */
#include "Runtime/Utilities/Vector3.h"

#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Vector2.h"

#include "MathTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velto;
using Velto::Testing::ExpectVectorNear;
using Velto::Testing::SameBits;

namespace {
// Quiet NaN used to show which operand ComponentMin and ComponentMax keep.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(Vector3Tests, DotCrossAndLength)
{
    EXPECT_EQ(Dot(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), 32.0f);
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);   // right-handed
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    EXPECT_EQ(Cross(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), Vector3f(-3, 6, -3));
    // 4 + 9 + 36 = 49, so the length is exactly 7.
    EXPECT_EQ(Magnitude(Vector3f(2, 3, 6)), 7.0f);
    EXPECT_EQ(Normalize(Vector3f(0, 0, 4)), Vector3f::zAxis);
    EXPECT_TRUE(std::isnan(Normalize(Vector3f::zero).x));   // no guard
    EXPECT_EQ(Scale(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), Vector3f(4, 10, 18));
    EXPECT_EQ(Dot(Vector2f(1, 2), Vector2f(3, 4)), 11.0f);
}

struct MinMaxCase {
    const char* name;
    float a;
    float b;
    float min;
    float max;
};

TEST(Vector3Tests, ComponentMinMaxKeepTheFirstOperandOnTiesAndNaN)
{
    // A tie or a NaN keeps the first operand: "+0 then -0" gives +0 for both min and max, and a
    // NaN second leaves 1.
    const MinMaxCase cases[] = {
        {"smaller first", 1, 2, 1, 2},
        {"smaller second", 2, 1, 1, 2},
        {"+0 then -0", 0.0f, -0.0f, 0.0f, 0.0f},
        {"-0 then +0", -0.0f, 0.0f, -0.0f, -0.0f},
        {"NaN first", kNaN, 1, kNaN, kNaN},
        {"NaN second", 1, kNaN, 1, 1},
    };
    for (const MinMaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3f a(c.a, c.a, c.a);
        const Vector3f b(c.b, 5, -5);
        // SameBits is used because == treats -0 and +0 as equal and never matches NaN, so it could
        // not tell these cases apart.
        EXPECT_TRUE(SameBits(ComponentMin(a, b).x, c.min));
        EXPECT_TRUE(SameBits(ComponentMax(a, b).x, c.max));
    }
    // Each component is chosen on its own: min takes x from the first vector and y from the
    // second.
    EXPECT_EQ(ComponentMin(Vector3f(1, 5, 3), Vector3f(2, 4, 3)), Vector3f(1, 4, 3));
    EXPECT_EQ(ComponentMax(Vector3f(1, 5, 3), Vector3f(2, 4, 3)), Vector3f(2, 5, 3));
}

struct OrthoCase {
    const char* name;
    Vector3f v;
    Vector3f expected;
};

TEST(Vector3Tests, OrthoNormalVectorChoosesByTheZComponent)
{
    // k is 1/sqrt 2 rounded to float, at the boundary between the two branches; the last divisor
    // is sqrt(0.25 + 0.64) = sqrt(0.89).
    const float k = 0.70710677f;
    const OrthoCase cases[] = {
        {"z axis", Vector3f::zAxis, Vector3f(0, -1, 0)},
        {"x axis", Vector3f::xAxis, Vector3f(0, 1, 0)},
        {"y axis", Vector3f::yAxis, Vector3f(-1, 0, 0)},
        {"|z| exactly 1/sqrt 2 takes the x-y branch", Vector3f(k, 0, k), Vector3f(0, 1, 0)},
        {"|z| above 1/sqrt 2 takes the y-z branch", Vector3f(0, 0.5f, -0.8f), Vector3f(0, 0.8f, 0.5f) / 0.9433981f},
    };
    for (const OrthoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Whichever branch is taken, the result must be perpendicular to the input and of unit
        // length.
        const Vector3f o = OrthoNormalVector(c.v);
        ExpectVectorNear(o, c.expected);
        EXPECT_NEAR(Dot(o, c.v), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
}

TEST(Vector3Tests, OrthoNormalizeVectors)
{
    Vector3f a(3, 0, 0);
    Vector3f b(1, 2, 0);
    // a is normalised first, then b loses its part along a: (1, 2, 0) minus (1, 0, 0) leaves (0,
    // 2, 0), which normalises to the y axis.
    OrthoNormalizeVectors(a, b);
    EXPECT_EQ(a, Vector3f::xAxis);
    ExpectVectorNear(b, Vector3f::yAxis);

    // A vector shorter than 0.00001 becomes the x axis.
    a = Vector3f(0, 0.000009f, 0);
    b = Vector3f(0, 0, 2);
    OrthoNormalizeVectors(a, b);
    EXPECT_EQ(a, Vector3f::xAxis);
    EXPECT_EQ(b, Vector3f::zAxis);

    // b parallel to a: the orthonormal vector of a.
    a = Vector3f(0, 0, 2);
    b = Vector3f(0, 0, -5);
    OrthoNormalizeVectors(a, b);
    EXPECT_EQ(a, Vector3f::zAxis);
    ExpectVectorNear(b, OrthoNormalVector(Vector3f::zAxis));
}

struct SlerpVectorCase {
    const char* name;
    Vector3f a;
    Vector3f b;
    float t;
    Vector3f expected;
};

TEST(Vector3Tests, SlerpVectorInterpolatesDirectionAndLength)
{
    // Halfway between lengths 1 and 2 the length is 1.5, at 45 degrees, so x and y are each 1.5 *
    // sqrt 0.5; the linear "zero start" case gives 0 + 4 * 0.25 = 1.
    const float h = std::sqrt(0.5f) * 1.5f;
    const SlerpVectorCase cases[] = {
        {"quarter turn, lengths 1 and 2", Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f, Vector3f(h, h, 0)},
        {"start", Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.0f, Vector3f(1, 0, 0)},
        {"end", Vector3f(1, 0, 0), Vector3f(0, 2, 0), 1.0f, Vector3f(0, 2, 0)},
        // Opposite: a half turn about the orthonormal vector of a, (0, 1, 0).
        {"opposite", Vector3f(1, 0, 0), Vector3f(-2, 0, 0), 0.5f, Vector3f(0, 0, -1.5f)},
        // Short or parallel vectors blend linearly.
        {"zero start", Vector3f(0, 0, 0), Vector3f(0, 4, 0), 0.25f, Vector3f(0, 1, 0)},
        {"short end", Vector3f(4, 0, 0), Vector3f(0, 0.000009f, 0), 0.5f, Vector3f(2, 0.0000045f, 0)},
        {"parallel", Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f, Vector3f(2, 0, 0)},
    };
    for (const SlerpVectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVectorNear(SlerpVector(c.a, c.b, c.t), c.expected);
    }
}
