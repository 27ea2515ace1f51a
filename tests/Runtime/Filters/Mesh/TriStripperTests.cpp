/*
 * Tests the strip utilities, which count non-degenerate triangles and expand a strip into a
 * triangle list with alternating winding. Also tests the single-strip stripifier, RadixSort32, and
 * the vertex helpers for inverse square root, normalising and area-weighted smooth normals.
 * StripTriangles and CanonicalTriangles let a stripifier's output be compared with its input list
 * regardless of triangle order or start vertex.
 */
#include "Runtime/Filters/Mesh/TriStripper.h"

#include "Runtime/Filters/Mesh/VertexUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace Velto;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Every triangle of the strip, in list form with its winding.
std::vector<uint32_t> StripTriangles(const std::vector<uint32_t>& strip)
{
    std::vector<uint32_t> list;
    StripToTriangleList32(strip.data(), static_cast<int>(strip.size()), list);
    return list;
}

// The triangles as sets of rotations, so that two lists with the same
// triangles in the same winding compare equal whatever the start vertex.
std::vector<std::vector<uint32_t>> CanonicalTriangles(const std::vector<uint32_t>& list)
{
    std::vector<std::vector<uint32_t>> triangles;
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
        std::vector<uint32_t> t = {list[i], list[i + 1], list[i + 2]};
        // Rotation keeps the cyclic order: {2, 0, 1} becomes {0, 1, 2}, while the reversed {0, 2,
        // 1} stays distinct, so a flipped winding fails the comparison.
        while (t[0] != std::min({t[0], t[1], t[2]}))
            std::rotate(t.begin(), t.begin() + 1, t.end());
        triangles.push_back(t);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

} // namespace

// ---- Strip utilities ----

TEST(StripUtilityTests, CountsOnlyNonDegenerateTriangles)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> strip;
        int triangles;
    } cases[] = {
        {"joined strips", {0, 1, 2, 2, 3, 4}, 2},
        {"quad", {0, 1, 2, 3}, 2},
        {"too short", {0, 1}, 0},
        {"empty", {}, 0},
        {"all degenerate", {5, 5, 5, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountStripTriangles16(c.strip.data(), static_cast<int>(c.strip.size())), c.triangles);
        const std::vector<uint32_t> wide(c.strip.begin(), c.strip.end());
        EXPECT_EQ(CountStripTriangles32(wide.data(), static_cast<int>(wide.size())), c.triangles);
    }
}

TEST(StripUtilityTests, ExpandsStripsWithAlternatingWinding)
{
    const uint16_t quad[] = {0, 1, 2, 3};
    std::vector<uint32_t> out;
    StripToTriangleList16(quad, 4, out);
    // The second window is odd, so its first two indices swap: 1 2 3 becomes 2 1 3, keeping the
    // first triangle's winding.
    EXPECT_THAT(out, ElementsAre(0, 1, 2, 2, 1, 3));

    const uint16_t joined[] = {0, 1, 2, 2, 3, 4};
    out.clear();
    StripToTriangleList16(joined, 6, out);
    // The two degenerate windows are dropped, and 2 3 4 sits at the odd position 3, so it comes
    // out as 3 2 4.
    EXPECT_THAT(out, ElementsAre(0, 1, 2, 3, 2, 4));
}

// ---- Stripifier ----

TEST(StripifierTests, QuadKeepsTheInputWinding)
{
    const uint32_t quad[] = {0, 1, 2, 2, 1, 3};
    std::vector<uint32_t> strip;
    ASSERT_EQ(StripifyToSingleStrip(quad, 6, strip), 1);
    // Strip 3 2 1 0 expands to 3 2 1 and 1 2 0, the input triangles rotated with their winding
    // kept.
    EXPECT_THAT(strip, ElementsAre(3, 2, 1, 0));
}

TEST(StripifierTests, DisjointTrianglesAreJoinedWithRepeatedIndices)
{
    const uint32_t triangles[] = {0, 1, 2, 3, 4, 5};
    std::vector<uint32_t> strip;
    ASSERT_EQ(StripifyToSingleStrip(triangles, 6, strip), 1);
    // The windows give 2 0 1, then four with repeated indices, then 5 3 4 at the even position 6,
    // so the second triangle keeps its winding.
    EXPECT_THAT(strip, ElementsAre(2, 0, 1, 1, 5, 5, 5, 3, 4));
    EXPECT_EQ(CanonicalTriangles(StripTriangles(strip)), CanonicalTriangles({0, 1, 2, 3, 4, 5}));
}

TEST(StripifierTests, ThreeTrianglesOnOneEdgeAreRefused)
{
    // Edge 0-1 belongs to all three triangles. The call returns 0 and leaves the strip's earlier
    // contents in place.
    const uint32_t fan[] = {0, 1, 2, 0, 1, 3, 1, 0, 4};
    std::vector<uint32_t> strip = {42};
    EXPECT_EQ(StripifyToSingleStrip(fan, 9, strip), 0);
    EXPECT_THAT(strip, ElementsAre(42));
}

TEST(StripifierTests, GridStripHoldsEveryTriangleWithItsWinding)
{
    // A 4 x 3 grid of quads, two triangles each, counter-clockwise.
    std::vector<uint32_t> list;
    const uint32_t columns = 4, rows = 3;
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            // Vertices are numbered row by row on a grid columns + 1 wide; the first quad uses a =
            // 0, b = 1, c = 5, d = 6.
            const uint32_t a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
            list.insert(list.end(), {a, b, c, c, b, d});
        }
    }
    std::vector<uint32_t> strip;
    ASSERT_EQ(StripifyToSingleStrip(list.data(), static_cast<int>(list.size()), strip), 1);
    EXPECT_EQ(CanonicalTriangles(StripTriangles(strip)), CanonicalTriangles(list));
}

TEST(RadixSortTests, SortsSignedKeysStablyAndKeepsSortedInput)
{
    // Sort returns the indices that put the keys in ascending order: -3 at 2, -1 at 0, 5 at 1.
    RadixSort32 sorter;
    const int32_t keys[] = {-1, 5, -3};
    EXPECT_THAT(sorter.Sort(keys, 3), ElementsAre(2, 0, 1));

    RadixSort32 sortedInput;
    const int32_t ordered[] = {1, 2, 2, 7};
    EXPECT_THAT(sortedInput.Sort(ordered, 4), ElementsAre(0, 1, 2, 3));

    // Equal keys keep their earlier order; a second key refines the first.
    RadixSort32 twoKeys;
    const int32_t minor[] = {3, 1, 2, 0};
    const int32_t major[] = {1, 0, 1, 0};
    twoKeys.Sort(minor, 4);
    // The first sort orders by minor as 3 1 2 0. Sorting major on the same sorter splits that into
    // major 0 (3, 1) and major 1 (2, 0) without reordering within each group.
    EXPECT_THAT(twoKeys.Sort(major, 4), ElementsAre(3, 1, 2, 0));
}

// ---- Vertex utilities ----

TEST(VertexUtilityTests, InverseSquareRootAndNormalize)
{
    // Zero of either sign gives 0 instead of an infinity.
    EXPECT_EQ(InvSqrtOrZero(0.0f), 0.0f);
    EXPECT_EQ(InvSqrtOrZero(-0.0f), 0.0f);
    EXPECT_FLOAT_EQ(InvSqrtOrZero(4.0f), 0.5f);
    const Vector3f zero = NormalizeOrZero(Vector3f(0, 0, 0));
    EXPECT_EQ(zero, Vector3f(0, 0, 0));
    const Vector3f n = NormalizeOrZero(Vector3f(3, 0, 4));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
}

TEST(VertexUtilityTests, SmoothNormalsAreAreaWeighted)
{
    // Triangle 0 in the xy plane (area 1), triangle 1 in the xz plane (area 2),
    // sharing the edge from (0,0,0) to (2,0,0); vertex 4 is unused and vertex 5
    // only belongs to a degenerate triangle.
    const Vector3f positions[] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, -2}, {9, 9, 9}, {1, 1, 1}};
    const uint32_t indices[] = {0, 1, 2, 0, 1, 3, 5, 5, 5};
    Vector3f normals[6];
    ComputeSmoothNormals(positions, indices, 6, 3, normals);
    // Face normals are unnormalised cross products, twice the triangle area long: (2,0,0) x
    // (0,1,0) = (0,0,2) and (2,0,0) x (0,0,-2) = (0,4,0). A vertex of only one face takes that
    // face's direction.
    EXPECT_FLOAT_EQ(normals[2].z, 1.0f);
    EXPECT_FLOAT_EQ(normals[3].y, 1.0f);
    // Shared vertices: face normals (0, 0, 2) and (0, 4, 0) before normalising.
    const float length = std::sqrt(4.0f + 16.0f);
    EXPECT_NEAR(normals[0].z, 2.0f / length, 1e-6f);
    EXPECT_NEAR(normals[0].y, 4.0f / length, 1e-6f);
    // A vertex no face uses and one touched only by a degenerate face both stay zero.
    EXPECT_EQ(normals[4], Vector3f(0, 0, 0));
    EXPECT_EQ(normals[5], Vector3f(0, 0, 0));

    const Vector3f single[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint32_t one[] = {0, 1, 2};
    // Reuses the six-entry array; only the first three entries are checked.
    ComputeSmoothNormals(single, one, 3, 1, normals);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(normals[i], Vector3f(0, 0, 1));
}
