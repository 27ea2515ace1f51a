/*
 * Runs one C# test class through ManagedTestRunner.Run and turns its text report into gtest
 * results. The report starts with the number of methods run; each later line that does not begin
 * with a space starts a failure, and indented lines join the failure above them.
 */
#include "ManagedTestHost.h"

#include "MonoTestHelpers.h"

#include "Runtime/Mono/MonoUtility.h"

#include <sstream>

namespace Velto::Testing {

void RunManagedTestClass(const char* className)
{
    MonoMethod* run = MethodOf(ScriptClass("ManagedTestRunner"), "Run", 1);
    ASSERT_NE(run, nullptr) << "the test scripts have no ManagedTestRunner";
    void* arguments[] = {CreateManagedString(className)};
    ConsoleCapture capture;
    MonoObject* result = InvokeManagedMethodLogged(run, nullptr, arguments, 0);
    ASSERT_NE(result, nullptr) << "the test runner failed: " << capture.Text();

    std::istringstream report(ResultText(result));
    int methodsRun = 0;
    // Only the leading count is read from the first line, and getline then discards the rest of
    // it. For example, "3\nA failed\n  at X\nB failed" gives two failures, and the first one
    // carries the "at X" line.
    report >> methodsRun;
    EXPECT_GT(methodsRun, 0) << className << " ran no test method";
    std::string line;
    std::getline(report, line);
    std::string failure;
    while (std::getline(report, line)) {
        // Indented lines continue the failure above (a stack trace).
        if (!line.empty() && line[0] == ' ') {
            failure += "\n" + line;
            continue;
        }
        if (!failure.empty())
            ADD_FAILURE() << failure;
        failure = line;
    }
    // The last failure has no following line to flush it, so it is reported here.
    if (!failure.empty())
        ADD_FAILURE() << failure;
}

} // namespace Velto::Testing
