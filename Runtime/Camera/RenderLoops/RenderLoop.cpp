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

// Material order shared by both groups: static-batch key, then material
// index (both keys 0), material instance ID, pass index.
int CompareMaterialKeys(const RenderObject& a, const RenderObject& b, uint32_t keyA, uint32_t keyB)
{
    if (a.staticBatchKey != b.staticBatchKey)
        return a.staticBatchKey < b.staticBatchKey ? -1 : 1;
    if (a.staticBatchKey == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex ? -1 : 1;
    if (a.material != b.material) {
        const InstanceID idA = a.material != nullptr ? a.material->GetInstanceID() : 0;
        const InstanceID idB = b.material != nullptr ? b.material->GetInstanceID() : 0;
        if (idA != idB)
            return idA < idB ? -1 : 1;
    }
    const uint32_t passA = keyA & kPassKeyIndexMask;
    const uint32_t passB = keyB & kPassKeyIndexMask;
    if (passA != passB)
        return passA < passB ? -1 : 1;
    return 0;
}

// Entries with the first-pass bit first.
int CompareFirstPass(uint32_t keyA, uint32_t keyB, uint32_t firstPassBit)
{
    const bool firstA = (keyA & firstPassBit) != 0;
    const bool firstB = (keyB & firstPassBit) != 0;
    if (firstA != firstB)
        return firstA ? -1 : 1;
    return 0;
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

bool CompareOpaqueEntries::operator()(const RenderPassEntry& a, const RenderPassEntry& b) const
{
    const RenderObject& ra = objects[static_cast<size_t>(a.objectIndex)];
    const RenderObject& rb = objects[static_cast<size_t>(b.objectIndex)];
    if (ra.queue != rb.queue)
        return ra.queue < rb.queue;
    if (const int c = CompareFirstPass(a.passKey, b.passKey, firstPassBit); c != 0)
        return c < 0;
    if (const int c = CompareMaterialKeys(ra, rb, a.passKey, b.passKey); c != 0)
        return c < 0;
    return ra.sortDistance > rb.sortDistance;
}

bool CompareTransparentEntries::operator()(const RenderPassEntry& a, const RenderPassEntry& b) const
{
    const RenderObject& ra = objects[static_cast<size_t>(a.objectIndex)];
    const RenderObject& rb = objects[static_cast<size_t>(b.objectIndex)];
    if (ra.queue != rb.queue)
        return ra.queue < rb.queue;
    if (ra.sortDistance != rb.sortDistance)
        return ra.sortDistance < rb.sortDistance;
    if (const int c = CompareFirstPass(a.passKey, b.passKey, firstPassBit); c != 0)
        return c < 0;
    return CompareMaterialKeys(ra, rb, a.passKey, b.passKey) < 0;
}

void SortOpaqueEntries(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                       std::vector<RenderPassEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), CompareOpaqueEntries{objects, firstPassBit});
}

void SortTransparentEntries(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                            std::vector<RenderPassEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), CompareTransparentEntries{objects, firstPassBit});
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

// Stand-in for the forward and vertex-lit loops until lights exist: every
// accepted pass of every render object, sorted as those loops sort, drawn
// without lights, lightmaps or batching.
void RenderLoop::DrawGroup(const std::vector<RenderObject>& objects, bool transparent, bool vertexLit)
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
    if (IsRenderBufferManagerCreated())
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

void RenderLoop::ReleaseTempTextures()
{
    for (int i = 0; i < m_TempTextureCount; ++i) {
        if (IsRenderBufferManagerCreated())
            GetRenderBufferManager().ReleaseTempBuffer(m_TempTextures[i]);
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
    params.GetTexEnvParam(kShaderTexVeltoLightmap).SetTexture(lightmap);
    params.GetTexEnvParam(kShaderTexVeltoLightmapInd)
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
