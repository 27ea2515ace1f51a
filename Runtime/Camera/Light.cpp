/*
 * Implements the Light component: serialization, clamping of loaded values, and the derived state
 * the render loops read. Each property setter stores its value, marks the cached device light
 * record stale, recomputes the light texture, keyword and spot cotangent, and, where relevant,
 * asks the light list to re-evaluate the main light. Registration adds the light to the light list
 * and to the halo and flare managers, remembering their handles; unregistration removes whichever
 * handles are set. At draw time the loops call SetupDeviceLight, GetMatrix, SetLightKeyword and
 * SetShaderGlobals, which use only this cached state.
 */
#include "Runtime/Camera/Light.h"

#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightList.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Light, ClassKind::Concrete, &Light::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(Light)

namespace {

constexpr const char* kLightSource = "Runtime/Camera/Light";
constexpr TransferMetaFlags kMetaFlagHidden = static_cast<TransferMetaFlags>(0x0800);
// Below this a range counts as zero for the attenuation: 25 / r^2 stays finite.
constexpr float kMinAttenuationRange = 1e-4f;
// Bits 0 to 4, one per LightKeyword value, so SetLightKeyword clears exactly the five light
// keywords.
constexpr uint32_t kLightKeywordMask = 0x1Fu;   // SPOT .. POINT_COOKIE
// Layers 1 and 2 never hide a light's flare.
constexpr int kFlareIgnoreLayers = 6;

// Keyword index of each light texture choice.
enum LightKeyword : int32_t {
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
};

// Looked up on each use: the name registry starts again with the shader system.
FastPropertyName LightTexturePropertyID()
{
    return FastPropertyName::LookupOrRegister("_LightTexture0");
}

InstanceID InstanceIDOf(const Object* object)
{
    // A null object gives ID 0, which SetShaderGlobals treats as "no light texture".
    return object != nullptr ? object->GetInstanceID() : 0;
}

} // namespace

// ---- Attenuation ----

float QuadraticAttenuationForRange(float range)
{
    // Non-finite and too-small ranges both fall back to the floor: range 10 gives 25 / 100 = 0.25,
    // while range 0, a negative range or infinity gives 25 / 1e-8 = 2.5e9.
    const float r = std::isfinite(range) ? std::max(range, kMinAttenuationRange) : kMinAttenuationRange;
    return 25.0f / (r * r);
}

template<class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    // Fields are read and written in this sequence, so the order defines the serialized layout.
    transfer.Transfer(m_Type, "m_Type", kMetaFlagHidden);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}

// ---- Component life ----

Light::Light(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Light::~Light() = default;

void Light::InitializeClass()
{
    RegisterMessageHandler<&Light::OnTransformChanged>(kOnTransformChanged);
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", kMetaFlagHidden);
    transfer.Transfer(m_Color, "m_Color", kMetaFlagHidden);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kMetaFlagHidden);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kMetaFlagHidden);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kMetaFlagHidden);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    // Aligns the stream after the two bools, before the flare reference that follows.
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

void Light::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_RenderMode = kLightRenderModeAuto;
    // All 32 layer bits set: the light affects every layer.
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = kLightmappingAuto;
    // The cotangent follows the restored 30 degree angle, and the device record will be rebuilt on
    // the next SetupDeviceLight.
    UpdateSpotCotangent();
    InvalidateDeviceLight();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (const Texture* cookie = m_Cookie.Get()) {
        const bool cube = IsDerivedFromClassID(cookie->GetClassID(), ClassIDs::Cubemap);
        // A point light needs a cube cookie, while spot and directional lights need a non-cube
        // one; a mismatch silently drops the cookie, for example a cubemap on a directional light.
        if (m_Type == kLightPoint ? !cube : cube) {
            m_Cookie = PPtr<Texture>();
        } else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight()) {
            LogFormatted(kLogModeError, GetInstanceID(), kLightSource, __LINE__, "%s",
                         "Spotlight cookies must be square (width and height must be equal)");
            m_Cookie = PPtr<Texture>();
        }
    }
    // NaN compares false everywhere: max/min keep the bound.
    m_Range = std::max(m_Range, 0.0f);
    // Keeps the spot angle within 1 to 179 degrees, so the half angle stays between 0.5 and 89.5
    // degrees and its sine never reaches zero in UpdateSpotCotangent.
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    // Shadow bias is limited to 0 to 10, softness to 1 to 8, and softness fade to 0.1 to 5.
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Only when bit 0 of loadMode is clear and the light is registered does it refresh its pose,
    // list entry and main-light standing from the loaded values.
    if ((loadMode & 1) == 0 && IsAddedToManager()) {
        CacheTransform();
        GetLightList().UpdateEntry(*this, m_ListHandle);
        GetLightList().UpdateMainLight(*this);
    }
    // These run in every case, so even an unregistered light has a current record flag and derived
    // state after loading.
    InvalidateDeviceLight();
    UpdateDerivedState();
}

// The mask is ignored: any transform change refreshes the cached pose.
void Light::OnTransformChanged(int32_t)
{
    if (IsAddedToManager()) {
        CacheTransform();
        GetLightList().UpdateEntry(*this, m_ListHandle);
        // UpdateDerivedState also moves the halo and flare to the new position.
        UpdateDerivedState();
    }
    // The device record holds the world position or direction, so it is stale even when the light
    // is not registered.
    InvalidateDeviceLight();
}

void Light::RegisterWithManagers()
{
    // The pose is cached before the light enters the list, so the list never sees a stale pose.
    CacheTransform();
    m_ListHandle = GetLightList().Add(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::UnregisterFromManagers()
{
    // Each handle is reset to its sentinel, so a second call finds nothing to remove.
    if (m_ListHandle != -1) {
        GetLightList().Remove(m_ListHandle);
        m_ListHandle = -1;
    }
    if (m_HaloHandle != 0) {
        // Without a halo manager the handle is dropped anyway.
        if (HaloManager* const halos = GetHaloManager())
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1) {
        GetFlareManager().RemoveFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// ---- Halo and flare ----

bool Light::IsActiveAndEnabled() const
{
    const GameObject* const gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActive();
}

void Light::UpdateHalo()
{
    HaloManager* const halos = GetHaloManager();
    if (!m_DrawHalo || !IsActiveAndEnabled()) {
        if (m_HaloHandle != 0 && halos != nullptr)
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
        return;
    }
    if (halos == nullptr)
        return;   // retried on the next update
    if (m_HaloHandle == 0)
        m_HaloHandle = halos->AddHalo();
    // A handle of 0 means the manager gave no entry; nothing is updated then, and the next call
    // tries again.
    if (m_HaloHandle == 0)
        return;
    const RenderSettings* const settings = GetRenderSettings();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
    // For example, with strength 0.5, intensity 1 and white opaque colour, k is 0.5, giving (0.5,
    // 0.5, 0.5, 0.5); alpha is scaled by k too. The halo size is strength x range, so 0.5 x 10 =
    // 5.
    const float k = strength * m_Intensity * m_Color.a;
    const ColorRGBA32 color =
        ConvertColorToColor32(ColorRGBAf(m_Color.r * k, m_Color.g * k, m_Color.b * k, m_Color.a * k));
    // IsActiveAndEnabled has already confirmed the game object exists; its layer becomes a one-bit
    // mask.
    halos->UpdateHalo(m_HaloHandle, m_WorldPosition, color, strength * m_Range, 1 << GetGameObjectPtr()->GetLayer());
}

void Light::UpdateFlare()
{
    // An ID that does not resolve (including 0) gives null, which removes any flare entry.
    Flare* const flare = FindFlare(m_Flare.m_InstanceID);
    FlareManager& flares = GetFlareManager();
    if (flare == nullptr || !IsActiveAndEnabled()) {
        if (m_FlareHandle != -1)
            flares.RemoveFlare(m_FlareHandle);
        m_FlareHandle = -1;
        return;
    }
    // Directional flares are placed by direction, all others by position.
    const bool directional = m_Type == kLightDirectional;
    if (m_FlareHandle == -1)
        m_FlareHandle = flares.AddFlare();
    const RenderSettings* const settings = GetRenderSettings();
    // The colour is scaled by intensity only; the flare strength is passed separately and defaults
    // to 1 without render settings.
    const ColorRGBAf color(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
        m_Color.a * m_Intensity);
    flares.UpdateFlare(m_FlareHandle, flare, directional ? m_WorldDirection : m_WorldPosition, directional,
        settings != nullptr ? settings->GetFlareStrength() : 1.0f, color, 1 << GetGameObjectPtr()->GetLayer(),
        kFlareIgnoreLayers);
}

void Light::SetDrawHalo(bool drawHalo)
{
    m_DrawHalo = drawHalo;
    UpdateHalo();
}

void Light::SetFlare(Flare* flare)
{
    m_Flare.m_InstanceID = flare != nullptr ? flare->GetInstanceID() : 0;
    UpdateFlare();
}

void Light::CacheTransform()
{
    // With no game object or transform, the previously cached pose stays unchanged.
    Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->ComputeWorldPositionAndRotation(position, rotation);
    // World-to-light is the inverse of position and rotation only, so transform scale does not
    // affect it.
    m_WorldToLight.SetTRInverse(position, rotation);
    m_WorldPosition = position;
    m_WorldDirection = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
}

// ---- Properties ----

void Light::SetType(int type)
{
    m_Type = type;
    InvalidateDeviceLight();
    UpdateDerivedState();
    UpdateMainLightCandidate();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    InvalidateDeviceLight();
    UpdateDerivedState();
    UpdateMainLightCandidate();
}

void Light::SetIntensity(float intensity)
{
    // NaN keeps the lower bound, like every other out-of-range value below it.
    m_Intensity = intensity > 0.0f ? std::min(intensity, 8.0f) : 0.0f;
    InvalidateDeviceLight();
    UpdateDerivedState();
    UpdateMainLightCandidate();
}

void Light::SetRange(float range)
{
    m_Range = range > 0.0f ? range : 0.0f;
    InvalidateDeviceLight();
    UpdateDerivedState();
    // Range changes the light's reach, so the list entry is refreshed; the main-light choice is
    // not re-evaluated here.
    if (IsAddedToManager())
        GetLightList().UpdateEntry(*this, m_ListHandle);
}

void Light::SetShadowType(int type)
{
    m_Shadows.m_Type = type;
    // The shadow type changes the light's weight in the rankings, so the main light is
    // re-evaluated; the device record does not use it.
    UpdateMainLightCandidate();
}

void Light::SetCookie(PPtr<Texture> cookie)
{
    m_Cookie = cookie;
    InvalidateDeviceLight();
    UpdateDerivedState();
}

void Light::SetRenderMode(int mode)
{
    m_RenderMode = mode;
    UpdateMainLightCandidate();
}

void Light::SetCullingMask(uint32_t mask)
{
    // Only the mask is stored; no cached state depends on it.
    m_CullingMask.m_Bits = mask;
}

void Light::SetLightmapping(int mode, bool actuallyLightmapped)
{
    m_Lightmapping = mode;
    m_ActuallyLightmapped = actuallyLightmapped;
    UpdateMainLightCandidate();
}

void Light::UpdateMainLightCandidate()
{
    if (IsAddedToManager() && m_ListHandle != -1)
        GetLightList().UpdateMainLight(*this);
}

// ---- What the light selection asks ----

bool Light::HasEffect() const
{
    switch (m_Type) {
    case kLightSpot:
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    case kLightPoint:
        return m_Range >= 1e-8f;
    case kLightDirectional:
        return true;
    default:
        return false;
    }
}

bool Light::HasCookie() const
{
    // Needs both a non-zero ID and an object that still loads.
    return m_Cookie.GetInstanceID() != 0 && m_Cookie.Get() != nullptr;
}

float Light::AttenuateSquaredDistance(float squaredDistance) const
{
    // For example, with range 10 and a squared distance of 100 (distance 10), the result is 1 / (1
    // + 100 x 0.25) = 1/26, about 0.038.
    return 1.0f / (1.0f + squaredDistance * QuadraticAttenuationForRange(m_Range));
}

void Light::UpdateSpotCotangent()
{
    // Half the angle converted to radians: 30 degrees gives 15 degrees, or 0.2618 rad, so the
    // cotangent is about 3.732.
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    m_SpotCotangent = std::cos(halfAngle) / std::sin(halfAngle);
}

void Light::UpdateDerivedState()
{
    Texture* cookie = m_Cookie.Get();
    switch (m_Type) {
    case kLightDirectional:
        // Without a cookie the texture ID is 0, so SetShaderGlobals sets only the colour.
        m_LightTexture = InstanceIDOf(cookie);
        m_LightTextureMode = cookie != nullptr ? kLightTextureDirectionalCookie : kLightTextureDirectional;
        m_KeywordIndex = cookie != nullptr ? kKeywordDirectionalCookie : kKeywordDirectional;
        break;
    case kLightPoint:
        // A point light without a cookie falls back to the built-in attenuation texture.
        m_LightTexture = cookie != nullptr ? InstanceIDOf(cookie) : InstanceIDOf(GetBuiltinAttenuationTexture());
        m_LightTextureMode = kLightTexturePoint;
        m_KeywordIndex = cookie != nullptr ? kKeywordPointCookie : kKeywordPoint;
        break;
    case kLightSpot:
        // A spot light without its own cookie uses the render settings' spot cookie; the keyword
        // stays SPOT either way.
        if (cookie == nullptr) {
            const RenderSettings* settings = GetRenderSettings();
            cookie = settings != nullptr ? settings->GetSpotCookie() : nullptr;
        }
        m_LightTexture = InstanceIDOf(cookie);
        m_LightTextureMode = kLightTextureSpot;
        m_KeywordIndex = kKeywordSpot;
        break;
    // An unknown type keeps its previous texture, mode and keyword.
    default:
        break;
    }
    UpdateSpotCotangent();
    UpdateHalo();
    UpdateFlare();
}

// ---- Drawing set-up ----

void Light::ComputeDeviceLight(DeviceLightRecord& record)
{
    // Registered lights keep their pose current through OnTransformChanged; an unregistered light
    // reads it now.
    if (!IsAddedToManager())
        CacheTransform();
    switch (m_Type) {
    case kLightSpot:
        record.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
        record.spotDirection = Vector4f(m_WorldDirection.x, m_WorldDirection.y, m_WorldDirection.z, 0.0f);
        record.spotAngle = m_SpotAngle;
        record.quadAtten = QuadraticAttenuationForRange(m_Range);
        break;
    case kLightDirectional:
        // With w = 0 the position field carries the direction; spot angle -1 marks a non-spot
        // light, and quadAtten 0 means no falloff.
        record.position = Vector4f(m_WorldDirection.x, m_WorldDirection.y, m_WorldDirection.z, 0.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.spotAngle = -1.0f;
        record.quadAtten = 0.0f;
        break;
    case kLightPoint:
        record.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.spotAngle = -1.0f;
        record.quadAtten = QuadraticAttenuationForRange(m_Range);
        break;
    default:
        // An unknown type is still given its colour, range and type below, while the position
        // fields keep their previous values.
        LogFormatted(kLogModeError, GetInstanceID(), kLightSource, __LINE__, "%s", "Unsupported light type");
        break;
    }
    record.color = ColorRGBAf(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                              m_Color.a * m_Intensity);
    record.range = m_Range;
    record.type = m_Type;
}

void Light::SetupDeviceLight(int index)
{
    if (!m_DeviceLightValid) {
        // The record is computed lazily; every setter that affects it clears the valid flag.
        ComputeDeviceLight(m_DeviceLight);
        m_DeviceLightValid = true;
    }
    GetGfxDevice().SetLight(index, m_DeviceLight);
}

bool Light::GetMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& outMatrix) const
{
    // For example, range 10 scales by 0.1, while range 0 scales by 1e4 because of the attenuation
    // floor.
    const float invRange = 1.0f / std::max(m_Range, kMinAttenuationRange);
    Matrix4x4f scale;
    switch (m_LightTextureMode) {
    case kLightTextureSpot: {
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        Matrix4x4f projection = Matrix4x4f::identity;
        // Identity except Get(3,2) = 2 / cotangent and Get(3,3) = 0; at 30 degrees that is 2 /
        // 3.732, about 0.536. The matrix is applied after the range scale and the world-to-light
        // matrix.
        projection.Get(3, 2) = 2.0f / m_SpotCotangent;
        projection.Get(3, 3) = 0.0f;
        Matrix4x4f scaled;
        MultiplyMatrices4x4(scale, worldToLight, scaled);
        MultiplyMatrices4x4(projection, scaled, outMatrix);
        return true;
    }
    case kLightTexturePoint:
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        MultiplyMatrices4x4(scale, worldToLight, outMatrix);
        return true;
    case kLightTextureDirectionalCookie: {
        // Cookie size 10 maps 10 world units to one texture repeat, and the 0.5 offset centres the
        // cookie on the light. Depth is scaled to 0, and size 0 sends every point to (0.5, 0.5).
        const float invSize = m_CookieSize > 0.0f ? 1.0f / m_CookieSize : 0.0f;
        scale.SetScale(Vector3f(invSize, invSize, 0.0f));
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f scaled;
        MultiplyMatrices4x4(scale, worldToLight, scaled);
        MultiplyMatrices4x4(translate, scaled, outMatrix);
        return true;
    }
    default:
        return false;
    }
}

void Light::SetLightKeyword() const
{
    // For example, point (index 3) clears bits 0 to 4 and sets bit 3; keywords outside the mask
    // are kept.
    g_ShaderKeywords = (g_ShaderKeywords & ~kLightKeywordMask) | (1u << m_KeywordIndex);
}

void Light::SetShaderGlobals(float scale) const
{
    const float k = m_Intensity * scale;
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(
        kShaderVecLightColor0Forward, Vector4f(m_Color.r * k, m_Color.g * k, m_Color.b * k, m_Color.a * k));
    // Without a texture ID or a global property sheet, only the colour is set.
    if (m_LightTexture == 0 || ShaderText::g_GlobalProperties == nullptr)
        return;
    // An ID that no longer resolves to a texture is skipped.
    if (Texture* texture = DynamicObjectCast<Texture>(PPtrToObject(m_LightTexture)))
        ShaderText::g_GlobalProperties->SetTexture(LightTexturePropertyID(), texture);
}

} // namespace Velto
