/*
 * Tests for the dynamic batcher, for immediate mesh drawing and for the matrix stack, all checked
 * through the text log of a test device. A DynamicBatcher queues renderers with Add, keyed by
 * pass, renderer kind, topology and transform type, and Flush emits one DrawChunk per run of
 * batchable entries. AppendMesh and AppendStripIndices, the helpers that fill the chunk, are also
 * called directly with hand-built cursors. Each test clears the device log just before the step it
 * checks, so only that step's uploads and draws are counted.
 */
#include "Runtime/Filters/Mesh/DynamicBatcher.h"

#include "MeshTestSupport.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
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

// A mesh renderer as the batcher sees it; its own draws go to the device log.
class TestRenderer final : public BatchableRenderer {
public:
    TestRenderer(Mesh* mesh, Testing::MeshTestDevice& device, int kind = kMeshRendererKind)
        : m_Mesh(mesh), m_Device(device), m_Kind(kind)
    {
    }
    int GetBatchableKind() const override { return m_Kind; }
    Mesh* GetBatchMesh() const override { return m_Mesh; }
    int GetStaticBatchMeshID() const override { return 0; }
    // Logging before the draw lets tests count the entries drawn through the renderer rather than
    // through a batched chunk.
    void RenderSubMesh(int subMeshIndex, const ChannelAssigns& channels) override
    {
        m_Device.Log("RenderSubMesh(%d)", subMeshIndex);
        DrawMeshSubMesh(channels, *m_Mesh, subMeshIndex);
    }

private:
    Mesh* m_Mesh;
    Testing::MeshTestDevice& m_Device;
    int m_Kind;
};

// Position plus normal appears as mask=3 in the device log and gives 24-byte vertices (12 bytes
// each).
ChannelAssigns PositionAndNormal()
{
    ChannelAssigns channels;
    channels.Bind(kVertexChannelPosition, kVertexTargetPosition);
    channels.Bind(kVertexChannelNormal, kVertexTargetNormal);
    return channels;
}

class DynamicBatcherTest : public MeshTest {};


} // namespace

// ---- Dynamic batching ----

TEST_F(DynamicBatcherTest, SmallMeshesOfOnePassBecomeOneDraw)
{
    ScopedObject<Mesh> quad = ScopedObject<Mesh>::Create();
    MakeQuad(*quad.Get());
    // All three renderers share one quad mesh, so their data differ only by the matrix given to
    // Add.
    TestRenderer a(quad.Get(), *m_Device), b(quad.Get(), *m_Device), c(quad.Get(), *m_Device);
    const ChannelAssigns pass = PositionAndNormal();
    DynamicBatcher batcher;
    // The last argument is the transform type; only equal values batch together, as the second
    // flush of the topology test shows.
    batcher.Add(a, 0, &pass, Matrix4x4f().SetIdentity(), 1);
    batcher.Add(b, 0, &pass, Matrix4x4f().SetTranslate(Vector3f(10, 0, 0)), 1);
    batcher.Add(c, 0, &pass, Matrix4x4f().SetTranslate(Vector3f(20, 0, 0)), 1);
    EXPECT_EQ(batcher.GetQueuedCount(), 3);
    m_Device->GetLog().clear();
    batcher.Flush();
    // The mesh's own VBO is brought up to date first (the batch draw asks it
    // for the missing channels); the three quads are drawn as one.
    EXPECT_THAT(m_Device->LinesStartingWith("Draw"), ElementsAre("DrawChunk(mask=3, vertices=12, indices=18, primitive=0, triangles=6)"));
    const Testing::MeshTestDevice::TestDynamicVBO& chunk = m_Device->GetTestDynamicVBO();
    // Indices 6 to 11 belong to the second quad: the quad's own 0, 1, 2, 2, 1, 3 shifted by the 4
    // vertices written before it.
    EXPECT_THAT(std::vector<uint16_t>(chunk.lastIndices.begin() + 6, chunk.lastIndices.begin() + 12),
        ElementsAre(4, 5, 6, 6, 5, 7));
    // Vertex 9 is the second vertex of the third quad, moved by 20.
    float position[3];
    // With 24-byte vertices, vertex 9 starts at byte 216, and its first float is x: the quad's x
    // of 1 plus 20 gives 21.
    std::memcpy(position, chunk.lastVertices.data() + 9 * 24, sizeof(position));
    EXPECT_EQ(position[0], 21.0f);
    // Flush empties the queue.
    EXPECT_EQ(batcher.GetQueuedCount(), 0);
}

TEST_F(DynamicBatcherTest, PassChangesAndSingleDrawsSplitTheQueue)
{
    ScopedObject<Mesh> quad = ScopedObject<Mesh>::Create();
    MakeQuad(*quad.Get());
    TestRenderer a(quad.Get(), *m_Device), b(quad.Get(), *m_Device);
    TestRenderer particles(quad.Get(), *m_Device, 4);
    // The two passes have identical bindings, yet b still starts a new queue, so passes are told
    // apart by the pointer given to Add.
    const ChannelAssigns first = PositionAndNormal(), second = PositionAndNormal();
    DynamicBatcher batcher;
    m_Device->GetLog().clear();
    batcher.Add(a, 0, &first, Matrix4x4f().SetIdentity(), 1);
    // Another pass flushes the queue of one: drawn through the renderer.
    batcher.Add(b, 0, &second, Matrix4x4f().SetIdentity(), 1);
    // A renderer of another kind is drawn at once.
    batcher.Add(particles, 0, &second, Matrix4x4f().SetIdentity(), 1);
    // Only b is left queued: a was flushed when the pass changed, and particles never entered the
    // queue.
    EXPECT_EQ(batcher.GetQueuedCount(), 1);
    batcher.Flush();
    // Three renderer draws: a at the pass change, particles at once, and b at the final flush; a
    // run of one never becomes a chunk.
    EXPECT_EQ(m_Device->CountLog("RenderSubMesh(0)"), 3);
    EXPECT_EQ(m_Device->CountLog("DrawChunk"), 0);
}

TEST_F(DynamicBatcherTest, DifferentTopologyOrTransformTypeStartANewBatch)
{
    ScopedObject<Mesh> quad = ScopedObject<Mesh>::Create(), strip = ScopedObject<Mesh>::Create();
    MakeQuad(*quad.Get());
    MakeQuad(*strip.Get());
    // After Optimize the submesh is a strip (primitive=3 in the log), so its renderers cannot
    // share a run with the list quads.
    strip->Optimize();
    TestRenderer q1(quad.Get(), *m_Device), q2(quad.Get(), *m_Device);
    TestRenderer s1(strip.Get(), *m_Device), s2(strip.Get(), *m_Device);
    const ChannelAssigns pass = PositionAndNormal();
    DynamicBatcher batcher;
    for (TestRenderer* r : {&q1, &q2, &s1, &s2})
        batcher.Add(*r, 0, &pass, Matrix4x4f().SetIdentity(), 1);
    m_Device->GetLog().clear();
    batcher.Flush();
    // Two strips of 4: 4 + 2 (join) + 4, counted by their submeshes' triangles.
    EXPECT_THAT(m_Device->LinesStartingWith("Draw"), ElementsAre("DrawChunk(mask=3, vertices=8, indices=12, primitive=0, triangles=4)",
                                      "DrawChunk(mask=3, vertices=8, indices=10, primitive=3, triangles=4)"));

    // Alone in their runs, each draws its submesh from its own VBO.
    batcher.Add(q1, 0, &pass, Matrix4x4f().SetIdentity(), 1);
    // Transform type 2 against 1 puts q1 and q2 in separate runs of one.
    batcher.Add(q2, 0, &pass, Matrix4x4f().SetIdentity(), 2);
    m_Device->GetLog().clear();
    batcher.Flush();
    // These runs of one are drawn by the batcher from each mesh's VBO, not through the renderer.
    EXPECT_EQ(m_Device->CountLog("DrawVBO"), 2);
    EXPECT_EQ(m_Device->CountLog("RenderSubMesh"), 0);
}

TEST_F(DynamicBatcherTest, StripIndicesArePaddedAndJoined)
{
    ScopedObject<Mesh> five = ScopedObject<Mesh>::Create(), four = ScopedObject<Mesh>::Create();
    for (Mesh* mesh : {five.Get(), four.Get()}) {
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}};
        mesh->SetVertices(vertices, 5);
    }
    const uint16_t strip5[] = {0, 1, 2, 3, 4}, strip4[] = {0, 1, 2, 3};
    five->SetIndicesForSubMeshFrom16(strip5, 5, 0, true);
    four->SetIndicesForSubMeshFrom16(strip4, 4, 0, true);
    std::vector<uint16_t> indices(32);
    // Room for 20 position-only vertices of 12 bytes; both meshes share the same 5 positions.
    std::vector<uint8_t> vertices(20 * 12);
    uint8_t* vertexCursor = vertices.data();
    uint16_t* indexCursor = indices.data();
    uint32_t base = 0, count = 0;
    const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    // Mask 1 with stride 12 writes positions only; each call advances both cursors, adds its
    // vertices to base and its indices to count.
    DynamicBatcher::AppendMesh(vertexCursor, indexCursor, base, count, identity, *five.Get(), five->GetSubMesh(0), 1, 12);
    DynamicBatcher::AppendMesh(vertexCursor, indexCursor, base, count, identity, *four.Get(), four->GetSubMesh(0), 1, 12);
    // 5 strip indices, 1 pad repeating index 4 because 5 is odd, 2 join indices (4 and the next
    // strip's first, 5), then the 4 indices of the second strip rebased to 5 to 8.
    EXPECT_EQ(count, 5u + 1 + 2 + 4);
    indices.resize(count);
    EXPECT_THAT(indices, ElementsAre(0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8));
    // 5 vertices from the first mesh plus 4 used by the second.
    EXPECT_EQ(base, 9u);

    // A static batch's index buffer takes them unchanged (no rebasing).
    DynamicBatcher batcher;
    batcher.EnsureBuffer();
    for (Mesh* mesh : {five.Get(), four.Get()}) {
        ASSERT_TRUE(mesh->Uses16BitIndices());
        // The return value is the submesh's vertexCount.
        EXPECT_EQ(batcher.AppendStripIndices(
                      mesh->GetSubMesh(0), reinterpret_cast<const uint16_t*>(mesh->GetIndexBuffer().data())),
            mesh->GetSubMesh(0).vertexCount);
    }
    // The same pad and join are applied, but the second strip still reads 0 to 3 because nothing
    // is rebased.
    EXPECT_THAT(std::vector<uint16_t>(batcher.GetIndices(), batcher.GetIndices() + batcher.GetIndexCount()),
        ElementsAre(0, 1, 2, 3, 4, 4, 4, 0, 0, 1, 2, 3));
    // EnsureBuffer starts the index buffer over at zero.
    batcher.EnsureBuffer();
    EXPECT_EQ(batcher.GetIndexCount(), 0u);
}

TEST_F(DynamicBatcherTest, MissingChannelIsReportedAndTheRecordKeepsItsLayout)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    // Dropping the normals leaves the mesh without a channel that the mask below asks for.
    mesh->SetNormals(nullptr, 0);
    // Position, normal and uv0: 32 bytes a vertex.
    std::vector<uint8_t> vertices(4 * 32, 0xEE);
    std::vector<uint16_t> indices(6);
    uint8_t* vertexCursor = vertices.data();
    uint16_t* indexCursor = indices.data();
    uint32_t base = 0, count = 0;
    ConsoleCapture console;
    DynamicBatcher::AppendMesh(vertexCursor, indexCursor, base, count, Matrix4x4f().SetIdentity(), *mesh.Get(),
        mesh->GetSubMesh(0), 1 | 2 | 8, 32);
    // The console message reports the requested mask, 11.
    EXPECT_THAT(console.Text(), HasSubstr("chns: 2 req: 11\n"));
    float uv[2];
    // Vertex 3's uv sits at byte 3 * 32 + 24 and holds (1, 1): the uv keeps its slot after the
    // normal bytes, which are not filled.
    std::memcpy(uv, vertices.data() + 3 * 32 + 24, sizeof(uv));
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 1.0f);
}

// ---- Drawing ----

TEST_F(DynamicBatcherTest, DrawMeshNowClampsTheSubMeshAndRestoresMatrices)
{
    ScopedObject<Mesh> mesh = ScopedObject<Mesh>::Create();
    MakeQuad(*mesh.Get());
    // The quad now has 3 submeshes, and the extra two are empty.
    mesh->SetSubMeshCount(3);
    const ChannelAssigns pass = PositionAndNormal();
    const Matrix4x4f view = Matrix4x4f().SetTranslate(Vector3f(0, 0, -5));
    m_Device->SetViewMatrix(view);
    m_Device->GetLog().clear();
    // Index 7 is out of range, and the draw lands at first byte 12, just past the quad's six
    // 16-bit indices, with zero indices.
    Graphics::DrawMeshNow(pass, *mesh.Get(), Matrix4x4f().SetScale(Vector3f(2, 2, 2)), 7);
    EXPECT_THAT(m_Device->GetLog(),
        ElementsAre("UpdateVertexData(mask=3, vertices=4)", "UpdateIndexData(indices=6)",
            "DrawVBO(first=12, indices=0, topology=0, triangles=0, firstVertex=0, vertices=0, missing=0)"));
    // Element 14 is the view's z translation, back to -5 after the model matrix was used for the
    // draw.
    EXPECT_EQ(m_Device->GetViewMatrix()[14], -5.0f);

    m_Device->GetLog().clear();
    Graphics::DrawMeshNow(pass, *mesh.Get(), Matrix4x4f().SetIdentity(), -1);
    // -1 draws every submesh, one DrawVBO each.
    EXPECT_EQ(m_Device->CountLog("DrawVBO"), 3);

    // A mesh without submeshes draws nothing.
    mesh->SetSubMeshCount(0);
    m_Device->GetLog().clear();
    Graphics::DrawMeshNow(pass, *mesh.Get(), Matrix4x4f().SetIdentity(), 0);
    EXPECT_EQ(m_Device->CountLog("DrawVBO"), 0);
}

TEST(MatrixStackTests, PushPopAndDepthMessages)
{
    MatrixStack stack;
    const Matrix4x4f a = Matrix4x4f().SetTranslate(Vector3f(1, 2, 3));
    stack.Push(a);
    stack.Pop();
    EXPECT_EQ(stack.GetTop()[12], 1.0f);

    stack.Reset();
    // After Reset the depth is 1, so 15 pushes reach 16, the full depth.
    for (int i = 0; i < 15; ++i)
        stack.Push(a);
    EXPECT_EQ(stack.GetDepth(), 16);
    {
        ConsoleCapture console;
        // A push at full depth prints a message and leaves the depth at 16.
        stack.Push(a);
        EXPECT_THAT(console.Text(), HasSubstr("Matrix stack full depth reached"));
        EXPECT_EQ(stack.GetDepth(), 16);
    }
    stack.Reset();
    ConsoleCapture console;
    // A pop at depth 1 prints a message and the depth stays 1.
    stack.Pop();
    EXPECT_THAT(console.Text(), HasSubstr("Matrix stack empty"));
    EXPECT_EQ(stack.GetDepth(), 1);
}
