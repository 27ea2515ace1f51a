/*
 * Sets up the one script runtime shared by every test in the binary. A gtest global environment
 * runs SetUp before the first test and TearDown after the last. SetUp builds a bundle in a
 * temporary folder, copies each built assembly and its .mdb into Data/Managed, and adds a corrupt
 * file. It then starts the runtime on that folder, installs the engine interfaces, initialises the
 * object model, and has a new MonoManager load its assembly list while the console is captured.
 * The load result, console text and reports are kept for tests to inspect. TearDown deletes the
 * manager, shuts the runtime down and clears the paths.
 */
#include "MonoTestEnvironment.h"
#include "Support/TestPaths.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Export/RegisterStaticModules.h"
#include "Runtime/Misc/EngineInterfaces.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// The script host's own tests use TestScripts.dll; other binaries name theirs.
#ifndef VELTO_TEST_SCRIPT_ASSEMBLY
#define VELTO_TEST_SCRIPT_ASSEMBLY "TestScripts.dll"
#endif

namespace Velto::Testing {

// The binary's test-script assembly name is fixed when this file is compiled, through the macro
// above.
const char* const kScriptAssembly = VELTO_TEST_SCRIPT_ASSEMBLY;

namespace {

class GoogleTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { MonoTestEnvironment::Get().SetUp(); }
    void TearDown() override { MonoTestEnvironment::Get().TearDown(); }
};

// Registering from a static initialiser puts the environment in place before gtest runs any test.
// gtest takes ownership of the object passed to it.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new GoogleTestEnvironment);

// Copies an assembly and the .mdb symbol file beside it. copy_file with default options throws if
// a source is missing or the target already exists, so each name must be copied only once.
void CopyAssembly(const std::string& name, const std::filesystem::path& folder)
{
    const std::filesystem::path built = std::filesystem::path(VELTO_TEST_MANAGED_DIR) / name;
    std::filesystem::copy_file(built, folder / name);
    std::filesystem::copy_file(built.string() + ".mdb", folder / (name + ".mdb"));
}

} // namespace

// A function-local static, created on the first call and shared by every caller.
MonoTestEnvironment& MonoTestEnvironment::Get()
{
    static MonoTestEnvironment environment;
    return environment;
}

void MonoTestEnvironment::SetUp()
{
    const std::filesystem::path managed = std::filesystem::path(m_Bundle.Path()) / "Data" / "Managed";
    std::filesystem::create_directories(managed);
    // Every assembly built for the binary: those the manager loads and those
    // the runtime finds on its search path when a loaded one refers to them.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(VELTO_TEST_MANAGED_DIR)) {
        if (entry.path().extension() == ".dll")
            CopyAssembly(entry.path().filename().string(), managed);
    }
    // The file exists and has content but is not an assembly, so loading it fails differently from
    // the absent Missing.dll.
    std::ofstream(managed / "Corrupt.dll") << "MZ but not an assembly";

    SetBundlePath(m_Bundle.Path().c_str());
    SetBaseFolderPath(DataFolder());
    const std::string folders[] = {managed.string()};
    // On failure the ASSERT returns from SetUp, skipping the rest of the setup.
    ASSERT_TRUE(StartScriptRuntime(folders, RegisterStaticModules));
    // The script host and the other upward interfaces, as the player's start-up installs them.
    UpperLayerImplementations bindings;
    bindings.scriptBindingCalls = &GetPlayerScriptBindingCalls();
    InstallEngineInterfaces(bindings);

    InitializeObjectModelForTests();
    // A script asset made before the assemblies load is reported by the load.
    ScopedObject<MonoScript> earlyScript = ScopedObject<MonoScript>::Create();
    ConsoleCapture capture;
    m_Manager = CreateObjectOfClass<MonoManager>();
    // The manager is placed in its slot before the load, so code reached during the load can find
    // it.
    SetManagerByIndex(kMonoManagerSlot, m_Manager);
    // The order matters: index 2 must be the test scripts, because ScriptsImage reads image 2.
    m_Manager->SetAssemblyNames(
        {"VeltoEngine.dll", "SkippedAssembly.dll", kScriptAssembly, "Missing.dll", "Corrupt.dll"});
    // The result and the captured output are stored so tests can check this one load without
    // reloading.
    m_LoadResult = m_Manager->ReloadAssemblies(m_Manager->GetAvailableAssemblies());
    m_LoadConsole = capture.Text();
    m_LoadReports = capture.Reports();
}

void MonoTestEnvironment::TearDown()
{
    // The manager is deleted before the runtime shuts down, while its managed objects can still be
    // reached.
    DeleteObjectInstance(m_Manager);
    m_Manager = nullptr;
    ShutdownScriptRuntime();
    SetBundlePath(nullptr);
    SetBaseFolderPath("");
}

MonoClass* MonoTestEnvironment::ScriptClass(const char* name) const
{
    // Looks in the empty namespace. Returns null when the scripts image did not load.
    return ScriptsImage() != nullptr ? mono_class_from_name(ScriptsImage(), "", name) : nullptr;
}

MonoObject* MonoTestEnvironment::NewScriptObject(const char* className) const
{
    // Allocates the object first, then runs its default constructor, and logs any exception the
    // constructor throws.
    MonoObject* object = CreateManagedInstance(ScriptClass(className));
    InvokeDefaultConstructorLogged(object);
    return object;
}

// Returns the first line number that contains the marker, counting from 1. Returns -1 if the file
// cannot be read or the marker is absent.
int MonoTestEnvironment::ScriptLine(const char* fileName, const char* marker)
{
    std::ifstream file(std::string(VELTO_TEST_SCRIPT_DIR) + "/" + fileName);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.find(marker) != std::string::npos)
            return number;
    }
    return -1;
}

} // namespace Velto::Testing
