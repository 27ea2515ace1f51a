/*
 * Swaps red and blue of a vertex colour only when the device caps demand BGRA order.
 */
#include "Runtime/Camera/CameraSpaceVertex.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace Velto {

ColorRGBA32 ToDeviceVertexColor(const ColorRGBA32& color)
{
    if (!GetGraphicsCaps().needsBGRAVertexColors)
        return color;
    return ColorRGBA32(color.b, color.g, color.r, color.a);
}

} // namespace Velto
