/*
 * Creates colour and depth render surfaces for the ES 1.1 device and switches the one
 * render-target framebuffer between a surface pair and the main framebuffer. Every framebuffer,
 * renderbuffer and mipmap call goes through the entry points stored by
 * SetFramebufferFunctionsGLES; before they are set, creation returns null and SetRenderTargetsGLES
 * returns false. g_ActiveColor, g_ActiveDepth and g_ActiveFace remember the last target so that a
 * repeated request is skipped. DestroySurfaceGLES checks those same globals to leave an active
 * surface before freeing it. Surfaces are heap records from NewRenderSurfaceGLES, owned by the
 * caller until DestroySurfaceGLES deletes them.
 */
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"

#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <memory>

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Velto {

namespace {

// Shared by every function here; the copy is replaced wholesale on each
// SetFramebufferFunctionsGLES call.
GlesFramebufferFunctions g_Functions;
// The initial null, null and face -1 match the state after a return to the main framebuffer, so
// SetRenderTargetsGLES(nullptr, nullptr, -1, ...) returns false until some other target has been
// set.
RenderSurfaceGLES* g_ActiveColor = nullptr;
RenderSurfaceGLES* g_ActiveDepth = nullptr;
int g_ActiveFace = -1;

bool CanCreateSurface(bool powerOfTwo)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // All three must hold; a non-power-of-two size additionally needs npotSupport to be non-zero.
    return caps.hasRenderToTexture && g_Functions.HasFramebufferObjects() && (powerOfTwo || caps.npotSupport != 0);
}

void BindTextureOnUnit0(uint32_t textureID)
{
    GetGfxDevice().SetTexture(0, static_cast<int>(textureID), kTexDim2D);
}

// The current framebuffer binding; the main framebuffer when the query fails.
GLuint ReadFramebufferBinding()
{
    // Drains up to 8 pending errors, so the check after the query sees only an error raised by the
    // query itself.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
    if (glGetError() != GL_NO_ERROR)
        return static_cast<GLuint>(DefaultFramebuffer);
    return static_cast<GLuint>(binding);
}

// The framebuffer is bound first because the attach calls act on the bound one. Colour is attached
// as a texture, else as a renderbuffer, else left as it was; depth is a texture or else the
// renderbuffer, which is 0 for depth format none and then detaches depth.
void AttachSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, uint32_t framebuffer)
{
    g_Functions.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    if (color.textureID != 0)
        g_Functions.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, color.textureID, 0);
    else if (color.renderbuffer != 0)
        g_Functions.framebufferRenderbuffer(
            GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, color.renderbuffer);
    if (depth.textureID != 0)
        g_Functions.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D, depth.textureID, 0);
    else
        g_Functions.framebufferRenderbuffer(
            GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth.renderbuffer);
}

void BindMainFramebuffer()
{
    const GLuint current = ReadFramebufferBinding();
    // Only a non-main framebuffer is stripped of its attachments; the main framebuffer's own
    // attachments are never touched.
    if (current != static_cast<GLuint>(DefaultFramebuffer)) {
        // Attaching texture 0 detaches whatever is attached, renderbuffer or texture.
        g_Functions.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
        g_Functions.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    }
    g_Functions.bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(DefaultFramebuffer));
}

} // namespace

void SetFramebufferFunctionsGLES(const GlesFramebufferFunctions& functions)
{
    g_Functions = functions;
}

const GlesFramebufferFunctions& GetFramebufferFunctionsGLES()
{
    return g_Functions;
}

RenderSurface* CreateColorSurfaceGLES(
    int textureID, int width, int height, bool powerOfTwo, bool cube, bool mipMap, int format, int32_t& outBytes)
{
    outBytes = 0;
    // Cube surfaces are always refused on this device, whatever the caps say.
    if (!CanCreateSurface(powerOfTwo) || cube || !IsRenderTextureFormatSupported(format))
        return nullptr;
    std::unique_ptr<RenderSurfaceGLES> surface(
        NewRenderSurfaceGLES(true, textureID, width, height, format, powerOfTwo));
    // Mipmaps are kept only when the caps allow them and the generateMipmap entry point exists,
    // because both creation and SetRenderTargetsGLES call it unchecked.
    surface->mipMap = mipMap && GetGraphicsCaps().hasRenderTargetMipmaps && g_Functions.generateMipmap != nullptr;
    if (IsDepthRenderSurfaceFormat(format)) {
        // ES 1.1 has no depth textures: the depth surface does the work.
        surface->textureID = 0;
        // The record has no storage, so outBytes stays 0.
        return surface.release();
    }
    const RenderSurfaceColorStorage storage = GetRenderSurfaceColorStorage(format);
    BindTextureOnUnit0(surface->textureID);
    outBytes = AllocateColorSurfaceTexture2D(storage, width, height);
    if (surface->mipMap) {
        g_Functions.generateMipmap(GL_TEXTURE_2D);
        // A full mip chain adds about a third: 262144 level-0 bytes become 262144 + 87381 =
        // 349525.
        outBytes += outBytes / 3;
    }
    return surface.release();
}

RenderSurface* CreateDepthSurfaceGLES(
    int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes)
{
    outBytes = 0;
    if (!CanCreateSurface(powerOfTwo))
        return nullptr;
    std::unique_ptr<RenderSurfaceGLES> surface(
        NewRenderSurfaceGLES(false, textureID, width, height, depthFormat, powerOfTwo));
    // A texture ID always gets a 16-bit depth texture, whatever depthFormat asks; at 2 bytes per
    // texel, 512 x 512 counts 524288 bytes.
    if (textureID != 0) {
        BindTextureOnUnit0(surface->textureID);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16_OES, width, height, 0, GL_DEPTH_COMPONENT16_OES,
            GL_UNSIGNED_BYTE, nullptr);
        outBytes = width * height * 2;
        return surface.release();
    }
    // Returns a record with no renderbuffer, and outBytes stays 0.
    if (depthFormat == kDepthFormatNone)
        return surface.release();
    // 24-bit storage needs both a non-16-bit request and the caps' hasDepth24; it is counted as 4
    // bytes per texel, so 640 x 480 gives 1228800 bytes.
    const bool deep = depthFormat != kDepthFormat16 && GetGraphicsCaps().gles11.hasDepth24;
    g_Functions.genRenderbuffers(1, &surface->renderbuffer);
    g_Functions.bindRenderbuffer(GL_RENDERBUFFER_OES, surface->renderbuffer);
    g_Functions.renderbufferStorage(
        GL_RENDERBUFFER_OES, deep ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16_OES, width, height);
    outBytes = width * height * (deep ? 4 : 2);
    return surface.release();
}

bool SetRenderTargetsGLES(RenderSurface* colorSurface, RenderSurface* depthSurface, int cubeFace, uint32_t framebuffer)
{
    auto* const color = static_cast<RenderSurfaceGLES*>(colorSurface);
    auto* const depth = static_cast<RenderSurfaceGLES*>(depthSurface);
    // A repeated request returns before any GL call and before the state-change count.
    if (color == g_ActiveColor && depth == g_ActiveDepth && cubeFace == g_ActiveFace)
        return false;
    if (!g_Functions.HasFramebufferObjects())
        return false;
    // -1 means the main framebuffer has not been read yet; it must be read before AttachSurfaces
    // binds the render-target framebuffer.
    if (DefaultFramebuffer == -1)
        DefaultFramebuffer = static_cast<int32_t>(ReadFramebufferBinding());
    if (IsGfxDeviceCreated())
        ++GetGfxDevice().GetFrameStats().stateChanges[kStatRenderTargetChanges];

    // Only a complete pair is attached; a null on either side returns to the main framebuffer.
    if (color != nullptr && depth != nullptr)
        AttachSurfaces(*color, *depth, framebuffer);
    else
        BindMainFramebuffer();

    // The texture just left has been rendered: its mip levels are stale.
    RenderSurfaceGLES* const previous = g_ActiveColor;
    // The previous colour texture's mip chain is rebuilt once rendering into it ends. This leaves
    // that texture bound on unit 0.
    if (previous != nullptr && previous->powerOfTwo && previous->mipMap && previous->textureID != 0) {
        BindTextureOnUnit0(previous->textureID);
        g_Functions.generateMipmap(GL_TEXTURE_2D);
    }
    // Updated only after the switch, so the mip check above still sees the surface being left.
    g_ActiveColor = color;
    g_ActiveDepth = depth;
    g_ActiveFace = cubeFace;
    return true;
}

void DestroySurfaceGLES(RenderSurface*& surfaceRef)
{
    auto* const surface = static_cast<RenderSurfaceGLES*>(surfaceRef);
    if (surface == nullptr)
        return;
    if (surface->textureID != 0)
        GetGfxDevice().DeleteTexture(static_cast<int>(surface->textureID));
    // Switching away resets the active globals, so they never point at the freed record.
    if (surface == g_ActiveColor || surface == g_ActiveDepth) {
        VELTO_WARNING("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTargetsGLES(nullptr, nullptr, -1, static_cast<uint32_t>(DefaultFramebuffer));
    }
    // The entry point is null when no framebuffer functions were ever set.
    if (surface->renderbuffer != 0 && g_Functions.deleteRenderbuffers != nullptr)
        g_Functions.deleteRenderbuffers(1, &surface->renderbuffer);
    delete surface;
    surfaceRef = nullptr;
}

void GrabIntoRenderTextureGLES(
    RenderSurface* colorSurface, RenderSurface* /*depthSurface*/, int x, int y, int width, int height)
{
    auto* const color = static_cast<RenderSurfaceGLES*>(colorSurface);
    if (color == nullptr || color->textureID == 0)
        return;
    BindTextureOnUnit0(color->textureID);
    // Copies into whatever texture is bound on unit 0, which the line above makes the surface's
    // texture.
    CopyFramebufferIntoBoundTexture2D(x, y, width, height);
}

RenderSurface* GetActiveColorSurfaceGLES()
{
    return g_ActiveColor;
}

RenderSurface* GetActiveDepthSurfaceGLES()
{
    return g_ActiveDepth;
}

int GetCurrentTargetFormatGLES()
{
    if (g_ActiveColor != nullptr)
        return g_ActiveColor->format;
    // Without the query entry point the format is reported as ARGB32.
    if (g_Functions.getRenderbufferParameteriv == nullptr)
        return kRenderSurfaceARGB32;
    GLint internalFormat = 0;
    // Reads the format of whatever renderbuffer is currently bound.
    g_Functions.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_INTERNAL_FORMAT_OES, &internalFormat);
    return GetRenderSurfaceFormatOfInternalFormat(internalFormat);
}

bool IsColorTargetWritableGLES()
{
    return IsColorTargetWritableGLES(g_ActiveColor);
}

} // namespace Velto
