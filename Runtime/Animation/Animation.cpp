/*
 * Implements an animation component that builds its playback states lazily from its clip
 * references and blends their curves into bound properties on the object's hierarchy.
 * UpdateAnimation advances enabled states, destroys states marked for removal and starts queued
 * plays whose fade covers the time left. It then calls SampleInternal, which rebuilds the curve
 * bindings when dirty bit 1 is set and re-sorts the states when bit 2 is set. Normal states are
 * blended by a masked path when at most 32 take part and by a generic path otherwise, and additive
 * states are layered on top afterwards. Registration with the animation manager depends on enabled
 * state, play mode and visibility from culling renderers or bounds. A shared liveness token lets
 * callers on the stack detect that a script callback destroyed the component.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velto {

// Declares Animation as a concrete class and gives CleanupClass as its class cleanup callback.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Animation, ClassKind::Concrete, nullptr, &Animation::CleanupClass)

namespace {

constexpr TransferMetaFlags kMetaFlagHidden = 0x0800;
// Weights at or below this value count as zero when choosing which states are sampled, blended or
// added.
constexpr float kWeightThreshold = 0.0001f;
// Appended to a state's name to name the clone that QueueCrossFade creates, so the clone can sit
// in m_States beside its source.
constexpr const char* kQueuedCloneSuffix = " - Queued Clone";

// Only non-additive states (blendMode 0) that are enabled, have a clip and carry a weight above
// the threshold join the normal blend. BlendAdditive picks out blendMode 1 states separately.
bool TakesPartInBlend(const AnimationState& state)
{
    return state.clip != nullptr && state.enabled && state.weight > kWeightThreshold && state.blendMode == 0;
}

// Used as the destroy-notification callback for bound targets. Losing any one target drops every
// binding, and the next sample rebuilds them because ClearBindings sets dirty bit 1.
void OnBoundTargetDestroyed(Object*, void* userData)
{
    static_cast<Animation*>(userData)->ClearBindings();
}

// Sums the weighted values of one bound curve and writes them.
class CurveAccumulator {
public:
    // Holds a reference to the material bindings, so the vector must outlive the accumulator. Both
    // blend passes build one on the stack for a single pass.
    explicit CurveAccumulator(const std::vector<MaterialBinding>& materials) : m_Materials(materials) {}

    // Must be called before each curve's run of Add calls. m_Any stays false until some state adds
    // a value, which lets Write leave a target untouched when no state animates it.
    void Begin()
    {
        m_Rotation = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        m_Vector = Vector3f(0.0f, 0.0f, 0.0f);
        m_Float = 0.0f;
        m_Any = false;
    }
    // type picks how curve is read, so it must match the real type behind the void pointer.
    // Rotations, positions and scales use quaternion or vector curves, and every other type is
    // read as a float curve.
    void Add(int32_t type, const void* curve, float time, float weight)
    {
        m_Any = true;
        switch (type) {
        case kBindTransformRotation: {
            Quaternionf q = const_cast<AnimationCurveQuat*>(static_cast<const AnimationCurveQuat*>(curve))->EvaluateClamp(time);
            // The first Add sees a zero sum, where the dot product is 0, so no flip happens. After
            // that, a quaternion in the opposite hemisphere is negated so the weighted sum does
            // not cancel. For example, (0,0,0,1) and (0,0,0,-1) at weight 0.5 each sum to
            // (0,0,0,1) instead of zero.
            if (Dot(q, m_Rotation) < 0.0f)
                q = -1.0f * q;
            m_Rotation = m_Rotation + weight * q;
            break;
        }
        case kBindTransformPosition:
        case kBindTransformScale:
            m_Vector += const_cast<AnimationCurveVec3*>(static_cast<const AnimationCurveVec3*>(curve))->EvaluateClamp(time) *
                        weight;
            break;
        default:
            m_Float += const_cast<AnimationCurve*>(static_cast<const AnimationCurve*>(curve))->EvaluateClamp(time) * weight;
            break;
        }
    }
    // Writes the sum when some state took part; float targets are told to
    // apply their new values once per run of curves on the same component.
    void Write(const BoundCurve& bound, Object*& pendingActivation)
    {
        if (!m_Any)
            return;
        switch (bound.type) {
        // The rotation sum is a weighted sum of unit quaternions and is generally not unit length,
        // so it is normalized before being stored.
        case kBindTransformRotation:
            *static_cast<Quaternionf*>(bound.target) = NormalizeQuaternionSafe(m_Rotation);
            break;
        case kBindTransformPosition:
            *static_cast<Vector3f*>(bound.target) = m_Vector;
            break;
        case kBindTransformScale:
            *static_cast<Vector3f*>(bound.target) = m_Vector;
            // After a scale write, the binding cache re-evaluates the transform's scale kind.
            AnimationBindingCache::UpdateScaleKind(*static_cast<Transform*>(bound.targetObject));
            break;
        case kBindFloat:
        case kBindBool:
            // When the target switches to another object, the previous one is activated. Curves on
            // one object therefore trigger one activation per consecutive run, and the blend
            // functions activate the last object after the loop.
            if (pendingActivation != nullptr && pendingActivation != bound.targetObject)
                pendingActivation->ActivateAfterLoad(0);
            WriteBoundFloat(bound, m_Float);
            pendingActivation = bound.targetObject;
            break;
        case kBindMaterialFloat:
        case kBindMaterialColor:
        case kBindMaterialTexEnvScalar:
        case kBindMaterialScaleOffset:
            // A material binding index outside the list, or a renderer without a material at that
            // slot, skips the write without notice.
            if (bound.materialBinding >= 0 && static_cast<size_t>(bound.materialBinding) < m_Materials.size())
                if (Material* material = GetRendererMaterialAt(m_Materials[static_cast<size_t>(bound.materialBinding)]))
                    WriteBoundMaterialValue(bound, *material, m_Float);
            break;
        default:
            break;
        }
    }

private:
    // A reference to the owner's m_MaterialBindings, which is read-only here.
    const std::vector<MaterialBinding>& m_Materials;
    Quaternionf m_Rotation {0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f m_Vector {0.0f, 0.0f, 0.0f};
    float m_Float = 0.0f;
    bool m_Any = false;
};

} // namespace

// Declares the component, manager and clip classes. The order of these calls is the order of
// declaration.
void RegisterAnimationClasses()
{
    Animation::DeclareClass();
    AnimationManager::DeclareClass();
    AnimationClip::DeclareClass();
}

// Empties the global binding cache when the class is torn down.
void Animation::CleanupClass()
{
    AnimationBindingCache::Clear();
}

// m_Alive gives the component a shared token. Weak copies of it, taken in UpdateAnimation and
// FireAnimationEvent, expire as soon as the destructor resets it.
Animation::Animation(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_ManagerNode(this), m_Alive(std::make_shared<int>(1))
{
}

Animation::~Animation()
{
    // The token is reset first so that any caller up the stack holding a weak copy, such as an
    // UpdateAnimation pass whose event callback destroyed this component, sees it as expired and
    // stops touching the object.
    m_Alive.reset();
    ReleaseCullingRenderers();
    cullingNode.Unlink();
    m_ManagerNode.Unlink();
    m_Queue.clear();
    m_States.clear();
    // Clearing the bindings also removes the destroy-notification receivers registered for the
    // bound targets.
    ClearBindings();
}

// One template serves type-tree building, stream reading and writing, and reference remapping, so
// all of them see the same fields in the same order under version 3.
template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kMetaFlagHidden);
    transfer.Transfer(m_Animations, "m_Animations", kMetaFlagHidden);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kMetaFlagHidden);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // Align sits between the preceding fields and m_CullingType, and every transfer kind runs it
    // at the same point.
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    transfer.Transfer(m_UserAABB, "m_UserAABB", kMetaFlagMarked);
}

// ---- Serialization ----

void Animation::TransferNamed(TypeTreeBuilder& transfer, const char* name, TransferMetaFlags flags)
{
    // Wraps the fields in a named node carrying the class name, so the type tree shows the
    // component as one node.
    transfer.BeginNode(name, GetClassStringStatic(), this, flags);
    Transfer(transfer);
    transfer.EndNode();
}

void Animation::TransferNamed(StreamReadTransfer& transfer, const char*, TransferMetaFlags)
{
    Transfer(transfer);
}

void Animation::TransferNamed(ReferenceRemapTransfer& transfer, const char*, TransferMetaFlags flags)
{
    // Meta flags are pushed only when some are given, and each push is paired with the pop below
    // so the remap transfer's flag stack stays balanced.
    if (flags != kNoTransferFlags)
        transfer.PushMetaFlags(flags);
    Transfer(transfer);
    if (flags != kNoTransferFlags)
        transfer.PopMetaFlags();
}

void Animation::TransferTypeTree(TypeTreeBuilder& transfer)
{
    TransferNamed(transfer, "Base", kNoTransferFlags);
}

void Animation::TransferWrite(StreamWriteTransfer& transfer)
{
    Transfer(transfer);
}

void Animation::TransferRead(StreamReadTransfer& transfer)
{
    TransferNamed(transfer, "Base", kNoTransferFlags);
}

void Animation::TransferRemapPPtrs(ReferenceRemapTransfer& transfer)
{
    TransferNamed(transfer, "Base", kNoTransferFlags);
}

void Animation::SetClips(const std::vector<PPtr<AnimationClip>>& clips)
{
    // Only replaces the clip list. Existing states are left alone, because EnsureAnimationStates
    // builds states only while m_States is empty.
    m_Animations = clips;
}

void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    // Re-registers only when the component is already in a manager list, so the manager picks up
    // the new physics setting without adding a component that was not listed.
    if (m_ManagerNode.IsInList())
        RegisterWithManagers();
}

// ---- Activation and the manager ----

void Animation::ActivateAfterLoad(int loadMode)
{
    // Culling renderers are released and the culling node unlinked first, so re-activation starts
    // from a clean culling setup before the mode below is applied.
    Super::ActivateAfterLoad(loadMode);
    ReleaseCullingRenderers();
    cullingNode.Unlink();
    if (m_CullingType == kCullByClipBounds) {
        // Clip bounds begin as the first non-null clip's bounds, and later clips are merged by
        // enclosing their min and max corners. With no usable clip, the default AABB stays.
        m_ClipBounds = AABB {};
        bool first = true;
        for (const PPtr<AnimationClip>& reference : m_Animations) {
            const AnimationClip* const clip = reference.Get();
            if (clip == nullptr)
                continue;
            if (first)
                m_ClipBounds = clip->GetBounds();
            else {
                m_ClipBounds.Encapsulate(clip->GetBounds().GetMin());
                m_ClipBounds.Encapsulate(clip->GetBounds().GetMax());
            }
            first = false;
        }
    }
    // Bound-based culling lets the scene track this component. Renderer-based culling claims
    // renderers only when states already exist; otherwise EnsureAnimationStates claims them later.
    if (m_CullingType == kCullByClipBounds || m_CullingType == kCullByUserBounds) {
        if (Scene* scene = GetScene())
            scene->AddAnimation(*this);
    } else if (m_CullingType == kCullByRenderers && !m_States.empty()) {
        InitCullingRenderers();
    }
    GameObject* gameObject = GetGameObjectPtr();
    // Auto-play needs m_PlayAutomatically, a load mode with any of bits 1, 4 or 8 set, an active
    // GameObject and a playing world. It then plays the default clip and stops all layers.
    if (m_PlayAutomatically && (loadMode & (1 | 4 | 8)) != 0 && gameObject != nullptr && gameObject->IsActive() &&
        IsWorldPlaying())
        PlayDefault(kPlayStopAll);
}

void Animation::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // On level unload, states and bindings are kept. Any other deactivation stops every state,
    // empties the queue and drops all bindings.
    if (operation != kLevelUnload) {
        Stop();
        ClearBindings();
    }
}

void Animation::RegisterWithManagers()
{
    // Unlinking first keeps the component from being listed twice. It also leaves it unlisted
    // whenever the checks below fail.
    m_ManagerNode.Unlink();
    AnimationManager* manager = GetAnimationManager();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr || !gameObject->IsActive())
        return;
    // While playing, the component is listed only when it is enabled, visible (or culled with
    // kCullAlways) and has states. Outside play mode it is always listed, without physics timing.
    if (IsWorldPlaying()) {
        const bool visible = m_Visible || m_CullingType == kCullAlways;
        if (!GetEnabled() || !visible || m_States.empty())
            return;
        manager->AddAnimation(*this, m_AnimatePhysics);
    } else {
        manager->AddAnimation(*this, false);
    }
}

void Animation::UnregisterFromManagers()
{
    m_ManagerNode.Unlink();
}

void Animation::SetVisible(bool visible)
{
    // Outside play mode only the flag is stored, since registration there does not depend on
    // visibility.
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_ManagerNode.IsInList();
    RegisterWithManagers();
    // A component that just became listed is stepped at once at the current global time, rather
    // than waiting for the next manager pass.
    if (!wasListed && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentGlobalTime());
}

// ---- Culling ----

void Animation::RecomputeVisibility()
{
    // Visible when any claimed renderer has a visible node. With no renderers, the result is
    // false.
    bool visible = false;
    for (const Renderer* renderer : m_CullingRenderers)
        visible = visible || renderer->HasVisibleNode();
    SetVisible(visible);
}

void Animation::RemoveCullingRenderer(Renderer& renderer)
{
    // Swap-and-pop removal in constant time. The order of m_CullingRenderers is not kept, and a
    // renderer not in the list is ignored.
    const auto found = std::find(m_CullingRenderers.begin(), m_CullingRenderers.end(), &renderer);
    if (found == m_CullingRenderers.end())
        return;
    *found = m_CullingRenderers.back();
    m_CullingRenderers.pop_back();
}

void Animation::ReleaseCullingRenderers()
{
    // Detaches this component as each renderer's culling listener before forgetting the renderers.
    for (Renderer* renderer : m_CullingRenderers)
        renderer->SetCullingListener(nullptr);
    m_CullingRenderers.clear();
}

// Walks the transform tree depth first and claims every renderer that has no culling listener.
// Meeting a renderer owned by another listener sets outShared and skips that renderer's subtree,
// but sibling branches are still walked.
void Animation::ClaimRenderersBelow(Transform& transform, bool& outShared)
{
    if (Renderer* renderer = transform.QueryComponent<Renderer>()) {
        RendererCullingListener* const owner = renderer->GetCullingListener();
        if (owner != nullptr && owner != this) {
            outShared = true;
            return;
        }
        if (owner == nullptr) {
            renderer->SetCullingListener(this);
            m_CullingRenderers.push_back(renderer);
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i) {
        if (Transform* child = transform.GetChild(i))
            ClaimRenderersBelow(*child, outShared);
    }
}

void Animation::InitCullingRenderers()
{
    // Starts from no claimed renderers, so renderers claimed on an earlier call are released
    // before the hierarchy is walked again.
    ReleaseCullingRenderers();
    Transform* const transform = GetGameObjectPtr() != nullptr ? QueryComponent<Transform>() : nullptr;
    bool shared = false;
    if (transform != nullptr)
        ClaimRenderersBelow(*transform, shared);
    if (!shared) {
        RecomputeVisibility();
        return;
    }
    // When another component already claimed a renderer in this hierarchy, culling is switched off
    // for this component. Its renderers are released, and re-registration lets it be listed
    // without relying on visibility.
    m_CullingType = kCullAlways;
    ReleaseCullingRenderers();
    VELTO_WARNING_OBJECT(GetInstanceID(),
                         "Multiple visibility culling animations in the same hierarchy, animation culling for "
                         "animation component in %s will be turned off.",
                         GetName());
    if (GetEnabled())
        RegisterWithManagers();
}

AABB Animation::GetWorldCullingBounds() const
{
    // Only the two bound-based culling types have local bounds. Other types yield an empty AABB,
    // which is still transformed when a Transform exists.
    const AABB local = m_CullingType == kCullByClipBounds   ? m_ClipBounds
                       : m_CullingType == kCullByUserBounds ? m_UserAABB
                                                            : AABB {};
    Transform* const transform = GetGameObjectPtr() != nullptr ? QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return local;
    AABB world;
    TransformAABB(local, transform->GetLocalToWorldMatrix(), world);
    return world;
}

int Animation::GetCullingLayer() const
{
    const GameObject* const gameObject = GetGameObjectPtr();
    // Without a GameObject, layer 0 is reported.
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

// ---- States ----

void Animation::EnsureAnimationStates()
{
    // Builds states once, lazily. Later calls return at once while states exist, and a component
    // with no clip references builds nothing.
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = CurrentGlobalTime();
    for (const PPtr<AnimationClip>& reference : m_Animations) {
        AnimationClip* clip = reference.Get();
        if (clip == nullptr)
            continue;
        auto state = std::make_unique<AnimationState>();
        // A clip's own non-zero wrap mode wins over the component's m_WrapMode. Null clip
        // references are skipped, so there can be fewer states than entries in m_Animations.
        state->Init(clip->GetName(), clip, now, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
        m_States.push_back(std::move(state));
    }
    if (m_CullingType == kCullByRenderers)
        InitCullingRenderers();
    // Bit 1 makes the next SampleInternal rebuild the curve bindings for the new states.
    m_DirtyMask |= 1;
    if (GetEnabled())
        RegisterWithManagers();
}

AnimationState* Animation::FindStateByName(const std::string& name)
{
    // Returns the first state with that exact name. Queued clones carry the suffixed name, so the
    // source state is found first only if it sorts before its clones.
    EnsureAnimationStates();
    for (const std::unique_ptr<AnimationState>& state : m_States)
        if (state->name == name)
            return state.get();
    return nullptr;
}

AnimationState* Animation::FindStateByClip(const AnimationClip* clip)
{
    EnsureAnimationStates();
    for (const std::unique_ptr<AnimationState>& state : m_States)
        if (state->clip == clip)
            return state.get();
    return nullptr;
}

// Matches by address, which proves that the state is owned by this component and not by another
// one.
bool Animation::FindState(const AnimationState& wanted)
{
    EnsureAnimationStates();
    for (const std::unique_ptr<AnimationState>& state : m_States)
        if (state.get() == &wanted)
            return true;
    return false;
}

void Animation::LogNotFound(const std::string& name)
{
    VELTO_ERROR_OBJECT(GetInstanceID(),
                       "The animation state %s could not be played because it couldn't be found!\nPlease attach an "
                       "animation clip with the name '%s' or call this function only for existing animations.",
                       name.c_str(), name.c_str());
}

void Animation::LogNotAttached(const AnimationState& state)
{
    VELTO_ERROR_OBJECT(GetInstanceID(),
                       "The animation state %s could not be played because it is not attached to the animation "
                       "component!\nYou have to provide an animation state that is attached to the same animation "
                       "component.",
                       state.name.c_str());
}

// Returns true whether or not the name was found. A missing name is only logged by the callee.
bool Animation::Play(const std::string& name, int32_t mode)
{
    // Queued plays go through a clone that waits in m_Queue and stops its own layer when it
    // starts. Other modes cross-fade immediately with zero fade length.
    if (mode == kPlayQueued)
        QueueCrossFadeByName(name, 0.0f, false, kPlayStopSameLayer);
    else
        CrossFadeByName(name, 0.0f, mode);
    return true;
}

void Animation::CrossFadeByName(const std::string& name, float fadeLength, int32_t mode)
{
    AnimationState* state = FindStateByName(name);
    if (state == nullptr) {
        LogNotFound(name);
        return;
    }
    CrossFadeInternal(*state, fadeLength, mode, true);
}

AnimationState* Animation::QueueCrossFadeByName(const std::string& name, float fadeLength, bool immediate,
                                                int32_t mode)
{
    AnimationState* state = FindStateByName(name);
    if (state == nullptr) {
        LogNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, immediate, mode);
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, bool immediate, int32_t mode)
{
    if (!FindState(state)) {
        LogNotAttached(state);
        return nullptr;
    }
    auto clone = std::make_unique<AnimationState>();
    // The clone shares the source's curves and layer and records the source's name, so IsPlaying
    // can report the source as playing through it.
    clone->Init(state.name + kQueuedCloneSuffix, state.clip, CurrentGlobalTime(), state.wrapMode, true);
    clone->parentName = state.name;
    clone->layer = state.layer;
    clone->ShareCurvesFrom(state);
    // The clone's own dirty mask is cleared. The component's bit 2 forces a re-sort instead, and
    // autoCleanup lets it be dropped once it finishes.
    clone->dirtyMask = 0;
    clone->autoCleanup = true;
    AnimationState* result = clone.get();
    m_States.push_back(std::move(clone));
    m_DirtyMask |= 2;
    // An immediate clone cross-fades now and cancels queued plays in its layer. Otherwise
    // ProcessQueue starts it once the fade length covers the time left.
    if (immediate)
        CrossFadeInternal(*result, fadeLength, mode, true);
    else
        m_Queue.push_back({mode, fadeLength, result});
    return result;
}

void Animation::PlayState(AnimationState& state, int32_t mode)
{
    if (mode == kPlayQueued)
        QueueCrossFade(state, 0.0f, false, kPlayStopSameLayer);
    else
        CrossFadeInternal(state, 0.0f, mode, true);
}

bool Animation::PlayDefault(int32_t mode)
{
    // Plays the state built for the default clip m_Animation. It returns false when there is no
    // default clip or no state for it.
    AnimationClip* clip = m_Animation.Get();
    if (clip == nullptr)
        return false;
    AnimationState* state = FindStateByClip(clip);
    if (state == nullptr) {
        VELTO_WARNING_OBJECT(GetInstanceID(), "Default clip could not be found in attached animations list.");
        return false;
    }
    PlayState(*state, mode);
    return true;
}

void Animation::CrossFadeInternal(AnimationState& target, float fadeLength, int32_t mode, bool removeQueued)
{
    // Without kPlayStopAll, only states on the target's layer are touched. For example, a fade of
    // 0.3 on layer 0 raises the target to weight 1 and lowers every other layer-0 state to 0 over
    // 0.3 seconds.
    const bool allLayers = (mode & kPlayStopAll) != 0;
    bool found = false;
    for (size_t i = 0; i < m_States.size(); ++i) {
        AnimationState& state = *m_States[i];
        if (!allLayers && state.layer != target.layer)
            continue;
        if (&state == &target) {
            found = true;
            state.SetEnabled(true);
            // Fades of 0.001 or less count as instant: the target jumps to full weight, and the
            // other states are stopped and zeroed.
            if (fadeLength > 0.001f)
                state.SetWeightTarget(1.0f, fadeLength, false);
            else
                state.SetWeight(1.0f, false);
            state.SetFadeOutLength(fadeLength);
        } else if (fadeLength > 0.001f) {
            state.SetWeightTarget(0.0f, fadeLength, true);
        } else {
            state.Stop();
            state.SetWeight(0.0f, false);
        }
    }
    // Queued plays in the affected layers are cancelled, and their clones are flagged so the next
    // UpdateAnimation destroys them. ProcessQueue passes false here because it has already erased
    // the play it is starting.
    if (removeQueued) {
        for (size_t i = 0; i < m_Queue.size();) {
            AnimationState& queued = *m_Queue[i].state;
            if (allLayers || queued.layer == target.layer) {
                queued.Stop();
                queued.autoCleanup = true;
                queued.removeAtNextUpdate = true;
                m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    // found stays false only when the target is not among m_States, which is then logged.
    if (!found)
        LogNotAttached(target);
}

void Animation::Stop()
{
    // Stops every state, including clones, and drops every pending queued play.
    for (const std::unique_ptr<AnimationState>& state : m_States)
        state->Stop();
    m_Queue.clear();
}

bool Animation::IsPlaying(const std::string& name)
{
    EnsureAnimationStates();
    for (const std::unique_ptr<AnimationState>& state : m_States)
        if (state->name == name && state->enabled)
            return true;
    // A name also counts as playing while an enabled queued clone of that state runs.
    for (const std::unique_ptr<AnimationState>& state : m_States)
        if (state->isClone && state->enabled && state->parentName == name)
            return true;
    return false;
}

void Animation::DestroyStateAt(size_t index)
{
    AnimationState* state = m_States[index].get();
    // Queued entries that point at the state are removed before the unique_ptr is erased, so the
    // queue never keeps a pointer to a freed state.
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [state](const QueuedPlay& play) { return play.state == state; }),
                  m_Queue.end());
    m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(index));
    m_DirtyMask |= 2;
    // Setting bit 2 and zeroing the count forces a re-sort and a rebuild of the active-state cache
    // before the next blend.
    m_ActiveStateCount = 0;
}

void Animation::SortStates()
{
    // A stable sort keeps the current relative order of states that AnimationStateSortsBefore
    // ranks as equal.
    std::stable_sort(m_States.begin(), m_States.end(),
                     [](const std::unique_ptr<AnimationState>& a, const std::unique_ptr<AnimationState>& b) {
                         return AnimationStateSortsBefore(*a, *b);
                     });
}

// ---- Stepping ----

void Animation::ProcessQueue(bool& started)
{
    // Looping wrap modes count as infinite time left, so a queued play in a layer with a looping
    // clip waits until that clip stops or fades.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Returns the longest time left among enabled states on layerOf's layer, or on all layers when
    // layerOf is null. With no enabled states, it returns 0.
    auto remainingTime = [this](const AnimationState* layerOf) {
        float longest = 0.0f;
        for (const std::unique_ptr<AnimationState>& state : m_States) {
            if (!state->enabled || (layerOf != nullptr && state->layer != layerOf->layer))
                continue;
            const float left = state->wrapMode == kWrapModeDefault || state->wrapMode == kWrapModeOnce
                                   ? static_cast<float>(state->clipRangeEnd - state->time)
                                   : kInf;
            longest = std::max(longest, left);
        }
        return longest;
    };
    for (size_t i = 0; i < m_Queue.size();) {
        // The play is copied because it is erased before CrossFadeInternal runs. Example: a clip
        // ending at 2.0 at time 1.7 has 0.3 left, so a play with fade 0.3 starts now, and one with
        // fade 0 starts only when 0 is left.
        const QueuedPlay play = m_Queue[i];
        const float left = remainingTime((play.mode & kPlayStopAll) != 0 ? nullptr : play.state);
        if (play.fadeLength >= left) {
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            CrossFadeInternal(*play.state, play.fadeLength, play.mode, false);
            started = true;
        } else {
            ++i;
        }
    }
}

void Animation::UpdateAnimation(double globalTime)
{
    const std::weak_ptr<int> alive = m_Alive;
    bool sample = false;
    std::vector<AnimationState*> justStopped;
    // Event callbacks may add states (queued clones) or ask for removals:
    // walk by index re-reading the count; removals wait for the end of the pass.
    for (size_t i = 0; i < m_States.size(); ++i) {
        AnimationState* state = m_States[i].get();
        if (state->enabled) {
            const bool stopped = state->UpdateAnimationState(globalTime, *this);
            if (alive.expired())
                return;   // a callback destroyed this Animation
            if (stopped && !state->removeAtNextUpdate)
                justStopped.push_back(state);
        }
        if (state->clip != nullptr && state->enabled && state->weight > kWeightThreshold)
            sample = true;
        m_DirtyMask |= state->dirtyMask;
        state->dirtyMask = 0;
    }
    // Removal runs backwards, so erasing index i leaves lower indices valid. A destroyed state is
    // also dropped from justStopped so no freed pointer is sampled below.
    for (size_t i = m_States.size(); i-- > 0;) {
        if (m_States[i]->removeAtNextUpdate) {
            justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), m_States[i].get()),
                              justStopped.end());
            DestroyStateAt(i);
        }
    }
    bool started = false;
    ProcessQueue(started);
    sample = sample || started;
    // States that stopped this step are put into their hold setting for one sample and then
    // restored. This sample runs even when no other state would have triggered one.
    if (!justStopped.empty()) {
        for (AnimationState* state : justStopped)
            state->SetupHoldSample();
        SampleInternal();
        for (AnimationState* state : justStopped)
            state->RestoreAfterHoldSample();
    } else if (sample) {
        SampleInternal();
    }
}

void Animation::SampleInternal()
{
    // Bindings are rebuilt before sorting, so new states get curve slots. Sorting then resets the
    // active-state cache, because the state order changed.
    if ((m_DirtyMask & 1) != 0)
        RebuildStateForEverything();
    if ((m_DirtyMask & 2) != 0) {
        SortStates();
        m_DirtyMask &= ~2;
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    // The masked path handles at most 32 blending states. When more take part, UpdateActiveStates
    // returns false and every curve is blended over all states.
    if (!UpdateActiveStates())
        BlendGeneric();
    else if (m_ActiveStateCount > 0)
        BlendOptimized();
    // Additive states are applied after the normal blend because they read the values it has just
    // written.
    BlendAdditive();
    // Each animated root is notified with the channel mask, with 16 added when m_AnimatePhysics is
    // set.
    const int32_t mask = m_ChannelMask | (m_AnimatePhysics ? 16 : 0);
    for (Transform* root : m_AnimatedRoots)
        root->SendTransformChanged(mask);
}

// ---- Binding ----

void Animation::ReleaseNotifications()
{
    // The flag makes removal happen only when receivers were registered, so repeated calls are
    // harmless.
    if (!m_HasNotifications)
        return;
    if (NotificationManager* notifications = GetNotificationManager())
        notifications->RemoveReceiverForMessage(kOnDestroyedComponent, this);
    m_HasNotifications = false;
}

void Animation::ClearBindings()
{
    ReleaseNotifications();
    m_BoundCurves.clear();
    m_MaterialBindings.clear();
    m_AnimatedRoots.clear();
    m_ChannelMask = 0;
    m_ActiveStateCount = 0;
    // Leaves bit 1 set so the next SampleInternal rebuilds the bindings.
    m_DirtyMask |= 1;
}

void Animation::RebuildStateForEverything()
{
    // Two passes follow: curve IDs from every clip are first gathered into ids and resolved
    // against the hierarchy, then each state gets one curve slot per bound curve. Without a root
    // transform, everything stays cleared and bit 1 is still cleared.
    CurveIDSet ids;
    ReleaseNotifications();
    m_BoundCurves.clear();
    m_MaterialBindings.clear();
    m_AnimatedRoots.clear();
    m_ChannelMask = 0;
    Transform* root = GetTransformPtr();
    if (root != nullptr) {
        for (const std::unique_ptr<AnimationState>& state : m_States) {
            AnimationClip* clip = state->clip;
            if (clip == nullptr)
                continue;
            for (QuaternionCurve& c : clip->GetRotationCurves())
                ids.Insert(c.path.c_str(), ClassIDs::Transform, "m_LocalRotation", nullptr,
                           CurveHash(c.hash, c.path, ClassIDs::Transform, "m_LocalRotation"));
            for (Vector3Curve& c : clip->GetPositionCurves())
                ids.Insert(c.path.c_str(), ClassIDs::Transform, "m_LocalPosition", nullptr,
                           CurveHash(c.hash, c.path, ClassIDs::Transform, "m_LocalPosition"));
            for (Vector3Curve& c : clip->GetScaleCurves())
                ids.Insert(c.path.c_str(), ClassIDs::Transform, "m_LocalScale", nullptr,
                           CurveHash(c.hash, c.path, ClassIDs::Transform, "m_LocalScale"));
            for (FloatCurve& c : clip->GetFloatCurves())
                ids.Insert(c.path.c_str(), c.classID, c.attribute.c_str(), c.script.Get(),
                           CurveHash(c.hash, c.path, c.classID, c.attribute.c_str()));
        }
        AnimationBindingCache::BuildBoundCurves(ids, *root, m_BoundCurves, m_MaterialBindings, m_AnimatedRoots,
                                                 m_ChannelMask);
        // The notification manager tells of each bound target's destruction.
        if (NotificationManager* notifications = GetNotificationManager()) {
            for (const BoundCurve& bound : m_BoundCurves)
                notifications->AddReceiver(kOnDestroyedComponent, &OnBoundTargetDestroyed, this, bound.targetObject);
        }
        // The flag records whether any receivers were added, for ReleaseNotifications.
        m_HasNotifications = !m_BoundCurves.empty();
        for (const std::unique_ptr<AnimationState>& state : m_States) {
            // Every state, including those without a clip, gets a slot vector sized to
            // m_BoundCurves. Slots for curves its clip does not have stay empty.
            state->AllocateCurves(m_BoundCurves.size());
            AnimationClip* clip = state->clip;
            if (clip == nullptr)
                continue;
            auto place = [&](const void* curve, int keys, const std::string& path, ClassID classID,
                             const char* attribute, const void* script, uint32_t hash) {
                // Curves with fewer than two keys are never placed, so a state skips those
                // properties. Any curve placed here has at least one key.
                if (keys < 2)
                    return;
                const int32_t index = ids.Find(path.c_str(), classID, attribute, script, hash);
                if (index >= 0)
                    state->curves[static_cast<size_t>(index)] = curve;
            };
            for (QuaternionCurve& c : clip->GetRotationCurves())
                place(&c.curve, c.curve.GetKeyCount(), c.path, ClassIDs::Transform, "m_LocalRotation", nullptr, c.hash);
            for (Vector3Curve& c : clip->GetPositionCurves())
                place(&c.curve, c.curve.GetKeyCount(), c.path, ClassIDs::Transform, "m_LocalPosition", nullptr, c.hash);
            for (Vector3Curve& c : clip->GetScaleCurves())
                place(&c.curve, c.curve.GetKeyCount(), c.path, ClassIDs::Transform, "m_LocalScale", nullptr, c.hash);
            for (FloatCurve& c : clip->GetFloatCurves())
                place(&c.curve, c.curve.GetKeyCount(), c.path, c.classID, c.attribute.c_str(), c.script.Get(), c.hash);
        }
    }
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~1;
}

// ---- Blending ----

bool Animation::UpdateActiveStates()
{
    // Collects the states that take part in the blend. A 33rd such state makes the function return
    // false, because per-curve state masks are 32-bit.
    AnimationState* active[32];
    int count = 0;
    for (const std::unique_ptr<AnimationState>& state : m_States) {
        if (!TakesPartInBlend(*state))
            continue;
        if (count == 32)
            return false;
        active[count++] = state.get();
    }
    // When the same states are active in the same order, the cached per-curve masks still hold and
    // are reused.
    if (count == m_ActiveStateCount && std::equal(active, active + count, m_ActiveStates))
        return true;
    std::copy(active, active + count, m_ActiveStates);
    m_ActiveStateCount = count;
    // Bit j of a curve's mask is set when active state j has a curve in that slot. For example,
    // with active states A and B and a curve only B animates, the mask is 0b10.
    for (size_t c = 0; c < m_BoundCurves.size(); ++c) {
        uint32_t mask = 0;
        for (int j = 0; j < count; ++j)
            if (c < active[j]->curves.size() && active[j]->curves[c] != nullptr)
                mask |= 1u << j;
        m_BoundCurves[c].stateMask = mask;
    }
    return true;
}

void Animation::BlendOptimized()
{
    float weights[32];
    uint32_t previousMask = 0;
    CurveAccumulator sum(m_MaterialBindings);
    Object* pendingActivation = nullptr;
    const int count = m_ActiveStateCount;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c) {
        const BoundCurve& bound = m_BoundCurves[c];
        // Normalized weights depend only on the mask, so they are recomputed only when the mask
        // changes from the previous curve. Neighbouring curves with equal masks share the work.
        if (bound.stateMask != previousMask) {
            NormalizeLayerWeightsByMask(m_ActiveStates, count, weights, bound.stateMask);
            previousMask = bound.stateMask;
        }
        // A curve that no active state animates is skipped, so its target keeps its current value.
        if (bound.stateMask == 0)
            continue;
        sum.Begin();
        for (int j = 0; j < count; ++j)
            if ((bound.stateMask >> j) & 1u)
                sum.Add(bound.type, m_ActiveStates[j]->curves[c], m_ActiveStates[j]->wrappedTime, weights[j]);
        sum.Write(bound, pendingActivation);
    }
    // Activates the last float or bool target, which Write left pending.
    if (pendingActivation != nullptr)
        pendingActivation->ActivateAfterLoad(0);
}

void Animation::BlendGeneric()
{
    const int count = static_cast<int>(m_States.size());
    std::vector<const AnimationState*> states(m_States.size());
    for (size_t i = 0; i < m_States.size(); ++i)
        states[i] = m_States[i].get();
    std::vector<float> weights(m_States.size());
    CurveAccumulator sum(m_MaterialBindings);
    Object* pendingActivation = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c) {
        // Weights are normalized separately for each curve over all states, which costs more than
        // the masked path but has no 32-state limit.
        NormalizeLayerWeightsForCurve(states.data(), count, static_cast<int>(c), weights.data());
        sum.Begin();
        for (int j = 0; j < count; ++j) {
            const AnimationState& state = *states[static_cast<size_t>(j)];
            if (weights[static_cast<size_t>(j)] > kWeightThreshold && c < state.curves.size() &&
                state.curves[c] != nullptr)
                sum.Add(m_BoundCurves[c].type, state.curves[c], state.wrappedTime, weights[static_cast<size_t>(j)]);
        }
        sum.Write(m_BoundCurves[c], pendingActivation);
    }
    if (pendingActivation != nullptr)
        pendingActivation->ActivateAfterLoad(0);
}

void Animation::BlendAdditive()
{
    std::vector<AnimationState*> additive;
    for (const std::unique_ptr<AnimationState>& state : m_States)
        if (state->clip != nullptr && state->enabled && state->weight > kWeightThreshold && state->blendMode == 1)
            additive.push_back(state.get());
    if (additive.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c) {
        const BoundCurve& bound = m_BoundCurves[c];
        if (bound.type == kBindTransformRotation) {
            Quaternionf q = *static_cast<Quaternionf*>(bound.target);
            bool any = false;
            for (AnimationState* state : additive) {
                if (c >= state->curves.size() || state->curves[c] == nullptr)
                    continue;
                auto* curve = const_cast<AnimationCurveQuat*>(static_cast<const AnimationCurveQuat*>(state->curves[c]));
                const Quaternionf r = curve->GetKey(0).value;
                const Quaternionf v = curve->EvaluateClamp(state->wrappedTime);
                // The offset is the rotation from the curve's first key to its current value. It
                // is scaled by slerping from identity with the weight clamped to [0, 1], then
                // multiplied onto the blended rotation.
                const Quaternionf d = Conjugate(r) * v;
                q = q * LerpQuaternion(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), d, std::clamp(state->weight, 0.0f, 1.0f));
                any = true;
            }
            if (any)
                *static_cast<Quaternionf*>(bound.target) = NormalizeQuaternionSafe(q);
        } else if (bound.type == kBindTransformPosition || bound.type == kBindTransformScale) {
            Vector3f p = *static_cast<Vector3f*>(bound.target);
            bool any = false;
            for (AnimationState* state : additive) {
                if (c >= state->curves.size() || state->curves[c] == nullptr)
                    continue;
                auto* curve = const_cast<AnimationCurveVec3*>(static_cast<const AnimationCurveVec3*>(state->curves[c]));
                // Adds the change since the first key, times the clamped weight. For example,
                // first key (0,1,0), current value (0,3,0) and weight 0.5 add (0,1,0).
                p += (curve->EvaluateClamp(state->wrappedTime) - curve->GetKey(0).value) *
                     std::clamp(state->weight, 0.0f, 1.0f);
                any = true;
            }
            if (any) {
                *static_cast<Vector3f*>(bound.target) = p;
                if (bound.type == kBindTransformScale)
                    AnimationBindingCache::UpdateScaleKind(*static_cast<Transform*>(bound.targetObject));
            }
        }
    }
}

// ---- Events ----

bool FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation& animation)
{
    // Events are delivered only to an active GameObject. false means nothing was sent, and true is
    // returned even when delivery stopped early.
    GameObject* gameObject = animation.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    const std::weak_ptr<int> alive = animation.GetAliveToken();
    // A callback may destroy or reload the clip, which frees its events: the
    // scripts get a copy taken before the first call.
    AnimationEvent delivered = event;
    // The copy is sent without a state sender.
    delivered.stateSender = nullptr;
    // Re-read the count: a callback may add or remove components.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i) {
        // Only MonoBehaviour components receive the event. Delivery stops once a callback has
        // destroyed the animation component.
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassIDs::MonoBehaviour)
            continue;
        Component* behaviour = gameObject->GetComponentPtrAtIndex(i);
        if (behaviour != nullptr)
            GetScriptHost().SendAnimationEvent(*behaviour, delivered, state);
        if (alive.expired())
            break;
    }
    return true;
}

} // namespace Velto
