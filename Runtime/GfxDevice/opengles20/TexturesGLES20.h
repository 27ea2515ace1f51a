#pragma once
#include "Runtime/GfxDevice/GlesTextureFormats.h"

#include <cstdint>

// The device side of textures on OpenGL ES 2.0: which format the context
// receives for each texture format (as is, converted, or decompressed in
// software), uploads of mip chains, sub-rectangles and cube maps, and framebuffer
// read-back into images. Main thread, with the ES 2.0 context current; every
// bind goes through GfxDevice::SetTexture on unit 0, so the global device must
// be the one that owns the context.
namespace Velto {

struct GLCompressedImageSize {
    int32_t internalFormat = 0;
    int size = 0;   // bytes of one level; 0 for a code without a compressed size
};

GLCompressedImageSize GetCompressedImageSizeGLES20(int format, int width, int height);

// Uploads every level of a 2D mip chain (all levels are respecified), leaving
// out the first mipSkip levels and levels larger than the caps' maximum size.
// newTexture is not needed: every upload respecifies every level.
void UploadTexture2DGLES20(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
                           int mipCount, bool newTexture, int mipSkip);
// Uploads six square faces (+X, -X, +Y, -Y, +Z, -Z), each faceDataSize bytes
// apart, each with mipCount levels.
void UploadTextureCubeGLES20(int textureID, const uint8_t* data, int faceDataSize, int size, int format,
                             int mipCount);

} // namespace Velto
