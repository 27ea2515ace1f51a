#pragma once
#include <cstdint>
#include <memory>

namespace Velto {

class GfxDevice;

// The device for an OpenGL ES 2.0 context, which must be current: fills the
// graphics caps from the context first, then makes the device (renderer 8).
std::unique_ptr<GfxDevice> CreateGfxDeviceGLES20();

// Reads the bound framebuffer's pixels (RGBA, bottom row first) with
// glReadPixels, which both OpenGL ES APIs have. False on a GL error.
bool ReadScreenPixelsGLES(int x, int y, int width, int height, uint8_t* outRGBA);

} // namespace Velto
