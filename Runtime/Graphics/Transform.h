#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TaggedObjectPointer.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <vector>

namespace Velto {

class MessageIdentifier;
struct MessageData;

// Scale kinds of a transform (ClassifyTransformScale) and chain flags of a
// world computation (the OR of the kinds along the chain, cleaned).
enum TransformScaleKind : uint32_t {
    kNoScaleTransform = 1,          // scale (1, 1, 1) within 0.0001
    kUniformScaleTransform = 2,     // equal positive components
    kNonUniformScaleTransform = 4,  // components differ
    kOddNegativeScaleTransform = 8, // a component not positive (mirroring possible)
};

// Masks of "OnTransformChanged" (its integer argument). Children always
// receive their father's mask OR kPositionChanged.
enum TransformChangeMask : int32_t {
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kParentChanged = 32,
    kAllTransformChanged = kPositionChanged | kRotationChanged | kScaleChanged,   // 11
    kReparentedTransformChanged = kAllTransformChanged | kParentChanged,          // 43
};

// The scale kind of a local scale.
uint32_t ClassifyTransformScale(const Vector3f& scale);

// The pose of a game object: local rotation, position and scale relative to
// its father, the list of its children, and a cached local-to-world matrix.
// Every change marks the caches of the transform's subtree invalid and sends
// "OnTransformChanged" to the game objects whose components listen (callback
// interest value 8); the caches are rebuilt lazily by ComputeLocalToWorld.
// Main thread only: reads fill the caches.
class Transform : public Component {
    VELTO_DECLARE_OBJECT_CLASS(Transform, Component)
    VELTO_DECLARE_TRANSFER()
public:
    Transform(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Virtual operations ----
    // Repairs the father/children links when they were read and not checked
    // since, then invalidates the subtree's caches; unless bit 0 of the mode
    // is set (loaded objects) also recomputes the scale kind and sends mask 11.
    void ActivateAfterLoad(int loadMode) override;
    // Repairs non-finite pose values and the father/children links of loaded data.
    void CheckConsistency() override;
    // Identity rotation, zero position, scale one.
    void ResetToDefaults() override;
    // 8 when some component of the game object handles "OnTransformChanged".
    int32_t GetCallbackInterest() override;

    // ---- Local pose ----
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    uint32_t GetScaleKind() const { return m_ScaleKind; }
    // Degrees.
    Vector3f GetLocalEulerAngles() const;

    void SetLocalPosition(const Vector3f& position);                 // mask 1
    void SetLocalRotation(const Quaternionf& rotation);              // stored as given; mask 2
    void SetLocalRotationNormalized(const Quaternionf& rotation);    // mask 2
    void SetLocalEulerAngles(const Vector3f& eulerDegrees);          // mask 2
    void SetLocalScale(const Vector3f& scale);                       // mask 11
    void SetLocalRotationPositionScale(const Quaternionf& rotation, const Vector3f& position,
                                       const Vector3f& scale);       // mask 11

    // ---- World pose (walks the fathers; no caches) ----
    Quaternionf ComputeWorldRotation();
    Vector3f ComputeWorldPosition();
    void ComputeWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    // A point of this transform's space in world space, and back. The way back
    // treats a scale component of magnitude 0.00001 or less as 0.
    Vector3f ComputeWorldPoint(const Vector3f& point);
    Vector3f ComputeLocalPoint(const Vector3f& worldPoint);
    Vector3f ComputeWorldDirection(const Vector3f& direction);
    Vector3f ComputeLocalDirection(const Vector3f& worldDirection);
    // Father's (identity for a root) x local rotation x local scale.
    Matrix3x3f ComputeWorldRotationAndScale();
    // The world rotation-scale matrix with the world rotation taken out.
    Matrix3x3f ComputeWorldScaleMatrix();
    // The lossy world scale: the diagonal of ComputeWorldScaleMatrix.
    Vector3f ComputeWorldScale();

    void SetWorldPosition(const Vector3f& position);                 // mask 1
    void SetWorldRotation(const Quaternionf& rotation);              // mask 2
    void SetWorldPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);   // mask 3
    // No notification and no cache invalidation (physics writes poses back with these).
    void SetWorldPositionWithoutNotification(const Vector3f& position);
    void SetWorldPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // Local scale such that the world rotation-scale matrix becomes the target
    // (as near as a diagonal local scale can); mask 11.
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    // The axis is ignored (nothing happens) unless its squared length exceeds 0.00001.
    void RotateTransformAroundLocalAxis(const Vector3f& axis, float angleRadians);   // mask 2
    void RotateTransformAroundWorldAxis(const Vector3f& axis, float angleRadians);   // mask 2

    // ---- Matrices ----
    // The local matrix (T R, or T R S when scaled); returns the scale kind.
    uint32_t ComputeLocalMatrix(Matrix4x4f& matrix) const;
    // World position and rotation only.
    Matrix4x4f ComputeWorldRTMatrix();
    Matrix4x4f ComputeLocalToWorldNoScale() { return ComputeWorldRTMatrix(); }
    Matrix4x4f ComputeWorldToLocalNoScale();
    // The world RT matrix and the chain flags of the walk.
    uint32_t ComputeWorldRTMatrixAndFlags(Matrix4x4f& matrix);
    // The product of the local matrices with the scale kept as one uniform
    // factor; with non-uniform scale anywhere in the chain, the world RT
    // matrix and a factor of 1. Returns the chain flags.
    uint32_t ComputeLocalToWorldWithUniformScale(Matrix4x4f& matrix, float& uniformScale);
    // The cached local-to-world matrix (rebuilt when invalid, reusing every
    // valid ancestor cache, without allocation). Returns the chain flags.
    uint32_t ComputeLocalToWorld(Matrix4x4f& matrix);
    const Matrix4x4f& GetLocalToWorldMatrix();
    Matrix4x4f ComputeWorldToLocalRecursive();
    // The scale part of the local-to-world matrix when the chain has a
    // non-uniform scale (IfScaled: any scale); the identity otherwise. True
    // when the result is not the identity.
    bool ComputeWorldScaleMatrixIfNonUniform(Matrix4x4f& matrix);
    bool ComputeWorldScaleMatrixIfScaled(Matrix4x4f& matrix);
    bool HasValidCache() const { return m_CacheValid != 0; }

    // ---- Hierarchy ----
    Transform* GetParent() const
    {
        // A checked word is a resolved pointer to a transform (or 0).
        const uintptr_t word = m_Father.GetWord();
        return word == m_CheckedFatherWord ? static_cast<Transform*>(reinterpret_cast<Object*>(word))
                                          : ResolveAndCheckFather();
    }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) const { return m_Children[static_cast<size_t>(index)].Get(); }
    // True when this transform is other or lies below it.
    bool IsChildOrSameTransform(const Transform& other) const;
    Transform& GetRootTransform();
    int GetTransformDepth() const;
    // Moves the transform under a new father (null: a root), appended after
    // its new siblings. With keepWorld, the world pose is kept (masks 2, 1, 11,
    // then 32); without it the local pose is kept (mask 43). Refused (false,
    // nothing changed) when the new father is this transform or lies below it.
    bool ReparentTransform(Transform* newFather, bool keepWorld);
    // Drops this transform from its father's child list (the last entry when
    // it is this transform, else the first that is); m_Father is kept. Used
    // when a hierarchy is destroyed.
    void RemoveFromFatherChildren();

    // ---- Notifications ----
    // Invalidates the cache and sends "OnTransformChanged" with the mask to
    // the game object when it listens, then to the children with mask | 1.
    void SendTransformChanged(int32_t mask);
    // Marks this transform's and every descendant's cache invalid, without messages.
    void InvalidateTransformCacheRecursive();
    // The message to this transform's game object, then to the children's, depth first.
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data);

protected:
    ~Transform() override = default;

private:
    // Animation writes blended poses straight into the local pose and sends
    // one change notification per animated subtree afterwards.
    friend class AnimationBindingCache;

    using ChildContainer = std::vector<TaggedPPtr<Transform>>;

    uint32_t CleanChainFlags(uint32_t flags);
    void ComputeLocalToWorldIterative();
    // Link repair of read data, so that every walk over fathers and children ends.
    void RepairHierarchyLinks();
    // Cuts every link of a transform without a game object.
    void LeaveHierarchy();
    bool FatherChainLoopsBack();
    // No NaN or infinity in the local rotation, position and scale.
    bool PoseIsFinite() const;
    void RemoveChildEntries(InstanceID childID);
    bool ListsChild(const Transform& child) const;
    void InvalidateCheckedSubtreeCaches();
    // Drops the silence notes of this transform and of its ancestors (a cache
    // below them is valid again).
    void ClearSilentNotesUpwards();
    void SetWorldPositionInternal(const Vector3f& position);
    void SetWorldRotationInternal(const Quaternionf& rotation);

    // The pose, the cache flags and the father come first: a change and a
    // walk over the fathers read little more than one cache line per transform.
    Quaternionf m_LocalRotation {0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_LocalPosition {0.0f, 0.0f, 0.0f};
    Vector3f m_LocalScale {1.0f, 1.0f, 1.0f};
    uint32_t m_ScaleKind = kNoScaleTransform;
    uint8_t m_CacheValid = 0;
    // 0 from a read until RepairHierarchyLinks has run: the links then are
    // exactly as the file gave them. Transforms made at run time start checked.
    uint8_t m_LinksChecked = 1;
    // Set on a child while its father's repair looks for repeated entries.
    uint8_t m_ListedMark = 0;
    // The listener epoch (GetTransformListenerEpoch) at which a change walk
    // found this subtree silent: every cache in it invalid and no game object
    // in it listening. While the epoch has not moved, a change walk has
    // nothing to do here. 0: no such note; filling a cache clears the notes
    // of the transform and its ancestors.
    uint64_t m_SilentEpoch = 0;
    // The father word last found to point to a transform (0: no father). A
    // word equal to it needs no class check; any change of m_Father changes
    // its word.
    mutable uintptr_t m_CheckedFatherWord = 0;
    // Reference words resolve (and cache the pointer) on first use, also in const reads.
    mutable TaggedPPtr<Transform> m_Father;
    mutable ChildContainer m_Children;
    // GetParent's path when the father word changed since its last check.
    Transform* ResolveAndCheckFather() const;

    // The cache: world matrix and chain flags as last computed; valid until
    // this transform or an ancestor changes.
    Matrix4x4f m_CachedLocalToWorld = Matrix4x4f::identity;
    uint32_t m_CachedChainFlags = kNoScaleTransform;
    // Where ListsChild starts looking: one past the entry it last found.
    // Children load in list order, so the next one is usually there.
    mutable uint32_t m_ChildSearchStart = 0;
};

// The transform at a '/'-separated path of game object names below from
// ("..": the father; a leading '/': from the scene roots); null when a
// component is missing or beyond 2000 nested searches.
Transform* FindTransformByPath(Transform& from, const char* path);
// The transform at a path that starts at an active game object: the tagged
// active list first, then the untagged one, each from its front. A leading
// '/' admits root transforms only.
Transform* FindRootTransformByPath(const char* path);
// The transform's game object, its components in order, then the same for
// each child, depth first. A transform without a game object adds nothing.
void CollectHierarchy(Transform& transform, std::vector<Object*>& outObjects);

} // namespace Velto
