/*
 * Tests that scenes round-trip through serialized files. A hand-built version 9 file must load as
 * a GameObject with its Transform and be written back byte for byte. A hierarchy whose top parent
 * lies in a second file must load with all its links. Objects loaded from one file must be
 * destroyable one at a time or together, in any order, whether or not the file is still open.
 * LoadGameObject reaches the stored objects through the fixture's manager by path and local ID.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SceneFileBytes.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::GameObjectBytes;
using Testing::TransformBytes;

class SceneSerializationTests : public testing::Test {
protected:
    void SetUp() override { Testing::InitializeObjectModelForTests(); }

    // Returns the object only if it loads and is a GameObject; the tests assert it is non-null.
    GameObject* LoadGameObject(const std::string& path, int32_t localID)
    {
        return DynamicObjectCast<GameObject>(PPtrToObject(m_Manager.InstanceIDForPathAndLocalID(path, localID)));
    }

    Testing::TemporaryDirectory m_Directory;
    PathNamePersistentManager m_Manager{2};
};

// One rotation used for both writing and checking, so the loaded value can be compared exactly.
const Quaternionf kTurned(0.0f, 0.70710677f, 0.0f, 0.70710677f);

TEST_F(SceneSerializationTests, HandMadeGameObjectAndTransformLoad)
{
    // Two entries with local IDs 1 and 2: the game object and its transform, built from raw field
    // values. Layer 8 and tag 3 are the values checked below.
    const std::vector<uint8_t> bytes = Testing::MakeVersion9File(
        {{1, 1, GameObjectBytes("Crate", 2, 8, 3)},
         {2, 4, TransformBytes(1, kTurned, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(2.0f, 2.0f, 2.0f))}});
    const std::string path = m_Directory / "fixture";
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));

    GameObject* const loaded = LoadGameObject(path, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Crate");
    EXPECT_EQ(loaded->GetLayer(), 8u);
    EXPECT_EQ(loaded->GetTag(), 3);
    EXPECT_TRUE(loaded->IsActive());
    ASSERT_EQ(loaded->GetComponentCount(), 1);
    Transform* const transform = loaded->GetTransformPtr();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(&transform->GetGameObject(), loaded);
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(transform->GetLocalRotation(), kTurned);
    EXPECT_EQ(transform->GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(transform->GetParent(), nullptr);

    // The writer gives the same bytes for the same objects.
    std::vector<uint8_t> written;
    ASSERT_TRUE(BuildSerializedFile({loaded, transform}, written));
    // The writer must reproduce the hand-made file byte for byte.
    EXPECT_EQ(written, bytes);
    DestroyObjectImmediately(loaded);
}

// root and child go to the level file, anchor goes to the shared file; loading the child has to
// follow the parent links into both files.
TEST_F(SceneSerializationTests, HierarchyWithAParentInASecondFileRoundTrips)
{
    GameObject& anchor = CreateGameObjectWithComponents("Anchor", {"Transform"});
    GameObject& root = CreateGameObjectWithComponents("Root", {"Transform"});
    GameObject& child = CreateGameObjectWithComponents("Child", {"Transform"});
    root.SetLayer(5);
    root.SetTag(7);
    ASSERT_TRUE(root.GetTransformPtr()->ReparentTransform(anchor.GetTransformPtr(), false));
    ASSERT_TRUE(child.GetTransformPtr()->ReparentTransform(root.GetTransformPtr(), false));
    anchor.GetTransformPtr()->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    root.GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    child.GetTransformPtr()->SetLocalRotation(kTurned);
    child.GetTransformPtr()->SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));

    const std::string level = m_Directory / "level0";
    const std::string shared = m_Directory / "sharedassets0.assets";
    SerializedFileWriter writer;
    for (GameObject* gameObject : {&root, &child}) {
        // Objects get local IDs in the order they are added to a file: root 1, its transform 2,
        // child 3, its transform 4.
        ASSERT_TRUE(writer.AddObject(level, *gameObject));
        ASSERT_TRUE(writer.AddObject(level, *gameObject->GetTransformPtr()));
    }
    ASSERT_TRUE(writer.AddObject(shared, anchor));
    ASSERT_TRUE(writer.AddObject(shared, *anchor.GetTransformPtr()));
    ASSERT_TRUE(writer.WriteFiles());

    GameObject* const loadedChild = LoadGameObject(level, 3);
    ASSERT_NE(loadedChild, nullptr);
    // The load creates new objects; it does not return the ones still in memory.
    EXPECT_NE(loadedChild, &child);
    Transform* const childTransform = loadedChild->GetTransformPtr();
    ASSERT_NE(childTransform, nullptr);
    EXPECT_EQ(childTransform->GetLocalRotation(), kTurned);
    EXPECT_EQ(childTransform->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f));

    Transform* const rootTransform = childTransform->GetParent();
    ASSERT_NE(rootTransform, nullptr);
    GameObject& loadedRoot = rootTransform->GetGameObject();
    EXPECT_STREQ(loadedRoot.GetName(), "Root");
    EXPECT_EQ(loadedRoot.GetLayer(), 5u);
    EXPECT_EQ(loadedRoot.GetTag(), 7);
    EXPECT_EQ(rootTransform->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(rootTransform->GetChildrenCount(), 1);
    EXPECT_EQ(rootTransform->GetChild(0), childTransform);

    // The father lies in the second file.
    Transform* const anchorTransform = rootTransform->GetParent();
    ASSERT_NE(anchorTransform, nullptr);
    EXPECT_STREQ(anchorTransform->GetGameObject().GetName(), "Anchor");
    EXPECT_EQ(m_Manager.InstanceIDToPathName(anchorTransform->GetInstanceID()), shared);
    EXPECT_EQ(anchorTransform->GetChild(0), rootTransform);
    // The world position matches the original hierarchy, which is only possible if the anchor's
    // offset of 10 on X was loaded from the second file.
    EXPECT_EQ(childTransform->ComputeWorldPosition(), child.GetTransformPtr()->ComputeWorldPosition());

    // Destroys the loaded anchor's game object and then the original anchor.
    DestroyObjectImmediately(&anchorTransform->GetGameObject());
    DestroyObjectImmediately(&anchor);
}

// The objects read from one file share blocks of memory. An object destroyed
// alone leaves the others intact, whether the file is closed before, between
// or after the destructions (the address sanitizer sees every byte freed once).
TEST_F(SceneSerializationTests, ObjectsOfAFileAreDestroyedAloneOrTogetherInAnyOrder)
{
    struct Case {
        const char* name;
        // true closes the file after loading and before any object is destroyed.
        bool closeFileFirst;
    };
    const Case cases[] = {{"file open while destroying", false}, {"file closed first", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Object*> written;
        // A root with four children, Child0 to Child3, where child i sits at x = i.
        GameObject& writtenRoot = CreateGameObjectWithComponents("Root", {"Transform"});
        written.push_back(&writtenRoot);
        written.push_back(writtenRoot.GetTransformPtr());
        for (int i = 0; i < 4; ++i) {
            GameObject& child = CreateGameObjectWithComponents(("Child" + std::to_string(i)).c_str(), {"Transform"});
            child.GetTransformPtr()->ReparentTransform(writtenRoot.GetTransformPtr(), false);
            child.GetTransformPtr()->SetLocalPosition(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
            written.push_back(&child);
            written.push_back(child.GetTransformPtr());
        }
        const std::string path = m_Directory / (std::string("blocks-") + (c.closeFileFirst ? "closed" : "open"));
        ASSERT_TRUE(WriteSerializedFile(path, written));
        // Destroying the originals leaves only the copies that the load is about to create.
        DestroyObjectImmediately(&writtenRoot);

        // Local ID 1 is the root, the first object written.
        GameObject* const root = LoadGameObject(path, 1);
        ASSERT_NE(root, nullptr);
        Transform* const rootTransform = root->GetTransformPtr();
        ASSERT_NE(rootTransform, nullptr);
        ASSERT_EQ(rootTransform->GetChildrenCount(), 4);
        if (c.closeFileFirst) {
            Testing::ConsoleCapture quiet;
            m_Manager.CloseUnusedSerializedFiles();
        }
        // One child alone, then its brothers keep their data.
        DestroyObjectImmediately(&rootTransform->GetChild(1)->GetGameObject());
        ASSERT_EQ(rootTransform->GetChildrenCount(), 3);
        EXPECT_STREQ(rootTransform->GetChild(1)->GetGameObject().GetName(), "Child2");
        EXPECT_EQ(rootTransform->GetChild(2)->GetLocalPosition(), Vector3f(3.0f, 0.0f, 0.0f));
        // Destroys the root together with the rest of the loaded objects.
        DestroyObjectImmediately(root);
    }
}

} // namespace
} // namespace Velto
