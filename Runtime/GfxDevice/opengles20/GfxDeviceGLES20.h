#pragma once
#include <memory>

namespace Velto {

class GfxDevice;

// The device for an OpenGL ES 2.0 context, which must be current: fills the
// graphics caps from the context first, then makes the device (renderer 8).
std::unique_ptr<GfxDevice> CreateGfxDeviceGLES20();

} // namespace Velto
