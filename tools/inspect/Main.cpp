// velto-inspect FILE: prints what a serialized file holds.
#include "SerializedFileInspector.h"

#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velto-inspect FILE\n");
        return 2;
    }
    // Engine reports reach the user as the one line below, not as console output.
    Velto::InstallLinuxPlatformServices();
    std::FILE* const quiet = std::fopen("/dev/null", "w");
    if (quiet != nullptr)
        Velto::SetConsoleStreamOverride(quiet);
    Velto::InitializeObjectModelForTools();
    std::string text;
    std::string error;
    const bool ok = Velto::InspectSerializedFile(argv[1], text, error);
    Velto::SetConsoleStreamOverride(nullptr);
    if (quiet != nullptr)
        std::fclose(quiet);
    if (!ok) {
        std::fprintf(stderr, "velto-inspect: %s\n", error.c_str());
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}
