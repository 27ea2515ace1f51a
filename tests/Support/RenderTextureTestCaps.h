#pragma once
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace Velto::Testing {

// Caps of a device that renders to ARGB32 textures of any size up to 2048
// pixels. Tests put the default caps back (GetGraphicsCaps() = GraphicsCaps()).
inline void SetRenderTextureTestCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[RTFormatARGB32] = true;
    caps.maxRenderTextureSize = 2048;
    caps.npotSupport = 2;
}

} // namespace Velto::Testing
