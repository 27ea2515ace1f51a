#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <utility>
#include <vector>

namespace Velto {

class Texture2D;

// One lightmap of a level: the lightmap and its indirect lightmap.
struct LightmapData {
    PPtr<Texture2D> m_Lightmap;           // "m_Lightmap"
    PPtr<Texture2D> m_IndirectLightmap;   // "m_IndirectLightmap"

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The lightmaps of the current level. Renderers refer to them by index; the
// render loops ask for the device texture IDs of an index. Holds at most 254
// usable entries. Main thread.
class LightmapSettings : public LevelGameManager {
    VELTO_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    static constexpr int kMaxLightmaps = 254;

    using Super::Super;

    // Rebuilds the texture IDs.
    void ActivateAfterLoad(int loadMode) override;

    // Resolves every entry's textures (loading them when needed) into device
    // texture ID pairs; 0 for a missing texture.
    void RebuildTextureIDs();
    // (lightmap ID, indirect lightmap ID) of an index; (0, 0) past the end.
    std::pair<int, int> GetLightmapTextureIDs(int index) const;
    // Adds the lightmaps of an additively loaded level; past the limit the
    // new entries stay empty (logged).
    void AppendLightmaps(const std::vector<LightmapData>& entries);

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    int GetLightmapsMode() const { return m_LightmapsMode; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }

protected:
    ~LightmapSettings() override = default;

private:
    std::vector<LightmapData> m_Lightmaps;            // "m_Lightmaps"
    int32_t m_LightmapsMode = 1;                      // "m_LightmapsMode"
    bool m_UseDualLightmapsInForward = false;         // "m_UseDualLightmapsInForward"
    std::vector<std::pair<int, int>> m_TextureIDs;    // rebuilt from m_Lightmaps
};

// The manager of the current level, or null.
LightmapSettings* GetLightmapSettings();

// What level switching asks of the lightmaps (the player installs them as its
// level-switch hooks): the entry count, and the append of an additively
// loaded level's lightmaps to the current ones.
int GetLightmapCount(LightmapSettings& settings);
void AppendLevelLightmaps(LightmapSettings& current, LightmapSettings& loaded);

} // namespace Velto
