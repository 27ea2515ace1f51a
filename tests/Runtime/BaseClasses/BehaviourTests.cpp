/*
 * Tests how behaviours register with the Update, LateUpdate and FixedUpdate managers, and how
 * those managers walk them. Tests attach labelled TestBehaviour components to scoped game objects,
 * and each callback a behaviour receives is appended to the shared SceneEvents list, which the
 * tests compare after a walk. Before each test, SetUp initializes the object model, creates the
 * managers and clears the events. The cases cover the rules for enabling and activation, and
 * ordering by execution order and then by registration. They also cover changes made from inside a
 * walk, destruction during a walk, and the direct-call shortcuts that the managers keep in their
 * arrays and later invalidate.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Support/SceneTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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
        // label and executionOrder are set before AddComponentInternal, the call after which the
        // first test already sees the behaviour registered.
        TestBehaviour& behaviour = *CreateObjectOfClass<TestBehaviour>();
        behaviour.label = label;
        behaviour.executionOrder = executionOrder;
        gameObject.AddComponentInternal(&behaviour);
        return behaviour;
    }

    // The Update and LateUpdate phases of one player-loop pass.
    static void RunPass()
    {
        // Update comes before LateUpdate, as every expected event list assumes. FixedUpdate is not
        // part of a pass.
        GetBehaviourManager().UpdateAll();
        GetLateBehaviourManager().UpdateAll();
    }
};

TEST_F(BehaviourTests, RegisteredOnlyWhileEnabledOnAnActiveGameObject)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& behaviour = Attach(*gameObject, "b");
    // A new behaviour is enabled, and because its game object is active it is registered at once.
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

    // Activation registers the enabled behaviour with both the Update and the LateUpdate managers.
    gameObject->Activate();
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(GetLateBehaviourManager().GetBehaviourCount(), 1u);
    behaviour.SetEnabled(true);   // unchanged: nothing happens
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 1u);

    gameObject->Deactivate(kSetInactive);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    // Deactivation also takes it out of the FixedUpdate list, which is then empty.
    EXPECT_EQ(GetFixedBehaviourManager().GetBehaviourCount(), 0u);
}

TEST_F(BehaviourTests, UpdatesRunByExecutionOrderThenRegistrationOrder)
{
    ScopedGameObject gameObject("Host");
    // The behaviours are attached out of execution order. The expected list sorts them by order
    // (-1, 0, 0, 5) and keeps "zero a" before "zero b" by attach order, in both the Update and the
    // FixedUpdate walk.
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
    // The hook enables sleeper and then clears itself, so only the first pass changes any
    // registration.
    waker.onUpdate = [&sleeper](TestBehaviour& self) {
        sleeper.SetEnabled(true);
        self.onUpdate = nullptr;
    };
    RunPass();
    // sleeper joined during the Update walk. It misses that walk, but the LateUpdate walk of the
    // same pass already calls it.
    EXPECT_THAT(SceneEvents(), ElementsAre("waker: update", "waker: late update", "sleeper: late update"));

    SceneEvents().clear();
    RunPass();
    // From the next pass on it runs in both phases, after waker because it registered later.
    EXPECT_THAT(SceneEvents(), ElementsAre("waker: update", "sleeper: update", "waker: late update",
                                           "sleeper: late update"));
}

TEST_F(BehaviourTests, DisablingItselfDuringUpdateStopsItsCalls)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& quitter = Attach(*gameObject, "quitter");
    Attach(*gameObject, "after");
    // After disabling itself, quitter gets no late update, and the walk still goes on to "after".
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
    // Destroys a behaviour the walk has not reached yet, then the one whose update is running.
    // Each ScopedGameObject is released right after its object is destroyed by hand.
    killer.onUpdate = [&](TestBehaviour& self) {
        self.onUpdate = nullptr;
        DestroyObjectImmediately(second.Get());   // not reached yet: never called
        second.Release();
        DestroyObjectImmediately(first.Get());    // the running behaviour itself
        first.Release();
    };
    RunPass();
    // victim never updates and killer gets no late update. survivor is still reached, so the walk
    // goes on after entries are removed both ahead of it and at its current place.
    EXPECT_THAT(SceneEvents(), ElementsAre("killer: update", "survivor: update", "survivor: late update"));

    SceneEvents().clear();
    RunPass();
    // Destroyed entries stay out of the lists on later passes too.
    EXPECT_THAT(SceneEvents(), ElementsAre("survivor: update", "survivor: late update"));
}

TEST_F(BehaviourTests, RemovedBehaviourComponentLeavesTheLists)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& first = Attach(*gameObject, "first");
    TestBehaviour& second = Attach(*gameObject, "second");
    // Only the second component is destroyed, not its game object.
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
    // Walking managers with no entries, the update manager included, calls nothing and leaves
    // their count at 0.
    GetUpdateManager().UpdateAll();
    GetBehaviourManager().UpdateAll();
    EXPECT_TRUE(SceneEvents().empty());
    EXPECT_EQ(GetUpdateManager().GetBehaviourCount(), 0u);
}

TEST_F(BehaviourTests, DestroyingTheManagersCutsRegisteredBehavioursLoose)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& behaviour = Attach(*gameObject, "b");
    // The new managers start empty. The still-enabled behaviour is not carried over to them, so
    // the pass calls nothing.
    DestroyBehaviourManagers();
    CreateBehaviourManagers();
    RunPass();
    EXPECT_TRUE(SceneEvents().empty());
    behaviour.SetEnabled(false);   // leaving lists that are gone is harmless
    // Enabling it again registers it with the new managers.
    behaviour.SetEnabled(true);
    RunPass();
    EXPECT_THAT(SceneEvents(), ElementsAre("b: update", "b: late update"));
}

// ---- Shortcuts (the managers' dense arrays) ----

// Three behaviours offering shortcuts, each on its own game object, walked
// once so that every slot holds a shortcut; then a hook on one of them
// changes the arrays during the next Update walk. Each case gives the events
// of that pass and of the pass after it (Update and LateUpdate).
struct ShortcutCase {
    const char* name;
    // Installs hooks on the three behaviours after the warm-up walk; gameObjectOfB is the game
    // object that holds b.
    std::function<void(TestBehaviour& a, TestBehaviour& b, TestBehaviour& c, GameObject& gameObjectOfB)> change;
    // The events of the pass in which the hooks fire, Update walk then LateUpdate walk; secondPass
    // holds the pass after it.
    std::vector<std::string> firstPass;
    std::vector<std::string> secondPass;
};

const ShortcutCase kShortcutCases[] = {
    {"nothing changes", [](TestBehaviour&, TestBehaviour&, TestBehaviour&, GameObject&) {},
     {"a: update", "b: update", "c: update", "a: late update", "b: late update", "c: late update"},
     {"a: update", "b: update", "c: update", "a: late update", "b: late update", "c: late update"}},
    {"a disables b before b's turn",
     [](TestBehaviour& a, TestBehaviour& b, TestBehaviour&, GameObject&) {
         a.onUpdate = [&b](TestBehaviour& self) {
             self.onUpdate = nullptr;
             b.SetEnabled(false);
         };
     },
     {"a: update", "c: update", "a: late update", "c: late update"},
     {"a: update", "c: update", "a: late update", "c: late update"}},
    {"a disables and enables b before b's turn: b moves to the end from the next pass",
     [](TestBehaviour& a, TestBehaviour& b, TestBehaviour&, GameObject&) {
         // Re-enabling registers b again at the end of the lists. It misses this Update walk, gets
         // its late update after c, and from the next pass runs last in both walks.
         a.onUpdate = [&b](TestBehaviour& self) {
             self.onUpdate = nullptr;
             b.SetEnabled(false);
             b.SetEnabled(true);
         };
     },
     {"a: update", "c: update", "a: late update", "c: late update", "b: late update"},
     {"a: update", "c: update", "b: update", "a: late update", "c: late update", "b: late update"}},
    {"c disables a after a's turn",
     [](TestBehaviour& a, TestBehaviour&, TestBehaviour& c, GameObject&) {
         // a has already updated in this pass, so only its late update is lost. From the next pass
         // on, a is gone from both walks.
         c.onUpdate = [&a](TestBehaviour& self) {
             self.onUpdate = nullptr;
             a.SetEnabled(false);
         };
     },
     {"a: update", "b: update", "c: update", "b: late update", "c: late update"},
     {"b: update", "c: update", "b: late update", "c: late update"}},
    {"b disables itself",
     [](TestBehaviour&, TestBehaviour& b, TestBehaviour&, GameObject&) {
         b.onUpdate = [](TestBehaviour& self) {
             self.onUpdate = nullptr;
             self.SetEnabled(false);
         };
     },
     {"a: update", "b: update", "c: update", "a: late update", "c: late update"},
     {"a: update", "c: update", "a: late update", "c: late update"}},
    {"a deactivates b's game object, b's late update reactivates it",
     [](TestBehaviour& a, TestBehaviour& b, TestBehaviour&, GameObject& gameObjectOfB) {
         // Deactivating b's game object takes b out of both lists before its turn. a's late update
         // reactivates it, but a behaviour that joins during a list's own walk waits for that
         // list's next walk, so b only runs, last, on the following pass.
         a.onUpdate = [&gameObjectOfB](TestBehaviour& self) {
             self.onUpdate = nullptr;
             gameObjectOfB.Deactivate(kSetInactive);
         };
         a.onLateUpdate = [&gameObjectOfB](TestBehaviour& self) {
             self.onLateUpdate = nullptr;
             gameObjectOfB.Activate();
         };
     },
     {"a: update", "c: update", "a: late update", "c: late update"},
     {"a: update", "c: update", "b: update", "a: late update", "c: late update", "b: late update"}},
};

TEST_F(BehaviourTests, ShortcutsFollowRegistrationChangesDuringTheWalk)
{
    for (const ShortcutCase& c : kShortcutCases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject first("First");
        ScopedGameObject second("Second");
        ScopedGameObject third("Third");
        TestBehaviour* behaviours[] = {&Attach(*first, "a"), &Attach(*second, "b"), &Attach(*third, "c")};
        for (TestBehaviour* behaviour : behaviours)
            behaviour->offersDirectCall = true;
        // This warm-up pass fills every slot with a shortcut, so the hooks then act on arrays that
        // already hold shortcuts.
        RunPass();
        for (TestBehaviour* behaviour : behaviours)
            EXPECT_EQ(behaviour->directCalls, 0);   // the first walk asks for the shortcuts

        // The hooks are installed after the warm-up, so they fire in the next pass.
        c.change(*behaviours[0], *behaviours[1], *behaviours[2], *second);
        SceneEvents().clear();
        RunPass();
        EXPECT_EQ(SceneEvents(), c.firstPass);
        SceneEvents().clear();
        RunPass();
        EXPECT_EQ(SceneEvents(), c.secondPass);
        // After every case the Update and LateUpdate managers hold the same count, so each change
        // reached both lists alike.
        EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), GetLateBehaviourManager().GetBehaviourCount());
    }
}

TEST_F(BehaviourTests, ShortcutsAreTakenUntilInvalidated)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& direct = Attach(*gameObject, "direct");
    direct.offersDirectCall = true;
    TestBehaviour& plain = Attach(*gameObject, "plain");
    // The first walk asks for the shortcut and calls the operation itself; the second takes the
    // shortcut, so directCalls goes from 0 to 1.
    GetBehaviourManager().UpdateAll();
    EXPECT_EQ(direct.directCalls, 0);
    GetBehaviourManager().UpdateAll();
    EXPECT_EQ(direct.directCalls, 1);

    // Invalidated: the operation itself runs once and the shortcut is asked
    // for again.
    InvalidateBehaviourDirectCalls();
    GetBehaviourManager().UpdateAll();
    EXPECT_EQ(direct.directCalls, 1);
    GetBehaviourManager().UpdateAll();
    EXPECT_EQ(direct.directCalls, 2);

    // One that stops offering it gets the operation itself from then on.
    direct.offersDirectCall = false;
    InvalidateBehaviourDirectCalls();
    GetBehaviourManager().UpdateAll();
    GetBehaviourManager().UpdateAll();
    EXPECT_EQ(direct.directCalls, 2);
    // plain never offered a shortcut, so its directCalls stays 0.
    EXPECT_EQ(plain.directCalls, 0);
    // Six walks in all. Each walk calls update once on each behaviour, by shortcut or not, so
    // SceneEvents counts 6 per behaviour while directCalls counts only the shortcut calls.
    EXPECT_EQ(std::count(SceneEvents().begin(), SceneEvents().end(), "direct: update"), 6);
    EXPECT_EQ(std::count(SceneEvents().begin(), SceneEvents().end(), "plain: update"), 6);
}

TEST_F(BehaviourTests, DeactivatingAGameObjectInvalidatesShortcuts)
{
    ScopedGameObject gameObject("Host");
    ScopedGameObject other("Other");
    TestBehaviour& behaviour = Attach(*gameObject, "b");
    behaviour.offersDirectCall = true;
    GetBehaviourManager().UpdateAll();
    GetBehaviourManager().UpdateAll();
    EXPECT_EQ(behaviour.directCalls, 1);
    other->Deactivate(kSetInactive);   // any game object
    GetBehaviourManager().UpdateAll();
    // The walk after the deactivation asks for the shortcut again, so directCalls stays at 1.
    EXPECT_EQ(behaviour.directCalls, 1);
}

TEST_F(BehaviourTests, ManyRegistrationsKeepTheirOrderThroughRemovals)
{
    ScopedGameObject gameObject("Host");
    std::vector<TestBehaviour*> behaviours;
    // 40 behaviours at orders i % 3, every second one offering a shortcut, so the removals hit
    // slots both with and without one.
    for (int i = 0; i < 40; ++i) {
        behaviours.push_back(&Attach(*gameObject, std::to_string(i).c_str(), i % 3));
        behaviours.back()->offersDirectCall = (i % 2) == 0;
    }
    GetBehaviourManager().UpdateAll();
    // Disables 0, 5, 10 and so on up to 35, eight behaviours, leaving 32. Re-enabling 5 brings the
    // count to 33.
    for (int i = 0; i < 40; i += 5)
        behaviours[static_cast<size_t>(i)]->SetEnabled(false);
    behaviours[5]->SetEnabled(true);   // to the end of order 2
    SceneEvents().clear();
    GetBehaviourManager().UpdateAll();
    std::vector<std::string> expected;
    // For each order, the survivors keep their attach order with the multiples of 5 gone. 5 comes
    // after the rest of order 2.
    for (int order = 0; order < 3; ++order) {
        for (int i = 0; i < 40; ++i) {
            if (i % 3 == order && i % 5 != 0)
                expected.push_back(std::to_string(i) + ": update");
        }
        if (order == 2)
            expected.push_back("5: update");
    }
    EXPECT_EQ(SceneEvents(), expected);
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 33u);
}

TEST_F(BehaviourTests, EnabledFlagIsSerializedAsOneByte)
{
    ScopedGameObject gameObject("Host");
    TestBehaviour& behaviour = Attach(*gameObject, "b");
    TypeTreeNode root;
    // The type tree must carry m_Enabled as a one-byte UInt8, with both bits of 0x101 set in its
    // meta flags.
    GenerateTypeTree(behaviour, root);
    const TypeTreeNode* const enabled = FindTypeTreeNodeByPath(root, "m_Enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->typeName, "UInt8");
    EXPECT_EQ(enabled->byteSize, 1);
    EXPECT_EQ(enabled->metaFlags & 0x101u, 0x101u);

    behaviour.SetEnabled(false);
    const std::vector<uint8_t> fields = Testing::WriteObjectFields(behaviour);
    ASSERT_EQ(fields.size(), 12u);   // game object reference, flag, alignment
    // Byte 8, right after the 8-byte game object reference, holds the flag, which is 0 once the
    // behaviour is disabled.
    EXPECT_EQ(fields[8], 0);
}

} // namespace
} // namespace Velto
