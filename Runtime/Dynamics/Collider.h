#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Utilities/AABB.h"

#include <cstdint>
#include <span>

namespace Velto {

class GameObject;
class PhysicsCcdSkeleton;
class PhysicsShape;
class Rigidbody;
struct PhysicsPose;
struct PhysicsShapeDesc;

// The common part of every physics shape owner. It owns one SDK shape and
// decides which actor the shape belongs to: the nearest active Rigidbody on
// its own game object or up the transform hierarchy, else a static actor of
// its own in the main scene. A shape exists only while the game object is
// active and the collider enabled. Concrete classes give the geometry (sizes
// are world sizes: serialized size x world scale). Main thread only.
class Collider : public Component {
    VELTO_DECLARE_OBJECT_CLASS(Collider, Component)
    VELTO_DECLARE_TRANSFER()
public:
    Collider(AllocatorLabel label, ObjectCreationMode mode);
    // Registers the message handlers every collider class inherits.
    static void InitializeClass();

    // ---- Component overrides ----
    void ActivateAfterLoad(int loadMode) override;
    // A static actor's notify group from the scripts' collision interest bits.
    void ApplyCallbackInterest(int32_t combined) override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- Flags and material ----
    bool GetEnabled() const { return m_Enabled; }
    virtual void SetEnabled(bool enabled);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    const PPtr<PhysicMaterial>& GetMaterial() const { return m_Material; }
    void SetMaterial(const PPtr<PhysicMaterial>& material);
    // Always 0: physic materials never resolve.
    int32_t GetMaterialIndex() const { return 0; }

    // ---- Shape and body ----
    PhysicsShape* GetShape() const { return m_Shape; }
    // The owner of the shape's actor; null without a shape or on a static actor.
    Rigidbody* GetAttachedRigidbody() const;
    // The Rigidbody the shape would attach to now (active, not ignore), or null.
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;
    void CreateShapeIfNeeded();
    // Used by a rigidbody that goes away: rebuild on another body or a static actor.
    void RecreateIgnoringRigidbody(const Rigidbody* body);
    // The attached body recomputes its mass from its shapes.
    void UpdateAttachedBodyMass();
    virtual void ReleaseShape();
    virtual void RecreateShape();

    // ---- Bounds ----
    // The shape's world bounds; without a shape a zero box at the transform.
    virtual AABB GetWorldBounds() const;
    // Closest point of the world bounds and its squared distance to point.
    Vector3f ClosestPointOnBounds(const Vector3f& point, float& outSquaredDistance) const;

    // ---- Message handlers ----
    void OnLayersChanged();
    void OnForceRecreateCollider();
    void OnTransformChanged(int32_t mask);

protected:
    ~Collider() override;

    // Builds the shape (releasing any old one) and hands it to FinalizeCreate.
    virtual void CreateShape(const Rigidbody* ignore) = 0;
    // Pushes the world-scaled sizes into the live shape.
    virtual void ApplyScale() = 0;
    // The shape's pose relative to the body's actor frame; false (reported)
    // when it is not finite.
    virtual bool ComputeLocalPoseInBody(Transform& colliderTransform, Transform& bodyTransform,
                                        PhysicsPose& outPose) const;
    virtual void HandleTransformChanged(int32_t mask);
    // Places the shape of a static actor.
    virtual void SetPoseFromTransform();
    // The continuous-collision skeleton of a body's shape: scale x the
    // serialized sizes (without the world scale) in the collider's local
    // frame, made by the SDK and released with the shape; null for none.
    virtual PhysicsCcdSkeleton* CreateCcdSkeleton(float scale) const;

    void FinalizeCreate(PhysicsShapeDesc& desc, bool applyMaterial, const Rigidbody* ignore);
    bool ComputeLocalPoseInBodyWithOffset(Transform& colliderTransform, Transform& bodyTransform,
                                          const Vector3f& localPoint, PhysicsPose& outPose) const;
    void SetPoseFromTransformWithOffset(const Vector3f& localPoint);
    // The sequence every primitive runs on a transform or geometry change.
    void HandlePrimitiveTransformChanged(int32_t mask);
    // The world scale of the transform, (1, 1, 1) without one.
    Vector3f GetWorldScale() const;
    // A skeleton from points and triangles (three indices each); null without an SDK or when it refuses.
    static PhysicsCcdSkeleton* MakeCcdSkeleton(std::span<const Vector3f> points, std::span<const uint32_t> triangles);

    PhysicsShape* m_Shape = nullptr;   // user data: this collider

private:
    PPtr<PhysicMaterial> m_Material;   // serialized as "m_Material"; never resolves
    bool m_IsTrigger = false;          // serialized as "m_IsTrigger"
    bool m_Enabled = true;             // serialized as "m_Enabled"
};

// Change bit a collider adds for its own geometry changes.
inline constexpr int32_t kColliderGeometryChanged = static_cast<int32_t>(0x80000000u);

// A pose built from a world point and rotation is checked here: false (and
// "Invalid parameter because it was infinity or nan." logged) when not finite.
bool CheckFinitePose(const PhysicsPose& pose);


} // namespace Velto
