/*
 * Stands in when no graphics resources are installed: reloading textures or shaders and releasing
 * render textures do nothing but log the one warning the three share.
 */
#include "Runtime/GfxDevice/NullGraphicsResources.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullGraphicsResources::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Graphics: no graphics resources are installed; lost textures and render textures are not "
                      "recreated");
}

void NullGraphicsResources::ReloadAllTextures()
{
    LogOnce();
}

void NullGraphicsResources::ReloadAllShaders()
{
    LogOnce();
}

void NullGraphicsResources::ReleaseAllRenderTextures()
{
    LogOnce();
}

} // namespace Velto
