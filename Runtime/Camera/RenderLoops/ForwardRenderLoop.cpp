/*
 * Runs the forward path over one group of render objects and draws it. Prepare picks each object's
 * subshader: the forward one, or else a vertex-lit one run through emulation. It writes the
 * object's selected lights into m_LightSets and appends the passes ShouldRenderPassForward
 * accepts, then sorts the entries and calls Draw. Draw walks the sorted entries in queue order and
 * draws the queue renderables between them. DrawEntry feeds the dynamic batcher and flushes it
 * whenever the ForwardBatchState changes. m_Applied holds the forward base set-up that Draw,
 * DrawEntry and SetupBaseLightsAndLightmap share, and it is cleared at each queue switch and each
 * entry of another light mode.
 */
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Color.h"

#include <cmath>
#include <cstring>

namespace Velto {

namespace {

// Passed to the constructors of both scratch buffers, the light sets and the light-selection
// scratch.
constexpr size_t kForwardBufferBytes = 8192;
// Marks a record whose object has no usable subshader: it gets no pass entries, and GetLightSet
// returns null for it.
constexpr int kNoForwardSubShader = -1;

} // namespace

bool ShouldRenderPassForward(int qualityOptions, int passOptions, int lightMode, bool lightmapped, bool rgbmLightmaps,
                             bool vertexLitEmulation, bool hasExtraPixelLights)
{
    // A vertex-lit subshader runs its passes as the vertex-lit loop would.
    if (vertexLitEmulation)
        return ShouldRenderPassVertexLit(qualityOptions, passOptions, lightMode, lightmapped, rgbmLightmaps);
    // A pass that needs any option the quality settings lack is skipped. For example, passOptions
    // 1 with qualityOptions 0 gives 1 & ~0 = 1, so the pass is rejected.
    if ((passOptions & ~qualityOptions) != 0)
        return false;
    // On a forward subshader only Always and ForwardBase passes always run. ForwardAdd runs only
    // when the object has pixel lights to add, and every other light mode is dropped.
    switch (lightMode) {
    case ShaderText::kLightModeAlways:
    case ShaderText::kLightModeForwardBase:
        return true;
    case ShaderText::kLightModeForwardAdd:
        return hasExtraPixelLights;
    default:
        return false;
    }
}

namespace {

// A null set never equals anything, not even another null. So the default-constructed
// ForwardBatchState, whose lightSet is null, never matches, and the first entry always flushes.
bool LightSetsEqual(const ForwardLightSet* a, const ForwardLightSet* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a == b)
        return true;
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    // b has the same counts here, because they were checked above, so both ranges hold this many
    // light pointers.
    const int lights = a->pixelLightCount + a->vertexLightCount;
    if (!std::equal(a->GetLights(), a->GetLights() + lights, b->GetLights()))
        return false;
    // The SH coefficients are compared bytewise, and the fades with a 1e-6 tolerance.
    return std::memcmp(a->sh, b->sh, sizeof(a->sh)) == 0 && std::fabs(a->fadeFirst - b->fadeFirst) <= 1e-6f &&
           std::fabs(a->fadeLast - b->fadeLast) <= 1e-6f;
}

} // namespace

// Two entries share a batch only when every field matches. inverseScale may differ by up to 1e-6,
// but the lightmap tiling must match exactly.
bool ForwardBatchState::Equals(const ForwardBatchState& a, const ForwardBatchState& b)
{
    if (&a == &b)
        return true;
    return a.transformType == b.transformType && a.material == b.material && a.shader == b.shader &&
           LightSetsEqual(a.lightSet, b.lightSet) && a.subShaderIndex == b.subShaderIndex &&
           a.lightMode == b.lightMode && a.passIndex == b.passIndex &&
           std::fabs(a.inverseScale - b.inverseScale) <= 1e-6f && a.lightmapIndex == b.lightmapIndex &&
           a.lightmapST.x == b.lightmapST.x && a.lightmapST.y == b.lightmapST.y && a.lightmapST.z == b.lightmapST.z &&
           a.lightmapST.w == b.lightmapST.w;
}

namespace {

// What decides whether one object's passes run.
struct ForwardPassRules {
    int qualityOptions;
    bool lightmapped;
    bool rgbmLightmaps;
    bool vertexLitEmulation;
    bool extraPixelLights;
};

// The context must point to a ForwardPassRules. The low 16 bits of m_LightModeAndOptions are
// passed on as the pass's options.
bool AcceptsForwardPass(const ShaderText::Pass& pass, const void* context)
{
    const ForwardPassRules& rules = *static_cast<const ForwardPassRules*>(context);
    return ShouldRenderPassForward(rules.qualityOptions, pass.m_LightModeAndOptions & 0xFFFF, pass.GetLightMode(),
                                   rules.lightmapped, rules.rgbmLightmaps, rules.vertexLitEmulation,
                                   rules.extraPixelLights);
}

} // namespace

ForwardRenderLoop::ForwardRenderLoop()
    : m_LightSets(kForwardBufferBytes)
    , m_Scratch(kForwardBufferBytes)
{
}

// Returns null for an out-of-range index or an object without a subshader. The pointer points into
// m_LightSets, so the next Prepare invalidates it.
const ForwardLightSet* ForwardRenderLoop::GetLightSet(int objectIndex) const
{
    if (objectIndex < 0 || static_cast<size_t>(objectIndex) >= m_Records.size() ||
        m_Records[static_cast<size_t>(objectIndex)].subShaderIndex == kNoForwardSubShader)
        return nullptr;
    return m_LightSets.At<ForwardLightSet>(static_cast<size_t>(m_Records[static_cast<size_t>(objectIndex)].lightSetOffset));
}

void ForwardRenderLoop::Prepare(RenderLoop& loop, const std::vector<RenderObject>& objects, bool opaqueSort,
                                bool noBatching)
{
    // Draw reads both pointers, so the loop and the object vector must outlive the Draw that
    // Prepare ends with.
    m_Loop = &loop;
    m_Objects = &objects;
    // Both ES devices have fewer than three texture units: no RGBM lightmaps.
    const bool rgbmLightmaps = false;
    const int qualityOptions = GetQualityPassOptions();
    const int pixelLightBudget = GetCameraEnvironment().GetPixelLightCount();
    const ColorRGBAf ambient = GetLevelAmbientLight();
    // The records, the light sets and the entries all restart on each call.
    m_Records.clear();
    m_LightSets.Clear();
    m_PassEntries.clear();
    for (size_t n = 0; n < objects.size(); ++n) {
        const RenderObject& object = objects[n];
        const SceneNode& node = *object.visibleNode->sceneNode;
        const bool lightmapped = node.renderer->IsLightmapped();
        // A record is pushed for every object, including skipped ones, so m_Records[n] always
        // matches objects[n] and entry.objectIndex can index both.
        m_Records.push_back({object.visibleNode->inverseScale, 0, kNoForwardSubShader});
        bool vertexLitEmulation = false;
        bool mainPixelOnly = false;
        int subShaderIndex = FindPathSubShader(object.shader, kPathGroupForward);
        const ShaderText::SubShader* subShader = GetSubShader(object.shader, subShaderIndex);
        if (subShader != nullptr) {
            // A forward subshader without a forward add pass asks the light selection to keep its
            // pixel lighting to the main light.
            mainPixelOnly = !subShader->m_HasForwardAddPass;
        } else {
            // With no forward subshader, the fallback picks the lightmapped vertex group for
            // lightmapped renderers and the plain vertex group otherwise.
            subShaderIndex = FindPathSubShader(object.shader, lightmapped ? kPathGroupVertexLM : kPathGroupVertex);
            subShader = GetSubShader(object.shader, subShaderIndex);
            vertexLitEmulation = true;
        }
        // No subshader on either path: the record keeps kNoForwardSubShader and the object
        // contributes no entries.
        if (subShader == nullptr)
            continue;
        ObjectRecord& record = m_Records.back();
        record.subShaderIndex = subShaderIndex;
        // SelectForwardLights writes the set into m_LightSets and returns its offset, which
        // DrawEntry and GetLightSet later resolve with At.
        record.lightSetOffset = static_cast<int32_t>(
            GetLightList().SelectForwardLights(node, lightmapped, vertexLitEmulation, pixelLightBudget, mainPixelOnly,
                                               ambient, m_LightSets, m_Scratch));
        // Any pixel lights left in the set enable the object's ForwardAdd passes.
        const bool extraPixelLights =
            m_LightSets.At<ForwardLightSet>(static_cast<size_t>(record.lightSetOffset))->pixelLightCount != 0;

        const ForwardPassRules rules{qualityOptions, lightmapped, rgbmLightmaps, vertexLitEmulation, extraPixelLights};
        AppendAcceptedPasses(*subShader, static_cast<int>(n), kForwardKeyLayout, &AcceptsForwardPass, &rules,
                             m_PassEntries);
    }
    // Each opaque or transparent order puts an object's first accepted pass, marked by
    // kForwardFirstPassBit, ahead of its later passes within the same material keys.
    if (opaqueSort)
        SortOpaqueEntries(objects, kForwardFirstPassBit, m_PassEntries);
    else
        SortTransparentEntries(objects, kForwardFirstPassBit, m_PassEntries);
    Draw(noBatching);
}

void ForwardRenderLoop::Draw(bool noBatching)
{
    SetNoShadowsKeywords();
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_Loop->GetWorldToCamera());
    QueueRenderableCursor cursor(*m_Loop);
    // Entries are drawn in ascending queue order, so a single cursor can move forward through the
    // queue renderables.
    int currentQueue = m_Loop->GetQueueStart();
    ForwardBatchState last;
    m_Applied = {};
    for (const RenderPassEntry& entry : m_PassEntries) {
        const RenderObject& object = (*m_Objects)[static_cast<size_t>(entry.objectIndex)];
        // Before the first entry of a higher queue, the batched draws are flushed so they land
        // ahead of the renderables the cursor draws up to that queue.
        if (object.queue > currentQueue) {
            m_Batcher.Flush();
            cursor.DrawUpTo(object.queue);
            currentQueue = object.queue;
            // The queue's other renderables may have set anything up.
            m_Applied = {};
        }
        DrawEntry(entry, last, noBatching);
    }
    // Whatever is still batched is drawn first, and then the renderables up to the end of the
    // range follow.
    m_Batcher.Flush();
    SetNoShadowsKeywords();
    cursor.DrawRest();
    // Restores the view matrix, which the renderables drawn by the cursor may have changed.
    device.SetViewMatrix(m_Loop->GetWorldToCamera());
}

void ForwardRenderLoop::DrawEntry(const RenderPassEntry& entry, ForwardBatchState& last, bool noBatching)
{
    const RenderObject& object = (*m_Objects)[static_cast<size_t>(entry.objectIndex)];
    const ObjectRecord& record = m_Records[static_cast<size_t>(entry.objectIndex)];
    VisibleNode& visible = *object.visibleNode;
    BaseRenderer& renderer = *visible.sceneNode->renderer;
    const ForwardLightSet& lights = *m_LightSets.At<ForwardLightSet>(static_cast<size_t>(record.lightSetOffset));
    // The pass key holds the pass index in its low bits and the light mode at
    // kPassKeyLightModeShift. AppendAcceptedPasses packs it that way when the layout includes the
    // light mode.
    const int passIndex = static_cast<int>(entry.passKey & kPassKeyIndexMask);
    const int lightMode = static_cast<int>((entry.passKey >> kPassKeyLightModeShift) & 0xFFu);

    ForwardBatchState state;
    state.transformType = visible.transformType;
    state.inverseScale = record.inverseScale;
    state.material = object.material;
    state.shader = object.shader;
    state.subShaderIndex = record.subShaderIndex;
    state.lightMode = lightMode;
    state.passIndex = passIndex;
    state.lightSet = &lights;
    state.lightmapIndex = renderer.GetLightmapIndex();
    state.lightmapST = GetRendererLightmapST(renderer);
    // The batch is flushed before a non-static-batched entry of a multi-pass object or under
    // noBatching, before any ForwardAdd entry, and before any state change. After a flush, the
    // entry becomes the new `last`.
    if ((renderer.GetStaticBatchMeshID() == 0 && ((entry.passKey & kForwardMultiPassBit) != 0 || noBatching)) ||
        lightMode == ShaderText::kLightModeForwardAdd || !ForwardBatchState::Equals(state, last)) {
        m_Batcher.Flush();
        last = state;
    }

    GfxDevice& device = GetGfxDevice();
    // Only a run of forward base entries reuses what the one before set up:
    // the other light modes write the device's light vectors themselves.
    const bool base = lightMode == ShaderText::kLightModeForwardBase;
    if (!base)
        m_Applied = {};
    // ambientSet survives only for forward base entries, so every entry of another light mode sets
    // the ambient up again.
    if (!m_Applied.ambientSet) {
        SetupLevelAmbient();
        m_Applied.ambientSet = base;
    }
    // The w component carries the record's inverse scale, and the other components stay zero.
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecScale, Vector4f(0.0f, 0.0f, 0.0f, record.inverseScale));
    // When custom properties were applied, clearing last.material makes the next entry's state
    // differ, so that entry starts a new batch.
    if (renderer.ApplyCustomProperties(object.materialIndex)) {
        m_Batcher.Flush();
        last.material = nullptr;
    }

    const auto setPassAndAdd = [&] {
        const ChannelAssigns* channels = object.material->SetPassWithShader(passIndex, object.shader, record.subShaderIndex);
        // A null channel assignment means the pass could not be set, and the object is not added.
        if (channels != nullptr)
            m_Batcher.Add(renderer, object.subMesh, channels, visible.matrix, visible.transformType);
    };
    switch (lightMode) {
    case ShaderText::kLightModeAlways:
        device.DisableLights(0);
        SetupLightmaps(GetLightmapSettings(), state.lightmapIndex, state.lightmapST, false);
        setPassAndAdd();
        break;
    case ShaderText::kLightModeVertex:
    case ShaderText::kLightModeVertexLM:
    case ShaderText::kLightModeVertexLMRGBM:
        device.SetWorldMatrix(Matrix4x4f::identity);
        SetupLightmaps(GetLightmapSettings(), state.lightmapIndex, state.lightmapST, true);
        SetupVertexLights(lights.vertexLightCount, lights.GetVertexLights());
        setPassAndAdd();
        break;
    case ShaderText::kLightModeForwardBase:
        device.SetWorldMatrix(Matrix4x4f::identity);
        SetupBaseLightsAndLightmap(lights, state.lightmapIndex, state.lightmapST);
        setPassAndAdd();
        // The shadow keywords are reset after the base pass, so that the next draw does not
        // inherit them.
        SetNoShadowsKeywords();
        break;
    case ShaderText::kLightModeForwardAdd:
        // Each pixel light is drawn directly with its own pass set-up, bypassing the batcher.
        for (int j = 0; j < lights.pixelLightCount; ++j) {
            // Only the last pixel light is faded. With three pixel lights, j = 0 and 1 get 1.0 and
            // j = 2 gets fadeFirst.
            const float fade = j == lights.pixelLightCount - 1 ? lights.fadeFirst : 1.0f;
            SetupForwardAddLight(*lights.GetLights()[j], fade);
            const ChannelAssigns* channels =
                object.material->SetPassWithShader(passIndex, object.shader, record.subShaderIndex);
            if (channels == nullptr)
                continue;
            SetWorldMatrixWithTransformType(visible.matrix, visible.transformType);
            renderer.Render(object.subMesh, *channels);
        }
        break;
    default:
        break;
    }
}

// The forward base set-up of one entry; the light vectors, keywords and
// lightmap bindings are written only when they differ from the ones the run's
// previous entry wrote (the same values: the same uniform uploads).
void ForwardRenderLoop::SetupBaseLightsAndLightmap(const ForwardLightSet& lights, int lightmapIndex,
                                                   const Vector4f& lightmapST)
{
    // m_Applied.lights points into m_LightSets, so a repeat comparison is valid only within one
    // Prepare. Draw clears it at the start of each run.
    if (m_Applied.lights == nullptr || !ForwardBaseLightsEqual(*m_Applied.lights, lights)) {
        SetupForwardBaseLights(lights);
        m_Applied.lights = &lights;
    }
    // The tiling is compared bitwise, so any bit difference, including -0 against 0, triggers a
    // rebind.
    if (!m_Applied.lightmapSet || m_Applied.lightmapIndex != lightmapIndex ||
        std::memcmp(&m_Applied.lightmapST, &lightmapST, sizeof(lightmapST)) != 0) {
        SetupLightmaps(GetLightmapSettings(), lightmapIndex, lightmapST, false);
        m_Applied.lightmapSet = true;
        m_Applied.lightmapIndex = lightmapIndex;
        m_Applied.lightmapST = lightmapST;
    }
}

} // namespace Velto
