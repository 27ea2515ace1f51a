#include "Runtime/Camera/MeshRenderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MeshRenderer, ClassKind::Concrete, &MeshRenderer::InitializeClass, nullptr)

namespace {

// A scale matrix closer than this in every element reuses the copy.
constexpr float kScaleMatrixTolerance = 1e-5f;
constexpr int kScaledMeshHideFlags = 13;

bool MatricesMatch(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i) {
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
    return std::clamp(subsetIndex, 0, count - 1);
}

} // namespace

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler<&MeshRenderer::OnTransformChanged>(kOnTransformChanged);
    RegisterMessageHandler<&MeshRenderer::OnDidModifyMeshBounds>(kOnDidModifyMeshBounds);
    RegisterMessageHandler<&MeshRenderer::OnDidModifyMeshDelete>(kOnDidModifyMeshDelete);
    RegisterMessageHandler<&MeshRenderer::OnDidModifyMesh>(kOnDidModifyMesh);
}

MeshRenderer::MeshRenderer(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode, kRendererMesh)
{
}

MeshRenderer::~MeshRenderer()
{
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
    if (m_CachedMesh != nullptr)
        m_CachedMesh->RemoveObjectUser(this);
    m_CachedMesh = mesh;
    if (mesh != nullptr)
        mesh->AddObjectUser(this);
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* const mesh = m_MeshReference.Get();
    if (mesh == m_CachedMesh)
        return;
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
    m_RescaleCheckDue = false;
    Matrix4x4f scale = Matrix4x4f::identity;
    Transform* const transform = GetMatrixSourceTransform();
    if (transform == nullptr || !transform->ComputeWorldScaleMatrixIfNonUniform(scale)) {
        DestroyScaledMesh();
        m_ScaledMeshDirty = false;
        return m_CachedMesh;
    }
    if (m_ScaledMesh != nullptr && !m_ScaledMeshDirty && MatricesMatch(m_ScaledMesh->matrix, scale))
        return m_ScaledMesh->mesh;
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
    return const_cast<MeshRenderer*>(this)->GetMeshToDraw();
}

void MeshRenderer::GetLocalAABB(AABB& outBounds)
{
    const Mesh* const mesh = m_CachedMesh;
    if (mesh == nullptr) {
        outBounds = AABB::zero;
        return;
    }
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
    outBounds = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

int MeshRenderer::GetStaticBatchMeshID() const
{
    if (GetSubsetIndices().empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

// ---- Message handlers ----

void MeshRenderer::OnTransformChanged(int32_t mask)
{
    TransformChanged(mask);
    if ((mask & kScaleChanged) != 0)
        m_RescaleCheckDue = true;
}

void MeshRenderer::OnDidModifyMesh()
{
    m_RescaleCheckDue = true;
    m_ScaledMeshDirty = true;
}

} // namespace Velto
