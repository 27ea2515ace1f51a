#pragma once
#include <cstdint>

// The device side of textures on OpenGL ES 2.0: which format the context
// receives for each texture format (as is, converted, or decompressed in
// software), uploads of mip chains, sub-rectangles and cube maps, and framebuffer
// read-back into images. Main thread, with the ES 2.0 context current; every
// bind goes through GfxDevice::SetTexture on unit 0, so the global device must
// be the one that owns the context.
namespace Velto {

class ImageReference;

// What the device receives for a texture format.
struct TextureUploadFormat {
    int format = 0;           // the code sent (RGBA32 for anything decompressed)
    bool compressed = false;  // sent as compressed data
    bool decompress = false;  // decoded in software first
};

// The GL description of a code (0s when it is no native GL format).
struct GLTextureFormat {
    int32_t internalFormat = 0;
    uint32_t format = 0;
    uint32_t type = 0;
};

struct GLCompressedImageSize {
    int32_t internalFormat = 0;
    int size = 0;   // bytes of one level; 0 for a code without a compressed size
};

// The format the device will receive; prints a warning when a compressed
// family has to be decompressed.
TextureUploadFormat ChooseUploadFormat(int format);
GLTextureFormat GetGLTextureFormat(int format);
GLCompressedImageSize GetCompressedImageSizeGLES20(int format, int width, int height);

// Uploads every level of a 2D mip chain (all levels are respecified), leaving
// out the first mipSkip levels and levels larger than the caps' maximum size.
// newTexture is not needed: every upload respecifies every level.
void UploadTexture2DGLES20(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
                           int mipCount, bool newTexture, int mipSkip);
// Replaces a rectangle of one level of an uncompressed texture.
void UploadTextureSubImage(int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height,
                           int format);
// Uploads six square faces (+X, -X, +Y, -Y, +Z, -Z), each faceDataSize bytes
// apart, each with mipCount levels.
void UploadTextureCubeGLES20(int textureID, const uint8_t* data, int faceDataSize, int size, int format,
                             int mipCount);
// Reads a framebuffer rectangle into the image at (destinationX,
// destinationY). False for formats other than RGBA32, RGB24, ARGB32 and
// Alpha8, and for a rectangle that does not fit the image.
bool ReadPixelsIntoImage(ImageReference& image, int x, int y, int width, int height, int destinationX,
                         int destinationY);

} // namespace Velto
