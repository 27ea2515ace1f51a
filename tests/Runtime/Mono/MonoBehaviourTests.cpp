/*
 * Tests how script behaviours run on the managed runtime, through the ScriptBehaviourTest fixture.
 * Each test builds game objects, adds or loads scripts, drives whole frames with Frame or Frames,
 * and compares the trace that scripts write against an expected list, in which bracketed entries
 * mark the phases of a frame. TakeTrace returns the entries gathered so far and empties the trace,
 * so tests call it on its own to discard setup entries before checking the next pass.
 * ConsoleCapture gathers the log reports made while it is in scope, which lets tests check
 * warnings and exceptions. The tests cover lifecycle order, exceptions, unusable scripts,
 * ScriptableObjects, field streaming, engine messages and named calls, timed invocation, and
 * destruction while script code is still running.
 */
#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Mono/GameObjectScripting.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCallScope.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/RepeatedLogReports.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"

#include <gmock/gmock.h>

namespace Velto::Testing {

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using MonoBehaviourTests = ScriptBehaviourTest;

// One frame in which nothing is called.
const std::vector<std::string> kQuietFrame = {"[frame]", "[fixed]", "[physics]", "[update]", "[late]", "[end]"};

// Boxes an int as a managed Int32 in the current domain, so it can be passed where a script call
// takes an object argument.
MonoObject* Box(int32_t value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

// Boxes a float as a managed Single, so the named-call tests can check how a float argument is
// converted for int and float parameters.
MonoObject* Box(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

// Wraps a C string as a managed string, cast to MonoObject* so it fits the same argument slot as
// the boxed numbers.
MonoObject* Text(const char* text)
{
    return reinterpret_cast<MonoObject*>(CreateManagedString(text));
}

// Reads a static int field of a script class through the class vtable in the current domain. The
// value starts at 0 and is filled in by the runtime.
int32_t StaticInt(const char* className, const char* field)
{
    MonoClass* klass = MonoTestEnvironment::Get().ScriptClass(className);
    int32_t value = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass),
                                mono_class_get_field_from_name(klass, field), &value);
    return value;
}

// ---- Lifecycle ----

TEST_F(MonoBehaviourTests, AddedScriptWithOnEnableAwakesAndEnablesAtOnceAndStartsAtTheNextFramePass)
{
    // On an active game object, adding the script runs Awake and then OnEnable during AddScript
    // itself. Start waits for the next frame, where it runs right after the frame marker and
    // before the fixed step.
    GameObject& a = NewGameObject("A");
    MonoBehaviour& behaviour = AddScript(a, "FullLifecycle");
    EXPECT_THAT(TakeTrace(), ElementsAre("A.Awake", "A.OnEnable"));
    EXPECT_TRUE(behaviour.DidAwake());
    EXPECT_FALSE(behaviour.DidStart());
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "A.Start", "[fixed]", "A.FixedUpdate", "[physics]", "[update]",
                                         "A.Update", "[late]", "A.LateUpdate", "[end]"));
    // The second frame has no Start, which shows that Start runs only once. The per-phase calls
    // repeat as before.
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "[fixed]", "A.FixedUpdate", "[physics]", "[update]", "A.Update",
                                         "[late]", "A.LateUpdate", "[end]"));
    // Destroying immediately runs OnDisable before OnDestroy, with no frame in between.
    DestroyObjectImmediately(&a);
    EXPECT_THAT(TakeTrace(), ElementsAre("A.OnDisable", "A.OnDestroy"));
}

TEST_F(MonoBehaviourTests, AddedScriptWithoutOnEnableAwakesOnActivation)
{
    GameObject& b = NewGameObject("B");
    // Without OnEnable, adding the script still runs Awake at once. In the first frame, Start
    // again comes before the fixed step.
    AddScript(b, "WithoutOnEnable");
    EXPECT_THAT(TakeTrace(), ElementsAre("B.Awake"));
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "B.Start", "[fixed]", "[physics]", "[update]", "B.Update",
                                         "[late]", "[end]"));
}

// A level load: scripts with OnEnable awake during integration, the others
// at delay -1000, and every Start at -10, so the queued Awake runs first.
TEST_F(MonoBehaviourTests, LoadedScriptsAwakeDuringIntegrationOrBeforeEveryStart)
{
    GameObject& a = NewLoadedGameObject("A", {"FullLifecycle"});
    GameObject& b = NewLoadedGameObject("B", {"WithoutOnEnable"});
    // Loaded objects run no script code until they are integrated.
    EXPECT_TRUE(TakeTrace().empty());
    IntegrateLoaded(a);
    IntegrateLoaded(b);
    EXPECT_THAT(TakeTrace(), ElementsAre("A.Awake", "A.OnEnable"));
    Frame();
    // B's Awake was queued at delay -1000, so it runs at the start of the frame, ahead of both
    // Starts queued at -10. A's Awake had already run during integration.
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "B.Awake", "A.Start", "B.Start", "[fixed]", "A.FixedUpdate",
                                         "[physics]", "[update]", "A.Update", "B.Update", "[late]", "A.LateUpdate",
                                         "[end]"));
}

TEST_F(MonoBehaviourTests, InactiveGameObjectRunsNothingUntilActivated)
{
    GameObject& c = NewGameObject("C", false);
    MonoBehaviour& behaviour = AddScript(c, "FullLifecycle");
    // The script instance is bound even while the object is inactive. Still, no behaviour is
    // registered with the manager, so both frames stay quiet.
    EXPECT_TRUE(behaviour.IsManagedInstanceBound());
    Frames(2);
    // Two quiet frames in a row form the expected trace.
    std::vector<std::string> expected = kQuietFrame;
    expected.insert(expected.end(), kQuietFrame.begin(), kQuietFrame.end());
    EXPECT_THAT(TakeTrace(), ElementsAreArray(expected));
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 0u);

    // Activation runs the Awake and OnEnable that were held back, at once and in that order.
    c.Activate();
    EXPECT_THAT(TakeTrace(), ElementsAre("C.Awake", "C.OnEnable"));
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "C.Start", "[fixed]", "C.FixedUpdate", "[physics]", "[update]",
                                         "C.Update", "[late]", "C.LateUpdate", "[end]"));
    // Deactivation leaves the lists; reactivation does not awake or start again.
    c.Deactivate(kSetInactive);
    EXPECT_THAT(TakeTrace(), ElementsAre("C.OnDisable"));
    c.Activate();
    EXPECT_THAT(TakeTrace(), ElementsAre("C.OnEnable"));
}

TEST_F(MonoBehaviourTests, AwakeThatDisablesItsBehaviourRunsOnDisableAndCancelsStart)
{
    GameObject& d = NewGameObject("D");
    MonoBehaviour& behaviour = AddScript(d, "DisablesItselfInAwake");
    // Disabling itself inside Awake runs OnDisable right after Awake. OnEnable is never traced,
    // and the queued Start is dropped, so the next frame is quiet.
    EXPECT_THAT(TakeTrace(), ElementsAre("D.Awake", "D.OnDisable"));
    EXPECT_FALSE(behaviour.GetEnabled());
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAreArray(kQuietFrame));
    // Enabling it again enables and queues Start again.
    behaviour.SetEnabled(true);
    EXPECT_THAT(TakeTrace(), ElementsAre("D.OnEnable"));
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "D.Start", "[fixed]", "[physics]", "[update]", "D.Update",
                                         "[late]", "[end]"));
}

TEST_F(MonoBehaviourTests, MainRunsBeforeStartAndEachOnce)
{
    GameObject& m = NewGameObject("M");
    // MainAndStart traces Main and Start. Disabling and then enabling again queues Start a second
    // time.
    MonoBehaviour& behaviour = AddScript(m, "MainAndStart");
    // Re-registering queues Start again; it still runs once.
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    Frames(2);
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "M.Main"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "M.Start"), 1);
    // Main must come immediately before Start. The iterator after the first Main must be the first
    // Start.
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "M.Main") + 1, std::find(trace.begin(), trace.end(), "M.Start"));
}

TEST_F(MonoBehaviourTests, ConstructorRunsOnceBeforeAnythingElse)
{
    // The counter is read before the script is added. The script's statics keep their values
    // across tests, so only the increase of exactly one is checked.
    const int32_t before = StaticInt("CountsConstruction", "s_Constructed");
    GameObject& x = NewGameObject("X");
    MonoBehaviour& behaviour = AddScript(x, "CountsConstruction");
    EXPECT_EQ(StaticInt("CountsConstruction", "s_Constructed"), before + 1);
    EXPECT_THAT(TakeTrace(), ElementsAre("X.Awake 7"));
    // The managed instance is the engine object's twin.
    EXPECT_EQ(InstanceIDOfManagedObject(behaviour.GetInstance()), behaviour.GetInstanceID());
    EXPECT_EQ(ResolveManagedHandle<MonoBehaviour>(behaviour.GetInstance()), &behaviour);
}

TEST_F(MonoBehaviourTests, ConstructorExceptionIsReportedAndTheInstanceStays)
{
    GameObject& t = NewGameObject("T");
    // The capture starts before AddScript, so the exception thrown in the script's constructor is
    // caught as one exception report. The instance still stays bound, and Awake still runs.
    ConsoleCapture capture;
    MonoBehaviour& behaviour = AddScript(t, "ThrowsInConstructor");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeException);
    EXPECT_EQ(capture.Reports()[0].message, "InvalidOperationException: constructor failed");
    EXPECT_TRUE(behaviour.IsManagedInstanceBound());
    EXPECT_THAT(TakeTrace(), ElementsAre("T.Awake"));
}

TEST_F(MonoBehaviourTests, UpdateExceptionIsReportedOncePerPassLikeAnInvokedCall)
{
    GameObject& u = NewGameObject("U");
    MonoBehaviour& behaviour = AddScript(u, "ThrowsInUpdate");
    std::vector<ConsoleCapture::Report> passReports;
    std::string passText;
    {
        ConsoleCapture capture;
        behaviour.Update();
        passReports = capture.Reports();
        passText = capture.Text();
    }
    ASSERT_EQ(passReports.size(), 1u);
    EXPECT_EQ(passReports[0].type, kLogTypeException);
    EXPECT_EQ(passReports[0].message, "InvalidOperationException: update failed");
    EXPECT_NE(passReports[0].stackTrace.find("ThrowsInUpdate.Update"), std::string::npos);

    // The same method through the runtime's invoke reports the same entry
    // (whole again once the place is forgotten: a repeat within the second
    // would only be counted).
    WriteAllLogSummaries();
    ConsoleCapture capture;
    // This calls the same Update through the behaviour's cached method and the runtime's invoke.
    // The type, message, stack trace and full captured text must all equal the direct pass.
    behaviour.CallMethod(behaviour.GetCachedMethod(kMethodUpdate));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, passReports[0].type);
    EXPECT_EQ(capture.Reports()[0].message, passReports[0].message);
    EXPECT_EQ(capture.Reports()[0].stackTrace, passReports[0].stackTrace);
    EXPECT_EQ(capture.Text(), passText);

    // The engine goes on: the next pass calls Update again.
    Frame();
    // The trace was not taken since the two direct calls, so it still holds both U.Update entries,
    // followed by the frame's own.
    EXPECT_THAT(TakeTrace(), ElementsAre("U.Update", "U.Update", "[frame]", "[fixed]", "[physics]", "[update]",
                                         "U.Update", "[late]", "[end]"));
}

// From the second pass on the update managers call the method's unmanaged
// entry without asking the behaviour; every pass looks the same, an
// exception included, and a behaviour that leaves the lists is not called.
TEST_F(MonoBehaviourTests, LaterPassesRunLikeTheFirstOne)
{
    GameObject& u = NewGameObject("U");
    AddScript(u, "ThrowsInUpdate");
    GameObject& a = NewGameObject("A");
    MonoBehaviour& lifecycle = AddScript(a, "FullLifecycle");
    // The first frame runs the Starts and is discarded, so the loop checks only the later passes.
    Frame();
    TakeTrace();
    std::vector<ConsoleCapture::Report> firstReports;
    // Each of the three passes must trace the same order and report exactly one exception. On pass
    // 0, firstReports is filled before the comparison, so every pass's stack trace is checked
    // against the first one.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        ConsoleCapture capture;
        Frame();
        EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "[fixed]", "A.FixedUpdate", "[physics]", "[update]",
                                             "U.Update", "A.Update", "[late]", "A.LateUpdate", "[end]"));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, "InvalidOperationException: update failed");
        if (pass == 0)
            firstReports = capture.Reports();
        EXPECT_EQ(capture.Reports()[0].stackTrace, firstReports[0].stackTrace);
    }
    // The two behaviours leave the update lists in two different ways: by disabling the behaviour,
    // and by deactivating its game object. The frame that follows must be quiet.
    lifecycle.SetEnabled(false);
    u.Deactivate(kSetInactive);
    TakeTrace();
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAreArray(kQuietFrame));
    // After both re-enter the lists in this order, A.Update is expected before U.Update, the
    // reverse of the earlier passes.
    lifecycle.SetEnabled(true);
    u.Activate();
    TakeTrace();
    ConsoleCapture capture;
    Frames(2);
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "[fixed]", "A.FixedUpdate", "[physics]", "[update]", "A.Update",
                                         "U.Update", "[late]", "A.LateUpdate", "[end]", "[frame]", "[fixed]",
                                         "A.FixedUpdate", "[physics]", "[update]", "A.Update", "U.Update", "[late]",
                                         "A.LateUpdate", "[end]"));
    // Two passes each report U's exception once, so there are two reports.
    EXPECT_EQ(capture.Reports().size(), 2u);
}

TEST_F(MonoBehaviourTests, UpdateDeclaredByAGenericBaseClassRunsEveryPass)
{
    GameObject& g = NewGameObject("G");
    // Each script gets Update from a generic base class, one over a value type and one over a
    // reference type. The trace records the type argument, and both must run in every pass.
    AddScript(g, "UpdatesThroughGenericBase");
    GameObject& r = NewGameObject("R");
    AddScript(r, "UpdatesThroughReferenceGenericBase");
    TakeTrace();
    Frames(2);
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "[fixed]", "[physics]", "[update]", "G.Update Int32",
                                         "R.Update String", "[late]", "[end]", "[frame]", "[fixed]", "[physics]",
                                         "[update]", "G.Update Int32", "R.Update String", "[late]", "[end]"));
}

TEST_F(MonoBehaviourTests, UnusableScriptsLeaveTheBehaviourWithoutInstance)
{
    // Each case pairs a script name with the one warning SetScript must log for it.
    struct Case {
        const char* className;
        std::string warning;
    };
    const Case cases[] = {
        {"NoSuchClass", "The class defined in script file named 'NoSuchClass' does not match the file name!"},
        {"PlainClass", "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!"},
        {"AbstractScript", "The class in script file named 'AbstractScript' is abstract. Change script to be not "
                           "abstract!"},
    };
    GameObject& gameObject = NewGameObject("U");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The behaviour is made without a game object. Setting an unusable script logs one warning
        // and leaves no managed instance. Adding it to the game object then registers nothing, and
        // it is destroyed so that the next case again starts from a count of 0.
        MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
        ConsoleCapture capture;
        behaviour->SetScript(PPtr<MonoScript>(&Script(c.className)));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, c.warning);
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeWarning);
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        gameObject.AddComponentInternal(behaviour);
        EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 0u);
        DestroyObjectImmediately(behaviour);
    }
    MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
    ConsoleCapture capture;
    // An empty script reference gives the missing-script warning. This behaviour was never added
    // to a game object and is removed with DeleteObjectInstance.
    behaviour->SetScript(PPtr<MonoScript>());
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "The referenced script on this Behaviour is missing!");
    DeleteObjectInstance(behaviour);
}

TEST_F(MonoBehaviourTests, ScriptableObjectEnablesAndAwakesWithoutGameObject)
{
    ConsoleCapture capture;
    // Loading the SettingsAsset script lets the managed `new` in CreateWithNew map to a script.
    // The warning is logged, yet an engine object is still created, and it traces OnEnable before
    // Awake.
    Script("SettingsAsset");
    CallStatic("ScriptableObjects", "CreateWithNew", {});
    EXPECT_THAT(TakeTrace(), ElementsAre("SettingsAsset.OnEnable", "SettingsAsset.Awake"));
    ASSERT_FALSE(capture.Reports().empty());
    EXPECT_EQ(capture.Reports()[0].message,
              "SettingsAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new "
              "SettingsAsset.");
    std::vector<Object*> behaviours;
    // Exactly one MonoBehaviour object exists. It has no game object and is of the
    // ScriptableObject kind.
    FindObjectsOfClass(ClassIDs::MonoBehaviour, &behaviours, false);
    ASSERT_EQ(behaviours.size(), 1u);
    MonoBehaviour* settings = static_cast<MonoBehaviour*>(behaviours[0]);
    EXPECT_EQ(settings->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(settings->GetScriptKind(), kScriptKindScriptableObject);
    // WillUnloadScriptObject traces OnDisable. Destroying afterwards traces OnDisable again, then
    // OnDestroy.
    EXPECT_TRUE(settings->WillUnloadScriptObject());
    EXPECT_THAT(TakeTrace(), ElementsAre("SettingsAsset.OnDisable"));
    DestroyObjectImmediately(settings);
    EXPECT_THAT(TakeTrace(), ElementsAre("SettingsAsset.OnDisable", "SettingsAsset.OnDestroy"));
}

TEST_F(MonoBehaviourTests, ScriptableObjectsNeedAScriptableObjectScript)
{
    Script("FullLifecycle");
    ConsoleCapture capture;
    // A class that does not derive from ScriptableObject and a null type both give nullptr, and
    // each logs its own message. ConstructWithoutScript adds the two messages for a class with no
    // script.
    EXPECT_EQ(CreateScriptableObjectFromType(MonoTestEnvironment::Get().ScriptClass("FullLifecycle")), nullptr);
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr), nullptr);
    CallStatic("ScriptableObjects", "ConstructWithoutScript", {});
    std::vector<std::string> messages;
    for (const ConsoleCapture::Report& report : capture.Reports())
        messages.push_back(report.message);
    EXPECT_THAT(messages,
                ElementsAre("Instance of FullLifecycle couldn't be created. The the script class needs to derive "
                            "from ScriptableObject.",
                            "Instance couldn't be created because type was null.",
                            "UnlistedAsset must be instantiated using the ScriptableObject.CreateInstance method "
                            "instead of new UnlistedAsset.",
                            "Instance of UnlistedAsset couldn't be created because there is no script with that name."));
    // None of the four failed attempts leaves a MonoBehaviour object behind.
    std::vector<Object*> behaviours;
    FindObjectsOfClass(ClassIDs::MonoBehaviour, &behaviours, false);
    EXPECT_TRUE(behaviours.empty());
}

TEST_F(MonoBehaviourTests, FixedFieldsRoundTripAndReadingBindsTheScript)
{
    MonoBehaviour* source = CreateObjectOfClass<MonoBehaviour>();
    source->SetName("Settings");
    source->SetScript(PPtr<MonoScript>(&Script("SettingsAsset")));
    // Only the fixed fields are listed, in this order. The written stream's length is a multiple
    // of 4.
    EXPECT_THAT(FieldNames(*source), ElementsAre("m_GameObject", "m_Enabled", "m_Script", "m_Name"));
    const Bytes bytes = WriteFields(*source);
    EXPECT_EQ(bytes.size() % 4, 0u);

    MonoBehaviour* read = CreateObjectOfClass<MonoBehaviour>();
    // Reading into a fresh behaviour restores the name and the script reference. It also binds the
    // script, which makes the object's kind ScriptableObject.
    EXPECT_TRUE(ReadFields(*read, bytes));
    EXPECT_STREQ(read->GetName(), "Settings");
    EXPECT_EQ(read->GetScript().GetInstanceID(), Script("SettingsAsset").GetInstanceID());
    // Reading bound the script: the instance exists before any field of the script would be read.
    EXPECT_TRUE(read->IsManagedInstanceBound());
    EXPECT_EQ(read->GetScriptKind(), kScriptKindScriptableObject);
    DestroyObjectImmediately(source);
    DestroyObjectImmediately(read);
    // This discards whatever the two destroys traced, so nothing is left in the trace.
    TakeTrace();
}

// ---- Messages and named calls ----

TEST_F(MonoBehaviourTests, EngineMessagesReachScriptsWithTheirArguments)
{
    GameObject& r = NewGameObject("R");
    MonoBehaviour& behaviour = AddScript(r, "MessageReceiver");
    // MessageData carries the int and bool arguments. A default MessageData is used for messages
    // that take none. The trace writes the bool as True.
    MessageData level = MessageData::FromInt(3);
    SendMessageToComponents(r, kOnLevelWasLoaded, level);
    MessageData paused = MessageData::FromBool(true);
    SendMessageToComponents(r, kOnApplicationPause, paused);
    MessageData none;
    SendMessageToComponents(r, kOnBecameVisible, none);
    SendMessageToComponents(r, kOnPreCull, none);
    EXPECT_THAT(TakeTrace(), ElementsAre("R.OnLevelWasLoaded 3", "R.OnApplicationPause True", "R.OnBecameVisible",
                                         "R.OnPreCull"));
    // GameObjectHandlesMessage is true for a message the receiver's script defines, and false for
    // OnTriggerEnter, which it does not.
    EXPECT_TRUE(GameObjectHandlesMessage(r, kOnLevelWasLoaded));
    EXPECT_FALSE(GameObjectHandlesMessage(r, kOnTriggerEnter));

    // A disabled behaviour still receives messages, but not the rendering ones.
    behaviour.SetEnabled(false);
    // While disabled, OnLevelWasLoaded still arrives, but the rendering message OnPreCull does
    // not.
    SendMessageToComponents(r, kOnLevelWasLoaded, level);
    SendMessageToComponents(r, kOnPreCull, none);
    EXPECT_THAT(TakeTrace(), ElementsAre("R.OnLevelWasLoaded 3"));
}

TEST_F(MonoBehaviourTests, NamedCallsMatchTheArgumentToTheParameter)
{
    GameObject& r = NewGameObject("R");
    AddScript(r, "MessageReceiver");
    // A null error means the case must log nothing. Otherwise exactly one report with that message
    // is expected.
    struct Case {
        const char* method;
        MonoObject* argument;
        std::vector<std::string> trace;
        const char* error;
    };
    const Case cases[] = {
        {"TakesFloat", Box(3), {"R.TakesFloat 3"}, nullptr},
        {"TakesInt", Box(2.75f), {"R.TakesInt 2"}, nullptr},     // truncated toward zero
        {"TakesInt", Box(-2.75f), {"R.TakesInt -2"}, nullptr},
        {"TakesInt", Box(3.0e10f), {"R.TakesInt 2147483647"}, nullptr},   // saturated
        {"TakesString", Text("text"), {"R.TakesString text"}, nullptr},
        {"NoArguments", Box(1), {"R.NoArguments"}, nullptr},     // the argument is dropped
        {"TakesTwo", Box(1), {}, "Failed to call function TakesTwo of class MessageReceiver\nCalling function "
                                 "TakesTwo with 1 parameter but the function requires 2."},
        {"TakesInt", nullptr, {}, "Failed to call function TakesInt of class MessageReceiver\nCalling function "
                                  "TakesInt with no parameters but the function requires 1."},
        // A string for an int goes to managed reflection, which refuses it.
        {"TakesInt", Text("7"), {}, "MissingMethodException: Method 'MessageReceiver.TakesInt' not found."},
        {"NoSuchMethod", nullptr, {}, nullptr},
    };
    // SendScriptMessageToGameObject returns true whenever the method exists, even when the call
    // fails and logs an error. Only NoSuchMethod returns false, and it logs nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ConsoleCapture capture;
        const bool called = SendScriptMessageToGameObject(r, c.method, c.argument);
        EXPECT_EQ(called, std::string(c.method) != "NoSuchMethod");
        EXPECT_THAT(TakeTrace(), ElementsAreArray(c.trace));
        if (c.error != nullptr) {
            ASSERT_EQ(capture.Reports().size(), 1u);
            EXPECT_EQ(capture.Reports()[0].message, c.error);
        } else {
            EXPECT_TRUE(capture.Reports().empty()) << capture.Text();
        }
    }
}

TEST_F(MonoBehaviourTests, NamedCallsReachDisabledBehavioursButNotInactiveGameObjects)
{
    GameObject& r = NewGameObject("R");
    MonoBehaviour& behaviour = AddScript(r, "MessageReceiver");
    // The call still reaches the disabled behaviour and returns true. After deactivation it
    // returns false, and the trace holds only the first call.
    behaviour.SetEnabled(false);
    EXPECT_TRUE(SendScriptMessageToGameObject(r, "NoArguments", nullptr));
    r.Deactivate(kSetInactive);
    EXPECT_FALSE(SendScriptMessageToGameObject(r, "NoArguments", nullptr));
    EXPECT_THAT(TakeTrace(), ElementsAre("R.NoArguments"));
}

TEST_F(MonoBehaviourTests, NamedCallReturningAnEnumeratorStartsACoroutine)
{
    GameObject& r = NewGameObject("R");
    AddScript(r, "MessageReceiver");
    // One frame first runs Start, and its trace is dropped, so only the routine's entries remain.
    Frame();
    TakeTrace();
    // Routine returns an enumerator. Its first step runs inside the named call, and the next step
    // runs in the following frame, after the update marker.
    SendScriptMessageToGameObject(r, "Routine", nullptr);
    EXPECT_THAT(TakeTrace(), ElementsAre("R.Routine 1"));
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "[fixed]", "[physics]", "[update]", "R.Routine 2", "[late]",
                                         "[end]"));
}

// ---- Timed invocation ----

TEST_F(MonoBehaviourTests, InvokeRepeatRateIsZeroOrAboveTheLimit)
{
    struct Case {
        float repeatRate;
        bool accepted;
        int calls;   // over three frames
    };
    // A rate of 0 is accepted and calls once. 0.00001 and negative rates are refused, so the limit
    // lies between 0.00001 and 0.00002. At 0.00002, three frames times three runs per frame give 9
    // calls.
    const Case cases[] = {
        {0.0f, true, 1},
        {0.00001f, false, 0},
        {-1.0f, false, 0},
        // Due again at once: one call in each of the three runs of a frame
        // (after the fixed step, Update and LateUpdate).
        {0.00002f, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeatRate);
        GameObject& gameObject = NewGameObject("I");
        MonoBehaviour& behaviour = AddScript(gameObject, "MessageReceiver");
        EXPECT_EQ(ScheduleInvoke(&behaviour, "Ping", 0.0f, c.repeatRate), c.accepted);
        Frames(3);
        const std::vector<std::string> trace = TakeTrace();
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "I.Ping"), c.calls);
        // One frame after the destroy, the delayed-call manager must hold no calls, so no invoke
        // outlives its behaviour.
        DestroyObjectImmediately(&gameObject);
        Frame();
        EXPECT_EQ(GetDelayedCallManager()->GetCallCount(), 0u);
        TakeTrace();
    }
}

TEST_F(MonoBehaviourTests, InvokedMethodRunsWhenDisabledButNotWhenDestroyed)
{
    GameObject& kept = NewGameObject("K");
    MonoBehaviour& disabled = AddScript(kept, "MessageReceiver");
    GameObject& gone = NewGameObject("G");
    MonoBehaviour& destroyed = AddScript(gone, "MessageReceiver");
    // Both schedule InvokePing with 0.3. Then one behaviour is disabled and its object
    // deactivated, while the other object is destroyed.
    disabled.InvokeMethodOrCoroutine(Method(disabled, "InvokePing"), Box(0.3f));
    destroyed.InvokeMethodOrCoroutine(Method(destroyed, "InvokePing"), Box(0.3f));
    disabled.SetEnabled(false);
    kept.Deactivate(kSetInactive);
    DestroyObjectImmediately(&gone);
    Frame();   // t = 0.25: not yet due
    Frame();   // t = 0.5: due after the fixed step
    // Only K.Ping appears, after the physics marker of the second frame. G's call vanished with
    // its object.
    EXPECT_THAT(TakeTrace(), ElementsAreArray(std::vector<std::string>{
                                 "[frame]", "[fixed]", "[physics]", "[update]", "[late]", "[end]", "[frame]",
                                 "[fixed]", "[physics]", "K.Ping", "[update]", "[late]", "[end]"}));
    // A name without a parameterless method does nothing.
    EXPECT_TRUE(ScheduleInvoke(&disabled, "TakesInt", 0.0f, 0.0f));
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAreArray(kQuietFrame));
}

// ---- Destruction while script code runs ----

TEST_F(MonoBehaviourTests, DestroyedWhileItsScriptRunsIsTornDownAtOnceAndFreedLater)
{
    // Each case sets when the script destroys, and whether it destroys itself or its game object.
    struct Case {
        const char* when;
        const char* what;
        // The trace of the pass in which the script destroys.
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"Update", "self", {"X.OnDisable", "X.OnDestroy", "X.Update destroyed True deferred 1"}},
        {"Update", "game object", {"X.OnDisable", "X.OnDestroy", "X.Update destroyed True deferred 1"}},
        {"Start", "self", {"X.OnDisable", "X.OnDestroy", "X.Start destroyed True deferred 1"}},
        {"Routine", "game object", {"X.OnDisable", "X.OnDestroy", "X.Routine destroyed True deferred 1",
                                    "X.Routine after"}},
        {"OnLevelWasLoaded", "self", {"X.OnDisable", "X.OnDestroy", "X.OnLevelWasLoaded destroyed True deferred 1"}},
        {"Named", "game object", {"X.OnDisable", "X.OnDestroy", "X.Named destroyed True deferred 1"}},
        {"Awake", "self", {"X.OnDisable", "X.OnDestroy", "X.Awake destroyed True deferred 1"}},
        {"OnEnable", "game object", {"X.OnDisable", "X.OnDestroy", "X.OnEnable destroyed True deferred 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.when) + " destroys " + c.what);
        SetStaticString("DestroysImmediately", "s_When", c.when);
        SetStaticString("DestroysImmediately", "s_What", c.what);
        GameObject& x = NewGameObject("X");
        const InstanceID gameObjectID = x.GetInstanceID();
        std::string error;
        Component* added = AddComponent(x, ClassIDs::MonoBehaviour, &Script("DestroysImmediately"), &error);
        // Destroying during Awake or OnEnable happens inside AddComponent, which then returns
        // nullptr. Those cases skip the frames.
        const bool destroyedWhileAdded = std::string(c.when) == "Awake" || std::string(c.when) == "OnEnable";
        EXPECT_EQ(added == nullptr, destroyedWhileAdded);
        if (!destroyedWhileAdded) {
            MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(added);
            const InstanceID behaviourID = behaviour.GetInstanceID();
            // Routine, Named and OnLevelWasLoaded are started directly. The Update and Start cases
            // are reached by the two frames.
            if (std::string(c.when) == "Routine")
                behaviour.InvokeMethodOrCoroutine(Method(behaviour, "Routine"), nullptr);
            if (std::string(c.when) == "Named")
                SendScriptMessageToGameObject(x, "Named", nullptr);
            if (std::string(c.when) == "OnLevelWasLoaded") {
                MessageData level = MessageData::FromInt(1);
                SendMessageToComponents(x, kOnLevelWasLoaded, level);
            }
            Frames(2);
            // After two frames the behaviour is no longer in the registry.
            EXPECT_EQ(FindObjectInRegistry(behaviourID), nullptr);
        }
        std::vector<std::string> trace = TakeTrace();
        // This drops the bracketed phase markers, so only the script entries are compared. In each
        // case OnDisable and OnDestroy come before the script's own line, so teardown ran while
        // the script was still inside its call.
        trace.erase(std::remove_if(trace.begin(), trace.end(),
                                   [](const std::string& entry) { return entry[0] == '['; }),
                    trace.end());
        EXPECT_THAT(trace, ElementsAreArray(c.trace));
        // Nothing is left waiting to be freed once the cases have run.
        EXPECT_EQ(GetDeferredObjectCount(), 0);
        GameObject* remaining = DynamicObjectCast<GameObject>(FindObjectInRegistry(gameObjectID));
        // Destroying the game object removes it from the registry. Destroying only the behaviour
        // leaves the game object with one component.
        if (std::string(c.what) == "game object") {
            EXPECT_EQ(remaining, nullptr);
        } else {
            ASSERT_NE(remaining, nullptr) << "only the behaviour goes";
            EXPECT_EQ(remaining->GetComponentCount(), 1);
        }
    }
}

TEST_F(MonoBehaviourTests, BehaviourDestroyedByAnotherWhileInTheCallChainStaysUntilTheChainReturns)
{
    // With these statics, T's Named destroys the object stored in s_Other, which is the sending
    // behaviour.
    SetStaticString("DestroysImmediately", "s_When", "Named");
    SetStaticString("DestroysImmediately", "s_What", "other");
    GameObject& sender = NewGameObject("S");
    MonoBehaviour& sending = AddScript(sender, "SendsToOther");
    GameObject& target = NewGameObject("T");
    MonoBehaviour& destroying = AddScript(target, "DestroysImmediately");
    SetStaticObject("DestroysImmediately", "s_Other", sending.GetInstance());
    SetStaticObject("SendsToOther", "s_Target", destroying.GetInstance());
    const InstanceID sendingID = sending.GetInstanceID();
    Frame();
    // The statics are cleared after the frame, so the managed side keeps no reference to the
    // destroyed behaviour for later tests.
    SetStaticObject("DestroysImmediately", "s_Other", nullptr);
    SetStaticObject("SendsToOther", "s_Target", nullptr);
    std::vector<std::string> trace = TakeTrace();
    // S's Update sends Named to T, and T destroys S. S.OnDestroy runs inside that call, yet
    // S.Update goes on and traces its line after it, before LateUpdate.
    EXPECT_THAT(trace, ElementsAre("[frame]", "[fixed]", "[physics]", "[update]", "S.Update", "S.OnDestroy",
                                   "T.Named destroyed True deferred 1", "S.Update after False", "[late]", "[end]"));
    // Once the frame returns, the sending behaviour has been freed.
    EXPECT_EQ(FindObjectInRegistry(sendingID), nullptr);
}

TEST_F(MonoBehaviourTests, DestroyingTheSameBehaviourTwiceOnlyReports)
{
    GameObject& gameObject = NewGameObject("P");
    MonoBehaviour& behaviour = AddScript(gameObject, "FullLifecycle");
    TakeTrace();
    // The first PrepareDestroy runs OnDestroy. The second logs the message once and calls no
    // script, so only one OnDestroy is traced.
    behaviour.PrepareDestroy();
    ConsoleCapture capture;
    behaviour.PrepareDestroy();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
    EXPECT_THAT(TakeTrace(), ElementsAre("P.OnDestroy"));
}

} // namespace

} // namespace Velto::Testing
