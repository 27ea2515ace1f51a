/*
 * Uploads a 2D mip chain one level at a time. ChooseUploadFormat picks the GL-side format,
 * TextureLevelConverter turns each source level into upload data, and SendLevel issues a
 * compressed or a plain upload. Source levels lie packed one after another in data, so the read
 * pointer advances past every level, including those left out.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

#include <GLES/gl.h>

namespace Velto {

namespace {

// GL_TEXTURE_MAX_LEVEL_APPLE.
constexpr GLenum kTextureMaxLevel = 0x813D;

// Sends one converted level; false when the upload format has no GL format
// (after logging it), which ends the upload.
bool SendLevel(int level, const TextureUploadFormat& upload, const TextureLevelConverter& converter, int width,
    int height, const uint8_t* data)
{
    const GLTextureFormat gl = GetGLTextureFormat(upload.format);
    // An internal format of 0 or below means no GL format; the false return stops every remaining
    // level.
    if (gl.internalFormat <= 0) {
        VELTO_ERROR("Format not supported: %d!", upload.format);
        return false;
    }
    if (upload.compressed) {
        // The compressed byte size comes from the converter, not from width times height.
        glCompressedTexImage2D(GL_TEXTURE_2D, level, static_cast<GLenum>(gl.internalFormat), width, height, 0,
            converter.UploadLevelBytes(width, height), data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, level, gl.internalFormat, width, height, 0, gl.format, gl.type, data);
    }
    return true;
}

} // namespace

void UploadTexture2DGLES(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
    int mipCount, bool /*newTexture*/, int mipSkip)
{
    if (dimension != kTexDim2D) {
        VELTO_ERROR("Incorrect texture dimension! (dimension = %d)", dimension);
        return;
    }
    const TextureUploadFormat upload = ChooseUploadFormat(format);
    GetGfxDevice().SetTexture(0, textureID, kTexDim2D);
    // Alignment 1 lets rows without padding be read as given, such as a 3-pixel RGB row of 9
    // bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Clamped to [0, mipCount - 1]: mipSkip 5 with 3 levels gives 2, and a negative value gives 0.
    const int skip = std::max(std::min(mipSkip, mipCount - 1), 0);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMipMaxLevel)
        glTexParameteri(GL_TEXTURE_2D, kTextureMaxLevel, mipCount - 1);
    // floor(log2(maxTextureSize)); the small epsilon keeps exact powers of two from rounding down,
    // so 2048 gives 11.
    const int levelLimit = caps.maxTextureSize > 0
        ? static_cast<int>(std::log(static_cast<double>(caps.maxTextureSize)) / std::log(2.0) + 1e-9)
        : 0;
    TextureLevelConverter converter(format, upload);
    const uint8_t* source = data;
    for (int level = 0; level < mipCount; ++level) {
        // The shift is capped at 31, and levels never shrink below 1: 256 at level 9 is 0, which
        // becomes 1.
        const int levelWidth = std::max(width >> std::min(level, 31), 1);
        const int levelHeight = std::max(height >> std::min(level, 31), 1);
        const bool fits = levelWidth <= caps.maxTextureSize && levelHeight <= caps.maxTextureSize;
        // Renumbers levels after the skip: with skip 2, source level 2 becomes GL level 0.
        const int glLevel = level - skip;
        if (level >= skip && fits && glLevel <= levelLimit) {
            const uint8_t* levelData = converter.Convert(source, levelWidth, levelHeight);
            // A null conversion skips only this level, while a format failure ends the upload.
            if (levelData != nullptr && !SendLevel(glLevel, upload, converter, levelWidth, levelHeight, levelData))
                return;
        }
        // Advances even for levels that are not sent; null data stays null.
        if (source != nullptr)
            source += converter.SourceLevelBytes(levelWidth, levelHeight);
    }
}

} // namespace Velto
