/*
 * Skins meshes on the CPU and feeds the result to the renderer's own dynamic vertex buffer. A
 * renderer joins a static skin list when it updates offscreen, is visible or has dirty bounds, and
 * is enabled and active. UpdateAllSkinnedMeshes prepares one job per listed renderer on the main
 * thread. It runs the jobs through the job scheduler, or inline, then finishes each one: it unmaps
 * the buffer, carries the job's box into local space and refreshes the scene bounds. Render and
 * GetLocalAABB skin at once through SkinNow when the buffer lacks channels, the mesh changed, the
 * renderer just became visible or the bounds are dirty. The source vertices are an interleaved
 * copy of the mesh channels, rebuilt when the channel set or mesh changes.
 */
#include "Runtime/Camera/SkinnedMeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Filters/Deformation/Skinning.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"

#include <memory>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(SkinnedMeshRenderer, ClassKind::Concrete,
                                            &SkinnedMeshRenderer::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(SkinnedMeshRenderer)

namespace {

// Meta flag value the settings carry in the type tree.
constexpr TransferMetaFlags kSettingFlags = 2048;
// Channels the bounds need: the positions, and uv0 so that a first draw
// finds its usual channels.
constexpr VertexChannelMask kSkinBoundsChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
// Transform type value asking the device to normalise normals.
constexpr uint16_t kNormalizeNormalsTransformType = 4;

// Intrusive list of the renderers to skin in the next update. UpdateSkinListMembership keeps it,
// and PrepareAllSkinning prunes disabled or inactive entries.
List<SkinnedMeshRenderer>& SkinUpdateList()
{
    static List<SkinnedMeshRenderer> list;
    return list;
}

// This frame's jobs; filled and emptied on the main thread around the group.
std::vector<SkinningJob>& SkinningJobList()
{
    static std::vector<SkinningJob> jobs;
    return jobs;
}

VertexChannelMask GetSkinBoundsChannels(const Mesh* mesh)
{
    // Without a mesh both channels are asked for. With one, only those it has: a mesh with
    // positions but no uv0 yields the position bit alone.
    return mesh != nullptr ? mesh->GetAvailableChannels() & kSkinBoundsChannels : kSkinBoundsChannels;
}

// Mirrored only when an odd number of the world scale's components are negative.
bool IsMirrored(Transform& transform)
{
    const Vector3f scale = transform.ComputeWorldScale();
    const int negatives = (scale.x < 0.0f ? 1 : 0) + (scale.y < 0.0f ? 1 : 0) + (scale.z < 0.0f ? 1 : 0);
    // For example, scale (-1,-1,1) has two negatives and is not mirrored; (-1,1,1) is mirrored.
    return (negatives & 1) != 0;
}

bool IsValidBonesPerVertex(int bones)
{
    // CheckBoneData refuses any other count and the renderer is not drawn.
    return bones == 1 || bones == 2 || bones == 4;
}

} // namespace

// ---- Class ----

void SkinnedMeshRenderer::InitializeClass()
{
    RegisterMessageHandler<&SkinnedMeshRenderer::BecameVisible>(kOnBecameVisible);
    RegisterMessageHandler<&SkinnedMeshRenderer::BecameInvisible>(kOnBecameInvisible);
    RegisterMessageHandler<&SkinnedMeshRenderer::OnDidModifyMeshDelete>(kOnDidModifyMeshDelete);
    RegisterMessageHandler<&SkinnedMeshRenderer::OnDidModifyMesh>(kOnDidModifyMesh);
}

SkinnedMeshRenderer::SkinnedMeshRenderer(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode, kRendererSkinnedMesh)
    , m_SkinNode(this)
{
    // Without a device m_VBO stays null. Render then returns early, and skinning falls back to the
    // positions-only array.
    if (IsGfxDeviceCreated())
        m_VBO = GetGfxDevice().CreateVBO();
    if (m_VBO != nullptr) {
        // Mapped every frame: a static buffer cannot be mapped.
        m_VBO->SetUsage(kVBOUsageDynamic);
        m_VBO->SetSkinned(true);
    }
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The buffer is given back only while the device still exists.
    if (m_VBO != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteVBO(m_VBO);
    // Leaves the skin list and drops its user registration on the cached mesh, so neither keeps a
    // pointer to this renderer.
    m_SkinNode.Unlink();
    LinkToMesh(nullptr);
}

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kSettingFlags);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kSettingFlags);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kMetaFlagMarked);
    transfer.Transfer(m_AABB, "m_AABB", kMetaFlagMarked);
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kMetaFlagMarked);
}

// ---- Object and component operations ----

void SkinnedMeshRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Quality 0 means GetBonesPerVertex takes the camera environment's blend weights.
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB::zero;
}

void SkinnedMeshRenderer::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // The mesh is resolved first, then list membership is set from the game object's active state.
    UpdateCachedMesh();
    UpdateSkinListMembership(IsGameObjectActive());
}

void SkinnedMeshRenderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    UpdateSkinListMembership(false);
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    // Membership follows the enabled flag at each registration update, before the base updates the
    // scene entry.
    UpdateSkinListMembership(GetEnabled());
    Super::UpdateSceneRegistration();
}

// ---- Settings ----

void SkinnedMeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetBones(const std::vector<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    // New bones invalidate the bounds. Dirty bounds alone are enough to put the renderer in the
    // skin list.
    m_DirtyAABB = true;
    UpdateSkinListMembership(IsGameObjectActive());
}

void SkinnedMeshRenderer::SetQuality(int quality)
{
    m_Quality = quality;
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // For example, quality 2 gives 2. Quality 0 with an environment value of 4 gives 4.
    return m_Quality != 0 ? m_Quality : GetCameraEnvironment().GetBlendWeights();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    UpdateSkinListMembership(IsGameObjectActive());
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // Explicit bounds clear the dirty flag, so GetLocalAABB no longer skins to compute them.
    m_DirtyAABB = false;
    RefreshSceneBounds();
}

void SkinnedMeshRenderer::LinkToMesh(Mesh* mesh)
{
    // Switching meshes moves the user registration from the old mesh to the new one.
    if (m_CachedMesh != nullptr)
        m_CachedMesh->RemoveObjectUser(this);
    m_CachedMesh = mesh;
    if (mesh != nullptr)
        mesh->AddObjectUser(this);
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* const mesh = m_Mesh.Get();
    // The same mesh leaves the source copy and the change flag untouched.
    if (mesh == m_CachedMesh)
        return;
    LinkToMesh(mesh);
    // Forces RefreshSourceVertices at the next preparation and a SkinNow at the next Render.
    m_MeshChanged = true;
    // A renderer made at run time answers its bounds at once.
    if (!IsPersistent()) {
        // The box is discarded. The call only skins if the bounds are dirty, which leaves m_AABB
        // current.
        AABB bounds;
        GetLocalAABB(bounds);
    }
}

void SkinnedMeshRenderer::UpdateSkinListMembership(bool active)
{
    // For example, an enabled, active renderer that is invisible, not updating offscreen and with
    // clean bounds is not wanted and is unlinked.
    const bool wanted = (m_UpdateWhenOffscreen || m_BecameVisible || m_DirtyAABB) && GetEnabled() && active;
    if (wanted == m_SkinNode.IsInList())
        return;
    if (wanted)
        SkinUpdateList().PushBack(m_SkinNode);
    else
        m_SkinNode.Unlink();
}

// ---- Message handlers ----

void SkinnedMeshRenderer::BecameVisible()
{
    m_BecameVisible = true;
    // When updating offscreen it is already in the list, so nothing changes.
    if (m_UpdateWhenOffscreen)
        return;
    UpdateSkinListMembership(IsGameObjectActive());
    // Makes the next Render skin before drawing instead of waiting for the frame update.
    m_SkinBeforeDraw = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_BecameVisible = false;
    if (!m_UpdateWhenOffscreen)
        UpdateSkinListMembership(IsGameObjectActive());
}

void SkinnedMeshRenderer::OnDidModifyMeshDelete()
{
    // The mesh is going away: the pointer is dropped without RemoveObjectUser.
    m_CachedMesh = nullptr;
}

// ---- Skinning ----

void SkinnedMeshRenderer::RefreshSourceVertices(VertexChannelMask wanted)
{
    m_MeshChanged = false;
    // Records the channel set the buffer now holds. Later requests are compared against it.
    m_ChannelsInVBO = wanted;
    Mesh& mesh = *m_CachedMesh;
    if (m_VBO != nullptr)
        mesh.UploadToVBO(wanted, m_MissingChannels, *m_VBO);
    VertexBufferData data;
    mesh.BuildVertexBufferData(data, wanted, m_MissingChannels);
    const size_t size = static_cast<size_t>(ComputeVertexDataSize(data));
    m_SourceVertices.resize(size);
    // The interleaved copy is the skinning input. Its stride stays 0 when there is no data, which
    // makes the next preparation refresh again and Render skip the draw.
    m_SourceStride = size != 0 ? InterleaveVertexChannels(data, m_SourceVertices.data()) : 0;
    m_VerticesWritten = true;
}

bool SkinnedMeshRenderer::CollectBoneMatrices()
{
    // Every entry starts as identity, so a missing bone keeps identity. The result is false when
    // no bone resolves, including with zero bones.
    m_BoneMatrices.assign(m_Bones.size(), Matrix4x4f::identity);
    bool any = false;
    for (size_t i = 0; i < m_Bones.size(); ++i) {
        if (Transform* const bone = m_Bones[i].Get()) {
            bone->ComputeLocalToWorld(m_BoneMatrices[i]);
            any = true;
        }
    }
    return any;
}

// The bones must match the bind poses, and every stored bone index must lie
// below the bone count (a negative one counts as too large), before any
// palette entry is read.
bool SkinnedMeshRenderer::CheckBoneData(Mesh& mesh, int boneCount, int bonesPerVertex)
{
    // For example, 20 bones with 20 bind poses pass if the largest stored index is 19 and fail if
    // it is 20.
    if (static_cast<size_t>(boneCount) != mesh.GetBindPoses().size() || mesh.GetMaxBoneIndex() >= boneCount) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Number of bind poses doesn't match number of bones in skinned mesh.");
        return false;
    }
    if (!IsValidBonesPerVertex(bonesPerVertex)) {
        if (!m_BadBonesPerVertexLogged)
            VELTO_ERROR_OBJECT(GetInstanceID(),
                               "SkinnedMeshRenderer: %d bones per vertex cannot be skinned (1, 2 or 4); not drawn",
                               bonesPerVertex);
        // Logged once per renderer. Clearing m_VerticesWritten stops Render from drawing the
        // buffer's old vertices.
        m_BadBonesPerVertexLogged = true;
        m_VerticesWritten = false;
        return false;
    }
    return true;
}

// Where the job writes: the own VBO's mapping for the channels it holds, or
// an array of positions alone while no channel was ever asked for (or there
// is no device buffer).
bool SkinnedMeshRenderer::FillOutputLayout(Mesh& mesh, SkinningJob& job)
{
    // Only channels both uploaded and present in the mesh are skinned.
    const VertexChannelMask skinned = m_ChannelsInVBO & ~m_MissingChannels;
    job.vertexCount = mesh.GetVertexCount();
    if (skinned == 0 || m_VBO == nullptr || m_SourceStride == 0) {
        // The positions-only path reads the mesh's own positions with a 12-byte stride
        // (sizeof(Vector3f)) into an array of vertexCount * 12 bytes.
        m_SkinnedPositions.resize(static_cast<size_t>(job.vertexCount) * sizeof(Vector3f));
        job.inVertices = mesh.GetVertices().data();
        job.outVertices = m_SkinnedPositions.data();
        job.inStride = job.outStride = sizeof(Vector3f);
        job.outputIsDeviceBuffer = false;
        return true;
    }
    VertexBufferData mapped;
    // A buffer that cannot be mapped fails the preparation.
    if (!m_VBO->MapVertexStream(mapped))
        return false;
    // A stride that differs from the source copy means the layouts no longer match, so the buffer
    // is unmapped and the preparation fails.
    if (m_VBO->GetStride() != m_SourceStride || mapped.channels[kVertexChannelPosition] == nullptr) {
        m_VBO->UnmapVertexStream();
        return false;
    }
    job.outVertices = mapped.channels[kVertexChannelPosition];
    job.outputIsDeviceBuffer = true;
    job.inVertices = m_SourceVertices.data();
    job.inStride = job.outStride = m_SourceStride;
    int offset = 0;
    // offset sums the sizes of skinned channels in channel order. The normal and tangent offsets
    // are where those channels start within a vertex.
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if (channel == kVertexChannelNormal)
            job.normalOffset = offset;
        if (channel == kVertexChannelTangent)
            job.tangentOffset = offset;
        if ((skinned & (1u << channel)) != 0)
            offset += GetVertexChannelSize(channel);
    }
    job.skinNormals = (skinned & (1u << kVertexChannelNormal)) != 0;
    job.skinTangents = (skinned & (1u << kVertexChannelTangent)) != 0;
    // For example, with normals and tangents skinned, normalOffset 12 and 48 bytes in all:
    // copyOffset = 24 and copySize = 48 - 24 - 16 = 8.
    job.copyOffset = job.normalOffset + (job.skinNormals ? 12 : 0);
    job.copySize = offset - job.copyOffset - (job.skinTangents ? 16 : 0);
    return true;
}

void SkinnedMeshRenderer::FailPreparation(SkinningJob& job)
{
    m_AABB = AABB::zero;
    // Zero bounds and an empty job, so the caller neither runs nor finishes it.
    job = SkinningJob();
}

bool SkinnedMeshRenderer::PrepareSkinningJob(VertexChannelMask requested, SkinningJob& job)
{
    job = SkinningJob();
    // Cleared first, so a failed preparation does not make every following Render retry through
    // this flag.
    m_SkinBeforeDraw = false;
    Mesh* const mesh = m_CachedMesh;
    // No mesh or no bone weights means nothing to skin, and the bounds collapse to zero.
    if (mesh == nullptr || mesh->GetBoneWeights().empty()) {
        m_AABB = AABB::zero;
        return false;
    }
    // Channels already uploaded are kept. For example, a buffer with position and normal plus a
    // draw asking for uv0 yields all three.
    const VertexChannelMask wanted = requested | m_ChannelsInVBO;
    // Refreshes when the set grows, the mesh changed, no source copy exists or the device lost its
    // buffer. With wanted 0 the job takes the positions-only path.
    if (wanted != 0 && (m_MeshChanged || wanted != m_ChannelsInVBO || m_SourceStride == 0 ||
                        (m_VBO != nullptr && m_VBO->IsVertexBufferLost())))
        RefreshSourceVertices(wanted);
    if (!CollectBoneMatrices()) {
        FailPreparation(job);
        return false;
    }
    const int boneCount = static_cast<int>(m_BoneMatrices.size());
    job.bonesPerVertex = GetBonesPerVertex();
    if (!CheckBoneData(*mesh, boneCount, job.bonesPerVertex)) {
        FailPreparation(job);
        return false;
    }
    Transform* const transform = GetTransformPtr();
    // The root frame is the world rotation and position without scale. FinishSkinning and
    // UpdateTransformInfo work in the same frame.
    job.rootMatrix = transform != nullptr ? transform->ComputeWorldToLocalNoScale() : Matrix4x4f::identity;
    job.boneMatrices = m_BoneMatrices.data();
    job.bindPoses = mesh->GetBindPoses().data();
    job.boneCount = boneCount;
    if (!FillOutputLayout(*mesh, job)) {
        FailPreparation(job);
        return false;
    }
    job.influences = mesh->GetSkinCache(job.bonesPerVertex);
    // Bounds are computed into m_AABB only when dirty or updating offscreen. Clearing the dirty
    // flag may take the renderer out of the skin list.
    if (m_DirtyAABB || m_UpdateWhenOffscreen) {
        job.outBounds = &m_AABB;
        m_DirtyAABB = false;
        UpdateSkinListMembership(IsGameObjectActive());
    }
    job.renderer = this;
    return true;
}

void SkinnedMeshRenderer::FinishSkinning(SkinningJob& job)
{
    if (job.outputIsDeviceBuffer) {
        if (m_VBO->IsMapped())
            m_VBO->UnmapVertexStream();
        // A failed job leaves the vertices marked as not written, so Render skips the draw.
        m_VerticesWritten = job.succeeded;
    }
    if (job.outBounds == nullptr)
        return;
    // The job's box lies in the root frame (world rotation and position):
    // carried into the local space, which holds the chain's scale.
    if (Transform* const transform = GetTransformPtr()) {
        Matrix4x4f localToWorld;
        transform->ComputeLocalToWorld(localToWorld);
        Matrix4x4f worldToLocal;
        // A singular matrix, such as one with zero scale, leaves m_AABB in the root frame.
        if (InvertMatrix4x4(localToWorld, worldToLocal)) {
            Matrix4x4f rootToLocal;
            MultiplyMatrices4x4(worldToLocal, transform->ComputeWorldRTMatrix(), rootToLocal);
            const AABB rootBounds = m_AABB;
            TransformAABB(rootBounds, rootToLocal, m_AABB);
        }
    }
    RefreshSceneBounds();
}

void SkinnedMeshRenderer::FreeSkinningJob(SkinningJob& job)
{
    // Only the job's pointers are cleared. The matrix and vertex buffers stay with the renderer
    // for the next frame.
    job.boneMatrices = nullptr;
    job.outVertices = nullptr;
}

void SkinnedMeshRenderer::SkinNow(VertexChannelMask requested)
{
    SkinningJob job;
    if (!PrepareSkinningJob(requested, job))
        return;
    // Runs synchronously on the calling thread.
    RunSkinningJob(job);
    FinishSkinning(job);
    FreeSkinningJob(job);
}

void SkinnedMeshRenderer::PrepareAllSkinning()
{
    std::vector<SkinningJob>& jobs = SkinningJobList();
    // Emptied first. reserve only avoids early growth.
    jobs.clear();
    jobs.reserve(8);
    List<SkinnedMeshRenderer>& list = SkinUpdateList();
    // Preparing may take a renderer out of the list: step on first.
    for (ListNode<SkinnedMeshRenderer>* node = list.First(); node != nullptr;) {
        ListNode<SkinnedMeshRenderer>* const next = list.Next(node);
        SkinnedMeshRenderer& renderer = *node->GetOwner();
        // Steps on before preparing, since preparing may unlink this node.
        node = next;
        // Disabling a renderer in the scene takes it out at once, without
        // passing through the scene registration that updates the list.
        if (!renderer.GetEnabled() || !renderer.IsGameObjectActive()) {
            renderer.m_SkinNode.Unlink();
            continue;
        }
        SkinningJob job;
        // Only the channels already in the buffer are skinned here. New channels are added by
        // Render through SkinNow.
        if (renderer.PrepareSkinningJob(renderer.m_ChannelsInVBO, job))
            jobs.push_back(job);
    }
    if (jobs.empty())
        return;
    JobScheduler* const scheduler = GetJobScheduler();
    // With no scheduler the group is -1 and every job runs inline. A refused submit also runs
    // inline.
    const int group = scheduler != nullptr ? scheduler->BeginGroup() : -1;
    for (SkinningJob& job : jobs) {
        if (group < 0 || !scheduler->SubmitJob(group, &RunSkinningJobTask, &job, nullptr))
            RunSkinningJob(job);
    }
    // The scheduler holds pointers into jobs. Waiting here ensures they have all run before
    // FinishAllSkinning reads them, and the vector is not resized in between.
    if (group >= 0)
        scheduler->WaitForGroup(group);
}

void SkinnedMeshRenderer::FinishAllSkinning()
{
    std::vector<SkinningJob>& jobs = SkinningJobList();
    for (SkinningJob& job : jobs) {
        // Set by PrepareSkinningJob for every job that was kept.
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(job.renderer);
        renderer.FinishSkinning(job);
        renderer.FreeSkinningJob(job);
    }
    jobs.clear();
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes()
{
    PrepareAllSkinning();
    // Finishing must follow the wait inside PrepareAllSkinning, since it unmaps buffers the jobs
    // wrote.
    FinishAllSkinning();
}

// ---- BaseRenderer ----

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* const mesh = m_CachedMesh;
    // Without a mesh or a device buffer nothing is drawn.
    if (mesh == nullptr || m_VBO == nullptr)
        return;
    if (mesh->GetBoneWeights().empty()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "SkinnedMeshRenderer requires a mesh with skinning information.");
        return;
    }
    const VertexChannelMask requested = channels.GetUsedChannelMask();
    // For example, a draw that asks for uv0 when the buffer holds only positions and normals skins
    // at once with the wider set.
    if ((requested & ~m_ChannelsInVBO) != 0 || m_SkinBeforeDraw || m_MeshChanged)
        SkinNow(requested);
    // Skips the draw when the last skin failed or there is no source data.
    if (!m_VerticesWritten || m_SourceStride == 0)
        return;
    DrawVBOSubMesh(*m_VBO, *mesh, channels, subsetIndex, m_MissingChannels);
}

void SkinnedMeshRenderer::GetLocalAABB(AABB& outBounds)
{
    // Dirty bounds are skinned with the bounds channels only, which fills m_AABB.
    if (m_DirtyAABB)
        SkinNow(GetSkinBoundsChannels(m_CachedMesh));
    outBounds = m_AABB;
}

// The draw matrix is the world rotation and position without scale (the
// deformed vertices carry the scale); the node's bounds are m_AABB carried
// into that matrix's space.
void SkinnedMeshRenderer::UpdateTransformInfo(VisibleNode& node, int flags)
{
    // The base is called without out-of-date flags. The transform and bounds are filled below.
    Super::UpdateTransformInfo(node, 0);
    Transform* const transform = GetMatrixSourceTransform();
    if ((flags & kVisibleNodeTransformOutOfDate) != 0) {
        node.matrix = Matrix4x4f::identity;
        uint16_t type = 0;
        if (transform != nullptr) {
            transform->ComputeWorldRTMatrixAndFlags(node.matrix);
            // An odd count of negative world-scale components marks the node as mirrored.
            type = IsMirrored(*transform) ? static_cast<uint16_t>(kOddNegativeScaleTransform) : uint16_t{0};
        }
        // With more than one bone per vertex, blended normals are asked to be normalised.
        if (GetBonesPerVertex() != 1)
            type |= kNormalizeNormalsTransformType;
        node.transformType = type;
    }
    if ((flags & kVisibleNodeBoundsOutOfDate) != 0) {
        AABB local;
        GetLocalAABB(local);
        node.localBounds = local;
        if (transform != nullptr) {
            // Local to world, then back through the world rotation and
            // position: the chain's scale alone remains.
            Matrix4x4f localToWorld, localToDraw;
            transform->ComputeLocalToWorld(localToWorld);
            // The world-to-local-without-scale matrix times local-to-world leaves only the chain's
            // scale, which matches the draw matrix above.
            MultiplyMatrices4x4(transform->ComputeWorldToLocalNoScale(), localToWorld, localToDraw);
            TransformAABB(local, localToDraw, node.localBounds);
        }
    }
}

} // namespace Velto
