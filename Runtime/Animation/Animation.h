#pragma once
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>
#include <string>
#include <vector>

namespace Velto {

class AnimationClip;
struct AnimationEvent;


// Play modes of Play and CrossFade.
enum AnimationPlayMode : int32_t {
    kPlayStopSameLayer = 0,
    kPlayQueued = 1,        // Play only: behind the other states
    kPlayStopAll = 4,
};

// When an Animation is stepped ("m_CullingType").
enum AnimationCullingType : int32_t {
    kCullAlways = 0,
    kCullByRenderers = 1,
    kCullByClipBounds = 2,
    kCullByUserBounds = 3,
};

// Plays the clips of its list on its game object and the transforms and
// components below it: one state per clip, curves bound once, states
// stepped by the AnimationManager and blended into the bound targets.
// Scripts drive it by state name. With a culling type it is stepped only
// while visible: 1 while one of the renderers below it is, 2 while the union
// of its clips' bounds is, 3 while its user box is (2 and 3 are culled by
// the scene). Main thread only.
class Animation : public Behaviour, public CulledAnimation, public RendererCullingListener {
    VELTO_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    using States = std::vector<std::unique_ptr<AnimationState>>;

    Animation(AllocatorLabel label, ObjectCreationMode mode);

    // The field list under a name, one entry per transfer kind: the type tree
    // opens a node of type "Animation"; reading runs the fields alone; the
    // reference remap pushes non-zero meta flags around them. The object's
    // own transfers call these with "Base" and no flags.
    void TransferNamed(TypeTreeBuilder& transfer, const char* name, TransferMetaFlags flags);
    void TransferNamed(StreamReadTransfer& transfer, const char* name, TransferMetaFlags flags);
    void TransferNamed(ReferenceRemapTransfer& transfer, const char* name, TransferMetaFlags flags);

    void ActivateAfterLoad(int loadMode) override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- Playing ----
    void EnsureAnimationStates();
    bool Play(const std::string& name, int32_t mode);
    void CrossFadeByName(const std::string& name, float fadeLength, int32_t mode);
    AnimationState* QueueCrossFadeByName(const std::string& name, float fadeLength, bool immediate, int32_t mode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, bool immediate, int32_t mode);
    void PlayState(AnimationState& state, int32_t mode);
    bool PlayDefault(int32_t mode);
    void CrossFadeInternal(AnimationState& target, float fadeLength, int32_t mode, bool removeQueued);
    void Stop();
    bool IsPlaying(const std::string& name);
    AnimationState* FindStateByName(const std::string& name);
    AnimationState* FindStateByClip(const AnimationClip* clip);
    bool FindState(const AnimationState& state);
    const States& GetStates() const { return m_States; }

    // ---- Stepping ----
    void UpdateAnimation(double globalTime);
    void SampleInternal();

    // ---- Culling ----
    void SetVisible(bool visible) override;
    // Visible while one of the claimed renderers is.
    void RecomputeVisibility() override;
    void RemoveCullingRenderer(Renderer& renderer) override;
    bool IsVisible() const { return m_Visible; }
    // The clips' bounds (type 2) or the user box (type 3) in world space; a
    // zero box otherwise.
    AABB GetWorldCullingBounds() const;
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    int GetCullingLayer() const override;
    AABB GetCullingWorldBounds() const override { return GetWorldCullingBounds(); }
    void SetVisibleByCulling(bool visible) override { SetVisible(visible); }

    // ---- Binding ----
    void RebuildStateForEverything();
    void ClearBindings();
    const std::vector<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<MaterialBinding>& GetMaterialBindings() const { return m_MaterialBindings; }
    const std::vector<Transform*>& GetAnimatedRoots() const { return m_AnimatedRoots; }
    int32_t GetChannelMask() const { return m_ChannelMask; }

    // ---- Blending ----
    bool UpdateActiveStates();
    void BlendOptimized();
    void BlendGeneric();
    void BlendAdditive();
    int GetActiveStateCount() const { return m_ActiveStateCount; }

    // ---- Serialized settings ----
    PPtr<AnimationClip> GetDefaultClip() const { return m_Animation; }
    void SetDefaultClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    void SetClips(const std::vector<PPtr<AnimationClip>>& clips);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }
    const AABB& GetUserAABB() const { return m_UserAABB; }
    void SetUserAABB(const AABB& box) { m_UserAABB = box; }

    // Expires when the Animation is destroyed: event callbacks may destroy it
    // while it steps its states.
    std::weak_ptr<int> GetAliveToken() const { return m_Alive; }
    ListNode<Animation>& GetManagerNode() { return m_ManagerNode; }

    static void CleanupClass();

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    ~Animation() override;

private:
    void ProcessQueue(bool& started);
    void SortStates();
    void DestroyStateAt(size_t index);
    void ReleaseNotifications();
    void LogNotFound(const std::string& name);
    void LogNotAttached(const AnimationState& state);
    // Claims the renderers below the game object (culling type 1); one
    // already claimed by another animation turns this one's culling off.
    void InitCullingRenderers();
    void ReleaseCullingRenderers();
    void ClaimRenderersBelow(Transform& transform, bool& outShared);
    // The weights of one bound curve's blend into weights.
    template<class Writer>
    void BlendCurves(bool generic, Writer& writer);

    struct QueuedPlay {
        int32_t mode;
        float fadeLength;
        AnimationState* state;
    };

    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode = kWrapModeDefault;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = 0;
    AABB m_UserAABB {};

    bool m_Visible = false;
    std::vector<Renderer*> m_CullingRenderers;   // claimed for culling type 1
    AABB m_ClipBounds {};                        // union of the clips' bounds (culling type 2)
    States m_States;
    AnimationState* m_ActiveStates[32] = {};
    int m_ActiveStateCount = 0;
    int32_t m_DirtyMask = 0;   // bit 0 rebuild the bindings, bit 1 re-sort the states
    std::vector<BoundCurve> m_BoundCurves;
    std::vector<MaterialBinding> m_MaterialBindings;
    std::vector<Transform*> m_AnimatedRoots;
    int32_t m_ChannelMask = 0;
    bool m_HasNotifications = false;
    std::vector<QueuedPlay> m_Queue;
    ListNode<Animation> m_ManagerNode;
    std::shared_ptr<int> m_Alive;
};

// Delivers an event to the scripts of the animation's game object; false
// when the game object is inactive.
bool FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation& animation);


// Registers the animation classes with the class registry.
void RegisterAnimationClasses();

} // namespace Velto
