#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What the OpenGL ES 1.1 and ES 2.0 devices share about textures: the GL
// format table, the choice of what the device receives for a texture format
// (as is, converted, or decompressed in software), the conversion of one level
// into that, sub-rectangle uploads and framebuffer read-back into images. The
// GL values are the same in both APIs; the functions that call GL use only
// entry points both APIs have, with the device's context current.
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

// The format the device will receive; prints a warning when a compressed
// family has to be decompressed.
TextureUploadFormat ChooseUploadFormat(int format);
// The GL description of a code, the same table on both devices.
GLTextureFormat GetGLTextureFormat(int format);
// Turns source levels of one texture format into what the device receives
// (ChooseUploadFormat). The scratch buffer is made once, for the first level
// that needs it (the largest), and reused for the later levels.
class TextureLevelConverter {
public:
    TextureLevelConverter(int sourceFormat, const TextureUploadFormat& upload);

    // The bytes to send for a width x height level; null without source.
    // A level that cannot be decoded is sent magenta (reported once).
    const uint8_t* Convert(const uint8_t* source, int width, int height);
    // Bytes of a width x height level in the source resp. the upload format.
    int SourceLevelBytes(int width, int height) const;
    int UploadLevelBytes(int width, int height) const;

private:
    uint8_t* Scratch(size_t bytes);
    const uint8_t* Decompress(const uint8_t* source, int width, int height);
    const uint8_t* RotateNibbles(const uint8_t* source, int width, int height);
    const uint8_t* ConvertFormat(const uint8_t* source, int width, int height);

    int m_SourceFormat;
    TextureUploadFormat m_Upload;
    std::vector<uint8_t> m_Scratch;
    bool m_ReportedFailure = false;
};

// Replaces a rectangle of one level of an uncompressed texture.
void UploadTextureSubImage(int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height,
                           int format);
// Reads a framebuffer rectangle into the image at (destinationX,
// destinationY). False for formats other than RGBA32, RGB24, ARGB32 and
// Alpha8, and for a rectangle that does not fit the image.
bool ReadPixelsIntoImage(ImageReference& image, int x, int y, int width, int height, int destinationX,
                         int destinationY);

} // namespace Velto
