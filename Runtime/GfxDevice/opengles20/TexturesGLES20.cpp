/*
 * Decides how each texture format reaches an OpenGL ES 2.0 context and performs the uploads and
 * the read-back. ChooseUploadFormat picks the format the context receives: the source format when
 * the row table has a GL format and the caps support it, otherwise the row's fallback or RGBA32,
 * decoding compressed data in software. A TextureLevelConverter turns each source level into that
 * format in one reused scratch buffer. SendLevel hands the result to glTexImage2D or
 * glCompressedTexImage2D. The upload functions walk the packed mip chain (and the faces of a cube
 * map) level by level, advancing the source pointer by each level's source size.
 */
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Velto {

namespace {

// GL_TEXTURE_MAX_LEVEL_APPLE: the same value as the ES 3 core enum.
constexpr GLenum kTextureMaxLevel = 0x813D;

// One row of the format table: the GL triple for uncompressed upload, or a compressed internal
// format with format and type left 0, plus the format to use when the context cannot take this
// one.
struct FormatRow {
    GLint internalFormat;
    GLenum format;
    GLenum type;
    int fallback;   // 0: RGBA32
};

// By texture format code 0-36.
FormatRow GetFormatRow(int code)
{
    // A zero internalFormat means no GL format; RGB24Alt and Alpha16 fall back to narrower native
    // formats, and every other code falls back to RGBA32.
    switch (code) {
    case kTexFormatAlpha8:
        return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case kTexFormatARGB4444:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case kTexFormatRGB24:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0};
    case kTexFormatRGBA32:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0};
    case kTexFormatRGB565:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case kTexFormatRGB24Alt:
        return {0, 0, 0, kTexFormatRGB24};
    case kTexFormatAlpha16:
        return {0, 0, 0, kTexFormatAlpha8};
    case kTexFormatDXT1:
        return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 0};
    case kTexFormatDXT3:
        return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0};
    case kTexFormatDXT5:
        return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0};
    case kTexFormatPVRTCRGB2:
        return {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, 0};
    case kTexFormatPVRTCRGBA2:
        return {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 0};
    case kTexFormatPVRTCRGB4:
        return {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, 0};
    case kTexFormatPVRTCRGBA4:
        return {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 0};
    case kTexFormatETC1RGB:
        return {GL_ETC1_RGB8_OES, 0, 0, 0};
    default:   // ARGB32, ARGBFloat, ATC, tiled and invalid codes
        return {0, 0, 0, 0};
    }
}

bool IsNative(int code)
{
    // Native needs both a GL format in the table and caps support; the range check runs first, so
    // the caps array is never indexed out of range.
    return code >= 0 && code < kTextureFormatSlotCount && GetFormatRow(code).internalFormat > 0 &&
           GetGraphicsCaps().supportsTextureFormat[code];
}

void PrintDecompressionWarning(int code)
{
    // The PVRTC and DXT tests compare ranges of codes, so they depend on those codes being
    // consecutive in the format enum; other formats print nothing.
    if (code >= kTexFormatPVRTCRGB2 && code <= kTexFormatPVRTCRGBA4)
        ConsolePrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (code >= kTexFormatDXT1 && code <= kTexFormatDXT5)
        ConsolePrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
    else if (code == kTexFormatETC1RGB)
        ConsolePrintf("WARNING: ETC texture format is not supported, decompressing texture\n");
    else if (code == kTexFormatATCRGB || code == kTexFormatATCRGBA)
        ConsolePrintf("WARNING: ATC texture format is not supported, decompressing texture\n");
}

int RoundUpToBlock(int size)
{
    // Rounds up to a multiple of the 4-pixel block size: 5 becomes 8, 4 stays 4, 0 stays 0.
    return (size + 3) / 4 * 4;
}

// Sends one converted level; false when the upload format has no GL format
// (after logging it), which ends the upload.
bool SendLevel(GLenum target, int level, const TextureUploadFormat& upload, int width, int height,
               const uint8_t* data)
{
    if (upload.compressed) {
        // The compressed size comes from the upload format's block layout, and a zero internal
        // format (ATC, for example) makes the level fail here.
        const GLCompressedImageSize compressed = GetCompressedImageSizeGLES20(upload.format, width, height);
        if (compressed.internalFormat <= 0) {
            VELTO_ERROR("Format not supported: %u!", static_cast<unsigned>(upload.format));
            return false;
        }
        glCompressedTexImage2D(target, level, compressed.internalFormat, width, height, 0, compressed.size, data);
        return true;
    }
    const GLTextureFormat gl = GetGLTextureFormat(upload.format);
    if (gl.internalFormat <= 0) {
        VELTO_ERROR("Format not supported: %u!", static_cast<unsigned>(upload.format));
        return false;
    }
    glTexImage2D(target, level, gl.internalFormat, width, height, 0, gl.format, gl.type, data);
    return true;
}

} // namespace

TextureLevelConverter::TextureLevelConverter(int sourceFormat, const TextureUploadFormat& upload)
    : m_SourceFormat(sourceFormat)
    , m_Upload(upload)
{
}

const uint8_t* TextureLevelConverter::Convert(const uint8_t* source, int width, int height)
{
    // A null source gives a null result, which the callers treat as "allocate the level but send
    // nothing".
    if (source == nullptr)
        return nullptr;
    if (m_Upload.decompress)
        return Decompress(source, width, height);
    // ARGB4444 is stored as A R G B nibbles, so even a native upload has to be rewritten to GL's R
    // G B A order.
    if (m_SourceFormat == m_Upload.format && m_SourceFormat == kTexFormatARGB4444)
        return RotateNibbles(source, width, height);
    // Identical formats pass the caller's memory straight through, so no copy is made.
    if (m_SourceFormat == m_Upload.format)
        return source;
    return ConvertFormat(source, width, height);
}

int TextureLevelConverter::SourceLevelBytes(int width, int height) const
{
    return CalculateImageSize(width, height, m_SourceFormat);
}

int TextureLevelConverter::UploadLevelBytes(int width, int height) const
{
    return CalculateImageSize(width, height, m_Upload.format);
}

uint8_t* TextureLevelConverter::Scratch(size_t bytes)
{
    // The buffer only grows, and its contents are zeroed only when it grows, so each result stays
    // valid only until the next Convert call on this converter.
    if (m_Scratch.size() < bytes)
        m_Scratch.assign(bytes, 0);
    return m_Scratch.data();
}

// Decodes into whole blocks (PVRTC: exactly the level), then packs the rows
// to width pixels: OpenGL ES has no unpack row length.
const uint8_t* TextureLevelConverter::Decompress(const uint8_t* source, int width, int height)
{
    // Block formats decode whole 4x4 blocks; a 6x6 level decodes to 8x8 pixels, which is 256 bytes
    // of RGBA.
    const bool blocks = IsBlockDecodedTextureFormat(m_SourceFormat);
    const int decodedWidth = blocks ? RoundUpToBlock(width) : width;
    const int decodedHeight = blocks ? RoundUpToBlock(height) : height;
    uint8_t* pixels = Scratch(static_cast<size_t>(decodedWidth) * decodedHeight * 4);
    if (!DecompressTextureFormat(m_SourceFormat, width, height, source, decodedWidth, decodedHeight, pixels)) {
        // The error is logged once per converter, so a failing chain is reported once rather than
        // once per level or face.
        if (!m_ReportedFailure)
            VELTO_ERROR("Texture format %d could not be decompressed; uploading magenta instead", m_SourceFormat);
        m_ReportedFailure = true;
        // Only width*height pixels are filled, which is exactly the packed size the upload reads.
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            const uint8_t magenta[4] = {255, 0, 255, 255};
            std::memcpy(pixels + i * 4, magenta, 4);
        }
        return pixels;
    }
    // Row 0 is already in place. Each later row moves to a lower address, so moving rows from top
    // to bottom never overwrites a row that has not been moved yet. In the 6x6 example, row 1
    // moves from byte 32 to byte 24.
    for (int y = 1; y < height && decodedWidth != width; ++y)
        std::memmove(pixels + static_cast<size_t>(y) * width * 4, pixels + static_cast<size_t>(y) * decodedWidth * 4,
                     static_cast<size_t>(width) * 4);
    return pixels;
}

// A R G B nibbles become R G B A, the GL_UNSIGNED_SHORT_4_4_4_4 order.
const uint8_t* TextureLevelConverter::RotateNibbles(const uint8_t* source, int width, int height)
{
    // Reads each 16-bit texel as little-endian, so the bytes 0x34 0x12 form 0x1234.
    const size_t count = static_cast<size_t>(width) * height;
    uint8_t* pixels = Scratch(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const unsigned word = source[i * 2] | (source[i * 2 + 1] << 8);
        // A rotate left by 4 bits moves alpha from the top nibble to the bottom: 0x1234 becomes
        // 0x2341.
        const unsigned rotated = ((word << 4) | (word >> 12)) & 0xFFFF;
        pixels[i * 2] = static_cast<uint8_t>(rotated);
        pixels[i * 2 + 1] = static_cast<uint8_t>(rotated >> 8);
    }
    return pixels;
}

const uint8_t* TextureLevelConverter::ConvertFormat(const uint8_t* source, int width, int height)
{
    // The buffer is sized by the upload format's rows, and the blit below converts each pixel from
    // the source format.
    uint8_t* pixels = Scratch(static_cast<size_t>(GetRowBytes(width, m_Upload.format)) * height);
    if (m_SourceFormat == kTexFormatAlpha16) {
        // Little-endian 16-bit alpha: its high byte.
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
            pixels[i] = source[i * 2 + 1];
        return pixels;
    }
    ImageReference destination(width, height, GetRowBytes(width, m_Upload.format), m_Upload.format, pixels);
    destination.BlitImage(ImageReference(width, height, GetRowBytes(width, m_SourceFormat), m_SourceFormat,
                                         const_cast<uint8_t*>(source)));
    return pixels;
}

TextureUploadFormat ChooseUploadFormat(int format)
{
    // Compression is tested on the source format; it remains set only when the context takes that
    // compressed format directly.
    TextureUploadFormat result;
    result.compressed = IsCompressedTextureFormat(format);
    if (IsNative(format)) {
        result.format = format;
        return result;
    }
    // A compressed format the context lacks is decoded in software and sent uncompressed, and a
    // warning is printed on every such upload.
    if (result.compressed) {
        result.compressed = false;
        result.decompress = true;
        PrintDecompressionWarning(format);
    }
    // A fallback of 0 in the table, or a code outside the table, means RGBA32.
    const int fallback = format >= 0 && format < kTextureFormatSlotCount ? GetFormatRow(format).fallback : 0;
    result.format = fallback > 0 ? fallback : kTexFormatRGBA32;
    return result;
}

GLTextureFormat GetGLTextureFormat(int format)
{
    const FormatRow row = GetFormatRow(format);
    return {row.internalFormat, row.format, row.type};
}

GLCompressedImageSize GetCompressedImageSizeGLES20(int format, int width, int height)
{
    GLCompressedImageSize result;
    result.internalFormat = GetFormatRow(format).internalFormat;
    // Counts 4x4 blocks with partial blocks rounded up, so 10x6 is 3*2 = 6 blocks, or 48 bytes for
    // DXT1.
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format) {
    case kTexFormatDXT1:
    case kTexFormatATCRGB:
    case kTexFormatETC1RGB:
        result.size = blocks * 8;
        break;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATCRGBA:
        result.size = blocks * 16;
        break;
    case kTexFormatPVRTCRGB2:
    case kTexFormatPVRTCRGBA2:
        // PVRTC 2bpp is sized as at least 16x8 pixels, so a 4x4 level still takes 16*8*2/8 = 32
        // bytes.
        result.size = (std::max(width, 16) * std::max(height, 8) * 2 + 7) / 8;
        break;
    case kTexFormatPVRTCRGB4:
    case kTexFormatPVRTCRGBA4:
        // PVRTC 4bpp is sized as at least 8x8 pixels, so any level of 8x8 or smaller takes 32
        // bytes.
        result.size = (std::max(width, 8) * std::max(height, 8) * 4 + 7) / 8;
        break;
    default:
        break;
    }
    return result;
}

void UploadTexture2DGLES20(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
                           int mipCount, bool /*newTexture*/, int mipSkip)
{
    if (dimension != kTexDim2D) {
        VELTO_ERROR("Incorrect texture dimension! (dimension = %d)", dimension);
        return;
    }
    const TextureUploadFormat upload = ChooseUploadFormat(format);
    GetGfxDevice().SetTexture(0, textureID, kTexDim2D);
    // Alignment 1 lets rows of any byte length be read tightly packed, such as the 9-byte rows of
    // a 3-pixel RGB24 level.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Clamps the skip to [0, mipCount-1], so at least one level is kept when mipCount is positive;
    // a mipSkip of 3 with 2 levels skips 1.
    const int skip = std::max(std::min(mipSkip, mipCount - 1), 0);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMipMaxLevel)
        glTexParameteri(GL_TEXTURE_2D, kTextureMaxLevel, mipCount - 1);
    TextureLevelConverter converter(format, upload);
    const uint8_t* source = data;
    for (int level = 0; level < mipCount; ++level) {
        // The shift is capped at 31 to stay defined for 32-bit int, and each size is at least 1: a
        // 256x64 texture at level 7 is 2x1.
        const int levelWidth = std::max(width >> std::min(level, 31), 1);
        const int levelHeight = std::max(height >> std::min(level, 31), 1);
        const bool fits = levelWidth <= caps.maxTextureSize && levelHeight <= caps.maxTextureSize;
        if (level >= skip && fits) {
            const uint8_t* levelData = converter.Convert(source, levelWidth, levelHeight);
            // Kept levels are renumbered from 0, so the first level after the skip becomes the
            // base level.
            if (levelData != nullptr && !SendLevel(GL_TEXTURE_2D, level - skip, upload, levelWidth, levelHeight, levelData))
                return;
        }
        // The pointer advances past skipped and oversized levels as well, using the source
        // format's size, so later levels stay aligned with the data.
        if (source != nullptr)
            source += CalculateImageSize(levelWidth, levelHeight, format);
    }
}

void UploadTextureSubImage(int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height,
                           int format)
{
    // Compressed data is refused before any GL state is touched.
    if (IsCompressedTextureFormat(format)) {
        VELTO_ERROR("Sub-image uploads of compressed texture format %d are not supported", format);
        return;
    }
    const TextureUploadFormat upload = ChooseUploadFormat(format);
    GetGfxDevice().SetTexture(0, textureID, kTexDim2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TextureLevelConverter converter(format, upload);
    const uint8_t* pixels = converter.Convert(data, width, height);
    const GLTextureFormat gl = GetGLTextureFormat(upload.format);
    // The GL format and type come from the chosen upload format, matching the pixels the converter
    // produced.
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, gl.format, gl.type, pixels);
}

void UploadTextureCubeGLES20(int textureID, const uint8_t* data, int faceDataSize, int size, int format,
                             int mipCount)
{
    const TextureUploadFormat upload = ChooseUploadFormat(format);
    GetGfxDevice().SetTexture(0, textureID, kTexDimCUBE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TextureLevelConverter converter(format, upload);
    for (int face = 0; face < 6; ++face) {
        // Each face starts faceDataSize bytes after the previous one, whatever its levels actually
        // use.
        const uint8_t* source = data != nullptr ? data + static_cast<size_t>(face) * faceDataSize : nullptr;
        for (int level = 0; level < mipCount; ++level) {
            const int levelSize = std::max(size >> std::min(level, 31), 1);
            const uint8_t* levelData = converter.Convert(source, levelSize, levelSize);
            if (levelData != nullptr &&
                !SendLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, upload, levelSize, levelSize, levelData))
                return;
            if (source != nullptr)
                source += CalculateImageSize(levelSize, levelSize, format);
        }
    }
}

bool ReadPixelsIntoImage(ImageReference& image, int x, int y, int width, int height, int destinationX,
                         int destinationY)
{
    const int format = image.GetFormat();
    // Only these four formats can be written, either directly or through the RGBA32 blit below.
    if (format != kTexFormatRGBA32 && format != kTexFormatAlpha8 && format != kTexFormatRGB24 &&
        format != kTexFormatARGB32)
        return false;
    // Rejects empty rectangles and destinations that do not fit inside the image, before any GL
    // call.
    if (image.GetImageData() == nullptr || width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0 ||
        destinationX + width > image.GetWidth() || destinationY + height > image.GetHeight())
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const ImageReference target = image.Clip(destinationX, destinationY, width, height);
    // Straight into the image only when its rows are as long as the rectangle's:
    // ES 2.0 has no pack row length.
    const bool packedRows = target.GetRowBytes() == GetRowBytes(width, format);
    // RGBA with unsigned bytes is the one combination ES 2.0 always allows; any other format is
    // read directly only when it matches the implementation's preferred read format and type.
    GLenum readFormat = GL_RGBA;
    GLenum readType = GL_UNSIGNED_BYTE;
    if (format != kTexFormatRGBA32) {
        GLint implementationFormat = 0;
        GLint implementationType = 0;
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &implementationFormat);
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &implementationType);
        const GLTextureFormat gl = GetGLTextureFormat(format);
        if (gl.internalFormat > 0 && static_cast<GLenum>(implementationFormat) == gl.format &&
            static_cast<GLenum>(implementationType) == gl.type) {
            readFormat = gl.format;
            readType = gl.type;
        } else {
            // No direct read is possible here, for example for ARGB32, which has no GL format in
            // the table.
            readFormat = 0;
        }
    }
    if (readFormat != 0 && packedRows) {
        glReadPixels(x, y, width, height, readFormat, readType, target.GetImageData());
        return true;
    }
    // Reads RGBA into a temporary image and blits it into the clipped target, which converts the
    // format and handles rows of any length.
    Image temporary(width, height, kTexFormatRGBA32);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, temporary.GetImageData());
    ImageReference destination = target;
    destination.BlitImage(temporary);
    return true;
}

} // namespace Velto
