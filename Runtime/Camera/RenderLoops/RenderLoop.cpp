#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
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

void AppendAcceptedPasses(const ShaderText::SubShader& subShader, int objectIndex, const PassKeyLayout& layout,
                          PassAcceptor accepts, const void* context, std::vector<RenderPassEntry>& entries)
{
    const int passCount = std::min<int>(subShader.m_PassCount, static_cast<int>(subShader.m_Passes.size()));
    int accepted = 0;
    for (int k = 0; k < passCount && accepted < 2; ++k)
        accepted += accepts(*subShader.m_Passes[static_cast<size_t>(k)], context) ? 1 : 0;
    bool first = true;
    for (int k = 0; k < passCount; ++k) {
        const ShaderText::Pass& pass = *subShader.m_Passes[static_cast<size_t>(k)];
        if (!accepts(pass, context))
            continue;
        uint32_t key = static_cast<uint32_t>(k) & kPassKeyIndexMask;
        if (layout.withLightMode)
            key |= static_cast<uint32_t>(pass.GetLightMode()) << kPassKeyLightModeShift;
        if (first)
            key |= layout.firstPassBit;
        if (accepted >= 2)
            key |= layout.multiPassBit;
        first = false;
        entries.push_back({static_cast<int32_t>(objectIndex), key});
    }
}

// ---- RenderLoop ----

RenderLoop::RenderLoop()
    : m_ForwardLoop(std::make_unique<ForwardRenderLoop>())
    , m_VertexLitLoop(std::make_unique<VertexLitRenderLoop>())
{
}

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
    if (renderingPath == kRenderPathPrePass) {
        LogFormatted(kLogModeError, 0, kRenderLoopSource, 310, "%s",
                     "Pre-pass rendering loop should never happen on this platform!");
    } else if (renderingPath == kRenderPathForward) {
        loop.m_ForwardLoop->Prepare(loop, loop.m_OpaqueObjects, true, false);
    } else {
        loop.m_VertexLitLoop->Prepare(loop, loop.m_OpaqueObjects, true);
    }
    camera.RenderSkybox();
    loop.SetQueueRange(kOpaqueQueueLimit + 1, kQueueMaximum);
    // Unknown paths draw the transparent group forward.
    if (renderingPath == kRenderPathVertexLit)
        loop.m_VertexLitLoop->Prepare(loop, loop.m_TransparentObjects, false);
    else
        loop.m_ForwardLoop->Prepare(loop, loop.m_TransparentObjects, false, false);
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

// ---- Queue-positioned renderables ----

QueueRenderableCursor::QueueRenderableCursor(const RenderLoop& loop)
    : m_QueueStart(loop.GetQueueStart())
    , m_QueueEnd(loop.GetQueueEnd())
{
    const RenderManager* manager = GetRenderManager();
    if (!loop.GetNoQueueCallbacks() && manager != nullptr)
        m_Renderables = &manager->GetRenderables();
}

void QueueRenderableCursor::DrawCurrent()
{
    SetTextureCombinerCaching(false);
    (*m_Renderables)[m_Next].second->RenderRenderable((*m_Renderables)[m_Next].first);
}

void QueueRenderableCursor::DrawUpTo(int queue)
{
    if (m_Renderables == nullptr)
        return;
    for (; m_Next < m_Renderables->size() && (*m_Renderables)[m_Next].first <= queue; ++m_Next) {
        // One below the start belongs to the previous group.
        if ((*m_Renderables)[m_Next].first >= m_QueueStart)
            DrawCurrent();
    }
}

void QueueRenderableCursor::DrawRest()
{
    if (m_Renderables == nullptr)
        return;
    while (m_Next < m_Renderables->size() && (*m_Renderables)[m_Next].first < m_QueueStart)
        ++m_Next;
    for (; m_Next < m_Renderables->size() && (*m_Renderables)[m_Next].first < m_QueueEnd; ++m_Next)
        DrawCurrent();
}

// ---- Subshaders ----

int FindPathSubShader(const Shader* shader, int pathGroup)
{
    const ShaderText::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr)
        intShader = Shader::GetDefaultIntShader();
    if (intShader == nullptr)
        return -1;
    const int index = intShader->m_PathSubShader[pathGroup];
    return index >= 0 && static_cast<size_t>(index) < intShader->m_SubShaders.size() ? index : -1;
}

const ShaderText::SubShader* GetSubShader(const Shader* shader, int subShaderIndex)
{
    const ShaderText::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr)
        intShader = Shader::GetDefaultIntShader();
    if (intShader == nullptr || subShaderIndex < 0 || static_cast<size_t>(subShaderIndex) >= intShader->m_SubShaders.size())
        return nullptr;
    return intShader->m_SubShaders[static_cast<size_t>(subShaderIndex)].get();
}

// ---- Render settings ----

ColorRGBAf GetLevelAmbientLight()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
}

void SetupLevelAmbient()
{
    if (const RenderSettings* settings = GetRenderSettings()) {
        settings->SetupAmbient();
        return;
    }
    const ColorRGBAf ambient = GetLevelAmbientLight();
    GetGfxDevice().SetAmbient(ColorRGBAf(ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a * 0.5f));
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
    if (!GetLightmapTextures(settings, lightmapIndex, lightmap, indirect)) {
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

bool GetLightmapTextures(const LightmapSettings* settings, int lightmapIndex, Texture2D*& outLightmap,
                         Texture2D*& outIndirect)
{
    outLightmap = nullptr;
    outIndirect = nullptr;
    if (settings == nullptr || lightmapIndex < 0 || static_cast<size_t>(lightmapIndex) >= settings->GetLightmaps().size())
        return false;
    const LightmapData& data = settings->GetLightmaps()[static_cast<size_t>(lightmapIndex)];
    outLightmap = data.m_Lightmap.Get();
    outIndirect = data.m_IndirectLightmap.Get();
    if (outLightmap == nullptr)
        outIndirect = nullptr;
    return outLightmap != nullptr;
}

Vector4f GetRendererLightmapST(const BaseRenderer& renderer)
{
    if (renderer.GetStaticBatchMeshID() != 0)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    return renderer.GetLightmapTilingOffset();
}

int GetQualityPassOptions()
{
    return GetCameraServices().getSoftVegetation() ? 1 : 0;
}

void SetTextureCombinerCaching(bool on)
{
    RenderLoopStateCacheValid = on;
}

} // namespace Velto
