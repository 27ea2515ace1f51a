#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>

namespace Velto {

namespace {

constexpr const char* kRenderLoopSource = "Runtime/Camera/RenderLoops/RenderLoopPrivate";

int16_t ClampQueue(int queue)
{
    return static_cast<int16_t>(
        std::clamp(queue, int{std::numeric_limits<int16_t>::min()}, int{std::numeric_limits<int16_t>::max()}));
}

// The entries' order before sorting: built object by object, passes in order.
bool ComesFirstInList(const RenderPassEntry& a, const RenderPassEntry& b)
{
    if (a.objectIndex != b.objectIndex)
        return a.objectIndex < b.objectIndex;
    return (a.passKey & kPassKeyIndexMask) < (b.passKey & kPassKeyIndexMask);
}

// The passes the stand-in loop draws: Always, and the path's unlit base
// pass (Vertex on the vertex-lit path, ForwardBase on the forward path).
bool AcceptsLightMode(ShaderText::LightMode mode, bool vertexLit)
{
    if (mode == ShaderText::kLightModeAlways)
        return true;
    return vertexLit ? mode == ShaderText::kLightModeVertex : mode == ShaderText::kLightModeForwardBase;
}

const ShaderText::SubShader* FirstSubShader(const Shader* shader)
{
    const ShaderText::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr)
        intShader = Shader::GetDefaultIntShader();
    if (intShader == nullptr || intShader->m_SubShaders.empty())
        return nullptr;
    return intShader->m_SubShaders.front().get();
}

// The render manager's renderables whose queue lies in [from, to).
void RenderQueueRenderables(const RenderLoop& loop, int from, int to)
{
    if (loop.GetNoQueueCallbacks() || from >= to)
        return;
    const RenderManager* manager = GetRenderManager();
    if (manager == nullptr)
        return;
    const std::vector<std::pair<int, Renderable*>> renderables = manager->GetRenderables();
    for (const auto& [queue, renderable] : renderables) {
        if (queue >= from && queue < to) {
            SetTextureCombinerCaching(false);
            renderable->RenderRenderable(queue);
        }
    }
}

} // namespace

// ---- Sort orders ----

namespace {

// The keys of one pass entry side by side, so that sorting reads one record
// instead of chasing the render object and its material.
struct SortRecord {
    int32_t queue;
    int32_t notFirstPass;   // 0 for the first accepted pass
    int32_t staticBatchKey;
    int32_t materialIndex;
    InstanceID materialID;
    uint32_t passIndex;
    float sortDistance;
    RenderPassEntry entry;
};

// Keys after the queue (and, for the transparent order, the distance).
inline bool MaterialKeysBefore(const SortRecord& a, const SortRecord& b, int& outOrder)
{
    if (a.notFirstPass != b.notFirstPass)
        outOrder = a.notFirstPass < b.notFirstPass ? -1 : 1;
    else if (a.staticBatchKey != b.staticBatchKey)
        outOrder = a.staticBatchKey < b.staticBatchKey ? -1 : 1;
    else if (a.staticBatchKey == 0 && a.materialIndex != b.materialIndex)
        outOrder = a.materialIndex < b.materialIndex ? -1 : 1;
    else if (a.materialID != b.materialID)
        outOrder = a.materialID < b.materialID ? -1 : 1;
    else if (a.passIndex != b.passIndex)
        outOrder = a.passIndex < b.passIndex ? -1 : 1;
    else
        return false;
    return true;
}

inline bool ListOrderBefore(const SortRecord& a, const SortRecord& b)
{
    return ComesFirstInList(a.entry, b.entry);
}

// Decorates, sorts and writes the entries back. Main thread only: the
// scratch records keep their capacity from frame to frame.
template<class Less>
void SortDecorated(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                   std::vector<RenderPassEntry>& entries, Less less)
{
    static std::vector<SortRecord> records;
    records.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const RenderPassEntry& entry = entries[i];
        const RenderObject& object = objects[static_cast<size_t>(entry.objectIndex)];
        records[i] = {object.queue,
                      (entry.passKey & firstPassBit) != 0 ? 0 : 1,
                      object.staticBatchKey,
                      object.materialIndex,
                      object.material != nullptr ? object.material->GetInstanceID() : 0,
                      entry.passKey & kPassKeyIndexMask,
                      object.sortDistance,
                      entry};
    }
    std::sort(records.begin(), records.end(), less);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = records[i].entry;
}

} // namespace

void SortOpaqueEntries(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                       std::vector<RenderPassEntry>& entries)
{
    SortDecorated(objects, firstPassBit, entries, [](const SortRecord& a, const SortRecord& b) {
        if (a.queue != b.queue)
            return a.queue < b.queue;
        if (int order = 0; MaterialKeysBefore(a, b, order))
            return order < 0;
        if (a.sortDistance != b.sortDistance)
            return a.sortDistance > b.sortDistance;
        return ListOrderBefore(a, b);
    });
}

void SortTransparentEntries(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                            std::vector<RenderPassEntry>& entries)
{
    SortDecorated(objects, firstPassBit, entries, [](const SortRecord& a, const SortRecord& b) {
        if (a.queue != b.queue)
            return a.queue < b.queue;
        if (a.sortDistance != b.sortDistance)
            return a.sortDistance < b.sortDistance;
        if (int order = 0; MaterialKeysBefore(a, b, order))
            return order < 0;
        return ListOrderBefore(a, b);
    });
}

// ---- RenderLoop ----

RenderLoop::RenderLoop() = default;

RenderLoop::~RenderLoop()
{
    ReleaseTempTextures();
}

void RenderLoop::Prepare(Camera& camera, bool noCallbacks)
{
    m_Camera = &camera;
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_CameraPosition = camera.GetWorldPosition();
    m_Orthographic = camera.GetOrthographic();
    m_NoQueueCallbacks = noCallbacks;
    m_OpaqueObjects.clear();
    m_TransparentObjects.clear();
    m_TempTextureCount = 0;
}

void RenderLoop::BuildRenderObjects(const std::vector<VisibleNode*>& visible)
{
    for (VisibleNode* node : visible) {
        if (node == nullptr || node->sceneNode == nullptr)
            continue;
        const Vector3f centre = node->sceneNode->worldBounds.m_Center;
        const float z = m_WorldToCamera.Get(2, 0) * centre.x + m_WorldToCamera.Get(2, 1) * centre.y +
                        m_WorldToCamera.Get(2, 2) * centre.z + m_WorldToCamera.Get(2, 3);
        const float sortDistance = m_Orthographic ? z : -SqrMagnitude(centre - m_CameraPosition);
        BaseRenderer& renderer = *node->sceneNode->renderer;
        const int materialCount = renderer.GetMaterialCount();
        for (int i = 0; i < materialCount; ++i) {
            Material* material = renderer.GetMaterial(i).Get();
            if (material == nullptr)
                material = Material::GetDefaultMaterial();
            RenderObject object;
            object.material = material;
            // Material queues are int32 ("Overlay+40000"); the record keeps 16 bits.
            const int queue = material->GetRenderQueue();
            object.queue = ClampQueue(queue);
            object.subMesh = static_cast<uint16_t>(renderer.GetSubsetIndex(i));
            object.materialIndex = i;
            object.staticBatchKey = renderer.GetStaticBatchMeshID();
            object.sortDistance = sortDistance;
            object.viewDepth = -z;
            object.visibleNode = node;
            object.shader = material->GetShader();
            (queue <= kOpaqueQueueLimit ? m_OpaqueObjects : m_TransparentObjects).push_back(object);
        }
    }
}

void RenderLoop::SetQueueRange(int start, int end)
{
    m_QueueStart = start;
    m_QueueEnd = end;
}

void RenderLoop::Run(Camera& camera, RenderLoop& loop, int renderingPath, const std::vector<VisibleNode*>& visible,
                     bool noCallbacks)
{
    loop.Prepare(camera, noCallbacks);
    loop.BuildRenderObjects(visible);
    loop.SetQueueRange(0, kOpaqueQueueLimit + 1);
    const bool vertexLitOpaque = renderingPath != kRenderPathForward && renderingPath != kRenderPathPrePass;
    if (renderingPath == kRenderPathPrePass)
        LogFormatted(kLogModeError, 0, kRenderLoopSource, 310, "%s",
                     "Pre-pass rendering loop should never happen on this platform!");
    else
        loop.DrawGroup(loop.m_OpaqueObjects, false, vertexLitOpaque);
    camera.RenderSkybox();
    loop.SetQueueRange(kOpaqueQueueLimit + 1, kQueueMaximum);
    // Unknown paths draw the transparent group forward.
    loop.DrawGroup(loop.m_TransparentObjects, true, renderingPath == kRenderPathVertexLit);
}

const std::vector<RenderPassEntry>& RenderLoop::BuildSortedPassEntries(const std::vector<RenderObject>& objects,
                                                                     bool transparent, bool vertexLit)
{
    const uint32_t firstBit = vertexLit ? kVertexLitFirstPassBit : kForwardFirstPassBit;
    const uint32_t multiBit = vertexLit ? kVertexLitMultiPassBit : kForwardMultiPassBit;
    m_PassEntries.clear();
    for (size_t i = 0; i < objects.size(); ++i) {
        const ShaderText::SubShader* subShader = FirstSubShader(objects[i].shader);
        if (subShader == nullptr)
            continue;
        const size_t firstEntry = m_PassEntries.size();
        for (size_t p = 0; p < subShader->m_Passes.size(); ++p) {
            const ShaderText::LightMode mode = subShader->m_Passes[p]->GetLightMode();
            if (!AcceptsLightMode(mode, vertexLit))
                continue;
            uint32_t key = static_cast<uint32_t>(p) & kPassKeyIndexMask;
            if (!vertexLit)
                key |= static_cast<uint32_t>(mode) << kPassKeyLightModeShift;
            m_PassEntries.push_back({static_cast<int32_t>(i), key});
        }
        if (m_PassEntries.size() > firstEntry)
            m_PassEntries[firstEntry].passKey |= firstBit;
        if (m_PassEntries.size() > firstEntry + 1) {
            for (size_t e = firstEntry; e < m_PassEntries.size(); ++e)
                m_PassEntries[e].passKey |= multiBit;
        }
    }
    if (transparent)
        SortTransparentEntries(objects, firstBit, m_PassEntries);
    else
        SortOpaqueEntries(objects, firstBit, m_PassEntries);
    return m_PassEntries;
}

// Stand-in for the forward and vertex-lit loops until lights exist: every
// accepted pass of every render object, sorted as those loops sort, drawn
// without lights, lightmaps or batching.
void RenderLoop::DrawGroup(const std::vector<RenderObject>& objects, bool transparent, bool vertexLit)
{
    BuildSortedPassEntries(objects, transparent, vertexLit);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_WorldToCamera);
    int renderablesDoneTo = m_QueueStart;
    for (const RenderPassEntry& entry : m_PassEntries) {
        const RenderObject& object = objects[static_cast<size_t>(entry.objectIndex)];
        RenderQueueRenderables(*this, renderablesDoneTo, object.queue);
        renderablesDoneTo = std::max<int>(renderablesDoneTo, object.queue);
        const int passIndex = static_cast<int>(entry.passKey & kPassKeyIndexMask);
        if (!CanRunPassAtQuality(passIndex, *object.material))
            continue;
        BaseRenderer& renderer = *object.visibleNode->sceneNode->renderer;
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecScale, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        renderer.ApplyCustomProperties(object.materialIndex);
        const ChannelAssigns* channels = object.material->SetPassWithShader(passIndex, object.shader, 0);
        if (channels == nullptr)
            continue;
        SetWorldMatrixWithTransformType(object.visibleNode->matrix, object.visibleNode->transformType);
        renderer.Render(object.subMesh, *channels);
    }
    RenderQueueRenderables(*this, renderablesDoneTo, m_QueueEnd);
}

void RenderLoop::AddTempTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (m_TempTextureCount < kMaxTempTextures) {
        m_TempTextures[m_TempTextureCount++] = texture;
        return;
    }
    ReleaseTempBufferIfManaged(texture);
}

void RenderLoop::ReleaseTempTextures()
{
    for (int i = 0; i < m_TempTextureCount; ++i) {
        ReleaseTempBufferIfManaged(m_TempTextures[i]);
        m_TempTextures[i] = nullptr;
    }
    m_TempTextureCount = 0;
    ShaderText::ReleaseGrabTextures();
}

// ---- Shared routines ----

void SetWorldMatrixWithTransformType(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix);
    device.SetNormalizationMode(transformType & 6, (transformType & 8) != 0);
}

bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& lightmapST,
                    bool fixedFunction)
{
    static const int kLightmapOff = GetShaderKeyword("LIGHTMAP_OFF");
    static const int kLightmapOn = GetShaderKeyword("LIGHTMAP_ON");
    Texture2D* lightmap = nullptr;
    Texture2D* indirect = nullptr;
    if (settings != nullptr && lightmapIndex >= 0 &&
        static_cast<size_t>(lightmapIndex) < settings->GetLightmaps().size()) {
        const LightmapData& data = settings->GetLightmaps()[static_cast<size_t>(lightmapIndex)];
        lightmap = data.m_Lightmap.Get();
        indirect = data.m_IndirectLightmap.Get();
    }
    if (lightmap == nullptr) {
        g_ShaderKeywords = (g_ShaderKeywords | (1u << kLightmapOff)) & ~(1u << kLightmapOn);
        return false;
    }
    g_ShaderKeywords = (g_ShaderKeywords | (1u << kLightmapOn)) & ~(1u << kLightmapOff);
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmap).SetTexture(lightmap);
    ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmapInd)
        .SetTexture(indirect != nullptr ? indirect : GetBuiltinDefaultTexture());
    params.SetVectorParam(kShaderVecLightmapST, lightmapST);
    if (fixedFunction) {
        Matrix4x4f matrix = Matrix4x4f::identity;
        matrix.Get(0, 0) = lightmapST.x;
        matrix.Get(1, 1) = lightmapST.y;
        matrix.Get(0, 3) = lightmapST.z;
        matrix.Get(1, 3) = lightmapST.w;
        params.SetMatrixParam(kShaderMatLightmapMatrix, matrix);
    }
    return true;
}

Vector4f GetRendererLightmapST(const BaseRenderer& renderer)
{
    if (renderer.GetStaticBatchMeshID() != 0)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    return renderer.GetLightmapTilingOffset();
}

bool CanRunPassAtQuality(int passIndex, Material& material)
{
    const ShaderText::SubShader* subShader = FirstSubShader(material.GetShader());
    if (subShader == nullptr || passIndex < 0 || static_cast<size_t>(passIndex) >= subShader->m_Passes.size())
        return true;
    const int32_t required = subShader->m_Passes[static_cast<size_t>(passIndex)]->m_LightModeAndOptions & 0xFFFF;
    const int32_t available = GetCameraServices().getSoftVegetation() ? 1 : 0;
    return (required & ~available) == 0;
}

void SetTextureCombinerCaching(bool on)
{
    RenderLoopStateCacheValid = on;
}

} // namespace Velto
