#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurfaceGLES.h"

#include <cstdint>

namespace Velto {

// Render-texture surfaces of the ES 2.0 device: creation of textures or
// renderbuffers, attachment to the device's one render-target framebuffer,
// return to the main framebuffer (DefaultFramebuffer, read from GL when still
// -1), destruction and copies of the framebuffer into a render texture. Every
// texture bind goes through the global device's SetTexture on unit 0. Main
// thread, with the ES 2.0 context current; GL errors are not checked.

// Null when the caps refuse it (no render to texture, a non-power-of-two size
// without support, an unsupported format); outBytes receives the memory taken.
RenderSurface* CreateColorSurfaceGLES20(
    int textureID, int width, int height, bool powerOfTwo, bool cube, bool mipMap, int format, int32_t& outBytes);
// A texture ID of 0 asks for a renderbuffer (none for depth format 0), another
// for a depth texture under that ID.
RenderSurface* CreateDepthSurfaceGLES20(
    int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes);
// Makes the pair the target (null surfaces: the main framebuffer) on the
// render-target framebuffer; false when it already is.
bool SetRenderTargetsGLES20(RenderSurface* color, RenderSurface* depth, int cubeFace, uint32_t framebuffer);
// Frees the surface (null does nothing) and nulls the reference; the active
// one is left for the main framebuffer first, with a warning.
void DestroySurfaceGLES20(RenderSurface*& surface);
// Copies a rectangle of the current target into the colour surface's texture
// at (0, 0); resolves a multisampled screen first.
void GrabIntoRenderTextureGLES20(
    RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height, uint32_t framebuffer);

RenderSurface* GetActiveColorSurfaceGLES20();
RenderSurface* GetActiveDepthSurfaceGLES20();
// RenderTextureFormat of the current target: the active colour surface's, or
// the bound renderbuffer's (GL_RGBA4 5, GL_RGB5_A1 6, GL_RGB565 4, else 0).
int GetCurrentTargetFormatGLES20();
// False while the active colour surface is depth-only (colour writes and
// clears are then left out).
bool IsColorTargetWritableGLES20();

// Whether the platform's surface (PlatformSurface) must resolve a
// multisampled screen before the framebuffer's pixels are read.
bool NeedsMSAAResolveGLES20(uint32_t framebuffer);

} // namespace Velto
