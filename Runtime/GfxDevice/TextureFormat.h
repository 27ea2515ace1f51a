#pragma once
#include <cstdint>

// Texture and render-texture format codes and the size rules of images and
// mip chains. Pure functions; any thread.
namespace Velto {

// The engine's texture formats: int32 codes stored in files and handed to the
// device. Valid codes are 1-20 and 30-36; 10-20 and 30-36 are compressed.
enum TextureFormat : int32_t {
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,   // 16-bit word: A 12-15, R 8-11, G 4-7, B 0-3
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,   // four floats A, R, G, B
    kTexFormatRGB565 = 7,   // 16-bit word: R 11-15, G 5-10, B 0-4
    kTexFormatRGB24Alt = 8,   // converted exactly like RGB24
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatTiled13 = 13,   // 13-20: tiled layouts, never uploadable
    kTexFormatTiled20 = 20,
    kTexFormatPVRTCRGB2 = 30,
    kTexFormatPVRTCRGBA2 = 31,
    kTexFormatPVRTCRGB4 = 32,
    kTexFormatPVRTCRGBA4 = 33,
    kTexFormatETC1RGB = 34,
    kTexFormatATCRGB = 35,
    kTexFormatATCRGBA = 36,
};

// Colour formats of render textures.
enum RenderTextureFormat : int32_t {
    RTFormatARGB32 = 0,
    RTFormatDepth = 1,
    RTFormat2 = 2,   // defined, supported by no GL device
    RTFormatDepthAlt = 3,
    RTFormatRGB565 = 4,
    RTFormatARGB4444 = 5,
    RTFormatARGB1555 = 6,
    // Never stored: stands for GfxDevice::GetDefaultRenderTextureFormat.
    RTFormatDefault = 7,
};

bool IsValidTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
// 0 for compressed and invalid codes.
int GetBytesPerPixel(int format);
// width x bytes per pixel.
int GetRowBytes(int width, int format);

// Bytes of one level; 0 for an invalid code.
int CalculateImageSize(int width, int height, int format);
// 1 + the highest bit index of the largest size (at least 1).
int CalculateMipMapCount(int width, int height, int depth);
// Level i measures max(width >> i, 1) x max(height >> i, 1); the offset is the
// sum of the sizes of the levels before it.
int CalculateMipMapOffset(int width, int height, int format, int level);
// Sum of the sizes of all CalculateMipMapCount(width, height, 1) levels.
int CalculateImageSizeWithMipMaps(int width, int height, int format);

} // namespace Velto
