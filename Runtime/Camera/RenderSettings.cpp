/*
 * Serialises a level's fog, ambient, skybox, halo, flare and cookie settings and pushes them into
 * global render state: ActivateAfterLoad publishes the attenuation and halo textures and the fog
 * values, and SetupAmbient sets the device ambient when called. Every device write is skipped
 * while no graphics device exists, except the global fog mode, which ApplyFog always updates. The
 * file also draws a skybox material for a camera, saving and restoring the device matrices around
 * it, and sets the shadow keywords for a draw without shadows.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "External/shadertext/Library/pass.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velto {

namespace {

// Passed for the fog, ambient and skybox fields only; the halo, flare and texture fields are
// transferred without meta flags.
constexpr TransferMetaFlags kMetaFlagHidden = static_cast<TransferMetaFlags>(0x0800);

// The global fog mode every pass with global fog reads (0: no fog).
int g_GlobalFogMode = 0;

// The engine's procedural textures are made once the device exists: the
// player post-initialises its classes after creating the device; a run
// without a device (tools, most tests) makes them when it opens one.
void RenderSettingsPostInit()
{
    if (IsGfxDeviceCreated())
        CreateBuiltinTextures();
}

Vector4f AllLanes(float value)
{
    return Vector4f(value, value, value, value);
}

} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(RenderSettings, ClassKind::Concrete, &RenderSettingsPostInit, nullptr)
VELTO_IMPLEMENT_TRANSFER(RenderSettings)

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kMetaFlagHidden);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kMetaFlagHidden);
    transfer.Transfer(m_FogMode, "m_FogMode", kMetaFlagHidden);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kMetaFlagHidden);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kMetaFlagHidden);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kMetaFlagHidden);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kMetaFlagHidden);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kMetaFlagHidden);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

// ---- Object life ----

void RenderSettings::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // The attenuation texture is published on every activation, before fog and halo, whatever the
    // load mode.
    SetGlobalShaderTexture(FastPropertyName::LookupOrRegister("_LightTextureB0").index, GetBuiltinAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    if (IsGfxDeviceCreated())
        GetGfxDevice().DisableLights(0);
    // Lights refresh their halos and flares only when bit 0 of loadMode is clear.
    if ((loadMode & 1) == 0)
        UpdateLightsHalosAndFlares();
}

void RenderSettings::UpdateLightsHalosAndFlares()
{
    std::vector<Object*> lights;
    FindObjectsOfClass(ClassIDs::Light, &lights, false);
    for (Object* const object : lights) {
        // The static_cast relies on FindObjectsOfClass with ClassIDs::Light returning only lights.
        Light* const light = static_cast<Light*>(object);
        light->UpdateHalo();
        light->UpdateFlare();
    }
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Only these two are clamped: a density of 1.5 becomes 1 and -0.2 becomes 0, while the flare
    // strength is left as set.
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
}

// ---- What reaches the device ----

void RenderSettings::SetupAmbient() const
{
    if (!IsGfxDeviceCreated())
        return;
    const ColorRGBAf& a = m_AmbientLight;
    // Alpha is halved too: the default (0.2, 0.2, 0.2, 1) reaches the device as (0.1, 0.1, 0.1,
    // 0.5).
    GetGfxDevice().SetAmbient(ColorRGBAf(a.r * 0.5f, a.g * 0.5f, a.b * 0.5f, a.a * 0.5f));
}

void RenderSettings::ApplyFog() const
{
    // Written before the device check so GetGlobalFogMode is current even without a device; m_Fog
    // false with mode 3 stores 0.
    g_GlobalFogMode = m_Fog ? m_FogMode : 0;
    if (!IsGfxDeviceCreated())
        return;
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    // Each scalar fills all four lanes, so a density of 0.01 is sent as (0.01, 0.01, 0.01, 0.01).
    params.SetVectorParam(kShaderVecFogStart, AllLanes(m_LinearFogStart));
    params.SetVectorParam(kShaderVecFogEnd, AllLanes(m_LinearFogEnd));
    params.SetVectorParam(kShaderVecFogDensity, AllLanes(m_FogDensity));
    params.SetVectorParam(kShaderVecFogColor, Vector4f(m_FogColor.r, m_FogColor.g, m_FogColor.b, m_FogColor.a));
}

void RenderSettings::ApplyHaloTexture() const
{
    // Converting the PPtr yields null when the texture no longer resolves, which also selects the
    // built-in texture.
    Texture2D* halo = m_HaloTexture;
    SetGlobalShaderTexture(FastPropertyName::LookupOrRegister("_HaloFalloff").index,
                           halo != nullptr ? halo : GetBuiltinAlpha64Texture());
}

float RenderSettings::CalculateFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // Squared density times squared distance: density 0.01 at distance 100 gives 1 - exp(-1),
    // about 0.632; a density of 0 gives 0 at any distance.
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    if (Texture2D* cookie = m_SpotCookie)
        return cookie;
    // Looked up once; the instance ID survives the resource being unloaded.
    static PPtr<Texture2D> s_BuiltinCookie;
    // Instance ID 0 means no built-in cookie was stored yet; if the lookup returns null the ID
    // stays 0 and the next call searches again.
    if (s_BuiltinCookie.GetInstanceID() == 0) {
        Texture2D* builtin = GetCameraEnvironment().FindBuiltinTexture("Soft.psd");
        s_BuiltinCookie = builtin;
        return builtin;
    }
    return s_BuiltinCookie;
}

int RenderSettings::GetGlobalFogMode()
{
    return g_GlobalFogMode;
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial;
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    m_SkyboxMaterial = material;
}

void RenderSettings::SetHaloTexture(Texture2D* texture)
{
    m_HaloTexture = texture;
}

void RenderSettings::SetSpotCookie(Texture2D* texture)
{
    m_SpotCookie = texture;
}

RenderSettings* GetRenderSettings()
{
    return DynamicObjectCast<RenderSettings>(GetManagerByIndex(kRenderSettingsSlot));
}

// ---- Skybox ----

const float kSkyboxFaceTable[6][4][5] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
};

namespace {

// The camera-facing quad of a one-pass sky (x, y, z, u, v).
const float kSkyboxFacingQuad[4][5] = {
    {1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}};

// Position plus the first texture coordinate: five floats per vertex, matching the x, y, z, u, v
// rows the quads are copied from.
constexpr uint32_t kSkyboxChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);

// Applies one pass of the material's first subshader and draws four vertices
// as one quad through the device's dynamic buffer.
void DrawSkyboxQuad(Material& material, Shader* shader, int pass, const float (&quad)[4][5])
{
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    // When no dynamic buffer exists or the reservation fails, nothing is drawn.
    if (vbo == nullptr || !vbo->ReserveChunk(kSkyboxChannels, 4, 0, kDynamicPrimitiveQuads, &vertices, nullptr))
        return;
    // Four rows of five floats, 80 bytes, go into the chunk unchanged, and the chunk is released
    // with its four vertices before the pass is set.
    std::memcpy(vertices, quad, sizeof(quad));
    vbo->ReleaseChunk(4, 0);
    // When SetPassWithShader returns null the quad is not drawn.
    if (const ChannelAssigns* channels = material.SetPassWithShader(pass, shader, 0))
        vbo->DrawChunk(*channels, 2);
}

// The camera's projection with a hundredth of its near plane (identity for
// an orthographic camera), pushed to an infinite far plane.
Matrix4x4f SkyboxProjection(const Camera& camera)
{
    const float nearPlane = camera.GetNear() * 0.01f;
    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        camera.GetProjectionMatrixWithNear(nearPlane, projection);
    // Rewrites the depth terms into an infinite-far form around a near plane a hundredth of the
    // camera's: near 0.3 gives 0.003 and a (2,3) entry of about -0.006.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = nearPlane * -1.999999f;
    return projection;
}

} // namespace

void RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    // Ten times the far distance: far 1000 scales the unit vertices to 10000.
    const float size = camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.SetScale(Vector3f(size, size, size));
    Shader* shader = material->GetShader();
    // Six passes in the first subshader select the per-face path; a null shader or any other pass
    // count takes the single-quad path.
    if (shader != nullptr && shader->GetPassCount(0) == 6) {
        const Vector3f position = camera.GetWorldPosition();
        // The camera's position goes into the matrix's translation, so the scaled cube stays
        // centred on the camera while the current view matrix is kept.
        world[12] = position.x;
        world[13] = position.y;
        world[14] = position.z;
        device.SetWorldMatrix(world);
        device.SetProjectionMatrix(SkyboxProjection(camera));
        for (int face = 0; face < 6; ++face)
            DrawSkyboxQuad(*material, shader, face, kSkyboxFaceTable[face]);
    } else {
        device.SetProjectionMatrix(SkyboxProjection(camera));
        // Setting the view resets the world matrix, so the world comes after.
        Matrix4x4f identity;
        // With an identity view the quad is placed directly in camera space, scaled by the world
        // matrix.
        device.SetViewMatrix(identity.SetIdentity());
        device.SetWorldMatrix(world);
        DrawSkyboxQuad(*material, shader, 0, kSkyboxFacingQuad);
    }
    RestoreDeviceMatrices(saved);
}

void SetNoShadowsKeywords()
{
    // Every forward draw calls this twice: the keyword bits are looked up once.
    static const uint32_t kOffBit = 1u << GetShaderKeyword("SHADOWS_OFF");
    static const uint32_t kOtherBits = [] {
        uint32_t bits = 0;
        for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
                 "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"})
            bits |= 1u << GetShaderKeyword(name);
        return bits;
    }();
    // Sets the SHADOWS_OFF bit, clears the six other shadow bits and leaves every other keyword as
    // it was; if SHADOWS_OFF had index 2, its bit would be 4.
    g_ShaderKeywords = (g_ShaderKeywords | kOffBit) & ~kOtherBits;
}

} // namespace Velto
