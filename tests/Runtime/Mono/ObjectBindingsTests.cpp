/*
 * Tests how managed handles to engine objects behave from script: equality with null and with each
 * other before and after destruction, Destroy with and without a delay, finding objects by type,
 * component members, messages along the hierarchy, Instantiate, and the refusal to destroy a
 * Transform. Each test builds game objects through the ScriptBehaviourTest fixture and calls
 * static methods of managed check classes through CallStatic. It then compares the returned
 * string, the drained callback trace or the captured console reports with what it expects. The
 * helpers turn classes and C strings into managed arguments. PinnedHandle keeps a managed twin
 * reachable after its engine object is destroyed, so the test can still pass it to managed code.
 */
#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Mono/GameObjectScripting.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>

namespace Velto::Testing {

namespace {

using testing::ElementsAre;

// Returns the System.Type object of the class in the current domain, the form that managed calls
// such as FindAll take as an argument.
MonoObject* TypeOf(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

// Type object of a class from the test script assembly, looked up by name.
MonoObject* ScriptType(const char* className)
{
    return TypeOf(MonoTestEnvironment::Get().ScriptClass(className));
}

// Type object of an engine class looked up by name, such as GameObject or MonoBehaviour.
MonoObject* EngineType(const char* className)
{
    return TypeOf(MonoTestEnvironment::Get().Manager().LookupEngineClass(className, false));
}

// Creates a managed string and casts it so it fits the MonoObject* argument lists of CallStatic.
MonoObject* Text(const char* text)
{
    return reinterpret_cast<MonoObject*>(CreateManagedString(text));
}

// Keeps a managed object alive (and in place) while the test holds it.
class PinnedHandle {
public:
    // The second argument 1 asks for a pinned handle, so the collector neither frees nor moves the
    // object until the destructor frees the handle.
    explicit PinnedHandle(MonoObject* object) : m_Handle(mono_gchandle_new(object, 1)) {}
    ~PinnedHandle() { mono_gchandle_free(m_Handle); }
    // The target is read through the handle on each call rather than kept as a raw pointer.
    MonoObject* Get() const { return mono_gchandle_get_target(m_Handle); }

private:
    ScriptingGCHandle m_Handle;
};

void Parent(GameObject& child, GameObject& father)
{
    child.GetTransformPtr()->ReparentTransform(father.GetTransformPtr(), false);
}

// Holds references to the three game objects rather than copies, so the tests act on the live
// objects.
struct Hierarchy {
    GameObject& root;
    GameObject& child;
    GameObject& grandchild;
};

class ObjectBindingsTests : public ScriptBehaviourTest {
protected:
    // Three game objects, each a child of the one before, each running MessageReceiver.
    Hierarchy NewHierarchy(const char* root, const char* child, const char* grandchild)
    {
        // All three objects are created first and parented afterwards, root to child, then child
        // to grandchild.
        Hierarchy family{NewGameObject(root), NewGameObject(child), NewGameObject(grandchild)};
        Parent(family.child, family.root);
        Parent(family.grandchild, family.child);
        for (GameObject* member : {&family.root, &family.child, &family.grandchild})
            AddScript(*member, "MessageReceiver");
        // Drains the callbacks that adding the three scripts produced, so each test's trace starts
        // empty.
        TakeTrace();
        return family;
    }
};

// A handle's equality follows its instance ID. While the engine object lives, the handle is
// unequal to null. Once the object is destroyed, the same handle equals null and any other dead
// handle, and still reports the same id.
TEST_F(ObjectBindingsTests, DestroyedHandleComparesEqualToNull)
{
    GameObject& gameObject = NewGameObject("Handle");
    const InstanceID instanceID = gameObject.GetInstanceID();
    // Pinned because the game object is destroyed below while the test still passes this twin to
    // managed code.
    PinnedHandle twin(GetManagedTwin(&gameObject));
    const std::string id = std::to_string(instanceID);
    EXPECT_EQ(CallStatic("HandleChecks", "Describe", {twin.Get()}),
              "== null False, != null True, bool True, Equals(new object) False, id " + id);
    EXPECT_EQ(CallStatic("HandleChecks", "DescribeString", {twin.Get()}), "Handle (VeltoEngine.GameObject)");

    // Another managed object of the same engine object is equal.
    MonoObject* copy = mono_object_new(mono_domain_get(), mono_object_get_class(twin.Get()));
    // A fresh managed object of the same class, made without running a constructor, gets only the
    // instance ID. It therefore stands for a second handle to the same engine object.
    reinterpret_cast<ManagedEngineObject*>(copy)->instanceID = instanceID;
    PinnedHandle otherHandle(copy);
    EXPECT_EQ(CallStatic("HandleChecks", "Compare", {twin.Get(), otherHandle.Get()}), "True True");

    GameObject& other = NewGameObject("Other");
    PinnedHandle otherTwin(GetManagedTwin(&other));
    EXPECT_EQ(CallStatic("HandleChecks", "Compare", {twin.Get(), otherTwin.Get()}), "False False");

    // Both objects are destroyed, so the comparison below is between two dead handles, which
    // compare equal.
    DestroyObjectImmediately(&gameObject);
    DestroyObjectImmediately(&other);
    EXPECT_EQ(CallStatic("HandleChecks", "Describe", {twin.Get()}),
              "== null True, != null False, bool False, Equals(new object) True, id " + id);
    EXPECT_EQ(CallStatic("HandleChecks", "Compare", {twin.Get(), otherTwin.Get()}), "True True");
    EXPECT_EQ(CallStatic("HandleChecks", "DescribeString", {twin.Get()}), "null");
    // Reading a member through the dead handle throws, and NameOf reports a
    // NullReferenceException.
    EXPECT_EQ(CallStatic("HandleChecks", "NameOf", {twin.Get()}), "NullReferenceException ''");
}

// D destroys its own behaviour in Update. OnDisable runs at once, the behaviour still reads as
// existing for the rest of that Update, and OnDestroy follows after W.Update but before the late
// phase.
TEST_F(ObjectBindingsTests, DestroyFromUpdateTakesEffectBeforeLateUpdate)
{
    GameObject& doomed = NewGameObject("D");
    MonoBehaviour& behaviour = AddScript(doomed, "DestroysSelfInUpdate");
    GameObject& watcher = NewGameObject("W");
    AddScript(watcher, "FullLifecycle");
    const InstanceID behaviourID = behaviour.GetInstanceID();
    TakeTrace();
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "W.Start", "[fixed]", "W.FixedUpdate", "[physics]", "[update]",
                                         "D.Update", "D.OnDisable", "D.Update exists True", "W.Update", "D.OnDestroy",
                                         "[late]", "W.LateUpdate", "[end]"));
    // After the frame the behaviour is gone from the registry and only one component is left on D.
    EXPECT_EQ(FindObjectInRegistry(behaviourID), nullptr);
    EXPECT_EQ(doomed.GetComponentCount(), 1);
}

TEST_F(ObjectBindingsTests, DestroyOfAGameObjectDisablesItsChildrenButNotGrandchildren)
{
    const Hierarchy family = NewHierarchy("Root", "Child", "Grandchild");
    MonoBehaviour& onRoot = *family.root.QueryComponent<MonoBehaviour>();
    MonoBehaviour& onChild = *family.child.QueryComponent<MonoBehaviour>();
    MonoBehaviour& onGrandchild = *family.grandchild.QueryComponent<MonoBehaviour>();
    GameObject& root = family.root;
    const InstanceID rootID = root.GetInstanceID();

    // With a delay the behaviours stay enabled until the object goes.
    float now = 0.0f;
    // A delay of 0 disables the behaviours of the root and its direct child at once, while the
    // grandchild's stays enabled. The root itself survives until the next Frame.
    CallStatic("ComponentChecks", "Destroy", {GetManagedTwin(&root), &now});
    EXPECT_FALSE(onRoot.GetEnabled());
    EXPECT_FALSE(onChild.GetEnabled());
    EXPECT_TRUE(onGrandchild.GetEnabled());
    EXPECT_NE(FindObjectInRegistry(rootID), nullptr);
    Frame();
    EXPECT_EQ(FindObjectInRegistry(rootID), nullptr);

    GameObject& later = NewGameObject("Later");
    MonoBehaviour& onLater = AddScript(later, "MessageReceiver");
    const InstanceID laterID = later.GetInstanceID();
    float delay = 0.5f;
    // With 0.5 the object survives the next Frame and is gone after two more.
    CallStatic("ComponentChecks", "Destroy", {GetManagedTwin(&later), &delay});
    EXPECT_TRUE(onLater.GetEnabled());
    Frame();
    EXPECT_NE(FindObjectInRegistry(laterID), nullptr);
    Frames(2);
    EXPECT_EQ(FindObjectInRegistry(laterID), nullptr);
}

TEST_F(ObjectBindingsTests, FindObjectsOfTypeListsRunTimeObjectsFirst)
{
    GameObject& first = NewGameObject("First");
    GameObject& second = NewGameObject("Second");
    GameObject& inactive = NewGameObject("Inactive", false);
    // Objects of files have positive instance IDs; persistent ones are not listed.
    GameObject& loaded = *CreateObjectOfClass<GameObject>(1000);
    loaded.ResetToDefaults();
    loaded.SetName("Loaded");
    loaded.Activate();
    GameObject& persistent = *CreateObjectOfClass<GameObject>(1002);
    persistent.ResetToDefaults();
    persistent.SetName("Persistent");
    persistent.Activate();
    persistent.SetIsPersistent(true);
    AddScript(first, "FullLifecycle");
    AddScript(inactive, "FullLifecycle");
    AddScript(second, "MessageReceiver");

    // Run-time objects come out newest first, Second before First, followed by the file object
    // Loaded. Inactive and the persistent object are left out.
    EXPECT_EQ(CallStatic("HandleChecks", "FindAll", {EngineType("GameObject")}), "GameObject: Second First Loaded");
    // Only the active First matches. The same script on the inactive object is not listed.
    EXPECT_EQ(CallStatic("HandleChecks", "FindAll", {ScriptType("FullLifecycle")}), "FullLifecycle: First");
    // Asking for the engine base class also matches script classes derived from it, again without
    // the inactive object's behaviour.
    EXPECT_EQ(CallStatic("HandleChecks", "FindAll", {EngineType("MonoBehaviour")}),
              "MonoBehaviour: Second First");
    ConsoleCapture capture;
    // A class not derived from the engine Object and a null type each give null and log one
    // report, in that order.
    EXPECT_EQ(CallStatic("HandleChecks", "FindAll", {ScriptType("PlainClass")}), "null");
    EXPECT_EQ(CallStatic("HandleChecks", "FindAll", {nullptr}), "null");
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].message,
              "FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is PlainClass.");
    EXPECT_EQ(capture.Reports()[1].message, "FindAllObjectsOfType: Invalid Type");
    DeleteObjectInstance(&loaded);
    // Persistence is turned off before the object is deleted by hand, the reverse of how it was
    // set up.
    persistent.SetIsPersistent(false);
    DeleteObjectInstance(&persistent);
}

TEST_F(ObjectBindingsTests, ComponentMembersReachTheGameObjectAndItsComponents)
{
    // Tags and layers are registered because the tag member is exercised below.
    RegisterDefaultTagsAndLayers();
    GameObject& gameObject = NewGameObject("Owner");
    MonoBehaviour& first = AddScript(gameObject, "FullLifecycle");
    AddScript(gameObject, "MessageReceiver");
    TakeTrace();
    EXPECT_EQ(CallStatic("ComponentChecks", "Describe", {first.GetInstance()}),
              "Owner|Transform|rigidbody True|FullLifecycle|Transform|MessageReceiver|True|2 3 Component|True False");
    EXPECT_EQ(CallStatic("ComponentChecks", "Raises", {first.GetInstance(), Text("tag")}),
              "VeltoException: Tag: NoSuchTag is not defined!");

    CallStatic("ComponentChecks", "Rename", {first.GetInstance(), Text("Renamed")});
    EXPECT_STREQ(gameObject.GetName(), "Renamed");
    int32_t flags = 5;
    CallStatic("ComponentChecks", "SetHideFlags", {first.GetInstance(), &flags});
    EXPECT_EQ(first.GetHideFlags(), 5);

    MonoBoolean off = 0;
    // Turning enabled off through the managed setter runs OnDisable at once. The trace already
    // shows the new name because Rename ran before.
    CallStatic("ComponentChecks", "SetEnabled", {first.GetInstance(), &off});
    EXPECT_FALSE(first.GetEnabled());
    EXPECT_THAT(TakeTrace(), ElementsAre("Renamed.OnDisable"));

    CallStatic("ComponentChecks", "Keep", {GetManagedTwin(&gameObject)});
    // Keep marks the game object to survive level loads, and the mark is checked by its instance
    // ID.
    EXPECT_EQ(GetDontDestroyOnLoadObjects().count(gameObject.GetInstanceID()), 1u);
    ResetLevelRecord(GetLoadedLevelRecord().loadedLevelIndex);
}

// Once the behaviour is detached, gameObject reads as null while transform raises an engine
// exception. After the behaviour is also destroyed, every member raises NullReferenceException.
TEST_F(ObjectBindingsTests, ComponentWithoutGameObjectRaises)
{
    GameObject& gameObject = NewGameObject("Owner");
    MonoBehaviour& behaviour = AddScript(gameObject, "MessageReceiver");
    PinnedHandle handle(behaviour.GetInstance());
    // Removes the behaviour from the component list without destroying it, leaving a live
    // behaviour that has no game object.
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(&behaviour));
    EXPECT_EQ(CallStatic("ComponentChecks", "Raises", {handle.Get(), Text("gameObject")}), "null");
    EXPECT_EQ(CallStatic("ComponentChecks", "Raises", {handle.Get(), Text("transform")}),
              "VeltoException: The component is not attached to any game object!");
    DestroyObjectImmediately(&behaviour);
    EXPECT_EQ(CallStatic("ComponentChecks", "Raises", {handle.Get(), Text("enabled")}), "NullReferenceException: ");
    EXPECT_EQ(CallStatic("ComponentChecks", "Raises", {handle.Get(), Text("transform")}), "NullReferenceException: ");
}

TEST_F(ObjectBindingsTests, MessagesGoUpwardsAndDownTheHierarchy)
{
    const Hierarchy family = NewHierarchy("P", "C", "G");
    GameObject& parent = family.root;
    GameObject& child = family.child;
    MonoBehaviour& onChild = *child.QueryComponent<MonoBehaviour>();

    // SendUp reaches the sender's own object first and then each ancestor, while Send stays on the
    // object itself.
    CallStatic("ComponentChecks", "SendUp", {onChild.GetInstance(), Text("NoArguments")});
    EXPECT_THAT(TakeTrace(), ElementsAre("C.NoArguments", "P.NoArguments"));
    CallStatic("ComponentChecks", "Send", {onChild.GetInstance(), Text("NoArguments")});
    EXPECT_THAT(TakeTrace(), ElementsAre("C.NoArguments"));
    // A message nobody takes is silent.
    ConsoleCapture capture;
    CallStatic("ComponentChecks", "Send", {onChild.GetInstance(), Text("Nobody")});
    EXPECT_TRUE(capture.Reports().empty());

    // An inactive game object receives nothing; its active descendants do.
    child.Deactivate(kSetInactive);
    EXPECT_TRUE(BroadcastScriptMessage(parent, "NoArguments", nullptr));
    EXPECT_THAT(TakeTrace(), ElementsAre("P.NoArguments", "G.NoArguments"));
}

TEST_F(ObjectBindingsTests, InstantiateClonesTheGameObjectAndWakesTheClone)
{
    GameObject& original = NewGameObject("Original");
    MonoBehaviour& behaviour = AddScript(original, "FullLifecycle");
    TakeTrace();
    // The clone's behaviour comes back formatted as name and type. The clone gets Awake and
    // OnEnable at once, and no other callback shows in the trace.
    EXPECT_EQ(CallStatic("ComponentChecks", "Clone", {behaviour.GetInstance()}), "Original(Clone) (FullLifecycle)");
    EXPECT_THAT(TakeTrace(), ElementsAre("Original(Clone).Awake", "Original(Clone).OnEnable"));
    std::vector<Object*> gameObjects;
    FindObjectsOfClass(ClassIDs::GameObject, &gameObjects, true);
    ASSERT_EQ(gameObjects.size(), 2u);
    // The clone is taken as gameObjects[0], relying on the order FindObjectsOfClass returns. The
    // name check below confirms it.
    GameObject& clone = *static_cast<GameObject*>(gameObjects[0]);
    EXPECT_STREQ(clone.GetName(), "Original(Clone)");
    EXPECT_EQ(clone.GetTransformPtr()->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    DestroyObjectImmediately(&clone);
    TakeTrace();

    PinnedHandle twin(GetManagedTwin(&original));
    DestroyObjectImmediately(&original);
    // A destroyed twin fails with NullReferenceException, while a null reference fails earlier
    // with ArgumentException.
    EXPECT_EQ(CallStatic("ComponentChecks", "Clone", {twin.Get()}), "NullReferenceException: ");
    EXPECT_EQ(CallStatic("ComponentChecks", "Clone", {nullptr}),
              "ArgumentException: The thing you want to instantiate is null.");
}

TEST_F(ObjectBindingsTests, DestroyImmediateOfATransformIsRefused)
{
    GameObject& gameObject = NewGameObject("T");
    ConsoleCapture capture;
    // DestroyImmediate on a Transform logs exactly one report and leaves the transform in place.
    CallStatic("ComponentChecks", "DestroyNow", {GetManagedTwin(gameObject.GetTransformPtr())});
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on "
              "the game object instead. Destroying the transform component is not allowed.");
    EXPECT_NE(gameObject.GetTransformPtr(), nullptr);
    // Destroying a destroyed object does nothing.
    PinnedHandle twin(GetManagedTwin(&gameObject));
    DestroyObjectImmediately(&gameObject);
    CallStatic("ComponentChecks", "DestroyOne", {twin.Get()});
    CallStatic("ComponentChecks", "DestroyNow", {twin.Get()});
    // Neither Destroy nor DestroyNow on the dead handle adds a report, so the count stays at the
    // earlier 1.
    EXPECT_EQ(capture.Reports().size(), 1u);
}

} // namespace

} // namespace Velto::Testing
