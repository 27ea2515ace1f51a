#pragma once
#include "Runtime/Camera/LightList.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Filters/Mesh/DynamicBatcher.h"

#include <cstdint>
#include <vector>

namespace Velto {

// What two consecutive pass entries must share to stay in one dynamic batch.
struct ForwardBatchState {
    int transformType = -1;
    float inverseScale = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1;
    int lightMode = -1;
    int passIndex = -1;
    const ForwardLightSet* lightSet = nullptr;
    int lightmapIndex = -2;
    Vector4f lightmapST{0.0f, 0.0f, 0.0f, 0.0f};

    static bool Equals(const ForwardBatchState& a, const ForwardBatchState& b);
};

// Whether a pass runs in the forward loop: its required quality options are
// on and its light mode fits the subshader (a vertex-lit one when
// vertexLitEmulation) and the object's lightmap and extra pixel lights.
bool ShouldRenderPassForward(int qualityOptions, int passOptions, int lightMode, bool lightmapped, bool rgbmLightmaps,
                             bool vertexLitEmulation, bool hasExtraPixelLights);

// Draws one group of a camera's render objects on the forward path (the ES
// 2.0 device): per object the forward subshader (or, without one, the
// vertex-lit subshader through vertex-light emulation), its selected lights,
// and the accepted passes, all sorted and drawn with the dynamic batcher.
// One per RenderLoop; its buffers are reused from frame to frame. Main thread.
class ForwardRenderLoop {
public:
    ForwardRenderLoop();

    void Prepare(RenderLoop& loop, const std::vector<RenderObject>& objects, bool opaqueSort, bool noBatching);
    void Draw(bool noBatching);

    // Valid after Prepare until the next one.
    const ForwardLightSet* GetLightSet(int objectIndex) const;
    const std::vector<RenderPassEntry>& GetPassEntries() const { return m_PassEntries; }

private:
    struct ObjectRecord {
        float inverseScale;
        int32_t lightSetOffset;
        int32_t subShaderIndex;
    };

    // What the forward base entries drawn since the last entry of another
    // light mode (or queue switch) left set up, so that a run of draws lit
    // alike sets its lights, ambient and lightmap up once: the light set last
    // written (null: none), whether the level ambient is set, and the
    // lightmap index and tiling last set (when lightmapSet).
    struct AppliedBaseState {
        const ForwardLightSet* lights = nullptr;
        bool ambientSet = false;
        bool lightmapSet = false;
        int lightmapIndex = 0;
        Vector4f lightmapST{0.0f, 0.0f, 0.0f, 0.0f};
    };

    void DrawEntry(const RenderPassEntry& entry, ForwardBatchState& last, bool noBatching);
    void SetupBaseLightsAndLightmap(const ForwardLightSet& lights, int lightmapIndex, const Vector4f& lightmapST);

    RenderLoop* m_Loop = nullptr;
    const std::vector<RenderObject>* m_Objects = nullptr;
    std::vector<ObjectRecord> m_Records;
    ScratchBuffer m_LightSets;
    ScratchBuffer m_Scratch;
    std::vector<RenderPassEntry> m_PassEntries;
    DynamicBatcher m_Batcher;
    AppliedBaseState m_Applied;
};

} // namespace Velto
