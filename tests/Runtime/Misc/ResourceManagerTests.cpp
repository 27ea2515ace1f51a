/*
 * Tests of the path container and the built-in resource table, each of which writes a bundle with
 * BundleBuilder into a fresh loading environment and reads it back through its PersistentManager.
 * The first test fills a container, then checks lookups by path range. BuiltinResourceTableTests
 * writes a partial built-in resources file under fixed local IDs and remaps kBuiltinResourcesPath
 * to it, so FillBuiltinResourceTable and GetResource load from that file. Its destructor empties
 * the shared table, so no test sees another's entries. The table tests check class and name
 * matching, hide flags, the console report for each missing object, and that CreatePrimitive takes
 * its mesh and material from the table.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameObjectsForScripts.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/LoadingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Velto {
namespace {

using Testing::BundleBuilder;
using Testing::TestAsset;

class ResourceManagerTests : public testing::Test {
protected:
    // Each test gets its own environment; its Manager resolves the written files and Folder is
    // where BundleBuilder writes them.
    Testing::LoadingTestEnvironment m_Environment;
};

TEST_F(ResourceManagerTests, PathsAreLowerCasedAndSharedPathsKeepTheirOrder)
{
    BundleBuilder builder;
    ResourceManager& resources = builder.AddObject<ResourceManager>("resources");
    TestAsset& first = builder.AddObject<TestAsset>("resources");
    TestAsset& second = builder.AddObject<TestAsset>("resources");
    TestAsset& sound = builder.AddObject<TestAsset>("resources");
    // The second entry reuses the first key. The test expects both to be kept and returned in
    // insertion order: first, then second.
    resources.m_Container.emplace("textures/stone", PPtr<Object>(&first));
    resources.m_Container.emplace("textures/stone", PPtr<Object>(&second));
    resources.m_Container.emplace("sounds/bang", PPtr<Object>(&sound));
    const int32_t firstLocalID = builder.GetLocalID(first);
    const int32_t secondLocalID = builder.GetLocalID(second);
    ASSERT_TRUE(builder.Write());

    PersistentManager& manager = m_Environment.Manager();
    ResourceManager* const loaded =
        DynamicObjectCast<ResourceManager>(PPtrToObject(manager.InstanceIDForPathAndLocalID("resources", 1)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->SkipsReferenceScan());
    // The query is mixed-case while the stored keys are lower-case, so a match shows that lookup
    // lowers the query.
    const ResourceManager::Range range = loaded->GetPathRange("Textures/STONE");
    std::vector<InstanceID> found;
    for (auto it = range.first; it != range.second; ++it)
        found.push_back(it->second.GetInstanceID());
    EXPECT_EQ(found, (std::vector<InstanceID>{manager.InstanceIDForPathAndLocalID("resources", firstLocalID),
                                              manager.InstanceIDForPathAndLocalID("resources", secondLocalID)}));
    // A missing path gives an empty range whose two ends are equal, not an error.
    const ResourceManager::Range none = loaded->GetPathRange("textures/missing");
    EXPECT_EQ(none.first, none.second);
}

class BuiltinResourceTableTests : public ResourceManagerTests {
protected:
    // A built-in resources file: the three objects named "Arial.ttf", a
    // shader, a Material where the table expects the texture "Soft.psd", the
    // cube's mesh and the default diffuse material; "Default-Particle.psd"
    // and the other primitives' meshes are left out.
    BuiltinResourceTableTests()
    {
        BundleBuilder builder;
        const std::string file = "Data/velto default resources";
        builder.AddObject<Font>(file, 10102);
        builder.AddObject<Material>(file, 10100);
        builder.AddObject<Texture2D>(file, 10103);
        builder.AddObject<Shader>(file, 1);
        builder.AddObject<Material>(file, 10001);
        builder.AddObject<Mesh>(file, 10202);
        builder.AddObject<Material>(file, 10302);
        // The file path has a "Data/" folder, and it must exist before Write can create the file
        // in it.
        EXPECT_TRUE(CreateDirectoryIfMissing(m_Environment.Folder() / "Data"));
        EXPECT_TRUE(builder.Write());
        // Every load of the built-in path now reads this test file.
        m_Environment.Manager().SetPathRemap(kBuiltinResourcesPath, m_Environment.Folder() / file);
    }
    // The table lives beyond the fixture, so it is emptied here to keep each test independent.
    ~BuiltinResourceTableTests() override { GetBuiltinResourceTable().Clear(); }
};

TEST_F(BuiltinResourceTableTests, AnEmptyTableAnswersNullSilently)
{
    // The constructor wrote the file but did not fill the table; clearing makes the table empty
    // whatever an earlier step did.
    GetBuiltinResourceTable().Clear();
    Testing::ConsoleCapture capture;
    EXPECT_EQ(GetBuiltinResourceTable().GetResource(ClassIDs::Font, "Arial.ttf"), nullptr);
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(BuiltinResourceTableTests, ResourcesAreFoundByNameAndClass)
{
    FillBuiltinResourceTable();
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    ASSERT_EQ(table.GetResources().size(), 110u);
    EXPECT_TRUE(std::is_sorted(table.GetResources().begin(), table.GetResources().end(),
                               [](const BuiltinResourceTable::Resource& a, const BuiltinResourceTable::Resource& b) {
                                   // Names are compared byte by byte, then by class ID. For
                                   // example, the three "Arial.ttf" entries sit side by side,
                                   // ordered by their class IDs.
                                   const int order = std::strcmp(a.name.c_str(), b.name.c_str());
                                   return order < 0 || (order == 0 && a.classID < b.classID);
                               }));

    struct Case {
        ClassID classID;
        const char* name;
        ClassID expectedClass;   // 0: null
        const char* message;     // null: none
    };
    // "Arial.ttf" as a Shader and the lower-case "arial.ttf" both give null with no report,
    // because matching needs the exact name and class. The two missing textures each give null
    // plus one report.
    const Case cases[] = {
        {ClassIDs::Font, "Arial.ttf", ClassIDs::Font, nullptr},
        {ClassIDs::Material, "Arial.ttf", ClassIDs::Material, nullptr},
        {ClassIDs::Texture2D, "Arial.ttf", ClassIDs::Texture2D, nullptr},
        {ClassIDs::Shader, "Normal-DiffuseFast.shader", ClassIDs::Shader, nullptr},
        {ClassIDs::Shader, "Arial.ttf", 0, nullptr},
        {ClassIDs::Font, "arial.ttf", 0, nullptr},
        {ClassIDs::Texture2D, "Soft.psd", 0, "The resource Soft.psd could not be loaded from the resource file!"},
        {ClassIDs::Texture2D, "Default-Particle.psd", 0,
         "The resource Default-Particle.psd could not be loaded from the resource file!"},
    };
    std::vector<Object*> found;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture per case, so each lookup's reports are counted alone.
        Testing::ConsoleCapture capture;
        Object* const object = table.GetResource(c.classID, c.name);
        if (c.expectedClass == 0) {
            EXPECT_EQ(object, nullptr);
        } else {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), c.expectedClass);
            EXPECT_EQ(object->GetHideFlags(), 15) << "built-in objects carry every hide flag";
            // Each successful lookup must yield a distinct object, even the three that share one
            // name.
            EXPECT_EQ(std::count(found.begin(), found.end(), object), 0);
            found.push_back(object);
        }
        if (c.message == nullptr) {
            EXPECT_TRUE(capture.Reports().empty());
        } else {
            ASSERT_EQ(capture.Reports().size(), 1u);
            EXPECT_EQ(capture.Reports()[0].message, c.message);
        }
    }
    // found[0] is the Font from the first case; the same pointer back means the table reuses the
    // loaded object.
    EXPECT_EQ(table.GetResource<Font>("Arial.ttf"), found[0]) << "the second lookup finds the loaded object";
}

TEST_F(BuiltinResourceTableTests, PrimitivesTakeTheirBuiltinMeshAndMaterial)
{
    FillBuiltinResourceTable();
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    Mesh* const cubeMesh = table.GetResource<Mesh>("Cube.fbx");
    Material* const diffuse = table.GetResource<Material>("Default-Diffuse.mat");
    ASSERT_NE(cubeMesh, nullptr);
    ASSERT_NE(diffuse, nullptr);

    GameObject* const cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID(), cubeMesh->GetInstanceID());
    EXPECT_EQ(cube->QueryComponent<MeshRenderer>()->GetMaterial(0).GetInstanceID(), diffuse->GetInstanceID());
    // The cube is destroyed before the capture starts, so only the sphere's reports are checked.
    DestroyObjectImmediately(cube);

    // A mesh missing from the file: the table reports it, and the sphere is
    // made all the same, its filter left without a mesh.
    Testing::ConsoleCapture capture;
    GameObject* const sphere = CreatePrimitive(kPrimitiveSphere);
    ASSERT_NE(sphere, nullptr);
    // Instance ID 0 stands for a filter with no mesh assigned.
    EXPECT_EQ(sphere->QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID(), 0);
    EXPECT_EQ(sphere->QueryComponent<MeshRenderer>()->GetMaterial(0).GetInstanceID(), diffuse->GetInstanceID());
    EXPECT_TRUE(capture.Contains("The resource New-Sphere.fbx could not be loaded from the resource file!"));
    DestroyObjectImmediately(sphere);
}

} // namespace
} // namespace Velto
