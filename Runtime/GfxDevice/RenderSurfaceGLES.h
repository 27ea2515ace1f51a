#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

namespace Velto {

// A render texture's colour or depth surface on the GL devices (one record for
// the OpenGL ES 1.1 and ES 2.0 devices). The texture name is the device
// texture ID the caller gave (GL texture names are device texture IDs); 0 when
// the surface is a renderbuffer or has no storage.
struct RenderSurfaceGLES : RenderSurface {
    uint32_t textureID = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool powerOfTwo = false;   // the caller's statement about both sizes
    bool color = false;        // false: a depth surface
    uint32_t renderbuffer = 0;
    // RenderTextureFormat of a colour surface; depth format (0 none, 1
    // 16-bit, 2 larger) of a depth surface.
    int32_t format = 0;
    bool cube = false;
    bool mipMap = false;
};

// RenderTextureFormat codes the GL surfaces store.
enum RenderSurfaceFormatGLES : int32_t {
    kRenderSurfaceARGB32 = 0,
    kRenderSurfaceDepth = 1,
    kRenderSurfaceDepthAlt = 3,
    kRenderSurfaceRGB565 = 4,
    kRenderSurfaceARGB4444 = 5,
    kRenderSurfaceARGB1555 = 6,
};

// GL texture storage of a colour format, the same values in both APIs: the
// format is also the internal format. Unknown formats get 32-bit RGBA.
struct RenderSurfaceColorStorage {
    uint32_t format;
    uint32_t type;
    int bytesPerPixel;
};
RenderSurfaceColorStorage GetRenderSurfaceColorStorage(int format);
// The two depth formats, which have no colour storage of their own.
bool IsDepthRenderSurfaceFormat(int format);

// A new surface record (owned by the caller) of that kind, size, format and
// texture, with no renderbuffer.
RenderSurfaceGLES* NewRenderSurfaceGLES(
    bool color, int textureID, int width, int height, int format, bool powerOfTwo);
// Gives the texture bound to GL_TEXTURE_2D of the active unit the colour
// storage (level 0, no data), with nearest filtering and clamped edges; the
// bytes it takes.
int32_t AllocateColorSurfaceTexture2D(const RenderSurfaceColorStorage& storage, int width, int height);
// Copies that rectangle of the current framebuffer into level 0 of the
// texture bound to GL_TEXTURE_2D of the active unit.
void CopyFramebufferIntoBoundTexture2D(int x, int y, int width, int height);
// The RenderTextureFormat of a colour renderbuffer's GL internal format
// (32-bit colour for any other).
int GetRenderSurfaceFormatOfInternalFormat(int internalFormat);
// False while a depth-only surface is the colour target.
bool IsColorTargetWritableGLES(const RenderSurfaceGLES* activeColor);

} // namespace Velto
