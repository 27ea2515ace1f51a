#pragma once
#include <cstdint>

namespace Velto {

class GlesContext;
class GlesView;

// Formats the shell chooses for the surface (GL_RGBA8_OES, GL_RGB565_OES,
// GL_DEPTH_COMPONENT24_OES), spelled out for callers without GL headers.
constexpr uint32_t kGlesColorFormatRGBA8 = 0x8058;
constexpr uint32_t kGlesColorFormatRGB565 = 0x8D62;
constexpr uint32_t kGlesDepthFormat24 = 0x81A6;

// The on-screen drawing surface: the main framebuffer whose colour renderbuffer
// takes its storage from the view, its depth buffer, and the optional
// multisample framebuffer that is resolved into it before presenting. When the
// view is a window, framebuffer 0 is the main framebuffer and the window owns
// its colour and depth buffers. One per shell; main thread only.
struct GlesSurface {
    uint32_t colorFormat = 0;   // kGlesColorFormatRGBA8 or kGlesColorFormatRGB565
    uint32_t depthFormat = 0;   // kGlesDepthFormat24, 0 for no depth buffer
    uint32_t framebuffer = 0;   // main framebuffer; 0 when none or when it is the window's
    uint32_t colorRenderbuffer = 0;
    uint32_t depthRenderbuffer = 0;   // single-sampled depth, 0 when none
    int32_t samples = 0;              // 2 or more: multisampling is active
    uint32_t msaaFramebuffer = 0;     // 0 when not multisampling
    uint32_t msaaColorRenderbuffer = 0;
    uint32_t msaaDepthRenderbuffer = 0;
    float width = 0.0f;   // pixels
    float height = 0.0f;
};

// What the surface code asks of the player and the screenshot writer (the
// extension test, the multisample count, the player settings, the pending
// screenshot, the device finish, a suppressed presentation) it asks of its
// host (GlesSurfaceHost.h). Install the shell's host before the surface is
// set up.

// What the current context itself answers, without a shell: its extension
// string, and glFinish (NullGlesSurfaceHost).
bool HasCurrentContextGLExtension(const char* name);
void FinishCurrentContext();

// Reads once, at start-up, whether the context discards framebuffer contents
// (GL_EXT_discard_framebuffer) and resolves multisampling
// (GL_APPLE_framebuffer_multisample), through the host's extension test.
void ProbeFramebufferExtensions();

// Clears all names, stores the formats and the sample count, sets the view's
// drawable format, then builds the framebuffer. Returns true.
bool SetupDrawableSurface(GlesContext& context, GlesView& view, uint32_t colorFormat, uint32_t depthFormat,
                          int samples, GlesSurface& surface);
// (Re)builds the framebuffers at the view's current size (after a rotation,
// release them first). Returns true; a failed colour storage leaves the surface
// without a framebuffer and prints a line.
bool RebuildFramebuffer(GlesContext& context, GlesView& view, GlesSurface& surface);
// Gives the bound renderbuffer the view's drawable storage at the surface's
// size. False (after printing the GL error) when the GL refuses it.
bool StoreRenderbufferFromDrawable(GlesContext& context, const GlesView& view, const GlesSurface& surface);
// Waits for the device and deletes every framebuffer object, with the context
// made current for the call.
void ReleaseFramebufferInContext(GlesContext& context, GlesSurface& surface);
// Resolves, serves a pending screenshot, discards what need not survive the
// frame, presents, and applies a changed multisample count for the next frame.
// False when presentation is suppressed (nothing was shown).
bool PresentFramebuffer(GlesContext& context, GlesSurface& surface);

// The shell's one surface, for the graphics device's calls below, which name
// no surface. Both pointers are borrowed; pass nulls before they go away.
void SetMainGlesSurface(GlesContext* context, GlesSurface* surface);
// PresentFramebuffer on the shell's surface; nothing (false) without one.
bool PresentMainSurface();
// Whether rendering into the framebuffer needs a resolve from the shell's
// multisample framebuffer: multisampling is active and supported and the
// framebuffer is neither the multisample nor the main one.
bool NeedsMSAAResolve(uint32_t framebuffer);
// Resolves the shell's multisample framebuffer into the given framebuffer with
// the colour texture (else renderbuffer) and the depth texture (else
// renderbuffer) attached, when NeedsMSAAResolve holds; the bound framebuffer
// is kept. False, without GL work, when it does not.
bool ResolveMSAAFramebuffer(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer,
                            uint32_t depthTexture, uint32_t depthRenderbuffer);

// Prints "OpenGLES error 0x%04X in %s:%i\n" through the console when the GL
// has an error to report. Follows every GL call of the surface code.
void CheckGLError(const char* file, int line);

} // namespace Velto

#define VELTO_GLES_CHECK(call)                              \
    do {                                                    \
        call;                                               \
        ::Velto::CheckGLError(__FILE__, __LINE__);          \
    } while (0)
