#include "Runtime/GfxDevice/NullPlatformSurface.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullPlatformSurface::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Graphics: no platform surface is installed; frames are not shown");
}

void NullPlatformSurface::PresentFrame()
{
    LogOnce();
}

// Nothing is multisampled without a surface: a quiet answer, not a lack.
bool NullPlatformSurface::NeedsMSAAResolve(uint32_t)
{
    return false;
}

bool NullPlatformSurface::ResolveMSAA(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    LogOnce();
    return false;
}

void NullPlatformSurface::GetScreenSize(int& outWidth, int& outHeight)
{
    outWidth = 0;
    outHeight = 0;
}

} // namespace Velto
