/*
 * Tests the component functions of GameObjectUtility: the requirement and multiple-component
 * tables, adding by class ID, class name or script, removal checks, immediate destruction and
 * broadcasting a message to active game objects. The helpers of SceneTestSupport build and release
 * game objects. Each RecordingComponent appends its callbacks to the shared SceneEvents log, whose
 * order the tests compare. ConsoleCapture collects what is logged, and FakeScriptHost supplies the
 * script classes and scripts that the script tests register.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Support/ConsoleCapture.h"
#include "Support/SceneTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Velto {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Testing::ComponentNames;
using Testing::FakeScriptHost;
using Testing::AttachQuietRecorder;
using Testing::NewRecorder;
using Testing::RecordingComponent;
using Testing::SceneEvents;
using Testing::ScopedGameObject;

class GameObjectUtilityTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Runs before every test, with the log cleared, so no test compares events left by
        // another.
        Testing::InitializeObjectModelForTests();
        SceneEvents().clear();
    }
};

// ---- Requirement tables ----

TEST_F(GameObjectUtilityTests, RequirementsAreExactClassesWithoutTheirOwnRequirements)
{
    struct Case {
        ClassID classID;
        std::vector<ClassID> required;
    };
    // Requirements are exact and not transitive: HingeJoint lists only Rigidbody, not what
    // Rigidbody in turn needs. The unknown ID 999 gets an empty list.
    const Case cases[] = {
        {ClassIDs::SkinnedMeshRenderer, {ClassIDs::Transform}},
        {ClassIDs::HingeJoint, {ClassIDs::Rigidbody}},
        {ClassIDs::FlareLayer, {ClassIDs::Camera}},
        {ClassIDs::CharacterController, {ClassIDs::Transform}},
        {ClassIDs::GUIText, {ClassIDs::Transform}},
        {ClassIDs::Transform, {}},
        {ClassIDs::Animation, {}},
        {ClassIDs::MonoBehaviour, {}},
        {999, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classID);
        EXPECT_EQ(GetRequiredComponents(c.classID), c.required);
    }
    // The abstract Collider and Joint refuse multiples even though their concrete HingeJoint
    // allows them. An unknown ID also refuses.
    const std::pair<ClassID, bool> multiple[] = {
        {ClassIDs::MonoBehaviour, true}, {ClassIDs::AudioSource, true}, {ClassIDs::HingeJoint, true},
        {ClassIDs::NetworkView, true},   {ClassIDs::BoxCollider, false}, {ClassIDs::Collider, false},
        {ClassIDs::Transform, false},    {ClassIDs::Joint, false},       {999, false},
    };
    for (const auto& [classID, allowed] : multiple) {
        SCOPED_TRACE(classID);
        EXPECT_EQ(DoesComponentAllowMultiple(classID), allowed);
    }
}

// ---- Adding ----

TEST_F(GameObjectUtilityTests, RequiredComponentsComeFirstInOrder)
{
    struct Case {
        const char* name;
        std::vector<const char*> added;
        std::vector<std::string> components;
    };
    // Requirements land before the added class; Transform comes first even though the object
    // starts empty. The "engine prefix" case shows a qualified name resolving to the same
    // Rigidbody.
    const Case cases[] = {
        {"mesh filter", {"MeshFilter"}, {"Transform", "MeshFilter"}},
        {"hinge joint", {"HingeJoint"}, {"Transform", "Rigidbody", "HingeJoint"}},
        {"flare layer", {"FlareLayer"}, {"Transform", "Camera", "FlareLayer"}},
        {"second audio source", {"AudioSource", "AudioSource"}, {"Transform", "AudioSource", "AudioSource"}},
        {"engine prefix", {"VeltoEngine.Rigidbody"}, {"Transform", "Rigidbody"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject gameObject("Empty", {});
        for (const char* className : c.added) {
            std::string error;
            EXPECT_NE(AddComponentByClassName(*gameObject, className, &error), nullptr);
            EXPECT_EQ(error, "");
        }
        EXPECT_EQ(ComponentNames(*gameObject), c.components);
        // Each added component, requirements included, must point back to its game object.
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            EXPECT_EQ(gameObject->GetComponentAtIndex(i).GetGameObjectPtr(), gameObject.Get());
    }
}

TEST_F(GameObjectUtilityTests, EachRefusalHasItsMessage)
{
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        const char* added;
        std::string message;
        std::vector<std::string> after;
    };
    // A BoxCollider counts as a Collider, so the abstract name is refused as a duplicate. The
    // plain abstract case still leaves a Transform, while the unknown and non-component names
    // leave the object empty.
    const Case cases[] = {
        {"second box collider", {"Transform", "BoxCollider"}, "BoxCollider",
         "Can't add component 'BoxCollider' to Target because such a component is already added to the game object!",
         {"Transform", "BoxCollider"}},
        {"abstract class with a derived one present", {"Transform", "BoxCollider"}, "Collider",
         "Can't add component 'Collider' to Target because such a component is already added to the game object!",
         {"Transform", "BoxCollider"}},
        {"abstract class", {}, "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead.",
         {"Transform"}},
        {"misspelt class", {}, "Rigidbdy", "Can't add component because class 'Rigidbdy' doesn't exist!", {}},
        {"not a component", {}, "GameObject", "Can't add component because 'GameObject' is not derived from Component.",
         {}},
        {"second transform", {"Transform"}, "Transform",
         "Can't add component 'Transform' to Target because such a component is already added to the game object!",
         {"Transform"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject gameObject("Target", {});
        AddComponentsByClassNames(*gameObject, {});
        for (const char* existing : c.existing)
            AddComponentByClassName(*gameObject, existing);
        // Preset text must be overwritten, which shows a refusal replaces the error rather than
        // appending to it.
        std::string error = "old text";
        EXPECT_EQ(AddComponentByClassName(*gameObject, c.added, &error), nullptr);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(ComponentNames(*gameObject), c.after);
    }

    ScopedGameObject gameObject("Target", {});
    std::string error;
    // A class ID that exists but is no component, and then the unknown ID -1, whose name comes out
    // empty in the message.
    EXPECT_EQ(AddComponent(*gameObject, ClassIDs::Material, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Material' is not derived from Component.");
    EXPECT_EQ(AddComponent(*gameObject, -1, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component because '' is not derived from Component.");
}

TEST_F(GameObjectUtilityTests, RequirementOnAnAbstractClassNamesItsConcreteClasses)
{
    BuildComponentRequirementTables();   // building later would empty the tables again
    // TestNeedsCollider now requires the abstract Collider, which cannot be produced, so the whole
    // add fails.
    RegisterComponentRequirement("TestNeedsCollider", "Collider");
    ScopedGameObject gameObject("Needy", {});
    Testing::ConsoleCapture capture;
    std::string error;
    EXPECT_EQ(AddComponent(*gameObject, Testing::TestNeedsCollider::kClassID, nullptr, &error), nullptr);
    EXPECT_EQ(error, "");   // the nested failure is logged, not handed up
    // The log names every concrete Collider class, joined by "or", together with the game object's
    // name.
    EXPECT_TRUE(capture.Contains("Adding component failed. Add required component of type 'MeshCollider' or "
                                 "'BoxCollider' or 'SphereCollider' or 'CapsuleCollider' or 'CharacterController' to "
                                 "the game object 'Needy' first."));
    // The failed add leaves nothing behind, not even a Transform.
    EXPECT_THAT(ComponentNames(*gameObject), IsEmpty());

    // With a concrete Collider present, the requirement is met and the same add succeeds.
    AddComponentByClassName(*gameObject, "SphereCollider");
    EXPECT_NE(AddComponent(*gameObject, Testing::TestNeedsCollider::kClassID), nullptr);
}

TEST_F(GameObjectUtilityTests, NewGameObjectGetsTheComponentsThatCanBeAdded)
{
    FakeScriptHost host;   // knows no script of that name
    Testing::ConsoleCapture capture;
    // The unknown name is skipped and logged; the others are still added, in order, after the
    // Transform.
    ScopedGameObject gameObject("Built", {"MeshFilter", "NoSuchClass", "BoxCollider"});
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("Transform", "MeshFilter", "BoxCollider"));
    EXPECT_TRUE(gameObject->IsActive());
    EXPECT_STREQ(gameObject->GetName(), "Built");
    EXPECT_LT(gameObject->GetInstanceID(), 0);
    // Exactly one report: the unknown class, with no other warning from building the object.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("Can't add component because class 'NoSuchClass' doesn't exist!"),
              std::string::npos);
}

TEST_F(GameObjectUtilityTests, AttachedComponentsAreActivatedTwice)
{
    ScopedGameObject gameObject("Recorded", {});
    // Passes no script and no error string. The recorder logs activation both before and after its
    // added callback.
    ProduceAndAttachComponent(*gameObject, RecordingComponent::kClassID, nullptr, nullptr);
    // The word of a game object without components was never computed: the
    // first attach reports it.
    EXPECT_THAT(SceneEvents(), ElementsAre("recorder: activate 8", "recorder: added recorder", "recorder: interest 0",
                                           "recorder: activate 4"));
}

// ---- Removal ----

TEST_F(GameObjectUtilityTests, RemovalIsRefusedWhileSomethingRequiresTheExactClass)
{
    // Adding HingeJoint brought its Rigidbody, which it now holds on to.
    ScopedGameObject gameObject("Joints", {"HingeJoint"});
    Component& rigidbody = *gameObject->QueryComponent<Rigidbody>();
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(rigidbody, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");

    // Every dependent is named, joined by ", ", even when the names repeat.
    AddComponentByClassName(*gameObject, "HingeJoint");
    EXPECT_FALSE(CanRemoveComponent(rigidbody, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint, HingeJoint depends on it");

    // The Transform is never removable and has its own message, whatever depends on it.
    EXPECT_FALSE(CanRemoveComponent(*gameObject->GetTransformPtr(), &error));
    EXPECT_EQ(error, "Can't destroy Transform component. If you want to destroy the game object please call "
                     "'Destroy' on the game object instead. Destroying the transform component is not allowed.");

    // Index 2 is the first HingeJoint; nothing requires it, and success clears the error.
    EXPECT_TRUE(CanRemoveComponent(gameObject->GetComponentAtIndex(2), &error));
    EXPECT_EQ(error, "");

    Testing::ScopedObject<Rigidbody> detached = Testing::ScopedObject<Rigidbody>::Create();
    // A component on no game object cannot be removed; only the refusal is checked.
    EXPECT_FALSE(CanRemoveComponent(*detached.Get(), &error));
}

TEST_F(GameObjectUtilityTests, AScriptBehaviourWithoutAScriptDoesNotStandInForAnotherClass)
{
    FakeScriptHost host;
    ScopedGameObject gameObject("Joint", {"HingeJoint"});
    // A MonoBehaviour with no script must not satisfy HingeJoint's Rigidbody requirement.
    ProduceAndAttachComponent(*gameObject, ClassIDs::MonoBehaviour, nullptr, nullptr);
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*gameObject->QueryComponent<Rigidbody>(), &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
}

// ---- Script behaviours ----

class ScriptComponentTests : public GameObjectUtilityTests {
protected:
    // One host per test, living for the whole test body.
    FakeScriptHost host;
};

TEST_F(ScriptComponentTests, ScriptChecksRefuseWithTheirMessages)
{
    FakeScriptHost::FakeScriptClass& plain = host.AddClass("Mover");
    FakeScriptHost::FakeScriptClass& generic = host.AddClass("Pool`1");
    generic.isGeneric = true;
    FakeScriptHost::FakeScriptClass& contract = host.AddClass("IUsable");
    contract.isInterface = true;

    struct Case {
        const char* name;
        MonoScript* script;
        std::string message;
    };
    // Each script is built to fail one check. The kind and the flags set on the host choose which
    // message comes back.
    MonoScript& missing = host.AddScript("Missing", &plain, kScriptKindMissingClass);
    MonoScript& editor = host.AddScript("Inspector", &plain, kScriptKindEditorScript);
    host.ScriptData(editor).isEditorScript = true;
    MonoScript& compiling = host.AddScript("Compiling", &plain, kScriptKindNotCompiled);
    MonoScript& interfaceScript = host.AddScript("Usable", &contract, kScriptKindAbstract);
    MonoScript& abstractScript = host.AddScript("Base", &plain, kScriptKindAbstract);
    MonoScript& scriptable = host.AddScript("Settings", &plain, kScriptKindScriptableObject);
    MonoScript& classless = host.AddScript("Empty", nullptr);
    MonoScript& genericScript = host.AddScript("Pool", &generic);
    // Messages for scripts with no class or a generic class quote the name; the others do not.
    const Case cases[] = {
        {"no script", nullptr, "Can't add script behaviour because the script couldn't be found."},
        {"missing class", &missing,
         "Can't add script behaviour Missing. The scripts file name does not match the name of the class defined in "
         "the script!"},
        {"editor script", &editor,
         "Can't add script behaviour Inspector because it is an editor script. To attach a script it needs to be "
         "outside the 'Editor' folder."},
        {"not compiled", &compiling,
         "Script Compiling has not finished compilation yet. Please wait until compilation of the script has "
         "finished and try again."},
        {"interface", &interfaceScript, "Can't add script behaviour Usable. The script can't be an interface!"},
        {"abstract", &abstractScript, "Can't add script behaviour Base. The script class can't be abstract!"},
        {"scriptable object", &scriptable,
         "Can't add script behaviour Settings. The script needs to derive from MonoBehaviour!"},
        {"no class", &classless, "Can't add script behaviour 'Empty'. The script needs to derive from MonoBehaviour!"},
        {"generic", &genericScript, "Can't add script behaviour 'Pool'. Generic MonoBehaviours are not supported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject gameObject("Scripted");
        std::string error;
        EXPECT_EQ(AddComponent(*gameObject, ClassIDs::MonoBehaviour, c.script, &error), nullptr);
        EXPECT_EQ(error, c.message);
        // Each refusal leaves only the Transform that ScopedGameObject gives by default.
        EXPECT_EQ(gameObject->GetComponentCount(), 1);
    }
}

TEST_F(ScriptComponentTests, ScriptBehavioursAreBoundAndMayRepeat)
{
    MonoScript& mover = host.AddScript("Mover", &host.AddClass("Mover"));
    ScopedGameObject gameObject("Scripted");
    Component* const first = AddComponent(*gameObject, ClassIDs::MonoBehaviour, &mover);
    // The class name "Mover" resolves to the registered script, and script behaviours allow
    // multiples.
    Component* const second = AddComponentByClassName(*gameObject, "Mover");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(host.behaviourScripts[static_cast<MonoBehaviour*>(first)], &mover);
    EXPECT_EQ(host.behaviourScripts[static_cast<MonoBehaviour*>(second)], &mover);
    // A script behaviour is described by its script name with " (Script)".
    EXPECT_EQ(DescribeComponentForRemoval(*first), "Mover (Script)");
}

TEST_F(ScriptComponentTests, ScriptRequirementsAreAddedBeforeTheScript)
{
    FakeScriptHost::FakeScriptClass& rigidbodyClass = host.AddClass("Rigidbody", "VeltoEngine");
    FakeScriptHost::FakeScriptClass& colliderClass = host.AddClass("Collider", "veltoengine");
    FakeScriptHost::FakeScriptClass& helperClass = host.AddClass("Helper", "Game");
    FakeScriptHost::FakeScriptClass& unknownClass = host.AddClass("Unknown", "Game");
    FakeScriptHost::FakeScriptClass& userClass = host.AddClass("User", "Game");
    host.BindEngineClass(ClassIDs::Rigidbody, rigidbodyClass);
    // The list holds a null entry, a class with no script or engine binding, a lower-case engine
    // namespace and a repeat of Rigidbody. The expected components show the null and unknown
    // entries dropped and the repeat adding nothing more.
    userClass.requiredClasses = {&rigidbodyClass, nullptr, &unknownClass, &colliderClass, &helperClass,
                                 &rigidbodyClass};
    MonoScript& helper = host.AddScript("Helper", &helperClass);
    MonoScript& user = host.AddScript("User", &userClass);

    ScopedGameObject gameObject("Scripted", {});
    Testing::ConsoleCapture capture;
    Component* const added = AddComponent(*gameObject, ClassIDs::MonoBehaviour, &user);
    ASSERT_NE(added, nullptr);
    // Order: the Rigidbody bound to the engine class, then Helper's behaviour found through its
    // class, then the User script itself.
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour"));
    EXPECT_EQ(host.behaviourScripts[static_cast<MonoBehaviour*>(&gameObject->GetComponentAtIndex(2))], &helper);
    EXPECT_EQ(&gameObject->GetComponentAtIndex(3), added);
    // The abstract engine class cannot be produced: reported, and the script still added.
    EXPECT_TRUE(capture.Contains("Adding component failed. Add required component of type 'MeshCollider'"));
}

TEST_F(ScriptComponentTests, ARequiredScriptMayGoWhenAnotherOfItsClassStays)
{
    FakeScriptHost::FakeScriptClass& neededClass = host.AddClass("Needed");
    FakeScriptHost::FakeScriptClass& userClass = host.AddClass("User");
    userClass.requiredClasses = {&neededClass};
    MonoScript& needed = host.AddScript("Needed", &neededClass);
    MonoScript& user = host.AddScript("User", &userClass);

    ScopedGameObject gameObject("Scripted");
    AddComponent(*gameObject, ClassIDs::MonoBehaviour, &user);
    ASSERT_EQ(gameObject->GetComponentCount(), 3);   // Transform, Needed, User
    Component& neededBehaviour = gameObject->GetComponentAtIndex(1);
    std::string error;
    // The only Needed behaviour is required by User, so removal is refused with both script
    // descriptions.
    EXPECT_FALSE(CanRemoveComponent(neededBehaviour, &error));
    EXPECT_EQ(error, "Can't remove Needed (Script) because User (Script) depends on it");

    // A second Needed behaviour now satisfies User, so the first may go.
    AddComponent(*gameObject, ClassIDs::MonoBehaviour, &needed);
    EXPECT_TRUE(CanRemoveComponent(neededBehaviour, &error));
    EXPECT_EQ(error, "");
}

// ---- Destruction ----

TEST_F(GameObjectUtilityTests, HierarchyIsPreparedParentsFirstAndDeletedChildrenFirst)
{
    ScopedGameObject holder("Holder");
    ScopedGameObject parent("Parent");
    GameObject& child = CreateGameObjectWithComponents("Child", {"Transform"});
    GameObject& grandChild = CreateGameObjectWithComponents("GrandChild", {"Transform"});
    // Builds holder > parent > child > grandchild, with only the parent under ScopedGameObject.
    parent->GetTransformPtr()->ReparentTransform(holder->GetTransformPtr(), false);
    child.GetTransformPtr()->ReparentTransform(parent->GetTransformPtr(), false);
    grandChild.GetTransformPtr()->ReparentTransform(child.GetTransformPtr(), false);
    for (auto [gameObject, label] : {std::pair<GameObject*, const char*>{parent.Get(), "parent"},
                                     {&child, "child"}, {&grandChild, "grandchild"}}) {
        AttachQuietRecorder(*gameObject, label);
    }
    RecordingComponent& parentRecorder = *parent->QueryComponent<RecordingComponent>();
    // The parent destroys itself again while being prepared, which must only log a warning and add
    // no events.
    parentRecorder.onPrepareDestroy = [&parent](RecordingComponent&) { DestroyObjectImmediately(parent.Get()); };
    SceneEvents().clear();

    Testing::ConsoleCapture capture;
    DestroyObjectImmediately(parent.Get());
    // The parent is already gone, so the scoped holder must not destroy it again.
    parent.Release();
    // Deactivation and preparation run down from the parent; deletion runs back up from the
    // grandchild.
    EXPECT_THAT(SceneEvents(),
                ElementsAre("parent: deactivate 3", "parent: prepare", "child: deactivate 3", "child: prepare",
                            "grandchild: deactivate 3", "grandchild: prepare", "grandchild: deleted", "child: deleted",
                            "parent: deleted"));
    EXPECT_TRUE(capture.Contains("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                                 "OnDisable or OnDestroy."));
    // The destroyed branch is detached from the holder.
    EXPECT_EQ(holder->GetTransformPtr()->GetChildrenCount(), 0);
}

TEST_F(GameObjectUtilityTests, DestroyingAComponentDeactivatesPreparesAndDetachesIt)
{
    ScopedGameObject gameObject("Host");
    RecordingComponent& recorder = AttachQuietRecorder(*gameObject, "r");
    SceneEvents().clear();
    // On an active game object: deactivated, prepared, deleted, then removed from the component
    // list.
    DestroyObjectImmediately(&recorder);
    EXPECT_THAT(SceneEvents(), ElementsAre("r: deactivate 2", "r: prepare", "r: deleted"));
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("Transform"));

    // On an inactive game object there is no deactivation.
    RecordingComponent& quiet = AttachQuietRecorder(*gameObject, "q");
    // Deactivating the game object is why the next destruction skips the deactivate event.
    gameObject->Deactivate(kSetInactive);
    SceneEvents().clear();
    DestroyObjectImmediately(&quiet);
    EXPECT_THAT(SceneEvents(), ElementsAre("q: prepare", "q: deleted"));

    // Without a game object: prepared and deleted.
    RecordingComponent& loose = NewRecorder("loose");
    SceneEvents().clear();
    DestroyObjectImmediately(&loose);
    EXPECT_THAT(SceneEvents(), ElementsAre("loose: prepare", "loose: deleted"));
}

TEST_F(GameObjectUtilityTests, AComponentDestroyedByItsOwnHandlerIsLeftAlone)
{
    ScopedGameObject gameObject("Host");
    RecordingComponent& recorder = AttachQuietRecorder(*gameObject, "r");
    // The handler clears itself before destroying again, so the nested call does not recurse. The
    // log shows two deactivations but one prepare and one delete, so the outer call leaves the
    // already destroyed component alone.
    recorder.onDeactivate = [](RecordingComponent& self) {
        self.onDeactivate = nullptr;
        DestroyObjectImmediately(&self);
    };
    SceneEvents().clear();
    DestroyObjectImmediately(&recorder);
    EXPECT_THAT(SceneEvents(), ElementsAre("r: deactivate 2", "r: deactivate 2", "r: prepare", "r: deleted"));
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("Transform"));
}

TEST_F(GameObjectUtilityTests, RefusedAndForbiddenDestructionsOnlyLog)
{
    ScopedGameObject gameObject("Host", {"HingeJoint"});
    Testing::ConsoleCapture capture;
    DestroyObjectImmediately(gameObject->GetTransformPtr());
    // Both refusals keep every component and only log, using the same messages as
    // CanRemoveComponent.
    DestroyObjectImmediately(gameObject->QueryComponent<Rigidbody>());
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("Transform", "Rigidbody", "HingeJoint"));
    EXPECT_TRUE(capture.Contains("Can't destroy Transform component."));
    EXPECT_TRUE(capture.Contains("Can't remove Rigidbody because HingeJoint depends on it"));

    DestroyObjectImmediately(gameObject->QueryComponent<Rigidbody>(), true);   // check skipped
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("Transform", "HingeJoint"));

    SetDisallowImmediateDestroy(true);
    // While immediate destruction is disallowed, the game object stays registered and a null
    // object is accepted.
    DestroyObjectImmediately(gameObject.Get());
    DestroyObjectImmediately(nullptr);
    SetDisallowImmediateDestroy(false);
    EXPECT_TRUE(capture.Contains("Destroying object immediately is not permitted during physics trigger and contact "
                                 "callbacks. You must use Destroy instead."));
    EXPECT_EQ(FindObjectInRegistry(gameObject.GetInstanceID()), gameObject.Get());
    // With the flag off again, a null object is passed once more; the test only needs the call to
    // return.
    DestroyObjectImmediately(nullptr);
}

TEST_F(ScriptComponentTests, ABehaviourBeingDestroyedIsNotDestroyedAgain)
{
    MonoScript& mover = host.AddScript("Mover", &host.AddClass("Mover"));
    ScopedGameObject gameObject("Host");
    MonoBehaviour* const behaviour =
        static_cast<MonoBehaviour*>(AddComponent(*gameObject, ClassIDs::MonoBehaviour, &mover));
    // Marking the behaviour as already being destroyed makes the call log and keep both
    // components.
    host.beingDestroyed.push_back(behaviour);
    Testing::ConsoleCapture capture;
    DestroyObjectImmediately(behaviour);
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_TRUE(capture.Contains("Destroying object multiple times."));
}

TEST_F(GameObjectUtilityTests, UnloadingDeletesWithoutDeactivating)
{
    // This game object is not scoped, so DestroyComponentsOfGameObject alone disposes of it.
    GameObject& gameObject = CreateGameObjectWithComponents("Asset", {"Transform"});
    AttachQuietRecorder(gameObject, "r");
    const InstanceID instanceID = gameObject.GetInstanceID();
    SceneEvents().clear();
    DestroyComponentsOfGameObject(gameObject);
    // No deactivation or preparation: only the deletion, and the game object leaves the registry.
    EXPECT_THAT(SceneEvents(), ElementsAre("r: deleted"));
    EXPECT_EQ(FindObjectInRegistry(instanceID), nullptr);
}

// ---- Messages to every active game object ----

TEST_F(GameObjectUtilityTests, AllActiveGameObjectsHearInInstanceIDOrder)
{
    ScopedGameObject oldest("Oldest");
    ScopedGameObject middle("Middle");
    ScopedGameObject inactive("Inactive");
    ScopedGameObject newest("Newest");
    for (auto [gameObject, label] :
         {std::pair<GameObject*, const char*>{oldest.Get(), "oldest"}, {middle.Get(), "middle"},
          {inactive.Get(), "inactive"}, {newest.Get(), "newest"}}) {
        AttachQuietRecorder(*gameObject, label);
    }
    // The inactive object must never hear the message.
    inactive->Deactivate(kSetInactive);
    // The newest is served first and destroys the middle one before its turn.
    newest->QueryComponent<RecordingComponent>()->onLayersChanged = [&middle](RecordingComponent& self) {
        self.onLayersChanged = nullptr;
        DestroyObjectImmediately(middle.Get());
        // Middle is already destroyed, so the scoped holder must not destroy it again.
        middle.Release();
    };
    SceneEvents().clear();
    MessageData data;
    SendMessageToAllActiveGameObjects(kOnLayersChanged, data);
    std::vector<std::string> heard;
    // Destruction also logs events, so only the layer messages are kept for comparison.
    for (const std::string& event : SceneEvents()) {
        if (event.find("layers") != std::string::npos)
            heard.push_back(event);
    }
    // Middle, destroyed before its turn, is skipped instead of being sent the message.
    EXPECT_THAT(heard, ElementsAre("newest: layers changed", "oldest: layers changed"));
}

} // namespace
} // namespace Velto
