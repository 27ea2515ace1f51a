#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"

namespace Velto {

std::unique_ptr<GfxDevice> CreateGfxDeviceGLES20()
{
    InitCapsGLES20(GetGraphicsCaps());
    // TODO: the GL device replaces this stand-in, which keeps the device state
    // without drawing.
    auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
    device->SetRecording(false);
    return device;
}

} // namespace Velto
