// Mesh filters handing their mesh to mesh renderers, the renderers' draws on
// the mesh test device, their bounds and the scaled copy of the mesh.
#include "Runtime/Camera/MeshRenderer.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/MeshTestDevice.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Velto {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Four quads side by side along x, one submesh each: submesh i spans x from
// 2i to 2i + 1 and y from 0 to i + 1.
void MakeFourQuads(Mesh& mesh)
{
    // Sixteen vertices in all, four per quad. With x = 2i and top = i + 1, quad 2 has corners
    // (4,0), (5,0), (4,3) and (5,3).
    std::vector<Vector3f> vertices;
    for (int i = 0; i < 4; ++i) {
        const float x = 2.0f * static_cast<float>(i);
        const float top = static_cast<float>(i + 1);
        // Corners go bottom-left, bottom-right, top-left, top-right, so local vertex 1 of quad 0
        // is (1,0,0), the vertex the scaled-copy tests read back.
        for (const Vector3f& v : {Vector3f(x, 0, 0), Vector3f(x + 1, 0, 0), Vector3f(x, top, 0), Vector3f(x + 1, top, 0)})
            vertices.push_back(v);
    }
    mesh.SetVertices(vertices.data(), static_cast<int>(vertices.size()));
    // The submesh count is set before the per-submesh triangles, so each of the four
    // SetTrianglesOrStrip calls has a submesh i to write into.
    mesh.SetSubMeshCount(4);
    for (int i = 0; i < 4; ++i) {
        const int32_t b = 4 * i;
        // Two triangles per quad sharing the edge from b+1 to b+2; for i = 3, b = 12 and the
        // indices run from 12 to 15.
        const int32_t triangles[] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        mesh.SetTrianglesOrStrip(triangles, 6, i, false);
    }
    // The whole-mesh bounds span x 0 to 7 and y 0 to 4, the box the bounds test expects when no
    // subset indices are set.
    mesh.RecalculateBounds();
}

// Each test gets a fresh mesh test device, the shader globals, a scene in the scene slot and the
// four-quad mesh; objects made through NewObject are destroyed again in TearDown.
class MeshRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        // After SetGfxDevice the graphics system owns the device; m_Device keeps a raw pointer
        // that stays usable until DestroyGfxDevice runs at the end of TearDown.
        auto device = std::make_unique<Testing::MeshTestDevice>();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        ShaderText::InitializeGlobals();
        // The scene is placed before any game object is created, so renderers added later find it
        // in its slot.
        SetManagerByIndex(kSceneSlot, m_Scene.Get());
        m_Mesh = CreateObjectOfClass<Mesh>();
        MakeFourQuads(*m_Mesh);
    }
    void TearDown() override
    {
        // Teardown undoes SetUp in reverse: the game objects go first, while the mesh, scene,
        // shader system and device still exist.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        // The renderer queue runs once more after the destructions, before the mesh and the scene
        // slot go away.
        UpdateQueuedRenderers();
        DeleteObjectInstance(m_Mesh);
        SetManagerByIndex(kSceneSlot, nullptr);
        CleanupShaderSystem();
        DestroyGfxDevice();
    }

    // Every object made here is recorded so that TearDown can destroy it; the returned reference
    // stays valid until then.
    GameObject& NewObject(std::initializer_list<const char*> components)
    {
        GameObject& gameObject = CreateGameObjectWithComponents("rendered", components);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // A game object with a filter holding the mesh and a renderer.
    MeshRenderer& NewRenderer()
    {
        GameObject& gameObject = NewObject({"MeshFilter", "MeshRenderer"});
        gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(m_Mesh);
        return *gameObject.QueryComponent<MeshRenderer>();
    }
    // The draws of the device's log (those starting with the prefix), each up
    // to its first comma.
    std::vector<std::string> Draws(const char* prefix = "DrawVBO") const
    {
        // The lines are trimmed in place. A line without a comma is kept whole, because find
        // returns npos and substr then takes the rest of the line.
        std::vector<std::string> draws = m_Device->LinesStartingWith(prefix);
        for (std::string& line : draws)
            line = line.substr(0, line.find(','));
        return draws;
    }

    // Declared first, so by the language's member order it is built before the scene below and
    // torn down after it.
    Testing::ObjectModelReady m_ObjectModel;
    // Created while the fixture is constructed, before SetUp puts it in the scene slot.
    Testing::ScopedObject<Scene> m_Scene = Testing::ScopedObject<Scene>::Create();
    Testing::MeshTestDevice* m_Device = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_GameObjects;
};

// ---- The filter hands its mesh over ----

TEST_F(MeshRendererTest, TheFilterHandsItsMeshToTheRendererWhicheverCameFirst)
{
    // Here the filter gets its mesh while no renderer exists, so the renderer added next has to
    // pick the mesh up when it is attached.
    GameObject& filterFirst = NewObject({"MeshFilter"});
    filterFirst.QueryComponent<MeshFilter>()->SetSharedMesh(m_Mesh);
    MeshRenderer* late = static_cast<MeshRenderer*>(AddComponentByClassName(filterFirst, "MeshRenderer"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetCachedMesh(), m_Mesh) << "\"OnDidAddComponent\" gives a renderer added later the mesh";

    // The other order: NewRenderer adds both components first and sets the mesh afterwards, and
    // the mesh still reaches the existing renderer.
    MeshRenderer& renderer = NewRenderer();
    EXPECT_EQ(renderer.GetCachedMesh(), m_Mesh);
    EXPECT_EQ(renderer.GetMeshReference().GetInstanceID(), m_Mesh->GetInstanceID());
    // Clearing the filter's mesh also clears the renderer's cached mesh.
    renderer.GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
}

// ---- Drawing ----

TEST_F(MeshRendererTest, RenderDrawsOneSubmeshPerMaterialPass)
{
    MeshRenderer& renderer = NewRenderer();
    Material* const red = Material::CreateFromShaderText(
        "Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }", 0);
    Material* const blue = Material::CreateFromShaderText(
        "Shader \"Blue\" { SubShader { Pass { Color (0,0,1,1) } } }", 0);
    // Two materials and no subset indices: the expected draws show material i drawing submesh i.
    renderer.SetMaterialCount(2);
    renderer.SetMaterialAt(red, 0);
    renderer.SetMaterialAt(blue, 1);
    // Clearing the log after setup leaves only the draws made by the loop below.
    m_Device->GetLog().clear();
    for (int i = 0; i < renderer.GetMaterialCount(); ++i) {
        Material* const material = renderer.GetMaterial(i).Get();
        // SetPass(0) on the material supplies the channel assignment that Render takes.
        const ChannelAssigns* const channels = material->SetPass(0);
        ASSERT_NE(channels, nullptr);
        renderer.Render(renderer.GetSubsetIndex(i), *channels);
    }
    // Submesh i starts at index 6i (byte 12i).
    EXPECT_THAT(Draws(), ElementsAre("DrawVBO(first=0", "DrawVBO(first=12"));
    // A subset index past the last submesh draws the last one.
    m_Device->GetLog().clear();
    // Subset 9 of four submeshes falls to submesh 3, whose six indices start at index 18, which is
    // byte 36.
    renderer.Render(9, *red->SetPass(0));
    EXPECT_THAT(Draws(), ElementsAre("DrawVBO(first=36"));
    // Each material made from shader text is deleted together with its own shader.
    for (Material* material : {red, blue}) {
        Shader* const shader = material->GetShader();
        DeleteObjectInstance(material);
        DeleteObjectInstance(shader);
    }
}

TEST_F(MeshRendererTest, ADestroyedMeshLeavesNothingToDrawAndAZeroBox)
{
    MeshRenderer& renderer = NewRenderer();
    // The mesh is deleted while the filter and the renderer still refer to it. m_Mesh is then
    // nulled so that the fixture does not delete it a second time.
    DeleteObjectInstance(m_Mesh);
    m_Mesh = nullptr;
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetMeshToDraw(), nullptr);
    Material* const material = Material::Create(kActivateInstantiated);
    m_Device->GetLog().clear();
    // With no mesh, Render issues no draw, and the bounds come back as a zero box at the origin.
    renderer.Render(0, *material->SetPass(0));
    EXPECT_THAT(Draws(), IsEmpty());
    AABB bounds;
    renderer.GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    DeleteObjectInstance(material);
}

// ---- Bounds ----

TEST_F(MeshRendererTest, LocalBoundsFollowTheSubsetIndicesClampedToTheSubmeshes)
{
    struct Case {
        const char* name;
        int materials;
        std::vector<uint32_t> subsets;
        Vector3f min, max;
    };
    // Worked from MakeFourQuads: subset 1 is x 2 to 3 and y 0 to 2. Subsets 0 and 2 give x 0 to 1
    // and 4 to 5 with tops 1 and 3, so their union is 0 to 5 by 0 to 3.
    const Case cases[] = {
        {"no subset indices: the whole mesh", 1, {}, {0, 0, 0}, {7, 4, 0}},
        {"one material, subset 3", 1, {3}, {6, 0, 0}, {7, 4, 0}},
        {"one material, subset 1", 1, {1}, {2, 0, 0}, {3, 2, 0}},
        {"two materials: the union", 2, {0, 2}, {0, 0, 0}, {5, 3, 0}},
        {"subset 7 of 4 submeshes: the last", 1, {7}, {6, 0, 0}, {7, 4, 0}},
        {"a huge subset index: the last", 1, {0xffffff00u}, {0, 0, 0}, {1, 1, 0}},
    };
    MeshRenderer& renderer = NewRenderer();
    // One renderer serves all cases, so each case resets both the material count and the subset
    // indices before reading the box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.SetMaterialCount(c.materials);
        renderer.SetSubsetIndices(c.subsets);
        AABB bounds;
        renderer.GetLocalAABB(bounds);
        EXPECT_EQ(bounds.GetMin(), c.min);
        EXPECT_EQ(bounds.GetMax(), c.max);
    }
}

TEST_F(MeshRendererTest, NoMeshGivesTheZeroBox)
{
    // A renderer with no mesh filter, so it never receives a mesh.
    GameObject& gameObject = NewObject({"MeshRenderer"});
    AABB bounds;
    gameObject.QueryComponent<MeshRenderer>()->GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
}

// ---- The scaled copy ----

TEST_F(MeshRendererTest, OnlyNonUniformScaleDrawsAScaledCopy)
{
    MeshRenderer& renderer = NewRenderer();
    Transform& transform = *renderer.GetGameObject().GetTransformPtr();
    struct Step {
        const char* name;
        Vector3f scale;
        bool copy;
    };
    // The steps run in order on one transform, so the last step checks that a return to uniform
    // scale drops the copy made in the third step.
    const Step steps[] = {
        {"no scale", {1, 1, 1}, false},
        {"uniform scale", {2, 2, 2}, false},
        {"non-uniform scale", {2, 1, 1}, true},
        {"back to uniform", {3, 3, 3}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        transform.SetLocalScale(step.scale);
        Mesh* const drawn = renderer.GetMeshToDraw();
        // Without a copy, the drawn mesh is the shared mesh itself.
        EXPECT_EQ(drawn != m_Mesh, step.copy);
        EXPECT_EQ(renderer.GetScaledMesh() != nullptr, step.copy);
        if (step.copy) {
            ASSERT_NE(drawn, nullptr);
            // With scale (2,1,1), local vertex 1 at (1,0,0) becomes (2,0,0) in the copy.
            EXPECT_EQ(drawn->GetVertices()[1], Vector3f(2, 0, 0)) << "the scale lives in the copied geometry";
            EXPECT_EQ(drawn->GetHideFlags(), 13);
        }
    }
}

TEST_F(MeshRendererTest, TheCopyIsRebuiltOnlyForARealScaleChangeOrAMeshChange)
{
    MeshRenderer& renderer = NewRenderer();
    Transform& transform = *renderer.GetGameObject().GetTransformPtr();
    transform.SetLocalScale(Vector3f(2, 1, 1));
    // The copy is kept for the rest of the test so that later calls can be checked to hand back
    // the same object.
    Mesh* const copy = renderer.GetMeshToDraw();
    ASSERT_NE(copy, m_Mesh);
    // Under 1e-5 in every element: the copy as it was.
    transform.SetLocalScale(Vector3f(2.000001f, 1, 1));
    // 2.000001 differs from 2 by about 1e-6, so the copy is neither replaced nor rebuilt, and
    // vertex 1 stays at x = 2.
    EXPECT_EQ(renderer.GetMeshToDraw(), copy);
    EXPECT_EQ(copy->GetVertices()[1].x, 2.0f);
    // A real change: the same copy, rebuilt.
    transform.SetLocalScale(Vector3f(3, 1, 1));
    EXPECT_EQ(renderer.GetMeshToDraw(), copy);
    // Vertex 1 at x = 1 times the new scale of 3 gives 3.
    EXPECT_EQ(copy->GetVertices()[1].x, 3.0f);
    // The mesh changed: rebuilt at the same scale.
    std::vector<Vector3f> moved = m_Mesh->GetVertices();
    moved[1].x = 1.5f;
    // Changing the shared mesh's vertices rebuilds the copy at the current scale: 1.5 times 3 is
    // 4.5.
    m_Mesh->SetVertices(moved.data(), static_cast<int>(moved.size()));
    EXPECT_EQ(renderer.GetMeshToDraw()->GetVertices()[1].x, 4.5f);
}

// ---- Batches ----

// The renderers a batch test queues: four members of a static batch (the
// four-quad mesh, one submesh each), three with a quad of their own, two with
// a strip quad, and two with a 200-vertex, 600-index mesh of five channels.
class MeshRendererBatchTest : public MeshRendererTest {
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        // Members s0 to s3 share the four-quad mesh, and each draws only submesh i through its
        // single subset index.
        for (uint32_t i = 0; i < 4; ++i) {
            MeshRenderer& member = NewRenderer();
            member.SetMaterialCount(1);
            member.SetSubsetIndices({i});
            m_Named["s" + std::to_string(i)] = &member;
        }
        // Every extra mesh is made through NewMesh, so that TearDown can delete it after the
        // renderers.
        Mesh* quad = NewMesh();
        MakeQuadMesh(*quad, false);
        Mesh* strip = NewMesh();
        MakeQuadMesh(*strip, true);
        Mesh* big = NewMesh();
        MakeBigMesh(*big);
        // The three q renderers share one list quad, the t renderers share one strip quad and the
        // b renderers share one big mesh.
        for (int i = 0; i < 3; ++i)
            m_Named["q" + std::to_string(i)] = &NewRendererWith(quad);
        for (int i = 0; i < 2; ++i) {
            m_Named["t" + std::to_string(i)] = &NewRendererWith(strip);
            m_Named["b" + std::to_string(i)] = &NewRendererWith(big);
        }
    }
    void TearDown() override
    {
        // The renderers go before their meshes, the meshes before the device.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        // Emptied so that the base TearDown does not destroy these objects a second time.
        m_GameObjects.clear();
        for (Mesh* mesh : m_Meshes)
            DeleteObjectInstance(mesh);
        // The base teardown then deletes the four-quad mesh, clears the scene slot and destroys
        // the device.
        MeshRendererTest::TearDown();
    }

    Mesh* NewMesh()
    {
        m_Meshes.push_back(CreateObjectOfClass<Mesh>());
        return m_Meshes.back();
    }
    MeshRenderer& NewRendererWith(Mesh* mesh)
    {
        GameObject& gameObject = NewObject({"MeshFilter", "MeshRenderer"});
        gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        return *gameObject.QueryComponent<MeshRenderer>();
    }
    // The same quad either as a six-index triangle list or as a four-index strip, both with
    // position and normal only; the "lists, then strips" case expects the two kinds in separate
    // chunks.
    static void MakeQuadMesh(Mesh& mesh, bool strip)
    {
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh.SetVertices(vertices, 4);
        mesh.SetNormals(normals, 4);
        const int32_t list[] = {0, 1, 2, 2, 1, 3};
        const int32_t quadStrip[] = {0, 1, 2, 3};
        if (strip)
            mesh.SetTrianglesOrStrip(quadStrip, 4, 0, true);
        else
            mesh.SetTrianglesOrStrip(list, 6, 0, false);
    }
    // 200 vertices with position, normal, colour and both uv sets; 600 indices.
    static void MakeBigMesh(Mesh& mesh)
    {
        std::vector<Vector3f> points(200), normals(200, Vector3f(0, 0, 1));
        std::vector<Vector2f> uv(200, Vector2f(0.5f, 0.5f));
        std::vector<ColorRGBA32> colors(200, ColorRGBA32(255, 255, 255, 255));
        // A 20 by 10 grid of points: i % 20 across and i / 20 up.
        for (int i = 0; i < 200; ++i)
            points[static_cast<size_t>(i)] = Vector3f(static_cast<float>(i % 20), static_cast<float>(i / 20), 0);
        std::vector<int32_t> triangles;
        // Each t gives the triangle t%198, t%198 + 1, t%198 + 2, so the largest index is 197 + 2 =
        // 199 and every index stays inside the 200 vertices.
        for (int t = 0; t < 200; ++t)
            triangles.insert(triangles.end(), {t % 198, t % 198 + 1, t % 198 + 2});
        mesh.SetVertices(points.data(), 200);
        mesh.SetNormals(normals.data(), 200);
        mesh.SetColors(colors.data(), 200);
        mesh.SetUv(uv.data(), 200);
        mesh.SetUv1(uv.data(), 200);
        mesh.SetTrianglesOrStrip(triangles.data(), 600, 0, false);
    }
    // Bit c of the mask binds channel c to the c-th target listed. Mask 3 binds position and
    // normal; mask 27 = 1+2+8+16 binds position, normal and texture coordinate sets 0 and 1.
    static ChannelAssigns Channels(uint32_t mask)
    {
        const int targets[kVertexChannelCount] = {kVertexTargetPosition, kVertexTargetNormal, kVertexTargetColor,
            kVertexTargetTexCoord0, kVertexTargetTexCoord1, kVertexTargetTexCoord2};
        ChannelAssigns channels;
        // Bits at or above kVertexChannelCount are never read.
        for (int c = 0; c < kVertexChannelCount; ++c) {
            if (mask & (1u << c))
                channels.Bind(c, targets[c]);
        }
        return channels;
    }

    // Renderers by short name: s for static members, q for list quads, t for strip quads, b for
    // big meshes.
    std::map<std::string, MeshRenderer*> m_Named;
    std::vector<Mesh*> m_Meshes;
    Testing::TestCameraEnvironment m_Environment;
    // Constructed after m_Environment and therefore destroyed before it; it takes the environment
    // whose dynamicBatching flag each case sets.
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
};

// One entry of a case's queue: a renderer name from m_Named and the transform type passed to Add.
struct QueuedDraw {
    const char* renderer;
    int transformType;
};

// channels is a mask for Channels; draws lists each expected draw line up to its first comma.
struct BatchCase {
    const char* name;
    std::vector<QueuedDraw> queue;
    uint32_t channels;
    bool dynamicBatching;
    std::vector<std::string> draws;
};

// Worked readings: three static members join 3 x 6 = 18 indices. A lone s2 draws its own submesh
// from byte 24. Each big mesh has 200 vertices, and four channels make 800 and merge into one
// chunk of mask 27, while five channels make 1000 and are drawn one by one. The 1 | 32 case asks
// for a sixth channel that the quads lack.
const BatchCase kBatchCases[] = {
    {"one static batch", {{"s0", 1}, {"s1", 1}, {"s2", 1}}, 3, true, {"DrawCustomIndexed(indices=18"}},
    {"a static batch, then small meshes", {{"s0", 1}, {"s3", 1}, {"q0", 1}, {"q1", 1}, {"q2", 1}}, 3, true,
        {"DrawCustomIndexed(indices=12", "DrawChunk(mask=3"}},
    {"static members of two transform types", {{"s0", 1}, {"s1", 2}}, 3, true,
        {"DrawVBO(first=0", "DrawVBO(first=12"}},
    {"a lone static member and a lone mesh", {{"s2", 1}, {"q0", 1}}, 3, true, {"DrawVBO(first=24", "DrawVBO(first=0"}},
    {"lists, then strips", {{"q0", 1}, {"q1", 1}, {"t0", 1}, {"t1", 1}}, 3, true,
        {"DrawChunk(mask=3", "DrawChunk(mask=3"}},
    {"small meshes of two transform types", {{"q0", 1}, {"q1", 2}, {"q2", 2}}, 3, true,
        {"DrawVBO(first=0", "DrawChunk(mask=3"}},
    {"dynamic batching off", {{"q0", 1}, {"q1", 1}}, 3, false, {"DrawVBO(first=0", "DrawVBO(first=0"}},
    {"a requested channel missing", {{"q0", 1}, {"q1", 1}}, 1 | 32, true, {"DrawVBO(first=0", "DrawVBO(first=0"}},
    {"800 channel-vertices", {{"b0", 1}, {"b1", 1}}, 1 | 2 | 8 | 16, true, {"DrawChunk(mask=27"}},
    {"1000 channel-vertices", {{"b0", 1}, {"b1", 1}}, 1 | 2 | 4 | 8 | 16, true, {"DrawVBO(first=0", "DrawVBO(first=0"}},
};

TEST_F(MeshRendererBatchTest, QueuedDrawsAreMergedInRuns)
{
    for (const BatchCase& c : kBatchCases) {
        SCOPED_TRACE(c.name);
        m_Environment.dynamicBatching = c.dynamicBatching;
        const ChannelAssigns channels = Channels(c.channels);
        // Each case uses a fresh batcher, so no run carries over from the previous case.
        DynamicBatcher batcher;
        for (const QueuedDraw& draw : c.queue) {
            MeshRenderer& renderer = *m_Named.at(draw.renderer);
            batcher.Add(renderer, renderer.GetSubsetIndex(0), &channels, Matrix4x4f::identity, draw.transformType);
        }
        // The log is cleared after the Adds, so only what Flush draws is compared.
        m_Device->GetLog().clear();
        batcher.Flush();
        // The "Draw" prefix catches DrawVBO, DrawCustomIndexed and DrawChunk lines alike.
        EXPECT_EQ(Draws("Draw"), c.draws);
    }
}

// Members of a static batch join their indices unchanged and draw once from
// the combined mesh's VBO with the last member's matrix.
TEST_F(MeshRendererBatchTest, AStaticRunDrawsItsJoinedIndicesOnce)
{
    const ChannelAssigns channels = Channels(1);
    DynamicBatcher batcher;
    const Matrix4x4f last = Matrix4x4f().SetTranslate(Vector3f(0, 0, 7));
    // Subset indices are passed directly: submesh 1, then submesh 3 of the shared mesh.
    batcher.Add(*m_Named["s1"], 1, &channels, Matrix4x4f::identity, 1);
    batcher.Add(*m_Named["s3"], 3, &channels, last, 1);
    m_Device->GetLog().clear();
    m_Device->ClearCalls();
    batcher.Flush();
    EXPECT_THAT(Draws("Draw"), ElementsAre("DrawCustomIndexed(indices=12"));
    // Two members of two triangles and four vertices each give triangles=4 and vertices=8;
    // firstVertex=4 is where submesh 1's vertices start.
    EXPECT_THAT(m_Device->GetLog(), testing::Contains("DrawCustomIndexed(indices=12, topology=0, triangles=4, "
                                                      "firstVertex=4, vertices=8, missing=0)"));
    // Submesh 1's six indices (b = 4) followed by submesh 3's (b = 12), taken unchanged from
    // MakeFourQuads.
    EXPECT_THAT(m_Device->lastCustomIndices, ElementsAre(4, 5, 6, 6, 5, 7, 12, 13, 14, 14, 13, 15));
    // Element 14 holds the z translation as this test reads the matrix, so 7 shows that the last
    // member's matrix was the one set.
    EXPECT_EQ(m_Device->GetWorldMatrix()[14], 7.0f);
    const GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().draws;
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDraws, 2);
    EXPECT_EQ(stats.batchedPrimitives, 4);
    EXPECT_EQ(stats.batchedVertices, 8);
}

// A dynamic batch is drawn in world space: the identity matrix, with rescaled
// normals (transform type 2) turned into normalised ones (4).
TEST_F(MeshRendererBatchTest, ADynamicRunDrawsInWorldSpaceWithNormalisedNormals)
{
    const ChannelAssigns channels = Channels(3);
    DynamicBatcher batcher;
    // Scaled by 2 with transform type 2, which the flush has to turn into type 4.
    batcher.Add(*m_Named["q0"], 0, &channels, Matrix4x4f().SetScale(Vector3f(2, 2, 2)), 2);
    batcher.Add(*m_Named["q1"], 0, &channels, Matrix4x4f().SetTranslate(Vector3f(10, 0, 0)), 2);
    m_Device->ClearCalls();
    batcher.Flush();
    EXPECT_EQ(m_Device->CallsNamed("SetNormalizationMode").back(), "SetNormalizationMode(4, false)");
    // No translation is left on the device: element 12, the x translation as this test reads it,
    // is 0 because the vertices themselves were moved.
    EXPECT_EQ(m_Device->GetWorldMatrix()[12], 0.0f);
    const Testing::MeshTestDevice::TestDynamicVBO& chunk = m_Device->GetTestDynamicVBO();
    float position[3];
    // With position and normal bound, each vertex takes 24 bytes. Vertex 7 is the second quad's
    // corner (1,1,0), which the translation by 10 moves to x = 11.
    std::memcpy(position, chunk.lastVertices.data() + 7 * 24, sizeof(position));   // the second quad's last vertex
    EXPECT_EQ(position[0], 11.0f);
    EXPECT_EQ(m_Device->GetFrameStats().draws.batchedDraws, 2);
}

// ---- One-frame renderers ----

TEST_F(MeshRendererTest, AnIntermediateRendererForgetsADestroyedMeshAndLetsGoOfALiveOne)
{
    IntermediateRendererList list;
    // A one-frame renderer for the shared mesh, with no material and subset 0.
    list.push_back(IntermediateRenderer::Create(Matrix4x4f::identity, m_Mesh, PPtr<Material>(), 0));
    ASSERT_NE(list[0], nullptr);
    // Recomputing the bounds changes the mesh, and the renderer must still point at it afterwards.
    m_Mesh->RecalculateBounds();   // a change needs nothing
    EXPECT_EQ(list[0]->GetMesh(), m_Mesh);
    DeleteObjectInstance(m_Mesh);
    m_Mesh = nullptr;
    EXPECT_EQ(list[0]->GetMesh(), nullptr) << "the mesh told it it went away";
    // The list is cleared after the mesh is gone, which is the case this first half covers.
    ClearIntermediateRendererList(list, 0);

    // A renderer cleared first unlinks itself: the mesh's end reaches nobody.
    Mesh* const other = CreateObjectOfClass<Mesh>();
    list.push_back(IntermediateRenderer::Create(Matrix4x4f::identity, other, PPtr<Material>(), 0));
    ClearIntermediateRendererList(list, 0);
    // The clear above came first, so this deletion must not reach the freed renderer.
    DeleteObjectInstance(other);
}

} // namespace
} // namespace Velto
