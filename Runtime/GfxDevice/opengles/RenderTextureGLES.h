#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GlesFramebufferFunctions.h"
#include "Runtime/GfxDevice/RenderSurfaceGLES.h"

#include <cstdint>

namespace Velto {

// Render-texture surfaces of the ES 1.1 device: textures or renderbuffers
// attached to the device's one render-target framebuffer through the OES
// framebuffer entry points, return to the main framebuffer (DefaultFramebuffer,
// read from GL when still -1), destruction and copies of the framebuffer into
// a render texture. No cube surfaces and no depth textures. Every texture bind
// goes through the global device's SetTexture on unit 0. Main thread, with the
// ES 1.1 context current; GL errors are not checked.

// The context's OES framebuffer entry points, handed over by the platform
// layer when it makes the device (CreateGfxDeviceGLES). Without them there are
// no render textures.
void SetFramebufferFunctionsGLES(const GlesFramebufferFunctions& functions);
const GlesFramebufferFunctions& GetFramebufferFunctionsGLES();

// Null when the caps refuse it (no render to texture, a non-power-of-two size
// without support, a cube, an unsupported format); outBytes receives the
// memory taken. A depth format gets a record without storage.
RenderSurface* CreateColorSurfaceGLES(
    int textureID, int width, int height, bool powerOfTwo, bool cube, bool mipMap, int format, int32_t& outBytes);
// A texture ID of 0 asks for a renderbuffer (none for depth format 0).
RenderSurface* CreateDepthSurfaceGLES(
    int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes);
// Makes the pair the target (null surfaces: the main framebuffer) on the
// render-target framebuffer; false when it already is.
bool SetRenderTargetsGLES(RenderSurface* color, RenderSurface* depth, int cubeFace, uint32_t framebuffer);
// Frees the surface (null does nothing) and nulls the reference; the active
// one is left for the main framebuffer first, with a warning.
void DestroySurfaceGLES(RenderSurface*& surface);
// Copies a rectangle of the current target into the colour surface's texture
// at (0, 0).
void GrabIntoRenderTextureGLES(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height);

RenderSurface* GetActiveColorSurfaceGLES();
RenderSurface* GetActiveDepthSurfaceGLES();
// RenderTextureFormat of the current target: the active colour surface's, or
// the bound renderbuffer's (GL_RGBA4 5, GL_RGB5_A1 6, GL_RGB565 4, else 0).
int GetCurrentTargetFormatGLES();
// False while the active colour surface is depth-only (colour writes and
// clears are then left out).
bool IsColorTargetWritableGLES();

} // namespace Velto
