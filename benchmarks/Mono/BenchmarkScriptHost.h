#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/RegisterStaticModules.h"
#include "Runtime/Misc/EngineInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Velto::Benchmarking {

// The script runtime over a bundle in the temporary folder (named bundleName)
// holding VeltoEngine.dll and the benchmark's script assembly, both copied
// from managedDir, with the object model and a script manager whose
// assemblies are 0 the engine's, 1 an unused name, 2 the scripts. Aborts
// when the runtime cannot start.
inline MonoManager& StartBenchmarkScriptHost(const char* bundleName, const std::string& managedDir,
                                             const char* scriptAssembly)
{
    const std::filesystem::path bundle = std::filesystem::temp_directory_path() / bundleName;
    const std::filesystem::path managed = bundle / "Data" / "Managed";
    std::filesystem::create_directories(managed);
    for (const char* name : {"VeltoEngine.dll", scriptAssembly})
        std::filesystem::copy_file(std::filesystem::path(managedDir) / name, managed / name,
                                   std::filesystem::copy_options::overwrite_existing);
    SetBaseFolderPath((bundle / "Data").string());
    const std::string folders[] = {managed.string()};
    if (!StartScriptRuntime(folders, RegisterStaticModules))
        std::abort();
    UpperLayerImplementations bindings;
    bindings.scriptBindingCalls = &GetPlayerScriptBindingCalls();
    InstallEngineInterfaces(bindings);
    Testing::InitializeObjectModelForTests();
    MonoManager* manager = CreateObjectOfClass<MonoManager>();
    SetManagerByIndex(kMonoManagerSlot, manager);
    manager->SetAssemblyNames({"VeltoEngine.dll", "Unused.dll", scriptAssembly});
    manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    return *manager;
}

} // namespace Velto::Benchmarking
