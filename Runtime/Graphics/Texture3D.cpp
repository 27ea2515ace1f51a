/*
 * Makes and uploads volume textures. InitTexture accepts only power-of-two width, height and
 * depth, then stores the depth slices as the images of the Texture2D buffer. UploadToDevice hands
 * that buffer to the device with a mip count taken over all three sizes.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Texture3D, ClassKind::Concrete)

Texture3D* Texture3D::Create()
{
    auto* texture = static_cast<Texture3D*>(Produce(AllocatorLabel(), kCreateObjectOnMainThread));
    if (texture != nullptr)
        NextRuntimeInstanceID(texture);
    return texture;
}

// The image count is the depth here, so the mip count covers depth as well as width and height.
int Texture3D::GetMipMapCount3D() const
{
    return HasMipMap() ? CalculateMipMapCount(GetDataWidth(), GetDataHeight(), GetImageCount()) : 1;
}

bool Texture3D::InitTexture(int width, int height, int format, int flags, int depth)
{
    // value & (value - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4; zero and negative
    // sizes fail the value > 0 test.
    auto powerOfTwo = [](int value) { return value > 0 && (value & (value - 1)) == 0; };
    if (!powerOfTwo(width) || !powerOfTwo(height) || !powerOfTwo(depth)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Texture has non-power of two size");
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, depth);
}

void Texture3D::UploadToDevice(bool reupload)
{
    // Without a device nothing is sent and the texture is not marked uploaded.
    if (!IsGfxDeviceCreated())
        return;
    GetGfxDevice().UploadTexture3D(GetTextureID(), GetImageData(), GetGLWidth(), GetGLHeight(), GetImageCount(),
                                   GetTextureFormat(), GetMipMapCount3D(), reupload);
    Texture::ApplySettings();
    SetUploaded();
}

} // namespace Velto
