#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"

// Test programs run on the Linux platform services from before main, as the
// player does from its first step.
namespace {

const bool g_LinuxPlatformInstalled = [] {
    Velto::InstallLinuxPlatformServices();
    return true;
}();

} // namespace
