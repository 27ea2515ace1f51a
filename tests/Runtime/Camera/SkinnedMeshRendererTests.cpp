// Skinned mesh renderers on the mesh test device: bounds from the bones,
// the vertices written into the own VBO, the skin update list (visibility,
// off-screen updates), the per-frame update on the job scheduler, the quality
// level's blend weights and bad bone data.
#include "Runtime/Camera/SkinnedMeshRenderer.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Deformation/Skinning.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/MeshTestDevice.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Logged both for a bind pose count that differs from the bone count and for bone indices outside
// the bone list, as the bad bone data test shows.
constexpr const char* kBindPoseMessage = "Number of bind poses doesn't match number of bones in skinned mesh.";

// A column of quads along y from 0 to 2, normals along z; vertices below y 1
// follow bone 0, the others bone 1. Identity bind poses.
void MakeTwoBoneColumn(Mesh& mesh, int bindPoses = 2, int32_t upperBone = 1)
{
    std::vector<Vector3f> vertices, normals;
    std::vector<BoneInfluence> weights;
    // Five rows at y 0, 0.5, 1, 1.5 and 2, with x 0 and 1, give 10 vertices. The bindPoses and
    // upperBone parameters let tests build mismatched poses or out-of-range indices.
    for (int row = 0; row <= 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            const float y = 0.5f * static_cast<float>(row);
            vertices.emplace_back(static_cast<float>(column), y, 0.0f);
            normals.emplace_back(0.0f, 0.0f, 1.0f);
            BoneInfluence influence;
            influence.weight[0] = 1.0f;
            // The row at y 1 counts as upper, so 6 of the 10 vertices follow upperBone and 4
            // follow bone 0.
            influence.boneIndex[0] = y < 1.0f ? 0 : upperBone;
            weights.push_back(influence);
        }
    }
    mesh.SetVertices(vertices.data(), static_cast<int>(vertices.size()));
    mesh.SetNormals(normals.data(), static_cast<int>(normals.size()));
    std::vector<int32_t> triangles;
    // Each row pair forms one quad of two triangles, giving four quads and 24 indices.
    for (int32_t row = 0; row < 4; ++row) {
        const int32_t a = row * 2;
        triangles.insert(triangles.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    mesh.SetTrianglesOrStrip(triangles.data(), static_cast<int>(triangles.size()), 0, false);
    // The rest bounds are (0, 0, 0) to (1, 2, 0), which is what the bounds test expects while both
    // bones sit at the origin.
    mesh.RecalculateBounds();
    mesh.SetBoneWeights(weights.data(), static_cast<int>(weights.size()));
    // One identity pose per requested count, so any count other than 2 mismatches the two bones
    // NewRenderer supplies.
    const std::vector<Matrix4x4f> poses(static_cast<size_t>(bindPoses), Matrix4x4f::identity);
    mesh.SetBindPoses(poses.data(), bindPoses);
}

ChannelAssigns PositionAndNormal()
{
    ChannelAssigns channels;
    channels.Bind(kVertexChannelPosition, kVertexTargetPosition);
    channels.Bind(kVertexChannelNormal, kVertexTargetNormal);
    return channels;
}

class SkinnedMeshRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A raw pointer is kept to read the device log, while ownership passes to SetGfxDevice.
        // The pointer stays usable until DestroyGfxDevice in TearDown.
        auto device = std::make_unique<Testing::MeshTestDevice>();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kSceneSlot, m_Scene.Get());
        m_Mesh = CreateObjectOfClass<Mesh>();
        MakeTwoBoneColumn(*m_Mesh);
    }
    void TearDown() override
    {
        // Game objects are destroyed and the renderer queue is flushed before the mesh is deleted
        // and the scene slot is cleared, in the reverse order of SetUp.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        UpdateQueuedRenderers();
        DeleteObjectInstance(m_Mesh);
        SetManagerByIndex(kSceneSlot, nullptr);
        CleanupShaderSystem();
        DestroyGfxDevice();
    }

    GameObject& NewObject(const char* name, std::initializer_list<const char*> components)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, components);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    Transform& NewBone(const Vector3f& position)
    {
        Transform& bone = *NewObject("bone", {"Transform"}).QueryComponent<Transform>();
        bone.SetLocalPosition(position);
        return bone;
    }
    // A renderer at the origin with the column mesh and two bones at the
    // origin (the column's rest pose: identity bind poses).
    SkinnedMeshRenderer& NewRenderer()
    {
        // m_Bones is replaced on each call, so tests that build several renderers copy it straight
        // after each call, or keep the bone they need.
        m_Bones = {&NewBone(Vector3f(0, 0, 0)), &NewBone(Vector3f(0, 0, 0))};
        SkinnedMeshRenderer& renderer =
            *NewObject("skinned", {"SkinnedMeshRenderer"}).QueryComponent<SkinnedMeshRenderer>();
        renderer.SetBones({m_Bones[0], m_Bones[1]});
        renderer.SetSharedMesh(m_Mesh);
        return renderer;
    }
    // The VBO's positions as the renderer last wrote them.
    std::vector<Vector3f> VBOPositions(const SkinnedMeshRenderer& renderer) const
    {
        // The cast relies on SetUp having installed MeshTestDevice, whose buffers are TestVBOs.
        auto* vbo = static_cast<Testing::MeshTestDevice::TestVBO*>(renderer.GetSkinnedVBO());
        const std::vector<uint8_t>& bytes = vbo->GetVertices();
        const int stride = vbo->GetStride();
        std::vector<Vector3f> positions;
        // The first 12 bytes of each vertex are read as the position, stopping once a full
        // Vector3f no longer fits; a stride of 0 gives an empty list. For example, 360 bytes at
        // stride 36 give 10 positions.
        for (size_t at = 0; stride > 0 && at + sizeof(Vector3f) <= bytes.size(); at += static_cast<size_t>(stride)) {
            Vector3f p;
            std::memcpy(&p, &bytes[at], sizeof(p));
            positions.push_back(p);
        }
        return positions;
    }

    // Members are built in declaration order. The object model is therefore ready before m_Scene
    // is created, and m_InstalledEnvironment installs m_Environment after it exists and removes it
    // before it is destroyed.
    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedObject<Scene> m_Scene = Testing::ScopedObject<Scene>::Create();
    Testing::MeshTestDevice* m_Device = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Transform*> m_Bones;
    Testing::TestCameraEnvironment m_Environment;
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
};

void ExpectBox(const AABB& box, const Vector3f& minimum, const Vector3f& maximum)
{
    // A tolerance of 1e-5 per component, because the bounds pass through float transforms and a
    // division by scale.
    EXPECT_NEAR(box.GetMin().x, minimum.x, 1e-5f);
    EXPECT_NEAR(box.GetMin().y, minimum.y, 1e-5f);
    EXPECT_NEAR(box.GetMin().z, minimum.z, 1e-5f);
    EXPECT_NEAR(box.GetMax().x, maximum.x, 1e-5f);
    EXPECT_NEAR(box.GetMax().y, maximum.y, 1e-5f);
    EXPECT_NEAR(box.GetMax().z, maximum.z, 1e-5f);
}

// ---- Bounds ----

TEST_F(SkinnedMeshRendererTest, BoundsFollowTheBonesAndAreKeptInLocalSpace)
{
    SkinnedMeshRenderer& renderer = NewRenderer();
    AABB bounds;
    renderer.GetLocalAABB(bounds);
    ExpectBox(bounds, Vector3f(0, 0, 0), Vector3f(1, 2, 0));

    // The upper bone moves 3 along x; the renderer sits at (10, 0, 0) scaled 2.
    m_Bones[1]->SetLocalPosition(Vector3f(3, 0, 0));
    Transform& transform = *renderer.GetTransformPtr();
    transform.SetLocalPosition(Vector3f(10, 0, 0));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    renderer.SetBones({m_Bones[0], m_Bones[1]});   // bounds due again
    // The upper vertices move to x 3 to 4, so the deformed x range is 0 to 4 and y is 0 to 2.
    // Relative to the renderer at x 10 that is -10 to -6, and divided by the scale of 2 it becomes
    // -5 to -3 and 0 to 1.
    renderer.GetLocalAABB(bounds);
    // Deformed in world units relative to the renderer (-10 along x), then
    // divided by the renderer's scale into its local space.
    ExpectBox(bounds, Vector3f(-5, 0, 0), Vector3f(-3, 1, 0));
    AABB world;
    renderer.GetWorldAABB(world);
    // Back to world: -5 * 2 + 10 = 0 and -3 * 2 + 10 = 4, while y 0 to 1 scales to 0 to 2.
    ExpectBox(world, Vector3f(0, 0, 0), Vector3f(4, 2, 0));
}

TEST_F(SkinnedMeshRendererTest, BadBoneDataLogsTheBindPoseMessageAndGivesTheZeroBox)
{
    struct Case {
        const char* name;
        int bindPoses;
        int32_t upperBone;
    };
    // The cases are three poses for two bones, index 2 (one past the end), a negative index and
    // 2^30.
    const Case cases[] = {
        {"three bind poses for two bones", 3, 1},
        {"a bone index beyond the bones", 2, 2},
        {"a negative bone index", 2, -7},
        {"a huge bone index", 2, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared mesh is rebuilt in place for each case. Every NewRenderer adds a new renderer
        // and bones, and all of them are destroyed in TearDown.
        MakeTwoBoneColumn(*m_Mesh, c.bindPoses, c.upperBone);
        SkinnedMeshRenderer& renderer = NewRenderer();
        Testing::ConsoleCapture console;
        AABB bounds;
        renderer.GetLocalAABB(bounds);
        EXPECT_TRUE(console.Contains(kBindPoseMessage));
        EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
        EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
        renderer.Render(0, PositionAndNormal());
        // The device log is not cleared between cases, so the count is cumulative, and zero means
        // no case ever mapped a vertex stream.
        EXPECT_EQ(m_Device->CountLog("MapVertexStream"), 0) << "no palette read, no buffer written";
    }
}

TEST_F(SkinnedMeshRendererTest, NoResolvableBoneOrNoWeightsGiveTheZeroBox)
{
    SkinnedMeshRenderer& renderer = NewRenderer();
    // Null references mean no bone resolves, which gives a zero extent without any bad-index data.
    renderer.SetBones({PPtr<Transform>(), PPtr<Transform>()});
    AABB bounds;
    renderer.GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));

    // Every renderer built from here on shares a mesh with no weights; the missing-skinning
    // message is expected from Render.
    m_Mesh->SetBoneWeights(nullptr, 0);
    SkinnedMeshRenderer& unweighted = NewRenderer();
    Testing::ConsoleCapture console;
    unweighted.GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    unweighted.Render(0, PositionAndNormal());
    EXPECT_TRUE(console.Contains("SkinnedMeshRenderer requires a mesh with skinning information."));
}

// ---- Drawing ----

TEST_F(SkinnedMeshRendererTest, ADrawSkinsIntoTheOwnBufferBeforeDrawing)
{
    SkinnedMeshRenderer& renderer = NewRenderer();
    ASSERT_NE(renderer.GetSkinnedVBO(), nullptr);
    // The renderer holds its own buffer, with dynamic usage, as soon as it has bones and a mesh.
    EXPECT_EQ(renderer.GetSkinnedVBO()->GetUsage(), kVBOUsageDynamic);
    m_Bones[1]->SetLocalPosition(Vector3f(0, 0, 5));
    renderer.BecameVisible();
    // The log is cleared after BecameVisible, so the counts cover only this Render.
    m_Device->GetLog().clear();
    renderer.Render(0, PositionAndNormal());
    const std::vector<std::string>& log = m_Device->GetLog();
    ASSERT_GE(m_Device->CountLog("MapVertexStream()"), 1);
    ASSERT_EQ(m_Device->CountLog("DrawVBO"), 1);
    // rfind at position 0 tests whether the last entry starts with DrawVBO, so any mapping and
    // writing came before the draw.
    EXPECT_EQ(log.back().rfind("DrawVBO", 0), 0u) << "skinned before the draw";
    EXPECT_EQ(renderer.GetChannelsInVBO(), 3u);
    const std::vector<Vector3f> positions = VBOPositions(renderer);
    ASSERT_EQ(positions.size(), 10u);
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vector3f& rest = m_Mesh->GetVertices()[i];
        // Vertices with rest y below 1 follow bone 0, which stays at the origin; the others follow
        // bone 1, moved to z 5.
        EXPECT_EQ(positions[i].z, rest.y < 1.0f ? 0.0f : 5.0f) << "vertex " << i;
    }

    // Drawn again without changes: no new skinning.
    m_Device->GetLog().clear();
    // Nothing changed since the last draw, so this Render maps no stream yet still draws once.
    renderer.Render(0, PositionAndNormal());
    EXPECT_EQ(m_Device->CountLog("MapVertexStream"), 0);
    EXPECT_EQ(m_Device->CountLog("DrawVBO"), 1);
}

TEST_F(SkinnedMeshRendererTest, BonesPerVertexOutsideOneTwoAndFourDrawNothing)
{
    SkinnedMeshRenderer& renderer = NewRenderer();
    // Quality 3 gives three bones per vertex. Two renders draw nothing while logging the message,
    // and switching to quality 2 with BecameVisible draws again.
    renderer.SetQuality(3);
    renderer.BecameVisible();
    Testing::ConsoleCapture console;
    renderer.Render(0, PositionAndNormal());
    renderer.Render(0, PositionAndNormal());
    EXPECT_EQ(m_Device->CountLog("DrawVBO"), 0);
    EXPECT_TRUE(console.Contains("3 bones per vertex cannot be skinned"));
    renderer.SetQuality(2);
    renderer.BecameVisible();
    renderer.Render(0, PositionAndNormal());
    EXPECT_EQ(m_Device->CountLog("DrawVBO"), 1);
}

TEST_F(SkinnedMeshRendererTest, QualityZeroFollowsTheQualityLevelsBlendWeights)
{
    SkinnedMeshRenderer& renderer = NewRenderer();
    // At the default quality, GetBonesPerVertex reads the environment's blendWeights on every
    // call. An explicit quality such as 2 takes precedence.
    m_Environment.blendWeights = 1;
    EXPECT_EQ(renderer.GetBonesPerVertex(), 1);
    m_Environment.blendWeights = 4;
    EXPECT_EQ(renderer.GetBonesPerVertex(), 4);
    renderer.SetQuality(2);
    EXPECT_EQ(renderer.GetBonesPerVertex(), 2);
}

// ---- The skin update list ----

TEST_F(SkinnedMeshRendererTest, TheUpdateListHoldsVisibleOffscreenAndBoundsWaitingRenderers)
{
    SkinnedMeshRenderer& renderer = NewRenderer();
    AABB bounds;
    // Computing the bounds clears the pending-bounds reason, so from here list membership follows
    // only visibility and the offscreen setting.
    renderer.GetLocalAABB(bounds);   // bounds no longer due
    EXPECT_FALSE(renderer.IsInSkinUpdateList());
    renderer.BecameVisible();
    EXPECT_TRUE(renderer.IsInSkinUpdateList());
    renderer.BecameInvisible();
    EXPECT_FALSE(renderer.IsInSkinUpdateList());
    renderer.SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer.IsInSkinUpdateList());
    renderer.SetEnabled(false);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // The removal happens during the UpdateAllSkinnedMeshes pass, not in SetEnabled.
    EXPECT_FALSE(renderer.IsInSkinUpdateList()) << "a disabled renderer is never skinned";
}

TEST_F(SkinnedMeshRendererTest, AnInvisibleRendererUpdatedOffscreenKeepsItsBoundsCurrent)
{
    SkinnedMeshRenderer& renderer = NewRenderer();
    // The upper bone is kept before the second NewRenderer replaces m_Bones.
    Transform* const upperBone = m_Bones[1];
    SkinnedMeshRenderer& idle = NewRenderer();
    AABB bounds;
    // The idle renderer is neither visible nor set to update offscreen, and its own bones never
    // move, so its box stays the rest box.
    idle.GetLocalAABB(bounds);
    renderer.SetUpdateWhenOffscreen(true);
    for (int frame = 1; frame <= 3; ++frame) {
        upperBone->SetLocalPosition(Vector3f(static_cast<float>(frame), 0, 0));
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        renderer.GetLocalAABB(bounds);
        // In frame f the upper vertices span x f to 1 + f, so the box grows; frame 3 gives a
        // maximum of (4, 2, 0).
        ExpectBox(bounds, Vector3f(0, 0, 0), Vector3f(1.0f + static_cast<float>(frame), 2, 0));
    }
    idle.GetLocalAABB(bounds);
    ExpectBox(bounds, Vector3f(0, 0, 0), Vector3f(1, 2, 0));
}

TEST_F(SkinnedMeshRendererTest, TheFramesRenderersAreSkinnedOnTheJobScheduler)
{
    // The scheduler exists only for this test, so UpdateAllSkinnedMeshes can hand the renderers'
    // skinning to it.
    CreateJobScheduler();
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<std::vector<Transform*>> bones;
    for (int i = 0; i < 6; ++i) {
        renderers.push_back(&NewRenderer());
        bones.push_back(m_Bones);
        renderers.back()->BecameVisible();
        // Each renderer is made visible and drawn once, so it sits in the update list with a
        // written buffer before the bones move.
        renderers.back()->Render(0, PositionAndNormal());
    }
    for (int i = 0; i < 6; ++i)
        bones[static_cast<size_t>(i)][1]->SetLocalPosition(Vector3f(0, 0, static_cast<float>(i + 1)));
    m_Device->GetLog().clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // One map and one unmap per renderer: six of each.
    EXPECT_EQ(m_Device->CountLog("MapVertexStream()"), 6);
    EXPECT_EQ(m_Device->CountLog("UnmapVertexStream()"), 6);
    for (int i = 0; i < 6; ++i) {
        const std::vector<Vector3f> positions = VBOPositions(*renderers[static_cast<size_t>(i)]);
        ASSERT_EQ(positions.size(), 10u);
        // The last vertex is on bone 1, whose z is i + 1; the first is on bone 0, which stays at
        // the origin.
        EXPECT_EQ(positions.back().z, static_cast<float>(i + 1)) << "renderer " << i;
        EXPECT_EQ(positions.front().z, 0.0f);
    }
    DestroyJobScheduler();
}

// Many renderers of one mesh (more jobs than the job list first holds, more
// than the workers), each with its own placement, bones and blend weights,
// skinned together frame after frame: every VBO holds exactly its own bones'
// pose in its renderer's rotation-and-position frame, whatever the order the
// jobs ran in.
TEST_F(SkinnedMeshRendererTest, ManyRenderersOfOneMeshEachGetTheirOwnPoseEveryFrame)
{
    CreateJobScheduler();
    constexpr int kRenderers = 24;
    const int qualities[] = {1, 2, 4};
    struct Figure {
        SkinnedMeshRenderer* renderer;
        std::vector<Transform*> bones;
        Vector3f position;
        float turn;   // radians about y
    };
    std::vector<Figure> figures;
    for (int i = 0; i < kRenderers; ++i) {
        // Renderers sit 3 apart along x at z -2. The turn cycles through 0, 0.5, 1 and 1.5
        // radians, and the quality cycles through 1, 2 and 4, so neighbours differ in both.
        Figure figure {&NewRenderer(), m_Bones, Vector3f(3.0f * static_cast<float>(i), 0, -2), 0.5f * static_cast<float>(i % 4)};
        figure.renderer->SetQuality(qualities[i % 3]);
        Transform& root = *figure.renderer->GetTransformPtr();
        root.SetLocalPosition(figure.position);
        root.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), figure.turn));
        figure.renderer->BecameVisible();
        figure.renderer->Render(0, PositionAndNormal());
        figures.push_back(figure);
    }
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        for (int i = 0; i < kRenderers; ++i) {
            const Figure& figure = figures[static_cast<size_t>(i)];
            // Each bone is placed at its renderer's position plus an offset: (0, frame, 0) for
            // bone 0 and (0, 0, i + frame) for bone 1.
            figure.bones[0]->SetLocalPosition(figure.position + Vector3f(0, static_cast<float>(frame), 0));
            figure.bones[1]->SetLocalPosition(figure.position + Vector3f(0, 0, static_cast<float>(i + frame)));
        }
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        for (int i = 0; i < kRenderers; ++i) {
            SCOPED_TRACE(i);
            const Figure& figure = figures[static_cast<size_t>(i)];
            // Back through the renderer's turn: the bones' offsets from it.
            const Quaternionf undo = AxisAngleToQuaternion(Vector3f(0, 1, 0), -figure.turn);
            const std::vector<Vector3f> positions = VBOPositions(*figure.renderer);
            ASSERT_EQ(positions.size(), 10u);
            for (size_t v = 0; v < positions.size(); ++v) {
                const Vector3f& rest = m_Mesh->GetVertices()[v];
                const Vector3f offset = rest.y < 1.0f ? Vector3f(0, static_cast<float>(frame), 0)
                                                      : Vector3f(0, 0, static_cast<float>(i + frame));
                // The VBO holds positions relative to the renderer and undone by its turn. For
                // renderer 0 (no turn) in frame 1, vertex (1, 2, 0) on bone 1 is expected at (1,
                // 2, 1). Every vertex has a single weight of 1, so quality does not change the
                // expected values.
                const Vector3f expected = RotateVectorByQuat(undo, rest + offset);
                EXPECT_NEAR(positions[v].x, expected.x, 1e-4f) << "vertex " << v;
                EXPECT_NEAR(positions[v].y, expected.y, 1e-4f) << "vertex " << v;
                EXPECT_NEAR(positions[v].z, expected.z, 1e-4f) << "vertex " << v;
            }
        }
    }
    DestroyJobScheduler();
}

// The channels the game's skinned meshes are drawn with: its lit palette
// material (position, normal, uv0) and its glowing one (position, colour,
// uv0) share the renderer's buffer, so the copied block is colour and uv0.
ChannelAssigns TheGamesChannels()
{
    ChannelAssigns channels = PositionAndNormal();
    channels.Bind(kVertexChannelColor, kVertexTargetColor);
    channels.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    return channels;
}

// The game's layout, skinned as every frame skins it (the renderer's own
// job, run by RunSkinningJob), goes through the vector kernels with 1, 2 and
// 4 bones per vertex, and writes the bytes the portable loop writes.
TEST_F(SkinnedMeshRendererTest, TheGamesLayoutIsSkinnedByTheVectorKernelsWithThePortableLoopsBytes)
{
    const size_t count = m_Mesh->GetVertices().size();
    std::vector<ColorRGBA32> colours;
    std::vector<Vector2f> uvs;
    for (size_t i = 0; i < count; ++i) {
        // Per-vertex colours and uvs differ, so a wrongly copied block would show up in the bytes.
        colours.emplace_back(static_cast<uint8_t>(i * 20), 200, 7, 255);
        uvs.emplace_back(0.1f * static_cast<float>(i), 0.75f);
    }
    ASSERT_TRUE(m_Mesh->SetColors(colours.data(), static_cast<int>(count)));
    ASSERT_TRUE(m_Mesh->SetUv(uvs.data(), static_cast<int>(count)));
    SkinnedMeshRenderer& renderer = NewRenderer();
    renderer.BecameVisible();
    renderer.Render(0, TheGamesChannels());
    // The bones move after the first draw, so every job below skins a pose other than the rest
    // pose, including a rotation about a tilted axis.
    m_Bones[0]->SetLocalPosition(Vector3f(0.25f, -1, 0.5f));
    m_Bones[1]->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0.6f, 0, 0.8f), 1.1f));
    m_Bones[1]->SetLocalPosition(Vector3f(0, 0, 5));
    for (const int quality : {1, 2, 4}) {
        SCOPED_TRACE(quality);
        renderer.SetQuality(quality);
        std::vector<uint8_t> written[2];
        for (const bool vector : {true, false}) {
            // Each quality runs once with the vector path allowed and once without. written[0]
            // holds the vector result and written[1] the portable one.
            AllowVectorSkinning(vector);
            SkinningJob job;
            // Prepare, run, finish and free is the sequence the per-frame update uses. Each job is
            // freed before the next one is prepared.
            ASSERT_TRUE(renderer.PrepareSkinningJob(renderer.GetChannelsInVBO(), job));
            EXPECT_EQ(job.copySize, 12) << "colour and uv0 between the normal and the end";
            RunSkinningJob(job);
            EXPECT_EQ(job.path, vector ? SkinningPath::VectorKernel : SkinningPath::PortableLoop);
            renderer.FinishSkinning(job);
            renderer.FreeSkinningJob(job);
            written[vector ? 0 : 1] =
                static_cast<Testing::MeshTestDevice::TestVBO*>(renderer.GetSkinnedVBO())->GetVertices();
        }
        // Vector skinning is allowed again so the next quality, and later tests, start from the
        // usual setting.
        AllowVectorSkinning(true);
        ASSERT_EQ(written[0].size(), count * 36);
        // A whole-buffer byte comparison, so any difference in position, normal, colour or uv
        // fails.
        EXPECT_TRUE(written[0] == written[1]) << "the kernel's vertices differ from the portable loop's";
    }
}

// ---- Drawing matrix and serialization ----

TEST_F(SkinnedMeshRendererTest, TheDrawMatrixCarriesNoScaleAndNormalsAreNormalisedWhenBlended)
{
    SkinnedMeshRenderer& renderer = NewRenderer();
    Transform& transform = *renderer.GetTransformPtr();
    transform.SetLocalPosition(Vector3f(1, 2, 3));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    struct Case {
        int quality;
        uint16_t transformType;
    };
    // Quality 1 expects transform type 0, and the blended qualities 2 and 4 expect 4.
    for (const Case& c : {Case{1, 0}, Case{2, 4}, Case{4, 4}}) {
        SCOPED_TRACE(c.quality);
        renderer.SetQuality(c.quality);
        VisibleNode node {};
        // inverseScale is set to 1 beforehand and must still be 1 afterwards, because the scale is
        // not left in the matrix.
        node.inverseScale = 1.0f;
        renderer.UpdateTransformInfo(node, kVisibleNodeOutOfDate);
        EXPECT_EQ(node.transformType, c.transformType);
        EXPECT_EQ(node.inverseScale, 1.0f);
        EXPECT_FLOAT_EQ(node.matrix.Get(0, 0), 1.0f) << "no scale";
        // Row 1, column 3 holds the y of the world position (1, 2, 3).
        EXPECT_EQ(node.matrix.Get(1, 3), 2.0f) << "the world position";
        // Bounds in the draw matrix's space: the local box scaled by 2.
        EXPECT_NEAR(node.localBounds.GetMax().y, 4.0f, 1e-5f);
    }
    // A scale of -1 on x mirrors the renderer, and the type reports an odd negative scale.
    transform.SetLocalScale(Vector3f(-1, 1, 1));
    renderer.SetQuality(1);
    VisibleNode mirrored {};
    renderer.UpdateTransformInfo(mirrored, kVisibleNodeTransformOutOfDate);
    EXPECT_EQ(mirrored.transformType, kOddNegativeScaleTransform);
}

TEST_F(SkinnedMeshRendererTest, TheSettingsRoundTripAfterTheRendererFields)
{
    SkinnedMeshRenderer& source = NewRenderer();
    source.SetQuality(4);
    source.SetUpdateWhenOffscreen(true);
    const std::vector<std::string> names = Testing::FieldNames(source);
    // The last seven names show that the skinned renderer's fields follow the base renderer's
    // m_StaticBatchRoot.
    const std::vector<std::string> tail(names.end() - 7, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"m_StaticBatchRoot", "m_Quality", "m_UpdateWhenOffscreen", "m_Mesh",
                                              "m_Bones", "m_AABB", "m_DirtyAABB"}));
    const Testing::Bytes bytes = Testing::WriteFields(source);
    SkinnedMeshRenderer& copy = *NewObject("copy", {"SkinnedMeshRenderer"}).QueryComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(Testing::ReadFields(copy, bytes));
    EXPECT_EQ(copy.GetQuality(), 4);
    EXPECT_TRUE(copy.GetUpdateWhenOffscreen());
    // References are compared by instance ID, so the copy points to the same mesh and bones rather
    // than to new ones.
    EXPECT_EQ(copy.GetSharedMesh().GetInstanceID(), m_Mesh->GetInstanceID());
    ASSERT_EQ(copy.GetBones().size(), 2u);
    EXPECT_EQ(copy.GetBones()[1].GetInstanceID(), m_Bones[1]->GetInstanceID());
    // A fresh renderer for each length; an empty, half or one-byte-short stream must make
    // ReadFields fail.
    for (size_t length : {size_t(0), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(length);
        SkinnedMeshRenderer& truncated =
            *NewObject("truncated", {"SkinnedMeshRenderer"}).QueryComponent<SkinnedMeshRenderer>();
        EXPECT_FALSE(Testing::ReadFields(truncated, Testing::Bytes(bytes.begin(), bytes.begin() + length)));
    }
}

} // namespace
} // namespace Velto
