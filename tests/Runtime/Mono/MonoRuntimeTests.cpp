/*
 * Tests the script runtime's process-wide state, which the shared test environment starts once
 * before any test runs. A second start keeps the running domain. The platform-assembly check both
 * returns its answer and prints one line for each path it is given. A thread attached by hand, and
 * the preload manager's loading thread, can each create managed strings and read them back.
 */
#include "MonoTestEnvironment.h"
#include "MonoTestHelpers.h"

#include "Runtime/Export/RegisterStaticModules.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <gtest/gtest.h>

#include <thread>

namespace Velto {
namespace {

using namespace Velto::Testing;

TEST(MonoRuntimeTests, StartingAgainKeepsTheRunningRuntime)
{
    // The domain is saved before the second start so it can be compared afterwards. The second
    // start is given a folder list that differs from the environment's, and it still reports
    // success.
    MonoDomain* domain = GetScriptDomain();
    const std::string folders[] = {"/elsewhere"};
    EXPECT_TRUE(StartScriptRuntime(folders, RegisterStaticModules));
    EXPECT_EQ(GetScriptDomain(), domain);
    EXPECT_TRUE(IsScriptRuntimeRunning());
}

TEST(MonoRuntimeTests, PlatformAssembliesLiveInTheAssemblyFolders)
{
    const std::string managed = MonoTestEnvironment::Get().DataFolder() + "/Managed";
    struct Case {
        std::string path;
        bool platform;
        const char* line;
    };
    // Only the path under the bundle's Data/Managed folder counts as a platform assembly. A system
    // path and a bare file name both do not, and every check prints its line followed by the
    // harmless-message note.
    const Case cases[] = {
        {managed + "/VeltoEngine.dll", true, "Platform assembly: "},
        {"/usr/lib/mono/4.5/mscorlib.dll", false, "Non platform assembly: "},
        {"VeltoEngine.dll", false, "Non platform assembly: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The capture is made inside the loop, so each case's console text is compared on its own.
        ConsoleCapture capture;
        EXPECT_EQ(IsPlatformAssemblyPath(c.path.c_str()), c.platform);
        EXPECT_EQ(capture.Text(), c.line + c.path + " (this message is harmless)\n");
    }
}

TEST(MonoRuntimeTests, AttachedThreadsMayTouchManagedObjects)
{
    std::string text;
    // The thread attaches before it touches any managed object and detaches before it ends. The
    // string is turned into native text inside the thread, so only a std::string reaches the test
    // thread.
    std::thread loader([&text] {
        AttachCurrentThreadToScriptRuntime();
        text = ManagedStringToString(CreateManagedString("made on another thread"));
        DetachCurrentThreadFromScriptRuntime();
    });
    // Joining guarantees the lambda has written text before the check reads it.
    loader.join();
    EXPECT_EQ(text, "made on another thread");
}

// Makes a managed string on the loading thread.
class ManagedStringOperation final : public PreloadManagerOperation {
public:
    // Runs on the preload manager's loading thread without attaching first. It succeeds only if
    // that thread is already attached to the runtime. SetDone is what makes IsDone true in the
    // test.
    void Perform() override
    {
        text = ManagedStringToString(CreateManagedString("made on the loading thread"));
        SetDone();
    }
    std::string text;
};

TEST(MonoRuntimeTests, TheLoadingThreadIsAttachedThroughTheScriptingSeam)
{
    // The operation is created with new and handed to the queue. The test keeps its pointer until
    // it has checked the result and then releases it.
    ManagedStringOperation* const operation = new ManagedStringOperation();
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->text, "made on the loading thread");
    operation->Release();
    // The manager is deleted only after the queue has drained and the result has been read.
    DeletePreloadManager();
}

} // namespace
} // namespace Velto
