#pragma once
#include "Runtime/Camera/LightList.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Filters/Mesh/DynamicBatcher.h"

#include <cstdint>
#include <vector>

namespace Velto {

class ChannelAssigns;

// What consecutive pass entries must share for the vertex-lit loop to reuse
// the first entry's pass set-up.
struct VertexLitBatchState {
    int transformType = -1;
    float inverseScale = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1;
    int passIndex = -1;
    const VertexLightList* lights = nullptr;
    int lightmapIndex = -2;
    Vector4f lightmapST{0.0f, 0.0f, 0.0f, 0.0f};

    static bool Equals(const VertexLitBatchState& a, const VertexLitBatchState& b);
};

// Whether a pass runs in the vertex-lit loop: its required quality options
// are on and its light mode fits the object's lightmap.
bool ShouldRenderPassVertexLit(int qualityOptions, int passOptions, int lightMode, bool lightmapped,
                               bool rgbmLightmaps);

// Draws one group of a camera's render objects on the vertex-lit path (every
// camera on the ES 1.1 device): the Vertex (or, with a lightmap, VertexLM)
// subshader with the device's fixed-function lights. While consecutive
// entries share their state the first entry's lights, lightmap and pass stay
// applied, so a run of equal draws costs one pass application. One per
// RenderLoop; its buffers are reused from frame to frame. Main thread.
class VertexLitRenderLoop {
public:
    VertexLitRenderLoop();

    void Prepare(RenderLoop& loop, const std::vector<RenderObject>& objects, bool opaqueSort);
    void Draw();

    const std::vector<RenderPassEntry>& GetPassEntries() const { return m_PassEntries; }

private:
    struct ObjectRecord {
        float inverseScale;
        int32_t lightsOffset;
        int32_t subShaderIndex;
    };

    RenderLoop* m_Loop = nullptr;
    const std::vector<RenderObject>* m_Objects = nullptr;
    std::vector<ObjectRecord> m_Records;
    ScratchBuffer m_Lights;
    ScratchBuffer m_Scratch;
    std::vector<RenderPassEntry> m_PassEntries;
    DynamicBatcher m_Batcher;
};

} // namespace Velto
