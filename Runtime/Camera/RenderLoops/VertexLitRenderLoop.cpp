/*
 * Draws one group of render objects on the vertex-lit path. Prepare rebuilds the per-object
 * records, the vertex light lists and the sorted pass entries, then calls Draw. Draw walks the
 * entries in order, draws queue-positioned renderables as the queue rises, and hands each pass to
 * the dynamic batcher. A pass's lights, lightmap and material pass are applied only when its
 * VertexLitBatchState differs from the last one; otherwise the draw reuses the last channels.
 * m_Records, m_Lights and m_PassEntries hold only from one Prepare to the next.
 */
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

constexpr size_t kVertexLitBufferBytes = 8192;
constexpr size_t kReservedObjects = 256;
constexpr int kNoVertexLitSubShader = -1;

bool LightListsEqual(const VertexLightList* a, const VertexLightList* b)
{
    // Null lists never match, even when both are null. So the default-built last state in Draw
    // never equals the first entry's state.
    if (a == nullptr || b == nullptr)
        return false;
    return a == b ||
           (a->count == b->count && std::equal(a->GetLights(), a->GetLights() + a->count, b->GetLights()));
}

// What decides whether one object's passes run.
struct VertexLitPassRules {
    int qualityOptions;
    bool lightmapped;
    bool rgbmLightmaps;
};

} // namespace

bool ShouldRenderPassVertexLit(int qualityOptions, int passOptions, int lightMode, bool lightmapped, bool rgbmLightmaps)
{
    // Every option bit the pass requires must be on in qualityOptions. Example: a pass needing bit
    // 0 with quality options 0 gives 1 & ~0 = 1 and is skipped.
    if ((passOptions & ~qualityOptions) != 0)
        return false;
    switch (lightMode) {
    case ShaderText::kLightModeAlways:
        return true;
    case ShaderText::kLightModeVertex:
        return !lightmapped;
    case ShaderText::kLightModeVertexLM:
        return lightmapped && !rgbmLightmaps;
    case ShaderText::kLightModeVertexLMRGBM:
        return lightmapped && rgbmLightmaps;
    // Any other light mode never runs on this path.
    default:
        return false;
    }
}

bool VertexLitBatchState::Equals(const VertexLitBatchState& a, const VertexLitBatchState& b)
{
    if (&a == &b)
        return true;
    // inverseScale matches within 1e-6, while the lightmap tiling and offset must match exactly.
    return a.transformType == b.transformType && a.material == b.material && a.shader == b.shader &&
           LightListsEqual(a.lights, b.lights) && a.subShaderIndex == b.subShaderIndex &&
           a.passIndex == b.passIndex && std::fabs(a.inverseScale - b.inverseScale) <= 1e-6f &&
           a.lightmapIndex == b.lightmapIndex && a.lightmapST.x == b.lightmapST.x &&
           a.lightmapST.y == b.lightmapST.y && a.lightmapST.z == b.lightmapST.z && a.lightmapST.w == b.lightmapST.w;
}

namespace {

bool AcceptsVertexLitPass(const ShaderText::Pass& pass, const void* context)
{
    const VertexLitPassRules& rules = *static_cast<const VertexLitPassRules*>(context);
    // The low 16 bits of m_LightModeAndOptions are the options the pass requires.
    return ShouldRenderPassVertexLit(rules.qualityOptions, pass.m_LightModeAndOptions & 0xFFFF, pass.GetLightMode(),
                                     rules.lightmapped, rules.rgbmLightmaps);
}

} // namespace

VertexLitRenderLoop::VertexLitRenderLoop()
    : m_Lights(kVertexLitBufferBytes)
    , m_Scratch(kVertexLitBufferBytes)
{
    m_Records.reserve(kReservedObjects);
}

void VertexLitRenderLoop::Prepare(RenderLoop& loop, const std::vector<RenderObject>& objects, bool opaqueSort)
{
    GetGfxDevice().ClearCachedBindings();
    m_Loop = &loop;
    m_Objects = &objects;
    m_Records.clear();
    m_Lights.Clear();
    m_PassEntries.clear();
    const int qualityOptions = GetQualityPassOptions();
    const bool rgbmLightmaps = false;   // fewer than three texture units on both ES devices
    const LightmapSettings* lightmaps = GetLightmapSettings();
    for (size_t n = 0; n < objects.size(); ++n) {
        const RenderObject& object = objects[n];
        const SceneNode& node = *object.visibleNode->sceneNode;
        // A record is pushed for every object, even one without a usable subshader, so an entry's
        // objectIndex indexes m_Records and objects alike. Such an object keeps subshader -1 and
        // lights offset 0 and gets no pass entries.
        m_Records.push_back({object.visibleNode->inverseScale, 0, kNoVertexLitSubShader});
        Texture2D* lightmap = nullptr;
        Texture2D* indirect = nullptr;
        const bool lightmapped = GetLightmapTextures(lightmaps, node.renderer->GetLightmapIndex(), lightmap, indirect);
        // The lightmap decides the subshader group: VertexLM when lightmap textures are found,
        // Vertex otherwise.
        const int subShaderIndex = FindPathSubShader(object.shader, lightmapped ? kPathGroupVertexLM : kPathGroupVertex);
        const ShaderText::SubShader* subShader = GetSubShader(object.shader, subShaderIndex);
        if (subShader == nullptr)
            continue;
        ObjectRecord& record = m_Records.back();
        record.subShaderIndex = subShaderIndex;
        // Draw reads the returned position back from m_Lights with At. m_Lights is cleared at each
        // Prepare, so a position holds for this group only.
        record.lightsOffset =
            static_cast<int32_t>(GetLightList().SelectVertexLights(node, lightmapped, m_Lights, m_Scratch));

        const VertexLitPassRules rules{qualityOptions, lightmapped, rgbmLightmaps};
        AppendAcceptedPasses(*subShader, static_cast<int>(n), kVertexLitKeyLayout, &AcceptsVertexLitPass, &rules,
                             m_PassEntries);
    }
    if (opaqueSort)
        SortOpaqueEntries(objects, kVertexLitFirstPassBit, m_PassEntries);
    else
        SortTransparentEntries(objects, kVertexLitFirstPassBit, m_PassEntries);
    Draw();
}

void VertexLitRenderLoop::Draw()
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_Loop->GetWorldToCamera());
    QueueRenderableCursor cursor(*m_Loop);
    int currentQueue = m_Loop->GetQueueStart();
    VertexLitBatchState last;
    SetTextureCombinerCaching(true);
    int repeatCount = 0;
    const ChannelAssigns* lastChannels = nullptr;
    const LightmapSettings* lightmaps = GetLightmapSettings();
    for (const RenderPassEntry& entry : m_PassEntries) {
        const RenderObject& object = (*m_Objects)[static_cast<size_t>(entry.objectIndex)];
        const ObjectRecord& record = m_Records[static_cast<size_t>(entry.objectIndex)];
        VisibleNode& visible = *object.visibleNode;
        BaseRenderer& renderer = *visible.sceneNode->renderer;
        // Moving to a higher queue first flushes the batched draws. The cursor then draws the
        // renderables up to that queue with texture-combiner caching off, and caching is turned
        // back on afterwards.
        if (object.queue > currentQueue) {
            m_Batcher.Flush();
            SetTextureCombinerCaching(false);
            cursor.DrawUpTo(object.queue);
            SetTextureCombinerCaching(true);
            currentQueue = object.queue;
            repeatCount = 0;
        }
        const VertexLightList& lights = *m_Lights.At<VertexLightList>(static_cast<size_t>(record.lightsOffset));
        VertexLitBatchState state;
        state.transformType = visible.transformType;
        state.inverseScale = record.inverseScale;
        state.material = object.material;
        state.shader = object.shader;
        state.subShaderIndex = record.subShaderIndex;
        state.passIndex = static_cast<int>(entry.passKey & kPassKeyIndexMask);
        state.lights = &lights;
        state.lightmapIndex = renderer.GetLightmapIndex();
        state.lightmapST = GetRendererLightmapST(renderer);
        if (state.lightmapIndex != last.lightmapIndex)
            device.ClearCachedBindings();
        // An object without a static-batch mesh that has more than one accepted pass never reuses
        // the last set-up: each of its passes flushes and applies anew. Any other entry does the
        // same only when some state field differs from the last one.
        if ((renderer.GetStaticBatchMeshID() == 0 && (entry.passKey & kVertexLitMultiPassBit) != 0) ||
            !VertexLitBatchState::Equals(state, last)) {
            m_Batcher.Flush();
            last = state;
            repeatCount = 0;
        } else {
            ++repeatCount;
        }
        device.SetWorldMatrix(Matrix4x4f::identity);
        SetupLevelAmbient();
        // The scale vector's w carries this object's inverse scale from its record.
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecScale, Vector4f(0.0f, 0.0f, 0.0f, record.inverseScale));
        // When ApplyCustomProperties returns true, the run breaks. Clearing last.material makes
        // the next entry compare unequal, and this entry goes on to the full set-up below.
        if (renderer.ApplyCustomProperties(object.materialIndex)) {
            m_Batcher.Flush();
            last.material = nullptr;
            repeatCount = 0;
        } else if (repeatCount > 0) {
            if (lastChannels != nullptr)
                m_Batcher.Add(renderer, object.subMesh, lastChannels, visible.matrix, visible.transformType);
            continue;
        }
        // Passing true selects the fixed-function lightmap set-up.
        SetupLightmaps(lightmaps, state.lightmapIndex, state.lightmapST, true);
        SetupVertexLights(lights.count, lights.GetLights());
        // A null result means this pass is not drawn, and the equal entries that follow are not
        // drawn either.
        lastChannels = object.material->SetPassWithShader(state.passIndex, object.shader, record.subShaderIndex);
        if (lastChannels != nullptr)
            m_Batcher.Add(renderer, object.subMesh, lastChannels, visible.matrix, visible.transformType);
    }
    // The last batch goes out before the view matrix is reloaded and the cursor draws the
    // remaining renderables below the group's queue end.
    m_Batcher.Flush();
    SetTextureCombinerCaching(false);
    device.SetViewMatrix(m_Loop->GetWorldToCamera());
    cursor.DrawRest();
}

} // namespace Velto
