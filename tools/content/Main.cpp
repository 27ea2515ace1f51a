// velto-content [--web-stream FILE] BUNDLE_FILE OUTPUT_FOLDER [ASSEMBLY_FOLDER]:
// builds a bundle's serialized files into OUTPUT_FOLDER/Data from the text
// sources named by BUNDLE_FILE. The scenes' scripts are looked up in the
// bundle's assemblies in ASSEMBLY_FOLDER/Data/Managed (OUTPUT_FOLDER's by
// default), and those assemblies are copied into OUTPUT_FOLDER/Data/Managed so
// the bundle runs its scripts, with their SHA-256 digests ("sha256sums")
// that the player checks them against at start-up. With --web-stream, the levels' files are also packed into one
// compressed web stream written to FILE.
#include "BundleBuilder.h"
#include "ContentSource.h"
#include "SceneLineReader.h"
#include "WebStreamPacker.h"

#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/RegisterClassTypes.h"
#include "Runtime/Mono/AssemblyDigests.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Copies the bundle's assemblies found in the assembly folder into the
// output's; false with a message for the first that cannot be copied.
bool CopyAssemblies(const Velto::BundleSource& source, const std::string& fromDataFolder,
                    const std::string& toDataFolder, std::vector<std::string>& outErrors)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(fromDataFolder) / "Managed";
    const fs::path to = fs::path(toDataFolder) / "Managed";
    std::error_code error;
    if (fs::equivalent(from, to, error))
        return true;
    for (const std::string& name : source.assemblies) {
        if (!fs::is_regular_file(from / name, error))
            continue;
        fs::create_directories(to, error);
        if (!fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing, error)) {
            outErrors.push_back((to / name).string() + ": cannot be written (" + error.message() + ")");
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* webStreamPath = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--web-stream") == 0) {
        webStreamPath = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: velto-content [--web-stream FILE] BUNDLE_FILE OUTPUT_FOLDER [ASSEMBLY_FOLDER]\n");
        return 2;
    }
    // An empty folder would silently stand for the current one, an empty
    // file name for nothing at all: each is refused in one line.
    const std::pair<const char*, const char*> arguments[] = {{webStreamPath, "web stream file"},
                                                             {argv[1], "bundle file"},
                                                             {argv[2], "output folder"},
                                                             {argc == 4 ? argv[3] : nullptr, "assembly folder"}};
    for (const auto& [value, name] : arguments) {
        if (value != nullptr && value[0] == '\0') {
            std::fprintf(stderr, "velto-content: an empty argument is no %s\n", name);
            return 2;
        }
    }
    Velto::InstallLinuxPlatformServices();
    Velto::InitializeObjectModel();
    Velto::RegisterDefaultTagsAndLayers();
    Velto::BundleSource source;
    std::vector<std::string> errors;
    const std::string dataFolder = Velto::AppendPathComponent(argv[2], "Data");
    const std::string assemblyDataFolder = Velto::AppendPathComponent(argc == 4 ? argv[3] : argv[2], "Data");
    bool ok = Velto::LoadBundleSource(argv[1], source, errors) &&
              Velto::BuildBundle(source, dataFolder, assemblyDataFolder, errors) &&
              CopyAssemblies(source, assemblyDataFolder, dataFolder, errors);
    if (ok) {
        std::string error;
        ok = Velto::WriteAssemblyDigests(Velto::AppendPathComponent(dataFolder, "Managed"), source.assemblies, error);
        if (!ok)
            errors.push_back(error);
    }
    if (ok && webStreamPath != nullptr) {
        std::string error;
        ok = Velto::PackBundleWebStream(dataFolder, static_cast<int>(source.levels.size()), webStreamPath, error);
        if (!ok)
            errors.push_back("web stream: " + error);
    }
    // Levels that share a scene file meet the same fault in it: once is enough.
    // The words a message quotes from the sources are printed so that every
    // byte shows.
    std::set<std::string> printed;
    for (const std::string& error : errors) {
        if (printed.insert(error).second)
            std::fprintf(stderr, "velto-content: %s\n", Velto::VisibleText(error).c_str());
    }
    // The scenes' scripts started the script runtime: it is shut down, which
    // frees the records made for its objects, before the process ends.
    Velto::ShutdownScriptRuntime();
    if (!ok)
        return 1;
    std::printf("velto-content: wrote %zu level(s) into %s\n", source.levels.size(), dataFolder.c_str());
    if (webStreamPath != nullptr)
        std::printf("velto-content: packed them into the web stream %s\n", webStreamPath);
    return 0;
}
