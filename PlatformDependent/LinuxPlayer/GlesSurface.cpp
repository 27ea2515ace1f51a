/*
 * Builds, presents and tears down the screen framebuffer of an OpenGL ES 1.1 or 2.0 context for a
 * GlesView. SetupDrawableSurface resets the GlesSurface and calls RebuildFramebuffer, which sizes
 * it, makes the main framebuffer (its own colour renderbuffer, or the window's framebuffer 0) and
 * then the depth or multisample buffers. PresentFramebuffer resolves the multisample image into
 * the main framebuffer, takes a pending screenshot, discards buffers that need not survive,
 * presents, and then applies a changed sample count. ProbeFramebufferExtensions must run first,
 * because those paths read its flags.
 */
#include "PlatformDependent/LinuxPlayer/GlesSurface.h"

#include "PlatformDependent/LinuxPlayer/GlesContext.h"
#include "PlatformDependent/LinuxPlayer/GlesSurfaceHost.h"
#include "PlatformDependent/LinuxPlayer/GlesView.h"
#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

// This file serves OpenGL ES 1.1 and 2.0 contexts alike. It takes names of
// constants from the ES 2.0 headers (the OES names of ES 1.1 have the same
// values) and calls directly only entry points both APIs share (glGetError,
// glGetIntegerv, glGetString, glFinish); everything else goes through the
// context's framebuffer functions.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Velto {

namespace {

// Set once at start-up by ProbeFramebufferExtensions.
bool g_DiscardSupported = false;
bool g_MultisampleSupported = false;
// The pair registered by SetMainGlesSurface; PresentMainSurface and the off-screen resolve use it
// and do nothing while either is null.
GlesContext* g_MainContext = nullptr;
GlesSurface* g_MainSurface = nullptr;

// The error is printed as four hex digits, so GL_INVALID_ENUM shows as 0x0500.
void PrintGLError(GLenum error, const char* file, int line)
{
    ConsolePrintf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

// The host gets the surface's requested colour format as a flag and decides the display depth, so
// the drawable may end up RGB565 even when RGBA8 was asked for.
bool GetUse32BitDisplayBuffer(const GlesSurface& surface)
{
    return GetGlesSurfaceHost().Use32BitDisplayBuffer(surface.colorFormat == kGlesColorFormatRGBA8);
}

// A count of 0 or 1 means single-sample rendering; 4, for example, turns on the multisample
// buffers.
bool IsMultisampleActive(const GlesSurface& surface)
{
    return surface.samples >= 2;
}

// The extension is advertised and the context has its entry points (a context
// standing in for another may lack them).
bool IsMultisampleSupported(const GlesContext& context)
{
    const GlesFramebufferFunctions& gl = context.GetFramebufferFunctions();
    return g_MultisampleSupported && gl.renderbufferStorageMultisample != nullptr &&
           gl.resolveMultisampleFramebuffer != nullptr;
}

// Like multisampling, discard needs both the probed extension and a loaded entry point in this
// context.
bool IsDiscardSupported(const GlesContext& context)
{
    return g_DiscardSupported && context.GetFramebufferFunctions().discardFramebuffer != nullptr;
}

// Reads the name currently bound to a binding point so a caller can put it back after temporary
// binds.
GLuint BoundName(GLenum binding)
{
    GLint name = 0;
    VELTO_GLES_CHECK(glGetIntegerv(binding, &name));
    return static_cast<GLuint>(name);
}

// Binds the framebuffer the device renders the screen into.
void BindAsDefaultFramebuffer(const GlesFramebufferFunctions& gl, GLuint framebuffer)
{
    VELTO_GLES_CHECK(gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    // Records the name as the screen framebuffer that the device binds whenever it renders to the
    // screen, so it must follow every change of the main or multisample framebuffer.
    DefaultFramebuffer = static_cast<int32_t>(framebuffer);
}

void DeleteRenderbuffer(const GlesFramebufferFunctions& gl, uint32_t& name)
{
    // Name 0 is skipped, and a deleted name is reset to 0, so destroying the same surface twice is
    // harmless.
    if (name == 0)
        return;
    VELTO_GLES_CHECK(gl.deleteRenderbuffers(1, &name));
    name = 0;
}

void DeleteFramebuffer(const GlesFramebufferFunctions& gl, uint32_t& name)
{
    if (name == 0)
        return;
    VELTO_GLES_CHECK(gl.deleteFramebuffers(1, &name));
    name = 0;
}

// Keeps the colour renderbuffer and the main framebuffer, so a new sample count can rebuild just
// these buffers around them.
void DestroyDepthAndMSAABuffers(const GlesContext& context, GlesSurface& surface)
{
    const GlesFramebufferFunctions& gl = context.GetFramebufferFunctions();
    DeleteRenderbuffer(gl, surface.depthRenderbuffer);
    DeleteRenderbuffer(gl, surface.msaaDepthRenderbuffer);
    DeleteRenderbuffer(gl, surface.msaaColorRenderbuffer);
    DeleteFramebuffer(gl, surface.msaaFramebuffer);
}

// Afterwards every GL name in the surface is 0.
void DestroyMainFramebuffer(const GlesContext& context, GlesSurface& surface)
{
    const GlesFramebufferFunctions& gl = context.GetFramebufferFunctions();
    DeleteRenderbuffer(gl, surface.colorRenderbuffer);
    DeleteFramebuffer(gl, surface.framebuffer);
    DestroyDepthAndMSAABuffers(context, surface);
}

void CreateMainFramebuffer(GlesContext& context, const GlesView& view, GlesSurface& surface)
{
    const GlesFramebufferFunctions& gl = context.GetFramebufferFunctions();
    if (view.HasWindowFramebuffer()) {
        // The window's own framebuffer is the main one; its buffers are the
        // window system's.
        BindAsDefaultFramebuffer(gl, 0);
        return;
    }
    // The previous binding is restored only on the failure path below.
    const GLuint previousRenderbuffer = BoundName(GL_RENDERBUFFER_BINDING);
    VELTO_GLES_CHECK(gl.genRenderbuffers(1, &surface.colorRenderbuffer));
    VELTO_GLES_CHECK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
    // On failure the colour renderbuffer is deleted and the framebuffer never made, so both names
    // stay 0 and the depth step that follows adds nothing.
    if (!StoreRenderbufferFromDrawable(context, view, surface)) {
        DeleteRenderbuffer(gl, surface.colorRenderbuffer);
        VELTO_GLES_CHECK(gl.bindRenderbuffer(GL_RENDERBUFFER, previousRenderbuffer));
        ConsolePrintf("FAILED allocating render buffer storage from gles context\n");
        return;
    }
    VELTO_GLES_CHECK(gl.genFramebuffers(1, &surface.framebuffer));
    // Binding here also makes this framebuffer the screen target before its colour attachment
    // exists.
    BindAsDefaultFramebuffer(gl, surface.framebuffer);
    VELTO_GLES_CHECK(
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.colorRenderbuffer));
}

void CreateDepthAndMSAABuffers(const GlesContext& context, GlesSurface& surface)
{
    const GlesFramebufferFunctions& gl = context.GetFramebufferFunctions();
    // The sizes come from RebuildFramebuffer's rounded floats, e.g. 640.0 becomes 640.
    const GLsizei width = static_cast<GLsizei>(surface.width);
    const GLsizei height = static_cast<GLsizei>(surface.height);
    VELTO_GLES_CHECK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
    BindAsDefaultFramebuffer(gl, surface.framebuffer);
    DestroyDepthAndMSAABuffers(context, surface);
    VELTO_GLES_CHECK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
    VELTO_GLES_CHECK(gl.bindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer));

    if (!IsMultisampleActive(surface)) {
        // Framebuffer 0 (a window's, or none after a failed colour storage)
        // takes no attachments; a window has the depth buffer it was made with.
        if (surface.depthFormat == 0 || surface.framebuffer == 0)
            return;
        // The depth renderbuffer matches the surface size and attaches to the main framebuffer
        // beside its colour.
        VELTO_GLES_CHECK(gl.genRenderbuffers(1, &surface.depthRenderbuffer));
        VELTO_GLES_CHECK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.depthRenderbuffer));
        VELTO_GLES_CHECK(gl.renderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, width, height));
        VELTO_GLES_CHECK(
            gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRenderbuffer));
        return;
    }

    // In the multisample case the device draws into a separate framebuffer of multisample colour
    // (the surface's own colour format). The main framebuffer keeps the single-sample colour that
    // the resolve writes into.
    VELTO_GLES_CHECK(gl.genRenderbuffers(1, &surface.msaaColorRenderbuffer));
    VELTO_GLES_CHECK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.msaaColorRenderbuffer));
    VELTO_GLES_CHECK(gl.genFramebuffers(1, &surface.msaaFramebuffer));
    BindAsDefaultFramebuffer(gl, surface.msaaFramebuffer);
    VELTO_GLES_CHECK(
        gl.renderbufferStorageMultisample(GL_RENDERBUFFER, surface.samples, surface.colorFormat, width, height));
    VELTO_GLES_CHECK(gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                surface.msaaColorRenderbuffer));
    // Without a requested depth format the multisample framebuffer has colour only.
    if (surface.depthFormat == 0)
        return;
    VELTO_GLES_CHECK(gl.genRenderbuffers(1, &surface.msaaDepthRenderbuffer));
    VELTO_GLES_CHECK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.msaaDepthRenderbuffer));
    // The multisample depth buffer is always 24-bit, whatever non-zero depthFormat was requested.
    VELTO_GLES_CHECK(
        gl.renderbufferStorageMultisample(GL_RENDERBUFFER, surface.samples, GL_DEPTH_COMPONENT24_OES, width, height));
    VELTO_GLES_CHECK(gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                                surface.msaaDepthRenderbuffer));
}

// Framebuffer 0 names its buffers GL_COLOR_EXT, GL_DEPTH_EXT and
// GL_STENCIL_EXT; the attachment names would be GL_INVALID_ENUM there.
GLenum DefaultFramebufferBufferName(GLenum attachment)
{
    // For example, GL_DEPTH_ATTACHMENT becomes GL_DEPTH_EXT; any other attachment, the stencil one
    // included, becomes GL_STENCIL_EXT.
    switch (attachment) {
    case GL_COLOR_ATTACHMENT0:
        return GL_COLOR_EXT;
    case GL_DEPTH_ATTACHMENT:
        return GL_DEPTH_EXT;
    default:
        return GL_STENCIL_EXT;
    }
}

// Colour is discarded only after a resolve, because then the multisample colour is spent while the
// presented image lives in the main framebuffer. Stencil is always listed. Example: resolved with
// a depth format gives COLOR0, DEPTH, STENCIL (count 3) on the read target; unresolved, without
// depth, on framebuffer 0 gives just GL_STENCIL_EXT.
void DiscardFramebufferContents(const GlesContext& context, const GlesSurface& surface, bool resolved)
{
    GLenum attachments[3];
    GLsizei count = 0;
    if (resolved)
        attachments[count++] = GL_COLOR_ATTACHMENT0;
    if (surface.depthFormat != 0)
        attachments[count++] = GL_DEPTH_ATTACHMENT;
    attachments[count++] = GL_STENCIL_ATTACHMENT;
    // After a resolve the multisample framebuffer sits on the read target, so the discard goes
    // there.
    const GLenum target = resolved ? GL_READ_FRAMEBUFFER_APPLE : GL_FRAMEBUFFER;
    if (!resolved && BoundName(GL_FRAMEBUFFER_BINDING) == 0) {
        for (GLsizei i = 0; i < count; ++i)
            attachments[i] = DefaultFramebufferBufferName(attachments[i]);
    }
    VELTO_GLES_CHECK(context.GetFramebufferFunctions().discardFramebuffer(target, count, attachments));
}

void PrepareFramebufferForPresent(const GlesContext& context, const GlesSurface& surface)
{
    const GlesFramebufferFunctions& gl = context.GetFramebufferFunctions();
    // A surface asking for samples still skips the resolve when the context cannot do it.
    const bool resolve = IsMultisampleActive(surface) && IsMultisampleSupported(context);
    if (resolve) {
        // Read from the multisample framebuffer, draw into the main one; the resolve copies the
        // first into the second.
        VELTO_GLES_CHECK(gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, surface.msaaFramebuffer));
        VELTO_GLES_CHECK(gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, surface.framebuffer));
        VELTO_GLES_CHECK(gl.resolveMultisampleFramebuffer());
    }
    if (GetGlesSurfaceHost().IsScreenshotPending()) {
        const GLuint previous = BoundName(GL_FRAMEBUFFER_BINDING);
        // The screenshot is taken from the main framebuffer, which after any resolve holds the
        // final single-sample image.
        VELTO_GLES_CHECK(gl.bindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer));
        GetGlesSurfaceHost().CaptureScreenshotNow();
        VELTO_GLES_CHECK(gl.bindFramebuffer(GL_FRAMEBUFFER, previous));
        // Binding one name to both targets lost the resolve's read side; the
        // discard below must hit the multisample buffers, not the resolved image.
        if (resolve)
            VELTO_GLES_CHECK(gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, surface.msaaFramebuffer));
    }
    if (IsDiscardSupported(context))
        DiscardFramebufferContents(context, surface, resolve);
}

// A changed multisample count takes effect here, right after a present, so the
// frame just shown was drawn entirely with the old one.
void AfterPresentFramebuffer(const GlesContext& context, GlesSurface& surface)
{
    const GlesFramebufferFunctions& gl = context.GetFramebufferFunctions();
    if (IsMultisampleSupported(context)) {
        const int wanted = GetGlesSurfaceHost().GetMSAASampleCount();
        if (wanted != surface.samples) {
            surface.samples = wanted;
            CreateDepthAndMSAABuffers(context, surface);
            VELTO_GLES_CHECK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
        }
    }
    // Presenting left other framebuffers bound, so the multisample framebuffer is made the screen
    // target again for the next frame.
    if (IsMultisampleActive(surface))
        BindAsDefaultFramebuffer(gl, surface.msaaFramebuffer);
}

} // namespace

// Unlike GlesContext::HasExtension, this works on whatever context is current without any object.
bool HasCurrentContextGLExtension(const char* name)
{
    // Whole words only: a name must not match the start of a longer one.
    return FindGLExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

// Blocks until the current context has executed every command issued so far.
void FinishCurrentContext()
{
    VELTO_GLES_CHECK(glFinish());
}

// Asks the host rather than a context, once; the multisample and discard paths in this file stay
// off until this has run.
void ProbeFramebufferExtensions()
{
    g_DiscardSupported = GetGlesSurfaceHost().HasGLExtension("GL_EXT_discard_framebuffer");
    g_MultisampleSupported = GetGlesSurfaceHost().HasGLExtension("GL_APPLE_framebuffer_multisample");
}

bool SetupDrawableSurface(GlesContext& context, GlesView& view, uint32_t colorFormat, uint32_t depthFormat,
                          int samples, GlesSurface& surface)
{
    // Starts from a default surface, so apart from the three arguments only what
    // RebuildFramebuffer fills carries over.
    surface = GlesSurface{};
    surface.colorFormat = colorFormat;
    surface.depthFormat = depthFormat;
    surface.samples = samples;
    // The layer's drawable properties: its colour format follows the player
    // setting. (Opacity and retained backing have no meaning here.)
    view.SetDrawableColorFormat(GetUse32BitDisplayBuffer(surface) ? kGlesColorFormatRGBA8 : kGlesColorFormatRGB565);
    // Answers true whatever the rebuild produced.
    RebuildFramebuffer(context, view, surface);
    return true;
}

// Sizes the surface from the view's bounds, then builds the main framebuffer and the depth or
// multisample buffers; it always answers true.
bool RebuildFramebuffer(GlesContext& context, GlesView& view, GlesSurface& surface)
{
    float width = std::round(view.GetBoundsWidth());
    float height = std::round(view.GetBoundsHeight());
    // Target resolutions 0 and 2 draw at the screen's native pixel density.
    if ((GetGlesSurfaceHost().GetTargetResolution() & ~2) == 0 && view.AcceptsContentScaleFactor()) {
        const float scale = view.GetMainScreenScale();
        view.SetContentScaleFactor(scale);
        width = std::round(width * scale);
        height = std::round(height * scale);
        GetGlesSurfaceHost().SetScreenScale(scale);
    }
    surface.width = width;
    surface.height = height;
    CreateMainFramebuffer(context, view, surface);
    // Without multisample support the count drops to 0, so the depth buffer goes on the main
    // framebuffer instead.
    if (!IsMultisampleSupported(context))
        surface.samples = 0;
    CreateDepthAndMSAABuffers(context, surface);
    VELTO_GLES_CHECK(context.GetFramebufferFunctions().bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
    return true;
}

bool StoreRenderbufferFromDrawable(GlesContext& context, const GlesView& view, const GlesSurface& surface)
{
    // Allocates storage for whichever renderbuffer is bound, in the drawable's colour format and
    // at the surface size. The error is read right away because the result decides whether a
    // framebuffer is built at all.
    context.GetFramebufferFunctions().renderbufferStorage(GL_RENDERBUFFER, view.GetDrawableColorFormat(),
                                                          static_cast<GLsizei>(surface.width),
                                                          static_cast<GLsizei>(surface.height));
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return true;
    PrintGLError(error, __FILE__, __LINE__);
    return false;
}

void ReleaseFramebufferInContext(GlesContext& context, GlesSurface& surface)
{
    context.MakeCurrentRememberingPrevious();
    // The device finishes its pending work before the buffers it may still use are deleted, and
    // the previous context is then current again.
    GetGlesSurfaceHost().FinishRenderingOnDevice();
    DestroyMainFramebuffer(context, surface);
    context.RestorePreviousContext();
}

bool PresentFramebuffer(GlesContext& context, GlesSurface& surface)
{
    // While presentation is suppressed nothing is touched and the answer is false.
    if (GetGlesSurfaceHost().IsPresentationSuppressed())
        return false;
    context.MakeCurrentRememberingPrevious();
    PrepareFramebufferForPresent(context, surface);
    VELTO_GLES_CHECK(context.GetFramebufferFunctions().bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
    // A refused present is only logged; the after-present step still runs and the answer stays
    // true.
    if (!context.PresentRenderbuffer())
        ConsolePrintf("failed to present renderbuffer (%s:%i)\n", __FILE__, __LINE__);
    AfterPresentFramebuffer(context, surface);
    context.RestorePreviousContext();
    return true;
}

void SetMainGlesSurface(GlesContext* context, GlesSurface* surface)
{
    // The pointers are stored, not owned; they must outlive their registration, and null turns
    // presenting and resolving off.
    g_MainContext = context;
    g_MainSurface = surface;
}

bool PresentMainSurface()
{
    return g_MainContext != nullptr && g_MainSurface != nullptr && PresentFramebuffer(*g_MainContext, *g_MainSurface);
}

bool NeedsMSAAResolve(uint32_t framebuffer)
{
    if (g_MainContext == nullptr || g_MainSurface == nullptr)
        return false;
    const GlesSurface& surface = *g_MainSurface;
    // True only for some other framebuffer, such as a render target, while the main surface
    // multisamples. Example: with 4 samples, main framebuffer 2 and multisample framebuffer 3,
    // framebuffer 7 needs a resolve but 2 and 3 do not.
    return IsMultisampleActive(surface) && IsMultisampleSupported(*g_MainContext) &&
           framebuffer != surface.msaaFramebuffer && framebuffer != surface.framebuffer;
}

bool ResolveMSAAFramebuffer(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer,
                            uint32_t depthTexture, uint32_t depthRenderbuffer)
{
    if (!NeedsMSAAResolve(framebuffer))
        return false;
    const GlesFramebufferFunctions& gl = g_MainContext->GetFramebufferFunctions();
    const GLuint previous = BoundName(GL_FRAMEBUFFER_BINDING);
    // The given attachments go onto the target on the draw side; a texture wins over a
    // renderbuffer when both are non-zero, and zero for both leaves that attachment as it was.
    VELTO_GLES_CHECK(gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, framebuffer));
    if (colorTexture != 0)
        VELTO_GLES_CHECK(
            gl.framebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0));
    else if (colorRenderbuffer != 0)
        VELTO_GLES_CHECK(gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                    colorRenderbuffer));
    if (depthTexture != 0)
        VELTO_GLES_CHECK(
            gl.framebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0));
    else if (depthRenderbuffer != 0)
        VELTO_GLES_CHECK(gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                                    depthRenderbuffer));
    // The main surface's multisample image is resolved into the target, so the target receives the
    // screen's contents.
    VELTO_GLES_CHECK(gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, g_MainSurface->msaaFramebuffer));
    VELTO_GLES_CHECK(gl.resolveMultisampleFramebuffer());
    // Binding GL_FRAMEBUFFER restores the earlier framebuffer on both the read and the draw side.
    VELTO_GLES_CHECK(gl.bindFramebuffer(GL_FRAMEBUFFER, previous));
    return true;
}

void CheckGLError(const char* file, int line)
{
    // Reports one pending error flag, if any, with the caller's file and line.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        PrintGLError(error, file, line);
}

} // namespace Velto
