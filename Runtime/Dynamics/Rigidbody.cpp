/*
 * Keeps one physics actor per game object in step with the serialized settings, the transform and
 * the physics manager's lists. Activation creates the actor, in the main scene if the game object
 * is active and in the inactive scene otherwise. It then replays the serialized values through the
 * setters, which write to the actor and store the value the actor accepted. CreateActor moves an
 * existing actor between scenes by copying its body state into a new description and releasing the
 * old actor. m_ListNode is shared with the manager's interpolation and depth lists, so list
 * membership is refreshed whenever the actor or interpolation mode changes.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Rigidbody, ClassKind::Concrete, &Rigidbody::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(Rigidbody)

namespace {

// Wake counter handed to WakeUp when SetUseGravity turns gravity back on.
constexpr float kGravityWakeCounter = 0.4f;
// Transform-changed bit of animation that drives physics: a kinematic body is
// then only moved, not placed.
constexpr int32_t kAnimatePhysicsChanged = 16;

// NaN, infinities, zero and negatives all fail: 1.0f passes, while 0.0f and -2.0f do not.
bool IsPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// The colliders whose shapes sit on the actor, taken before the shapes change.
std::vector<Collider*> CollidersOfActor(const PhysicsActor& actor)
{
    std::vector<Collider*> colliders;
    colliders.reserve(static_cast<size_t>(actor.GetShapeCount()));
    for (int32_t i = 0; i < actor.GetShapeCount(); ++i) {
        // Shapes whose userData is null are skipped, so the result can be shorter than the shape
        // count.
        if (Collider* const collider = static_cast<Collider*>(actor.GetShape(i)->userData))
            colliders.push_back(collider);
    }
    return colliders;
}

} // namespace

void Rigidbody::InitializeClass()
{
    RegisterMessageHandler<&Rigidbody::OnTransformChanged>(kOnTransformChanged);
}

Rigidbody::Rigidbody(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
    // The node points back at its owner so the manager's lists can reach the rigidbody.
    m_ListNode.rigidbody = this;
}

Rigidbody::~Rigidbody()
{
    // false: the actor and its collider shapes are released, and the colliders are not rebuilt on
    // anything else.
    ReleaseActor(false);
    LeaveDepthList();
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Align follows the bool and byte fields so the int32 fields after it start aligned.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kMetaFlagMarked);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

void Rigidbody::ResetToDefaults()
{
    // Same values as the field initializers in the class.
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_Constraints = 0;
    m_CollisionDetection = 0;
}

// ---- Activation ----

void Rigidbody::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Read once, before the actor exists; it picks the scene in CreateActor and decides whether
    // the pose is synced.
    const bool active = IsGameObjectActive();
    m_ListNode.transform = GetTransformPtr();
    m_ListNode.interpolation = m_Interpolate;
    CreateActor(active);
    // Without kActivateLoadedOnMainThread, the stored values go back through the setters, which
    // need the actor made just above. SetCollisionDetectionMode does nothing when the mode equals
    // m_AppliedCollisionDetection.
    if ((loadMode & kActivateLoadedOnMainThread) == 0) {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationMembership();
    if (active)
        SyncPoseFromTransform();
    // Dynamic bodies clear the flag; kinematic ones keep the 1 set by SyncPoseFromTransform.
    if (!IsKinematic())
        m_ListNode.drivenByTransform = 0;
    // Colliders in the hierarchy are told to rebuild their shapes now that this body has an actor.
    if ((loadMode & kActivateAttachedToActiveGameObject) != 0) {
        if (Transform* const transform = GetTransformPtr()) {
            MessageData data;
            transform->SendMessageToHierarchy(kForceRecreateCollider, data);
        }
    }
    // Last step, because UpdateDepthListMembership needs IsInMainScene, which needs the actor.
    UpdateDepthListMembership();
}

void Rigidbody::Deactivate(DeactivateOperation operation)
{
    // Except on destruction, the actor moves with its state into the inactive scene; on
    // destruction the destructor releases it.
    if (operation != kGameObjectDestruction)
        CreateActor(false);
    LeaveDepthList();
    Super::Deactivate(operation);
}

void Rigidbody::ApplyCallbackInterest(int32_t combined)
{
    // Bit 1 wins: combined 1 or 3 gives group 2, combined 2 gives group 1 and 0 gives group 0.
    if (m_Actor != nullptr)
        m_Actor->SetGroup((combined & 1) != 0 ? 2 : (combined & 2) != 0 ? 1 : 0);
}

// ---- Actor ----

void Rigidbody::CreateActor(bool active)
{
    PhysicsScene* const mainScene = GetActivePhysicsScene();
    PhysicsScene* const inactiveScene = GetInactivePhysicsScene();
    // Both scenes are needed; if either is missing, no actor is made.
    if (mainScene == nullptr || inactiveScene == nullptr)
        return;
    // An actor already in the requested scene is kept as is, so repeated calls do not rebuild it.
    if (m_Actor != nullptr && m_InActiveScene == active)
        return;
    const PhysicsManager* const manager = GetPhysicsManager();
    PhysicsBodyDesc body;
    // Six iterations when there is no manager; on a scene move the old actor's own count replaces
    // this.
    body.solverIterationCount = manager != nullptr ? manager->GetSolverIterationCount() : 6;
    PhysicsActorDesc desc;
    if (m_Actor != nullptr) {
        // A move between scenes keeps the body's state.
        body.mass = m_Actor->GetMass();
        body.massSpaceInertia = m_Actor->GetMassSpaceInertia();
        body.linearDamping = m_Actor->GetLinearDamping();
        body.angularDamping = m_Actor->GetAngularDamping();
        body.linearVelocity = m_Actor->GetLinearVelocity();
        body.angularVelocity = m_Actor->GetAngularVelocity();
        // Each flag is read separately and ORed in: for example, a kinematic body with frozen X
        // position gets kPhysicsBodyKinematic | kPhysicsBodyFreezePositionX.
        for (const uint32_t flag : {kPhysicsBodyDisableGravity, kPhysicsBodyKinematic, kPhysicsBodyFreezePositionX,
                                    kPhysicsBodyFreezePositionY, kPhysicsBodyFreezePositionZ,
                                    kPhysicsBodyFreezeRotationX, kPhysicsBodyFreezeRotationY,
                                    kPhysicsBodyFreezeRotationZ})
            body.flags |= m_Actor->ReadBodyFlag(flag) ? flag : 0u;
        body.solverIterationCount = m_Actor->GetSolverIterationCount();
        desc.globalPose = m_Actor->GetGlobalPose();
        // All state is read above first because ReleaseActor clears m_Actor. The colliders are
        // then rebuilt while ignoring this rigidbody.
        ReleaseActor(true);
    } else {
        body.massSpaceInertia = Vector3f::one;
        // A mass the SDK would refuse must not cost the body its actor: it
        // starts at 1 and the refusal is reported below.
        body.mass = IsPositiveFinite(m_Mass) ? m_Mass : 1.0f;
        // Invalid drag falls back to 0, and invalid angular drag falls back to 0.05, matching the
        // defaults.
        body.linearDamping = std::isfinite(m_Drag) && m_Drag >= 0.0f ? m_Drag : 0.0f;
        body.angularDamping = std::isfinite(m_AngularDrag) && m_AngularDrag >= 0.0f ? m_AngularDrag : 0.05f;
        // Constraint bits outside kPhysicsBodyFreezeMask are dropped here, as in SetConstraints.
        body.flags = (m_UseGravity ? 0u : kPhysicsBodyDisableGravity) | (m_IsKinematic ? kPhysicsBodyKinematic : 0u) |
                     (static_cast<uint32_t>(m_Constraints) & kPhysicsBodyFreezeMask);
        // Without a transform the description keeps its default pose.
        if (Transform* const transform = GetTransformPtr())
            transform->ComputeWorldPositionAndRotation(desc.globalPose.position, desc.globalPose.rotation);
    }
    desc.body = &body;
    desc.userData = this;
    // The scene may return null; every later step checks m_Actor, and the list node then holds
    // null too.
    m_Actor = (active ? mainScene : inactiveScene)->CreateActor(desc);
    m_InActiveScene = active;
    m_ListNode.actor = m_Actor;
    m_ListNode.transform = GetTransformPtr();
    if (m_Actor != nullptr && !IsPositiveFinite(m_Mass))
        m_Actor->SetMass(m_Mass);   // reported by the SDK; the body keeps its mass
    // An interest of -1 means it has not been computed yet, so the flags are recomputed before the
    // group is set. This happens only in the main scene.
    if (m_Actor != nullptr && active && GetGameObjectPtr() != nullptr) {
        int32_t interest = GetGameObject().GetCallbackInterest();
        if (interest == -1)
            interest = GetGameObject().RecomputeComponentFlags();
        ApplyCallbackInterest(interest);
    }
    UpdateInterpolationMembership();
}

void Rigidbody::ReleaseActor(bool recreateColliders)
{
    // With no actor, only the depth-list cleanup is needed.
    if (m_Actor == nullptr) {
        LeaveDepthList();
        return;
    }
    // Taken before the shapes are released, since afterwards the actor no longer links them to
    // their colliders.
    const std::vector<Collider*> colliders = CollidersOfActor(*m_Actor);
    for (Collider* const collider : colliders)
        collider->ReleaseShape();
    // The actor is released from the scene that m_InActiveScene says owns it.
    PhysicsScene* const scene = m_InActiveScene ? GetActivePhysicsScene() : GetInactivePhysicsScene();
    if (scene != nullptr)
        scene->ReleaseActor(*m_Actor);
    m_Actor = nullptr;
    m_ListNode.actor = nullptr;
    m_InActiveScene = false;
    // Done after m_Actor is cleared, so the rebuilt colliders cannot find this actor.
    if (recreateColliders) {
        for (Collider* const collider : colliders)
            collider->RecreateIgnoringRigidbody(this);
    }
    // IsInMainScene is now false, so this removes any interpolation node.
    UpdateInterpolationMembership();
    // Resynced so the next SetCollisionDetectionMode compares against the stored mode.
    m_AppliedCollisionDetection = m_CollisionDetection;
    LeaveDepthList();
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // If m_Mass is invalid, the actor keeps its current mass.
    const float mass = IsPositiveFinite(m_Mass) ? m_Mass : m_Actor->GetMass();
    for (int32_t i = 0; i < m_Actor->GetShapeCount(); ++i) {
        // The first non-trigger shape found hands the whole shape set to UpdateMassFromShapes
        // once. With only triggers or no shapes, the fixed values below are used.
        if (!m_Actor->GetShape(i)->GetFlag(kPhysicsShapeTrigger)) {
            m_Actor->UpdateMassFromShapes(mass);
            return;
        }
    }
    m_Actor->SetMass(mass);
    m_Actor->SetCenterOfMassLocalPosition(Vector3f::zero);
    m_Actor->SetMassSpaceInertia(Vector3f::one);
}

void Rigidbody::UpdateInterpolationMembership()
{
    PhysicsManager* const manager = GetPhysicsManager();
    m_ListNode.interpolation = m_Interpolate;
    // The node exists only while interpolation is on, the actor is in the main scene and a manager
    // exists. It is created and registered once, and later calls return without adding it again.
    if (m_Interpolate != kRigidbodyNoInterpolation && IsInMainScene() && manager != nullptr) {
        if (m_InterpolationNode == nullptr) {
            m_InterpolationNode = std::make_unique<RigidbodyInterpolationNode>();
            m_InterpolationNode->body = &m_ListNode;
            manager->AddInterpolation(*m_InterpolationNode);
        }
        return;
    }
    // Otherwise it is unregistered and freed; with no manager it is only freed.
    if (m_InterpolationNode != nullptr) {
        if (manager != nullptr)
            manager->RemoveInterpolation(*m_InterpolationNode);
        m_InterpolationNode.reset();
    }
}

void Rigidbody::UpdateDepthListMembership()
{
    // Leaving first means the node is never inserted twice, and reinsertion picks up a changed
    // transform depth.
    LeaveDepthList();
    PhysicsManager* const manager = GetPhysicsManager();
    Transform* const transform = GetTransformPtr();
    if (!IsInMainScene() || manager == nullptr || transform == nullptr)
        return;
    // The manager keeps rigidbodies ordered by transform depth.
    manager->InsertRigidbodyByDepth(transform->GetTransformDepth(), m_ListNode);
    m_InDepthList = true;
}

void Rigidbody::LeaveDepthList()
{
    // The flag makes repeated calls do nothing.
    if (!m_InDepthList)
        return;
    if (PhysicsManager* const manager = GetPhysicsManager())
        manager->RemoveRigidbody(m_ListNode);
    m_InDepthList = false;
}

void Rigidbody::MarkTeleported()
{
    // The interpolation node is flagged as teleported.
    if (m_InterpolationNode != nullptr)
        m_InterpolationNode->teleported = 1;
    // A sleeping body put somewhere else must not hang there, nor keep the
    // contacts of where it slept.
    if (m_Actor != nullptr && m_Actor->IsSleeping())
        m_Actor->WakeUp(kPhysicsSleepDelay);
}

void Rigidbody::SyncPoseFromTransform()
{
    Transform* const transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    PhysicsPose pose;
    transform->ComputeWorldPositionAndRotation(pose.position, pose.rotation);
    m_Actor->SetGlobalPose(pose);
    // A kinematic body also gets the same pose as its move target and is marked as driven by the
    // transform.
    if (IsKinematic()) {
        m_Actor->MoveGlobalPose(pose);
        m_ListNode.drivenByTransform = 1;
    }
}

// ---- Settings ----

float Rigidbody::GetMass() const
{
    // The actor's value wins; the field is returned only when there is no actor.
    return m_Actor != nullptr ? m_Actor->GetMass() : m_Mass;
}

void Rigidbody::SetMass(float mass)
{
    // Without an actor the value is not even stored: SetMass(5) before activation leaves m_Mass
    // unchanged.
    if (m_Actor == nullptr)
        return;
    if (!IsPositiveFinite(mass)) {
        m_Actor->SetMass(mass);   // the SDK reports the refusal
        return;
    }
    m_Mass = mass;
    UpdateMassDistribution();
}

void Rigidbody::SetDrag(float drag)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->SetLinearDamping(drag);
    // Read back, so the field holds whatever the actor accepted.
    m_Drag = m_Actor->GetLinearDamping();
}

void Rigidbody::SetAngularDrag(float drag)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->SetAngularDamping(drag);
    m_AngularDrag = m_Actor->GetAngularDamping();
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    if (m_Actor == nullptr)
        return;
    if (useGravity) {
        m_Actor->ClearBodyFlag(kPhysicsBodyDisableGravity);
        m_Actor->WakeUp(kGravityWakeCounter);
    } else {
        m_Actor->RaiseBodyFlag(kPhysicsBodyDisableGravity);
    }
    m_UseGravity = useGravity;
}

bool Rigidbody::IsKinematic() const
{
    return m_Actor != nullptr ? m_Actor->ReadBodyFlag(kPhysicsBodyKinematic) : m_IsKinematic;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor == nullptr)
        return;
    if (kinematic)
        m_Actor->RaiseBodyFlag(kPhysicsBodyKinematic);
    else
        m_Actor->ClearBodyFlag(kPhysicsBodyKinematic);
    m_IsKinematic = kinematic;
    UpdateInterpolationMembership();
    // Cleared until the next transform sync or transform message marks the body again.
    m_ListNode.drivenByTransform = 0;
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t freeze = static_cast<uint32_t>(constraints) & kPhysicsBodyFreezeMask;
    // All freeze bits are cleared first, so bits absent from constraints are turned off.
    m_Actor->ClearBodyFlag(kPhysicsBodyFreezeMask);
    if (freeze != 0)
        m_Actor->RaiseBodyFlag(freeze);
    // Only the masked bits are stored, so GetConstraints never returns other bits.
    m_Constraints = static_cast<int32_t>(freeze);
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // Compared against the applied mode, which ReleaseActor resets to the stored one.
    if (mode == m_AppliedCollisionDetection)
        return;
    // Stored even without an actor, so CreateActor-time activation can replay it.
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // Shapes are rebuilt so they take on the new mode.
    for (Collider* const collider : CollidersOfActor(*m_Actor))
        collider->RecreateShape();
}

void Rigidbody::SetInterpolation(int32_t interpolation)
{
    // Clamped to the byte range: 300 becomes 255 and -1 becomes 0. No actor is needed.
    m_Interpolate = static_cast<uint8_t>(std::clamp(interpolation, 0, 255));
    UpdateInterpolationMembership();
}

// ---- Pose and velocities ----

Vector3f Rigidbody::GetPosition() const
{
    // Without an actor, the position is the origin and the rotation is identity.
    return m_Actor != nullptr ? m_Actor->GetGlobalPose().position : Vector3f::zero;
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? m_Actor->GetGlobalPose().rotation : Quaternionf::identity;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PhysicsPose pose = m_Actor->GetGlobalPose();
    pose.position = position;
    PlaceActor(pose);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    PhysicsPose pose = m_Actor->GetGlobalPose();
    pose.rotation = rotation;
    PlaceActor(pose);
}

void Rigidbody::PlaceActor(const PhysicsPose& pose)
{
    // Callers have already checked that m_Actor is non-null.
    m_Actor->SetGlobalPose(pose);
    if (!IsKinematic()) {
        MarkTeleported();
        return;
    }
    m_Actor->MoveGlobalPose(pose);
    // Cleared because a script, not the transform, placed the body.
    m_ListNode.drivenByTransform = 0;
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetLinearVelocity() : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->SetLinearVelocity(velocity);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetAngularVelocity() : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->SetAngularVelocity(velocity);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor != nullptr ? m_Actor->GetCenterOfMassGlobalPosition() : Vector3f::zero;
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->IsSleeping();
}

// ---- Forces ----

void Rigidbody::AddForce(const Vector3f& force, PhysicsForceMode mode)
{
    if (m_Actor != nullptr)
        m_Actor->AddForce(force, mode);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, PhysicsForceMode mode)
{
    if (m_Actor != nullptr)
        m_Actor->AddLocalForce(force, mode);
}

void Rigidbody::AddTorque(const Vector3f& torque, PhysicsForceMode mode)
{
    if (m_Actor != nullptr)
        m_Actor->AddTorque(torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, PhysicsForceMode mode)
{
    if (m_Actor != nullptr)
        m_Actor->AddLocalTorque(torque, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, PhysicsForceMode mode)
{
    if (m_Actor != nullptr)
        m_Actor->AddForceAtPosition(force, position, mode);
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& center, float radius, float upwardsModifier,
                                  PhysicsForceMode mode)
{
    if (m_Actor == nullptr)
        return;
    // The force origin is the explosion centre lowered by upwardsModifier.
    const Vector3f lowered = center - Vector3f(0.0f, upwardsModifier, 0.0f);
    float squaredDistance = 0.0f;
    // The falloff distance is measured from the real centre; the point the force acts at comes
    // from the lowered centre when the modifier is non-zero.
    Vector3f point = ClosestPointOnBounds(center, squaredDistance);
    if (upwardsModifier != 0.0f) {
        float unused = 0.0f;
        point = ClosestPointOnBounds(lowered, unused);
    }
    // Linear falloff: with radius 10 and the closest point 4 away, the factor is 1 − 0.4 = 0.6. At
    // or beyond the radius it is 0, and for a radius of 1e-5 or less the force is full.
    const float falloff = radius > 1e-5f ? 1.0f - std::clamp(std::sqrt(squaredDistance) / radius, 0.0f, 1.0f) : 1.0f;
    const Vector3f offset = point - lowered;
    const float length = Magnitude(offset);
    // The direction runs from the lowered centre to the point, and falls back to straight up when
    // the two coincide.
    const Vector3f direction = length > 1e-5f ? offset / length : Vector3f::yAxis;
    AddForceAtPosition(direction * force * falloff, point, mode);
}

Vector3f Rigidbody::ClosestPointOnBounds(const Vector3f& point, float& outSquaredDistance) const
{
    // With no shapes, and also with no actor, where the centre of mass is zero, the centre of mass
    // is used.
    if (m_Actor == nullptr || m_Actor->GetShapeCount() == 0) {
        const Vector3f center = GetWorldCenterOfMass();
        outSquaredDistance = SqrMagnitude(center - point);
        return center;
    }
    Vector3f best = point;
    outSquaredDistance = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < m_Actor->GetShapeCount(); ++i) {
        Vector3f min;
        Vector3f max;
        m_Actor->GetShape(i)->GetWorldBounds(min, max);
        // The point is clamped into each world AABB: point (5,0,0) against the box
        // (−1,−1,−1)…(1,1,1) gives (1,0,0) with squared distance 16. A point inside a box gives
        // itself at distance 0.
        const Vector3f closest = ComponentMin(ComponentMax(point, min), max);
        const float squared = SqrMagnitude(closest - point);
        // Strict comparison, so the first shape wins ties.
        if (squared < outSquaredDistance) {
            outSquaredDistance = squared;
            best = closest;
        }
    }
    return best;
}

// ---- Transform changes ----

void Rigidbody::OnTransformChanged(int32_t mask)
{
    Transform* const transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const bool kinematic = IsKinematic();
    const PhysicsManager* const manager = GetPhysicsManager();
    // Physics itself is writing poses: only a sleeping nested body follows.
    if (manager != nullptr && !manager->GetTransformMessagesEnabled() && !kinematic && !m_Actor->IsSleeping())
        return;
    // Scale changes, or position and rotation together, count as a whole change and refresh both
    // parts.
    const bool whole = (mask & (kPositionChanged | kRotationChanged)) == (kPositionChanged | kRotationChanged) ||
                       (mask & kScaleChanged) != 0;
    const bool rotation = whole || (mask & kRotationChanged) != 0;
    const bool position = whole || (mask & kPositionChanged) != 0;
    if (!rotation && !position)
        return;
    // Starting from the actor's pose keeps whichever part did not change.
    PhysicsPose pose = m_Actor->GetGlobalPose();
    Vector3f worldPosition;
    Quaternionf worldRotation;
    transform->ComputeWorldPositionAndRotation(worldPosition, worldRotation);
    if (position)
        pose.position = worldPosition;
    if (rotation)
        pose.rotation = worldRotation;
    if (kinematic) {
        // With the animate-physics bit, only the move target is set, and the actor is not placed
        // first.
        if ((mask & kAnimatePhysicsChanged) == 0)
            m_Actor->SetGlobalPose(pose);
        m_Actor->MoveGlobalPose(pose);
        m_ListNode.drivenByTransform = 1;
        return;
    }
    m_Actor->SetGlobalPose(pose);
    // A sleeping nested body carried along by physics stays asleep.
    if (manager == nullptr || manager->GetTransformMessagesEnabled())
        MarkTeleported();
}

} // namespace Velto
