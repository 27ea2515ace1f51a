/*
 * Holds the current level's lightmap pairs and a parallel cache of their device texture IDs for
 * the render loops. Loading, SetLightmaps and appending an additive level all end with
 * RebuildTextureIDs, so the cache keeps one pair per entry. Free functions expose the count and
 * the append to level switching, and GetLightmapSettings finds the manager in its slot.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(LightmapSettings, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(LightmapSettings)

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    // The field order and the trailing Align fix the serialized layout; Align pads after the bool.
    Super::Transfer(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}

namespace {

int TextureIDOf(const PPtr<Texture2D>& texture)
{
    // Resolving the pointer may load the texture; one that does not resolve gives ID 0.
    const Texture2D* resolved = texture;
    return resolved != nullptr ? resolved->GetTextureID() : 0;
}

} // namespace

int GetLightmapCount(LightmapSettings& settings)
{
    return static_cast<int>(settings.GetLightmaps().size());
}

void AppendLevelLightmaps(LightmapSettings& current, LightmapSettings& loaded)
{
    current.AppendLightmaps(loaded.GetLightmaps());
}

void LightmapSettings::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    RebuildTextureIDs();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureIDs();
}

void LightmapSettings::RebuildTextureIDs()
{
    // Reset to (0, 0) pairs sized to the list, so every valid index has a pair after the loop.
    m_TextureIDs.assign(m_Lightmaps.size(), {0, 0});
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
        m_TextureIDs[i] = {TextureIDOf(m_Lightmaps[i].m_Lightmap), TextureIDOf(m_Lightmaps[i].m_IndirectLightmap)};
}

std::pair<int, int> LightmapSettings::GetLightmapTextureIDs(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_TextureIDs.size())
        return {0, 0};
    return m_TextureIDs[static_cast<size_t>(index)];
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& entries)
{
    const int current = static_cast<int>(m_Lightmaps.size());
    const int added = static_cast<int>(entries.size());
    int copied = added;
    // Example: 250 entries plus 10 copies 4, but the list still grows to 260 with the last 6 left
    // empty, so later entries keep their positions.
    if (current + added > kMaxLightmaps) {
        // A list already past the limit (after an earlier append) copies none.
        copied = std::max(kMaxLightmaps - current, 0);
        VELTO_ERROR_OBJECT(GetInstanceID(),
                           "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only "
                           "%i lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                           added, kMaxLightmaps, copied);
    }
    m_Lightmaps.resize(static_cast<size_t>(current + added));
    std::copy_n(entries.begin(), copied, m_Lightmaps.begin() + current);
    RebuildTextureIDs();
}

LightmapSettings* GetLightmapSettings()
{
    return DynamicObjectCast<LightmapSettings>(GetManagerByIndex(kLightmapSettingsSlot));
}

} // namespace Velto
