#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"

#include <cstdint>

namespace Velto {

class Camera;
class Material;
class Texture2D;

// A level's global look: fog, ambient light, the default skybox, halo and
// flare strength, the halo falloff texture and the default spot-light cookie.
// Fog reaches the device when the level loads, ambient once per render-loop
// run (SetupAmbient), the textures as global shader textures. One per level,
// in the level-manager slot 18. Main thread.
class RenderSettings : public LevelGameManager {
    VELTO_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    // Fog modes of m_FogMode (0 is "no fog" in the global fog mode only).
    enum : int32_t { kFogLinear = 1, kFogExp = 2, kFogExp2 = 3 };

    using Super::Super;

    // Publishes the attenuation texture, the fog and the halo texture and
    // switches the fixed-function lights off.
    void ActivateAfterLoad(int loadMode) override;
    // Fog density and halo strength kept to 0..1.
    void CheckConsistency() override;
    // The fog, ambient, halo and flare defaults; the three references stay.
    void ResetToDefaults() override;

    // The device's ambient colour: m_AmbientLight x 0.5 on all four channels.
    void SetupAmbient() const;
    // The fog vectors and the global fog mode (m_FogMode while m_Fog, else 0).
    void ApplyFog() const;
    // Global "_HaloFalloff": m_HaloTexture, else the built-in falloff texture.
    void ApplyHaloTexture() const;
    // Every light's halo and flare entries take the current strengths (and
    // join the halo manager when it came after them).
    static void UpdateLightsHalosAndFlares();
    // 0 without fog, else 1 - exp(-(density^2 x distance^2)) in every mode.
    float CalculateFogFactor(float distance) const;
    // m_SpotCookie when it resolves, else the built-in "Soft.psd" (or null).
    Texture2D* GetSpotCookie() const;

    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color) { m_AmbientLight = color; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog) { m_Fog = fog; }
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode) { m_FogMode = mode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density) { m_FogDensity = density; }
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }
    Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Material* material);
    void SetHaloTexture(Texture2D* texture);
    void SetSpotCookie(Texture2D* texture);

    // The global fog mode ApplyFog last wrote (0: no fog).
    static int GetGlobalFogMode();

protected:
    ~RenderSettings() override = default;

private:
    ColorRGBAf m_AmbientLight{0.2f, 0.2f, 0.2f, 1.0f};   // "m_AmbientLight"
    float m_HaloStrength = 0.5f;                          // "m_HaloStrength"
    float m_FlareStrength = 1.0f;                         // "m_FlareStrength"
    bool m_Fog = false;                                   // "m_Fog"
    int32_t m_FogMode = kFogExp2;                         // "m_FogMode"
    ColorRGBAf m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};       // "m_FogColor"
    float m_LinearFogStart = 0.0f;                        // "m_LinearFogStart"
    float m_LinearFogEnd = 300.0f;                        // "m_LinearFogEnd"
    float m_FogDensity = 0.01f;                           // "m_FogDensity"
    PPtr<Texture2D> m_SpotCookie;                         // "m_SpotCookie"
    PPtr<Texture2D> m_HaloTexture;                        // "m_HaloTexture"
    PPtr<Material> m_SkyboxMaterial;                      // "m_SkyboxMaterial"
};

// The render settings of the current level, or null.
RenderSettings* GetRenderSettings();

// Draws a skybox material around the camera at its far plane: six faces with
// passes 0-5 when the shader's first subshader has six passes, else one
// camera-facing quad with pass 0 (the shader works out the sky from the view
// direction). The device's matrices are restored afterwards.
void RenderSkybox(Material* material, Camera& camera);

// In the active keyword set: "SHADOWS_OFF" on, every other shadow keyword off.
void SetNoShadowsKeywords();

// The six skybox faces in pass order, four vertices each (x, y, z, u, v).
extern const float kSkyboxFaceTable[6][4][5];

} // namespace Velto
