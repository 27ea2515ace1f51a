/*
 * Forwards the extension query and the device finish to GlesSurface's helpers, which act on
 * whichever GL context is current.
 */
#include "PlatformDependent/LinuxPlayer/NullGlesSurfaceHost.h"

#include "PlatformDependent/LinuxPlayer/GlesSurface.h"

namespace Velto {

bool NullGlesSurfaceHost::HasGLExtension(const char* name) const
{
    return HasCurrentContextGLExtension(name);
}

void NullGlesSurfaceHost::FinishRenderingOnDevice()
{
    FinishCurrentContext();
}

} // namespace Velto
