/*
 * Tests the native layer for calling managed methods and reporting their failures. Calls by name
 * match the argument to the parameter or convert it through managed reflection. Checked
 * invocations report each call they cannot make as one error. Static calls, constructors and
 * native-pointer objects are covered too. Managed exceptions become one report each, with the
 * message, the stack trace and a console source line that points at the script frame. The source
 * line is found from a marker in the script, so expected lines follow edits to the script. Repeats
 * from one place are summarised on a hand-driven clock, and ExtractFileAndLine picks the frame
 * that the report points at.
 */
#include "MonoTestHelpers.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/RepeatedLogReports.h"
#include "Support/ManualClock.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using namespace Velto::Testing;

// ---- Checked calls ----

TEST(MonoUtilityTests, CheckedCallsMatchOrConvertTheArgument)
{
    MonoObject* target = NewScript("CallTarget");
    MonoObject* behaviour = NewScript("DerivedCallTarget");
    struct Case {
        const char* method;
        MonoObject* argument;
        const char* expected;
    };
    // An argument passed to a method with no parameters is ignored. An int given for a float
    // parameter is converted by reflection, so 3 prints as "float 3".
    const Case cases[] = {
        {"NoArguments", nullptr, "no arguments"},
        {"NoArguments", BoxInt(7), "no arguments"},   // the argument is dropped
        {"TakesFloat", BoxFloat(2.5f), "float 2.5"},
        {"TakesFloat", BoxInt(3), "float 3"},   // converted by managed reflection
        {"TakesInt", BoxInt(-4), "int -4"},
        {"TakesString", AsObject(CreateManagedString("text")), "string text"},
        {"TakesObject", BoxInt(5), "object 5"},
        {"TakesBehaviour", behaviour, "behaviour DerivedCallTarget"},
        {"Hidden", nullptr, "hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ConsoleCapture capture;
        MonoObject* result = CallMethodByNameOnInstance(target, c.method, c.argument, 0);
        EXPECT_EQ(ResultText(result), c.expected);
        // A successful call, converted or not, writes nothing to the console.
        EXPECT_TRUE(capture.Reports().empty());
    }
}

TEST(MonoUtilityTests, StringParameterTakesOnlyAString)
{
    // Anything else goes to managed reflection, which finds no method for it.
    ConsoleCapture capture;
    // The call returns null and gives exactly one report, which carries the managed exception's
    // message.
    EXPECT_EQ(CallMethodByNameOnInstance(NewScript("CallTarget"), "TakesString", BoxInt(5), 0), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "MissingMethodException: Method 'CallTarget.TakesString' not found.");
}

TEST(MonoUtilityTests, FindsMethodsOfBaseClassesByName)
{
    MonoObject* derived = NewScript("DerivedCallTarget");
    EXPECT_EQ(ResultText(CallMethodByNameOnInstance(derived, "NoArguments", nullptr, 0)), "no arguments");
    // StaticTakesFloat is declared on CallTarget. It is found from the derived class only when the
    // flag allows static methods.
    EXPECT_EQ(FindMethodByName(ScriptClass("DerivedCallTarget"), "StaticTakesFloat", false), nullptr);
    EXPECT_NE(FindMethodByName(ScriptClass("DerivedCallTarget"), "StaticTakesFloat", true), nullptr);
}

TEST(MonoUtilityTests, CheckedCallsReportWhatCannotBeCalled)
{
    MonoObject* target = NewScript("CallTarget");
    MonoClass* klass = ScriptClass("CallTarget");
    MonoMethod* two = MethodOf(klass, "TakesTwo", 2);
    MonoMethod* takesFloat = MethodOf(klass, "TakesFloat", 1);
    MonoMethod* staticFloat = MethodOf(klass, "StaticTakesFloat", 1);
    struct Case {
        const char* name;
        MonoClass* klass;
        MonoObject* instance;
        MonoMethod* method;
        MonoObject* argument;
        const char* message;
    };
    // Each failure returns null with exactly one error naming the reason. A count mismatch names
    // both counts, and the text reads "1 parameter" or "no parameters" depending on what was
    // passed.
    const Case cases[] = {
        {"no method", klass, target, nullptr, nullptr, "Failed to call function because it was null"},
        {"no instance", klass, nullptr, takesFloat, BoxFloat(1.0f),
         "Failed to call function TakesFloat because the instance was null"},
        {"no class", nullptr, nullptr, staticFloat, BoxFloat(1.0f),
         "Failed to call function StaticTakesFloat because the class was null"},
        {"two parameters, one argument", klass, target, two, BoxInt(1),
         "Failed to call function TakesTwo of class CallTarget\n"
         "Calling function TakesTwo with 1 parameter but the function requires 2."},
        {"one parameter, no argument", klass, target, takesFloat, nullptr,
         "Failed to call function TakesFloat of class CallTarget\n"
         "Calling function TakesFloat with no parameters but the function requires 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture capture;
        EXPECT_EQ(InvokeManagedMethodChecked(c.klass, c.instance, c.method, c.argument, 0), nullptr);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, c.message);
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    }
}

// The instance is null, yet the static call runs. A boxed int is converted to float just as for
// instance calls.
TEST(MonoUtilityTests, StaticCallsIgnoreTheInstanceAndConvertArguments)
{
    MonoClass* klass = ScriptClass("CallTarget");
    MonoMethod* method = MethodOf(klass, "StaticTakesFloat", 1);
    EXPECT_EQ(ResultText(InvokeManagedMethodChecked(klass, nullptr, method, BoxFloat(1.5f), 0)),
              "static float 1.5");
    EXPECT_EQ(ResultText(InvokeManagedMethodChecked(klass, nullptr, method, BoxInt(2), 0)), "static float 2");
}

TEST(MonoUtilityTests, StaticCallByNameReportsAMissingClass)
{
    ConsoleCapture capture;
    // A missing class is reported, not thrown. The second call shows the normal path: arguments go
    // in as an array, and exception stays null when nothing is thrown.
    EXPECT_EQ(CallStaticMethodByName("NoSuchClass", "Run", nullptr), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Couldn't call method Run because the class NoSuchClass couldn't be found.");

    void* arguments[] = {CreateManagedString("text")};
    MonoObject* exception = nullptr;
    MonoObject* result = CallStaticMethodByName("StackTraceUtility", "StartsWithSystemPrefix", arguments, &exception);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(IsBoxedTrue(result));
    EXPECT_EQ(exception, nullptr);
}

TEST(MonoUtilityTests, FloatArithmeticRunsInDoublePrecision)
{
    MonoObject* result = InvokeManagedMethodLogged(MethodOf(ScriptClass("CallTarget"), "SinglePrecisionSum", 0),
                                                   nullptr, nullptr, 0);
    ASSERT_NE(result, nullptr);
    // The result is unboxed as a 32-bit float and compared exactly.
    EXPECT_EQ(*static_cast<float*>(mono_object_unbox(result)), 1.0f);
}

TEST(MonoUtilityTests, ConstructorsRunWithTheirExceptionCaught)
{
    // Allocation alone does not run the constructor, so the exception appears only during the
    // logged constructor call below, which catches and reports it.
    MonoObject* object = CreateManagedInstance(ScriptClass("ThrowingConstructor"));
    ASSERT_NE(object, nullptr);
    ConsoleCapture capture;
    InvokeDefaultConstructorLogged(object);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "InvalidOperationException: thrown by a constructor");
    EXPECT_EQ(CreateManagedInstance(nullptr), nullptr);
}

TEST(MonoUtilityTests, ObjectWithNativePointerIsBuiltByItsConstructor)
{
    int record = 0;
    // The native pointer is passed to the object being built. A nonzero handle means the object
    // was made, and Describe confirms that the record was set.
    const ScriptingGCHandle handle = CreateManagedObjectWithNativePointer(&record, ScriptClass("RecordHolder"));
    ASSERT_NE(handle, 0u);
    MonoObject* holder = mono_gchandle_get_target(handle);
    EXPECT_EQ(ResultText(InvokeManagedMethodLogged(MethodOf(ScriptClass("RecordHolder"), "Describe", 0), holder,
                                                   nullptr, 0)),
              "record set");
    // Frees the handle so the holder can be collected.
    mono_gchandle_free(handle);
}

// ---- Exception reports ----

struct ExceptionReport {
    std::vector<ConsoleCapture::Report> reports;
    std::string console;
};

// The instance is made before the capture, so only the failing call's output is returned. Both the
// report list and the console text are returned.
ExceptionReport CallFailingScript(const char* className, const char* methodName)
{
    MonoObject* instance = NewScript(className);
    ConsoleCapture capture;
    EXPECT_EQ(CallMethodByNameOnInstance(instance, methodName, nullptr, 0), nullptr);
    return {capture.Reports(), capture.Text()};
}

std::string SourceLocation(const char* file, const char* marker)
{
    // Builds the console's source suffix from the marker's current line. A missing marker gives
    // Line: -1.
    return "(Filename: tests/Runtime/Mono/managed/" + std::string(file) +
           " Line: " + std::to_string(MonoTestEnvironment::ScriptLine(file, marker)) + ")";
}

TEST(MonoUtilityTests, ScriptExceptionGivesOneReportPointingAtTheScript)
{
    const ExceptionReport report = CallFailingScript("ScriptThrower", "Throw");
    ASSERT_EQ(report.reports.size(), 1u);
    EXPECT_EQ(report.reports[0].type, kLogTypeException);
    EXPECT_EQ(report.reports[0].message, "InvalidOperationException: thrown by a script");
    const int line = MonoTestEnvironment::ScriptLine("ScriptThrower.cs", "marker: script throw");
    EXPECT_EQ(report.reports[0].stackTrace,
              "ScriptThrower.Throw () (at tests/Runtime/Mono/managed/ScriptThrower.cs:" + std::to_string(line) + ")\n");
    // The console text carries the source location of the throwing line in the script.
    EXPECT_NE(report.console.find(SourceLocation("ScriptThrower.cs", "marker: script throw")), std::string::npos);

    // The engine goes on: the next call runs.
    EXPECT_EQ(ResultText(CallMethodByNameOnInstance(NewScript("CallTarget"), "NoArguments", nullptr, 0)),
              "no arguments");
}

TEST(MonoUtilityTests, ExceptionInEngineCodeIsAttributedToTheCallingScript)
{
    const ExceptionReport report = CallFailingScript("ScriptThrower", "FailInEngineCode");
    ASSERT_EQ(report.reports.size(), 1u);
    EXPECT_EQ(report.reports[0].message, "NullReferenceException: Object reference not set to an instance of an object");
    // The trace starts in engine code with an absolute path.
    EXPECT_EQ(report.reports[0].stackTrace.find("VeltoEngine.Debug.LogError (System.Object message) (at /"), 0u);
    // The console's source line still points at the script's call into the engine, not at the
    // engine frame on top of the trace.
    EXPECT_NE(report.console.find(SourceLocation("ScriptThrower.cs", "marker: engine call")), std::string::npos);
}

TEST(MonoUtilityTests, NestedExceptionsReportTheInnermostMessageAndEveryTrace)
{
    MonoObject* exception = InvokeManagedMethodLogged(MethodOf(ScriptClass("ScriptThrower"), "MakeNested", 0),
                                                      nullptr, nullptr, 0);
    ASSERT_NE(exception, nullptr);
    ConsoleCapture capture;
    LogManagedException(exception, 0, "Prefix: ");
    ASSERT_EQ(capture.Reports().size(), 1u);
    // The prefix is put in front of the innermost exception's type and message.
    EXPECT_EQ(capture.Reports()[0].message, "Prefix: ArgumentException: innermost");
    const std::string& trace = capture.Reports()[0].stackTrace;
    const size_t middle = trace.find("Rethrow as InvalidOperationException: middle\n");
    const size_t outer = trace.find("Rethrow as Exception: outer\n");
    EXPECT_NE(trace.find("ScriptThrower.ThrowNested () (at "), std::string::npos);
    // The trace lists the innermost frames first, then each "Rethrow as" line going outward.
    EXPECT_LT(trace.find("ScriptThrower.ThrowNested () (at "), middle);
    EXPECT_LT(middle, outer);
    EXPECT_NE(outer, std::string::npos);
}

TEST(MonoUtilityTests, ExceptionInAConvertedCallReportsTheScriptException)
{
    MonoObject* instance = NewScript("ParseFailer");
    ConsoleCapture capture;
    EXPECT_EQ(CallMethodByNameOnInstance(instance, "ThrowFromConverted", BoxInt(3), 0), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "InvalidOperationException: converted 3");
    // Even on the converted path through reflection, the report shows the script's own exception
    // and its source line.
    EXPECT_NE(capture.Text().find(SourceLocation("ScriptThrower.cs", "marker: converted throw")), std::string::npos);
}

TEST(MonoUtilityTests, ExceptionReportCarriesTheContextAndStaysData)
{
    MonoObject* exception = InvokeManagedMethodLogged(MethodOf(ScriptClass("ScriptThrower"), "MakeFormatted", 0),
                                                      nullptr, nullptr, 0);
    ASSERT_NE(exception, nullptr);
    ConsoleCapture capture;
    LogManagedException(exception, 0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // The format specifiers come through unchanged, so the message is printed as data and not used
    // as a format string.
    EXPECT_EQ(capture.Reports()[0].message, "FormatException: %s %d %n %%");
}

// How often the text occurs in the console.
int CountIn(const std::string& console, const std::string& text)
{
    int count = 0;
    // Searching again from at + 1 counts overlapping matches, so "aa" occurs twice in "aaa".
    for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1))
        ++count;
    return count;
}

// A script that throws from the same place call after call: the console has
// the first report whole and then summary lines at the same source, once a
// second and when the pending ones are flushed (a level change, the end of
// the run); the log callback hears every exception whole.
TEST(MonoUtilityTests, AnExceptionRepeatedFromOnePlaceIsWrittenOnceThenSummarised)
{
    // The repeat summaries take their time from this clock, which is moved forward by hand below.
    ManualClock clock;
    WriteAllLogSummaries();   // the places of earlier tests are forgotten
    MonoObject* thrower = NewScript("ScriptThrower");
    const std::string whole = "InvalidOperationException: thrown by a script\n";
    const std::string source = SourceLocation("ScriptThrower.cs", "marker: script throw");
    const auto summary = [&](const char* count) {
        return "InvalidOperationException: thrown by a script (repeated " + std::string(count) +
               " in the last second) " + source + "\n";
    };
    ConsoleCapture capture;
    // Three throws give three whole reports to the log callback, but the console writes the first
    // one whole only once.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CallMethodByNameOnInstance(thrower, "Throw", nullptr, 0), nullptr);
    ASSERT_EQ(capture.Reports().size(), 3u);
    for (const ConsoleCapture::Report& report : capture.Reports()) {
        EXPECT_EQ(report.message, "InvalidOperationException: thrown by a script");
        EXPECT_EQ(report.type, kLogTypeException);
        EXPECT_NE(report.stackTrace.find("ScriptThrower.Throw () (at "), std::string::npos);
    }
    EXPECT_EQ(CountIn(capture.Text(), whole), 1) << capture.Text();
    EXPECT_EQ(CountIn(capture.Text(), source), 1) << capture.Text();

    // Half a second in, no summary is due yet. At a full second, the summary counts the throws
    // after the first: 3 - 1 gives "2 more times".
    clock.now += 0.5;
    WriteDueLogSummaries();
    EXPECT_EQ(CountIn(capture.Text(), "(repeated"), 0) << "not before a second is up";
    clock.now += 0.5;
    WriteDueLogSummaries();
    EXPECT_EQ(CountIn(capture.Text(), summary("2 more times")), 1) << capture.Text();

    // A repeat in the next second, flushed before that second is up; then
    // the place is new again.
    CallMethodByNameOnInstance(thrower, "Throw", nullptr, 0);
    // WriteAllLogSummaries flushes the single repeat before its second is up, giving "1 more
    // time".
    WriteAllLogSummaries();
    EXPECT_EQ(CountIn(capture.Text(), summary("1 more time")), 1) << capture.Text();
    CallMethodByNameOnInstance(thrower, "Throw", nullptr, 0);
    // After the flush the place counts as new, so the next throw is written whole again. Reports
    // total 3 + 1 + 1 = 5.
    EXPECT_EQ(CountIn(capture.Text(), whole), 2) << capture.Text();
    EXPECT_EQ(capture.Reports().size(), 5u);
    // Flushes again so this test's repeat place does not carry over into later tests.
    WriteAllLogSummaries();
}

TEST(MonoUtilityTests, ReportWithoutAnyFileHasLineMinusOne)
{
    int32_t line = 0;
    std::string file = "unchanged";
    // A trace with no "(at file:line)" part sets the line to -1 and clears the file.
    ExtractFileAndLine("System.RuntimeType.InvokeMember\n", line, file);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(file, "");
}

TEST(MonoUtilityTests, ChoosesTheFrameThatMatters)
{
    const std::string data = MonoTestEnvironment::Get().DataFolder();
    struct Case {
        const char* name;
        std::string trace;
        std::string file;
        int32_t line;
    };
    const Case cases[] = {
        {"script first", "A:B () (at Scripts/Player.cs:12)\nC:D () (at /engine/E.cs:3)\n", "Scripts/Player.cs", 12},
        {"engine first, script later",
         "A:B () (at /engine/Debug.cs:15)\nC:D () (at /engine/X.cs:2)\nE:F () (at Scripts/Enemy.cs:40)\n",
         "Scripts/Enemy.cs", 40},
        {"engine only", "A:B () (at /engine/Debug.cs:15)\nC:D () (at /engine/X.cs:2)\n", "/engine/Debug.cs", 15},
        {"absolute under the data folder", "A:B () (at " + data + "/Scripts/P.cs:7)\nC:D () (at Other.cs:1)\n",
         data + "/Scripts/P.cs", 7},
        {"no entry", "A:B ()\n", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line starts at 0, so -1 in the last case proves that the call set it.
        int32_t line = 0;
        std::string file;
        ExtractFileAndLine(c.trace, line, file);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(line, c.line);
    }
}

} // namespace
} // namespace Velto
