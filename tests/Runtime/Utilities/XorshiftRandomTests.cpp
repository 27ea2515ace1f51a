/*
 * Pins the xorshift generator to known outputs and checks how its helpers consume them: floats in
 * [0, 1], float and integer ranges, points on and inside spheres, boxes and ellipsoids, and the
 * copying of state between generators. Several tests run two generators from one seed and advance
 * one by hand, proving how many numbers each helper draws.
 */
#include "Runtime/Utilities/XorshiftRandom.h"

#include "Runtime/Utilities/MathUtility.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>

using namespace Velto;

TEST(XorshiftRandomTests, SeedFiveGivesTheKnownSequence)
{
    XorshiftRandom random(5);
    // These are the fixed first outputs for seed 5, and reseeding starts the same sequence again.
    EXPECT_EQ(random.Get(), 2262068647u);
    EXPECT_EQ(random.Get(), 3082244601u);
    EXPECT_EQ(random.Get(), 2404208486u);
    random.Seed(5);
    EXPECT_EQ(random.Get(), 2262068647u);
}

TEST(XorshiftRandomTests, FloatsRunFromZeroToOneInclusive)
{
    // The first number after seeding 7597963 has all 23 low bits set.
    XorshiftRandom ones(7597963);
    EXPECT_EQ(ones.GetFloat(), 1.0f);
    // 2262068647 & 0x7FFFFF times the float one step above 2^-23.
    XorshiftRandom five(5);
    EXPECT_EQ(std::bit_cast<uint32_t>(five.GetFloat()), 0x3F28DB4Fu);
}

TEST(XorshiftRandomTests, RangeWeightsMaxByTheComplement)
{
    XorshiftRandom ones(7597963);
    // With u = 1 the result is min, so max carries the weight 1 - u.
    EXPECT_EQ(ones.Range(2.0f, 4.0f), 2.0f);   // u = 1 gives min
    XorshiftRandom five(5);
    EXPECT_EQ(std::bit_cast<uint32_t>(five.Range(2.0f, 4.0f)), 0x402B9258u);
}

TEST(XorshiftRandomTests, IntegerRanges)
{
    struct Case {
        const char* name;
        int32_t min;
        int32_t max;
        int32_t expected;   // from the first number of seed 5, 2262068647
    };
    // Each case reseeds with 5 and uses only the first number; 0..10 gives 7 while 10 down to 0
    // gives 3, so swapping the bounds changes the result.
    const Case cases[] = {
        {"0..10", 0, 10, 7},
        {"10 down to 0", 10, 0, 3},
        {"-5..5", -5, 5, 2},
        {"the whole int range", INT_MIN, INT_MAX, static_cast<int32_t>(2262068647u % 4294967295u + 2147483648u)},
        {"equal bounds", 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XorshiftRandom random(5);
        EXPECT_EQ(random.RangeInt(c.min, c.max), c.expected);
    }
    XorshiftRandom random(5);
    random.RangeInt(3, 3);
    EXPECT_EQ(random.Get(), 2262068647u) << "equal bounds draw nothing";
    // With reversed bounds 5 and 2, every result checked lies between 3 and 5.
    for (int i = 0; i < 100; ++i) {
        const int32_t value = random.RangeInt(5, 2);
        EXPECT_TRUE(value >= 3 && value <= 5) << value;
    }
}

TEST(XorshiftRandomTests, SpherePoints)
{
    XorshiftRandom random(5);
    for (int i = 0; i < 100; ++i) {
        const Vector3f on = RandomPointOnUnitSphere(random);
        EXPECT_NEAR(Magnitude(on), 1.0f, 1e-5f);
        const Vector3f inside = RandomPointInsideUnitSphere(random);
        EXPECT_LE(Magnitude(inside), 1.0f + 1e-5f);
    }
    // Two generators share one seed; b is advanced by hand, so matching next outputs prove how
    // many numbers the helper took from a.
    XorshiftRandom a(9);
    XorshiftRandom b(9);
    RandomPointOnUnitSphere(a);
    b.Get();
    b.Get();
    EXPECT_EQ(a.Get(), b.Get()) << "a point on the sphere draws two numbers";
    RandomPointInsideUnitSphere(a);
    b.Get();
    b.Get();
    b.Get();
    EXPECT_EQ(a.Get(), b.Get()) << "a point inside draws three";
}

TEST(XorshiftRandomTests, DegreesToRadiansInSinglePrecision)
{
    // The expected values are computed in float and compared exactly, so a result worked out in
    // double precision could fail here.
    EXPECT_EQ(Deg2Rad(180.0f), (180.0f / 360.0f + 180.0f / 360.0f) * kPI);
    EXPECT_EQ(Deg2Rad(1.0f), 0.0174532942f);
    EXPECT_EQ(Deg2Rad(0.0f), 0.0f);
}

TEST(XorshiftRandomTests, ShapedPointsDrawInAFixedOrder)
{
    XorshiftRandom a(11);
    XorshiftRandom b(11);
    // Each axis is Range(-e, e) for its extent e, drawn x first, then y, then z.
    const Vector3f box = RandomPointInsideBox(a, Vector3f(1, 2, 3));
    const float x = b.Range(-1, 1);
    const float y = b.Range(-2, 2);
    const float z = b.Range(-3, 3);
    EXPECT_EQ(box, Vector3f(x, y, z)) << "x first";

    // The ellipsoid point is a unit-sphere point scaled per axis: a zero z radius flattens z to 0,
    // and it draws as many numbers as the sphere does.
    const Vector3f inside = RandomPointInsideEllipsoid(a, Vector3f(2, 1, 0));
    const Vector3f unit = RandomPointInsideUnitSphere(b);
    EXPECT_EQ(inside, Vector3f(unit.x * 2, unit.y, 0.0f));

    // Between the ellipsoids: the radius is Range(minRange, 1)^(1/3), so a
    // shell with min range 1 keeps every point on the surface.
    for (int i = 0; i < 100; ++i) {
        // With radii (2, 1, 1), a point on the surface satisfies x*x/4 + y*y + z*z = 1.
        const Vector3f p = RandomPointBetweenEllipsoids(a, Vector3f(2, 1, 1), 1.0f);
        EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y + p.z * p.z, 1.0f, 1e-4f);
    }
    XorshiftRandom c(12);
    XorshiftRandom d(12);
    // A min range of 0 allows any radius up to 1, so the point stays within the unit sphere.
    const Vector3f shell = RandomPointBetweenEllipsoids(c, Vector3f(1, 1, 1), 0.0f);
    EXPECT_LE(Magnitude(shell), 1.0f + 1e-6f);
    d.Get();
    d.Get();
    d.Get();
    EXPECT_EQ(c.Get(), d.Get()) << "a shell point draws three numbers";
}

TEST(XorshiftRandomTests, AGeneratorGivenAnotherOnesStateGoesOnWithItsSequence)
{
    // After one draw the state is copied into a second generator; GetState must return exactly
    // what SetState took, and the two must then give the same next eight numbers.
    XorshiftRandom random(7);
    random.Get();
    uint32_t state[4];
    random.GetState(state);
    XorshiftRandom other(0);
    other.SetState(state);
    uint32_t copied[4];
    other.GetState(copied);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(copied[i], state[i]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(other.Get(), random.Get());
}
