/*
 * Maps render-surface format codes to GL ES texture storage and back, builds surface records, and
 * allocates or fills GL textures. GetRenderSurfaceColorStorage feeds
 * AllocateColorSurfaceTexture2D: the chosen storage sets the texture's format and the byte count
 * returned. The GL calls act on whatever texture is bound to GL_TEXTURE_2D of the active unit, so
 * the caller binds first.
 */
#include "Runtime/GfxDevice/RenderSurfaceGLES.h"

// Everything here uses entry points and values that OpenGL ES 1.1 (its OES
// framebuffer extension included) and ES 2.0 share.
#include <GLES2/gl2.h>

namespace Velto {

RenderSurfaceColorStorage GetRenderSurfaceColorStorage(int format)
{
    switch (format) {
    case kRenderSurfaceRGB565:
        return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case kRenderSurfaceARGB4444:
        return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2};
    case kRenderSurfaceARGB1555:
        return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2};
    default:
        // ARGB32 and every unlisted code, the depth codes included, get 4-byte RGBA.
        return {GL_RGBA, GL_UNSIGNED_BYTE, 4};
    }
}

bool IsDepthRenderSurfaceFormat(int format)
{
    return format == kRenderSurfaceDepth || format == kRenderSurfaceDepthAlt;
}

RenderSurfaceGLES* NewRenderSurfaceGLES(
    bool color, int textureID, int width, int height, int format, bool powerOfTwo)
{
    auto* const surface = new RenderSurfaceGLES();
    surface->color = color;
    surface->width = width;
    surface->height = height;
    surface->format = format;
    surface->powerOfTwo = powerOfTwo;
    surface->textureID = static_cast<uint32_t>(textureID);
    return surface;
}

int32_t AllocateColorSurfaceTexture2D(const RenderSurfaceColorStorage& storage, int width, int height)
{
    // Only level 0 gets storage, so a mipmapped minification filter would leave the texture
    // incomplete in GL; nearest avoids that.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(storage.format), width, height, 0, storage.format, storage.type,
        nullptr);
    // Counts level 0 only, in int: 256 x 128 ARGB4444 gives 256 * 128 * 2 = 65536 bytes.
    return width * height * storage.bytesPerPixel;
}

void CopyFramebufferIntoBoundTexture2D(int x, int y, int width, int height)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Writes at offset 0, 0 of level 0, so the texture needs storage of at least width x height
    // first, as AllocateColorSurfaceTexture2D gives.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

int GetRenderSurfaceFormatOfInternalFormat(int internalFormat)
{
    switch (internalFormat) {
    case GL_RGBA4:
        return kRenderSurfaceARGB4444;
    case GL_RGB5_A1:
        return kRenderSurfaceARGB1555;
    case GL_RGB565:
        return kRenderSurfaceRGB565;
    default:
        // GL_RGBA8 and any other internal format, depth formats included, come back as ARGB32.
        return kRenderSurfaceARGB32;
    }
}

bool IsColorTargetWritableGLES(const RenderSurfaceGLES* activeColor)
{
    // A null colour target counts as writable.
    return activeColor == nullptr || !IsDepthRenderSurfaceFormat(activeColor->format);
}

} // namespace Velto
