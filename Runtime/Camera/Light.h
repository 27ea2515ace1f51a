#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

namespace Velto {

class Flare;
class Texture;

enum LightType : int32_t {
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
};

// 1 important: always a per-pixel candidate (+1000 importance); 2 not
// important: never per-pixel (-1000).
enum LightRenderMode : int32_t {
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

// Only in force while the light was baked (m_ActuallyLightmapped).
enum LightmappingMode : int32_t {
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2,
};

// How the light texture is sampled: 0 spot, 1 point, 2 directional with
// cookie, 3 directional without (no light matrix).
enum LightTextureMode : int32_t {
    kLightTextureSpot = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureDirectional = 3,
};

// A light's shadow parameters, serialized inline as "m_Shadows". A type other
// than 0 marks a shadow caster; shadows are not drawn on this platform, but
// such a light weighs 16 times in the light rankings.
struct ShadowSettings {
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A reference to a Flare asset, kept as its instance ID: the flare class is
// not in the class registry of this player, so a reference read from a file
// never resolves; a flare made in code and set with Light::SetFlare does.
struct FlareReference {
    InstanceID m_InstanceID = 0;

    static const char* GetTypeString() { return "PPtr<Flare>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferReferenceID(m_InstanceID);
    }
};

// The quadratic attenuation factor of a range: 25 / range^2, with the range
// floored at a small epsilon so that a zero range gives a large finite value.
float QuadraticAttenuationForRange(float range);
// The attenuation curve itself is LightAttenuationFalloff (BuiltinTextures.h).

// A spot, directional or point light on a game object. While enabled on an
// active game object it sits in the light list that the render loops query
// per renderer; it caches its world pose, light texture, keyword and device
// light record so that the loops set it up cheaply. Main thread.
class Light final : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(Light, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    Light(AllocatorLabel label, ObjectCreationMode mode);
    // Registers the transform-change handler.
    static void InitializeClass();

    // ---- Component life ----
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void ActivateAfterLoad(int loadMode) override;
    void OnTransformChanged(int32_t mask);

    // ---- Properties ----
    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    // Clamped to 0..8.
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    // Anything not above 0 (NaN too) stores 0.
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    void SetShadowType(int type);
    PPtr<Texture> GetCookie() const { return m_Cookie; }
    void SetCookie(PPtr<Texture> cookie);
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask);
    void SetLightmapping(int mode, bool actuallyLightmapped);
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool drawHalo);
    // A flare asset made in code (the flare class is not in the registry).
    void SetFlare(Flare* flare);
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    // m_Lightmapping while the light was baked, else 0 (real time only).
    int GetEffectiveLightmapping() const { return m_ActuallyLightmapped ? m_Lightmapping : 0; }

    // ---- What the light selection asks ----
    // Spot: range and angle at least 0.001; point: range at least 1e-8;
    // directional: always.
    bool HasEffect() const;
    // 1 / (1 + d2 x QuadraticAttenuationForRange(m_Range)).
    float AttenuateSquaredDistance(float squaredDistance) const;
    // Valid while registered; refreshed on every transform change.
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The world direction of the light's +z axis (where it shines).
    const Vector3f& GetWorldDirection() const { return m_WorldDirection; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    int GetLightTextureMode() const { return m_LightTextureMode; }
    int GetKeywordIndex() const { return m_KeywordIndex; }
    int GetListHandle() const { return m_ListHandle; }
    bool HasCookie() const;

    // ---- Drawing set-up ----
    // Recomputes the record when a change invalidated it, then gives it to
    // the device as fixed-function light index.
    void SetupDeviceLight(int index);
    void ComputeDeviceLight(DeviceLightRecord& outRecord);
    const DeviceLightRecord& GetDeviceLightRecord() const { return m_DeviceLight; }
    bool IsDeviceLightValid() const { return m_DeviceLightValid; }
    // The light texture matrix for the world-to-light matrix; false (nothing
    // written) for a directional light without cookie.
    bool GetMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& outMatrix) const;
    // Clears the five light keywords and sets this light's.
    void SetLightKeyword() const;
    // "_LightColor0" = colour x intensity x scale and "_LightTexture0".
    void SetShaderGlobals(float scale) const;
    // Light texture, texture mode and keyword from the type and cookie; the
    // spot cotangent.
    void UpdateDerivedState();
    // Keep the light's entries in the halo and flare managers in step:
    // present while it draws a halo (has a flare) on an active game object
    // and is enabled, removed otherwise.
    void UpdateHalo();
    void UpdateFlare();

protected:
    ~Light() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    void CacheTransform();
    bool IsActiveAndEnabled() const;
    void InvalidateDeviceLight() { m_DeviceLightValid = false; }
    // Main-light re-evaluation while registered.
    void UpdateMainLightCandidate();
    void UpdateSpotCotangent();

    int32_t m_Type = kLightPoint;                     // "m_Type"
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};       // "m_Color"
    float m_Intensity = 1.0f;                         // "m_Intensity"
    float m_Range = 10.0f;                            // "m_Range"
    float m_SpotAngle = 30.0f;                        // "m_SpotAngle", degrees
    float m_CookieSize = 10.0f;                       // "m_CookieSize"
    ShadowSettings m_Shadows;                         // "m_Shadows"
    PPtr<Texture> m_Cookie;                           // "m_Cookie"
    bool m_DrawHalo = false;                          // "m_DrawHalo"
    bool m_ActuallyLightmapped = false;               // "m_ActuallyLightmapped"
    FlareReference m_Flare;                           // "m_Flare"
    int32_t m_RenderMode = kLightRenderModeAuto;      // "m_RenderMode"
    BitField m_CullingMask{0xFFFFFFFFu};              // "m_CullingMask"
    int32_t m_Lightmapping = kLightmappingAuto;       // "m_Lightmapping"

    Matrix4x4f m_WorldToLight = Matrix4x4f::identity;
    Vector3f m_WorldPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_WorldDirection{0.0f, 0.0f, 1.0f};
    float m_SpotCotangent = 1.0f;
    InstanceID m_LightTexture = 0;
    int32_t m_LightTextureMode = kLightTexturePoint;
    int32_t m_KeywordIndex = 1;
    int32_t m_ListHandle = -1;
    int32_t m_HaloHandle = 0;     // 0: no halo entry
    int32_t m_FlareHandle = -1;   // -1: no flare entry
    DeviceLightRecord m_DeviceLight;
    bool m_DeviceLightValid = false;
};

} // namespace Velto
