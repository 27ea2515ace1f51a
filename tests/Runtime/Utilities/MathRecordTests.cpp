/*
 * Checks that the math value types are plain records of consecutive components, byte-for-byte, and
 * checks their process-wide constants. It also checks that value initialisation zeroes them. The
 * remaining tests cover the free helpers: NextPowerOfTwo at the ends of the 32-bit range,
 * ClearFourFloats, conversions between byte and float colours, IntersectRect and LerpColorRGBA32.
 * Most helpers are checked with case tables that give the input and the exact expected result.
 */
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Velto;

namespace {
// Infinity compares equal to itself, so the infinity constants can be checked with exact equality.
constexpr float kInf = std::numeric_limits<float>::infinity();
}

TEST(MathRecordTests, RecordsAreConsecutiveFloatsInDeclarationOrder)
{
    // The managed value types are read in place by reference: the native
    // records must be the same bytes.
    const float floats[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Vector3f v;
    // The copy fills sizeof(v) bytes from the array, so any padding or reordering of fields would
    // change the values read back.
    std::memcpy(&v, floats, sizeof(v));
    EXPECT_EQ(v, Vector3f(1, 2, 3));
    Quaternionf q;
    std::memcpy(&q, floats, sizeof(q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));
    Rectf r;
    std::memcpy(&r, floats, sizeof(r));
    EXPECT_EQ(r, Rectf(1, 2, 3, 4));
    Matrix4x4f m;
    std::memcpy(&m, floats, sizeof(m));
    // m00, m10, m20, m30, m01 ...: element (row, column) at column * 4 + row.
    EXPECT_EQ(m.Get(1, 0), 2.0f);
    // Get(0, 1) is index 1 * 4 + 0 = 4, which holds 5. Get(2, 3) is index 14, which holds 15.
    EXPECT_EQ(m.Get(0, 1), 5.0f);
    EXPECT_EQ(m.Get(2, 3), 15.0f);
    const uint8_t bytes[4] = {10, 20, 30, 40};
    ColorRGBA32 c;
    // The four bytes land in r, g, b, a in that order.
    std::memcpy(&c, bytes, sizeof(c));
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    EXPECT_EQ(c.a, 40);
}

TEST(MathRecordTests, ProcessWideConstants)
{
    EXPECT_EQ(Vector3f::zero, Vector3f(0, 0, 0));
    EXPECT_EQ(Vector3f::one, Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f::xAxis, Vector3f(1, 0, 0));
    EXPECT_EQ(Vector3f::yAxis, Vector3f(0, 1, 0));
    EXPECT_EQ(Vector3f::zAxis, Vector3f(0, 0, 1));
    EXPECT_EQ(Vector3f::infinityVec, Vector3f(kInf, kInf, kInf));
    EXPECT_EQ(Vector3f::infinity, kInf);
    EXPECT_EQ(Vector2f::zero, Vector2f(0, 0));
    EXPECT_EQ(Vector2f::xAxis, Vector2f(1, 0));
    EXPECT_EQ(Vector2f::yAxis, Vector2f(0, 1));
    EXPECT_EQ(Vector2f::infinityVec, Vector2f(kInf, kInf));
    EXPECT_EQ(Vector2f::infinity, kInf);
    EXPECT_EQ(Quaternionf::identity, Quaternionf(0, 0, 0, 1));
    // In column-major order the 4x4 diagonal sits at indices 0, 5, 10 and 15, the only multiples
    // of 5 in range.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Matrix4x4f::identity[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
}

TEST(MathRecordTests, ValueInitialisedRecordsAreZero)
{
    EXPECT_EQ(Vector3f {}, Vector3f::zero);
    EXPECT_EQ(Vector4f {}, Vector4f(0, 0, 0, 0));
    const Matrix4x4f m {};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], 0.0f);
}

struct PowerCase {
    uint32_t n;
    uint32_t expected;
};

TEST(MathRecordTests, NextPowerOfTwoIncludingTheTopOfTheRange)
{
    // Exact powers map to themselves and anything else rounds up: 3 gives 4 and 1025 gives 2048.
    // Zero gives zero.
    const PowerCase cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {1024, 1024},
        {1025, 2048},
        {0x40000001u, 0x80000000u},
        {0x80000000u, 0x80000000u},
        {0x80000001u, 0},   // the sum wraps
        {0xFFFFFFFFu, 0},
    };
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NextPowerOfTwo(c.n), c.expected);
    }
    // The static_assert proves the function is usable in constant expressions: 17 rounds up to 32.
    static_assert(NextPowerOfTwo(17) == 32);
}

TEST(MathRecordTests, ClearFourFloatsZeroesRectanglesAndColours)
{
    Rectf r(1, 2, 3, 4);
    ClearFourFloats(r);
    EXPECT_EQ(r, Rectf(0, 0, 0, 0));
    ColorRGBAf c(0.5f, 0.25f, 1, 1);
    ClearFourFloats(c);
    EXPECT_EQ(c, ColorRGBAf(0, 0, 0, 0));
}

TEST(MathRecordTests, ConvertColor32ToColorDividesEachByteBy255)
{
    // 51 / 255 is 0.2 and 128 / 255 is about 0.50196. Both are compared with exact float equality.
    const ColorRGBAf c = ConvertColor32ToColor(ColorRGBA32(255, 0, 51, 128));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.2f);
    EXPECT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_NEAR(c.a, 0.50196f, 1e-5f);
}

struct RectCase {
    const char* name;
    Rectf a;
    Rectf b;
    Rectf expected;
};

TEST(MathRecordTests, IntersectRectShrinksTheFirstRectangle)
{
    // The result is the overlap of the two rectangles, with its size floored at zero. In partial
    // overlap, x runs over 5..10 and y over 0..5, giving (5, 0, 5, 5). When the rectangles are
    // disjoint, the origin is still clamped, and the size becomes zero.
    const RectCase cases[] = {
        {"disjoint keeps the clamped origin", {0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, 0, 0}},
        {"b inside a", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"a inside b", {2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
        {"partial overlap", {0, 0, 10, 10}, {5, -5, 10, 10}, {5, 0, 5, 5}},
        {"touching edges", {0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
        {"b left of and below a", {10, 10, 5, 5}, {0, 0, 2, 2}, {10, 10, 0, 0}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rectf a = c.a;
        IntersectRect(a, c.b);
        EXPECT_EQ(a, c.expected);
    }
}

TEST(MathRecordTests, ByteColoursBlendWithFloorDivision)
{
    struct BlendCase {
        const char* name;
        uint8_t a, b;
        int weight;
        uint8_t result;
    };
    // Every case fits a + floor((b - a) * weight / 256). Rising: 10 + floor(245 * 255 / 256) = 10
    // + 244 = 254. Falling: 255 + floor(-245 * 255 / 256) = 255 - 245 = 10. A step down: 1 +
    // floor(-1 / 256) = 0.
    const BlendCase cases[] = {
        {"rising, full weight stops one short", 10, 255, 255, 254},
        {"falling, full weight reaches b", 255, 10, 255, 10},
        {"weight 0 gives a", 200, 0, 0, 200},
        {"half way up", 0, 100, 128, 50},
        {"half way down", 100, 0, 128, 50},
        {"a step down rounds down", 1, 0, 1, 0},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only r, g and a are checked. Blue is given the pair in reverse order.
        const ColorRGBA32 blend = LerpColorRGBA32(ColorRGBA32(c.a, c.a, c.b, c.a), ColorRGBA32(c.b, c.b, c.a, c.b), c.weight);
        EXPECT_EQ(blend.r, c.result);
        EXPECT_EQ(blend.g, c.result);
        EXPECT_EQ(blend.a, c.result);
    }
}

TEST(MathRecordTests, FloatColoursBecomeClampedRoundedBytes)
{
    // 1.5 clamps to 255, -0.2 clamps to 0, and 0.5 * 255 = 127.5 rounds to 128. NaN gives 0.
    const ColorRGBA32 color = ConvertColorToColor32(ColorRGBAf(1.5f, -0.2f, 0.5f, std::nanf("")));
    EXPECT_EQ(color, ColorRGBA32(255, 0, 128, 0));
}
