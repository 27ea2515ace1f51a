/*
 * Implements the OpenGL ES 1.1 fixed-function graphics device: blend and alpha test, transforms,
 * lights, material, fog, texture units and combiners, VBOs, render-texture surfaces and immediate
 * drawing. Most setters compare with values cached in the device and call GL only on a change, so
 * InvalidateState must run whenever GL state may have moved behind the caches. Texture units keep
 * their texgen mode and matrix in the cache; BeforeDrawCall loads them into GL's texture matrix
 * before each draw and returns to GL_MODELVIEW. Render-texture work shares one lazily created
 * framebuffer object that survives state resets.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/GlesTextureFormats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderRuntime.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/GfxDevice/opengles/CombinersGLES.h"
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/GfxDevice/opengles/VertexArraysGLES.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Velto {

namespace {

// A factor the fixed-function blender lacks in that role.
constexpr GLenum kUnsupported = 0xFFFFFFFFu;

// Both blend tables are indexed by the same blend-mode code; a code can be valid on one side and
// kUnsupported on the other, which SetBlendState reports as an error.
const GLenum kSourceFactors[kBlendModeCount] = {GL_ZERO, GL_ONE, GL_DST_COLOR, kUnsupported, GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA, kUnsupported, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kDestinationFactors[kBlendModeCount] = {GL_ZERO, GL_ONE, kUnsupported, GL_SRC_COLOR, kUnsupported,
    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, kUnsupported, GL_ONE_MINUS_SRC_ALPHA};
// Code 0 (test off) gives GL_ALWAYS where a function is needed.
const GLenum kCompareFunctions[kFuncCount]
    = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// ES 1.1 has no wrapping stencil operations: they saturate.
const GLenum kStencilOps[kStencilOpCount] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
// Looked up through FromTable with the fog mode code; codes 0 and 1 both give GL_LINEAR.
const GLenum kFogModes[4] = {GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2};
const GlesStateTables kStateTables = {kCompareFunctions, kStencilOps, false};

int UnitCount()
{
    // The caps count clamped to 1-8: even a count of 0 drives unit 0, and more than 8 is never
    // driven.
    return std::clamp(GetGraphicsCaps().maxTexUnits, 1, 8);
}

Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

Vector4f Replicated(float value)
{
    return Vector4f(value, value, value, value);
}

// Exact comparison; caches filled with -1 by a reset differ from any colour that is not all -1, so
// the next set reaches GL.
bool SameVector(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void SetCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

// ---- Construction and state ----

GfxDeviceGLES::GfxDeviceGLES()
    : GfxDeviceGLESBase(kGfxRendererOpenGLES, true, false, kStateTables)
{
    ConsolePrintf("Creating OpenGLES1.x graphics device\n");
    // Puts GL and every cache into a known state before the device is first used.
    InvalidateState();
    ResetFrameStats(GetFrameStats());
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // The framebuffer is deleted only if it was ever made and the delete function exists.
    const GlesFramebufferFunctions& functions = GetFramebufferFunctionsGLES();
    if (m_Framebuffer != 0 && functions.deleteFramebuffers != nullptr)
        functions.deleteFramebuffers(1, &m_Framebuffer);
}

void GfxDeviceGLES::ResetTextureUnitState(int unit)
{
    // Only the cache is reset; GL state of the unit is left to the caller.
    m_Units[unit] = TextureUnitStateGLES();
}

void GfxDeviceGLES::InvalidateState()
{
    // EnableFog calls glEnable only when the mode changes, so GL fog is switched off here together
    // with a cached mode of disabled, keeping the two in step.
    ForgetFogState();
    ResetState();
    GfxFogParams& fog = FogParams();
    glFogf(GL_FOG_DENSITY, 0.0f);
    glDisable(GL_FOG);
    fog.mode = kFogDisabled;
    fog.density = 0.0f;
}

// The render-target framebuffer outlives resets: forgetting its name would
// leak one framebuffer object per destroyed surface, and deleting it here
// would unbind a render texture that is still the target.
void GfxDeviceGLES::ResetState()
{
    ResetSharedState();
    // -1 is neither 0 nor 1, and a colour of all -1 matches no cached colour, so the next lighting
    // and colour calls always reach GL.
    m_Lighting = -1;
    m_Color = Replicated(-1.0f);

    const int units = UnitCount();
    // Every cache entry is reset, but only units the caps report are activated in GL, since
    // activating a texture unit beyond the implementation's count is a GL error.
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        if (unit < units) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glDisable(GL_TEXTURE_2D);
        }
        ResetTextureUnitState(unit);
    }
    // Leaves unit 0 active in GL and in m_ActiveUnit, so ActivateUnit's cache agrees with GL.
    glActiveTexture(GL_TEXTURE0);
    m_ActiveUnit = 0;

    for (int light = 0; light < kMaxLights; ++light) {
        glDisable(GL_LIGHT0 + static_cast<GLenum>(light));
        m_Lights[light] = LightStateGLES();
    }
    glDisable(GL_LIGHTING);
    glHint(GL_FOG_HINT, GL_NICEST);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);

    // The dynamic VBO is dropped; GetDynamicVBO makes a new one on demand.
    m_DynamicVBO.reset();
    // Forgetting the combiner record makes the next SetTextureCombiners reprogram every unit.
    ClearCachedBindings();
    m_ViewportScissor.ClearRectangles();
    DisableAllVertexArraysGLES();
}

void GfxDeviceGLES::ClearCachedBindings()
{
    m_CachedCombiners = nullptr;
    m_CachedProps = nullptr;
}

// ---- Render state ----

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // Compares the state object by pointer, so an equal but different object is applied again.
    if (state == m_LastBlend && alphaRef == m_AlphaRef)
        return;
    m_LastBlend = state;
    // A null state is recorded but changes nothing in GL.
    if (state == nullptr)
        return;
    const auto* blend = static_cast<const BlendStateGLES*>(state);
    const GfxBlendState& desc = blend->sourceState;

    // Colour writes are masked off completely while the current colour target is not writable.
    ApplyColorMask(IsColorTargetWritable() ? desc.renderTargetWriteMask : 0);

    const GLenum source = FromTable(kSourceFactors, desc.srcBlend);
    const GLenum destination = FromTable(kDestinationFactors, desc.dstBlend);
    const int factors[4] = {static_cast<int>(source), static_cast<int>(destination),
        static_cast<int>(FromTable(kSourceFactors, desc.srcBlendAlpha)),
        static_cast<int>(FromTable(kDestinationFactors, desc.dstBlendAlpha))};
    bool blendOn = false;
    // An unsupported colour factor logs an error and leaves blending off rather than sending an
    // invalid enum to GL.
    if (destination == kUnsupported) {
        VELTO_ERROR("Blend mode not supported by OpenGLES! Check destination factor");
    } else if (source == kUnsupported) {
        VELTO_ERROR("Blend mode not supported by OpenGLES! Check source factor");
    } else {
        // ONE/ZERO for both colour and alpha is a plain replace, so blending is disabled instead
        // of enabled with those factors.
        blendOn = !(source == GL_ONE && destination == GL_ZERO && factors[2] == GL_ONE && factors[3] == GL_ZERO);
    }
    // Only the colour pair reaches glBlendFunc, since core ES 1.1 has no separate alpha factors;
    // the call is skipped when TakeBlendFactors returns false.
    if (blendOn && TakeBlendFactors(factors))
        glBlendFunc(source, destination);
    ApplyBlendEnabled(blendOn);

    int alphaTest = desc.alphaTest;
    // When gles11.isPowerVR is set, a greater-than test with a reference of at most 0.01 is
    // treated as no test: reference 0.0 with kFuncGreater disables GL_ALPHA_TEST.
    if (GetGraphicsCaps().gles11.isPowerVR && alphaTest == kFuncGreater && static_cast<double>(alphaRef) <= 0.01)
        alphaTest = kFuncDisabled;
    if (alphaTest != m_AlphaTest || alphaRef != m_AlphaRef) {
        if (alphaTest == kFuncDisabled) {
            glDisable(GL_ALPHA_TEST);
        } else {
            // The GL function comes from the state object, not from alphaTest, so the override
            // above can only turn the test off.
            glAlphaFunc(blend->glAlphaFunc, alphaRef);
            glEnable(GL_ALPHA_TEST);
        }
        m_AlphaTest = alphaTest;
        m_AlphaRef = alphaRef;
    }
}

void GfxDeviceGLES::SetNormalizationMode(int mode, bool mirrored)
{
    if (mode != m_NormalizationMode) {
        // GL_NORMALIZE for every mode except disabled and scale; the scale mode uses
        // GL_RESCALE_NORMAL instead, and the two are never on together.
        SetCapability(GL_NORMALIZE, mode != kNormalizationDisabled && mode != kNormalizationScale);
        SetCapability(GL_RESCALE_NORMAL, mode == kNormalizationScale);
        m_NormalizationMode = mode;
    }
    // Mirroring is passed on every call, whether or not the mode changed.
    SetMirrored(mirrored);
}

// ---- Transform ----

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    Matrix4x4f worldView;
    // GL keeps view times world in the modelview; this relies on GL_MODELVIEW being the current
    // mode, which SetViewMatrix, SetProjectionMatrix and BeforeDrawCall leave selected.
    MultiplyMatrices4x4(m_View, m_World, worldView);
    glLoadMatrixf(worldView.GetPtr());
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(matrix.GetPtr());
    // Setting the view resets the world matrix to identity, matching the modelview just loaded.
    m_World = Matrix4x4f::identity;
    m_View = matrix;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(matrix.GetPtr());
    // Returns to GL_MODELVIEW, which SetWorldMatrix relies on.
    glMatrixMode(GL_MODELVIEW);
}

Matrix4x4f GfxDeviceGLES::GetWorldViewMatrix()
{
    Matrix4x4f worldView;
    // Read back from GL rather than multiplied from the cached matrices.
    glGetFloatv(GL_MODELVIEW_MATRIX, worldView.GetPtr());
    return worldView;
}

// ---- Fixed-function state ----

void GfxDeviceGLES::SetFixedFunctionLighting(bool on, bool /*separateSpecular*/, int colorMaterial)
{
    // Lighting is cached as 0 or 1, with -1 after a reset meaning unknown.
    const int lighting = on ? 1 : 0;
    if (lighting != m_Lighting) {
        SetCapability(GL_LIGHTING, on);
        m_Lighting = lighting;
    }
    if (colorMaterial == m_ColorMaterial)
        return;
    // Any other mode is reported but still enables GL_COLOR_MATERIAL, which in ES 1.1 tracks
    // ambient and diffuse.
    if (colorMaterial != kColorMaterialDisabled && colorMaterial != kColorMaterialAmbientAndDiffuse)
        VELTO_ERROR("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
    if (colorMaterial != kColorMaterialDisabled) {
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
        // The material holds whatever vertex colour was tracked last.
        m_MaterialDiffuse = m_MaterialAmbient = Replicated(-1.0f);
    }
    m_ColorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
    const ColorRGBAf& emission, float shininess)
{
    // Each entry binds a GL material colour to its cache member by reference, so the loop updates
    // the right cache.
    const struct {
        GLenum name;
        Vector4f value;
        Vector4f& cache;
    } colors[] = {
        {GL_AMBIENT, Vector4f(ambient.r, ambient.g, ambient.b, 1.0f), m_MaterialAmbient},
        {GL_DIFFUSE, ToVector(diffuse), m_MaterialDiffuse},
        {GL_SPECULAR, Vector4f(specular.r, specular.g, specular.b, 1.0f), m_MaterialSpecular},
        {GL_EMISSION, Vector4f(emission.r, emission.g, emission.b, 1.0f), m_MaterialEmission},
    };
    for (const auto& color : colors) {
        if (SameVector(color.value, color.cache))
            continue;
        glMaterialfv(GL_FRONT_AND_BACK, color.name, &color.value.x);
        color.cache = color.value;
    }
    // Shininess arrives in 0-1 and maps onto GL's exponent range 0-128: 0.5 gives 64, and values
    // outside 0-1 are clamped first.
    const float exponent = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
    if (exponent != m_Shininess) {
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, exponent);
        m_Shininess = exponent;
    }
    // Colour tracking may overwrite these before the next call.
    if (m_ColorMaterial == kColorMaterialEmission)
        m_MaterialEmission = Replicated(-1.0f);
    else if (m_ColorMaterial == kColorMaterialDisabled || m_ColorMaterial == kColorMaterialAmbientAndDiffuse)
        m_MaterialAmbient = m_MaterialDiffuse = Replicated(-1.0f);
}

void GfxDeviceGLES::SetColor(const ColorRGBAf& color)
{
    const Vector4f value = ToVector(color);
    if (SameVector(value, m_Color))
        return;
    glColor4f(color.r, color.g, color.b, color.a);
    m_Color = value;
    // The same colour is handed to the immediate-mode vertex list as well.
    ImmediateColor(color.r, color.g, color.b, color.a);
}

// ---- Texture stages and units ----

TextureCombiners* GfxDeviceGLES::CreateTextureCombiners(
    int stageCount, const ShaderText::TextureStage* stages, const ShaderText::ShaderPropertySheet* props)
{
    // Returns null for a stage count below 0 or above the caps' unit count.
    if (stageCount < 0 || stageCount > GetGraphicsCaps().maxTexUnits)
        return nullptr;
    ShaderRuntime& shaders = GetShaderRuntime();
    for (int stage = 0; stage < stageCount; ++stage) {
        // Every stage must pass both checks: a three-argument colour function other than
        // interpolation, or an unsupported 3D or cube texture, in any one stage rejects the whole
        // pass.
        if (!IsCombinerWordSupportedGLES(shaders.GetStageCombiners(stages, stage).colorCombiner))
            return nullptr;
        const int dimension = shaders.GetStageTextureDimension(stages, stage, props);
        if ((dimension == kTexDim3D || dimension == kTexDimCUBE) && !shaders.IsTextureDimensionSupported(dimension))
            return nullptr;
    }
    // The record only points at the pass's stages; nothing is copied.
    auto* combiners = new TextureCombinersGLES;
    combiners->stageCount = stageCount;
    combiners->stages = stages;
    return combiners;
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    // Clearing the cache first keeps a later record allocated at the same address from being taken
    // for this one.
    if (combiners == m_CachedCombiners)
        ClearCachedBindings();
    delete static_cast<TextureCombinersGLES*>(combiners);
    combiners = nullptr;
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombiners* combiners, const ShaderText::ShaderPropertySheet* props)
{
    // Units are reprogrammed unless the render loop vouches for the cache and both the record and
    // the property sheet are unchanged.
    if (!(RenderLoopStateCacheValid && combiners == m_CachedCombiners && props == m_CachedProps)) {
        m_CachedCombiners = combiners;
        m_CachedProps = props;
        ShaderRuntime& shaders = GetShaderRuntime();
        const auto* record = static_cast<const TextureCombinersGLES*>(combiners);
        const int units = UnitCount();
        // Stages beyond the driven units are dropped; a null record drives no stage, so every unit
        // gets disabled below.
        const int stageCount = record != nullptr ? std::min(record->stageCount, units) : 0;
        for (int unit = 0; unit < stageCount; ++unit) {
            TextureUnitBinding binding;
            shaders.PrepareStageBinding(record->stages, unit, props, binding);
            ApplyTextureUnitBinding(unit, binding);
            // GL_TEXTURE_ENV calls apply to the active unit, so this unit is activated before the
            // constant colour and combiners are sent.
            ActivateUnit(unit);
            const TextureStageCombiners stage = shaders.GetStageCombiners(record->stages, unit);
            if (stage.hasConstantColor) {
                const Vector4f color = shaders.GetStageConstantColor(record->stages, unit, props);
                glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, &color.x);
            }
            TextureUnitStateGLES& state = m_Units[unit];
            // Passing the unit's cached words lets ApplyCombinerWords skip parts already
            // programmed.
            ApplyCombinerWords(state.colorCombiner, state.alphaCombiner, stage.colorCombiner, stage.alphaCombiner);
        }
        // Units past the pass's stages are switched off so their textures take no part in the
        // draw.
        DisableUnitsFrom(stageCount);
    }
    // Ends on unit 0 even when nothing was reprogrammed, so later calls find unit 0 active.
    ActivateUnit(0);
}

void GfxDeviceGLES::DisableUnitsFrom(int firstUnit)
{
    const int units = UnitCount();
    for (int unit = std::max(firstUnit, 0); unit < units; ++unit) {
        TextureUnitStateGLES& state = m_Units[unit];
        // Units already off cost no GL calls.
        if (!state.enabled)
            continue;
        ActivateUnit(unit);
        glDisable(GL_TEXTURE_2D);
        state.enabled = false;
        // A disabled unit contributes no texgen, so its bits leave both masks.
        m_TexGenPositionMask &= ~(1u << unit);
        m_TexGenNormalMask &= ~(1u << unit);
    }
}

// Keeps both masks in step with one unit: its bit is set only while the unit is enabled and its
// texgen reads position (object or eye linear) for the first mask or normals (sphere map) for the
// second.
void GfxDeviceGLES::UpdateTexGenMasks(int unit)
{
    const uint32_t bit = 1u << unit;
    const TextureUnitStateGLES& state = m_Units[unit];
    m_TexGenPositionMask = state.enabled && state.texGenFromPosition ? m_TexGenPositionMask | bit
                                                                      : m_TexGenPositionMask & ~bit;
    m_TexGenNormalMask = state.enabled && state.texGenFromNormal ? m_TexGenNormalMask | bit : m_TexGenNormalMask & ~bit;
}

void GfxDeviceGLES::SetTexture(int unit, int textureID, int /*dimension*/)
{
    if (!IsValidUnit(unit))
        return;
    ActivateUnit(unit);
    TextureUnitStateGLES& state = m_Units[unit];
    GfxDeviceStats& stats = GetFrameStats();
    // Binding the texture already bound on an enabled unit only counts a redundant change.
    if (state.enabled && state.textureID == textureID) {
        ++stats.redundantChanges[kStatTextureBinds];
        return;
    }
    if (!state.enabled)
        glEnable(GL_TEXTURE_2D);
    // The dimension argument is ignored; every texture is bound as GL_TEXTURE_2D.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureID));
    ++stats.stateChanges[kStatTextureBinds];
    state.enabled = true;
    state.textureID = textureID;
    UpdateTexGenMasks(unit);
}

void GfxDeviceGLES::SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    // Binds on unit 0 and leaves it there, then sets the parameters on that bound texture.
    SetTexture(0, textureID, dimension);
    ApplyTextureParams(GL_TEXTURE_2D, filter, wrap, anisoLevel, hasMipMap);
}

void GfxDeviceGLES::SetTextureBias(int unit, float bias)
{
    // The cached bias updates even when the caps lack bias support, so GL is not asked again for
    // the same value.
    if (!IsValidUnit(unit) || m_Units[unit].bias == bias)
        return;
    if (GetGraphicsCaps().hasMipLevelBias)
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    m_Units[unit].bias = bias;
}

void GfxDeviceGLES::SetTextureMatrix(int unit, int texGen, bool identity, const Matrix4x4f& matrix)
{
    if (!IsValidUnit(unit))
        return;
    TextureUnitStateGLES& state = m_Units[unit];
    state.texGen = texGen;
    state.texGenFromPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    state.texGenFromNormal = texGen == kTexGenSphereMap;
    // With the identity flag the stored matrix is identity, and LoadTextureMatrix can skip
    // reloading it.
    state.matrix = identity ? Matrix4x4f::identity : matrix;
    state.identityMatrix = identity;
    UpdateTexGenMasks(unit);
}

// ---- GPU programs ----

void GfxDeviceGLES::SetGpuPrograms(
    GpuProgram* vertexProgram, GpuProgram* fragmentProgram, const ShaderText::ShaderPropertySheet* /*props*/)
{
    // There are no programmable stages: any program is reported and otherwise ignored.
    if (vertexProgram != nullptr || fragmentProgram != nullptr)
        VELTO_ERROR("Shaders are not supported by OpenGLES!");
}

// ---- Lights and fog ----

void GfxDeviceGLES::DisableLights(int firstLight)
{
    // Bounded by both the caps and the size of the light cache.
    const int lights = std::min(GetGraphicsCaps().maxLights, kMaxLights);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int light = std::max(firstLight, 0); light < lights; ++light) {
        // Only lights the cache shows as enabled are touched.
        if (m_Lights[light].enabled == 1) {
            const GLenum name = GL_LIGHT0 + static_cast<GLenum>(light);
            glLightfv(name, GL_DIFFUSE, black);
            glDisable(name);
            m_Lights[light].enabled = 0;
        }
    }
}

void GfxDeviceGLES::SetLight(int light, const DeviceLightRecord& record)
{
    // Indices outside the cache are ignored without a message.
    if (light < 0 || light >= kMaxLights)
        return;
    LightStateGLES& state = m_Lights[light];
    const GLenum name = GL_LIGHT0 + static_cast<GLenum>(light);
    if (state.enabled != 1) {
        glEnable(name);
        state.enabled = 1;
    }
    const Vector4f& p = record.position;
    // A directional light's record holds the direction it shines towards.
    const GLfloat position[4] = {-p.x, -p.y, -p.z, 0.0f};
    // w = 1 makes GL treat the light as positioned; the w = 0 above marks a direction.
    const GLfloat point[4] = {p.x, p.y, p.z, 1.0f};
    // Type code 1 is directional; every other type is sent as positioned.
    const bool directional = record.type == 1;
    glLightfv(name, GL_POSITION, directional ? position : point);
    // A positive spot angle marks a spot light; its direction is sent only then.
    const bool spot = record.spotAngle > 0.0f;
    if (spot)
        glLightfv(name, GL_SPOT_DIRECTION, &record.spotDirection.x);
    // The light colour serves as both diffuse and specular, and each light's ambient is black, so
    // ambient comes only from the light model.
    glLightfv(name, GL_DIFFUSE, &record.color.r);
    glLightfv(name, GL_SPECULAR, &record.color.r);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glLightfv(name, GL_AMBIENT, black);
    // Attenuation is resent only when the quadratic term changes, always with a constant term of
    // 1.
    if (record.quadAtten != state.quadAtten) {
        glLightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(name, GL_QUADRATIC_ATTENUATION, record.quadAtten);
        state.quadAtten = record.quadAtten;
    }
    // GL refuses a cut-off above 90 degrees (other than 180) and a negative
    // exponent: wider spots count as 180 degrees.
    const float angle = spot ? std::min(record.spotAngle, 180.0f) : -1.0f;
    // -1 stands for no spot, so a light that stops being a spot gets its cut-off set back to 180.
    if (angle != state.spotAngle) {
        if (angle < 0.0f) {
            glLightf(name, GL_SPOT_CUTOFF, 180.0f);
        } else {
            // GL takes the half angle, and the exponent shrinks as the spot widens: 60 degrees
            // gives cut-off 30 and exponent 18 - 6 = 12; 180 gives cut-off 90 and exponent 0.
            glLightf(name, GL_SPOT_CUTOFF, angle * 0.5f);
            glLightf(name, GL_SPOT_EXPONENT, 18.0f - 0.1f * angle);
        }
        state.spotAngle = angle;
    }
}

void GfxDeviceGLES::SetAmbient(const ColorRGBAf& color)
{
    const Vector4f value = ToVector(color);
    if (SameVector(value, m_LightModelAmbient))
        return;
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &value.x);
    m_LightModelAmbient = value;
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    GfxFogParams& cached = FogParams();
    // GL fog is enabled only on a mode change; DisableFog and InvalidateState leave the cached
    // mode disabled, so turning fog back on always passes here.
    if (fog.mode != cached.mode) {
        // glFogx receives the GL mode enum directly as its fixed-point argument.
        glFogx(GL_FOG_MODE, static_cast<GLfixed>(FromTable(kFogModes, fog.mode)));
        glEnable(GL_FOG);
        cached.mode = fog.mode;
    }
    if (fog.start != cached.start) {
        glFogf(GL_FOG_START, fog.start);
        cached.start = fog.start;
    }
    if (fog.end != cached.end) {
        glFogf(GL_FOG_END, fog.end);
        cached.end = fog.end;
    }
    if (fog.density != cached.density) {
        glFogf(GL_FOG_DENSITY, fog.density);
        cached.density = fog.density;
    }
    const Vector4f color = ToVector(fog.color);
    // The colour is compared as a vector so one differing component is enough to resend all four.
    if (!SameVector(color, ToVector(cached.color))) {
        glFogfv(GL_FOG_COLOR, &color.x);
        cached.color = fog.color;
    }
}

void GfxDeviceGLES::DisableFog()
{
    GfxFogParams& cached = FogParams();
    // Fog already off: no GL calls.
    if (cached.mode == kFogDisabled)
        return;
    glFogf(GL_FOG_DENSITY, 0.0f);
    glDisable(GL_FOG);
    cached.mode = kFogDisabled;
    cached.density = 0.0f;
}

// ---- Vertex buffers ----

VBO* GfxDeviceGLES::CreateVBO()
{
    // The caller owns the new VBO; the base constructor has already added it to the global VBO
    // list.
    return new GLESVBO();
}

DynamicVBO* GfxDeviceGLES::GetDynamicVBO()
{
    // Made on first use, and again after ResetState has dropped it.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<DynamicGLESVBO>();
    return m_DynamicVBO.get();
}

// ---- Render-texture surfaces ----

uint32_t GfxDeviceGLES::GetRenderTargetFramebuffer()
{
    const GlesFramebufferFunctions& functions = GetFramebufferFunctionsGLES();
    // Made once, only when the caps allow render to texture and the extension function exists;
    // otherwise it stays 0, and ResetState keeps it either way.
    if (m_Framebuffer == 0 && GetGraphicsCaps().hasRenderToTexture && functions.genFramebuffers != nullptr)
        functions.genFramebuffers(1, &m_Framebuffer);
    return m_Framebuffer;
}

RenderSurface* GfxDeviceGLES::CreateColorSurface(int textureID, int width, int height, int format, bool powerOfTwo,
    bool cube, bool mipMap, int32_t& outBytes)
{
    // Makes sure the shared framebuffer exists before the surface code needs it.
    GetRenderTargetFramebuffer();
    RenderSurface* surface = CreateColorSurfaceGLES(textureID, width, height, powerOfTwo, cube, mipMap, format, outBytes);
    // Frame statistics track render-texture memory; DestroySurface subtracts the byte count the
    // caller hands back.
    GetFrameStats().renderTextureBytes += outBytes;
    return surface;
}

RenderSurface* GfxDeviceGLES::CreateDepthSurface(
    int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes)
{
    GetRenderTargetFramebuffer();
    RenderSurface* surface = CreateDepthSurfaceGLES(textureID, width, height, depthFormat, powerOfTwo, outBytes);
    GetFrameStats().renderTextureBytes += outBytes;
    return surface;
}

void GfxDeviceGLES::DestroySurface(RenderSurface*& surface, int32_t bytes)
{
    if (surface == nullptr)
        return;
    DestroySurfaceGLES(surface);
    GetFrameStats().renderTextureBytes -= bytes;
    // Every cache and GL state is reset after the surface goes.
    InvalidateState();
}

bool GfxDeviceGLES::SetRenderTargets(RenderSurface* color, RenderSurface* depth, int cubeFace, int /*mode*/)
{
    const bool changed = SetRenderTargetsGLES(color, depth, cubeFace, GetRenderTargetFramebuffer());
    // Forgetting the blend state makes the next SetBlendState reapply the colour mask, which
    // depends on whether the new colour target is writable.
    if (changed)
        m_LastBlend = nullptr;
    return changed;
}

RenderSurface* GfxDeviceGLES::GetActiveColorSurface() const
{
    return GetActiveColorSurfaceGLES();
}

RenderSurface* GfxDeviceGLES::GetActiveDepthSurface() const
{
    return GetActiveDepthSurfaceGLES();
}

// ---- Textures ----

void GfxDeviceGLES::UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height,
    int format, int mipCount, bool newTexture, int mipSkip, int /*lightmapFormat*/)
{
    // The lightmap format is not used by this device.
    UploadTexture2DGLES(textureID, dimension, data, width, height, format, mipCount, newTexture, mipSkip);
}

void GfxDeviceGLES::UploadTextureCube(
    int /*textureID*/, const uint8_t* /*data*/, int, int, int, int, bool)
{
    VELTO_ERROR("Cube textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::DeleteTexture(int textureID)
{
    const GLuint name = static_cast<GLuint>(textureID);
    // Units holding the deleted name are reset, so a later texture given the same name is bound
    // again rather than counted as redundant.
    glDeleteTextures(1, &name);
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        if (m_Units[unit].textureID == textureID) {
            ResetTextureUnitState(unit);
            UpdateTexGenMasks(unit);
        }
    }
}

// ---- Immediate mode ----

void GfxDeviceGLES::ImmediateTexCoordAll(float s, float t)
{
    m_Immediate.SetTexCoordAll(s, t);
}

// Draws the collected vertices from client arrays and empties the list (see
// ImmediateVertexList for what a strip keeps).
void GfxDeviceGLES::DrawImmediate(bool keepStripTail)
{
    if (m_Immediate.IsEmpty())
        return;
    // Arrays left enabled by earlier draws are switched off so none reads stale pointers.
    DisableAllVertexArraysGLES();
    // With no array buffer bound, the pointers below address client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // All attributes interleave in ImmediateVertex, so its size is the stride of every array.
    const GLsizei stride = sizeof(Velto::ImmediateVertex);
    const Velto::ImmediateVertex* first = m_Immediate.GetVertices();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, first->position);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, first->normal);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, first->color);
    const int units = UnitCount();
    // Each driven unit reads its own coordinate set from the vertex.
    for (int unit = 0; unit < units; ++unit) {
        SelectClientTextureUnitGLES(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, first->texCoords[unit]);
    }
    // Loads the texture matrices of enabled units before the draw.
    BeforeDrawCall();
    DrawImmediateElements();
    // Arrays pointing into the immediate list are switched off before FinishDraw reuses it.
    DisableAllVertexArraysGLES();
    m_Immediate.FinishDraw(keepStripTail);
}

// ---- Read-back ----

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height)
{
    GetRenderTargetFramebuffer();
    GrabIntoRenderTextureGLES(color, depth, x, y, width, height);
}

// ---- Draw set-up ----

bool GfxDeviceGLES::LoadTextureMatrix(int unit)
{
    // Returns true when it switched GL to GL_TEXTURE, which BeforeDrawCall must undo.
    TextureUnitStateGLES& state = m_Units[unit];
    switch (state.texGen) {
    case kTexGenNone:
    case kTexGenObject:
        // identityLoaded saves reloading identity on every draw; only the no-texgen and object
        // modes can skip.
        if (state.identityMatrix && state.identityLoaded)
            return false;
        glMatrixMode(GL_TEXTURE);
        if (state.identityMatrix)
            glLoadIdentity();
        else
            glLoadMatrixf(state.matrix.GetPtr());
        state.identityLoaded = state.identityMatrix;
        return true;
    case kTexGenSphereMap: {
        state.identityLoaded = false;
        Matrix4x4f worldView;
        MultiplyMatrices4x4(m_View, m_World, worldView);
        // Translation is dropped so only the rotation and scale of the world-view remain.
        worldView[12] = worldView[13] = worldView[14] = 0.0f;
        // The first column's length measures the world-view scale; 0.5 / length with the 0.5
        // offset maps a unit normal's -1 to 1 onto 0 to 1: a uniform scale of 2 gives 0.25, and 2
        // * 0.25 + 0.5 = 1.
        const float length = std::sqrt(worldView[0] * worldView[0] + worldView[1] * worldView[1] + worldView[2] * worldView[2]);
        const float scale = length > 0.0f ? 0.5f / length : 0.0f;
        Matrix4x4f bias = Matrix4x4f::identity;
        bias.Get(0, 0) = scale;
        bias.Get(1, 1) = scale;
        // z is dropped; only x and y become texture coordinates.
        bias.Get(2, 2) = 0.0f;
        bias.Get(0, 3) = 0.5f;
        bias.Get(1, 3) = 0.5f;
        Matrix4x4f sphere;
        MultiplyMatrices4x4(bias, worldView, sphere);
        Matrix4x4f result;
        // The unit's own matrix applies after the sphere transform.
        MultiplyMatrices4x4(state.matrix, sphere, result);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(result.GetPtr());
        return true;
    }
    case kTexGenEyeLinear: {
        state.identityLoaded = false;
        Matrix4x4f worldView;
        MultiplyMatrices4x4(m_View, m_World, worldView);
        Matrix4x4f result;
        // Eye-linear texgen uses the unit's matrix times the world-view.
        MultiplyMatrices4x4(state.matrix, worldView, result);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(result.GetPtr());
        return true;
    }
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
        state.identityLoaded = false;
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        // Cube texgen loads identity and logs an error, but still reports the mode switch so
        // GL_MODELVIEW is restored.
        VELTO_ERROR("TexGen cube modes are not supported by OpenGLES!");
        return true;
    default:
        // An unknown texgen loads nothing and leaves the matrix mode alone.
        return false;
    }
}

void GfxDeviceGLES::BeforeDrawCall()
{
    const int units = UnitCount();
    bool selected = false;
    for (int unit = 0; unit < units; ++unit) {
        if (!m_Units[unit].enabled)
            continue;
        ActivateUnit(unit);
        // The call comes before the || so every enabled unit loads its matrix even after one has
        // returned true.
        selected = LoadTextureMatrix(unit) || selected;
    }
    // Only a loaded texture matrix left another matrix mode selected.
    if (selected)
        glMatrixMode(GL_MODELVIEW);
}

bool GfxDeviceGLES::UnitHasMode2Or3(int unit) const
{
    // Texgen from positions (object or eye linear) on a valid, enabled unit.
    return IsValidUnit(unit) && m_Units[unit].enabled
        && (m_Units[unit].texGen == kTexGenObject || m_Units[unit].texGen == kTexGenEyeLinear);
}

bool GfxDeviceGLES::UnitTexGenUsesNormal(int unit) const
{
    return IsValidUnit(unit) && m_Units[unit].enabled && m_Units[unit].texGen == kTexGenSphereMap;
}

void GfxDeviceGLES::RestoreAfterExternalRendering()
{
    // VBOs first, then the other graphics resources, then every cache, since the lost context left
    // GL state unknown.
    RecreateAllVBOs();
    RecreateGraphicsResources(kRecreateAllGraphicsResources);
    InvalidateState();
}

int GfxDeviceGLES::GetDefaultRenderTextureFormat() const
{
    const int format = GetCurrentTargetFormatGLES();
    // Falls back to format 0 when the current target's format is not supported for render
    // textures.
    return IsRenderTextureFormatSupported(format) ? format : 0;
}

// ---- Creation ----

std::unique_ptr<GfxDevice> CreateGfxDeviceGLES(const GlesFramebufferFunctions& framebufferFunctions)
{
    // Framebuffer functions and caps are set before the constructor runs, since its state reset
    // reads the caps' unit count.
    SetFramebufferFunctionsGLES(framebufferFunctions);
    InitCapsGLES(GetGraphicsCaps());
    return std::make_unique<GfxDeviceGLES>();
}

} // namespace Velto
