/*
 * Exercises the Mono scripting support end to end: each test finds managed methods in the engine
 * assembly or in the test script classes, runs them through InvokeManagedMethodLogged and checks
 * what reached the console through a ConsoleCapture, whose reports cover only what was logged
 * while it lives. The cases cover how script log levels map to log types, the required-component
 * and editor-script helpers, how runtime stack traces are rewritten, and exceptions that cannot be
 * turned into text. They also compare the internal call registry against the engine assembly's
 * declarations, and check that the null script binding calls answer nothing and come back when
 * null is installed.
 */
#include "MonoTestHelpers.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptBindingCalls.h"
#include "Support/NullImplementationChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace Velto {
namespace {

using namespace Velto::Testing;

MonoClass* EngineClass(const char* name)
{
    return MonoTestEnvironment::Get().Manager().LookupEngineClass(name, false);
}

// ---- Debug and the log writer ----

int32_t g_HookInstanceID = 0;

// Log hook that keeps only the instance ID passed with the last message, so a test can see which
// object a script log line was tied to.
void RecordInstanceID(const char*, std::string&, std::string&, int32_t, std::string&, int32_t&, int32_t,
                      int32_t instanceID)
{
    g_HookInstanceID = instanceID;
}

// Drives Debug.Internal_Log directly with a level, a message and a context; level 5, beyond the
// three named ones, still comes out as an error, and the message's percent signs must pass through
// unformatted.
TEST(ScriptSupportTests, ScriptLogLevelsBecomeLogTypes)
{
    MonoMethod* log = MethodOf(EngineClass("Debug"), "Internal_Log", 3);
    MonoObject* context = NewScript("CallTarget");
    // Gives the script object a known instance ID to check the hook against; cases without a
    // context expect 0.
    reinterpret_cast<ManagedEngineObject*>(context)->instanceID = 1234;
    struct Case {
        int32_t level;
        MonoObject* context;
        LogType type;
        int32_t instanceID;
    };
    const Case cases[] = {
        {0, nullptr, kLogTypeLog, 0},
        {1, context, kLogTypeWarning, 1234},
        {2, nullptr, kLogTypeError, 0},
        {5, context, kLogTypeError, 1234},
    };
    SetLogMessageHook(&RecordInstanceID);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ConsoleCapture capture;
        // Reset to -1 for each case, so a message that never reaches the hook fails instead of
        // passing on the previous case's value.
        g_HookInstanceID = -1;
        int32_t level = c.level;
        void* arguments[] = {&level, CreateManagedString("%s %n script text"), c.context};
        InvokeManagedMethodLogged(log, nullptr, arguments, 0);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, "%s %n script text");
        EXPECT_EQ(capture.Reports()[0].type, c.type);
        EXPECT_EQ(g_HookInstanceID, c.instanceID);
    }
    // Removes the hook so later tests do not write the global.
    SetLogMessageHook(nullptr);
}

TEST(ScriptSupportTests, DebugLogOfNullLogsAndLogErrorOfNullThrows)
{
    MonoClass* log = ScriptClass("ScriptLog");
    void* nullMessage[] = {nullptr};
    ConsoleCapture capture;
    // A null message to Log is still logged as a plain line, while Error with null throws in
    // managed code and the exception is reported; rfind at position 0 checks that the message
    // starts with the exception's name.
    InvokeManagedMethodLogged(MethodOf(log, "Log", 1), nullptr, nullMessage, 0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeLog);

    InvokeManagedMethodLogged(MethodOf(log, "Error", 1), nullptr, nullMessage, 0);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[1].type, kLogTypeException);
    EXPECT_EQ(capture.Reports()[1].message.rfind("NullReferenceException", 0), 0u);
}

TEST(ScriptSupportTests, ConsoleWritesReachTheConsoleByteForByte)
{
    ConsoleCapture capture;
    // The text holds format specifiers, a newline and non-ASCII bytes; Write must pass them to the
    // console unchanged and create no log report.
    void* arguments[] = {CreateManagedString("line one %s\ncaf\xc3\xa9 %d")};
    InvokeManagedMethodLogged(MethodOf(ScriptClass("ConsoleWriter"), "Write", 1), nullptr, arguments, 0);
    EXPECT_EQ(capture.Text(), "line one %s\ncaf\xc3\xa9 %d");
    EXPECT_TRUE(capture.Reports().empty());
}

// ---- Attribute helper ----

std::vector<std::string> RequiredComponentNames(const char* className)
{
    MonoMethod* method = MonoTestEnvironment::Get().Manager().GetCommonClasses().getRequiredComponents;
    MonoReflectionType* type = mono_type_get_object(mono_domain_get(), mono_class_get_type(ScriptClass(className)));
    void* arguments[] = {type};
    MonoArray* array = reinterpret_cast<MonoArray*>(InvokeManagedMethodLogged(method, nullptr, arguments, 0));
    std::vector<std::string> names;
    if (array == nullptr)
        return {"<null>"};
    for (int32_t i = 0; i < GetManagedArrayLength(array); ++i) {
        MonoReflectionType* element = mono_array_get(array, MonoReflectionType*, i);
        names.push_back(element != nullptr ? mono_class_get_name(mono_class_from_mono_type(mono_reflection_type_get_type(element)))
                                           : "<none>");
    }
    return names;
}

TEST(ScriptSupportTests, RequiredComponentsOfScriptClasses)
{
    // RequiresOne yields three slots with only the first filled; a class without the attribute
    // yields no array at all.
    EXPECT_EQ(RequiredComponentNames("RequiresOne"), (std::vector<std::string>{"Behaviour", "<none>", "<none>"}));
    EXPECT_EQ(RequiredComponentNames("RequiresMore"), (std::vector<std::string>{"Component", "Behaviour"}));
    EXPECT_EQ(RequiredComponentNames("RequiresNothing"), (std::vector<std::string>{"<null>"}));
}

TEST(ScriptSupportTests, EditorScriptsAreFoundThroughBaseClasses)
{
    MonoMethod* check = MonoTestEnvironment::Get().Manager().GetCommonClasses().checkIsEditorScript;
    for (const auto& [name, expected] : {std::pair{"EditorDerived", true}, std::pair{"RequiresNothing", false}}) {
        SCOPED_TRACE(name);
        void* arguments[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(ScriptClass(name)))};
        EXPECT_EQ(IsBoxedTrue(InvokeManagedMethodLogged(check, nullptr, arguments, 0)), expected);
    }
}

// ---- Stack traces ----

std::string Postprocess(const std::string& trace)
{
    // Seeded with a marker, so a call that never writes the output shows up as "not run" rather
    // than as an empty trace.
    std::string result = "not run";
    PostprocessStackTrace(trace, result);
    return result;
}

TEST(ScriptSupportTests, PostprocessingCleansRuntimeTraces)
{
    const std::string data = MonoTestEnvironment::Get().DataFolder();
    struct Case {
        const char* name;
        std::string trace;
        std::string expected;
    };
    // Each case shows one rewrite: "at " and the bracketed offset go, the data folder prefix is
    // cut and backslashes become slashes, and "in file:line" becomes "(at file:line)". The
    // coroutine invoke frame ends the trace, a run of System frames keeps only its last as a bare
    // name, and wrapper and blank lines are dropped.
    const Case cases[] = {
        {"offset and project folder",
         "  at Enemy.Hit (System.Int32 damage) [0x0000c] in " + data + "/Scripts\\Enemy.cs:23 \n",
         "Enemy.Hit (System.Int32 damage) (at Scripts/Enemy.cs:23)\n"},
        {"stop prefix ends the trace",
         "  at A.B () [0x00001] in S/A.cs:1 \n  at C.D () [0x00002] in S/C.cs:2 \n"
         "  at VeltoEngine.SetupCoroutine.InvokeMember (System.Object target) [0x00026] in /e/S.cs:16 \n"
         "  at E.F () [0x00003] in S/E.cs:3 \n",
         "A.B () (at S/A.cs:1)\nC.D () (at S/C.cs:2)\n"},
        {"runs of system frames keep their last, cut",
         "  at System.Number.Parse (System.String s) [0x00020] in <12b4>:0 \n"
         "  at System.Int32.Parse (System.String s) [0x00019] in <12b4>:0 \n"
         "  at Player.Load () [0x00006] in S/Player.cs:54 \n",
         "System.Int32.Parse\nPlayer.Load () (at S/Player.cs:54)\n"},
        {"runtime wrappers and blank lines go",
         "  at (wrapper managed-to-native) X.Y()\n\n  at A.B () [0x00001] in S/A.cs:1 \n", "A.B () (at S/A.cs:1)\n"},
        {"engine-format lines stay", "Pickup:OnTrigger(Collider) (at Scripts/Pickup.cs:8)\n",
         "Pickup:OnTrigger(Collider) (at Scripts/Pickup.cs:8)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Postprocess(c.trace), c.expected);
    }
}

TEST(ScriptSupportTests, ExtractedStackTraceStartsAtTheCaller)
{
    MonoObject* trace = InvokeManagedMethodLogged(MethodOf(ScriptClass("TraceMaker"), "Here", 0), nullptr, nullptr, 0);
    // The expected line is found by searching the script source for its marker, so editing the
    // script does not break the test; the trace must hold exactly the frame of Here.
    const int line = MonoTestEnvironment::ScriptLine("RequirementScripts.cs", "marker: extract here");
    EXPECT_EQ(ResultText(trace), "TraceMaker:Here() (at tests/Runtime/Mono/managed/RequirementScripts.cs:" +
                                     std::to_string(line) + ")\n");
}

TEST(ScriptSupportTests, ExceptionThatCannotBeExtractedIsReportedOnce)
{
    ConsoleCapture capture;
    // A string passed as an exception makes the extraction throw an ArgumentException itself; that
    // must yield exactly one report naming it.
    LogManagedException(AsObject(CreateManagedString("not an exception")), 0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Couldn't extract exception string from exception (another exception of class 'ArgumentException' was "
              "thrown while processing the stack trace)");
}

TEST(ScriptSupportTests, ReflectionCallWithoutArgumentPassesNoList)
{
    MonoMethod* invokeMember = MonoTestEnvironment::Get().Manager().GetCommonClasses().invokeMember;
    // The null third argument stands for no argument list, so NoArguments is called with no
    // parameters.
    void* arguments[] = {NewScript("CallTarget"), CreateManagedString("NoArguments"),
                         nullptr};
    EXPECT_EQ(ResultText(InvokeManagedMethodLogged(invokeMember, nullptr, arguments, 0)), "no arguments");
}

// ---- Registration ----

// Every method of the engine assembly implemented as an internal call, as
// "VeltoEngine.<Class>::<Method>".
std::set<std::string> EngineInternalCallMethods()
{
    MonoImage* image = MonoTestEnvironment::Get().Manager().GetEngineImage();
    std::set<std::string> names;
    // Metadata table rows are numbered from 1, so the loop runs from 1 to types inclusive and each
    // row becomes a TypeDef token.
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row) {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | static_cast<uint32_t>(row));
        if (klass == nullptr)
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator)) {
            uint32_t implementation = 0;
            // The implementation flags, where the internal call bit lives, come back through the
            // out parameter, not the return value.
            mono_method_get_flags(method, &implementation);
            if ((implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            std::string name = mono_class_get_namespace(klass);
            names.insert(name + "." + mono_class_get_name(klass) + "::" + mono_method_get_name(method));
        }
    }
    return names;
}

TEST(ScriptSupportTests, EveryInternalCallOfTheEngineAssemblyIsRegistered)
{
    const std::set<std::string> declared = EngineInternalCallMethods();
    std::set<std::string> registered;
    for (const std::string& name : GetRegisteredInternalCallNames()) {
        // Only names under the VeltoEngine. prefix are compared, since the registry may also hold
        // calls the engine assembly does not declare.
        if (name.rfind("VeltoEngine.", 0) == 0)
            registered.insert(name);
    }
    EXPECT_FALSE(declared.empty());
    std::vector<std::string> unregistered;
    // std::set_difference needs sorted ranges, which both std::set containers give; each direction
    // is reported separately.
    std::set_difference(declared.begin(), declared.end(), registered.begin(), registered.end(),
                        std::back_inserter(unregistered));
    std::vector<std::string> undeclared;
    std::set_difference(registered.begin(), registered.end(), declared.begin(), declared.end(),
                        std::back_inserter(undeclared));
    EXPECT_TRUE(unregistered.empty()) << "declared but not registered: " << testing::PrintToString(unregistered);
    EXPECT_TRUE(undeclared.empty()) << "registered but not declared: " << testing::PrintToString(undeclared);
}

TEST(ScriptSupportTests, SecondRegistrationOfANameIsRefused)
{
    const size_t before = GetRegisteredInternalCallNames().size();
    ConsoleCapture capture;
    // The name is already registered, so the function given does not matter: the count must stay
    // the same and a single assert be logged.
    const InternalCall again[] = {{"VeltoEngine.Debug::Internal_Log", &RecordInstanceID}};
    RegisterInternalCalls(again);
    EXPECT_EQ(GetRegisteredInternalCallNames().size(), before);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeAssert);
}

// ---- The script binding calls without the bindings ----

// The questions the script host asks of the bindings, and the answers as text.
std::string AskTheBindings(ScriptBindingCalls& calls, size_t question)
{
    // Question 0 asks for a collision argument; any other question destroys an object, which
    // returns nothing to inspect, so the answer is fixed text.
    if (question == 0) {
        const int record = 0;
        return calls.BuildCollisionArgument(&record) == nullptr ? "no argument" : "argument";
    }
    calls.DestroyObjectFromScript(1234, -1.0f);
    return "destroyed nothing";
}

// Without the bindings: no collision argument, and Object.Destroy does nothing.
const char* const kNullBindingCallsAnswers[] = {"no argument", "destroyed nothing"};

TEST(ScriptBindingCallsTests, TheNullCallsAnswerNoneAndLogOnce)
{
    EXPECT_STREQ(NullScriptBindingCalls().GetName(), "null script binding calls");
    // Passes the expected answers, in question order, and the one expected log line to the shared
    // check for null implementations.
    Testing::ExpectTheNullAnswersAndLogsOnce<NullScriptBindingCalls>(
        kNullBindingCallsAnswers, "no script binding calls are installed", &AskTheBindings);
}

TEST(ScriptBindingCallsTests, InstallingNullBringsBackTheNullCalls)
{
    Testing::ExpectInstallingNullBringsBackTheNull<NullScriptBindingCalls>(
        &GetScriptBindingCalls, &SetScriptBindingCalls, &IsNullScriptBindingCallsInstalled,
        "null script binding calls");
}

} // namespace
} // namespace Velto
