/*
 * Tests of the mesh's serialised form, plain and compressed, and of how the reader copes with
 * damaged input. Meshes are written to bytes with WriteFields, inspected at fixed offsets with
 * ReadAt, and read back into a new mesh with ReadFields. CompressedMesh is driven directly with
 * Compress and Decompress to check bit sizes, item counts, weight quantisation and the refusal of
 * inconsistent data. The fuzzer tests load seed files from VELTO_MESH_CORPUS_DIR and check that
 * reads, damaged or not, leave triangles inside the vertices and bone indices inside the bind
 * poses.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Support/TestPaths.h"

#include "MeshTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ConsoleCapture.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <cstring>
#include <vector>

using namespace Velto;
using Velto::Testing::Bytes;
using Velto::Testing::ConsoleCapture;
using Velto::Testing::MakeQuad;
using Velto::Testing::MeshTest;
using Velto::Testing::ReadFields;
using Velto::Testing::ScopedObject;
using Velto::Testing::WriteFields;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class MeshFormatTest : public MeshTest {};

// memcpy instead of a pointer cast, because offsets like 72 need not be aligned for T; T is
// assumed trivially copyable and offset + sizeof(T) within the bytes.
template<class T>
T ReadAt(const Bytes& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Stream offsets of a mesh with an empty name and one submesh.
constexpr size_t kCompressionOffset = 60;
// The int32 at this offset is the index buffer's size in bytes, with the index data right after
// it.
constexpr size_t kIndexBufferOffset = 64;

// A skinned quad with tangents, two uv sets and colours.
void MakeRichQuad(Mesh& mesh)
{
    // Starts from MakeQuad's positions, normals, uv0 and two triangles, then adds every other
    // channel a compressed mesh stores.
    MakeQuad(mesh);
    const Vector2f uv1[] = {{0.5f, 0}, {1, 0.5f}, {0, 1}, {0.25f, 0.75f}};
    const Vector4f tangents[] = {{1, 0, 0, 1}, {0.6f, 0, -0.8f, -1}, {0, 1, 0, 1}, {0.6f, 0.8f, 0, 1}};
    const ColorRGBA32 colors[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // Each entry lists four weights, then four bone indices; the rows differ in how many weights
    // are set, one to four, which the compression test decodes.
    const BoneInfluence weights[] = {
        {{1, 0, 0, 0}, {2, 0, 0, 0}},
        {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
        {{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}},
        {{0.7f, 0.3f, 0, 0}, {3, 2, 0, 0}},
    };
    Matrix4x4f poses[4];
    // Pose i is a translation of (i, 2, 3), so the translation of pose 3 is 3.
    for (int i = 0; i < 4; ++i)
        poses[i].SetTranslate(Vector3f(static_cast<float>(i), 2, 3));
    mesh.SetUv1(uv1, 4);
    mesh.SetTangents(tangents, 4);
    mesh.SetColors(colors, 4);
    mesh.SetBoneWeights(weights, 4);
    mesh.SetBindPoses(poses, 4);
    // Normals are set last and include negative z values, so the sign the compressed form keeps is
    // tested as well.
    const Vector3f normals[] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, -0.6f, -0.8f}, {0, 1, 0}};
    mesh.SetNormals(normals, 4);
}

} // namespace

// ---- Plain format ----

TEST_F(MeshFormatTest, IndexBufferAndBindPoseLayout)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t triangle[] = {0, 1, 2};
    mesh->SetVertices(vertices, 3);
    mesh->SetTrianglesOrStrip(triangle, 3, 0, false);
    // A pure translation, so every other element of the matrix is identity and the layout check
    // below can be exact.
    const Matrix4x4f pose = Matrix4x4f().SetTranslate(Vector3f(7, 8, 9));
    mesh->SetBindPoses(&pose, 1);
    const Bytes bytes = WriteFields(*mesh.Get());

    // 3 UInt16 indices: 6 bytes and 2 of padding before the vertices.
    EXPECT_EQ(ReadAt<int32_t>(bytes, kIndexBufferOffset), 6);
    EXPECT_EQ(ReadAt<uint16_t>(bytes, kIndexBufferOffset + 8), 2);
    EXPECT_EQ(ReadAt<int32_t>(bytes, kIndexBufferOffset + 12), 3);
    // Bind poses row by row: the translation is e03, e13, e23.
    const size_t poseOffset = kIndexBufferOffset + 12 + 4 + 36 + 4 + 4;
    EXPECT_EQ(ReadAt<int32_t>(bytes, poseOffset - 4), 1);
    const float expected[16] = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ReadAt<float>(bytes, poseOffset + 4 * static_cast<size_t>(i)), expected[i]) << i;

    ScopedObject<Mesh> copy = ScopedObject<Mesh>::Create();
    ASSERT_TRUE(ReadFields(*copy.Get(), bytes));
    // Reading back, the copy must match in content and write byte for byte the same stream.
    EXPECT_EQ(copy->GetIndexBuffer(), mesh->GetIndexBuffer());
    // Element 12 of the matrix in memory is the x translation, which the file stores at e03.
    EXPECT_EQ(copy->GetBindPoses()[0][12], 7.0f);
    EXPECT_EQ(WriteFields(*copy.Get()), bytes);
}

TEST_F(MeshFormatTest, AnArrayInResourceImageModeIsLookedUpAndLeftAsItWas)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    Bytes bytes = WriteFields(*mesh.Get());
    // The submesh array (8 bytes in, up to the compression byte) given as
    // "ri_size" and "ri_offset" instead.
    const uint32_t location[2] = {48, 4};
    // Bytes 8 to 59 of the plain form are replaced by the two uint32 values, and the rest from the
    // compression byte onward is kept.
    Bytes resourceForm(8 + sizeof(location) + bytes.size() - kCompressionOffset);
    std::memcpy(resourceForm.data(), bytes.data(), 8);
    std::memcpy(resourceForm.data() + 8, location, sizeof(location));
    std::memcpy(resourceForm.data() + 8 + sizeof(location), bytes.data() + kCompressionOffset,
                bytes.size() - kCompressionOffset);

    Testing::TemporaryDirectory directory;
    const std::string path = directory.Path() + "/mesh.resourceImage";
    {
        std::ofstream file(path, std::ios::binary);
        // The image file is 64 bytes, so offset 4 plus size 48 ends at 52, inside it.
        const std::vector<char> data(64, 'x');
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    ResourceImage image(path, false);
    // Only slot 1 holds an image; the transfer is told how many slots there are and which one to
    // select.
    ResourceImage* images[kResourceImageKindCount] = {nullptr, &image, nullptr};
    ScopedObject<Mesh> copy = ScopedObject<Mesh>::Create();
    MemoryReadSource source(resourceForm.data(), resourceForm.size());
    StreamReadTransfer transfer(source, 0);
    transfer.SetResourceImages(images, kResourceImageKindCount);
    transfer.SelectResourceImage(kResourceImage);
    copy->TransferRead(transfer);
    // The stream must be read exactly up to its end, which holds only if the submesh array
    // consumed just the two location words.
    EXPECT_FALSE(transfer.IsPastEnd());
    EXPECT_FALSE(transfer.HasSelectedResourceImage()) << "the mode is cleared after one array";
    EXPECT_EQ(copy->GetSubMeshCount(), 1);
    EXPECT_EQ(copy->GetSubMesh(0).indexCount, 0u) << "the submesh array is left as it was";
    EXPECT_EQ(copy->GetVertices(), mesh->GetVertices()) << "the arrays after it are read inline";
    EXPECT_EQ(copy->GetIndexBuffer(), mesh->GetIndexBuffer());
}

// ---- Compressed format ----

TEST_F(MeshFormatTest, CompressedRoundTripKeepsDataWithinItsBits)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeRichQuad(*mesh.Get());
    // Level 2; the plain index and vertex arrays are written empty, and everything is read from
    // the compressed part.
    mesh->SetMeshCompression(2);
    const Bytes bytes = WriteFields(*mesh.Get());
    // Empty plain arrays in the file.
    EXPECT_EQ(ReadAt<uint8_t>(bytes, kCompressionOffset), 2);
    EXPECT_EQ(ReadAt<int32_t>(bytes, kIndexBufferOffset), 0);

    ScopedObject<Mesh> copy = ScopedObject<Mesh>::Create();
    ASSERT_TRUE(ReadFields(*copy.Get(), bytes));
    ASSERT_EQ(copy->GetVertexCount(), 4);
    EXPECT_EQ(copy->GetIndexBuffer(), mesh->GetIndexBuffer());
    // 20 bits over a range of 1 gives steps of 1/1048575 for the quad's positions, which span 0 to
    // 1.
    const float positionStep = 1.0f / ((1 << 20) - 1);
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR((&copy->GetVertices()[i].x)[k], (&mesh->GetVertices()[i].x)[k], positionStep);
        // 8 bits over the range of x and y; z from them with its sign.
        EXPECT_NEAR(copy->GetNormals()[i].x, mesh->GetNormals()[i].x, 0.02f);
        EXPECT_NEAR(copy->GetNormals()[i].z, mesh->GetNormals()[i].z, 0.05f);
        EXPECT_EQ(copy->GetNormals()[i].z < 0, mesh->GetNormals()[i].z < 0);
        // The tangent's w is stored only as a sign, and the rich quad uses exactly 1 or -1, so it
        // comes back exact.
        EXPECT_EQ(copy->GetTangents()[i].w, mesh->GetTangents()[i].w);
        EXPECT_NEAR(copy->GetUv()[i].x, mesh->GetUv()[i].x, 1e-4f);
        EXPECT_NEAR(copy->GetUv1()[i].y, mesh->GetUv1()[i].y, 1e-4f);
        EXPECT_EQ(copy->GetColors()[i].g, mesh->GetColors()[i].g);
    }
    // Bind poses survive unchanged.
    EXPECT_EQ(copy->GetBindPoses()[3][12], 3.0f);

    // Weights: (1,0,0,0); (0.5,0.5) stored 15 + 16; four weights; (0.7, 0.3).
    const std::vector<BoneInfluence>& skin = copy->GetBoneWeights();
    ASSERT_EQ(skin.size(), 4u);
    EXPECT_EQ(skin[0].weight[0], 1.0f);
    EXPECT_EQ(skin[0].boneIndex[0], 2);
    EXPECT_EQ(skin[0].weight[1], 0.0f);
    // 0.5 * 31 is 15.5, stored as 15, and the last weight takes the rest, 16; in the four-weight
    // row 0.4, 0.3 and 0.2 give 12, 9 and 6, and the fourth gets 31 - 27 = 4.
    EXPECT_FLOAT_EQ(skin[1].weight[0], 15.0f / 31);
    EXPECT_FLOAT_EQ(skin[1].weight[1], 16.0f / 31);
    EXPECT_EQ(skin[1].boneIndex[1], 1);
    EXPECT_FLOAT_EQ(skin[2].weight[0], 12.0f / 31);
    EXPECT_FLOAT_EQ(skin[2].weight[3], 4.0f / 31);
    EXPECT_EQ(skin[2].boneIndex[3], 3);
    // 0.7 and 0.3 need not be stored exactly, but their sum is always the full 31.
    EXPECT_FLOAT_EQ(skin[3].weight[0] + skin[3].weight[1], 1.0f);
}

TEST_F(MeshFormatTest, CompressionBitSizes)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeRichQuad(*mesh.Get());
    CompressedMesh compressed;
    // Compressing into a CompressedMesh directly exposes each packed vector's bit size and item
    // count.
    compressed.Compress(*mesh.Get(), 1);
    EXPECT_EQ(compressed.m_Vertices.m_BitSize, 20);
    // 12 items: 4 vertices with 3 floats each.
    EXPECT_EQ(compressed.m_Vertices.m_NumItems, 12u);
    EXPECT_EQ(compressed.m_Normals.m_BitSize, 8);
    EXPECT_EQ(compressed.m_Tangents.m_BitSize, 8);
    EXPECT_EQ(compressed.m_NormalSigns.m_NumItems, 4u);
    // The test expects two tangent sign items per vertex, 8 for 4 vertices, and one normal sign
    // per vertex.
    EXPECT_EQ(compressed.m_TangentSigns.m_NumItems, 8u);
    // uv0 and uv1: 4n items, 16 bits plus growth (range 1: no growth).
    EXPECT_EQ(compressed.m_UV.m_NumItems, 16u);
    EXPECT_EQ(compressed.m_UV.m_BitSize, 16);
    EXPECT_EQ(compressed.m_Triangles.m_NumItems, 6u);
    // The quad has 4 bind poses, yet at level 1 none are packed.
    EXPECT_EQ(compressed.m_BindPoses.m_NumItems, 0u);
    // 5 bits hold stored weights up to 31, the total every vertex's weights quantise to.
    EXPECT_EQ(compressed.m_Weights.m_BitSize, 5);

    // uv1 without uv0 is dropped with the message.
    ScopedObject<Mesh> onlyUv1 = ScopedObject<Mesh>::Create();
    MakeQuad(*onlyUv1.Get());
    const Vector2f uv1[4] = {};
    onlyUv1->SetUv1(uv1, 4);
    // uv0 is cleared after uv1 is set, so the mesh has uv1 alone when compressed.
    onlyUv1->SetUv(nullptr, 0);
    ConsoleCapture console;
    CompressedMesh dropped;
    // Level 3 on this mesh; the message is caught from the console.
    dropped.Compress(*onlyUv1.Get(), 3);
    EXPECT_EQ(dropped.m_UV.m_NumItems, 0u);
    EXPECT_THAT(console.Text(), HasSubstr("only have a UV1 channel but no UV0 channel. UVs will be dropped."));
}

// Weights outside 0..1 (a damaged or hand-made mesh) are clamped before they
// are quantised: a vertex's stored weights still add up to 31.
TEST_F(MeshFormatTest, CompressionClampsWeightsOutsideZeroToOne)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float first;
        float second;
        std::vector<uint32_t> stored;
    };
    // Each case damages only the first vertex's first two weights; the other vertices keep a plain
    // 1.
    const Case cases[] = {
        {"1.6e10 (times 31 is past any integer)", 1.6e10f, 0.0f, {31}},
        {"infinite", infinity, 0.0f, {31}},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f, {31}},
        {"negative, then a half", -5.0f, 0.5f, {0, 31}},
        {"one and a half, then a half", 1.5f, 0.5f, {31}},
        {"negative infinity", -infinity, 0.0f, {31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
        MakeQuad(*mesh.Get());
        const BoneInfluence weights[] = {
            {{c.first, c.second, 0, 0}, {0, 1, 0, 0}},
            {{1, 0, 0, 0}, {0, 0, 0, 0}},
            {{1, 0, 0, 0}, {0, 0, 0, 0}},
            {{1, 0, 0, 0}, {0, 0, 0, 0}},
        };
        mesh->SetBoneWeights(weights, 4);
        CompressedMesh compressed;
        compressed.Compress(*mesh.Get(), 1);
        EXPECT_EQ(compressed.m_Weights.m_BitSize, 5);
        std::vector<uint32_t> stored(compressed.m_Weights.m_NumItems);
        ASSERT_TRUE(compressed.m_Weights.UnpackInts(stored.data()));
        // Only the leading stored values each case lists are compared; later ones belong to the
        // undamaged vertices.
        stored.resize(c.stored.size());
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(PackedBitVectorTests, GrowthClampsBitSizesAndEqualValuesDecodeToTheStart)
{
    struct Case {
        const char* name;
        std::vector<float> values;
        int bits;
        int expectedBits;
        float tolerance;
    } cases[] = {
        {"range 0", {0.5f, 0.5f, 0.5f}, 16, 16, 0.0f},
        {"tiny range", {1.0f, 1.0f + 1e-6f}, 16, 0, 2e-6f},
        {"range 65536", {0.0f, 65536.0f, 12345.0f}, 16, 32, 0.01f},
        {"range 4", {-2.0f, 2.0f, 0.5f}, 16, 18, 1e-4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedFloatVector packed;
        packed.PackFloats(c.values, c.bits, true);
        EXPECT_EQ(packed.m_BitSize, c.expectedBits);
        std::vector<float> out(c.values.size());
        // Start 0 and count -1 unpack every item.
        ASSERT_TRUE(packed.UnpackFloats(out.data(), 0, -1));
        for (size_t i = 0; i < out.size(); ++i) {
            // A zero range must not divide into NaN on the way back.
            EXPECT_FALSE(std::isnan(out[i]));
            EXPECT_NEAR(out[i], c.values[i], c.tolerance);
        }
    }
}

TEST(PackedBitVectorTests, IndicesRoundTripAt16Bits)
{
    const uint16_t indices[] = {0, 1, 65535, 300};
    PackedIntVector packed;
    // All values fit 16 bits, so the packer picks 16 and a 16-bit output reads them exactly.
    packed.PackInts(std::span<const uint16_t>(indices));
    EXPECT_EQ(packed.m_BitSize, 16);
    uint16_t out[4] = {};
    ASSERT_TRUE(packed.UnpackInts(out));
    EXPECT_THAT(out, ElementsAre(0, 1, 65535, 300));
    // A value that does not fit 16 bits fails the 16-bit read.
    const uint32_t wide[] = {70000};
    packed.PackInts(std::span<const uint32_t>(wide));
    // 70000 needs 17 bits, so unpacking into uint16_t reports failure.
    EXPECT_FALSE(packed.UnpackInts(out));
}

// ---- Damaged data ----

TEST_F(MeshFormatTest, DamagedPlainDataIsDroppedWithALogLine)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    Bytes bytes = WriteFields(*mesh.Get());
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"submesh past the index buffer", 12 + 4, 40, "lies outside the index buffer"},
        {"index past the vertices", kIndexBufferOffset + 4, 9, "reference vertices past"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = bytes;
        // Indices are UInt16 in this stream, so that case writes 2 bytes; the other case writes
        // the full 4-byte value.
        if (std::string(c.name) == "index past the vertices") {
            const uint16_t index = 9;
            std::memcpy(damaged.data() + c.offset, &index, 2);
        } else {
            std::memcpy(damaged.data() + c.offset, &c.value, 4);
        }
        ScopedObject<Mesh> copy = ScopedObject<Mesh>::Create();
        ConsoleCapture console;
        // The result is ignored: a damaged part is dropped, and the test checks what is left.
        ReadFields(*copy.Get(), damaged);
        EXPECT_THAT(console.Text(), HasSubstr(c.message));
        std::vector<uint32_t> triangles;
        copy->GetAllTriangles(triangles);
        // Whatever survives must still index only existing vertices.
        for (const uint32_t index : triangles)
            EXPECT_LT(index, static_cast<uint32_t>(copy->GetVertexCount()));
    }
}

TEST_F(MeshFormatTest, DamagedCompressedDataIsRefused)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeRichQuad(*mesh.Get());
    CompressedMesh good;
    good.Compress(*mesh.Get(), 1);
    struct Case {
        const char* name;
        void (*damage)(CompressedMesh&);
    } cases[] = {
        {"vertex count not whole", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 13; }},
        {"short vertex data", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize(3); }},
        {"bit size past 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 40; }},
        {"index past the vertices", [](CompressedMesh& c) {
             const uint32_t indices[] = {0, 1, 9};
             c.m_Triangles.PackInts(std::span<const uint32_t>(indices));
         }},
        {"huge count", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 0xFFFFFFF0u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy of the good compression, so the cases do not affect one
        // another.
        CompressedMesh damaged = good;
        c.damage(damaged);
        ScopedObject<Mesh> target = ScopedObject<Mesh>::Create();
        ConsoleCapture console;
        EXPECT_FALSE(damaged.Decompress(*target.Get()));
        EXPECT_THAT(console.Text(), HasSubstr("do not match their data"));
        // A refused decompression leaves the target with no vertices.
        EXPECT_EQ(target->GetVertexCount(), 0);
    }
    // Damaged normals or weights drop only that part.
    CompressedMesh badNormals = good;
    // One sign item for 4 normals, and 100 weight items for 4 vertices.
    badNormals.m_NormalSigns.m_NumItems = 1;
    badNormals.m_Weights.m_NumItems = 100;
    badNormals.m_BindPoses.m_NumItems = 0xFFFFFFF0u;   // refused before anything is allocated
    ScopedObject<Mesh> target = ScopedObject<Mesh>::Create();
    ConsoleCapture console;
    // Decompression still succeeds: positions, indices and tangents come through, and only the
    // inconsistent parts are left empty.
    EXPECT_TRUE(badNormals.Decompress(*target.Get()));
    EXPECT_EQ(target->GetVertexCount(), 4);
    EXPECT_TRUE(target->GetNormals().empty());
    EXPECT_TRUE(target->GetBoneWeights().empty());
    EXPECT_TRUE(target->GetBindPoses().empty());
    EXPECT_EQ(target->GetTangents().size(), 4u);
}

// The fuzzer's seeds are meshes the reader takes: a plain and a compressed
// triangle, and a compressed mesh alone after a one-byte index-width switch.
TEST_F(MeshFormatTest, FuzzerSeedsAreValidMeshes)
{
    // The corpus folder is set when the tests are built.
    const std::string folder = VELTO_MESH_CORPUS_DIR;
    for (const char* name : {"triangle", "compressed-triangle"}) {
        SCOPED_TRACE(name);
        std::ifstream file(folder + "/" + name, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
        ConsoleCapture console;
        ASSERT_TRUE(ReadFields(*mesh.Get(), bytes));
        // A valid seed must read without any console message.
        EXPECT_EQ(console.Text(), "");
        ASSERT_EQ(mesh->GetVertexCount(), 3);
        EXPECT_NEAR(mesh->GetVertices()[1].x, 1.0f, 1e-5f);
        std::vector<uint32_t> triangles;
        mesh->GetAllTriangles(triangles);
        EXPECT_THAT(triangles, ElementsAre(0, 1, 2));
    }
    std::ifstream file(folder + "/compressed-only", std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1u);
    // The first byte is skipped, and the rest is read as a CompressedMesh alone.
    MemoryReadSource source(bytes.data() + 1, bytes.size() - 1);
    StreamReadTransfer transfer(source, 0);
    CompressedMesh compressed;
    compressed.Transfer(transfer);
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    EXPECT_TRUE(compressed.Decompress(*mesh.Get()));
    EXPECT_EQ(mesh->GetVertexCount(), 3);
}

// Seeds with random bytes changed read without a crash and leave a mesh
// whose triangles stay inside its vertices.
TEST_F(MeshFormatTest, RandomlyDamagedStreamsLeaveConsistentMeshes)
{
    const std::string folder = VELTO_MESH_CORPUS_DIR;
    uint32_t random = 12345;
    // A linear congruential generator with a fixed seed, so every run damages the same bytes; the
    // shift drops the low bits, which cycle quickly in such generators.
    auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    ConsoleCapture console;
    for (const char* name : {"triangle", "compressed-triangle"}) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        const Bytes seed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(seed.empty());
        for (int round = 0; round < 1000; ++round) {
            Bytes damaged = seed;
            // One to four bytes per round are changed, each at a random position to a random
            // value.
            const int changes = 1 + static_cast<int>(next() % 4);
            for (int c = 0; c < changes; ++c)
                damaged[next() % damaged.size()] = static_cast<uint8_t>(next());
            ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
            // The result is ignored: failing to read is allowed, but the mesh left behind must be
            // consistent.
            ReadFields(*mesh.Get(), damaged);
            std::vector<uint32_t> triangles;
            mesh->GetAllTriangles(triangles);
            for (const uint32_t index : triangles)
                ASSERT_LT(index, static_cast<uint32_t>(mesh->GetVertexCount())) << name << " round " << round;
            for (const BoneInfluence& influence : mesh->GetBoneWeights()) {
                for (const int32_t bone : influence.boneIndex)
                    ASSERT_LT(static_cast<size_t>(bone), mesh->GetBindPoses().size());
            }
        }
    }
}

// The mesh fuzzer's regression input: a skinned triangle whose first weight
// is 1.6e10. It reads as stored, and compressing it, as the fuzzer does,
// stores that weight as the whole 31 (times 31 it fits no integer).
TEST_F(MeshFormatTest, TheFuzzersHugeBoneWeightCompressesAsTheWholeWeight)
{
    std::ifstream file(std::string(VELTO_MESH_CORPUS_DIR) + "/huge-bone-weight", std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    ASSERT_TRUE(ReadFields(*mesh.Get(), bytes));
    ASSERT_EQ(mesh->GetBoneWeights().size(), 3u);
    EXPECT_EQ(mesh->GetBoneWeights()[0].weight[0], 1.6e10f);
    CompressedMesh compressed;
    compressed.Compress(*mesh.Get(), 1);
    std::vector<uint32_t> stored(compressed.m_Weights.m_NumItems);
    ASSERT_TRUE(compressed.m_Weights.UnpackInts(stored.data()));
    // The mesh has three skinned vertices, and each first weight is stored as the whole 31, the
    // huge one included.
    EXPECT_THAT(stored, ElementsAre(31, 31, 31));
    ScopedObject<Mesh> copy = ScopedObject<Mesh>::Create();
    ASSERT_TRUE(compressed.Decompress(*copy.Get()));
    ASSERT_EQ(copy->GetBoneWeights().size(), 3u);
    // Decoded, 31 of 31 is 1.0: the stored 1.6e10 comes back as the whole weight.
    EXPECT_EQ(copy->GetBoneWeights()[0].weight[0], 1.0f);
}
