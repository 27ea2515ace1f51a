/*
 * Fills the caps for an OpenGL ES 2.0 context. InitCapsGLES20 reads identification, limits,
 * texture format support, render texture formats and features, in that order, because later steps
 * use what earlier ones stored (the renderer string, the depth-texture flag). Every query goes
 * through a GlesCapsQueries, so any other implementation can stand in for the current context,
 * which GlesContextCapsQueries answers. Render texture formats are probed between
 * BeginRenderTextureFormatTests and EndRenderTextureFormatTests: Begin makes the test objects,
 * each Test reuses them, and End restores the saved bindings and deletes them.
 */
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformServices.h"

#include <algorithm>
#include <cstring>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Velto {

namespace {

// The device family whose multisample resolve breaks with partial colour masks.
constexpr int kDeviceGenerationIPad2 = 10;

// Upper bound for the reported texture units; the caps never claim more than eight.
constexpr int kMaxTextureUnits = 8;

void ReadLimits(GraphicsCaps& caps, GlesCapsQueries& queries)
{
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderCaps = 30;
    caps.maxLights = 4;
    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    // Anisotropy is queried only when the extension is listed, else it stays 1.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? queries.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;
    // The caps' current maxTexUnits is the fallback; a driver reporting 16 combined units gives 8
    // for image units, coordinates and units alike, and a report of 0 gives 1.
    const int units = queries.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, caps.maxTexUnits);
    caps.maxTexImageUnits = caps.maxTexCoords = caps.maxTexUnits = std::clamp(units, 1, kMaxTextureUnits);
    caps.maxTextureSize = queries.GetInteger(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    caps.maxCubeMapSize = queries.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
    caps.maxRenderTextureSize = queries.GetInteger(GL_MAX_RENDERBUFFER_SIZE, caps.maxRenderTextureSize);
    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasMultiSample = QueryGLExtension("GL_APPLE_framebuffer_multisample");
    caps.hasRenderTargetMipmaps = false;
}

void ReadRenderTextureFormats(GraphicsCaps& caps, GlesCapsQueries& queries, bool depthTexture)
{
    bool* supported = caps.supportsRenderTextureFormat;
    supported[RTFormatARGB32] = true;
    // Depth render textures follow the same extension check as native depth textures.
    supported[RTFormatDepth] = depthTexture;
    supported[RTFormat2] = false;
    queries.BeginRenderTextureFormatTests();
    supported[RTFormatRGB565] = queries.TestRenderTextureFormat(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    supported[RTFormatARGB4444] = queries.TestRenderTextureFormat(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    supported[RTFormatARGB1555] = queries.TestRenderTextureFormat(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    queries.EndRenderTextureFormatTests();
    // Default is always supported, whatever the tested formats returned.
    supported[RTFormatDefault] = true;
}

void ReadFeatures(GraphicsCaps& caps, bool depthTexture)
{
    caps.hasRenderToCubemap = true;
    caps.hasRenderTo3D = false;
    // `||` binds before `?:`, so either extension gives 2 and neither gives 1.
    caps.npotSupport
        = QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two") ? 2 : 1;
    caps.hasRenderToTexture = true;
    caps.hasPackedDepthStencil = QueryGLExtension("GL_OES_packed_depth_stencil");
    caps.hasNativeDepthTexture = depthTexture;
    // Stencil inside a depth texture needs both depth textures and packed depth-stencil.
    caps.hasStencilInDepthTexture = depthTexture && caps.hasPackedDepthStencil;
    caps.hasTwoSidedStencil = caps.hasPackedDepthStencil;
    caps.needsBGRAVertexColors = false;
    caps.hasGLSL = true;
    // Placeholder; InitCapsGLES20 overwrites it with the driver's value, using this 16 as the
    // fallback.
    caps.maxVertexAttribs = 16;
    caps.hasDepth24 = QueryGLExtension("GL_OES_depth24");
    caps.hasVertexArrayObject = QueryGLExtension("GL_OES_vertex_array_object");
    caps.hasMapBuffer = QueryGLExtension("GL_OES_mapbuffer");
    // Set only for that device family on system versions in the given range.
    caps.buggyPartialColorMaskWithMSAA
        = GetPlatformServices().GetDeviceGeneration() == kDeviceGenerationIPad2
          && GetPlatformServices().IsSystemVersionInRange("4.3", "5.0");
    // Relies on ReadGlesIdentification having filled rendererString before ReadFeatures runs.
    caps.isPowerVR = caps.rendererString.find("PowerVR") != std::string::npos;
}

} // namespace

void InitCapsGLES20(GraphicsCaps& caps, GlesCapsQueries& queries)
{
    ReadGlesIdentification(caps, queries, "OpenGLES2.0", "POWERVR", "OpenGL ES 2.0");
    ReadLimits(caps, queries);
    ReadGlesTextureFormatSupport(caps, queries);
    // Computed once, because both the render texture formats and the features need it.
    const bool depthTexture = QueryGLExtension("GL_OES_depth_texture") || QueryGLExtension("GL_GOOGLE_depth_texture");
    ReadRenderTextureFormats(caps, queries, depthTexture);
    ReadFeatures(caps, depthTexture);
    caps.maxVertexAttribs = queries.GetInteger(GL_MAX_VERTEX_ATTRIBS, caps.maxVertexAttribs);
    // The extension alone is not enough; the driver must also list at least one binary format.
    caps.hasProgramBinary = QueryGLExtension("GL_OES_get_program_binary")
                            && queries.GetInteger(GL_NUM_PROGRAM_BINARY_FORMATS_OES, 0) > 0;
}

void InitCapsGLES20(GraphicsCaps& caps)
{
    // Answers come from whichever context is current on this thread.
    GlesContextCapsQueries queries;
    InitCapsGLES20(caps, queries);
}

// ---- The current context ----

GlesContextCapsQueries::~GlesContextCapsQueries()
{
    // A detection that stopped between Begin and End still cleans up.
    if (m_Framebuffer != 0)
        EndRenderTextureFormatTests();
}

const char* GlesContextCapsQueries::GetString(uint32_t name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

int32_t GlesContextCapsQueries::GetInteger(uint32_t name, int32_t fallback)
{
    // Preset to the fallback, which is returned when glGetIntegerv writes nothing, as with an enum
    // it rejects.
    GLint value = fallback;
    glGetIntegerv(name, &value);
    return value;
}

void GlesContextCapsQueries::BeginRenderTextureFormatTests()
{
    // Saved so EndRenderTextureFormatTests can put the caller's bindings back.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_SavedFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &m_SavedRenderbuffer);
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glGenRenderbuffers(1, &m_DepthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_DepthRenderbuffer);
    // Every tested colour format is paired with this depth attachment, so a format passes only if
    // it completes together with 16-bit depth.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    glGenTextures(1, &m_Texture);
}

bool GlesContextCapsQueries::TestRenderTextureFormat(uint32_t format, uint32_t type)
{
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Reallocates the same texture for each format; internal format equals format, as ES 2.0
    // requires.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 8, 8, 0, format, type, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthRenderbuffer);
    // A complete framebuffer counts as support for the format.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlesContextCapsQueries::EndRenderTextureFormatTests()
{
    // Detaches both attachments before the test framebuffer and its objects are deleted.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_SavedFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(m_SavedRenderbuffer));
    glDeleteTextures(1, &m_Texture);
    glDeleteRenderbuffers(1, &m_DepthRenderbuffer);
    glDeleteFramebuffers(1, &m_Framebuffer);
    // Zeroed so the destructor, which checks m_Framebuffer, does not run this cleanup a second
    // time.
    m_Texture = m_DepthRenderbuffer = m_Framebuffer = 0;
}

} // namespace Velto
