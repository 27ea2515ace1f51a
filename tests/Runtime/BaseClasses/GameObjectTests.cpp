/*
 * Tests GameObject behaviour with recording components whose callbacks append lines to
 * SceneEvents(), so each test can compare the exact order of activation, attachment and interest
 * notifications. The tests cover layer validation, tag-driven moves between the tagged and
 * untagged active lists, component lookup by base class, the callback interest word, activation
 * rules, name and hide-flag propagation, repair of broken component arrays, the component change
 * count, and field serialisation with its type tree. SetUp initialises the object model and
 * empties the event log, so each test sees only its own events.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Support/ConsoleCapture.h"
#include "Support/FakePersistentObjectServices.h"
#include "Support/SceneTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace Velto {
namespace {

using testing::ElementsAre;
using Testing::ComponentNames;
using Testing::AttachQuietRecorder;
using Testing::NewRecorder;
using Testing::RecordingComponent;
using Testing::SceneEvents;
using Testing::ScopedGameObject;

class GameObjectTests : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        // Events from earlier tests would otherwise appear in this test's expected sequences.
        SceneEvents().clear();
    }
};

// Linear walk that compares each node's owner with the object's address, so it finds identity, not
// equality.
bool ListContains(const List<GameObject>& list, const GameObject& gameObject)
{
    for (ListNode<GameObject>* node = list.First(); node != nullptr; node = list.Next(node)) {
        if (node->GetOwner() == &gameObject)
            return true;
    }
    return false;
}

// Returns null for an empty list. Tests use it to check that a moved object is appended at the
// end.
GameObject* LastOf(const List<GameObject>& list)
{
    GameObject* last = nullptr;
    for (ListNode<GameObject>* node = list.First(); node != nullptr; node = list.Next(node))
        last = node->GetOwner();
    return last;
}

// The recorded events that mention a word.
std::vector<std::string> EventsWith(const std::string& word)
{
    // A substring match that keeps the order in which events were recorded.
    std::vector<std::string> found;
    for (const std::string& event : SceneEvents()) {
        if (event.find(word) != std::string::npos)
            found.push_back(event);
    }
    return found;
}

// A game object made by code (not initialised, inactive, no components).
GameObject& NewInactiveGameObject()
{
    GameObject& gameObject = *CreateObjectOfClass<GameObject>();
    // Puts the new object in its default state, which the tests rely on being inactive.
    gameObject.ResetToDefaults();
    return gameObject;
}

struct LayerCase {
    const char* name;
    uint32_t layer;
    bool accepted;
};

TEST_F(GameObjectTests, LayerOutsideZeroToThirtyOneIsRefused)
{
    // 31 is the last valid layer. 32, and -1 read as unsigned, must be refused, leave the layer at
    // its default 0, log the range error and notify no component.
    const LayerCase cases[] = {
        {"last layer", 31, true},
        {"first layer past the end", 32, false},
        {"-1 read as unsigned", static_cast<uint32_t>(-1), false},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject gameObject("Layered");
        // One recorder is attached, so an accepted layer change produces exactly one scene event.
        gameObject->AddComponentInternal(&NewRecorder("r"));
        // Cleared after attaching, so only the events of SetLayer are counted.
        SceneEvents().clear();
        Testing::ConsoleCapture capture;
        gameObject->SetLayer(c.layer);
        const bool reported =
            capture.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        EXPECT_EQ(gameObject->GetLayer(), c.accepted ? c.layer : 0u);
        EXPECT_EQ(reported, !c.accepted);
        EXPECT_EQ(SceneEvents().size(), c.accepted ? 1u : 0u);
    }
}

TEST_F(GameObjectTests, TagMovesAnActiveGameObjectBetweenTheActiveLists)
{
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    ScopedGameObject first("First");
    ScopedGameObject second("Second");
    // A freshly created active object with no tag starts in the untagged list.
    EXPECT_TRUE(ListContains(lists.untagged, *first));
    EXPECT_FALSE(ListContains(lists.tagged, *first));

    // The second object is tagged first, so LastOf can show that the first object is appended
    // after it.
    second->SetTag(7);
    first->SetTag(5);
    EXPECT_FALSE(ListContains(lists.untagged, *first));
    EXPECT_EQ(LastOf(lists.tagged), first.Get());

    // Tag 0 sends the object back to the end of the untagged list.
    first->SetTag(0);
    EXPECT_EQ(LastOf(lists.untagged), first.Get());
    EXPECT_FALSE(ListContains(lists.tagged, *first));

    ScopedGameObject inactive(NewInactiveGameObject());
    // An inactive object is linked into neither list, even when its tag changes.
    inactive->SetTag(5);
    EXPECT_FALSE(inactive->GetActiveListNode().IsInList());
    // Deactivation unlinks the object from its active list.
    first->Deactivate(kSetInactive);
    EXPECT_FALSE(first->GetActiveListNode().IsInList());
}

TEST_F(GameObjectTests, BaseClassLookupFindsTheFirstDerivedComponentInAttachmentOrder)
{
    ScopedGameObject gameObject("Colliders", {"Transform", "SphereCollider", "BoxCollider", "MeshCollider"});
    // The attachment order is Transform, SphereCollider, BoxCollider, MeshCollider. The base-class
    // lookup returns the first match, the sphere at index 1.
    Component* const found = FindComponentOfClass(*gameObject, ClassIDs::Collider);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetClassID(), ClassIDs::SphereCollider);
    // Counts every component derived from Collider, and counts only the exact class when given a
    // concrete one.
    EXPECT_EQ(gameObject->CountDerivedComponents(ClassIDs::Collider), 3);
    EXPECT_EQ(gameObject->CountDerivedComponents(ClassIDs::BoxCollider), 1);
    EXPECT_EQ(FindComponentOfClass(*gameObject, ClassIDs::Rigidbody), nullptr);
    EXPECT_EQ(gameObject->GetComponentIndex(found), 1);
    // A null component is reported as index -1.
    EXPECT_EQ(gameObject->GetComponentIndex(nullptr), -1);
    EXPECT_EQ(gameObject->GetTransformPtr(), gameObject->QueryComponent<Transform>());
}

TEST_F(GameObjectTests, InterestWordIsReportedWhenItChangesAndAfterReactivation)
{
    ScopedGameObject gameObject("Interest");
    RecordingComponent& quiet = NewRecorder("quiet");
    gameObject->AddComponentInternal(&quiet);
    // A recorder made without an interest argument contributes 0 to the word.
    EXPECT_EQ(gameObject->GetCallbackInterest(), 0);
    SceneEvents().clear();

    // Unchanged word: nobody is told.
    RecordingComponent& alsoQuiet = NewRecorder("also quiet");
    gameObject->AddComponentInternal(&alsoQuiet);
    EXPECT_TRUE(EventsWith(": interest ").empty());

    // The second argument gives this recorder interest bits 2.
    RecordingComponent& interested = NewRecorder("interested", 2);
    gameObject->AddComponentInternal(&interested);
    EXPECT_EQ(gameObject->GetCallbackInterest(), 2);
    // When the word changes, every attached component is told, in attachment order, including
    // those with no interest.
    const std::vector<std::string> allTold = {"quiet: interest 2", "also quiet: interest 2", "interested: interest 2"};
    EXPECT_EQ(EventsWith(": interest "), allTold);

    // Deactivation leaves the word alone; a refresh while inactive leaves -1.
    gameObject->Deactivate(kSetInactive);
    EXPECT_EQ(gameObject->GetCallbackInterest(), 2);
    gameObject->RefreshComponentFlags();
    // RefreshComponentFlags on an inactive object stores -1 instead of combining the components'
    // bits.
    EXPECT_EQ(gameObject->GetCallbackInterest(), -1);

    gameObject->Activate();
    // Activation alone does not recompute the word.
    EXPECT_EQ(gameObject->GetCallbackInterest(), -1);
    SceneEvents().clear();
    gameObject->RefreshComponentFlags();
    // The stored -1 differs from the recomputed 2, so everyone is told again even though the bits
    // are the same as before.
    EXPECT_EQ(EventsWith(": interest "), allTold);   // the same bits, reported again
}

TEST_F(GameObjectTests, ActivationAndDeactivationReachEveryComponentOnce)
{
    ScopedGameObject gameObject(NewInactiveGameObject());
    gameObject->AddComponentInternal(&NewRecorder("a"));
    gameObject->AddComponentInternal(&NewRecorder("b"));
    // Each added component first gets an activate call. Then every attached component, the new one
    // included, is told of the addition in attachment order.
    EXPECT_THAT(SceneEvents(), ElementsAre("a: activate 0", "a: added a", "b: activate 0", "a: added b", "b: added b"));

    SceneEvents().clear();
    gameObject->Deactivate(kSetInactive);   // not active: nobody is called
    gameObject->Activate();
    // A second Activate produces no events, so activation is reported once.
    gameObject->Activate();
    EXPECT_THAT(SceneEvents(), ElementsAre("a: activate 8", "b: activate 8"));
    EXPECT_TRUE(gameObject->GetActiveListNode().IsInList());

    SceneEvents().clear();
    gameObject->Deactivate(kLevelUnload);
    // A second Deactivate on an already inactive object is likewise silent.
    gameObject->Deactivate(kLevelUnload);
    EXPECT_THAT(SceneEvents(), ElementsAre("a: deactivate 1", "b: deactivate 1"));
}

TEST_F(GameObjectTests, APrefabOfAnAssetFileIsNeverMadeActive)
{
    ScopedGameObject gameObject(NewInactiveGameObject());
    gameObject->SetName("Enemy");
    gameObject->AddComponentInternal(&NewRecorder("a"));
    // A persistent game object is refused activation in the next step.
    gameObject->SetIsPersistent(true);   // read from a shared-assets file
    SceneEvents().clear();
    Testing::ConsoleCapture capture;
    gameObject->Activate();
    // The refusal leaves it inactive, outside the active lists, and with its components untouched.
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_FALSE(gameObject->GetActiveListNode().IsInList());
    EXPECT_TRUE(SceneEvents().empty()) << "no component is activated";
    EXPECT_TRUE(capture.Contains("Prefab GameObject's can not be made active! (Enemy)")) << capture.Text();

    // A scene object (not persistent) is activated as before.
    gameObject->SetIsPersistent(false);
    gameObject->Activate();
    EXPECT_TRUE(gameObject->IsActive());
    EXPECT_THAT(SceneEvents(), ElementsAre("a: activate 8"));
}

TEST_F(GameObjectTests, MessagesReachComponentsAttachedDuringTheWalk)
{
    ScopedGameObject gameObject("Walk");
    RecordingComponent& first = AttachQuietRecorder(*gameObject, "first");
    // While the "added second" walk is running, first's callback attaches "late".
    first.onDidAddComponent = [](RecordingComponent& self) { AttachQuietRecorder(self.GetGameObject(), "late"); };
    SceneEvents().clear();
    AttachQuietRecorder(*gameObject, "second");
    // The expected order shows a nested walk for "late" running inside the outer one. The outer
    // walk then continues and also reaches "late", which was attached after it began.
    EXPECT_THAT(SceneEvents(), ElementsAre("first: added second", "first: added late", "second: added late",
                                           "late: added late", "second: added second", "late: added second"));
}

TEST_F(GameObjectTests, HandlesMessageAsksTheComponentsClasses)
{
    ScopedGameObject gameObject("Listener");
    EXPECT_FALSE(GameObjectHandlesMessage(*gameObject, kOnTransformChanged));
    // TransformListener is a test class whose class handles kOnTransformChanged, so adding it
    // changes both the message query and the interest word.
    EXPECT_TRUE(AddComponent(*gameObject, Testing::TransformListener::kClassID) != nullptr);
    EXPECT_TRUE(GameObjectHandlesMessage(*gameObject, kOnTransformChanged));
    EXPECT_EQ(gameObject->GetCallbackInterest(), kTransformChangedInterest);
}

TEST_F(GameObjectTests, ComponentNameIsItsGameObjectsName)
{
    ScopedGameObject gameObject("Owner");
    Transform& transform = *gameObject->GetTransformPtr();
    // A component has no name of its own; reading or setting it goes to its game object.
    EXPECT_STREQ(transform.GetName(), "Owner");
    transform.SetName("Renamed");
    EXPECT_STREQ(gameObject->GetName(), "Renamed");

    Testing::ScopedObject<RecordingComponent> detached = Testing::ScopedObject<RecordingComponent>::Create();
    EXPECT_STREQ(detached->GetName(), "RecordingComponent");
    detached->SetName("Ignored");
    // A component with no game object reports its class name and ignores SetName.
    EXPECT_STREQ(detached->GetName(), "RecordingComponent");
}

TEST_F(GameObjectTests, HideFlagsGoToEveryComponent)
{
    ScopedGameObject gameObject("Hidden", {"Transform", "BoxCollider"});
    gameObject->SetHideFlags(0x1D);
    // The value read back, 13, is 0x1D without its 0x10 bit, and every component gets the same
    // stored value.
    EXPECT_EQ(gameObject->GetHideFlags(), 13);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0).GetHideFlags(), 13);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1).GetHideFlags(), 13);
}

TEST_F(GameObjectTests, RemovingAComponentDetachesItWithoutDeletingIt)
{
    ScopedGameObject gameObject("Remove", {"Transform", "BoxCollider", "SphereCollider"});
    Component& box = gameObject->GetComponentAtIndex(1);
    // Removal only detaches the component: it clears the back pointer and leaves deletion to the
    // caller.
    gameObject->RemoveComponentAtIndex(1);
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("Transform", "SphereCollider"));
    EXPECT_EQ(box.GetGameObjectPtr(), nullptr);
    DeleteObjectInstance(&box);
}

TEST_F(GameObjectTests, ConsistencyCheckDropsAForeignComponent)
{
    ScopedGameObject owner("Owner");
    ScopedGameObject loaded("Loaded");
    RecordingComponent& foreign = NewRecorder("foreign");
    loaded->AddComponentInternal(&foreign);
    // The component is still listed on "loaded" but points at "owner", the mismatch that
    // CheckConsistency removes.
    foreign.SetGameObjectInternal(owner.Get());

    Testing::ConsoleCapture capture;
    loaded->CheckConsistency();
    EXPECT_THAT(ComponentNames(*loaded), ElementsAre("Transform"));
    EXPECT_EQ(foreign.GetHideFlags(), 13);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // rfind at position 0 is a prefix test, so the message only has to begin with this text.
    EXPECT_EQ(capture.Reports()[0].message.rfind("Failed to load component (RecordingComponent)! Removing it!", 0), 0u);
    // The consistency check does not delete the dropped component, so the test deletes it.
    DeleteObjectInstance(&foreign);
}

TEST_F(GameObjectTests, ConsistencyCheckDropsUnloadableComponentsAndAddsATransform)
{
    Testing::FakePersistentObjectServices persistent;
    ScopedGameObject gameObject(NewInactiveGameObject());
    RecordingComponent& kept = NewRecorder("kept");
    RecordingComponent& lost = NewRecorder("lost");
    gameObject->AddComponentInternal(&kept);
    gameObject->AddComponentInternal(&lost);
    // Serialised while "lost" is still attached, so the written fields still list it after it is
    // deleted.
    const std::vector<uint8_t> fields = Testing::WriteObjectFields(*gameObject);
    gameObject->RemoveComponentAtIndex(1);
    DeleteObjectInstance(&lost);

    // Read back: the references are unresolved instance IDs, one of them gone.
    Testing::ReadObjectFields(*gameObject, fields);
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    // After reading, entries hold only instance IDs until something resolves them.
    EXPECT_FALSE(gameObject->GetComponentContainer()[0].component.IsResolved());

    Testing::ConsoleCapture capture;
    gameObject->CheckConsistency();
    // The entry for "kept" stays first, the dangling one is dropped, and a Transform is appended
    // at the end because none was listed.
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("RecordingComponent", "Transform"));
    EXPECT_EQ(&gameObject->GetComponentAtIndex(0), &kept);
    EXPECT_TRUE(capture.Contains(
        "Component RecordingComponent could not be loaded when loading game object. Cleaning up!"));
    EXPECT_TRUE(capture.Contains("Transform component could not be found on game object. Adding one!"));
}

// Repeated entries are found however many components there are: a short
// array is searched in place, a long one through a set. The first entry of a
// component stays, in order.
TEST_F(GameObjectTests, RepeatedComponentEntriesAreDroppedAtAnyArrayLength)
{
    struct RepeatCase {
        int components;   // distinct components besides the transform
        int repeats;      // entries appended again, every third component from the first
    };
    // Example {40, 9}: 41 distinct entries plus repeats of indices 1, 4, ..., 25 give 50 entries
    // before the check and 41 after, with 9 reports.
    constexpr RepeatCase kCases[] = {{2, 1}, {20, 4}, {30, 1}, {31, 1}, {40, 9}};
    for (const RepeatCase& c : kCases) {
        SCOPED_TRACE(c.components);
        ScopedGameObject gameObject("Many", {"Transform"});
        std::vector<Component*> distinct = {&gameObject->GetComponentAtIndex(0)};
        for (int i = 0; i < c.components; ++i)
            distinct.push_back(&AttachQuietRecorder(*gameObject, "r" + std::to_string(i)));
        for (int i = 0; i < c.repeats; ++i)
            gameObject->AddComponentInternal(distinct[static_cast<size_t>(1 + 3 * i)]);
        ASSERT_EQ(gameObject->GetComponentCount(), 1 + c.components + c.repeats);

        Testing::ConsoleCapture capture;
        gameObject->CheckConsistency();
        ASSERT_EQ(gameObject->GetComponentCount(), 1 + c.components);
        // Every distinct component stays at its original index, so only the later repeats were
        // removed.
        for (size_t i = 0; i < distinct.size(); ++i)
            EXPECT_EQ(&gameObject->GetComponentAtIndex(static_cast<int>(i)), distinct[i]) << i;
        ASSERT_EQ(capture.Reports().size(), static_cast<size_t>(c.repeats)) << capture.Text();
        for (const auto& report : capture.Reports())
            EXPECT_EQ(report.message, "Component RecordingComponent is listed more than once on the game object! "
                                      "Removing the repeated entry!");
    }
}

// Whatever changes the component array moves the change count, so what was
// found in the array can be kept until it moves; the rest leaves it.
TEST_F(GameObjectTests, ComponentChangeCountMovesWithEveryChangeOfTheArrayOnly)
{
    struct ChangeCase {
        const char* name;
        void (*change)(GameObject& gameObject);
        bool moves;
    };
    // Each case starts from a fresh object holding a Transform and a BoxCollider, so index 1 is
    // always the box.
    const ChangeCase kCases[] = {
        {"add", [](GameObject& g) { AddComponent(g, ClassIDs::SphereCollider); }, true},
        {"remove", [](GameObject& g) {
             Component& box = g.GetComponentAtIndex(1);
             g.RemoveComponentAtIndex(1);
             DeleteObjectInstance(&box);
         }, true},
        {"destroy", [](GameObject& g) { DestroyObjectImmediately(&g.GetComponentAtIndex(1)); }, true},
        {"move off to another game object", [](GameObject& g) {
             Component& box = g.GetComponentAtIndex(1);
             // With its back pointer cleared, the box becomes a foreign entry that the next step
             // drops.
             box.SetGameObjectInternal(nullptr);
             // Swallows the expected load-failure report.
             const Testing::ConsoleCapture capture;   // "Failed to load component ..."
             g.CheckConsistency();
             DeleteObjectInstance(&box);
         }, true},
        {"read", [](GameObject& g) { Testing::ReadObjectFields(g, Testing::WriteObjectFields(g)); }, true},
        {"lookups", [](GameObject& g) {
             g.GetTransformPtr();
             FindComponentOfClass(g, ClassIDs::BoxCollider);
             g.GetComponentPtrAtIndex(1);
         }, false},
        {"deactivate and activate", [](GameObject& g) {
             g.Deactivate(kSetInactive);
             g.Activate();
         }, false},
        {"layer, tag and hide flags", [](GameObject& g) {
             g.SetLayer(4);
             g.SetTag(0);
             g.SetHideFlags(1);
         }, false},
    };
    for (const ChangeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject gameObject("Changes", {"Transform", "BoxCollider"});
        const uint32_t before = gameObject->GetComponentChangeCount();
        c.change(*gameObject);
        // Only whether the count moved is checked, not by how much.
        EXPECT_EQ(gameObject->GetComponentChangeCount() != before, c.moves);
    }
}

TEST_F(GameObjectTests, ReadComponentArrayIsRepairedOnItsActivation)
{
    ScopedGameObject gameObject("Read", {"Transform", "BoxCollider"});
    Component& transform = gameObject->GetComponentAtIndex(0);
    Component& collider = gameObject->GetComponentAtIndex(1);
    // The collider is listed twice, so the written array has three entries.
    gameObject->AddComponentInternal(&collider);
    std::vector<uint8_t> fields = Testing::WriteObjectFields(*gameObject);

    // The collider's first entry claims to be a Transform; its second repeats it.
    const int32_t listed[2] = {ClassIDs::BoxCollider, collider.GetInstanceID()};
    const auto found = std::search(fields.begin(), fields.end(), reinterpret_cast<const uint8_t*>(listed),
                                   reinterpret_cast<const uint8_t*>(listed) + sizeof(listed));
    ASSERT_NE(found, fields.end());
    const int32_t transformClass = ClassIDs::Transform;
    std::memcpy(&*found, &transformClass, sizeof(transformClass));
    Testing::ReadObjectFields(*gameObject, fields);
    ASSERT_EQ(gameObject->GetComponentCount(), 3);

    Testing::ConsoleCapture capture;
    // Loading repairs the array in two steps, each reported. The wrong class is replaced with the
    // component's own class, then the now-identical repeat is dropped.
    gameObject->ActivateAfterLoad(0);
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(&gameObject->GetComponentAtIndex(0), &transform);
    EXPECT_EQ(&gameObject->GetComponentAtIndex(1), &collider);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), ClassIDs::BoxCollider);
    EXPECT_EQ(gameObject->GetTransformPtr(), &transform);
    ASSERT_EQ(capture.Reports().size(), 2u) << capture.Text();
    EXPECT_EQ(capture.Reports()[0].message,
              "Component BoxCollider is listed as Transform on the game object! Using its own class!");
    EXPECT_EQ(capture.Reports()[1].message,
              "Component BoxCollider is listed more than once on the game object! Removing the repeated entry!");

    // Checked once: a later activation repairs nothing again.
    gameObject->ActivateAfterLoad(0);
    EXPECT_EQ(capture.Reports().size(), 2u);
}

TEST_F(GameObjectTests, FieldsRoundTripAndDescribeTheirTypes)
{
    ScopedGameObject source("Saved", {"Transform", "BoxCollider"});
    source->SetLayer(9);
    source->SetTag(6);
    const std::vector<uint8_t> fields = Testing::WriteObjectFields(*source);

    Testing::ScopedObject<GameObject> copy = Testing::ScopedObject<GameObject>::Create();
    Testing::ReadObjectFields(*copy.Get(), fields);
    EXPECT_STREQ(copy->GetName(), "Saved");
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 6);
    // The active flag is written and read back along with the other fields.
    EXPECT_TRUE(copy->IsActive());
    ASSERT_EQ(copy->GetComponentCount(), 2);
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(1), ClassIDs::BoxCollider);
    // The copy refers to the source's component by the same instance ID rather than to a new one.
    EXPECT_EQ(copy->GetComponentContainer()[1].component.GetInstanceID(),
              source->GetComponentAtIndex(1).GetInstanceID());
    copy->ClearHideFlags();   // the copy must not delete the source's components
    EXPECT_EQ(copy->GetComponentCount(), 0);

    TypeTreeNode root;
    GenerateTypeTree(*source, root);
    EXPECT_EQ(root.typeName, "GameObject");
    EXPECT_EQ(root.version, 3);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.children)
        names.push_back(child.fieldName);
    // Fields are expected in this order, matching the serialised layout.
    EXPECT_THAT(names, ElementsAre("m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"));
    // Checks only that every bit of the mask is set, so other flags may also be present.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Component")->metaFlags & 0x10061u, 0x10061u);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Component.Array.data")->typeName, "pair");
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Component.Array.data.first")->typeName, "SInt32");
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Component.Array.data.second")->typeName, "PPtr<Component>");
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Layer")->typeName, "UInt32");
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Tag")->typeName, "UInt16");
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_IsActive")->typeName, "UInt8");

    TypeTreeNode componentRoot;
    GenerateTypeTree(*source->GetTransformPtr(), componentRoot);
    // A component's type tree describes its owner as a PPtr<GameObject>.
    EXPECT_EQ(FindTypeTreeNodeByPath(componentRoot, "m_GameObject")->typeName, "PPtr<GameObject>");
}

} // namespace
} // namespace Velto
