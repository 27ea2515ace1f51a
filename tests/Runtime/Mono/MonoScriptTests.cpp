/*
 * Tests how a MonoScript binds the methods of its managed class, and how the manager finds
 * scripts. A script's method cache has fixed common slots followed by one slot per message, and
 * methods of the wrong shape are reported as script errors. The file also checks the script kind
 * chosen for each class, MonoManager lookups by class name and by managed class, scripts made for
 * classes that have no asset, the serialized type tree, and the mapping from managed classes to
 * engine class IDs. Scripts come from the fixture's Script helper, which takes a class name, a
 * namespace and an editor flag. Console output is captured around each step so reported errors can
 * be compared exactly.
 */
#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace Velto::Testing {

namespace {

using MonoScriptTests = ScriptBehaviourTest;

// The fixed entries and messages bound for a script.
struct BoundMethods {
    // Indexes of the fixed slots that hold a method, in ascending order, because they are pushed
    // while counting up.
    std::vector<int> fixed;
    // Names of the messages that hold a method, sorted so the expected lists do not depend on
    // message IDs.
    std::vector<std::string> messages;
};

// Reads the cache as one flat table. Slots 0 to kCommonScriptMethodCount - 1 are the fixed
// entries, and message m sits at kCommonScriptMethodCount + m. For example, if the count were 20,
// message 3 would be slot 23. The message handler turns each bound message ID back into its name.
BoundMethods Bound(const MonoScript& script)
{
    BoundMethods bound;
    const ScriptMethodCache& cache = script.GetMethodCache();
    for (int i = 0; i < kCommonScriptMethodCount; ++i) {
        if (cache.GetMethod(i) != nullptr)
            bound.fixed.push_back(i);
    }
    const MessageHandler& handler = GetMessageHandler();
    for (int32_t message = 0; message < handler.GetMessageCount(); ++message) {
        if (cache.GetMethod(kCommonScriptMethodCount + message) != nullptr)
            bound.messages.push_back(handler.GetMessageName(message));
    }
    std::sort(bound.messages.begin(), bound.messages.end());
    return bound;
}

// Returns the text of every captured report. It also fails the test for any report that is not an
// error, so a warning cannot pass for an expected error.
std::vector<std::string> ErrorMessages(const ConsoleCapture& capture)
{
    std::vector<std::string> messages;
    for (const ConsoleCapture::Report& report : capture.Reports()) {
        EXPECT_EQ(report.type, kLogTypeError) << report.message;
        messages.push_back(report.message);
    }
    return messages;
}

std::string MessageError(const char* message, const std::string& reason)
{
    // Builds the three-line form used for a rejected message method: a header naming the message,
    // the reason, and the closing notice.
    return std::string("Script error: ") + message + "\n" + reason + "\nThe message will be ignored.";
}

std::string WrongParameter(const char* message, const char* expected)
{
    // With an empty expected type, as in the OnLevelWasLoaded case, the reason ends right after
    // the colon and space.
    return MessageError(message, std::string("This message parameter has to be of type: ") + expected);
}

TEST_F(MonoScriptTests, MethodCacheBindsValidMethodsAndReportsEachInvalidOneOnce)
{
    struct Case {
        const char* className;
        bool editorScript;
        ScriptKind kind;
        std::vector<int> fixed;
        std::vector<std::string> messages;
        std::vector<std::string> errors;
    };
    // The fixed slots expected for EveryPlainMethod. Slots 16 and 17 stay empty even for that
    // class.
    const std::vector<int> everyPlain = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
    // Errors are listed in the order they are reported. SettingsAsset appears twice: as a normal
    // script it is a scriptable object, and as an editor script it is an editor script, with the
    // same fixed slots in both cases.
    const Case cases[] = {
        {"EveryPlainMethod", false, kScriptKindBehaviour, everyPlain, {}, {}},
        // A coroutine Start or Main binds only the either-form entries.
        {"CoroutineStartAndMain", false, kScriptKindBehaviour, {kMethodCoroutineStart, kMethodCoroutineMain}, {}, {}},
        {"CoroutineUpdate",
         false,
         kScriptKindBehaviour,
         {},
         {},
         {"Script error: Update() can not be a coroutine.", "Script error: OnEnable() can not be a coroutine."}},
        {"ParameterLifecycle",
         false,
         kScriptKindBehaviour,
         {},
         {},
         {"Script error: Update() can not take parameters.", "Script error: Awake() can not take parameters.",
          "Script error: OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be "
          "ignored."}},
        {"TriggerTakesCollider",
         false,
         kScriptKindBehaviour,
         {},
         {"OnTriggerEnter", "OnTriggerExit", "OnTriggerStay"},
         {}},
        // A base class of the parameter's engine class binds; another
        // component class and an int do not.
        {"TriggerTakesComponent",
         false,
         kScriptKindBehaviour,
         {},
         {"OnTriggerEnter"},
         {WrongParameter("OnTriggerExit", "Collider"), WrongParameter("OnTriggerStay", "Collider")}},
        {"LevelMessages",
         false,
         kScriptKindBehaviour,
         {},
         {"OnApplicationPause", "OnControllerColliderHit", "OnJointBreak", "OnPlayerConnected"},
         {MessageError("OnApplicationFocus", "The message must have 0 or 1 parameters."),
          MessageError("OnApplicationQuit", "The message may not have any parameters."),
          WrongParameter("OnLevelWasLoaded", "")}},
        {"MessageDerived", false, kScriptKindBehaviour, {}, {"OnBecameVisible", "OnLevelWasLoaded"}, {}},
        {"MessageHiding", false, kScriptKindBehaviour, {}, {"OnBecameVisible", "OnLevelWasLoaded"}, {}},
        {"SettingsAsset", false, kScriptKindScriptableObject, {3, 7, 8, 18}, {}, {}},
        {"SettingsAsset", true, kScriptKindEditorScript, {3, 7, 8, 18}, {}, {}},
        // Editor-only behaviours, abstract classes, other classes and missing
        // classes get no methods.
        {"EveryPlainMethod", true, kScriptKindOtherClass, {}, {}, {}},
        {"AbstractScript", false, kScriptKindAbstract, {}, {}, {}},
        {"PlainClass", false, kScriptKindOtherClass, {}, {}, {}},
        {"NoSuchClass", false, kScriptKindMissingClass, {}, {}, {}},
    };
    // Each script is made after its capture starts, so errors raised while its cache is built are
    // caught for that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + (c.editorScript ? " (editor)" : ""));
        ConsoleCapture capture;
        MonoScript& script = Script(c.className, "", c.editorScript);
        EXPECT_EQ(script.GetScriptKind(), c.kind);
        const BoundMethods bound = Bound(script);
        EXPECT_THAT(bound.fixed, testing::ElementsAreArray(c.fixed));
        EXPECT_THAT(bound.messages, testing::ElementsAreArray(c.messages));
        EXPECT_THAT(ErrorMessages(capture), testing::ElementsAreArray(c.errors));
        // Only a missing class leaves the class null. Abstract classes and other classes still
        // resolve to a class, even though no methods are bound.
        EXPECT_EQ(script.GetClass() == nullptr, c.kind == kScriptKindMissingClass);
    }
}

TEST_F(MonoScriptTests, DerivedMethodHidesTheBaseMethodOfItsName)
{
    const int32_t message = kOnLevelWasLoaded.messageID;
    // The message slot is found with the same offset that Bound uses.
    MonoMethod* derived = Script("MessageHiding").GetMethodCache().GetMethod(kCommonScriptMethodCount + message);
    MonoMethod* inherited = Script("MessageDerived").GetMethodCache().GetMethod(kCommonScriptMethodCount + message);
    ASSERT_NE(derived, nullptr);
    ASSERT_NE(inherited, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_method_get_class(derived)), "MessageHiding");
    // MessageDerived has no method of its own for this message, so its slot holds the base class's
    // method.
    EXPECT_STREQ(mono_class_get_name(mono_method_get_class(inherited)), "MessageBase");
    // Static methods never enter the map; instance methods of every script class do.
    const ScriptMethodCache& cache = Script("EveryPlainMethod").GetMethodCache();
    EXPECT_EQ(cache.FindMethod("StaticHelper"), nullptr);
    EXPECT_NE(cache.FindMethod("OnDisableINTERNAL"), nullptr);
}

// Script() has already built the cache and reported its errors before the capture starts. Only a
// rebuild reports them again, so the count of 2 matches the two CoroutineUpdate errors listed in
// the first test.
TEST_F(MonoScriptTests, RebuildingAgainReportsAgain)
{
    MonoScript& script = Script("CoroutineUpdate");
    ConsoleCapture capture;
    script.ActivateAfterLoad(kActivateIntegratedFromLoadingThread);   // mode bit 1: no rebuild
    EXPECT_TRUE(capture.Reports().empty());
    script.ActivateAfterLoad(kActivateInstantiated);
    EXPECT_EQ(capture.Reports().size(), 2u);
}

TEST_F(MonoScriptTests, LookupsByClassNameIgnoreNamespaceAndDropUnloadedScripts)
{
    MonoManager& manager = MonoTestEnvironment::Get().Manager();
    MonoScript& global = Script("SameName");
    MonoScript& copy = Script("SameName", "Copy");
    // The two classes must differ, so the name lookup really has two candidates to choose between.
    ASSERT_NE(global.GetClass(), copy.GetClass());
    // Runtime instance IDs count down: the later script comes first. Two
    // scripts of one class name are not told apart by name.
    EXPECT_EQ(manager.FindScriptByClassName("SameName"), &copy);
    // Looking up by managed class does tell the two scripts apart.
    EXPECT_EQ(manager.FindScriptByManagedClass(global.GetClass()), &global);
    // The full name joins namespace and class name with a dot. An empty namespace gives the bare
    // name.
    EXPECT_EQ(copy.GetScriptFullClassName(), "Copy.SameName");
    EXPECT_EQ(global.GetScriptFullClassName(), "SameName");

    // This script is registered by hand, so the manager holds an entry that can be deleted behind
    // its back.
    MonoScript* unloaded = CreateObjectOfClass<MonoScript>();
    unloaded->SetClass("Unloaded", "", kScriptAssembly, false);
    manager.AddScript(unloaded);
    // A walk over the whole set drops what earlier tests unloaded.
    EXPECT_EQ(manager.FindScriptByClassName("NotAScript"), nullptr);
    // The size is taken after that walk, so the count below changes only because of this deletion.
    const size_t before = manager.GetScripts().size();
    DeleteObjectInstance(unloaded);
    // The lookup walk drops the deleted script, so the set shrinks by exactly one.
    EXPECT_EQ(manager.FindScriptByClassName("Unloaded"), nullptr);
    EXPECT_EQ(manager.GetScripts().size(), before - 1);
}

TEST_F(MonoScriptTests, ScriptForAClassWithoutAssetIsMadeAndRegistered)
{
    MonoManager& manager = MonoTestEnvironment::Get().Manager();
    MonoClass* klass = MonoTestEnvironment::Get().ScriptClass("MainAndStart");
    // No script exists for this class beforehand, so the one returned below must have been made by
    // the call.
    ASSERT_EQ(manager.FindScriptByManagedClass(klass), nullptr);
    MonoScript* script = CreateScriptForClass(klass);
    ASSERT_NE(script, nullptr);
    // A negative instance ID, which fits the runtime IDs that count down.
    EXPECT_LT(script->GetInstanceID(), 0);
    EXPECT_EQ(script->GetScriptKind(), kScriptKindBehaviour);
    EXPECT_EQ(script->GetClass(), klass);
    // rfind with a start position of 0 only matches at position 0, so this is a prefix test on the
    // assembly name.
    EXPECT_EQ(script->GetAssemblyName().rfind("BehaviourScripts, Version=", 0), 0u) << script->GetAssemblyName();
    EXPECT_EQ(manager.FindScriptByManagedClass(klass), script);
    // The script made here is deleted, so the manager does not keep it for later tests.
    DeleteObjectInstance(script);
}

TEST_F(MonoScriptTests, SerializedFormListsTheScriptFieldsAfterTheName)
{
    MonoScript& script = Script("MainAndStart");
    TypeTreeNode root;
    GenerateTypeTree(script, root);
    EXPECT_EQ(root.typeName, "MonoScript");
    std::vector<std::string> fields;
    for (const TypeTreeNode& child : root.children)
        fields.push_back(child.typeName + " " + child.fieldName);
    // ElementsAre checks order: the object name comes first, then the script fields in the order
    // they are serialized.
    EXPECT_THAT(fields, testing::ElementsAre("string m_Name", "SInt32 m_ExecutionOrder", "UInt32 m_PropertiesHash",
                                             "string m_ClassName", "string m_Namespace", "string m_AssemblyName",
                                             "bool m_IsEditorScript"));
    EXPECT_EQ(root.version, 4);
}

TEST_F(MonoScriptTests, ManagedClassesMapToTheirEngineClass)
{
    const MonoManager& manager = MonoTestEnvironment::Get().Manager();
    struct Case {
        MonoClass* klass;
        ClassID expected;
    };
    // Both script classes map to the MonoBehaviour ID, including the scriptable-object kind.
    // Engine classes map to their own ID. A plain class and null both give -1.
    const Case cases[] = {
        {MonoTestEnvironment::Get().ScriptClass("FullLifecycle"), ClassIDs::MonoBehaviour},
        {MonoTestEnvironment::Get().ScriptClass("SettingsAsset"), ClassIDs::MonoBehaviour},
        {manager.LookupEngineClass("Collider", false), ClassIDs::Collider},
        {manager.LookupEngineClass("Object", false), ClassIDs::Object},
        {MonoTestEnvironment::Get().ScriptClass("PlainClass"), -1},
        {nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.klass != nullptr ? mono_class_get_name(c.klass) : "null");
        EXPECT_EQ(ManagedClassToClassID(c.klass), c.expected);
    }
    // True only for an engine class other than MonoBehaviour. MonoBehaviour itself and script
    // classes give false.
    EXPECT_TRUE(IsEngineClassNotScript(manager.LookupEngineClass("Transform", false)));
    EXPECT_FALSE(IsEngineClassNotScript(manager.LookupEngineClass("MonoBehaviour", false)));
    EXPECT_FALSE(IsEngineClassNotScript(MonoTestEnvironment::Get().ScriptClass("FullLifecycle")));
}

TEST_F(MonoScriptTests, MethodLookupsWalkTheBaseClasses)
{
    MonoClass* derived = MonoTestEnvironment::Get().ScriptClass("MessageDerived");
    // MessageDerived declares no OnBecameVisible of its own, so the method found must come from
    // walking up to MessageBase.
    MonoMethod* found = FindParameterlessInstanceMethod(derived, "OnBecameVisible");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_method_get_class(found)), "MessageBase");
    EXPECT_EQ(FindParameterlessInstanceMethod(derived, "OnLevelWasLoaded"), nullptr);   // takes a parameter
    MonoClass* plain = MonoTestEnvironment::Get().ScriptClass("EveryPlainMethod");
    // Static methods are skipped even when they take no parameters.
    EXPECT_EQ(FindParameterlessInstanceMethod(plain, "StaticHelper"), nullptr);
    MonoMethod* suffix = FindInstanceMethodBySuffix(plain, "Update");
    ASSERT_NE(suffix, nullptr);
    EXPECT_STREQ(mono_method_get_name(suffix), "Update");   // the first in declaration order
    // When no instance method ends with the suffix, the lookup returns null.
    EXPECT_EQ(FindInstanceMethodBySuffix(plain, "NoSuchMethodUpdateX"), nullptr);
}

} // namespace

} // namespace Velto::Testing
