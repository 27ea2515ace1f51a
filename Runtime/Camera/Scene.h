#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>
#include <vector>

namespace Velto {

class Renderer;
class VisibilityData;
struct Plane;

// What an animation that culls by bounds shows the scene (the Animation
// component, which lives above, implements it).
class CulledAnimation {
public:
    // The layer of the animation's game object.
    virtual int GetCullingLayer() const = 0;
    virtual AABB GetCullingWorldBounds() const = 0;
    virtual void SetVisibleByCulling(bool visible) = 0;

    // The scene's record: the list link and whether a camera saw it this pass.
    ListNode<CulledAnimation> cullingNode{this};
    uint8_t visibleThisFrame = 0;

protected:
    ~CulledAnimation() = default;
};

// The registry of everything a camera can see in the current level: the
// renderers in the scene (a static list for those baked into the level's
// visibility data, a dynamic list for the rest), the animations that cull by
// bounds, the one-frame renderers and the visibility data. Per-level manager
// in slot 17. Main thread.
class Scene : public LevelGameManager {
    VELTO_DECLARE_OBJECT_CLASS(Scene, LevelGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    using NodeVisitor = void (*)(void* context, SceneNode& node, bool fromScene);

    Scene(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Renderer registry (the renderer base's calls) ----
    void AddRenderer(SceneNode& node);
    // Releases the visible node without an "invisible" call.
    void RemoveRenderer(SceneNode& node);
    void UpdateRendererBounds(SceneNode& node);
    void UpdateRendererLayer(SceneNode& node);
    void AddAnimation(CulledAnimation& animation);

    // ---- Visibility data ----
    // Decodes "m_PVSData" (a corrupt blob logs one error and leaves the level
    // without visibility data).
    void ActivateAfterLoad(int loadMode) override;
    void SetVisibilityData(std::vector<uint8_t> data, std::vector<PPtr<Renderer>> objects);
    void ClearPVS();
    void BuildPVSNodeTable();
    bool HasVisibilityData() const { return m_Visibility != nullptr; }
    const VisibilityData* GetVisibilityData() const { return m_Visibility.get(); }
    int FindPVSCell(const Vector3f& position) const;

    // ---- Culling ----
    // Visits every candidate that passes the layer mask, its layer's far
    // distance (replacing plane 5's distance) and the six-plane box test,
    // and, for moving renderers, the visibility data's box test.
    void CullScene(const Vector3f& position, NodeVisitor visitor, void* context, Plane* planes, uint32_t cullingMask,
                   const float layerFar[kCullingLayerCount], const IntermediateRendererList* extra, bool usePVS);
    // Start of a pass: nodes not stamped with frame become invisible, and
    // animations no camera saw hear so.
    void EndFrameVisibility(int16_t frame);
    // Every visible node goes, with its "invisible" call.
    void ReleaseVisibleNodes();

    // ---- One-frame renderers ----
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers() { ClearIntermediateRendererList(m_IntermediateRenderers, 0); }

    size_t CountRenderers() const { return m_DynamicNodes.CountList() + m_StaticNodes.CountList(); }

protected:
    ~Scene() override;

private:
    template<class Test>
    void CullList(List<SceneNode>& list, Test boxTest, NodeVisitor visitor, void* context, bool fromScene);

    IntermediateRendererList m_IntermediateRenderers;
    std::vector<SceneNode*> m_PVSNodes;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;   // "m_PVSObjectsArray"
    List<SceneNode> m_DynamicNodes;
    List<SceneNode> m_StaticNodes;
    List<CulledAnimation> m_Animations;
    std::vector<uint8_t> m_PVSData;                  // "m_PVSData"
    std::unique_ptr<VisibilityData> m_Visibility;
    std::vector<int32_t> m_PVSTargetBuffer;          // visible object indices of one cull
    int32_t m_CullDepth = 0;
    bool m_RebuildPVSNodes = false;
};

// The scene of the current level, or null.
Scene* GetScene();

} // namespace Velto
