/*
 * Keeps the one installed platform surface; constinit makes the holder ready before any dynamic
 * initialiser runs, so GetPlatformSurface works from other static constructors too.
 */
#include "Runtime/GfxDevice/PlatformSurface.h"

#include "Runtime/GfxDevice/NullPlatformSurface.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<PlatformSurface, NullPlatformSurface> g_PlatformSurface;

} // namespace

PlatformSurface& GetPlatformSurface()
{
    return g_PlatformSurface.Get();
}

void SetPlatformSurface(PlatformSurface* surface)
{
    g_PlatformSurface.Install(surface);
}

bool IsNullPlatformSurfaceInstalled()
{
    return g_PlatformSurface.IsNull();
}

} // namespace Velto
