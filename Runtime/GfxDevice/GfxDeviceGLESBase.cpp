/*
 * Implements the GL ES state handling that the ES 1.1 and 2.0 devices share. Engine state
 * descriptors become GL values through the device's GlesStateTables, and the resulting state
 * objects are cached per descriptor. A shadow of GL state lets a setter skip its GL call when
 * nothing changed. Shadow fields use -1, or -1000 for the polygon offset, as "unknown", so after
 * ResetSharedState the next setter always reaches GL. Viewport and scissor are forwarded to
 * m_ViewportScissor and immediate-mode vertices to m_Immediate; the file also allocates texture
 * IDs, sets texture parameters, reads pixels back and presents frames.
 */
#include "Runtime/GfxDevice/GfxDeviceGLESBase.h"

#include "Runtime/GfxDevice/GlesTextureFormats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PlatformSurface.h"
#include "Runtime/GfxDevice/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>

// Every GL entry point and value used here has the same name and value in
// OpenGL ES 1.1 and 2.0, except the separate stencil functions, which only
// the ES 2.0 caps turn on.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Velto {

namespace {

// Starts at 0; CreateTextureID hands out the incremented value, so the first ID is 1. Being
// atomic, it can be called from any thread.
std::atomic<int> g_TextureIDCounter{0};

// Indexed by filter code 0..2 (point, bilinear, trilinear) once the code has been clamped, for
// textures with mipmaps.
const GLint kMipFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};

// Engine codes outside a table fall back on its first entry.
uint32_t FromCodes(const uint32_t* table, int count, int code)
{
    // Example: with count 8, code 9 or -1 yields table[0].
    return code >= 0 && code < count ? table[code] : table[0];
}

uint32_t GLCompareFunction(const GlesStateTables& tables, int code)
{
    return FromCodes(tables.compareFunctions, kFuncCount, code);
}

uint32_t GLStencilOp(const GlesStateTables& tables, int code)
{
    return FromCodes(tables.stencilOps, kStencilOpCount, code);
}

void SetCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

BlendStateGLES::BlendStateGLES(const GfxBlendState& state, const GlesStateTables& tables)
    : DeviceBlendState(state)
    , glAlphaFunc(GLCompareFunction(tables, state.alphaTest))
{
}

DepthStateGLES::DepthStateGLES(const GfxDepthState& state, const GlesStateTables& tables)
    : DeviceDepthState(state)
    , glDepthFunc(GLCompareFunction(tables, state.depthFunc))
    , depthTest(state.depthFunc != kFuncDisabled && !(tables.depthNeverTurnsTestOff && glDepthFunc == GL_NEVER))
{
}

StencilStateGLES::StencilStateGLES(const GfxStencilState& state, const GlesStateTables& tables)
    : DeviceStencilState(state)
    , glFuncFront(GLCompareFunction(tables, state.stencilFuncFront))
    , glFailFront(GLStencilOp(tables, state.stencilFailOpFront))
    , glZFailFront(GLStencilOp(tables, state.stencilZFailOpFront))
    , glPassFront(GLStencilOp(tables, state.stencilPassOpFront))
    , glFuncBack(GLCompareFunction(tables, state.stencilFuncBack))
    , glFailBack(GLStencilOp(tables, state.stencilFailOpBack))
    , glZFailBack(GLStencilOp(tables, state.stencilZFailOpBack))
    , glPassBack(GLStencilOp(tables, state.stencilPassOpBack))
{
}

GfxDeviceGLESBase::GfxDeviceGLESBase(
    int renderer, bool usesOpenGLTextureCoords, bool usesHalfTexelOffset, const GlesStateTables& tables)
    : GfxDevice(renderer, usesOpenGLTextureCoords, usesHalfTexelOffset)
    , m_Tables(tables)
{
}

// ---- State shadow ----

void GfxDeviceGLESBase::ForgetFogState()
{
    GfxFogParams& fog = FogParams();
    // Marks the fog as unknown: no real fog set-up has mode -1 or colour and range values of -1.
    fog.mode = kFogUnknown;
    fog.color = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    fog.start = fog.end = fog.density = -1.0f;
}

void GfxDeviceGLESBase::ResetSharedState()
{
    // -1 matches no real value, since depth functions are 0 or a GL enum and flags are 0 or 1, so
    // every comparison fails once and the GL call is made.
    m_DepthFunc = m_DepthWrite = m_BlendEnabled = -1;
    std::fill(std::begin(m_BlendFactors), std::end(m_BlendFactors), -1);
    m_AlphaTest = -1;
    m_AlphaRef = -1.0f;
    m_CullMode = -1;
    // -1000 rather than -1, because -1 is a plausible real offset.
    m_PolygonFactor = m_PolygonUnits = -1000.0f;
    m_ColorMask = -1;
    m_NormalizationMode = -1;
    m_ViewportScissor.ForgetScissorState();
    const Vector4f unknown(-1.0f, -1.0f, -1.0f, -1.0f);
    m_MaterialDiffuse = m_MaterialAmbient = m_MaterialSpecular = m_MaterialEmission = unknown;
    m_LightModelAmbient = unknown;
    m_Shininess = -1.0f;
    m_ColorMaterial = -1;
    m_TexGenPositionMask = m_TexGenNormalMask = 0;
    // Null last-state pointers make the next non-null Set*State differ from the shadow and apply
    // in full.
    m_LastBlend = nullptr;
    m_LastDepth = nullptr;
    m_LastStencil = nullptr;
    m_LastStencilRef = -1;
    m_LastRaster = nullptr;
    // With both flags false, ApplyFrontFace sets GL_CW, so GL matches the shadow from the start.
    m_World = m_View = m_Projection = Matrix4x4f::identity;
    m_Mirrored = m_InvertedWinding = false;
    ApplyFrontFace();
}

bool GfxDeviceGLESBase::IsColorTargetWritable() const
{
    return IsColorTargetWritableGLES(static_cast<const RenderSurfaceGLES*>(GetActiveColorSurface()));
}

void GfxDeviceGLESBase::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    GLbitfield bits = 0;
    // A colour clear is dropped when the active colour target cannot be written.
    if ((clearFlags & kGfxClearColor) != 0 && IsColorTargetWritable()) {
        if (m_ColorMask != kColorWriteAll) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_ColorMask = kColorWriteAll;
            // The next blend state brings its own mask back.
            m_LastBlend = nullptr;
        }
        glClearColor(color.r, color.g, color.b, color.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearDepth) != 0) {
        // Depth writes are forced on, because the depth state's mask would also mask the clear.
        // Nulling m_LastDepth makes the next SetDepthState restore its own write flag.
        glDepthMask(GL_TRUE);
        m_DepthWrite = 1;
        m_LastDepth = nullptr;
        glClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearStencil) != 0) {
        // The stencil clear is still subject to the stencil write mask that the last stencil state
        // set.
        glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // Nothing reaches GL when no buffer qualifies, such as a colour-only clear of an unwritable
    // target.
    if (bits != 0)
        glClear(bits);
}

// ---- Render-state objects ----

const DeviceBlendState* GfxDeviceGLESBase::CreateBlendState(const GfxBlendState& state)
{
    // Equal descriptors return the same cached object, so callers can compare state pointers.
    // Raster states need no tables.
    return m_BlendStates.FindOrCreate(state, m_Tables);
}

const DeviceDepthState* GfxDeviceGLESBase::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.FindOrCreate(state, m_Tables);
}

const DeviceStencilState* GfxDeviceGLESBase::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.FindOrCreate(state, m_Tables);
}

const DeviceRasterState* GfxDeviceGLESBase::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.FindOrCreate(state);
}

void GfxDeviceGLESBase::ApplyColorMask(int mask)
{
    if (mask == m_ColorMask)
        return;
    glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
        (mask & kColorWriteA) != 0);
    m_ColorMask = mask;
}

void GfxDeviceGLESBase::ApplyBlendEnabled(bool on)
{
    const int enabled = on ? 1 : 0;
    if (enabled == m_BlendEnabled)
        return;
    SetCapability(GL_BLEND, on);
    m_BlendEnabled = enabled;
}

bool GfxDeviceGLESBase::TakeBlendFactors(const int factors[4])
{
    // True only when the four factors differ from the shadow, which is then updated; false means
    // GL already has them.
    if (std::equal(factors, factors + 4, std::begin(m_BlendFactors)))
        return false;
    std::copy(factors, factors + 4, std::begin(m_BlendFactors));
    return true;
}

void GfxDeviceGLESBase::SetDepthState(const DeviceDepthState* state)
{
    // Skips repeats of the same object. A null state is recorded but leaves GL unchanged, so a
    // later real state still differs and applies.
    if (state == m_LastDepth)
        return;
    m_LastDepth = state;
    if (state == nullptr)
        return;
    const auto* depth = static_cast<const DepthStateGLES*>(state);
    // 0 stands for "test off" in m_DepthFunc, since every GL compare enum is non-zero.
    const int function = depth->depthTest ? static_cast<int>(depth->glDepthFunc) : 0;
    if (function != m_DepthFunc) {
        if (function == 0) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glDepthFunc(depth->glDepthFunc);
            glEnable(GL_DEPTH_TEST);
        }
        m_DepthFunc = function;
    }
    const int write = depth->sourceState.depthWrite != 0 ? 1 : 0;
    if (write != m_DepthWrite) {
        glDepthMask(write != 0 ? GL_TRUE : GL_FALSE);
        m_DepthWrite = write;
    }
}

// Two-sided stencil only where the caps have it (never on ES 1.1, which has
// one stencil face: the front values).
void GfxDeviceGLESBase::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // A repeat is skipped only when both the object and the reference value match. With a null
    // state, the reference shadow stays at its old value.
    if (state == m_LastStencil && stencilRef == m_LastStencilRef)
        return;
    m_LastStencil = state;
    if (state == nullptr)
        return;
    const auto* stencil = static_cast<const StencilStateGLES*>(state);
    const GfxStencilState& desc = stencil->sourceState;
    // The enable bit and masks are reapplied whenever the object or reference changes, without
    // per-field shadow checks.
    SetCapability(GL_STENCIL_TEST, desc.stencilEnable != 0);
    if (GetGraphicsCaps().hasTwoSidedStencil) {
        glStencilFuncSeparate(GL_FRONT, stencil->glFuncFront, stencilRef, desc.readMask);
        glStencilOpSeparate(GL_FRONT, stencil->glFailFront, stencil->glZFailFront, stencil->glPassFront);
        glStencilFuncSeparate(GL_BACK, stencil->glFuncBack, stencilRef, desc.readMask);
        glStencilOpSeparate(GL_BACK, stencil->glFailBack, stencil->glZFailBack, stencil->glPassBack);
    } else {
        glStencilFunc(stencil->glFuncFront, stencilRef, desc.readMask);
        glStencilOp(stencil->glFailFront, stencil->glZFailFront, stencil->glPassFront);
    }
    // This mask also limits later stencil clears.
    glStencilMask(desc.writeMask);
    m_LastStencilRef = stencilRef;
}

void GfxDeviceGLESBase::SetRasterState(const DeviceRasterState* state)
{
    // No pointer check here: the cull mode and depth bias each have their own shadow compare.
    m_LastRaster = state;
    if (state == nullptr)
        return;
    const GfxRasterState& desc = state->sourceState;
    if (desc.cullMode != m_CullMode) {
        // Any cull mode other than front or back turns culling off.
        if (desc.cullMode == kCullFront || desc.cullMode == kCullBack) {
            glCullFace(desc.cullMode == kCullFront ? GL_FRONT : GL_BACK);
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
        m_CullMode = desc.cullMode;
    }
    const float factor = desc.slopeScaledDepthBias;
    const float units = static_cast<float>(desc.depthBias);
    // Example: factor 0 and units 0 still call glPolygonOffset but disable the offset fill.
    if (factor != m_PolygonFactor || units != m_PolygonUnits) {
        glPolygonOffset(factor, units);
        SetCapability(GL_POLYGON_OFFSET_FILL, factor != 0.0f || units != 0.0f);
        m_PolygonFactor = factor;
        m_PolygonUnits = units;
    }
}

void GfxDeviceGLESBase::ApplyFrontFace()
{
    // Example: mirrored true and inverted false give GL_CCW; equal flags give GL_CW.
    glFrontFace(m_Mirrored == m_InvertedWinding ? GL_CW : GL_CCW);
}

void GfxDeviceGLESBase::SetInvertedWinding(bool inverted)
{
    if (inverted == m_InvertedWinding)
        return;
    m_InvertedWinding = inverted;
    ApplyFrontFace();
}

void GfxDeviceGLESBase::SetMirrored(bool mirrored)
{
    if (mirrored == m_Mirrored)
        return;
    m_Mirrored = mirrored;
    ApplyFrontFace();
}

// ---- Viewport and scissor ----

void GfxDeviceGLESBase::SetViewport(int x, int y, int width, int height)
{
    m_ViewportScissor.SetViewport(x, y, width, height);
}

void GfxDeviceGLESBase::GetViewport(int outViewport[4]) const
{
    m_ViewportScissor.GetViewport(outViewport);
}

void GfxDeviceGLESBase::SetScissorRect(int x, int y, int width, int height)
{
    m_ViewportScissor.SetScissorRect(x, y, width, height);
}

void GfxDeviceGLESBase::DisableScissor()
{
    m_ViewportScissor.DisableScissor();
}

bool GfxDeviceGLESBase::IsScissorEnabled() const
{
    return m_ViewportScissor.IsScissorEnabled();
}

void GfxDeviceGLESBase::GetScissorRect(int outScissor[4]) const
{
    m_ViewportScissor.GetScissorRect(outScissor);
}

// ---- Textures ----

void GfxDeviceGLESBase::ActivateUnit(int unit)
{
    if (unit == m_ActiveUnit)
        return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    m_ActiveUnit = unit;
}

int GfxDeviceGLESBase::CreateTextureID()
{
    // fetch_add returns the previous value, so the +1 keeps IDs from ever being 0.
    return g_TextureIDCounter.fetch_add(1) + 1;
}

bool GfxDeviceGLESBase::IsTextureValid(int textureID) const
{
    // glIsTexture is true only for a name that has been bound as a texture and not deleted.
    return glIsTexture(static_cast<GLuint>(textureID)) == GL_TRUE;
}

void GfxDeviceGLESBase::ApplyTextureParams(uint32_t target, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The level is clamped to the caps' maximum: 16 with a maximum of 4 sets 4.
    if (caps.hasAnisoFilter)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(std::min(anisoLevel, caps.maxAnisoLevel)));
    // Every wrap mode other than clamp repeats.
    const GLint glWrap = wrap == kTexWrapClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, glWrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, glWrap);
    // Trilinear without mipmaps falls back to plain linear filtering for both magnification and
    // minification.
    if (!hasMipMap && filter == kTexFilterTrilinear) {
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        return;
    }
    // Point filtering gives GL_NEAREST; every higher filter code gives GL_LINEAR.
    const GLint plain = filter > kTexFilterPoint ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, plain);
    // Example: bilinear (1) with mipmaps uses GL_LINEAR_MIPMAP_NEAREST; out-of-range codes clamp
    // to 0 or 2.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMap ? kMipFilters[std::clamp(filter, 0, 2)] : plain);
}

void GfxDeviceGLESBase::UploadTextureSubData2D(
    int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height, int format)
{
    UploadTextureSubImage(textureID, data, mipLevel, x, y, width, height, format);
}

void GfxDeviceGLESBase::UploadTexture3D(int /*textureID*/, const uint8_t* /*data*/, int, int, int, int, int, bool)
{
    // Logs the error and uploads nothing; the texture stays as it was.
    VELTO_ERROR("3D textures are not supported by OpenGLES!");
}

// ---- Immediate mode ----

void GfxDeviceGLESBase::ImmediateBegin(int primitive)
{
    m_Immediate.Begin(primitive);
}

void GfxDeviceGLESBase::ImmediateVertex(float x, float y, float z)
{
    // When the vertex list has no room for another vertex, the vertices collected so far are drawn
    // with true first; ImmediateEnd passes false instead.
    if (m_Immediate.MustDrawBeforeNextVertex())
        DrawImmediate(true);
    m_Immediate.AddVertex(x, y, z);
}

void GfxDeviceGLESBase::ImmediateNormal(float x, float y, float z)
{
    m_Immediate.SetNormal(x, y, z);
}

void GfxDeviceGLESBase::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate.SetColor(r, g, b, a);
}

void GfxDeviceGLESBase::ImmediateTexCoord(int unit, float s, float t)
{
    m_Immediate.SetTexCoord(unit, s, t);
}

void GfxDeviceGLESBase::ImmediateEnd()
{
    DrawImmediate(false);
}

void GfxDeviceGLESBase::DrawImmediateElements()
{
    const ImmediateVertexList::DrawCounts counts = m_Immediate.GetDrawCounts();
    // ReadDrawTimer gives 0 while draw timing is off, so the submit time added below is 0.
    const int64_t start = ReadDrawTimer();
    switch (m_Immediate.GetPrimitive()) {
    case kPrimitiveTriangles:
        glDrawArrays(GL_TRIANGLES, 0, counts.elements);
        break;
    case kPrimitiveTriangleStrip:
        glDrawArrays(GL_TRIANGLE_STRIP, 0, counts.elements);
        break;
    case kPrimitiveQuads:
        // Quads are drawn as indexed triangles through the vertex list's own quad index array.
        glDrawElements(GL_TRIANGLES, counts.elements, GL_UNSIGNED_SHORT, m_Immediate.GetQuadIndices());
        break;
    case kPrimitiveLines:
        glDrawArrays(GL_LINES, 0, counts.elements);
        break;
    // Other primitive kinds draw nothing but are still counted in the statistics below.
    default:
        break;
    }
    AddDrawStats(counts.triangles, m_Immediate.GetCount(), ReadDrawTimer() - start, counts.primitives);
}

// ---- Read-back, buffers and frames ----

bool GfxDeviceGLESBase::CaptureScreenPixels(int x, int y, int width, int height, uint8_t* outRGBA)
{
    // Forget errors of earlier calls (GL keeps at most one per kind).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // An alignment of 1 means rows of width x 4 bytes are read without padding between them.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outRGBA);
    // True only when the read raised no GL error. Errors left over from earlier calls were drained
    // above, so they cannot cause a false failure.
    return glGetError() == GL_NO_ERROR;
}

bool GfxDeviceGLESBase::ReadbackImage(
    ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    return ReadPixelsIntoImage(image, x, y, width, height, destX, destY);
}

void GfxDeviceGLESBase::DeleteVBO(VBO* vbo)
{
    // Deleting null does nothing, which matches DeleteVBO accepting null.
    delete vbo;
}

void GfxDeviceGLESBase::PresentFrame()
{
    GetPlatformSurface().PresentFrame();
}

void GfxDeviceGLESBase::FinishRendering()
{
    // Blocks until GL has completed all submitted commands.
    glFinish();
}

} // namespace Velto
