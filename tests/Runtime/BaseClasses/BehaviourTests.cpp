#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Support/SceneTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Velto {
namespace {

using testing::ElementsAre;
using Testing::SceneEvents;
using Testing::ScopedGameObject;
using Testing::TestBehaviour;

class BehaviourTests : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        CreateBehaviourManagers();
        SceneEvents().clear();
    }

    // A labelled behaviour at an execution order, attached to the game object.
    static TestBehaviour& Attach(GameObject& gameObject, const char* label, int32_t executionOrder = 0)
    {
        TestBehaviour& behaviour = *CreateObjectOfClass<TestBehaviour>();
        behaviour.label = label;
        behaviour.executionOrder = executionOrder;
        gameObject.AddComponentInternal(&behaviour);
        return behaviour;
    }

    // The Update and LateUpdate phases of one player-loop pass.
    static void RunPass()
    {
        GetBehaviourManager().UpdateAll();
        GetLateBehaviourManager().UpdateAll();
    }
};

TEST_F(BehaviourTests, RegisteredOnlyWhileEnabledOnAnActiveGameObject)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& behaviour = Attach(*gameObject, "b");
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 1u);

    behaviour.SetEnabled(false);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 0u);

    gameObject->Deactivate(kSetInactive);
    behaviour.SetEnabled(true);   // inactive game object: only the flag changes
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsAddedToManager());

    gameObject->Activate();
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(GetLateBehaviourManager().GetBehaviourCount(), 1u);
    behaviour.SetEnabled(true);   // unchanged: nothing happens
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 1u);

    gameObject->Deactivate(kSetInactive);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_EQ(GetFixedBehaviourManager().GetBehaviourCount(), 0u);
}

TEST_F(BehaviourTests, UpdatesRunByExecutionOrderThenRegistrationOrder)
{
    ScopedGameObject gameObject("Host");
    Attach(*gameObject, "zero a", 0);
    Attach(*gameObject, "late order", 5);
    Attach(*gameObject, "early", -1);
    Attach(*gameObject, "zero b", 0);
    GetBehaviourManager().UpdateAll();
    GetFixedBehaviourManager().UpdateAll();
    EXPECT_THAT(SceneEvents(), ElementsAre("early: update", "zero a: update", "zero b: update", "late order: update",
                                           "early: fixed update", "zero a: fixed update", "zero b: fixed update",
                                           "late order: fixed update"));

    // The order is kept from pass to pass.
    SceneEvents().clear();
    GetBehaviourManager().UpdateAll();
    EXPECT_THAT(SceneEvents(),
                ElementsAre("early: update", "zero a: update", "zero b: update", "late order: update"));
}

TEST_F(BehaviourTests, EnabledDuringUpdateGetsLateUpdateNowAndUpdateNextPass)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& sleeper = Attach(*gameObject, "sleeper");
    sleeper.SetEnabled(false);
    TestBehaviour& waker = Attach(*gameObject, "waker");
    waker.onUpdate = [&sleeper](TestBehaviour& self) {
        sleeper.SetEnabled(true);
        self.onUpdate = nullptr;
    };
    RunPass();
    EXPECT_THAT(SceneEvents(), ElementsAre("waker: update", "waker: late update", "sleeper: late update"));

    SceneEvents().clear();
    RunPass();
    EXPECT_THAT(SceneEvents(), ElementsAre("waker: update", "sleeper: update", "waker: late update",
                                           "sleeper: late update"));
}

TEST_F(BehaviourTests, DisablingItselfDuringUpdateStopsItsCalls)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& quitter = Attach(*gameObject, "quitter");
    Attach(*gameObject, "after");
    quitter.onUpdate = [](TestBehaviour& self) { self.SetEnabled(false); };
    RunPass();
    EXPECT_THAT(SceneEvents(), ElementsAre("quitter: update", "after: update", "after: late update"));
}

TEST_F(BehaviourTests, DestructionDuringTheWalkDoesNotBreakIt)
{
    ScopedGameObject first("First");
    ScopedGameObject second("Second");
    ScopedGameObject third("Third");
    TestBehaviour& killer = Attach(*first, "killer");
    Attach(*second, "victim");
    Attach(*third, "survivor");
    killer.onUpdate = [&](TestBehaviour& self) {
        self.onUpdate = nullptr;
        DestroyObjectImmediately(second.Get());   // not reached yet: never called
        second.Release();
        DestroyObjectImmediately(first.Get());    // the running behaviour itself
        first.Release();
    };
    RunPass();
    EXPECT_THAT(SceneEvents(), ElementsAre("killer: update", "survivor: update", "survivor: late update"));

    SceneEvents().clear();
    RunPass();
    EXPECT_THAT(SceneEvents(), ElementsAre("survivor: update", "survivor: late update"));
}

TEST_F(BehaviourTests, RemovedBehaviourComponentLeavesTheLists)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& first = Attach(*gameObject, "first");
    TestBehaviour& second = Attach(*gameObject, "second");
    first.onUpdate = [&second](TestBehaviour& self) {
        self.onUpdate = nullptr;
        DestroyObjectImmediately(&second);
    };
    RunPass();
    EXPECT_THAT(SceneEvents(), ElementsAre("first: update", "first: late update"));
    EXPECT_EQ(gameObject->GetComponentCount(), 2);   // Transform and first
}

TEST_F(BehaviourTests, AManagerWithoutEntriesCallsNothing)
{
    GetUpdateManager().UpdateAll();
    GetBehaviourManager().UpdateAll();
    EXPECT_TRUE(SceneEvents().empty());
    EXPECT_EQ(GetUpdateManager().GetBehaviourCount(), 0u);
}

TEST_F(BehaviourTests, DestroyingTheManagersCutsRegisteredBehavioursLoose)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& behaviour = Attach(*gameObject, "b");
    DestroyBehaviourManagers();
    CreateBehaviourManagers();
    RunPass();
    EXPECT_TRUE(SceneEvents().empty());
    behaviour.SetEnabled(false);   // leaving lists that are gone is harmless
    behaviour.SetEnabled(true);
    RunPass();
    EXPECT_THAT(SceneEvents(), ElementsAre("b: update", "b: late update"));
}

TEST_F(BehaviourTests, EnabledFlagIsSerializedAsOneByte)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& behaviour = Attach(*gameObject, "b");
    TypeTreeNode root;
    GenerateTypeTree(behaviour, root);
    const TypeTreeNode* const enabled = FindTypeTreeNodeByPath(root, "m_Enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->typeName, "UInt8");
    EXPECT_EQ(enabled->byteSize, 1);
    EXPECT_EQ(enabled->metaFlags & 0x101u, 0x101u);

    behaviour.SetEnabled(false);
    const std::vector<uint8_t> fields = Testing::WriteObjectFields(behaviour);
    ASSERT_EQ(fields.size(), 12u);   // game object reference, flag, alignment
    EXPECT_EQ(fields[8], 0);
}

} // namespace
} // namespace Velto
