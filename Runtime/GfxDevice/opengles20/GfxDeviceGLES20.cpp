#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"

#include <GLES2/gl2.h>

namespace Velto {

std::unique_ptr<GfxDevice> CreateGfxDeviceGLES20()
{
    InitCapsGLES20(GetGraphicsCaps());
    // TODO: the GL device replaces this stand-in, which keeps the device state
    // without drawing and reads frames back for screenshots.
    auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
    device->SetRecording(false);
    device->SetScreenPixelReader(&ReadScreenPixelsGLES);
    return device;
}

bool ReadScreenPixelsGLES(int x, int y, int width, int height, uint8_t* outRGBA)
{
    // Forget errors of earlier calls (GL keeps at most one per kind).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outRGBA);
    return glGetError() == GL_NO_ERROR;
}

} // namespace Velto
