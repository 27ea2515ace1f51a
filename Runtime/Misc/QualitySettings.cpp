/*
 * Keeps six quality levels of rendering limits and picks the current one. The manager is reset to
 * built-in defaults on construction, read from data by Transfer (which replaces the stored current
 * index with the mobile default) and range-checked by CheckConsistency. ActivateAfterLoad then
 * overrides the index with the player's stored preference and pushes texture settings through
 * ApplySettings. Level loading calls ApplySettings again, so texture settings follow the current
 * level after each load.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/PlatformServices.h"

#include <algorithm>

namespace Velto {

namespace {

// Index i names level i. The names serve as transfer field names and follow the order of
// kDefaultLevels and m_Levels, so the three must stay in step.
const char* const kLevelNames[QualitySettings::kLevelCount] = {"Fastest", "Fast",      "Simple",
                                                               "Good",    "Beautiful", "Fantastic"};

// One row per level index, from 0 "Fastest" to 5 "Fantastic"; ResetToDefaults copies the whole
// table.
constexpr QualityLevel kDefaultLevels[QualitySettings::kLevelCount] = {
    // lights, shadows, resolution, projection, cascades, distance, blend weights,
    // texture quality, anisotropic, AA, soft particles, soft vegetation, vSync
    {0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, false, false, 0},
    {0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, false, false, 0},
    {1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, false, false, 0},
    {2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, false, true, 1},
    {3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, true, true, 1},
    {4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, true, true, 1},
};

// Counts of 1, 2 or 4: 0 or less gives 1, 3 gives 2, above 4 gives 4.
int32_t OneTwoOrFour(int32_t count)
{
    if (count <= 1)
        return 1;
    if (count < 4)
        return 2;
    return 4;
}

// Rounds down to a supported sample count: 0 or 1 gives 0, 2 or 3 gives 2, 4 to 7 gives 4, and 8
// or more gives 8. For example, 6 becomes 4.
int32_t SampleCount(int32_t samples)
{
    if (samples < 2)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}

constexpr const char* kQualityPreferenceKey = "VeltoGraphicsQuality";

} // namespace

template<class TransferFunction>
void QualityLevel::Transfer(TransferFunction& transfer)
{
    // Fields are read and written in this order under these names, so reordering or renaming them
    // changes which stored values they take.
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation");
    // The stream is aligned after the two bools and before the next int.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
}

void QualityLevel::CheckConsistency()
{
    // This is only a lower bound, so any non-negative light count is kept; the two bools are left
    // as they are.
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = OneTwoOrFour(shadowCascades);
    shadowDistance = std::max(shadowDistance, 0.0f);
    blendWeights = OneTwoOrFour(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 3);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 3);
    antiAliasing = SampleCount(antiAliasing);
    vSyncCount = std::clamp(vSyncCount, 0, 2);
}

VELTO_IMPLEMENT_OBJECT_CLASS(QualitySettings, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(QualitySettings)

QualitySettings::QualitySettings(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Gives a newly created manager a full set of levels and indices before any data is read.
    ResetToDefaults();
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality");
    transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality");
    transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality");
    transfer.Transfer(m_EditorQuality, "m_EditorQuality");
    // Each level is stored under its name from kLevelNames.
    for (int i = 0; i < kLevelCount; ++i)
        transfer.Transfer(m_Levels[i], kLevelNames[i]);
    // This platform starts at its mobile default, whatever the file's current level.
    if constexpr (TransferFunction::kIsReading)
        m_EditorQuality = m_DefaultMobileQuality;
}

void QualitySettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    // The defaults pick "Good" (3) for standalone, web player and editor, and "Simple" (2) for
    // mobile.
    m_DefaultStandaloneQuality = 3;
    m_DefaultWebPlayerQuality = 3;
    m_DefaultMobileQuality = 2;
    m_EditorQuality = 3;
    std::copy(std::begin(kDefaultLevels), std::end(kDefaultLevels), std::begin(m_Levels));
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    for (QualityLevel& level : m_Levels)
        level.CheckConsistency();
    // Only the current index is clamped here; each level's own fields were brought into range just
    // above.
    m_EditorQuality = std::clamp(m_EditorQuality, 0, kLevelCount - 1);
}

void QualitySettings::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // After reading, the current index already holds the mobile default, and it serves as the
    // fallback when no preference is stored. A stored 9 becomes 5 and -1 becomes 0.
    const int stored = GetPlatformServices().GetPreferenceInt(kQualityPreferenceKey, m_EditorQuality);
    m_EditorQuality = std::clamp(stored, 0, kLevelCount - 1);
    ApplySettings();
}

void QualitySettings::ApplySettings()
{
    const QualityLevel& level = GetCurrent();
    // Only these two settings are pushed; the other fields are read where they are used.
    SetGlobalAnisotropicMode(level.anisotropicTextures);
    SetGlobalMipLevelSkip(level.textureQuality, true);
}

QualitySettings* GetQualitySettings()
{
    return DynamicObjectCast<QualitySettings>(GetManagerByIndex(kQualitySettingsSlot));
}

} // namespace Velto
