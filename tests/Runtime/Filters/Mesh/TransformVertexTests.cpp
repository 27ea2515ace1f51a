/*
 * Checks the strided vertex transform two ways. A table-driven test runs TransformVerticesStrided
 * and TransformVerticesStridedGeneric on the same interleaved source and requires the same packed
 * output from both. A second test checks record sizes and the values one vertex gets under
 * identity, translation and scale. MakeSource builds the source bytes, At turns a channel offset
 * into a pointer, and TestMatrix supplies one fixed transform. Output records are packed to
 * GetStridedOutputRecordSize bytes, whatever the source stride.
 */
#include "Runtime/Filters/Mesh/TransformVertex.h"

#include "Runtime/Utilities/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Velto;

namespace {

// Channel offsets of an interleaved source vertex (-1: absent).
struct Layout {
    const char* name;
    int normal, color, uv0, uv1, tangent;
    uint32_t stride;
};

// Source vertices with distinct values in every float and byte.
std::vector<uint8_t> MakeSource(uint32_t count, uint32_t stride)
{
    // The 16 spare bytes past count * stride keep the buffer non-empty at a count of zero. They
    // also leave room for reads that run up to 16 bytes beyond the last vertex.
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * stride + 16);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // Byte offset i picks one of 97 values from -3 upward in steps of 0.25. For example, i = 0
        // gives -3, and i = 100 gives 100 % 97 = 3, so -2.25; colour channels read the bytes of
        // these floats.
        const float value = 0.25f * static_cast<float>(i % 97) - 3.0f;
        std::memcpy(&bytes[i], &value, 4);
    }
    return bytes;
}

const void* At(const std::vector<uint8_t>& source, int offset)
{
    // A negative offset marks an absent channel and reaches the transform functions as a null
    // pointer.
    return offset < 0 ? nullptr : source.data() + offset;
}

Matrix4x4f TestMatrix()
{
    Matrix4x4f m;
    // Translation, rotation and an unequal per-axis scale together, so both paths must apply every
    // part of the matrix.
    m.SetTRS(Vector3f(1, -2, 3), Quaternionf(0.2f, 0.3f, -0.1f, 0.927f), Vector3f(2, 0.5f, 1.5f));
    return m;
}

} // namespace

// The kernels against the generic loop over a table of layouts and counts.
TEST(TransformVertexTests, KernelsMatchTheGenericLoop)
{
    // Position always sits at offset 0 and takes 12 bytes. In all six: normal 12, colour 24 (4
    // bytes), uv0 28, uv1 36, tangent 44 (16 bytes), stride 60. The padded and stride-32 rows
    // leave unused bytes in each vertex.
    const Layout layouts[] = {
        {"position", -1, -1, -1, -1, -1, 12},
        {"position with padding", -1, -1, -1, -1, -1, 20},
        {"position normal", 12, -1, -1, -1, -1, 24},
        {"position normal stride 32", 12, -1, 24, -1, -1, 32},
        {"position colour", -1, 12, -1, -1, -1, 16},
        {"position normal colour uv0", 12, 24, 28, -1, -1, 36},
        {"position uv0 uv1", -1, -1, 12, 20, -1, 28},
        {"position normal colour uv0 uv1", 12, 24, 28, 36, -1, 44},
        {"all six", 12, 24, 28, 36, 44, 60},
        {"normal tangent", 12, -1, -1, -1, 24, 40},
        {"colour and uv1 without uv0 (generic)", -1, 12, -1, 16, -1, 24},
        {"tangent without normal (generic)", -1, -1, -1, -1, 12, 28},
    };
    const uint32_t counts[] = {0, 1, 2, 7, 64};
    const Matrix4x4f matrix = TestMatrix();
    for (const Layout& layout : layouts) {
        for (const uint32_t count : counts) {
            SCOPED_TRACE(testing::Message() << layout.name << ", count " << count);
            const std::vector<uint8_t> source = MakeSource(count, layout.stride);
            const int record = GetStridedOutputRecordSize(layout.normal >= 0, layout.color >= 0, layout.uv0 >= 0,
                layout.uv1 >= 0, layout.tangent >= 0);
            // One record of guard bytes past the end shows any overrun.
            std::vector<uint8_t> expected(static_cast<size_t>(count + 1) * record, 0xCD);
            // Both outputs start with the same fill, so bytes that neither call writes compare
            // equal.
            std::vector<uint8_t> actual(expected.size(), 0xCD);
            TransformVerticesStridedGeneric(source.data(), At(source, layout.normal), At(source, layout.color),
                At(source, layout.uv0), At(source, layout.uv1), At(source, layout.tangent), expected.data(), matrix,
                count, layout.stride);
            TransformVerticesStrided(source.data(), At(source, layout.normal), At(source, layout.color),
                At(source, layout.uv0), At(source, layout.uv1), At(source, layout.tangent), actual.data(), matrix,
                count, layout.stride);
            // Compares in 4-byte words. Bitwise-equal words pass at once, which covers the guard
            // fill, colour bytes and NaN patterns that ASSERT_NEAR would reject; any other word
            // must agree as a float within 1e-4.
            for (size_t i = 0; i < actual.size(); i += 4) {
                float a, e;
                std::memcpy(&a, &actual[i], 4);
                std::memcpy(&e, &expected[i], 4);
                if (std::memcmp(&a, &e, 4) != 0) {
                    ASSERT_NEAR(a, e, 1e-4f) << "byte " << i;
                }
            }
        }
    }
}

TEST(TransformVertexTests, RecordsFollowTheChannelTable)
{
    // 36 is position 12 + normal 12 + colour 4 + uv0 8; 60 adds uv1 8 and tangent 16.
    EXPECT_EQ(GetStridedOutputRecordSize(true, true, true, false, false), 36);
    EXPECT_EQ(GetStridedOutputRecordSize(true, true, true, true, true), 60);

    // Identity keeps everything; a translation moves positions only; a
    // scale of 2 doubles normals and tangent xyz and keeps tangent w.
    struct Vertex {
        float position[3], normal[3];
        uint8_t color[4];
        float uv0[2], uv1[2], tangent[4];
    } vertex = {{1, 2, 3}, {0, 1, 0}, {10, 20, 30, 40}, {0.5f, 0.25f}, {0.75f, 1}, {1, 0, 0, -1}};
    // The struct's 60 bytes match the all-channel record, so it serves both as the source vertex
    // with stride 60 and as the output record.
    static_assert(sizeof(Vertex) == 60);
    struct Case {
        const char* name;
        Matrix4x4f matrix;
        float position[3], normal[3], tangent[4];
    } cases[] = {
        {"identity", Matrix4x4f().SetIdentity(), {1, 2, 3}, {0, 1, 0}, {1, 0, 0, -1}},
        {"translation", Matrix4x4f().SetTranslate(Vector3f(1, 1, 1)), {2, 3, 4}, {0, 1, 0}, {1, 0, 0, -1}},
        {"scale 2", Matrix4x4f().SetScale(Vector3f(2, 2, 2)), {2, 4, 6}, {0, 2, 0}, {2, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vertex out;
        TransformVerticesStrided(vertex.position, vertex.normal, vertex.color, vertex.uv0, vertex.uv1, vertex.tangent,
            &out, c.matrix, 1, sizeof(Vertex));
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(out.position[i], c.position[i]);
            EXPECT_FLOAT_EQ(out.normal[i], c.normal[i]);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out.tangent[i], c.tangent[i]);
        EXPECT_EQ(std::memcmp(out.color, vertex.color, 4), 0);
        // The 16 bytes from uv0 cover uv0 and the adjacent uv1, both expected unchanged.
        EXPECT_EQ(std::memcmp(out.uv0, vertex.uv0, 16), 0);
    }
}
