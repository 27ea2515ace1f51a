/*
 * Checks the game's generated mesh files at three levels: every file parses and stays small enough
 * for 16-bit indices; the enemy's file carries a named seventeen-bone skeleton whose bind poses
 * only translate; and a prebuilt bundle that holds the enemy deserializes with matching geometry
 * and bones and changes shape as its clips play. LoadGameMesh reads one file from the game
 * sources. The bundle fixture points the base folder at the test bundle and loads every object of
 * the level file, apart from MonoManager objects. Its helpers then find components by their game
 * object's name and measure skinned bounds after a clip has been sampled.
 */
#include "MeshSource.h"
#include "Support/TestPaths.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The game's generated meshes (content/game/meshes, written by
// tools/content/make-game-meshes.py): every mesh file reads, the enemy's has
// its skeleton, and in the test bundle of tests/tools/content/game-art the
// enemy loads with its bones and moves with its clips.
namespace Velto {
namespace {

namespace fs = std::filesystem;

// Bone names in the order the mesh file lists them, which is also the order of the renderer's bone
// list: entry i is bone index i.
const char* const kGhoulBones[] = {
    "Ghoul Hips",        "Ghoul Spine",     "Ghoul Chest",   "Ghoul Head",        "Ghoul Jaw",
    "Ghoul Upper Arm L", "Ghoul Forearm L", "Ghoul Hand L",  "Ghoul Upper Arm R", "Ghoul Forearm R",
    "Ghoul Hand R",      "Ghoul Thigh L",   "Ghoul Shin L",  "Ghoul Foot L",      "Ghoul Thigh R",
    "Ghoul Shin R",      "Ghoul Foot R",
};

// A parse failure is recorded with only the first error, and the partly filled mesh is still
// returned, so callers go on to fail on its contents.
MeshSource LoadGameMesh(const std::string& name)
{
    MeshSource mesh;
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadMeshSource(VELTO_GAME_SOURCES + "/meshes/" + name, mesh, errors))
        << (errors.empty() ? "" : errors[0]);
    return mesh;
}

TEST(GameArtTests, EveryGeneratedMeshFileReadsAndFitsSixteenBitIndices)
{
    int files = 0;
    for (const auto& entry : fs::directory_iterator(VELTO_GAME_SOURCES + "/meshes")) {
        if (entry.path().extension() != ".mesh")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const MeshSource mesh = LoadGameMesh(entry.path().filename().string());
        // Keeping the vertex count below 65535 lets every vertex index fit in 16 bits.
        EXPECT_LT(mesh.positions.size(), 65535u);
        EXPECT_FALSE(mesh.subMeshes.empty());
        // Skinned meshes weight every vertex; the others none.
        EXPECT_EQ(mesh.weights.size(), mesh.boneNames.empty() ? 0u : mesh.positions.size());
    }
    // A lower bound on the number of files, so a missing or wrongly located folder fails here
    // instead of passing with an empty loop.
    EXPECT_GE(files, 13);
}

TEST(GameArtTests, TheEnemyHasSeventeenBonesWithTranslationBindPoses)
{
    const MeshSource mesh = LoadGameMesh("ghoul.mesh");
    ASSERT_EQ(mesh.boneNames, std::vector<std::string>(std::begin(kGhoulBones), std::end(kGhoulBones)));
    ASSERT_EQ(mesh.bindPoses.size(), 17u);
    for (size_t i = 0; i < mesh.bindPoses.size(); ++i) {
        SCOPED_TRACE(mesh.boneNames[i]);
        // The upper-left 3x3 part of each bind pose must be the identity, which means the pose
        // holds only a translation.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(mesh.bindPoses[i].Get(row, column), row == column ? 1.0f : 0.0f);
        }
    }
    // The hips sit 0.95 up: their bind pose takes the mesh down by as much.
    EXPECT_FLOAT_EQ(mesh.bindPoses[0].Get(1, 3), -0.95f);
    // The body and its glowing eyes.
    EXPECT_EQ(mesh.subMeshes.size(), 2u);
    // The object model must be ready before an engine Mesh can be created and built from the
    // source.
    Testing::ObjectModelReady ready;
    Testing::ScopedObject<Mesh> engineMesh = Testing::ScopedObject<Mesh>::Create();
    BuildMeshFromSource(mesh, *engineMesh.Get());
    const AABB& bounds = engineMesh->GetBounds();
    // A figure about 1.9 units tall standing on y 0.
    EXPECT_NEAR(bounds.GetMin().y, 0.0f, 0.01f);
    EXPECT_GT(bounds.GetMax().y, 1.8f);
    EXPECT_LT(bounds.GetMax().y, 2.1f);
}

// Loads every object of the test bundle's level as the player opens them.
class GameArtBundleTests : public testing::Test {
protected:
    // The object model is initialized before anything loads, and the current base folder is saved
    // so that TearDown can restore it for tests that run later.
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        m_BaseFolder = GetBaseFolderPath();
        SetBaseFolderPath(VELTO_GAME_ART_BUNDLE + "/Data");
        m_Persistent = std::make_unique<PathNamePersistentManager>(4);
        std::vector<int32_t> localIDs;
        {
            // The file mutex is held only while the level file is fetched and its local IDs are
            // listed; the objects are loaded after the lock is released.
            Mutex::AutoLock lock(m_Persistent->GetFileMutex());
            SerializedFile* file = m_Persistent->GetSerializedFile("mainData");
            ASSERT_NE(file, nullptr);
            file->ListLoadableObjects(localIDs);
        }
        for (const int32_t localID : localIDs) {
            // MonoManager objects are skipped; every other listed object is loaded through its
            // instance ID and kept if the load returns one.
            if (m_Persistent->GetClassIDOfLocalObject("mainData", localID) == ClassIDs::MonoManager)
                continue;
            if (Object* object = PPtrToObject(m_Persistent->InstanceIDForPathAndLocalID("mainData", localID)))
                m_Objects.push_back(object);
        }
    }
    void TearDown() override { SetBaseFolderPath(m_BaseFolder); }

    // Scans the loaded objects in order and returns the first component of type T whose game
    // object has exactly this name, or null if none does. Components without a game object are
    // skipped.
    template<class T>
    T* FindComponentOn(const char* objectName)
    {
        for (Object* object : m_Objects) {
            T* component = DynamicObjectCast<T>(object);
            if (component != nullptr && component->GetGameObjectPtr() != nullptr &&
                std::string(component->GetGameObjectPtr()->GetName()) == objectName)
                return component;
        }
        return nullptr;
    }

    // The height of the renderer's skinned bounds with the clip sampled at
    // the time.
    float HeightAt(Animation& animation, SkinnedMeshRenderer& renderer, const char* clip, double time)
    {
        // A failed Play is a test failure, but the method carries on; it returns 0 only if no
        // state with this name exists.
        EXPECT_TRUE(animation.Play(clip, kPlayStopSameLayer)) << clip;
        AnimationState* state = animation.FindStateByName(clip);
        if (state == nullptr)
            return 0.0f;
        state->SetTime(time);
        animation.SampleInternal();
        // Without this step GetLocalAABB could report bounds from before the pose was sampled.
        renderer.SetBones(renderer.GetBones());   // bounds due again
        AABB bounds;
        renderer.GetLocalAABB(bounds);
        return bounds.GetMax().y - bounds.GetMin().y;
    }

    Testing::ConsoleCapture m_Capture;
    std::string m_BaseFolder;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::vector<Object*> m_Objects;
};

TEST_F(GameArtBundleTests, TheEnemyLoadsWithTheMeshFilesGeometryAndItsBones)
{
    SkinnedMeshRenderer* renderer = FindComponentOn<SkinnedMeshRenderer>("Ghoul Body");
    ASSERT_NE(renderer, nullptr);
    Mesh* mesh = renderer->GetSharedMesh().Get();
    ASSERT_NE(mesh, nullptr);
    const MeshSource source = LoadGameMesh("ghoul.mesh");
    // Identical positions show that the bundle was built from this same mesh file.
    EXPECT_EQ(mesh->GetVertices(), source.positions);
    ASSERT_EQ(mesh->GetSubMeshCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(mesh->GetSubMesh(i).indexCount, source.subMeshes[static_cast<size_t>(i)].size());
    ASSERT_EQ(mesh->GetBindPoses().size(), source.bindPoses.size());
    for (size_t i = 0; i < source.bindPoses.size(); ++i) {
        // Each bind pose is compared element by element through its 16 flat indices.
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(mesh->GetBindPoses()[i][e], source.bindPoses[i][e]);
    }
    EXPECT_EQ(mesh->GetBoneWeights().size(), source.positions.size());
    ASSERT_EQ(renderer->GetBones().size(), 17u);
    for (size_t i = 0; i < 17; ++i) {
        Transform* bone = renderer->GetBones()[i].Get();
        ASSERT_NE(bone, nullptr) << kGhoulBones[i];
        EXPECT_STREQ(bone->GetGameObjectPtr()->GetName(), kGhoulBones[i]);
    }
    // Any "Mismatched serialization" message printed while the fixture loaded fails the test and
    // shows the whole console text.
    EXPECT_FALSE(m_Capture.Contains("Mismatched serialization")) << m_Capture.Text();
}

TEST_F(GameArtBundleTests, TheEnemysClipsMoveItsBounds)
{
    Animation* animation = FindComponentOn<Animation>("Ghoul");
    SkinnedMeshRenderer* renderer = FindComponentOn<SkinnedMeshRenderer>("Ghoul Body");
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(renderer, nullptr);
    std::vector<std::string> clips;
    for (const PPtr<AnimationClip>& clip : animation->GetClips()) {
        ASSERT_NE(clip.Get(), nullptr);
        clips.push_back(clip->GetName());
    }
    // Sorting makes the check independent of the order of the Animation's clip list.
    std::sort(clips.begin(), clips.end());
    EXPECT_EQ(clips, (std::vector<std::string> {"death1", "death2", "death3", "hit1", "hit2", "hit3", "intro", "run",
                                                "strike1", "strike2", "taunt1", "taunt2", "taunt3", "walk"}));
    struct Case {
        const char* clip;
        double from, to;
        float minimumChange;   // of the bounds' height, in units
    };
    // Each case samples a clip at two times, and the absolute height change must exceed the
    // minimum, so growing and shrinking both count. For example, death1 must change the height by
    // more than 0.8 units between 0 and 1.3 seconds.
    const Case cases[] = {
        {"death1", 0.0, 1.3, 0.8},    // from standing to lying on its back
        {"death2", 0.0, 1.3, 0.8},    // onto its face
        {"death3", 0.0, 1.45, 0.4},   // onto its side, one arm up
        {"intro", 0.0, 1.0, 0.3},     // from a crouch to the roar
        {"taunt2", 0.0, 0.45, 0.1},   // arms raised to the sky
        {"walk", 0.0, 0.275, 0.02},   // between contact and passing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        const float from = HeightAt(*animation, *renderer, c.clip, c.from);
        const float to = HeightAt(*animation, *renderer, c.clip, c.to);
        // Requiring more than 0.5 at the start rules out the 0 that HeightAt returns when the
        // state is missing.
        EXPECT_GT(from, 0.5f);
        EXPECT_GT(std::abs(to - from), c.minimumChange) << from << " -> " << to;
    }
}

} // namespace
} // namespace Velto
