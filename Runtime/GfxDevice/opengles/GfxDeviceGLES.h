#pragma once
#include <memory>

namespace Velto {

class GfxDevice;

// The device for an OpenGL ES 1.1 context, which must be current (renderer 7).
std::unique_ptr<GfxDevice> CreateGfxDeviceGLES();

} // namespace Velto
