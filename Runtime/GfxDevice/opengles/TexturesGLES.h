#pragma once
#include "Runtime/GfxDevice/GlesTextureFormats.h"

#include <cstdint>

// The device side of textures on OpenGL ES 1.1: mip-chain uploads. Format
// choice, conversion, sub-rectangles and read-back are shared with the ES 2.0
// device (GlesTextureFormats.h). Main thread, with the ES 1.1 context current;
// every bind goes through GfxDevice::SetTexture on unit 0, so the global device
// must be the one that owns the context.
namespace Velto {

// Uploads every level of a 2D mip chain (all levels are respecified), leaving
// out the first mipSkip levels, levels larger than the caps' maximum size and
// GL levels above log2 of that size. newTexture is not needed: every upload
// respecifies every level.
void UploadTexture2DGLES(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
    int mipCount, bool newTexture, int mipSkip);

} // namespace Velto
