/*
 * Draws a mesh for a renderer, keeping a user link to the referenced mesh and, when the
 * transform's world scale is non-uniform, a copy of the mesh with that scale baked in. Message
 * handlers only raise flags; GetMeshToDraw rechecks the scale and rebuilds the copy lazily at draw
 * time. RenderBatch, registered with the dynamic batcher, splits a queue of draws into runs:
 * consecutive members of one static batch become one indexed draw from their shared VBO, small
 * meshes are transformed into one dynamic vertex buffer chunk, and anything else is drawn one by
 * one.
 */
#include "Runtime/Camera/MeshRenderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Filters/Mesh/DynamicBatcher.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MeshRenderer, ClassKind::Concrete, &MeshRenderer::InitializeClass, nullptr)

namespace {

// A scale matrix closer than this in every element reuses the copy.
constexpr float kScaleMatrixTolerance = 1e-5f;
constexpr int kScaledMeshHideFlags = 13;

bool MatricesMatch(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i) {
        // Written as a negated less-than so a NaN difference counts as a mismatch.
        if (!(std::fabs(a[i] - b[i]) < kScaleMatrixTolerance))
            return false;
    }
    return true;
}

// The submesh a subset index draws: clamped to the mesh's submeshes, -1 for none.
int ClampedSubMesh(const Mesh& mesh, int subsetIndex)
{
    const int count = mesh.GetSubMeshCount();
    if (count == 0)
        return -1;
    // Example: index 5 on a 3-submesh mesh draws submesh 2, and -1 draws submesh 0.
    return std::clamp(subsetIndex, 0, count - 1);
}

} // namespace

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler<&MeshRenderer::OnTransformChanged>(kOnTransformChanged);
    RegisterMessageHandler<&MeshRenderer::OnDidModifyMeshBounds>(kOnDidModifyMeshBounds);
    RegisterMessageHandler<&MeshRenderer::OnDidModifyMeshDelete>(kOnDidModifyMeshDelete);
    RegisterMessageHandler<&MeshRenderer::OnDidModifyMesh>(kOnDidModifyMesh);
    // The batcher calls RenderBatch for the draws it queues.
    DynamicBatcher::SetBatchDraw(&MeshRenderer::RenderBatch);
}

MeshRenderer::MeshRenderer(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode, kRendererMesh)
{
}

MeshRenderer::~MeshRenderer()
{
    // The scaled copy is deleted, then the user link is dropped so the mesh keeps no pointer to
    // this renderer.
    DestroyScaledMesh();
    LinkToMesh(nullptr);
}

void MeshRenderer::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    UpdateCachedMesh();
}

// ---- The mesh ----

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_MeshReference = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::LinkToMesh(Mesh* mesh)
{
    // Keeps the user registration in step with m_CachedMesh: the old mesh loses this user before
    // the new one gains it; null only unlinks.
    if (m_CachedMesh != nullptr)
        m_CachedMesh->RemoveObjectUser(this);
    m_CachedMesh = mesh;
    if (mesh != nullptr)
        mesh->AddObjectUser(this);
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* const mesh = m_MeshReference.Get();
    // Same mesh as before: the scaled copy and flags stay as they are.
    if (mesh == m_CachedMesh)
        return;
    // A new mesh invalidates the scaled copy; both flags make GetMeshToDraw rebuild it.
    m_RescaleCheckDue = true;
    m_ScaledMeshDirty = true;
    LinkToMesh(mesh);
    // New bounds for the scene.
    RefreshSceneBounds();
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    if (m_ScaledMesh->mesh != nullptr)
        DeleteObjectInstance(m_ScaledMesh->mesh);
    m_ScaledMesh.reset();
}

Mesh* MeshRenderer::GetMeshToDraw()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    // Statically batched renderers never rescale.
    if (!m_RescaleCheckDue || !GetSubsetIndices().empty())
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : m_CachedMesh;
    // The check runs once per change; scale changes and mesh edits set the flag again.
    m_RescaleCheckDue = false;
    Matrix4x4f scale = Matrix4x4f::identity;
    Transform* const transform = GetMatrixSourceTransform();
    // Uniform scale or no transform: the copy is not needed and is deleted.
    if (transform == nullptr || !transform->ComputeWorldScaleMatrixIfNonUniform(scale)) {
        DestroyScaledMesh();
        m_ScaledMeshDirty = false;
        return m_CachedMesh;
    }
    // A clean copy built for nearly the same scale is reused unchanged.
    if (m_ScaledMesh != nullptr && !m_ScaledMeshDirty && MatricesMatch(m_ScaledMesh->matrix, scale))
        return m_ScaledMesh->mesh;
    // The copy object is created once and refilled for later scales.
    if (m_ScaledMesh == nullptr) {
        m_ScaledMesh = std::make_unique<ScaledMeshCache>();
        Mesh* const copy = CreateObjectOfClass<Mesh>();
        copy->ResetToDefaults();
        copy->ActivateAfterLoad(kActivateInstantiated);
        copy->SetHideFlags(kScaledMeshHideFlags);
        m_ScaledMesh->mesh = copy;
    }
    m_ScaledMeshDirty = false;
    m_ScaledMesh->matrix = scale;
    // Writes the cached mesh's data into the copy with the scale applied.
    m_ScaledMesh->mesh->CopyTransformed(*m_CachedMesh, scale);
    return m_ScaledMesh->mesh;
}

// ---- BaseRenderer ----

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (Mesh* const mesh = GetMeshToDraw())
        DrawMeshSubMesh(channels, *mesh, subsetIndex);
}

Mesh* MeshRenderer::GetBatchMesh() const
{
    // Drawing may rebuild the scaled copy, so the non-const path is used.
    return const_cast<MeshRenderer*>(this)->GetMeshToDraw();
}

void MeshRenderer::GetLocalAABB(AABB& outBounds)
{
    const Mesh* const mesh = m_CachedMesh;
    if (mesh == nullptr) {
        outBounds = AABB::zero;
        return;
    }
    // Without subset indices or submeshes the whole mesh's bounds are used.
    if (GetSubsetIndices().empty() || mesh->GetSubMeshCount() == 0) {
        outBounds = mesh->GetBounds();
        return;
    }
    // Subset indices come from files and scripts: each is clamped to the
    // mesh's submeshes before its bounds are read.
    const int materials = std::clamp(GetMaterialCount(), 1, static_cast<int>(GetSubsetIndices().size()));
    Vector3f minimum, maximum;
    for (int i = 0; i < materials; ++i) {
        const AABB& bounds = mesh->GetSubMesh(ClampedSubMesh(*mesh, GetSubsetIndex(i))).localAABB;
        minimum = i == 0 ? bounds.GetMin() : ComponentMin(minimum, bounds.GetMin());
        maximum = i == 0 ? bounds.GetMax() : ComponentMax(maximum, bounds.GetMax());
    }
    // Centre is the midpoint and extent the half-size of the joined min and max.
    outBounds = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

int MeshRenderer::GetStaticBatchMeshID() const
{
    // 0 means not statically batched; RenderBatch treats nonzero IDs as batch keys.
    if (GetSubsetIndices().empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

// ---- Batches ----

namespace {

// Limit on vertex count times requested channel count for a submesh to batch dynamically; e.g.
// with 3 channels at most 300 vertices.
constexpr int kMaxBatchChannelVertices = 900;
constexpr uint32_t kMaxBatchIndices = 32000;

// What the batch draw needs of one queued draw.
struct BatchInstance {
    const BatchedDraw* draw = nullptr;
    Mesh* mesh = nullptr;
    const SubMesh* subMesh = nullptr;   // clamped; null without submeshes
    VBO* vbo = nullptr;
    uint32_t missing = 0;
    int staticBatchID = 0;

    BatchInstance(const BatchedDraw& queued, uint32_t requested)
        : draw(&queued)
        , mesh(queued.renderer->GetBatchMesh())
        , staticBatchID(queued.renderer->GetStaticBatchMeshID())
    {
        // Without a mesh the instance stays undrawable; DrawOneByOne hands it back to the batcher.
        if (mesh == nullptr)
            return;
        const int index = ClampedSubMesh(*mesh, queued.subMeshIndex);
        subMesh = index >= 0 ? &mesh->GetSubMesh(index) : nullptr;
        VertexChannelMask missingChannels = 0;
        vbo = mesh->GetUpdatedVBO(requested, missingChannels);
        missing = missingChannels;
    }
    bool Drawable() const { return subMesh != nullptr && vbo != nullptr; }
    // Only valid on a drawable instance, where subMesh is set.
    bool IsStrip() const { return subMesh->isTriStrip != 0; }
};

int PrimitiveCountFromIndices(uint32_t count, bool strip)
{
    // Strips: n indices make n - 2 triangles; lists: n / 3. Example: 9 indices give 7 as a strip
    // and 3 as a list.
    if (strip)
        return count >= 2 ? static_cast<int>(count - 2) : 0;
    return static_cast<int>(count / 3);
}

void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix);
    device.SetNormalizationMode(transformType & 6, (transformType & 8) != 0);
}

// Each instance with a mesh and a VBO draws its submesh from the VBO; one
// without a mesh is its renderer's own draw (for a mesh renderer: nothing).
void DrawOneByOne(const std::vector<BatchInstance>& run, const ChannelAssigns& channels)
{
    for (const BatchInstance& instance : run) {
        if (instance.mesh == nullptr) {
            DynamicBatcher::DrawAlone(*instance.draw, channels);
            continue;
        }
        if (!instance.Drawable())
            continue;
        SetWorldMatrixAndType(instance.draw->matrix, instance.draw->transformType);
        DrawVBOSubMesh(*instance.vbo, *instance.mesh, channels, instance.draw->subMeshIndex, instance.missing);
    }
}

// The indices of a static batch are read from the combined mesh's own 16-bit
// index buffer (the data its VBO was filled from); a submesh outside it
// cannot be joined.
bool HasReadableIndices(const BatchInstance& instance)
{
    const Mesh& mesh = *instance.mesh;
    // 64-bit sums keep the end from wrapping before it is compared with the buffer size; e.g.
    // first byte 100 and 30 indices end at byte 160.
    const uint64_t end = uint64_t {instance.subMesh->firstByte} + uint64_t {instance.subMesh->indexCount} * 2;
    return mesh.Uses16BitIndices() && instance.subMesh->firstByte % 2 == 0 && end <= mesh.GetIndexBuffer().size();
}

// A run of one static batch: joined indices drawn from the combined mesh's
// VBO with the last instance's matrix (all members share it).
void DrawStaticRun(DynamicBatcher& batcher, const std::vector<BatchInstance>& run, const ChannelAssigns& channels)
{
    const BatchInstance& first = run.front();
    // A single member, an undrawable leader or any member with unreadable indices falls back to
    // separate draws.
    if (run.size() == 1 || !first.Drawable() ||
        !std::all_of(run.begin(), run.end(), [](const BatchInstance& i) { return HasReadableIndices(i); })) {
        DrawOneByOne(run, channels);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const int64_t start = device.ReadDrawTimer();
    batcher.EnsureBuffer();
    uint32_t firstVertex = UINT32_MAX, endVertex = 0, vertices = 0, triangles = 0;
    for (const BatchInstance& instance : run) {
        const auto* indices = reinterpret_cast<const uint16_t*>(instance.mesh->GetIndexBuffer().data());
        vertices += batcher.AppendStripIndices(*instance.subMesh, indices);
        // The draw covers the vertex range from the lowest first vertex to the highest end over
        // all members.
        firstVertex = std::min(firstVertex, instance.subMesh->firstVertex);
        endVertex = std::max(endVertex, instance.subMesh->firstVertex + instance.subMesh->vertexCount);
        triangles += instance.subMesh->triangleCount;
    }
    const BatchedDraw& last = *run.back().draw;
    SetWorldMatrixAndType(last.matrix, last.transformType);
    const bool strip = first.IsStrip();
    first.vbo->DrawCustomIndexed(channels, batcher.GetIndices(), batcher.GetIndexCount(), strip ? 1 : 0, triangles,
        firstVertex, vertices, first.missing);
    // Stats count every member as batched, with the time spent from start to here.
    device.AddBatchStats(static_cast<int>(run.size()), PrimitiveCountFromIndices(batcher.GetIndexCount(), strip),
        static_cast<int>(vertices), device.ReadDrawTimer() - start);
}

// A run of small meshes transformed to world space into one chunk of the
// device's dynamic vertex buffer, drawn with the identity matrix.
void DrawDynamicRun(const std::vector<BatchInstance>& run, uint32_t vertexTotal, uint32_t indexBudget,
    uint32_t requested, const ChannelAssigns& channels)
{
    // A single member gains nothing from a chunk and is drawn alone.
    if (run.size() == 1) {
        DrawOneByOne(run, channels);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const int64_t start = device.ReadDrawTimer();
    DynamicVBO* chunk = device.GetDynamicVBO();
    const bool strip = run.front().IsStrip();
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // Without a dynamic buffer, or if the chunk cannot be reserved, the run is drawn one by one.
    if (chunk == nullptr || !chunk->ReserveChunk(requested, vertexTotal, indexBudget,
                                strip ? kDynamicPrimitiveIndexedStrip : kDynamicPrimitiveTriangles, &vertexData,
                                &indexData)) {
        DrawOneByOne(run, channels);
        return;
    }
    auto* vertexCursor = static_cast<uint8_t*>(vertexData);
    auto* indexCursor = static_cast<uint16_t*>(indexData);
    uint32_t vertices = 0, indices = 0, triangles = 0;
    const int stride = GetVertexStride(requested);
    for (const BatchInstance& instance : run) {
        // Advances both cursors and the vertex and index counters past each mesh's data.
        DynamicBatcher::AppendMesh(vertexCursor, indexCursor, vertices, indices, instance.draw->matrix,
            *instance.mesh, *instance.subMesh, requested, stride);
        triangles += instance.subMesh->triangleCount;
    }
    // Released with the counts actually written, which may be below the reserved budget.
    chunk->ReleaseChunk(vertices, indices);
    // The vertices are in world space: rescaling normals (2) becomes normalising them (4).
    int transformType = run.back().draw->transformType;
    // Example: type 2 | 8 becomes 4 | 8; other bits are kept.
    if (transformType & 2)
        transformType = (transformType & ~2) | 4;
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    chunk->DrawChunk(channels, triangles);
    device.AddBatchStats(static_cast<int>(run.size()), PrimitiveCountFromIndices(indices, strip),
        static_cast<int>(vertices), device.ReadDrawTimer() - start);
}

} // namespace

void MeshRenderer::RenderBatch(DynamicBatcher& batcher, const BatchedDraw* instances, size_t count,
    const ChannelAssigns& channels)
{
    // Only the vertex channels the shader uses are requested; their count scales the batching
    // vertex limit.
    const uint32_t requested = channels.GetUsedChannelMask() & kVertexChannelMaskAll;
    const int requestedCount = std::popcount(requested);
    const bool dynamicBatching = GetCameraEnvironment().GetDynamicBatching();
    std::vector<BatchInstance> run;
    size_t next = 0;
    while (next < count) {
        run.clear();
        run.emplace_back(instances[next++], requested);
        // joinsFirst holds it by reference, and a reference into run would dangle once push_back
        // reallocates.
        const BatchInstance first = run.front();   // a copy: the run grows
        // Joiners must be drawable and match the leader's primitive type, transform type and
        // missing channels.
        const auto joinsFirst = [&first](const BatchInstance& n) {
            return n.Drawable() && n.IsStrip() == first.IsStrip() &&
                   n.draw->transformType == first.draw->transformType && n.missing == first.missing;
        };
        if (first.staticBatchID != 0) {
            // Index budget: the leader's indices plus 1, each joiner's plus 3; at 2 bytes per
            // index the run stops before reaching the batcher's buffer. Example: 100 and 50
            // indices give 101 + 53 = 154, 308 bytes.
            uint32_t budget = first.Drawable() ? first.subMesh->indexCount + 1 : 0;
            while (first.Drawable() && next < count) {
                BatchInstance candidate(instances[next], requested);
                const uint32_t newBudget = candidate.Drawable() ? budget + candidate.subMesh->indexCount + 3 : 0;
                // Static joiners also need the leader's batch ID and the very same VBO.
                if (!candidate.Drawable() || newBudget * 2 >= DynamicBatcher::kIndexBufferBytes ||
                    candidate.staticBatchID != first.staticBatchID || candidate.vbo != first.vbo ||
                    !joinsFirst(candidate))
                    break;
                budget = newBudget;
                run.push_back(candidate);
                ++next;
            }
            DrawStaticRun(batcher, run, channels);
            continue;
        }
        uint32_t vertices = first.Drawable() ? first.subMesh->vertexCount : 0;
        uint32_t budget = first.Drawable() ? first.subMesh->indexCount + 1 : 0;
        // Joining needs a drawable leader with no missing channels, batching turned on and the
        // vertex and index limits met; otherwise the run holds only the leader.
        const bool batchable = first.Drawable() && first.missing == 0 && dynamicBatching &&
                               requestedCount * static_cast<int64_t>(vertices) <= kMaxBatchChannelVertices &&
                               budget <= kMaxBatchIndices;
        while (batchable && next < count) {
            BatchInstance candidate(instances[next], requested);
            // Static batch members never join a dynamic run.
            if (!candidate.Drawable() || candidate.staticBatchID != 0 ||
                requestedCount * static_cast<int64_t>(candidate.subMesh->vertexCount) > kMaxBatchChannelVertices ||
                budget + candidate.subMesh->indexCount + 3 > kMaxBatchIndices || !joinsFirst(candidate))
                break;
            vertices += candidate.subMesh->vertexCount;
            budget += candidate.subMesh->indexCount + 3;
            run.push_back(candidate);
            ++next;
        }
        DrawDynamicRun(run, vertices, budget, requested, channels);
    }
}

// ---- Message handlers ----

void MeshRenderer::OnTransformChanged(int32_t mask)
{
    // Only a scale change can need a new scaled copy; other transform changes just pass through.
    TransformChanged(mask);
    if ((mask & kScaleChanged) != 0)
        m_RescaleCheckDue = true;
}

void MeshRenderer::OnDidModifyMesh()
{
    // An edited mesh needs both a scale recheck and a rebuilt copy.
    m_RescaleCheckDue = true;
    m_ScaledMeshDirty = true;
}

} // namespace Velto
