// Files whose Transform links contradict each other (loops, repeated or
// foreign children) or whose game objects' component lists name the wrong
// objects load through the persistent manager with each bad link cut and
// reported, and every walk over the hierarchy ends afterwards.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SceneFileBytes.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::GameObjectBytes;
using Testing::TransformBytes;

// Node i of a fixture is the game object "N<i>" at path ID 2i + 1 with its
// Transform at path ID 2i + 2. Links name nodes by index.
constexpr int kNone = -1;      // no father
constexpr int kMissing = 99;   // a path ID the file does not hold

int32_t TransformPathID(int node)
{
    return node == kNone ? 0 : 2 * node + 2;
}

int32_t GameObjectPathID(int node)
{
    return 2 * node + 1;
}

struct Links {
    int father;
    std::vector<int> children;
};

struct CorruptHierarchyCase {
    const char* name;
    std::vector<Links> stored;
    // The report of the repair, how often it comes, and the node whose
    // instance ID it names (kNone: the line names none).
    const char* report;
    int reportCount;
    int namedNode;
    std::vector<Links> repaired;
};

const char* const kLoopsBack = "loops back to it; it becomes a root";
const char* const kListsItself = "lists itself as its child; the entry is dropped";
const char* const kRepeated = "lists a child more than once; the repeated entries are dropped";
const char* const kOtherParent = "CheckConsistency: Transform child has another parent";
const char* const kNotLoaded = "CheckConsistency: Transform child can't be loaded";

// Every object is loaded in path-ID order, so node 0 is read first and loads
// the others it links to while it is activated.
const CorruptHierarchyCase kCases[] = {
    {"own father", {{0, {1}}, {0, {}}}, kLoopsBack, 1, 0, {{kNone, {1}}, {0, {}}}},
    {"own child", {{kNone, {0, 1}}, {0, {}}}, kListsItself, 1, 0, {{kNone, {1}}, {0, {}}}},
    {"child listed twice", {{kNone, {1, 2, 1}}, {0, {}}, {0, {}}}, kRepeated, 1, 0, {{kNone, {1, 2}}, {0, {}}, {0, {}}}},
    {"fathers of each other", {{1, {1}}, {0, {0}}}, kLoopsBack, 1, 1, {{1, {}}, {kNone, {0}}}},
    {"loop of three fathers", {{2, {1}}, {0, {2}}, {1, {0}}}, kLoopsBack, 1, 1, {{2, {}}, {kNone, {2}}, {1, {0}}}},
    {"chain into a loop above", {{1, {}}, {2, {0, 2}}, {1, {1}}}, kLoopsBack, 1, 2, {{1, {}}, {2, {0}}, {kNone, {1}}}},
    {"child of another father", {{kNone, {1}}, {2, {}}, {kNone, {}}}, kOtherParent, 1, kNone,
     {{kNone, {}}, {2, {}}, {kNone, {1}}}},
    {"children of each other", {{kNone, {1}}, {kNone, {0}}}, kOtherParent, 2, kNone, {{kNone, {}}, {kNone, {}}}},
    {"child not in the file", {{kNone, {kMissing, 1}}, {0, {}}}, kNotLoaded, 1, kNone, {{kNone, {1}}, {0, {}}}},
};

std::vector<Testing::FixtureObject> FixtureObjects(const std::vector<Links>& nodes)
{
    std::vector<Testing::FixtureObject> objects;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int node = static_cast<int>(i);
        std::vector<int32_t> childIDs;
        for (const int child : nodes[i].children)
            childIDs.push_back(TransformPathID(child));
        objects.push_back({GameObjectPathID(node), static_cast<int16_t>(ClassIDs::GameObject),
                           GameObjectBytes("N" + std::to_string(node), TransformPathID(node))});
        objects.push_back({TransformPathID(node), static_cast<int16_t>(ClassIDs::Transform),
                           TransformBytes(GameObjectPathID(node), Quaternionf::identity, Vector3f(1.0f, 0.0f, 0.0f),
                                          Vector3f::one, childIDs, TransformPathID(nodes[i].father))});
    }
    return objects;
}

int CountReports(const Testing::ConsoleCapture& capture, const std::string& text)
{
    int count = 0;
    for (const Testing::ConsoleCapture::Report& report : capture.Reports())
        count += report.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class CorruptHierarchyTests : public testing::Test {
protected:
    void SetUp() override { Testing::InitializeObjectModelForTests(); }

    std::string WriteFixture(const std::vector<Testing::FixtureObject>& objects)
    {
        const std::vector<uint8_t> bytes = Testing::MakeVersion9File(objects);
        const std::string path = m_Directory / ("fixture" + std::to_string(m_FileCount++));
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
        return path;
    }

    // Loads every object the file lists, in path-ID order, as the player's
    // loading and the file fuzzer do (managers left out: they act on the
    // whole engine).
    std::vector<Object*> LoadAll(const std::string& path)
    {
        (void)m_Manager.InstanceIDForPathAndLocalID(path, 1);
        std::vector<int32_t> pathIDs;
        SerializedFile* const file = m_Manager.GetSerializedFile(path);
        if (file == nullptr)
            return {};
        file->ListLoadableObjects(pathIDs);
        std::vector<Object*> loaded;
        for (const int32_t pathID : pathIDs) {
            if (IsDerivedFromClassID(file->GetClassIDOfPathID(pathID), ClassIDs::GameManager))
                continue;
            Object* const object = PPtrToObject(m_Manager.InstanceIDForPathAndLocalID(path, pathID));
            if (object != nullptr && std::find(loaded.begin(), loaded.end(), object) == loaded.end())
                loaded.push_back(object);
        }
        return loaded;
    }

    // Deletes every object of the file in memory, those loaded through a
    // reference included.
    void DeleteLoaded(const std::string& path)
    {
        std::vector<int32_t> pathIDs;
        if (SerializedFile* const file = m_Manager.GetSerializedFile(path))
            file->ListLoadableObjects(pathIDs);
        for (const int32_t pathID : pathIDs)
            DeleteObjectInstance(FindObjectInRegistry(m_Manager.InstanceIDForPathAndLocalID(path, pathID)));
    }

    Transform* LoadedTransform(const std::string& path, int node)
    {
        return DynamicObjectCast<Transform>(
            FindObjectInRegistry(m_Manager.InstanceIDForPathAndLocalID(path, TransformPathID(node))));
    }

    Testing::TemporaryDirectory m_Directory;
    PathNamePersistentManager m_Manager{2};
    int m_FileCount = 0;
};

TEST_F(CorruptHierarchyTests, EachBadLinkIsCutWithOneReportAndTheRestIsKept)
{
    for (const CorruptHierarchyCase& test : kCases) {
        SCOPED_TRACE(test.name);
        const std::string path = WriteFixture(FixtureObjects(test.stored));
        const int count = static_cast<int>(test.stored.size());

        Testing::ConsoleCapture capture;
        const std::vector<Object*> loaded = LoadAll(path);
        ASSERT_EQ(static_cast<int>(loaded.size()), 2 * count);
        std::vector<InstanceID> loadedIDs;
        for (Object* const object : loaded)
            loadedIDs.push_back(object->GetInstanceID());

        EXPECT_EQ(CountReports(capture, test.report), test.reportCount);
        EXPECT_EQ(static_cast<int>(capture.Reports().size()), test.reportCount) << capture.Text();
        if (test.namedNode != kNone && !capture.Reports().empty()) {
            const std::string named = "(instance ID " +
                                      std::to_string(LoadedTransform(path, test.namedNode)->GetInstanceID()) + ")";
            EXPECT_NE(capture.Reports()[0].message.find(named), std::string::npos) << capture.Reports()[0].message;
        }

        std::vector<GameObject*> roots;
        for (int node = 0; node < count; ++node) {
            SCOPED_TRACE(node);
            Transform* const transform = LoadedTransform(path, node);
            ASSERT_NE(transform, nullptr);
            const Links& expected = test.repaired[static_cast<size_t>(node)];
            Transform* const expectedFather = expected.father == kNone ? nullptr : LoadedTransform(path, expected.father);
            EXPECT_EQ(transform->GetParent(), expectedFather);
            ASSERT_EQ(transform->GetChildrenCount(), static_cast<int>(expected.children.size()));
            for (size_t i = 0; i < expected.children.size(); ++i) {
                EXPECT_EQ(transform->GetChild(static_cast<int>(i)), LoadedTransform(path, expected.children[i]));
                const std::string childName = "N" + std::to_string(expected.children[i]);
                EXPECT_EQ(FindTransformByPath(*transform, childName.c_str()), transform->GetChild(static_cast<int>(i)));
            }

            // The walks up and down end.
            EXPECT_LT(transform->GetTransformDepth(), count);
            EXPECT_TRUE(transform->IsChildOrSameTransform(transform->GetRootTransform()));
            EXPECT_FLOAT_EQ(transform->GetLocalToWorldMatrix()[12],
                            static_cast<float>(transform->GetTransformDepth() + 1));
            transform->SendTransformChanged(kPositionChanged);
            if (transform->GetParent() == nullptr)
                roots.push_back(&transform->GetGameObject());
        }

        // Destroying the repaired hierarchies takes every object of the file.
        for (GameObject* const root : roots)
            DestroyObjectImmediately(root);
        for (const InstanceID instanceID : loadedIDs)
            EXPECT_EQ(FindObjectInRegistry(instanceID), nullptr);
    }
}

TEST_F(CorruptHierarchyTests, DestroyingSkipsAChildThatClaimsItsFathersGameObject)
{
    // Transform 1 is node 0's child but names node 0's game object as its own.
    std::vector<Testing::FixtureObject> objects = FixtureObjects({{kNone, {1}}, {0, {}}});
    objects[3].bytes = TransformBytes(GameObjectPathID(0), Quaternionf::identity, Vector3f::zero, Vector3f::one, {},
                                      TransformPathID(0));
    const std::string path = WriteFixture(objects);
    Testing::ConsoleCapture capture;
    const std::vector<Object*> loaded = LoadAll(path);
    ASSERT_EQ(loaded.size(), 4u);
    Transform* const father = LoadedTransform(path, 0);
    Transform* const child = LoadedTransform(path, 1);
    ASSERT_NE(child, nullptr);
    GameObject* const ownGameObject = DynamicObjectCast<GameObject>(
        FindObjectInRegistry(m_Manager.InstanceIDForPathAndLocalID(path, GameObjectPathID(1))));
    ASSERT_NE(ownGameObject, nullptr);
    const InstanceID fatherID = father->GetInstanceID();

    // Node 0's game object does not list the child, so the claim is refused
    // as the file is loaded: the child is nobody's component and leaves the
    // hierarchy (entering its game object would have come back to node 0
    // without end). Its own game object gets a Transform of its own.
    EXPECT_TRUE(capture.Contains("Component Transform names the game object \"N0\", which does not list it! "
                                 "Detaching it!"))
        << capture.Text();
    EXPECT_EQ(child->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(father->GetChildrenCount(), 0);
    ASSERT_NE(ownGameObject->GetTransformPtr(), nullptr);
    EXPECT_NE(ownGameObject->GetTransformPtr(), child);

    DestroyObjectImmediately(&father->GetGameObject());
    EXPECT_EQ(FindObjectInRegistry(fatherID), nullptr);
    EXPECT_EQ(FindObjectInRegistry(child->GetInstanceID()), child);
    DeleteObjectInstance(child);
    DestroyObjectImmediately(ownGameObject);
}

// ---- Damaged component lists ----

// A game object "Owner" whose component list the cases give, with its
// Transform (father of the Transform of a game object "Child") and two
// MeshFilters that name it as their game object.
constexpr int32_t kOwner = 1;
constexpr int32_t kOwnerTransform = 2;
constexpr int32_t kChild = 3;
constexpr int32_t kChildTransform = 4;
constexpr int32_t kFilter = 5;
constexpr int32_t kSecondFilter = 6;
// A flipped bit: a class no engine class has, a path ID the file does not hold.
constexpr int32_t kUnknownClass = ClassIDs::MeshFilter | 0x1000;
constexpr int32_t kMissingFilter = kSecondFilter | 0x100000;

std::vector<Testing::FixtureObject> ComponentListFixture(const std::vector<Testing::ComponentEntry>& listed,
                                                         int32_t transformOwner)
{
    return {
        {kOwner, static_cast<int16_t>(ClassIDs::GameObject), GameObjectBytes("Owner", listed)},
        {kOwnerTransform, static_cast<int16_t>(ClassIDs::Transform),
         TransformBytes(transformOwner, Quaternionf::identity, Vector3f::zero, Vector3f::one, {kChildTransform})},
        {kChild, static_cast<int16_t>(ClassIDs::GameObject), GameObjectBytes("Child", kChildTransform)},
        {kChildTransform, static_cast<int16_t>(ClassIDs::Transform),
         TransformBytes(kChild, Quaternionf::identity, Vector3f::zero, Vector3f::one, {}, kOwnerTransform)},
        {kFilter, static_cast<int16_t>(ClassIDs::MeshFilter), Testing::MeshFilterBytes(kOwner)},
        {kSecondFilter, static_cast<int16_t>(ClassIDs::MeshFilter), Testing::MeshFilterBytes(kOwner)},
    };
}

struct ComponentListCase {
    const char* name;
    std::vector<Testing::ComponentEntry> listed;
    // The game object the owner's stored Transform names (0: none).
    int32_t transformOwner;
    // Every report of the load, each once (in any order).
    std::vector<std::string> reports;
    // The owner's component classes afterwards, in order.
    std::vector<ClassID> kept;
    // The owner keeps its stored Transform, with the child's below it.
    bool keepsItsTransform;
};

const char* const kNamesAGameObject =
    "Component Transform of the game object names a GameObject, which is not a component! Removing it!";
const char* const kTransformAdded = "Transform component could not be found on game object. Adding one!";
const char* const kTransformDetached =
    "Component Transform names the game object \"Owner\", which does not list it! Detaching it!";
const char* const kFilterDetached =
    "Component MeshFilter names the game object \"Owner\", which does not list it! Detaching it!";
const char* const kTransformLeaves = "has no game object; it leaves the hierarchy and its children become roots";

const ComponentListCase kComponentListCases[] = {
    {"sound", {{ClassIDs::Transform, kOwnerTransform}, {ClassIDs::MeshFilter, kFilter},
               {ClassIDs::MeshFilter, kSecondFilter}}, kOwner,
     {}, {ClassIDs::Transform, ClassIDs::MeshFilter, ClassIDs::MeshFilter}, true},
    {"the Transform entry names the child's game object",
     {{ClassIDs::Transform, kChild}, {ClassIDs::MeshFilter, kFilter}, {ClassIDs::MeshFilter, kSecondFilter}}, kOwner,
     {kNamesAGameObject, kTransformAdded, kTransformDetached, kTransformLeaves},
     {ClassIDs::MeshFilter, ClassIDs::MeshFilter, ClassIDs::Transform}, false},
    {"the Transform entry names the child's Transform",
     {{ClassIDs::Transform, kChildTransform}, {ClassIDs::MeshFilter, kFilter}, {ClassIDs::MeshFilter, kSecondFilter}},
     kOwner,
     {"Failed to load component (Transform)! Removing it!", kTransformAdded, kTransformDetached, kTransformLeaves},
     {ClassIDs::MeshFilter, ClassIDs::MeshFilter, ClassIDs::Transform}, false},
    {"an entry names the game object itself",
     {{ClassIDs::Transform, kOwnerTransform}, {ClassIDs::MeshFilter, kOwner}, {ClassIDs::MeshFilter, kSecondFilter}},
     kOwner,
     {"Component MeshFilter of the game object names a GameObject, which is not a component! Removing it!",
      kFilterDetached},
     {ClassIDs::Transform, ClassIDs::MeshFilter}, true},
    {"an entry's class ID out of range",
     {{ClassIDs::Transform, kOwnerTransform}, {kUnknownClass, kFilter}, {ClassIDs::MeshFilter, kSecondFilter}}, kOwner,
     {"Component MeshFilter is listed as unknown class 4129 on the game object! Using its own class!"},
     {ClassIDs::Transform, ClassIDs::MeshFilter, ClassIDs::MeshFilter}, true},
    {"an entry's path ID out of range",
     {{ClassIDs::Transform, kOwnerTransform}, {ClassIDs::MeshFilter, kFilter}, {ClassIDs::MeshFilter, kMissingFilter}},
     kOwner,
     {"Component MeshFilter could not be loaded when loading game object. Cleaning up!", kFilterDetached},
     {ClassIDs::Transform, ClassIDs::MeshFilter}, true},
    {"the three at once",
     {{ClassIDs::Transform, kChild}, {kUnknownClass, kFilter}, {ClassIDs::MeshFilter, kMissingFilter}}, kOwner,
     {"Component MeshFilter could not be loaded when loading game object. Cleaning up!", kNamesAGameObject,
      "Component MeshFilter is listed as unknown class 4129 on the game object! Using its own class!",
      kTransformAdded, kTransformDetached, kTransformLeaves, kFilterDetached},
     {ClassIDs::MeshFilter, ClassIDs::Transform}, false},
    {"the Transform names no game object",
     {{ClassIDs::Transform, kOwnerTransform}, {ClassIDs::MeshFilter, kFilter}, {ClassIDs::MeshFilter, kSecondFilter}}, 0,
     {"Failed to load component (Transform)! Removing it!", kTransformAdded,
      "the father of Transform \"Child\" (instance ID "},
     {ClassIDs::MeshFilter, ClassIDs::MeshFilter, ClassIDs::Transform}, false},
};

// A component list whose entry names an object of another class, or a
// component its game object does not hold, is refused entry by entry, each
// with one report; a component that names a game object not listing it is
// detached from it, and a Transform no game object holds leaves the
// hierarchy. Afterwards every component belongs to the game object that
// lists it, and destroying the game objects reaches nothing destroyed.
TEST_F(CorruptHierarchyTests, EachDamagedComponentEntryIsRefusedWithOneReport)
{
    for (const ComponentListCase& test : kComponentListCases) {
        SCOPED_TRACE(test.name);
        const std::string path = WriteFixture(ComponentListFixture(test.listed, test.transformOwner));
        const auto loadedObject = [&](int32_t pathID) {
            return FindObjectInRegistry(m_Manager.InstanceIDForPathAndLocalID(path, pathID));
        };

        Testing::ConsoleCapture capture;
        ASSERT_EQ(LoadAll(path).size(), 6u);
        for (const std::string& report : test.reports)
            EXPECT_EQ(CountReports(capture, report), 1) << report << "\n" << capture.Text();
        EXPECT_EQ(capture.Reports().size(), test.reports.size()) << capture.Text();

        GameObject* const owner = DynamicObjectCast<GameObject>(loadedObject(kOwner));
        GameObject* const child = DynamicObjectCast<GameObject>(loadedObject(kChild));
        Transform* const stored = DynamicObjectCast<Transform>(loadedObject(kOwnerTransform));
        Transform* const childTransform = DynamicObjectCast<Transform>(loadedObject(kChildTransform));
        ASSERT_TRUE(owner != nullptr && child != nullptr && stored != nullptr && childTransform != nullptr);
        std::vector<ClassID> kept;
        for (int i = 0; i < owner->GetComponentCount(); ++i) {
            kept.push_back(owner->GetComponentClassIDAtIndex(i));
            EXPECT_EQ(owner->GetComponentAtIndex(i).GetClassID(), kept.back());
            EXPECT_EQ(owner->GetComponentAtIndex(i).GetGameObjectPtr(), owner);
        }
        EXPECT_EQ(kept, test.kept);
        // Every component of the file is listed by the game object it names,
        // or names none.
        for (const int32_t pathID : {kOwnerTransform, kChildTransform, kFilter, kSecondFilter}) {
            SCOPED_TRACE(pathID);
            Component* const component = DynamicObjectCast<Component>(loadedObject(pathID));
            ASSERT_NE(component, nullptr);
            GameObject* const gameObject = component->GetGameObjectPtr();
            EXPECT_TRUE(gameObject == nullptr || gameObject->GetComponentIndex(component) != -1);
        }
        EXPECT_EQ(child->GetTransformPtr(), childTransform);
        if (test.keepsItsTransform) {
            EXPECT_EQ(owner->GetTransformPtr(), stored);
            EXPECT_EQ(childTransform->GetParent(), stored);
        } else {
            EXPECT_NE(owner->GetTransformPtr(), stored);
            EXPECT_EQ(stored->GetGameObjectPtr(), nullptr);
            EXPECT_EQ(stored->GetParent(), nullptr);
            EXPECT_EQ(stored->GetChildrenCount(), 0);
            EXPECT_EQ(childTransform->GetParent(), nullptr);
        }

        // The owner goes first: what it leaves behind does not point at it.
        const InstanceID childID = child->GetInstanceID();
        DestroyObjectImmediately(owner);
        if (!test.keepsItsTransform) {
            ASSERT_EQ(FindObjectInRegistry(childID), child);
            EXPECT_EQ(childTransform->GetParent(), nullptr);
            childTransform->SendTransformChanged(kPositionChanged);
            DestroyObjectImmediately(child);
        }
        EXPECT_EQ(FindObjectInRegistry(childID), nullptr);
        DeleteLoaded(path);
    }
}

// Inputs the file fuzzer found. A Transform among its own children sent the
// cache invalidation of its activation into endless recursion; a child entry
// naming the script host's manager activated it in a process without the
// script runtime, which aborted; a level whose camera object lists a GUIText
// as its Transform handed the GUIText, as the Transform, to the audio
// listener loaded while that list was checked (the sanitizers stopped there).
TEST_F(CorruptHierarchyTests, FuzzerFoundInputsLoadWithAReport)
{
    const struct {
        const char* seed;
        const char* report;
    } seeds[] = {
        {"transform-own-child-a", kListsItself},
        {"transform-own-child-b", kListsItself},
        {"transform-child-mono-manager", "Script assemblies cannot be loaded: the script runtime is not running"},
        {"level-mislabelled-transform", "Component GUIText is listed as Transform on the game object"},
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.seed);
        Testing::ConsoleCapture capture;
        const std::string path = std::string(VELTO_FUZZ_CORPUS_DIR) + "/" + seed.seed;
        const std::vector<Object*> loaded = LoadAll(path);
        EXPECT_EQ(CountReports(capture, seed.report), 1) << capture.Text();
        for (Object* const object : loaded) {
            if (Transform* const transform = DynamicObjectCast<Transform>(object)) {
                (void)transform->GetTransformDepth();
                transform->InvalidateTransformCacheRecursive();
            }
        }
        DeleteLoaded(path);
    }
}

} // namespace
} // namespace Velto
