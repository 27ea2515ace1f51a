#pragma once
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

namespace Velto {

// One vertex of the sprites and strips built directly in camera space
// (trails, halos, flares): position, colour, first texture coordinate,
// interleaved in channel order.
struct CameraSpaceVertex {
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(CameraSpaceVertex) == 24);

// The channel mask of CameraSpaceVertex: position, colour, uv0.
inline constexpr uint32_t kCameraSpaceVertexMask = 13;

// The colour in the byte order the device's vertex colours want (B, G, R, A
// when the device asks for that order).
ColorRGBA32 ToDeviceVertexColor(const ColorRGBA32& color);

} // namespace Velto
