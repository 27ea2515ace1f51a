#pragma once
#include "Runtime/BaseClasses/GameManager.h"

namespace Velto {

// One quality level: the rendering limits renderers, lights, cameras,
// skinning and the player loop read while it is current.
struct QualityLevel {
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;            // 0..2
    int32_t shadowResolution = 0;   // 0..3
    int32_t shadowProjection = 1;   // 0..1
    int32_t shadowCascades = 1;     // 1, 2 or 4
    float shadowDistance = 15.0f;
    int32_t blendWeights = 1;       // bones per vertex: 1, 2 or 4
    int32_t textureQuality = 0;     // mip levels skipped on upload
    int32_t anisotropicTextures = 0;   // 0..3
    int32_t antiAliasing = 0;       // 0, 2, 4 or 8 samples
    bool softParticles = false;
    bool softVegetation = false;
    int32_t vSyncCount = 0;         // 0..2 vertical blanks per frame

    static const char* GetTypeString() { return "QualityLevel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Brings every field into its range.
    void CheckConsistency();
};

// Six named quality levels ("Fastest" to "Fantastic") and the index of the
// current one, which is fixed for the run once loaded: the player's stored
// choice ("VeltoGraphicsQuality" in the preferences store), else the mobile
// default from "mainData".
class QualitySettings : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    static constexpr int kLevelCount = 6;

    QualitySettings(AllocatorLabel label, ObjectCreationMode mode);

    // Hands the current level's anisotropic mode and mip skip to the texture
    // settings (after each level load).
    void ApplySettings();

    // The current level (an index read from a file is kept in range until
    // the consistency check clamps it).
    const QualityLevel& GetCurrent() const { return m_Levels[ClampLevel(m_EditorQuality)]; }
    int GetCurrentIndex() const { return m_EditorQuality; }
    // Indices outside 0..5 give the nearest level.
    const QualityLevel& GetLevel(int index) const { return m_Levels[ClampLevel(index)]; }
    QualityLevel& GetLevel(int index) { return m_Levels[ClampLevel(index)]; }
    int GetDefaultMobileQuality() const { return m_DefaultMobileQuality; }
    // The level a player without a stored choice gets (content tools).
    void SetDefaultMobileQuality(int index) { m_DefaultMobileQuality = ClampLevel(index); }

    // ---- Object overrides ----
    void ResetToDefaults() override;
    void CheckConsistency() override;
    // Takes the stored preference (clamped to 0..5) as the current level and applies it.
    void ActivateAfterLoad(int loadMode) override;

protected:
    ~QualitySettings() override = default;

private:
    static int ClampLevel(int index) { return index < 0 ? 0 : index >= kLevelCount ? kLevelCount - 1 : index; }

    int32_t m_DefaultStandaloneQuality = 3;
    int32_t m_DefaultWebPlayerQuality = 3;
    int32_t m_DefaultMobileQuality = 2;
    int32_t m_EditorQuality = 3;   // the current level at run time
    QualityLevel m_Levels[kLevelCount];
};

// The manager of slot 13, or null (also before the managers exist).
QualitySettings* GetQualitySettings();
inline QualitySettings* GetQualitySettingsIfLoaded()
{
    return GetQualitySettings();
}

} // namespace Velto
