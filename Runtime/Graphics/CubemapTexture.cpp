/*
 * Accepts and uploads cube textures. InitTexture takes only square power-of-two faces and hands
 * Texture2D six images. UploadToDevice checks the stored images again, sends all six faces and the
 * mip chain to the device in one call, then forces wrap mode 1 and applies the settings.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Cubemap, ClassKind::Concrete)

namespace {

// True for a single set bit: 64 & 63 is 0, so true; 48 & 47 is 32, so false; zero and negatives
// fail the first test.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

bool Cubemap::InitTexture(int width, int height, int format, int flags, int /*imageCount*/)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Texture has non-power of two size");
        return false;
    }
    if (width != height) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Cubemap faces must be square");
        return false;
    }
    // The image count the caller passes is ignored; six is always used.
    return Texture2D::InitTexture(width, height, format, flags, 6);
}

void Cubemap::UploadToDevice(bool reupload)
{
    // Without cube render support or a device it returns quietly, and the texture is not marked
    // uploaded.
    if (!GetGraphicsCaps().hasRenderToCubemap || !IsGfxDeviceCreated())
        return;
    if (GetGLWidth() != GetGLHeight() || GetImageCount() != 6 || !HasImageData() ||
        GetDataWidth() != GetGLWidth()) {
        // The device would read six square faces past the data.
        VELTO_ERROR_OBJECT(GetInstanceID(), "GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
        return;
    }
    GetGfxDevice().UploadTextureCube(GetTextureID(), GetImageData(), GetCompleteImageSize(), GetGLWidth(),
                                     GetTextureFormat(), GetGLMipMapCount(), reupload);
    m_TextureSettings.m_WrapMode = 1;
    Texture::ApplySettings();
    SetUploaded();
}

} // namespace Velto
