#pragma once
#include "Runtime/Dynamics/Collider.h"

namespace Velto {

// A sphere shape around a local centre. The SDK radius is the radius times
// the largest absolute world scale component, at least 1e-5.
class SphereCollider final : public Collider {
    VELTO_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    VELTO_DECLARE_TRANSFER()
public:
    SphereCollider(AllocatorLabel label, ObjectCreationMode mode);

    void ActivateAfterLoad(int loadMode) override;
    void ResetToDefaults() override;
    void ResetToFitObject() override;
    AABB GetWorldBounds() const override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetScaledRadius() const;

protected:
    ~SphereCollider() override = default;

    void CreateShape(const Rigidbody* ignore) override;
    void ApplyScale() override;
    bool ComputeLocalPoseInBody(Transform& colliderTransform, Transform& bodyTransform,
                                PhysicsPose& outPose) const override;
    void HandleTransformChanged(int32_t mask) override { HandlePrimitiveTransformChanged(mask); }
    // An octahedron of 6 corners at scale x the radius around the centre.
    PhysicsCcdSkeleton* CreateCcdSkeleton(float scale) const override;
    void SetPoseFromTransform() override { SetPoseFromTransformWithOffset(m_Center); }

private:
    float m_Radius = 0.5f;                  // serialized as "m_Radius"
    Vector3f m_Center = Vector3f::zero;     // serialized as "m_Center"
};

} // namespace Velto
