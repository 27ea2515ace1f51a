/*
 * Implements the OpenGL ES 2.0 graphics device, which has no fixed-function pipeline. Setters for
 * transforms, lights, material, fog, texture stages and blending only record values in the
 * device's state shadow and the built-in shader parameter table. BeforeDrawCall then turns them
 * into GL work: it refreshes the world-view product, uploads material, fog and alpha-test values,
 * and applies either the bound GLSL program or a generated fixed-function program looked up by a
 * state key. Last, it uploads whichever built-in matrices that program's bindings ask for.
 * InvalidateState returns the shadow to unknown, so the next calls reach GL again.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderRuntime.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Velto {

// ---- GL tables ----

namespace {

// Indexed by the engine's blend-mode enum, so the order must match it entry for entry.
const GLenum kBlendFactors[kBlendModeCount] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
    GL_ONE_MINUS_SRC_ALPHA};
const GLenum kCompareFunctions[kFuncCount]
    = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOps[kStencilOpCount]
    = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// Bundles the compare and stencil tables for the shared GLES base, which reads them through
// FromTable lookups.
const GlesStateTables kStateTables = {kCompareFunctions, kStencilOps, true};

// Only 2D and cube textures map to a GL target; other dimensions give 0, and callers then skip the
// bind or the parameter update.
GLenum TextureTarget(int dimension)
{
    switch (dimension) {
    case kTexDim2D:
        return GL_TEXTURE_2D;
    case kTexDimCUBE:
        return GL_TEXTURE_CUBE_MAP;
    default:
        return 0;
    }
}

Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

Vector4f Replicated(float value)
{
    return Vector4f(value, value, value, value);
}

Matrix4x4f Transposed(const Matrix4x4f& m)
{
    Matrix4x4f t;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            t.Get(row, column) = m.Get(column, row);
    }
    return t;
}

// Zeroes elements 12 to 14 and keeps the other thirteen, so the rotation/scale part is reused
// without the offset.
Matrix4x4f WithoutTranslation(const Matrix4x4f& m)
{
    Matrix4x4f result = m;
    result[12] = result[13] = result[14] = 0.0f;
    return result;
}

// Length of elements 0 to 2, used as the scale of the matrix's first axis; SphereMap and cube
// texgen divide by it only when it is positive.
float FirstColumnLength(const Matrix4x4f& m)
{
    return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
}

// Multiplies only the upper-left 3x3 block, leaving the last row and column untouched.
void ScaleUpperLeft(Matrix4x4f& m, float scale)
{
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) *= scale;
    }
}

// Bindings declared with three rows get elements 0,1,2,4,5,6,8,9,10 packed as a 3x3 matrix; any
// other row count uploads all sixteen floats.
void UploadMatrix(const BuiltinMatrixParamBinding& binding, const Matrix4x4f& m)
{
    if (binding.rows == 3) {
        const float upperLeft[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        glUniformMatrix3fv(binding.location, 1, GL_FALSE, upperLeft);
    } else {
        glUniformMatrix4fv(binding.location, 1, GL_FALSE, m.GetPtr());
    }
}

} // namespace

// A pass's texture stages as CreateTextureCombiners took them (the pass owns
// the stages and outlives this record).
struct TextureCombinersGLES20 : TextureCombiners {
    int stageCount;
    const ShaderText::TextureStage* stages;
};

// Default-constructs the unit and then marks its texture as -1, so SetTexture never treats the
// next bind on this unit as redundant.
void TextureUnitStateGLES20::Invalidate()
{
    *this = TextureUnitStateGLES20();
    textureID = -1;
}

// ---- Construction and state ----

GfxDeviceGLES20::GfxDeviceGLES20()
    : GfxDeviceGLESBase(kGfxRendererOpenGLES20, true, false, kStateTables)
{
    ConsolePrintf("Creating OpenGLES2.0 graphics device\n");
    // Starts with every shadow value unknown, so the first draw pushes its full state to GL.
    InvalidateState();
    ResetFrameStats(GetFrameStats());
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    // The framebuffer exists only if a surface was created on a device with render-to-texture
    // support.
    if (m_Framebuffer != 0)
        glDeleteFramebuffers(1, &m_Framebuffer);
}

void GfxDeviceGLES20::InvalidateState()
{
    ForgetFogState();
    ResetSharedState();
    m_Lighting = m_SeparateSpecular = false;
    // A constant colour of -1 in each component serves as "unknown" until SetColor stores a real
    // one.
    m_ConstantColor = Replicated(-1.0f);
    for (TextureUnitStateGLES20& unit : m_Units)
        unit.Invalidate();
    m_UnitsInUse = 0;
    m_ActiveUnit = -1;
    m_LightCount = 0;
    // Every light type defaults to 1, which SetLight treats as a directional light.
    std::fill(std::begin(m_LightTypes), std::end(m_LightTypes), 1);
    m_WorldView = Matrix4x4f::identity;
    // Bit 1 marks the world matrix dirty, bit 2 the view and bit 4 the projection; 7 marks all
    // three.
    m_MatrixDirty = 7;
    // Dropping the dynamic stream makes GetDynamicVBO create a new one on its next call.
    m_DynamicVBO.reset();
    SetVertexStreamHasColors(true);
    m_LastBlendAlphaRef = -1.0f;
    m_Program = nullptr;
    m_Props = nullptr;
    ForgetBoundVertexArrayGLES20();
    DisableAllVertexAttributesGLES20();
    InvalidateCurrentProgramGLES20();

    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    // Resets every material parameter from emission through shininess to all ones until
    // UploadMaterialAndFog writes real values for a lit draw.
    for (int index = kShaderVecFrontMaterialEmission; index <= kShaderVecFrontMaterialShininess; ++index)
        values.SetVectorParam(index, Replicated(1.0f));
    values.SetVectorParam(kShaderVecAlphaTestReference, Vector4f {});
    values.SetVectorParam(kShaderVecGlesFogColor, Vector4f {});
    values.SetVectorParam(kShaderVecGlesFogParams, Vector4f {});
    values.SetVectorParam(kShaderVecFFColor, Replicated(1.0f));
    for (int unit = 0; unit < kMaxUnits; ++unit)
        values.SetVectorParam(kShaderVecTextureEnvColor0 + unit, Vector4f {});
}

// ---- Render state ----

void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The cache compares the state by pointer, so an identical description held in a different
    // object is still applied again.
    if (state == m_LastBlend && alphaRef == m_LastBlendAlphaRef)
        return;
    m_LastBlend = state;
    m_LastBlendAlphaRef = alphaRef;
    // A null state is remembered, so a repeated null returns early, but it changes no GL state.
    if (state == nullptr)
        return;
    const GfxBlendState& desc = state->sourceState;
    const int factors[4] = {static_cast<int>(FromTable(kBlendFactors, desc.srcBlend)),
        static_cast<int>(FromTable(kBlendFactors, desc.dstBlend)),
        static_cast<int>(FromTable(kBlendFactors, desc.srcBlendAlpha)),
        static_cast<int>(FromTable(kBlendFactors, desc.dstBlendAlpha))};
    // Blending counts as off only for ONE/ZERO on both colour and alpha; any other combination
    // turns it on.
    const bool blendOff = factors[0] == GL_ONE && factors[1] == GL_ZERO && factors[2] == GL_ONE && factors[3] == GL_ZERO;

    int mask = desc.renderTargetWriteMask;
    // An unwritable colour target forces the mask to 0. On caps flagged for broken partial colour
    // masks with MSAA, a partial mask is widened to all channels while blending is on and the
    // framebuffer needs a resolve.
    if (!IsColorTargetWritable())
        mask = 0;
    else if (GetGraphicsCaps().buggyPartialColorMaskWithMSAA && mask != 0 && mask != kColorWriteAll && !blendOff
        && NeedsMSAAResolveGLES20(m_Framebuffer))
        mask = kColorWriteAll;
    ApplyColorMask(mask);

    // glBlendFuncSeparate is called only when blending is on and TakeBlendFactors accepts the four
    // factors; blend enable is set in both cases.
    if (!blendOff && TakeBlendFactors(factors))
        glBlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
    ApplyBlendEnabled(!blendOff);

    int alphaTest = desc.alphaTest;
    // On PowerVR, a Greater test with a reference of 0.01 or below is dropped. For example,
    // alphaRef 0.005 disables the test, while 0.02 keeps it.
    if (GetGraphicsCaps().isPowerVR && alphaTest == kFuncGreater && alphaRef <= 0.01f)
        alphaTest = kFuncDisabled;
    // The test and reference are only stored here; the next draw puts them into the fixed-function
    // key and the alpha-test reference parameter.
    m_AlphaTest = alphaTest;
    m_AlphaRef = alphaRef;
}

void GfxDeviceGLES20::SetNormalizationMode(int mode, bool mirrored)
{
    m_NormalizationMode = mode;
    SetMirrored(mirrored);
}

// ---- Transform ----

void GfxDeviceGLES20::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    m_MatrixDirty |= 1u;
}

void GfxDeviceGLES20::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_MatrixDirty |= 2u;
    // Setting the view resets the world matrix to identity, so callers must set the world matrix
    // after the view and not before.
    SetWorldMatrix(Matrix4x4f::identity);
}

void GfxDeviceGLES20::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_MatrixDirty |= 4u;
}

Matrix4x4f GfxDeviceGLES20::GetWorldViewMatrix()
{
    // The product is recomputed only when the world or view bit is set; projection changes do not
    // affect it.
    if ((m_MatrixDirty & 3u) != 0) {
        // The product is m_View times m_World, so world-space geometry is carried into view space.
        MultiplyMatrices4x4(m_View, m_World, m_WorldView);
        m_MatrixDirty &= ~3u;
    }
    return m_WorldView;
}

// ---- Fixed-function state ----

void GfxDeviceGLES20::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_Lighting = on;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterial = colorMaterial;
}

void GfxDeviceGLES20::SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
    const ColorRGBAf& emission, float shininess)
{
    m_MaterialAmbient = Vector4f(ambient.r, ambient.g, ambient.b, 1.0f);
    m_MaterialDiffuse = ToVector(diffuse);
    m_MaterialSpecular = Vector4f(specular.r, specular.g, specular.b, 1.0f);
    m_MaterialEmission = Vector4f(emission.r, emission.g, emission.b, 1.0f);
    // Shininess is clamped to 0..1 and scaled to 0..128. For example, 0.5 gives 64, and 2.0 clamps
    // to 1 and gives 128.
    m_Shininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceGLES20::SetColor(const ColorRGBAf& color)
{
    m_ConstantColor = ToVector(color);
    ImmediateColor(color.r, color.g, color.b, color.a);
}

// ---- Texture stages and units ----

TextureCombiners* GfxDeviceGLES20::CreateTextureCombiners(
    int stageCount, const ShaderText::TextureStage* stages, const ShaderText::ShaderPropertySheet* props)
{
    // Refused when the stage count plus three reaches the attribute limit. With 8 vertex
    // attributes, 4 stages pass (4+3=7) and 5 return null.
    if (stageCount + 3 >= GetGraphicsCaps().maxVertexAttribs)
        return nullptr;
    // The record keeps the caller's stage pointer, not a copy, so the stages must outlive it.
    auto* combiners = new TextureCombinersGLES20;
    combiners->stageCount = stageCount;
    combiners->stages = stages;
    return combiners;
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    delete static_cast<TextureCombinersGLES20*>(combiners);
    combiners = nullptr;
}

void GfxDeviceGLES20::SetTextureCombiners(TextureCombiners* combiners, const ShaderText::ShaderPropertySheet* props)
{
    const auto* record = static_cast<const TextureCombinersGLES20*>(combiners);
    const int unitCount = std::min(GetGraphicsCaps().maxTexUnits, kMaxUnits);
    // Stages beyond the device's usable units (the smaller of the caps count and kMaxUnits) are
    // ignored; a null record leaves no units in use.
    const int stageCount = record != nullptr ? std::min(record->stageCount, unitCount) : 0;
    m_UnitsInUse = stageCount;
    ShaderRuntime& shaders = GetShaderRuntime();
    for (int stage = 0; stage < stageCount; ++stage) {
        TextureUnitBinding binding;
        shaders.PrepareStageBinding(record->stages, stage, props, binding);
        ApplyTextureUnitBinding(stage, binding);
        TextureUnitStateGLES20& unit = m_Units[stage];
        unit.envColor = shaders.GetStageConstantColor(record->stages, stage, props);
        const TextureStageCombiners combiners = shaders.GetStageCombiners(record->stages, stage);
        unit.colorCombiner = combiners.colorCombiner;
        unit.alphaCombiner = combiners.alphaCombiner;
    }
    // Units past the last stage lose their texgen bits, so later texgen queries do not report
    // stale units.
    for (int unit = stageCount; unit < unitCount; ++unit) {
        m_TexGenPositionMask &= ~(1u << unit);
        m_TexGenNormalMask &= ~(1u << unit);
    }
    // Clearing the program makes the next BeforeDrawCall generate a fixed-function program from
    // these stages.
    m_Program = nullptr;
    ActivateUnit(0);
}

void GfxDeviceGLES20::UpdateTexGenMasks(int unit)
{
    const uint32_t bit = 1u << unit;
    // Sets or clears this unit's bit in each mask from the flags SetUnitTexGen just computed.
    m_TexGenPositionMask = m_Units[unit].texGenFromPosition ? m_TexGenPositionMask | bit : m_TexGenPositionMask & ~bit;
    m_TexGenNormalMask = m_Units[unit].texGenFromNormal ? m_TexGenNormalMask | bit : m_TexGenNormalMask & ~bit;
}

void GfxDeviceGLES20::SetUnitTexGen(int unit, int texGen)
{
    TextureUnitStateGLES20& state = m_Units[unit];
    state.texGen = texGen;
    // Object and eye-linear texgen read vertex positions; sphere map and both cube modes read
    // normals.
    state.texGenFromPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    state.texGenFromNormal
        = texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
    UpdateTexGenMasks(unit);
}

void GfxDeviceGLES20::SetTexture(int unit, int textureID, int dimension)
{
    if (!IsValidUnit(unit))
        return;
    ActivateUnit(unit);
    TextureUnitStateGLES20& state = m_Units[unit];
    GfxDeviceStats& stats = GetFrameStats();
    // A rebind counts as redundant only for a unit already in use; a unit at or beyond
    // m_UnitsInUse is rebound even with the same id.
    if (unit < m_UnitsInUse && state.textureID == textureID) {
        ++stats.redundantChanges[kStatTextureBinds];
        return;
    }
    const GLenum target = TextureTarget(dimension);
    // For a dimension without a GL target nothing is bound, but the shadow, the statistics and the
    // units-in-use count are still updated.
    if (target != 0)
        glBindTexture(target, static_cast<GLuint>(textureID));
    ++stats.stateChanges[kStatTextureBinds];
    m_UnitsInUse = std::max(m_UnitsInUse, unit + 1);
    state.textureID = textureID;
    state.dimension = dimension;
    // A unit whose texgen is unknown gets kTexGenNone, so the texgen masks and the texture matrix
    // have a defined mode.
    SetUnitTexGen(unit, state.texGen == kTexGenUnknown ? kTexGenNone : state.texGen);
}

void GfxDeviceGLES20::SetTextureParams(
    int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    const GLenum target = TextureTarget(dimension);
    if (target == 0)
        return;
    // Binds through unit 0, which changes the unit-0 binding recorded in the shadow.
    SetTexture(0, textureID, dimension);
    ApplyTextureParams(target, filter, wrap, anisoLevel, hasMipMap);
}

void GfxDeviceGLES20::SetTextureBias(int unit, float bias)
{
    if (IsValidUnit(unit) && m_Units[unit].bias != bias)
        m_Units[unit].bias = bias;
}

void GfxDeviceGLES20::SetTextureMatrix(int unit, int texGen, bool identity, const Matrix4x4f& matrix)
{
    if (!IsValidUnit(unit))
        return;
    TextureUnitStateGLES20& state = m_Units[unit];
    // With identity set, the passed matrix is ignored and the identity is stored.
    state.matrix = identity ? Matrix4x4f::identity : matrix;
    state.identityMatrix = identity;
    SetUnitTexGen(unit, texGen);
}

// ---- GPU programs ----

void GfxDeviceGLES20::SetGpuPrograms(
    GpuProgram* vertexProgram, GpuProgram* fragmentProgram, const ShaderText::ShaderPropertySheet* props)
{
    GpuProgram* program = vertexProgram != nullptr ? vertexProgram : fragmentProgram;
    // The vertex program is preferred over the fragment program. A program of any type other than
    // GLES20 is dropped, and draws then fall back to the generated fixed-function program.
    m_Program = program != nullptr && program->GetType() == kGpuProgramGLES20 ? program : nullptr;
    m_Props = props;
}

void GfxDeviceGLES20::GpuProgramDeleted(const GpuProgram* program)
{
    // The program is gone before the next draw could apply it.
    if (program == m_Program)
        m_Program = nullptr;
}

// ---- Lights and fog ----

void GfxDeviceGLES20::DisableLights(int firstLight)
{
    // The count is capped by both caps.maxLights and kMaxLights and never goes below 0. For
    // example, firstLight 6 with maxLights 4 gives 4.
    m_LightCount = std::clamp(std::min(firstLight, GetGraphicsCaps().maxLights), 0, kMaxLights);
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    // Lights from the new count up to slot 3 get zero colour and position (0,0,1,0), so generated
    // shaders see them as contributing nothing.
    for (int light = m_LightCount; light < 4; ++light) {
        values.SetVectorParam(kShaderVecLightColor0 + light, Vector4f {});
        values.SetVectorParam(kShaderVecLightPosition0 + light, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    }
}

void GfxDeviceGLES20::SetLight(int light, const DeviceLightRecord& record)
{
    // Only slots 0 to 3 are written; other indices are ignored.
    if (light < 0 || light > 3)
        return;
    m_LightTypes[light] = record.type;
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecLightColor0 + light, ToVector(record.color));
    const Vector3f position(record.position.x, record.position.y, record.position.z);
    // A type-1 light stores its negated view-space direction with w = 0. Other types store their
    // view-space position with w = 1. Both use the current m_View, so the view must be set before
    // the lights.
    if (record.type == 1) {
        const Vector3f direction = m_View.MultiplyVector3(position);
        values.SetVectorParam(kShaderVecLightPosition0 + light, Vector4f(-direction.x, -direction.y, -direction.z, 0.0f));
    } else {
        const Vector3f eye = m_View.MultiplyPoint3(position);
        values.SetVectorParam(kShaderVecLightPosition0 + light, Vector4f(eye.x, eye.y, eye.z, 1.0f));
    }
    if (record.spotAngle > 0.0f) {
        const Vector3f spot = m_View.MultiplyVector3(
            Vector3f(record.spotDirection.x, record.spotDirection.y, record.spotDirection.z));
        values.SetVectorParam(kShaderVecLightSpotDirection0 + light, Vector4f(-spot.x, -spot.y, -spot.z, 0.0f));
        // Stores cos(angle/2) and the inverse of cos(angle/4) minus cos(angle/2). For 60 degrees,
        // that is 0.866 and about 1/0.0999 ≈ 10.0; a zero difference stores 1.
        const float radians = record.spotAngle * (3.14159265358979f / 180.0f);
        const float cosHalf = std::cos(radians * 0.5f);
        const float difference = std::cos(radians * 0.25f) - cosHalf;
        values.SetVectorParam(kShaderVecLightAtten0 + light,
            Vector4f(cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f, record.quadAtten, 0.0f));
    } else {
        values.SetVectorParam(kShaderVecLightSpotDirection0 + light, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        // Non-spot lights get -1 as the cosine, so no direction falls outside their cone.
        values.SetVectorParam(kShaderVecLightAtten0 + light, Vector4f(-1.0f, 1.0f, record.quadAtten, 0.0f));
    }
}

void GfxDeviceGLES20::SetAmbient(const ColorRGBAf& color)
{
    m_LightModelAmbient = ToVector(color);
    GetBuiltinParamValues().SetVectorParam(kShaderVecLightModelAmbient, m_LightModelAmbient);
}

void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog)
{
    FogParams() = fog;
}

void GfxDeviceGLES20::DisableFog()
{
    if (FogParams().mode != kFogDisabled) {
        FogParams().mode = kFogDisabled;
        // Density is zeroed along with the mode; a call while fog is already off changes nothing.
        FogParams().density = 0.0f;
    }
}

// ---- Vertex buffers ----

VBO* GfxDeviceGLES20::CreateVBO()
{
    return new GLES2VBO();
}

DynamicVBO* GfxDeviceGLES20::GetDynamicVBO()
{
    // Created lazily, so the first use after InvalidateState builds a new stream.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<DynamicGLES2VBO>();
    return m_DynamicVBO.get();
}

// ---- Render-texture surfaces ----

RenderSurface* GfxDeviceGLES20::CreateColorSurface(int textureID, int width, int height, int format, bool powerOfTwo,
    bool cube, bool mipMap, int32_t& outBytes)
{
    // The single framebuffer object is created lazily on the first surface request, and only when
    // render-to-texture is supported.
    if (m_Framebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
        glGenFramebuffers(1, &m_Framebuffer);
    outBytes = 0;
    RenderSurface* surface
        = CreateColorSurfaceGLES20(textureID, width, height, powerOfTwo, cube, mipMap, format, outBytes);
    // Frame statistics track render-texture memory: the size is added here and removed with the
    // same byte count in DestroySurface.
    GetFrameStats().renderTextureBytes += outBytes;
    return surface;
}

RenderSurface* GfxDeviceGLES20::CreateDepthSurface(
    int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes)
{
    if (m_Framebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
        glGenFramebuffers(1, &m_Framebuffer);
    outBytes = 0;
    RenderSurface* surface = CreateDepthSurfaceGLES20(textureID, width, height, depthFormat, powerOfTwo, outBytes);
    GetFrameStats().renderTextureBytes += outBytes;
    return surface;
}

void GfxDeviceGLES20::DestroySurface(RenderSurface*& surface, int32_t bytes)
{
    if (surface == nullptr)
        return;
    DestroySurfaceGLES20(surface);
    GetFrameStats().renderTextureBytes -= bytes;
    // Destroying a surface invalidates the whole shadow, so every state is pushed to GL again
    // afterwards.
    InvalidateState();
}

bool GfxDeviceGLES20::SetRenderTargets(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode)
{
    const bool changed = SetRenderTargetsGLES20(color, depth, cubeFace, m_Framebuffer);
    // A target change forgets the last blend state, because its colour mask depends on the
    // target's writability and MSAA resolve.
    if (changed)
        m_LastBlend = nullptr;
    return changed;
}

RenderSurface* GfxDeviceGLES20::GetActiveColorSurface() const
{
    return GetActiveColorSurfaceGLES20();
}

RenderSurface* GfxDeviceGLES20::GetActiveDepthSurface() const
{
    return GetActiveDepthSurfaceGLES20();
}

// ---- Textures ----

void GfxDeviceGLES20::UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height,
    int format, int mipCount, bool newTexture, int mipSkip, int lightmapFormat)
{
    UploadTexture2DGLES20(textureID, dimension, data, width, height, format, mipCount, newTexture, mipSkip);
}

void GfxDeviceGLES20::UploadTextureCube(
    int textureID, const uint8_t* data, int faceDataSize, int size, int format, int mipCount, bool reupload)
{
    UploadTextureCubeGLES20(textureID, data, faceDataSize, size, format, mipCount);
}

void GfxDeviceGLES20::DeleteTexture(int textureID)
{
    const GLuint name = static_cast<GLuint>(textureID);
    glDeleteTextures(1, &name);
    // Any unit still holding the deleted id is reset to unknown, so a later texture that reuses
    // the name is bound again.
    const int units = std::min(GetGraphicsCaps().maxTexUnits, kMaxUnits);
    for (int unit = 0; unit < units; ++unit) {
        if (m_Units[unit].textureID == textureID)
            m_Units[unit].Invalidate();
    }
}

// ---- Immediate mode ----

void GfxDeviceGLES20::ImmediateTexCoordAll(float s, float t)
{
    m_Immediate.SetTexCoordAll(s, t, GetGraphicsCaps().maxTexCoords);
}

// Draws the collected vertices and empties the list (see ImmediateVertexList
// for what a strip keeps).
void GfxDeviceGLES20::DrawImmediate(bool keepStripTail)
{
    if (m_Immediate.IsEmpty())
        return;
    // Client-memory pointers need vertex-array object 0 and no bound buffers, so those are reset
    // before the attributes are pointed.
    BindDefaultVertexArrayGLES20();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    DisableAllVertexAttributesGLES20();
    const GLsizei stride = sizeof(Velto::ImmediateVertex);
    const Velto::ImmediateVertex* first = m_Immediate.GetVertices();
    glEnableVertexAttribArray(kAttribVertex);
    glVertexAttribPointer(kAttribVertex, 3, GL_FLOAT, GL_FALSE, stride, first->position);
    glEnableVertexAttribArray(kAttribNormal);
    glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stride, first->normal);
    glEnableVertexAttribArray(kAttribColor);
    glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, first->color);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int units = std::min(caps.maxTexUnits, kMaxUnits);
    // Texture coordinates go to consecutive attributes after kAttribTexCoord0 and stop at the
    // first one past the caps' attribute limit.
    for (int unit = 0; unit < units; ++unit) {
        const int attribute = kAttribTexCoord0 + unit;
        if (attribute >= caps.maxVertexAttribs)
            break;
        glEnableVertexAttribArray(static_cast<GLuint>(attribute));
        glVertexAttribPointer(static_cast<GLuint>(attribute), 2, GL_FLOAT, GL_FALSE, stride, first->texCoords[unit]);
    }
    // The immediate vertices always carry colours.
    SetVertexStreamHasColors(true);
    // The program is chosen after the colour flag is set, because the fixed-function key reads it.
    BeforeDrawCall();
    DrawImmediateElements();
    // Attributes are disabled again so later draws that use buffers do not keep these client
    // pointers.
    DisableAllVertexAttributesGLES20();
    m_Immediate.FinishDraw(keepStripTail);
}

// ---- Read-back ----

void GfxDeviceGLES20::GrabIntoRenderTexture(
    RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height)
{
    GrabIntoRenderTextureGLES20(color, depth, x, y, width, height, m_Framebuffer);
}

// ---- Draw set-up ----

void GfxDeviceGLES20::UploadMaterialAndFog()
{
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    // Material values are uploaded only for lit draws; unlit draws keep whatever the table already
    // holds.
    if (m_Lighting) {
        values.SetVectorParam(kShaderVecFrontMaterialEmission, m_MaterialEmission);
        values.SetVectorParam(kShaderVecFrontMaterialAmbient, m_MaterialAmbient);
        values.SetVectorParam(kShaderVecFrontMaterialDiffuse, m_MaterialDiffuse);
        values.SetVectorParam(kShaderVecFrontMaterialSpecular, m_MaterialSpecular);
        values.SetVectorParam(kShaderVecFrontMaterialShininess, Replicated(m_Shininess));
    }
    const GfxFogParams& fog = GetFogParams();
    if (fog.mode >= kFogLinear) {
        values.SetVectorParam(kShaderVecGlesFogColor, ToVector(fog.color));
        const float range = fog.end - fog.start;
        // Linear fog needs a range larger than 0.0001 in magnitude. For start 10 and end 30, the
        // last two components are -0.05 and 1.5, so depth 20 gives 0.5. Other modes, or a zero
        // range, store 0 in both.
        const bool linear = fog.mode == kFogLinear && std::fabs(range) > 0.0001f;
        values.SetVectorParam(kShaderVecGlesFogParams, Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f,
            linear ? -1.0f / range : 0.0f, linear ? fog.end / range : 0.0f));
    }
    // The alpha-test reference is uploaded on every draw, whether or not a test is enabled.
    values.SetVectorParam(kShaderVecAlphaTestReference, Replicated(m_AlphaRef));
}

const BuiltinMatrixParamBinding* GfxDeviceGLES20::ApplyFixedFunctionProgramForDraw(
    const ShaderText::ShaderPropertySheet* props)
{
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecFFColor, m_ConstantColor);
    for (int unit = 0; unit < m_UnitsInUse; ++unit)
        values.SetVectorParam(kShaderVecTextureEnvColor0 + unit, m_Units[unit].envColor);

    FixedFunctionSourceGLES20 source;
    for (int unit = 0; unit < m_UnitsInUse; ++unit) {
        const TextureUnitStateGLES20& state = m_Units[unit];
        source.units[unit] = {state.dimension, state.colorCombiner, state.alphaCombiner, state.texGen};
    }
    source.unitsInUse = m_UnitsInUse;
    source.lightingEnabled = m_Lighting;
    source.separateSpecular = m_SeparateSpecular;
    // A negative colour-material value means the colour-material option is off for the key.
    source.colorMaterial = m_ColorMaterial < 0 ? kColorMaterialDisabled : m_ColorMaterial;
    source.lightCount = m_LightCount;
    std::copy(std::begin(m_LightTypes), std::end(m_LightTypes), std::begin(source.lightTypes));
    source.vertexStreamHasColors = GetVertexStreamHasColors();
    source.alphaTest = m_AlphaTest;
    // The key is reset to its default before each build, so fields the builder leaves untouched do
    // not keep values from the previous draw.
    m_LastKey = FixedFunctionStateGLES20();
    BuildFixedFunctionState(source, GetFogParams(), m_LastKey);

    // The generated program is looked up by key, so draws with identical fixed-function state
    // share one program.
    const FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(m_LastKey);
    ApplyFixedFunctionProgram(*program, props);
    return program->GetParams().GetBuiltinMatrixBindings();
}

Matrix4x4f GfxDeviceGLES20::TextureMatrixForUnit(int unit) const
{
    // Units past those in use get the identity matrix.
    if (unit >= m_UnitsInUse)
        return Matrix4x4f::identity;
    const TextureUnitStateGLES20& state = m_Units[unit];
    const Matrix4x4f& matrix = state.identityMatrix ? Matrix4x4f::identity : state.matrix;
    Matrix4x4f result;
    switch (state.texGen) {
    case kTexGenNone:
    case kTexGenObject:
        // For no texgen or object texgen, the unit's own matrix is used as is.
        return matrix;
    case kTexGenEyeLinear:
        MultiplyMatrices4x4(matrix, m_WorldView, result);
        return result;
    case kTexGenSphereMap: {
        const float length = FirstColumnLength(m_WorldView);
        // The scale is 0.5 divided by the length of the world-view's first axis. For example, a
        // length of 2 gives 0.25, with 0.5 added in the last column; a zero length gives scale 0.
        const float scale = length > 0.0f ? 0.5f / length : 0.0f;
        Matrix4x4f sphere = Matrix4x4f::identity;
        sphere.Get(0, 0) = scale;
        sphere.Get(1, 1) = scale;
        sphere.Get(2, 2) = 0.0f;
        sphere.Get(0, 3) = 0.5f;
        sphere.Get(1, 3) = 0.5f;
        Matrix4x4f sphereRotation;
        MultiplyMatrices4x4(sphere, WithoutTranslation(m_WorldView), sphereRotation);
        MultiplyMatrices4x4(matrix, sphereRotation, result);
        return result;
    }
    case kTexGenCubeReflect:
    case kTexGenCubeNormal: {
        result = WithoutTranslation(m_WorldView);
        const float length = FirstColumnLength(m_World);
        // Dividing by the world matrix's first-axis length removes uniform object scale from the
        // rotation used for cube lookups; a zero length leaves it unchanged.
        ScaleUpperLeft(result, length > 0.0f ? 1.0f / length : 1.0f);
        return result;
    }
    default:
        VELTO_ERROR("Unknown TexGen mode %d", state.texGen);
        return Matrix4x4f::identity;
    }
}

void GfxDeviceGLES20::UploadBuiltinMatrices(const BuiltinMatrixParamBinding* bindings)
{
    SetBuiltinMatrixBindings(1, bindings);
    // The w component of kShaderVecScale is applied only in kNormalizationScale mode, and only to
    // the world-to-object and normal matrices.
    const float scale = GetBuiltinParamValues().GetVectorParam(kShaderVecScale).w;
    const bool rescale = m_NormalizationMode == kNormalizationScale;
    auto upload = [&](int param, const Matrix4x4f& m) {
        if (bindings[param].location >= 0)
            UploadMatrix(bindings[param], m);
    };
    auto wanted = [&](int param) { return bindings[param].location >= 0; };

    // Each matrix is computed only when the program has a location for it, so unused inverses and
    // transposes cost nothing.
    if (wanted(kShaderMatParamMVP)) {
        Matrix4x4f mvp;
        MultiplyMatrices4x4(m_Projection, m_WorldView, mvp);
        upload(kShaderMatParamMVP, mvp);
    }
    upload(kShaderMatParamModelView, m_WorldView);
    upload(kShaderMatParamProjection, m_Projection);
    if (wanted(kShaderMatParamTransposeModelView))
        upload(kShaderMatParamTransposeModelView, Transposed(m_WorldView));
    if (wanted(kShaderMatParamInvTransModelView)) {
        Matrix4x4f inverse;
        // The inverse transpose is built with the affine inverse, so the world-view must be affine
        // for this result to hold.
        InvertMatrix4x4Affine(m_WorldView, inverse);
        upload(kShaderMatParamInvTransModelView, Transposed(inverse));
    }
    upload(kShaderMatParamObject2World, m_World);
    if (wanted(kShaderMatParamWorld2Object)) {
        Matrix4x4f world = m_World;
        if (rescale)
            ScaleUpperLeft(world, scale);
        Matrix4x4f inverse;
        InvertMatrix4x4Affine(world, inverse);
        upload(kShaderMatParamWorld2Object, inverse);
    }
    if (wanted(kShaderMatParamNormalMatrix)) {
        Matrix4x4f normalMatrix = m_WorldView;
        if (rescale)
            ScaleUpperLeft(normalMatrix, scale);
        upload(kShaderMatParamNormalMatrix, normalMatrix);
    }
    // Every unit up to kMaxUnits is checked, and units not in use upload the identity matrix.
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        if (wanted(kShaderMatParamTexture0 + unit))
            upload(kShaderMatParamTexture0 + unit, TextureMatrixForUnit(unit));
    }
}

void GfxDeviceGLES20::BeforeDrawCall()
{
    // Refreshes m_WorldView first, because the texture-matrix and matrix-upload steps below read
    // the member directly.
    GetWorldViewMatrix();
    UploadMaterialAndFog();
    const ShaderText::ShaderPropertySheet* props = m_Props;
    const BuiltinMatrixParamBinding* bindings = nullptr;
    if (m_Program != nullptr) {
        auto& program = static_cast<GlslGpuProgramGLES20&>(*m_Program);
        // A bound GLSL program supplies the matrix bindings of the variant it applied; otherwise
        // the generated fixed-function program supplies them.
        const int variant = ApplyGlslProgramGLES20(program, props);
        bindings = program.GetVariantParams(variant).GetBuiltinMatrixBindings();
    } else {
        bindings = ApplyFixedFunctionProgramForDraw(props);
    }
    UploadBuiltinMatrices(bindings);
}

bool GfxDeviceGLES20::UnitHasMode2Or3(int unit) const
{
    // Always false while a GLSL program is bound, for units not in use, and for invalid units.
    if (unit >= m_UnitsInUse || m_Program != nullptr || !IsValidUnit(unit))
        return false;
    return m_Units[unit].texGen == kTexGenObject || m_Units[unit].texGen == kTexGenEyeLinear;
}

bool GfxDeviceGLES20::UnitTexGenUsesNormal(int unit) const
{
    if (unit >= m_UnitsInUse || m_Program != nullptr || !IsValidUnit(unit))
        return false;
    const int texGen = m_Units[unit].texGen;
    return texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
}

bool GfxDeviceGLES20::QueryDeviceFlag88() const
{
    // Reports true only when some unit has position texgen and draws use the generated
    // fixed-function program.
    return m_TexGenPositionMask != 0 && m_Program == nullptr;
}

bool GfxDeviceGLES20::QueryDeviceFlag89() const
{
    return m_TexGenNormalMask != 0 && m_Program == nullptr;
}

void GfxDeviceGLES20::RestoreAfterExternalRendering()
{
    // Recreates GL objects first, then drops the generated programs so they are rebuilt, and
    // finally returns the shadow to unknown.
    RecreateAllVBOs();
    RecreateGraphicsResources(kRecreateAllGraphicsResources);
    DeleteFixedFunctionPrograms();
    InvalidateState();
}

int GfxDeviceGLES20::GetDefaultRenderTextureFormat() const
{
    const int format = GetCurrentTargetFormatGLES20();
    // Returns 0 when the current target's format is not a supported render-texture format.
    return IsRenderTextureFormatSupported(format) ? format : 0;
}

// ---- Creation ----

std::unique_ptr<GfxDevice> CreateGfxDeviceGLES20()
{
    // The caps are filled from the current context before the device is built, because the
    // constructor and later calls read them.
    InitCapsGLES20(GetGraphicsCaps());
    return std::make_unique<GfxDeviceGLES20>();
}

} // namespace Velto
