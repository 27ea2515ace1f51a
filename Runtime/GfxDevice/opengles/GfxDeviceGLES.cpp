#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

namespace Velto {

std::unique_ptr<GfxDevice> CreateGfxDeviceGLES()
{
    // TODO: the ES 1.1 device, with its capability detection, replaces this
    // stand-in; until then the caps keep their construction defaults.
    auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES);
    device->SetRecording(false);
    device->SetScreenPixelReader(&ReadScreenPixelsGLES);
    return device;
}

} // namespace Velto
