/*
 * Keeps the shell's surface host in a constinit slot, so it is usable before dynamic
 * initialisation; GetGlesSurfaceHost answers it, and SetGlesSurfaceHost replaces it.
 */
#include "PlatformDependent/LinuxPlayer/GlesSurfaceHost.h"

#include "PlatformDependent/LinuxPlayer/NullGlesSurfaceHost.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<GlesSurfaceHost, NullGlesSurfaceHost> g_SurfaceHost;

} // namespace

GlesSurfaceHost& GetGlesSurfaceHost()
{
    return g_SurfaceHost.Get();
}

void SetGlesSurfaceHost(GlesSurfaceHost* host)
{
    g_SurfaceHost.Install(host);
}

} // namespace Velto
