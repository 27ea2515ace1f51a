#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/MeshTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

namespace Velto {

class Mesh;
class Transform;
class VBO;
struct SkinningJob;

// Draws a mesh deformed by a set of bone transforms. The deformed vertices go
// into a vertex buffer of its own (CPU skinning); it keeps their bounds in
// its local space. Renderers that are visible, marked for off-screen updates
// or waiting for bounds are skinned once per frame, all together on the job
// scheduler (UpdateAllSkinnedMeshes); others when a draw needs vertices that
// are not up to date. Main thread, except the skinning jobs.
class SkinnedMeshRenderer : public Renderer {
    VELTO_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    VELTO_DECLARE_TRANSFER()
public:
    SkinnedMeshRenderer(AllocatorLabel label, ObjectCreationMode mode);
    // Registers the visibility and mesh message handlers.
    static void InitializeClass();

    // Once per frame before the cameras render: every renderer of the skin
    // update list gets one job on the job scheduler; the vertex buffers are
    // mapped and unmapped on the main thread around them.
    static void UpdateAllSkinnedMeshes();
    static void PrepareAllSkinning();
    static void FinishAllSkinning();

    // ---- Object and component operations ----
    void ResetToDefaults() override;
    void ActivateAfterLoad(int loadMode) override;
    void Deactivate(DeactivateOperation operation) override;
    void UpdateSceneRegistration() override;

    // ---- Settings ----
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const std::vector<PPtr<Transform>>& bones);
    // 0 follows the quality level's blend weights; else 1, 2 or 4.
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality);
    // m_Quality when not 0, else the current quality level's blend weights.
    int GetBonesPerVertex() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    // Bounds of the deformed vertices in the renderer's local space; a
    // script-given box stands until the next skinning that computes bounds.
    void SetLocalBounds(const AABB& bounds);
    bool IsInSkinUpdateList() const { return m_SkinNode.IsInList(); }
    // The own vertex buffer (null without a device) and the channels it holds.
    VBO* GetSkinnedVBO() const { return m_VBO; }
    VertexChannelMask GetChannelsInVBO() const { return m_ChannelsInVBO; }

    // ---- Skinning ----
    // Fills one job for the requested channels; false when there is nothing
    // to skin (no mesh, no bone weights, no bone, bad bone data, a buffer
    // that cannot be opened): m_AABB is then the zero box.
    bool PrepareSkinningJob(VertexChannelMask requested, SkinningJob& job);
    // Prepares, runs, finishes and frees one job on the calling thread.
    void SkinNow(VertexChannelMask requested);
    void FinishSkinning(SkinningJob& job);
    void FreeSkinningJob(SkinningJob& job);

    // ---- BaseRenderer ----
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // m_AABB, skinned first while due; the world box is Renderer's (this
    // box through the local-to-world matrix).
    void GetLocalAABB(AABB& outBounds) override;
    void UpdateTransformInfo(VisibleNode& node, int flags) override;

    // ---- Message handlers ----
    void BecameVisible();
    void BecameInvisible();
    void OnDidModifyMeshDelete();
    void OnDidModifyMesh() { m_MeshChanged = true; }

protected:
    ~SkinnedMeshRenderer() override;

private:
    // Resolves m_Mesh; a new mesh is followed through its messages.
    void UpdateCachedMesh();
    void LinkToMesh(Mesh* mesh);
    void UpdateSkinListMembership(bool active);
    // Refills the VBO and the source vertices for the wanted channels.
    void RefreshSourceVertices(VertexChannelMask wanted);
    // The bone matrices, identity for a bone that does not resolve; false
    // when none resolves.
    bool CollectBoneMatrices();
    bool CheckBoneData(Mesh& mesh, int boneCount, int bonesPerVertex);
    bool FillOutputLayout(Mesh& mesh, SkinningJob& job);
    void FailPreparation(SkinningJob& job);

    PPtr<Mesh> m_Mesh;                       // "m_Mesh"
    std::vector<PPtr<Transform>> m_Bones;    // "m_Bones": one transform per bind pose
    AABB m_AABB = AABB::zero;                // "m_AABB"
    int32_t m_Quality = 0;                   // "m_Quality"
    bool m_UpdateWhenOffscreen = false;      // "m_UpdateWhenOffscreen"
    bool m_DirtyAABB = true;                 // "m_DirtyAABB"
    bool m_BecameVisible = false;            // between "OnBecameVisible" and "OnBecameInvisible"
    bool m_MeshChanged = false;
    bool m_SkinBeforeDraw = false;
    // False while the VBO's vertices were mapped but not written (a failed
    // job): the renderer draws nothing until a job succeeds.
    bool m_VerticesWritten = true;
    bool m_BadBonesPerVertexLogged = false;
    Mesh* m_CachedMesh = nullptr;
    VBO* m_VBO = nullptr;                    // own buffer, dynamic, skinned flag set
    std::vector<uint8_t> m_SourceVertices;   // interleaved copy of the mesh's channels in the VBO's layout
    int32_t m_SourceStride = 0;
    VertexChannelMask m_ChannelsInVBO = 0;
    VertexChannelMask m_MissingChannels = 0;
    // The running job's inputs and positions-only output, reused from frame to frame.
    std::vector<Matrix4x4f> m_BoneMatrices;
    std::vector<uint8_t> m_SkinnedPositions;
    ListNode<SkinnedMeshRenderer> m_SkinNode;
};

} // namespace Velto
