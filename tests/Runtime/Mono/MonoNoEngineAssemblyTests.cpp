// A bundle without the engine assembly, in a test binary of its own because
// the runtime starts once per process.
#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Export/RegisterStaticModules.h"
#include "Runtime/Misc/EngineInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Velto {
namespace {

using Testing::ConsoleCapture;

// The Managed folder is created empty, so no assembly the manager names exists on disk.
TEST(MonoNoEngineAssemblyTests, LoadsNothingWithoutTheEngineAssemblyAndCannotRestart)
{
    Testing::TemporaryDirectory bundle;
    const std::string managed = bundle / "Data/Managed";
    std::filesystem::create_directories(managed);
    SetBundlePath(bundle.Path().c_str());
    // The bundle path and the base path point into the temporary directory and are cleared at the
    // end of the test.
    SetBaseFolderPath(bundle / "Data");
    const std::string folders[] = {managed};
    // The runtime starts with that empty folder as its only assembly folder.
    ASSERT_TRUE(StartScriptRuntime(folders, RegisterStaticModules));
    UpperLayerImplementations bindings;
    bindings.scriptBindingCalls = &GetPlayerScriptBindingCalls();
    InstallEngineInterfaces(bindings);

    Testing::InitializeObjectModelForTests();
    {
        Testing::ScopedObject<MonoManager> manager = Testing::ScopedObject<MonoManager>::Create();
        manager->SetAssemblyNames({"VeltoEngine.dll", "Skipped.dll", "Game.dll"});
        ConsoleCapture capture;
        // Without the engine assembly, the reload returns kEngineAssemblyMissing and leaves the
        // engine image and the common classes null, so class-ID lookups and object creation also
        // return null.
        EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), MonoManager::kEngineAssemblyMissing);
        EXPECT_EQ(manager->GetEngineImage(), nullptr);
        EXPECT_EQ(manager->GetCommonClasses().engineObject, nullptr);
        EXPECT_EQ(manager->GetCommonClasses().systemInt32, nullptr);
        EXPECT_EQ(manager->GetScriptingClassForClassID(ClassIDs::Object), nullptr);
        EXPECT_EQ(manager->CreateManagedObjectForClassID(ClassIDs::Object), nullptr);
        // Only the engine assembly's failure is reported; Skipped.dll and Game.dll add no report.
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, "Loading script assembly \"Managed/VeltoEngine.dll\" failed!");
    }

    ShutdownScriptRuntime();
    EXPECT_FALSE(IsScriptRuntimeRunning());
    ConsoleCapture capture;
    // Starting a second time after shutdown fails and adds exactly one report.
    EXPECT_FALSE(StartScriptRuntime(folders, RegisterStaticModules));
    EXPECT_EQ(capture.Reports().size(), 1u);

    // A manager activated without the runtime (one a file names) reports and
    // loads nothing instead of calling into the stopped runtime.
    {
        Testing::ScopedObject<MonoManager> manager = Testing::ScopedObject<MonoManager>::Create();
        manager->SetAssemblyNames({"VeltoEngine.dll"});
        ConsoleCapture stopped;
        manager->ActivateAfterLoad(kActivateLoadedOnMainThread);
        EXPECT_EQ(manager->GetEngineImage(), nullptr);
        ASSERT_EQ(stopped.Reports().size(), 1u);
        EXPECT_EQ(stopped.Reports()[0].message,
                  "Script assemblies cannot be loaded: the script runtime is not running");
    }
    // Clearing both paths leaves nothing pointing into the temporary directory once it is removed.
    SetBundlePath(nullptr);
    SetBaseFolderPath("");
}

} // namespace
} // namespace Velto
