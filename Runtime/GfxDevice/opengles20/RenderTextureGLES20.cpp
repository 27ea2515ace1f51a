/*
 * Builds colour and depth surfaces as textures or renderbuffers, attaches a pair to a framebuffer
 * the caller names, and copies or resolves screen pixels into a surface's texture. The active
 * colour surface, depth surface and cube face are file-level state shared by the functions here:
 * SetRenderTargetsGLES20 compares against them to skip a repeated bind, DestroySurfaceGLES20
 * checks them to leave a target before freeing it, and GrabIntoRenderTextureGLES20 saves and
 * restores them around a temporary resolve. Since every bind goes through unit 0, a call here
 * leaves unit 0 holding the last texture it touched.
 */
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"

#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PlatformSurface.h"
#include "Runtime/Utilities/LogAssert.h"

#include <memory>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Velto {

namespace {

// Storage for one depth format: the renderbuffer format for renderbuffer-backed surfaces, the
// format and type for texture-backed ones, and the size counted per pixel.
struct DepthStorage {
    GLenum renderbufferFormat;
    GLenum textureFormat;
    GLenum textureType;
    int bytesPerPixel;
};

// The larger format is packed depth-stencil when the context has it, else
// 24-bit depth; textures of 24-bit depth take unsigned ints (Mesa refuses
// unsigned bytes for a depth texture and leaves the framebuffer incomplete).
DepthStorage GetDepthStorage(int depthFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (depthFormat == kDepthFormat24 && caps.hasPackedDepthStencil)
        return {GL_DEPTH24_STENCIL8_OES, GL_DEPTH_STENCIL_OES, GL_UNSIGNED_INT_24_8_OES, 4};
    if (depthFormat == kDepthFormat24 && caps.hasDepth24)
        return {GL_DEPTH_COMPONENT24_OES, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4};
    // Any other format, kDepthFormatNone included, falls back to 16-bit depth at 2 bytes per
    // pixel.
    return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 2};
}

// The pair and face last passed to SetRenderTargetsGLES20; both null (as at start) stand for the
// main framebuffer.
RenderSurfaceGLES* g_ActiveColor = nullptr;
RenderSurfaceGLES* g_ActiveDepth = nullptr;
int g_ActiveFace = -1;

// The caps allow a surface of this kind at all.
bool CanCreateSurface(bool powerOfTwo)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A non-power-of-two surface also needs npotSupport to be nonzero.
    return caps.hasRenderToTexture && (powerOfTwo || caps.npotSupport != 0);
}

// Leaves the new renderbuffer bound; GetCurrentTargetFormatGLES20 reads whichever renderbuffer is
// bound when no colour surface is active.
GLuint MakeRenderbuffer(GLenum format, int width, int height)
{
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    return renderbuffer;
}

void BindTextureOnUnit0(uint32_t textureID, int dimension)
{
    GetGfxDevice().SetTexture(0, static_cast<int>(textureID), dimension);
}

GLuint ReadFramebufferBinding()
{
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return static_cast<GLuint>(binding);
}

void AttachSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, int cubeFace, uint32_t framebuffer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // A colour surface without a texture, or one of a depth format, is attached through its
    // renderbuffer.
    if (color->textureID == 0 || IsDepthRenderSurfaceFormat(color->format)) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color->renderbuffer);
    } else {
        // Cube faces count up from POSITIVE_X in GL's order; a negative face, such as the -1 used
        // for plain targets, clamps to face 0.
        const GLenum target
            = color->cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(cubeFace > 0 ? cubeFace : 0)
                          : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, color->textureID, 0);
    }
    // Depth follows the same rule: the texture when there is one, else the renderbuffer, which may
    // be 0 and then leaves depth unattached.
    if (depth->textureID != 0)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->textureID, 0);
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
}

void BindMainFramebuffer()
{
    // Detaching first means the render-target framebuffer stops holding the last surfaces; it is
    // skipped when the default framebuffer is already bound, so that framebuffer's own attachments
    // are left alone.
    const GLuint current = ReadFramebufferBinding();
    if (current != static_cast<GLuint>(DefaultFramebuffer)) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(DefaultFramebuffer));
}

void CopyIntoTexture(uint32_t textureID, int x, int y, int width, int height)
{
    BindTextureOnUnit0(textureID, kTexDim2D);
    CopyFramebufferIntoBoundTexture2D(x, y, width, height);
}

} // namespace

RenderSurface* CreateColorSurfaceGLES20(
    int textureID, int width, int height, bool powerOfTwo, bool cube, bool mipMap, int format, int32_t& outBytes)
{
    // Zeroed first so a refused surface reports 0 bytes.
    outBytes = 0;
    if (!CanCreateSurface(powerOfTwo) || !IsRenderTextureFormatSupported(format))
        return nullptr;
    std::unique_ptr<RenderSurfaceGLES> surface(
        NewRenderSurfaceGLES(true, textureID, width, height, format, powerOfTwo));
    surface->cube = cube;
    // A mip chain asked for without caps support is dropped without a warning.
    surface->mipMap = mipMap && GetGraphicsCaps().hasRenderTargetMipmaps;

    const RenderSurfaceColorStorage storage = GetRenderSurfaceColorStorage(format);
    if (IsDepthRenderSurfaceFormat(format)) {
        // A depth-format colour surface gets an RGBA4 renderbuffer as its colour storage, counted
        // at 4 bytes per pixel.
        surface->renderbuffer = MakeRenderbuffer(GL_RGBA4, width, height);
        outBytes = width * height * 4;
    } else if (cube) {
        BindTextureOnUnit0(surface->textureID, kTexDimCUBE);
        // All six faces get the same size; 128×128 at 4 bytes per pixel counts 128*128*6*4 =
        // 393216 bytes.
        for (GLenum face = 0; face < 6; ++face) {
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, storage.format, width, height, 0, storage.format,
                storage.type, nullptr);
        }
        outBytes = width * height * 6 * storage.bytesPerPixel;
    } else {
        BindTextureOnUnit0(surface->textureID, kTexDim2D);
        outBytes = AllocateColorSurfaceTexture2D(storage, width, height);
        if (surface->mipMap) {
            ConsolePrintf("WARNING: Render target created with mip-map chain - potential performance penalty!\n");
            glGenerateMipmap(GL_TEXTURE_2D);
            // A full mip chain adds about a third: 262144 bytes for 256×256 at 4 bytes becomes
            // 262144 + 87381 = 349525.
            outBytes += outBytes / 3;
        }
    }
    return surface.release();
}

RenderSurface* CreateDepthSurfaceGLES20(
    int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes)
{
    outBytes = 0;
    if (!CanCreateSurface(powerOfTwo))
        return nullptr;
    std::unique_ptr<RenderSurfaceGLES> surface(
        NewRenderSurfaceGLES(false, textureID, width, height, depthFormat, powerOfTwo));

    const DepthStorage storage = GetDepthStorage(depthFormat);
    // A nonzero ID always makes a depth texture, even for kDepthFormatNone, which then gets the
    // 16-bit storage.
    if (textureID != 0) {
        BindTextureOnUnit0(surface->textureID, kTexDim2D);
        glTexImage2D(GL_TEXTURE_2D, 0, storage.textureFormat, width, height, 0, storage.textureFormat,
            storage.textureType, nullptr);
        // Linear filtering without mips and clamp-to-edge keep the texture complete on ES 2.0 even
        // at a non-power-of-two size.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else if (depthFormat == kDepthFormatNone) {
        // No ID and no depth format: a surface with neither texture nor renderbuffer that reports
        // 0 bytes, so attaching it leaves depth unattached.
        return surface.release();
    } else {
        surface->renderbuffer = MakeRenderbuffer(storage.renderbufferFormat, width, height);
    }
    // For example, 512×512 packed depth-stencil counts 512*512*4 = 1048576 bytes.
    outBytes = width * height * storage.bytesPerPixel;
    return surface.release();
}

bool SetRenderTargetsGLES20(RenderSurface* colorSurface, RenderSurface* depthSurface, int cubeFace,
    uint32_t framebuffer)
{
    auto* const color = static_cast<RenderSurfaceGLES*>(colorSurface);
    auto* const depth = static_cast<RenderSurfaceGLES*>(depthSurface);
    // The same pair and face as last time: nothing is bound and no state change is counted.
    if (color == g_ActiveColor && depth == g_ActiveDepth && cubeFace == g_ActiveFace)
        return false;
    // DefaultFramebuffer is taken from whatever is bound at the first call, so that first call has
    // to happen with the main framebuffer bound.
    if (DefaultFramebuffer == -1)
        DefaultFramebuffer = static_cast<int32_t>(ReadFramebufferBinding());
    if (IsGfxDeviceCreated())
        ++GetGfxDevice().GetFrameStats().stateChanges[kStatRenderTargetChanges];

    // Attaching needs both surfaces. With either one null the main framebuffer is bound instead,
    // yet the globals still record the pair as it was passed.
    if (color != nullptr && depth != nullptr)
        AttachSurfaces(color, depth, cubeFace, framebuffer);
    else
        BindMainFramebuffer();

    // The texture just left has been rendered: its mip levels are stale.
    RenderSurfaceGLES* const previous = g_ActiveColor;
    // This runs after the new target is bound, so the previous texture is no longer being drawn
    // into; only power-of-two textures are regenerated, and always as 2D.
    if (previous != nullptr && previous->powerOfTwo && previous->mipMap && previous->textureID != 0) {
        BindTextureOnUnit0(previous->textureID, kTexDim2D);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    g_ActiveColor = color;
    g_ActiveDepth = depth;
    g_ActiveFace = cubeFace;
    return true;
}

void DestroySurfaceGLES20(RenderSurface*& surfaceRef)
{
    auto* const surface = static_cast<RenderSurfaceGLES*>(surfaceRef);
    if (surface == nullptr)
        return;
    if (surface->textureID != 0)
        GetGfxDevice().DeleteTexture(static_cast<int>(surface->textureID));
    // An active surface is swapped out for the main framebuffer first, so the globals never keep a
    // pointer to a freed surface.
    if (surface == g_ActiveColor || surface == g_ActiveDepth) {
        VELTO_WARNING("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTargetsGLES20(nullptr, nullptr, -1, static_cast<uint32_t>(DefaultFramebuffer));
    }
    if (surface->renderbuffer != 0)
        glDeleteRenderbuffers(1, &surface->renderbuffer);
    delete surface;
    // The caller's pointer is nulled, so a second destroy does nothing.
    surfaceRef = nullptr;
}

void GrabIntoRenderTextureGLES20(
    RenderSurface* colorSurface, RenderSurface* depthSurface, int x, int y, int width, int height, uint32_t framebuffer)
{
    auto* const color = static_cast<RenderSurfaceGLES*>(colorSurface);
    auto* const depth = static_cast<RenderSurfaceGLES*>(depthSurface);
    if (color == nullptr)
        return;
    const GLuint current = ReadFramebufferBinding();
    // Without a multisampled screen the bound framebuffer's pixels are copied straight into the
    // texture.
    if (!NeedsMSAAResolveGLES20(current)) {
        CopyIntoTexture(color->textureID, x, y, width, height);
        return;
    }
    const uint32_t depthTexture = depth != nullptr ? depth->textureID : 0;
    const uint32_t depthRenderbuffer = depth != nullptr ? depth->renderbuffer : 0;
    PlatformSurface& surface = GetPlatformSurface();
    int screenWidth = 0;
    int screenHeight = 0;
    surface.GetScreenSize(screenWidth, screenHeight);
    // A full-screen grab resolves directly into the target's own storage; a depth-format colour
    // surface passes texture 0, so only its renderbuffer receives colour.
    if (x == 0 && y == 0 && width == screenWidth && height == screenHeight) {
        const uint32_t colorTexture = IsDepthRenderSurfaceFormat(color->format) ? 0 : color->textureID;
        surface.ResolveMSAA(framebuffer, colorTexture, color->renderbuffer, depthTexture, depthRenderbuffer);
        return;
    }

    // A part of the screen: resolve the whole screen into temporaries, copy
    // the rectangle from them, and go back to the target as it was.
    GfxDevice& device = GetGfxDevice();
    // The temporaries take fresh IDs that DestroySurfaceGLES20 deletes along with them; bytes is
    // only a sink.
    const int colorID = device.CreateTextureID();
    const int depthID = device.CreateTextureID();
    int32_t bytes = 0;
    RenderSurface* tempColor
        = CreateColorSurfaceGLES20(colorID, screenWidth, screenHeight, false, false, false, color->format, bytes);
    RenderSurface* tempDepth = CreateDepthSurfaceGLES20(
        depthID, screenWidth, screenHeight, depth != nullptr ? depth->format : kDepthFormatNone, false, bytes);
    // If either temporary is refused, nothing is copied and the texture keeps its old contents;
    // both are still destroyed below, where null is ignored.
    if (tempColor != nullptr && tempDepth != nullptr) {
        auto* const resolvedColor = static_cast<RenderSurfaceGLES*>(tempColor);
        auto* const resolvedDepth = static_cast<RenderSurfaceGLES*>(tempDepth);
        surface.ResolveMSAA(framebuffer, resolvedColor->textureID, resolvedColor->renderbuffer,
            resolvedDepth->textureID, resolvedDepth->renderbuffer);
        // The caller's active pair is saved so the temporaries can be the target only for the
        // copy.
        RenderSurface* const savedColor = g_ActiveColor;
        RenderSurface* const savedDepth = g_ActiveDepth;
        const int savedFace = g_ActiveFace;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // With the resolved temporaries attached, the copy reads the rectangle from them; then the
        // binding found on entry is restored before the saved pair is set again.
        SetRenderTargetsGLES20(tempColor, tempDepth, -1, framebuffer);
        CopyIntoTexture(color->textureID, x, y, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, current);
        SetRenderTargetsGLES20(savedColor, savedDepth, savedFace, framebuffer);
    }
    // Neither temporary is active by now, so destroying them does not switch targets.
    DestroySurfaceGLES20(tempColor);
    DestroySurfaceGLES20(tempDepth);
}

RenderSurface* GetActiveColorSurfaceGLES20()
{
    return g_ActiveColor;
}

RenderSurface* GetActiveDepthSurfaceGLES20()
{
    return g_ActiveDepth;
}

int GetCurrentTargetFormatGLES20()
{
    if (g_ActiveColor != nullptr)
        return g_ActiveColor->format;
    // With no active colour surface, the format comes from whichever renderbuffer is bound, mapped
    // back to a format value.
    GLint internalFormat = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internalFormat);
    return GetRenderSurfaceFormatOfInternalFormat(internalFormat);
}

bool IsColorTargetWritableGLES20()
{
    return IsColorTargetWritableGLES(g_ActiveColor);
}

bool NeedsMSAAResolveGLES20(uint32_t framebuffer)
{
    return GetPlatformSurface().NeedsMSAAResolve(framebuffer);
}

} // namespace Velto
