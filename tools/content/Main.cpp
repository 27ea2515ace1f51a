// velto-content BUNDLE_FILE OUTPUT_FOLDER [ASSEMBLY_FOLDER]: builds a bundle's
// serialized files into OUTPUT_FOLDER/Data from the text sources named by
// BUNDLE_FILE. The scenes' scripts are looked up in the bundle's assemblies
// in ASSEMBLY_FOLDER/Data/Managed (OUTPUT_FOLDER's by default).
#include "BundleBuilder.h"
#include "ContentSource.h"

#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/RegisterClassTypes.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: velto-content BUNDLE_FILE OUTPUT_FOLDER [ASSEMBLY_FOLDER]\n");
        return 2;
    }
    Velto::InstallLinuxPlatformServices();
    Velto::InitializeObjectModel();
    Velto::RegisterDefaultTagsAndLayers();
    Velto::BundleSource source;
    std::vector<std::string> errors;
    const bool ok = Velto::LoadBundleSource(argv[1], source, errors) &&
                    Velto::BuildBundle(source, Velto::AppendPathComponent(argv[2], "Data"),
                                       Velto::AppendPathComponent(argc == 4 ? argv[3] : argv[2], "Data"), errors);
    for (const std::string& error : errors)
        std::fprintf(stderr, "velto-content: %s\n", error.c_str());
    if (!ok)
        return 1;
    std::printf("velto-content: wrote %zu level(s) into %s/Data\n", source.levels.size(), argv[2]);
    return 0;
}
