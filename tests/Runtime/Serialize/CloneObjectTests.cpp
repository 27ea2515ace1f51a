/*
 * Tests object cloning on a small hierarchy: a root with a Transform and a TestLinkComponent, and
 * one child placed one unit up. InstantiateObject clones the whole hierarchy of a component or
 * game object. It renames the clone root with "(Clone)", places it at the given pose, remaps
 * references inside the hierarchy, and activates the clones. CloneObject alone fills an instance
 * ID map without renaming, and AwakeClonedObjects then activates what the map holds. The fixture
 * records every clone it must destroy, and TearDown removes those before the originals.
 */
#include "Runtime/Serialize/CloneObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

namespace Velto {
namespace Testing {

// A component that refers to an asset and to a game object of its hierarchy.
class TestLinkComponent : public Component {
    // Registers the test component under class ID 194, so CreateGameObjectWithComponents can
    // create it by name.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestLinkComponent, Component, 194)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    PPtr<TextAsset> m_Asset;
    PPtr<GameObject> m_Target;
    int32_t m_Value = 0;
    // Left out of Transfer, so these count only the activations of this very instance.
    int activations = 0;
    int lastLoadMode = -1;

    void ActivateAfterLoad(int loadMode) override
    {
        // Base activation runs first; the counters then record the load mode that the clone path
        // passes.
        Super::ActivateAfterLoad(loadMode);
        ++activations;
        lastLoadMode = loadMode;
    }
};

VELTO_IMPLEMENT_OBJECT_CLASS(TestLinkComponent, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TestLinkComponent)

template<class TransferFunction>
void TestLinkComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Asset, "m_Asset");
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Value, "m_Value");
}

namespace {
// Built at static initialization to hand the class declaration to the test object model.
const TestClassDeclaration kDeclaration(&TestLinkComponent::DeclareClass);
} // namespace

} // namespace Testing

namespace {

using Testing::ScopedObject;
using Testing::TestLinkComponent;

// Readies the object model before the fixture's members create objects.
struct ObjectModelReady {
    // As a base class, this constructor runs before any member initializer, so the object model
    // exists when m_Asset creates its TextAsset.
    ObjectModelReady() { Testing::InitializeObjectModelForTests(); }
};

class CloneObjectTests : public testing::Test, private ObjectModelReady {
protected:
    void SetUp() override
    {
        m_Root = &CreateGameObjectWithComponents("Root", {"Transform", "TestLinkComponent"});
        m_Child = &CreateGameObjectWithComponents("Child", {"Transform"});
        m_Child->GetTransformPtr()->ReparentTransform(m_Root->GetTransformPtr(), false);
        m_Child->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
        m_Link = m_Root->QueryComponent<TestLinkComponent>();
        // The asset lies outside the hierarchy and the target inside it, so a clone shows which
        // references get remapped.
        m_Link->m_Asset = m_Asset.Get();
        m_Link->m_Target = m_Child;
        m_Link->m_Value = 42;
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Destroy)
            DestroyObjectImmediately(gameObject);
        // Destroying the root also takes its child, so the child is not destroyed on its own.
        DestroyObjectImmediately(m_Root);
    }

    ScopedObject<TextAsset> m_Asset = ScopedObject<TextAsset>::Create();
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    TestLinkComponent* m_Link = nullptr;
    std::vector<GameObject*> m_Destroy;
};

TEST_F(CloneObjectTests, ComponentClonesItsWholeHierarchy)
{
    // The quaternion (0, 0, sin 45°, cos 45°) is a quarter turn about z. The child's local (0, 1,
    // 0) becomes (−1, 0, 0), and with the root at (5, 0, 0) it lands at (4, 0, 0).
    const Quaternionf rotation(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    Object* const result = InstantiateObject(*m_Link, Vector3f(5.0f, 0.0f, 0.0f), rotation);
    TestLinkComponent* const clone = DynamicObjectCast<TestLinkComponent>(result);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, m_Link);
    EXPECT_LT(clone->GetInstanceID(), 0) << "clones are runtime objects";
    EXPECT_EQ(clone->m_Value, 42);

    // The clone's game object is a clone of the root, with a cloned child.
    GameObject& cloneRoot = clone->GetGameObject();
    // The clone root owns the cloned child, so destroying it in TearDown frees both.
    m_Destroy.push_back(&cloneRoot);
    EXPECT_NE(&cloneRoot, m_Root);
    EXPECT_STREQ(cloneRoot.GetName(), "Root(Clone)") << "a component's name is its game object's";
    Transform* const cloneRootTransform = cloneRoot.GetTransformPtr();
    ASSERT_NE(cloneRootTransform, nullptr);
    EXPECT_EQ(cloneRootTransform->GetParent(), nullptr);
    ASSERT_EQ(cloneRootTransform->GetChildrenCount(), 1);
    Transform* const cloneChildTransform = cloneRootTransform->GetChild(0);
    ASSERT_NE(cloneChildTransform, nullptr);
    EXPECT_NE(cloneChildTransform, m_Child->GetTransformPtr());
    EXPECT_EQ(cloneChildTransform->GetParent(), cloneRootTransform);
    EXPECT_STREQ(cloneChildTransform->GetGameObject().GetName(), "Child");

    // Internal references move to the clones; the asset stays shared.
    EXPECT_EQ(clone->m_Target.GetInstanceID(), cloneChildTransform->GetGameObject().GetInstanceID());
    EXPECT_EQ(clone->m_Asset.GetInstanceID(), m_Asset->GetInstanceID());
    // The originals are untouched.
    EXPECT_EQ(m_Link->m_Target.GetInstanceID(), m_Child->GetInstanceID());
    EXPECT_EQ(m_Root->GetTransformPtr()->GetChildrenCount(), 1);

    // The clone root is placed; its child keeps its local offset.
    const Vector3f rootPosition = cloneRootTransform->ComputeWorldPosition();
    EXPECT_NEAR(rootPosition.x, 5.0f, 1e-5f);
    const Vector3f childPosition = cloneChildTransform->ComputeWorldPosition();
    EXPECT_NEAR(childPosition.x, 4.0f, 1e-5f) << "rotated a quarter turn about z";
    EXPECT_NEAR(childPosition.y, 0.0f, 1e-5f);
    // Exactly one activation, with the instantiate mode, shows that the clone was activated once
    // by InstantiateObject.
    EXPECT_EQ(clone->activations, 1);
    EXPECT_EQ(clone->lastLoadMode, kActivateInstantiated);
}

TEST_F(CloneObjectTests, ClonedGameObjectIsActiveWithoutHideFlags)
{
    // The original is made inactive and flagged, to show that the clone resets both rather than
    // copying them.
    m_Root->Deactivate(kSetInactive);
    m_Root->SetHideFlags(2);
    m_Link->SetHideFlags(1);
    Object* const result = InstantiateObject(*m_Root, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity);
    GameObject* const clone = DynamicObjectCast<GameObject>(result);
    ASSERT_NE(clone, nullptr);
    m_Destroy.push_back(clone);
    EXPECT_FALSE(m_Root->IsActive());
    EXPECT_TRUE(clone->IsActive());
    EXPECT_EQ(clone->GetHideFlags(), 0);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    TestLinkComponent* const linkClone = clone->QueryComponent<TestLinkComponent>();
    ASSERT_NE(linkClone, nullptr);
    EXPECT_EQ(linkClone->GetHideFlags(), 0);
    ASSERT_EQ(clone->GetTransformPtr()->GetChildrenCount(), 1);
    // The target reference also moves to the clone when the game object itself is the source.
    EXPECT_EQ(linkClone->m_Target.GetInstanceID(),
              clone->GetTransformPtr()->GetChild(0)->GetGameObject().GetInstanceID());
}

TEST_F(CloneObjectTests, ChildClonedAloneLosesItsFather)
{
    m_Child->SetName("Child");
    InstanceIDVectorMap cloneMap;
    // Only the child is cloned; its father is not in the map, so the clone's father link has
    // nothing to point to and is cleared.
    Object* const result = CloneObject(*m_Child, cloneMap);
    GameObject* const clone = DynamicObjectCast<GameObject>(result);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(cloneMap.size(), 2u) << "the child and its transform";
    // The map must stay sorted by its keys for lookups in it.
    EXPECT_TRUE(std::is_sorted(cloneMap.begin(), cloneMap.end()));
    EXPECT_EQ(clone->GetTransformPtr()->GetParent(), nullptr) << "the unmapped father is cleared";
    EXPECT_STREQ(clone->GetName(), "Child") << "CloneObject alone does not rename";
    // CloneObject leaves the clones unactivated; this call activates them.
    AwakeClonedObjects(cloneMap);
    EXPECT_TRUE(clone->IsActive());
    m_Destroy.push_back(clone);
}

TEST_F(CloneObjectTests, PlainAssetClonesAlone)
{
    m_Asset->SetName("notes");
    m_Asset->SetScript("text", false);
    Object* const result = InstantiateObject(*m_Asset.Get(), Vector3f(1.0f, 1.0f, 1.0f), Quaternionf::identity);
    // The asset clone has no game object, so the ScopedObject deletes it at the end of the test.
    ScopedObject<TextAsset> clone(DynamicObjectCast<TextAsset>(result));
    ASSERT_NE(clone.Get(), nullptr);
    EXPECT_NE(clone.Get(), m_Asset.Get());
    EXPECT_STREQ(clone->GetName(), "notes(Clone)");
    EXPECT_EQ(clone->GetScript(), "text");
}

} // namespace
} // namespace Velto
