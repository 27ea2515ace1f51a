/*
 * Tests of Mesh's in-memory data: setters and their checks, the submesh layout in the shared index
 * buffer, normals and optimisation, skin caches, filling the vertex buffer, and collision cooking.
 * Each test runs on MeshTest, which installs MeshTestDevice; the vertex buffer test reads that
 * device's log to see which uploads a request caused. The collision test swaps in its own
 * MeshCollisionCooking through the global seam and puts the installed one back at the end.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "MeshTestSupport.h"
#include "Runtime/Filters/Mesh/MeshCollisionCooking.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace Velto;
using Velto::Testing::ConsoleCapture;
using Velto::Testing::MakeQuad;
using Velto::Testing::MeshTest;
using Velto::Testing::ScopedObject;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class MeshDataTest : public MeshTest {};

// Points repeat with periods 7 and 5, so they are spread out but not all different; only the count
// matters to the callers.
std::vector<Vector3f> Points(int count)
{
    std::vector<Vector3f> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        points[static_cast<size_t>(i)] = Vector3f(static_cast<float>(i % 7), static_cast<float>(i % 5), 0.0f);
    return points;
}

} // namespace

// ---- Setters ----

TEST_F(MeshDataTest, VertexCountLimitIs65536)
{
    struct Case {
        int count;
        bool ok;
    } cases[] = {{65535, true}, {65536, false}, {70000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
        const std::vector<Vector3f> points = Points(c.count);
        ConsoleCapture console;
        EXPECT_EQ(mesh->SetVertices(points.data(), c.count), c.ok);
        EXPECT_EQ(mesh->GetVertexCount(), c.ok ? c.count : 0);
        if (!c.ok) {
            EXPECT_THAT(console.Text(), HasSubstr("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
        }
    }
}

TEST_F(MeshDataTest, ChannelSettersCheckTheVertexCount)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    // Every array has 3 entries while the quad has 4 vertices, so each setter must refuse it.
    const Vector3f three[3] = {};
    const Vector4f tangents[3] = {};
    const Vector2f uv[3] = {};
    const ColorRGBA32 colors[3] = {};
    const BoneInfluence weights[3] = {};
    struct Case {
        const char* name;
        // A common signature lets one loop drive six setters with different element types.
        bool (*set)(Mesh&, const void*, int);
        const void* data;
    } cases[] = {
        {"Mesh.normals", [](Mesh& m, const void* d, int n) { return m.SetNormals(static_cast<const Vector3f*>(d), n); }, three},
        {"Mesh.tangents", [](Mesh& m, const void* d, int n) { return m.SetTangents(static_cast<const Vector4f*>(d), n); }, tangents},
        {"Mesh.uv", [](Mesh& m, const void* d, int n) { return m.SetUv(static_cast<const Vector2f*>(d), n); }, uv},
        {"Mesh.uv1", [](Mesh& m, const void* d, int n) { return m.SetUv1(static_cast<const Vector2f*>(d), n); }, uv},
        {"Mesh.colors", [](Mesh& m, const void* d, int n) { return m.SetColors(static_cast<const ColorRGBA32*>(d), n); }, colors},
        {"Mesh.boneWeights", [](Mesh& m, const void* d, int n) { return m.SetBoneWeights(static_cast<const BoneInfluence*>(d), n); }, weights},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        EXPECT_FALSE(c.set(*mesh.Get(), c.data, 3));
        EXPECT_THAT(console.Text(), HasSubstr(std::string(c.name) +
            " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."));
        // Null or empty clears the channel.
        EXPECT_TRUE(c.set(*mesh.Get(), nullptr, 0));
    }
    EXPECT_TRUE(mesh->GetNormals().empty());
}

TEST_F(MeshDataTest, VerticesTooFewForTheTrianglesAreRefused)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    const std::vector<Vector3f> three = Points(3);
    ConsoleCapture console;
    // The quad's triangles use index 3, which 3 vertices cannot hold, so the old 4 are kept.
    EXPECT_FALSE(mesh->SetVertices(three.data(), 3));
    EXPECT_THAT(console.Text(), HasSubstr("Mesh.vertices is too small."));
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    // The same count never tests the indices; a larger one resizes the channels.
    const std::vector<Vector3f> six = Points(6);
    EXPECT_TRUE(mesh->SetVertices(six.data(), 6));
    EXPECT_EQ(mesh->GetNormals().size(), 6u);
    // The test expects the added vertices' normals to read (0, 0, 1) and their uv (0, 0).
    EXPECT_EQ(mesh->GetNormals()[5], Vector3f(0, 0, 1));
    EXPECT_EQ(mesh->GetUv()[5], Vector2f(0, 0));
}

TEST_F(MeshDataTest, BoundsComeFromTheFirstVerticesOnly)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    const Vector3f first[] = {{-1, 0, 0}, {1, 2, 0}};
    mesh->SetVertices(first, 2);
    // Min (-1, 0, 0) and max (1, 2, 0) give centre (0, 1, 0) and half-size (1, 1, 0).
    EXPECT_EQ(mesh->GetBounds().m_Center, Vector3f(0, 1, 0));
    EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(1, 1, 0));
    const Vector3f later[] = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    mesh->SetVertices(later, 3);
    // The second set of vertices leaves the bounds as they were after the first.
    EXPECT_EQ(mesh->GetBounds().m_Center, Vector3f(0, 1, 0));
}

TEST_F(MeshDataTest, TriangleSettersCheckTheirInput)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    const int32_t four[] = {0, 1, 2, 3};
    const int32_t outside[] = {0, 1, 4};
    struct Case {
        const char* name;
        const int32_t* indices;
        int count, subMesh;
        bool strip, ok;
        const char* message;
    } cases[] = {
        {"four indices as a list", four, 4, 0, false, false, "must be a multiple of 3"},
        {"null", nullptr, 3, 0, false, false, "failed setting triangles. triangles is NULL"},
        {"bad submesh", four, 3, 1, false, false, "Submesh index is out of bounds."},
        {"vertex out of range", outside, 3, 0, false, false, "referencing out of bounds vertices"},
        {"four indices as a strip", four, 4, 0, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        EXPECT_EQ(mesh->SetTrianglesOrStrip(c.indices, c.count, c.subMesh, c.strip), c.ok);
        if (c.message != nullptr) {
            EXPECT_THAT(console.Text(), HasSubstr(c.message));
        }
    }
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 2u);
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 2u);
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles, 0);
    // The strip 0, 1, 2, 3 reads back as triangles 0 1 2 and 2 1 3, the second with its order
    // flipped so both face the same way.
    EXPECT_THAT(triangles, ElementsAre(0, 1, 2, 2, 1, 3));
}

TEST_F(MeshDataTest, GrowingASubMeshShiftsTheLaterOnes)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    mesh->SetSubMeshCount(2);
    const int32_t one[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTrianglesOrStrip(one, 3, 1, false));
    // UInt16 indices: submesh 0's 6 indices are 12 bytes, so submesh 1 starts at byte 12.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    const int32_t nine[] = {0, 1, 2, 2, 1, 3, 0, 2, 3};
    ASSERT_TRUE(mesh->SetTrianglesOrStrip(nine, 9, 0, false));
    // With 9 indices, submesh 0 takes 18 bytes and submesh 1 moves to 18; the buffer holds 12
    // indices, 24 bytes.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 18u);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 24u);
    std::vector<uint32_t> all;
    EXPECT_EQ(mesh->GetAllTriangles(all), 2);
    EXPECT_THAT(all, ElementsAre(0, 1, 2, 2, 1, 3, 0, 2, 3, 0, 1, 2));
    // Shrinking submesh 0 back moves submesh 1 down again.
    ASSERT_TRUE(mesh->SetTrianglesOrStrip(one, 3, 0, false));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    mesh->GetTriangles(all, 1);
    EXPECT_THAT(all, ElementsAre(0, 1, 2));
    // The vertex range comes from the indices: 0 to 2 gives first vertex 0 and count 3.
    EXPECT_EQ(mesh->GetSubMesh(1).firstVertex, 0u);
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 3u);
}

TEST_F(MeshDataTest, ClearKeepsBindPosesAndBounds)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    const Matrix4x4f pose = Matrix4x4f().SetTranslate(Vector3f(1, 2, 3));
    mesh->SetBindPoses(&pose, 1);
    const AABB bounds = mesh->GetBounds();
    // Clear empties vertices and indices but keeps one submesh, the bind poses and the bounds.
    mesh->Clear();
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    EXPECT_EQ(mesh->GetBindPoses().size(), 1u);
    EXPECT_EQ(mesh->GetBounds().m_Center, bounds.m_Center);
}

TEST_F(MeshDataTest, RecalculateNormalsAndOptimize)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    mesh->SetNormals(nullptr, 0);
    // Every triangle of the quad winds counter-clockwise seen from +z, so each recalculated normal
    // is (0, 0, 1).
    mesh->RecalculateNormals();
    ASSERT_EQ(mesh->GetNormals().size(), 4u);
    for (const Vector3f& n : mesh->GetNormals())
        EXPECT_EQ(n, Vector3f(0, 0, 1));
    mesh->Optimize();
    EXPECT_NE(mesh->GetSubMesh(0).isTriStrip, 0u);
    std::vector<uint32_t> strip;
    mesh->GetTriangleStrip(strip, 0);
    // The test expects Optimize to turn the two triangles into the strip 3, 2, 1, 0.
    EXPECT_THAT(strip, ElementsAre(3, 2, 1, 0));
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 2u);
}

// ---- Skinning data ----

TEST_F(MeshDataTest, SkinCachesAndBoneIndexCheck)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    BoneInfluence weights[4] = {};
    weights[0] = {{0.25f, 0.25f, 0.5f, 0}, {1, 2, 3, 0}};
    weights[1] = {{0, 0, 1, 0}, {4, 5, 6, 0}};   // the two strongest sum to zero
    weights[2].boneIndex[0] = 7;
    weights[3].boneIndex[0] = 2;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 4));
    // GetSkinCache(2) returns two weights per vertex, 1 returns one bone index per vertex, and 3
    // returns null.
    const auto* two = static_cast<const BoneInfluence2*>(mesh->GetSkinCache(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.5f);
    // The first vertex's 0.25 and 0.25 are expected to come out as 0.5 each.
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.5f);
    EXPECT_EQ(two[1].weight[0], 1.0f);
    // Where the pair sums to zero, the cache expects weight 1 on the first bone and 0 on the
    // second.
    EXPECT_EQ(two[1].weight[1], 0.0f);
    const auto* one = static_cast<const int32_t*>(mesh->GetSkinCache(1));
    EXPECT_EQ(one[2], 7);
    EXPECT_EQ(mesh->GetSkinCache(3), nullptr);
    // The largest index used is weights[2]'s 7.
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 7);

    // A negative bone index never passes a renderer's bone-count check.
    weights[3].boneIndex[1] = -1;
    mesh->SetBoneWeights(weights, 4);
    // With any negative index, the largest index is reported as INT_MAX.
    EXPECT_EQ(mesh->GetMaxBoneIndex(), std::numeric_limits<int>::max());
}

// ---- Vertex buffer ----

TEST_F(MeshDataTest, VertexBufferIsFilledLazilyAndNeverLosesChannels)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    ScopedObject<Mesh> empty = ScopedObject<Mesh>::Create();
    VertexChannelMask missing = 0;
    // An empty mesh gets no vertex buffer.
    EXPECT_EQ(empty->GetUpdatedVBO(1, missing), nullptr);

    MakeQuad(*mesh.Get());
    m_Device->GetLog().clear();
    // Mask bits 1 and 2; with 16 added, the upload logs mask 19.
    const VertexChannelMask positionNormal = 1 | 2;
    VBO* vbo = mesh->GetUpdatedVBO(positionNormal | 16, missing);
    ASSERT_NE(vbo, nullptr);
    // uv1 falls back to uv0: nothing missing.
    EXPECT_EQ(missing, 0u);
    EXPECT_THAT(m_Device->GetLog(), ElementsAre("UpdateVertexData(mask=19, vertices=4)", "UpdateIndexData(indices=6)"));

    // Fewer channels: no upload, the earlier ones stay.
    m_Device->GetLog().clear();
    // A request the buffer already covers returns the same buffer and logs no upload.
    EXPECT_EQ(mesh->GetUpdatedVBO(1, missing), vbo);
    EXPECT_TRUE(m_Device->GetLog().empty());

    // Colours: the mesh gets a white colour channel.
    EXPECT_EQ(mesh->GetUpdatedVBO(4, missing), vbo);
    EXPECT_EQ(missing, 0u);
    ASSERT_EQ(mesh->GetColors().size(), 4u);
    EXPECT_EQ(mesh->GetColors()[0].r, 255);
    EXPECT_EQ(mesh->GetColors()[0].a, 255);

    // Tangents are missing.
    EXPECT_EQ(mesh->GetUpdatedVBO(32, missing), vbo);
    // Tangents cannot be supplied, so bit 32 is reported in missing, and the buffer is still
    // returned.
    EXPECT_EQ(missing, 32u);
}

// ---- Collision ----

TEST_F(MeshDataTest, CollisionAnswersNoPhysicsMeshThroughTheSeam)
{
    // Records each Cook call, hands back a fixed 4-byte result, and counts releases, so the test
    // sees what the mesh asks of the seam.
    struct CountingCooking final : MeshCollisionCooking {
        bool Cook(const CollisionMeshDescription& d, bool convex, std::vector<uint8_t>& out) override
        {
            descriptions.push_back(d);
            convexFlags.push_back(convex);
            out.assign(4, 1);
            return true;
        }
        void* CreateMesh(const std::vector<uint8_t>&, bool) override { return &created; }
        void ReleaseMesh(void*, bool) override { ++released; }
        std::vector<CollisionMeshDescription> descriptions;
        std::vector<bool> convexFlags;
        int created = 0, released = 0;
    };

    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t triangle[] = {0, 1, 2};
    mesh->SetVertices(vertices, 3);
    mesh->SetTrianglesOrStrip(triangle, 3, 0, false);
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 3);
    // Physics installs its cooking at start-up; the null seam is what is checked here.
    MeshCollisionCooking* const installed = &GetMeshCollisionCooking();
    // With no cooking installed, a request gets no mesh; the console capture keeps the message out
    // of the test output.
    SetMeshCollisionCooking(nullptr);
    {
        ConsoleCapture console;
        EXPECT_EQ(mesh->GetSharedTriangleMesh(), nullptr);
    }

    CountingCooking cooking;
    SetMeshCollisionCooking(&cooking);
    void* shared = mesh->GetSharedConvexMesh();
    EXPECT_EQ(shared, &cooking.created);
    ASSERT_EQ(cooking.descriptions.size(), 1u);
    // One triangle is cooked as two copies of itself; convex builds the hull.
    EXPECT_EQ(cooking.descriptions[0].triangleCount, 2u);
    // The test expects flags 4 for the convex build.
    EXPECT_EQ(cooking.descriptions[0].flags, 4u);
    EXPECT_FALSE(mesh->IsCollisionDirty());
    mesh->SetVertices(vertices, 3);
    // Setting the vertices again marks the collision data dirty, even with the same positions.
    EXPECT_TRUE(mesh->IsCollisionDirty());
    mesh.Destroy();
    // Destroying the mesh releases its cooked mesh through the seam exactly once.
    EXPECT_EQ(cooking.released, 1);
    // The cooking found at the start is put back, so later tests do not see the local object once
    // it is gone.
    SetMeshCollisionCooking(installed);
}
