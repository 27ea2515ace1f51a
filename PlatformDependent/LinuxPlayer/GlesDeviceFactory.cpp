/*
 * Picks the graphics device for a context from the API number that GlesContext reports.
 */
#include "PlatformDependent/LinuxPlayer/GlesDeviceFactory.h"

#include "PlatformDependent/LinuxPlayer/GlesContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

std::unique_ptr<GfxDevice> CreateGfxDeviceForContext(const GlesContext& context)
{
    switch (context.GetApi()) {
    case kGlesApiES20:
        return CreateGfxDeviceGLES20();
    case kGlesApiES11:
        // Only the ES 1.1 device is handed the context's loaded framebuffer entry points.
        return CreateGfxDeviceGLES(context.GetFramebufferFunctions());
    default:
        VELTO_ERROR("No graphics device for an OpenGL ES context of API %d", context.GetApi());
        return nullptr;
    }
}

} // namespace Velto
