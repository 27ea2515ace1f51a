#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"

#include <memory>

namespace Velto {

class Collider;

// Gives its game object a dynamic actor: mass, damping, gravity, kinematic
// mode, axis constraints and interpolation. The actor carries the shapes of
// the colliders on this game object and of colliders further down that have
// no nearer body. While the game object is active the actor lives in the main
// scene; while it is inactive it waits, with its state, in the inactive
// scene. The fixed step writes the actor's pose to the transform; transform
// changes from outside physics are pushed into the actor here. Every setter,
// force and query does nothing without an actor. Main thread only.
class Rigidbody final : public Component {
    VELTO_DECLARE_OBJECT_CLASS(Rigidbody, Component)
    VELTO_DECLARE_TRANSFER()
public:
    Rigidbody(AllocatorLabel label, ObjectCreationMode mode);
    // Registers the transform-changed handler.
    static void InitializeClass();

    // ---- Component overrides ----
    void ActivateAfterLoad(int loadMode) override;
    void ResetToDefaults() override;
    void ApplyCallbackInterest(int32_t combined) override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- Actor ----
    PhysicsActor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_Actor != nullptr && m_InActiveScene; }
    // Makes (or moves, keeping its state) the actor in the main scene (active) or the inactive scene.
    void CreateActor(bool active);
    // Releases the actor and its shapes; re-creating moves the colliders to another body or static actors.
    void ReleaseActor(bool recreateColliders);
    // Mass, centre of mass and inertia from the solid shapes at the total mass
    // m_Mass; with no solid shape unit inertia at the actor origin.
    void UpdateMassDistribution();
    // Places the actor at the transform's pose (a kinematic one is also moved there).
    void SyncPoseFromTransform();

    // ---- Settings (serialized values) ----
    float GetMass() const;
    // A mass that is not a positive number is refused (the SDK reports it) and nothing changes.
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const { return m_UseGravity; }
    // true wakes the body; false does not.
    void SetUseGravity(bool useGravity);
    bool IsKinematic() const;
    void SetIsKinematic(bool kinematic);
    int32_t GetConstraints() const { return m_Constraints; }
    // Only the freeze bits (0x7E) are kept.
    void SetConstraints(int32_t constraints);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int32_t interpolation);

    // ---- Pose and velocities ----
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // A non-kinematic body is teleported (not interpolated until the next
    // fixed step); a kinematic one is also moved there.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetWorldCenterOfMass() const;
    bool IsSleeping() const;
    bool IsDrivenByTransform() const { return m_ListNode.drivenByTransform != 0; }

    // ---- Forces (ignored by kinematic bodies; each wakes the body) ----
    void AddForce(const Vector3f& force, PhysicsForceMode mode = kPhysicsForce);
    void AddRelativeForce(const Vector3f& force, PhysicsForceMode mode = kPhysicsForce);
    void AddTorque(const Vector3f& torque, PhysicsForceMode mode = kPhysicsForce);
    void AddRelativeTorque(const Vector3f& torque, PhysicsForceMode mode = kPhysicsForce);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, PhysicsForceMode mode = kPhysicsForce);
    void AddExplosionForce(float force, const Vector3f& center, float radius, float upwardsModifier,
                           PhysicsForceMode mode = kPhysicsForce);
    // The closest point of the shapes' world bounds (or the centre of mass
    // without shapes) and its squared distance to point.
    Vector3f ClosestPointOnBounds(const Vector3f& point, float& outSquaredDistance) const;

    // ---- Message handler ----
    void OnTransformChanged(int32_t mask);

    // The node the manager's lists point at (tests read it).
    const RigidbodyListNode& GetListNode() const { return m_ListNode; }
    const RigidbodyInterpolationNode* GetInterpolationNode() const { return m_InterpolationNode.get(); }

protected:
    ~Rigidbody() override;

private:
    void UpdateInterpolationMembership();
    void UpdateDepthListMembership();
    void LeaveDepthList();
    void MarkTeleported();
    // Teleports a non-kinematic body; places and moves a kinematic one there.
    void PlaceActor(const PhysicsPose& pose);

    PhysicsActor* m_Actor = nullptr;   // user data: this rigidbody
    RigidbodyListNode m_ListNode;
    std::unique_ptr<RigidbodyInterpolationNode> m_InterpolationNode;
    bool m_InDepthList = false;
    bool m_InActiveScene = false;      // the actor is in the main scene
    float m_Mass = 1.0f;               // serialized as "m_Mass"
    float m_Drag = 0.0f;               // serialized as "m_Drag"
    float m_AngularDrag = 0.05f;       // serialized as "m_AngularDrag"
    bool m_UseGravity = true;          // serialized as "m_UseGravity"
    bool m_IsKinematic = false;        // serialized as "m_IsKinematic"
    uint8_t m_Interpolate = 0;         // serialized as "m_Interpolate"
    int32_t m_Constraints = 0;         // serialized as "m_Constraints"
    int32_t m_CollisionDetection = 0;  // serialized as "m_CollisionDetection"
    int32_t m_AppliedCollisionDetection = 0;
};

} // namespace Velto
