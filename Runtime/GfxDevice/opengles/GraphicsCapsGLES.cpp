/*
 * Fills a GraphicsCaps for an OpenGL ES 1.1 context. InitCapsGLES runs its readers in a fixed
 * order and reaches the context only through a GlesCapsQueries, so callers can pass their own
 * queries object; the one-argument overload uses GlesContextCapsQueriesES1 on the current context.
 * That class tests render-texture formats by attaching 8x8 textures to a temporary framebuffer
 * between Begin and End calls, then restores the saved bindings. It tests vertex array objects and
 * compressed formats by making the GL call and checking glGetError.
 */
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include "Runtime/GfxDevice/GlesExtensions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"

#include <algorithm>
#include <string>

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Velto {

namespace {

// Upper bound for caps.maxTexUnits: a context reporting 12 units gets 8, one reporting 0 gets 1.
constexpr int kMaxTextureUnits = 8;

// Render-texture format codes of the test (RenderTextureFormat).
constexpr int kRTFormatARGB32 = 0;
constexpr int kRTFormatRGB565 = 4;
constexpr int kRTFormatARGB4444 = 5;
constexpr int kRTFormatARGB1555 = 6;

// Features that ES 1.1 lacks get fixed values (no cube maps, no image units, no multisampling);
// sizes and unit counts come from GetInteger, whose fallback is used when the context does not
// fill in the value.
void ReadLimits(GraphicsCaps& caps, GlesCapsQueries& queries)
{
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderCaps = 6;
    caps.maxLights = 8;
    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    // The anisotropy limit is only queried when the extension is listed; otherwise it is 1.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? queries.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;
    caps.maxTexImageUnits = 0;
    caps.maxTexCoords = 2;
    caps.maxTexUnits = std::clamp(queries.GetInteger(GL_MAX_TEXTURE_UNITS, 2), 1, kMaxTextureUnits);
    caps.maxTextureSize = queries.GetInteger(GL_MAX_TEXTURE_SIZE, 1024);
    caps.maxCubeMapSize = 0;
    caps.maxRenderTextureSize = queries.GetInteger(GL_MAX_RENDERBUFFER_SIZE_OES, 1024);
    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasMultiSample = false;
    caps.hasRenderTargetMipmaps = false;
}

void ReadRenderTextureFormats(GraphicsCaps& caps, GlesCapsQueries& queries)
{
    bool* supported = caps.supportsRenderTextureFormat;
    supported[kRTFormatARGB32] = true;
    // Formats 1 to 3 are never offered here; format 0 is assumed without a test.
    supported[1] = supported[2] = supported[3] = false;
    // Begin must come before the tests; if Begin found no framebuffer objects, each test returns
    // false and End does nothing.
    queries.BeginRenderTextureFormatTests();
    supported[kRTFormatRGB565] = queries.TestRenderTextureFormat(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    supported[kRTFormatARGB4444] = queries.TestRenderTextureFormat(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    supported[kRTFormatARGB1555] = queries.TestRenderTextureFormat(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    queries.EndRenderTextureFormatTests();
}

void ReadFeatures(GraphicsCaps& caps, GlesCapsQueries& queries)
{
    caps.hasRenderToCubemap = false;
    caps.hasRenderTo3D = false;
    caps.npotSupport = 0;
    // The full-NPOT check runs second and overrides this one, so a context listing both kinds of
    // extension gets 2.
    if (QueryGLExtension("GL_APPLE_texture_2D_limited_npot") || QueryGLExtension("GL_IMG_texture_npot"))
        caps.npotSupport = 1;
    if (QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two"))
        caps.npotSupport = 2;
    caps.hasRenderToTexture = true;
    caps.hasPackedDepthStencil = false;
    caps.hasNativeDepthTexture = false;
    caps.hasStencilInDepthTexture = false;
    caps.hasNativeDepthAltTexture = false;
    caps.hasTwoSidedStencil = false;
    caps.needsBGRAVertexColors = false;
    // Needs both the extension string and entry points that accept binding vertex array 0.
    caps.gles11.hasVertexArrayObject
        = QueryGLExtension("GL_OES_vertex_array_object") && queries.AcceptsVertexArrayObjects();
    caps.gles11.hasDepth24 = QueryGLExtension("GL_OES_depth24");
    // A case-sensitive substring match on the renderer string already held in caps.
    caps.gles11.isPowerVR = caps.rendererString.find("PowerVR") != std::string::npos;
    caps.buggyPartialColorMaskWithMSAA = false;
}

} // namespace

void InitCapsGLES(GraphicsCaps& caps, GlesCapsQueries& queries)
{
    ReadGlesIdentification(caps, queries, "OpenGLES", "POWERVR", "MBXlite");
    ReadLimits(caps, queries);
    ReadGlesTextureFormatSupport(caps, queries);
    ReadRenderTextureFormats(caps, queries);
    ReadFeatures(caps, queries);
}

void InitCapsGLES(GraphicsCaps& caps)
{
    // If a test sequence is left open, the destructor closes it and restores the bindings.
    GlesContextCapsQueriesES1 queries;
    InitCapsGLES(caps, queries);
}

// ---- The current context ----

GlesContextCapsQueriesES1::~GlesContextCapsQueriesES1()
{
    // A detection that stopped between Begin and End still cleans up.
    if (m_Framebuffer != 0)
        EndRenderTextureFormatTests();
}

const char* GlesContextCapsQueriesES1::GetString(uint32_t name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

int32_t GlesContextCapsQueriesES1::GetInteger(uint32_t name, int32_t fallback)
{
    // Prefilled so that an enum the context rejects returns the fallback, because glGetIntegerv
    // leaves the value unchanged on error.
    GLint value = fallback;
    glGetIntegerv(name, &value);
    // An enum this context does not know leaves an error behind.
    glGetError();
    return value;
}

void GlesContextCapsQueriesES1::BeginRenderTextureFormatTests()
{
    const GlesFramebufferFunctions& fbo = GetFramebufferFunctionsGLES();
    // Without these entry points m_Framebuffer stays 0, which turns every later test and End into
    // a no-op.
    if (!fbo.HasFramebufferObjects() || fbo.checkFramebufferStatus == nullptr)
        return;
    // Saved so that End can rebind whatever the caller had bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &m_SavedFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &m_SavedRenderbuffer);
    fbo.genFramebuffers(1, &m_Framebuffer);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, m_Framebuffer);
    fbo.genRenderbuffers(1, &m_DepthRenderbuffer);
    fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, m_DepthRenderbuffer);
    // One 8x8 16-bit depth buffer is attached with each test texture, so the completeness check
    // covers a colour target with depth.
    fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8);
    glGenTextures(1, &m_Texture);
}

bool GlesContextCapsQueriesES1::TestRenderTextureFormat(uint32_t format, uint32_t type)
{
    if (m_Framebuffer == 0)
        return false;
    const GlesFramebufferFunctions& fbo = GetFramebufferFunctionsGLES();
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The same texture gets new storage with no data for each format; ES 1.1 takes an internal
    // format equal to the format.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 8, 8, 0, format, type, nullptr);
    fbo.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_Texture, 0);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_DepthRenderbuffer);
    // Any status other than complete, such as an unsupported attachment format, gives false.
    return fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
}

void GlesContextCapsQueriesES1::EndRenderTextureFormatTests()
{
    if (m_Framebuffer == 0)
        return;
    const GlesFramebufferFunctions& fbo = GetFramebufferFunctionsGLES();
    // Detaches before rebinding and deleting, then zeroes the handles so a second End, as from the
    // destructor, does nothing.
    fbo.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(m_SavedFramebuffer));
    fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, static_cast<GLuint>(m_SavedRenderbuffer));
    glDeleteTextures(1, &m_Texture);
    fbo.deleteRenderbuffers(1, &m_DepthRenderbuffer);
    fbo.deleteFramebuffers(1, &m_Framebuffer);
    m_Texture = m_DepthRenderbuffer = m_Framebuffer = 0;
}

bool GlesContextCapsQueriesES1::AcceptsVertexArrayObjects()
{
    const GlesExtensions& gl = GetGlesExtensions();
    if (gl.bindVertexArray == nullptr || gl.genVertexArrays == nullptr || gl.deleteVertexArrays == nullptr)
        return false;
    // Drains up to eight pending errors so the check below only sees the error from binding vertex
    // array 0.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    gl.bindVertexArray(0);
    return glGetError() == GL_NO_ERROR;
}

// Uploads one 4x4 block of zeros; blockBytes must not exceed the 16-byte buffer. The active unit
// and unit 0's 2D binding are saved and put back.
bool GlesContextCapsQueriesES1::AcceptsCompressedTexture(uint32_t internalFormat, int32_t blockBytes)
{
    // Forget errors of earlier calls (GL keeps at most one per kind).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint savedUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &savedUnit);
    glActiveTexture(GL_TEXTURE0);
    GLint savedTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &savedTexture);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t block[16] = {};
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 4, 4, 0, blockBytes, block);
    // Read before the restoring calls so that only the upload's error decides the result.
    const bool accepted = glGetError() == GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(savedTexture));
    glDeleteTextures(1, &texture);
    glActiveTexture(static_cast<GLenum>(savedUnit));
    return accepted;
}

} // namespace Velto
