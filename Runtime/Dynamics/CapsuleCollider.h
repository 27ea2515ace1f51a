#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/Quaternion.h"

namespace Velto {

// SDK radius and cylinder length of an upright capsule of the given radius
// and total height under a world scale: the larger of the x and z scales
// scales the radius, y the height; both stay at least 1e-5.
void ScaleCapsuleSize(float radius, float height, const Vector3f& scale, float& outRadius, float& outHeight);

// A capsule shape along the local x, y or z axis ("m_Direction" 0, 1, 2; any
// other value counts as y). The y scale always scales the length and the
// larger of the x and z scales the radius, whatever the direction. The SDK
// height is the cylinder between the cap centres.
class CapsuleCollider final : public Collider {
    VELTO_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    VELTO_DECLARE_TRANSFER()
public:
    CapsuleCollider(AllocatorLabel label, ObjectCreationMode mode);

    void ActivateAfterLoad(int loadMode) override;
    void ResetToDefaults() override;
    void ResetToFitObject() override;
    AABB GetWorldBounds() const override;

    float GetRadius() const { return m_Radius; }
    // Changes only the SDK radius: the cylinder keeps its length until the
    // next height change, scale change or re-creation.
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int32_t GetDirection() const { return m_Direction; }
    void SetDirection(int32_t direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

    // SDK radius and cylinder length from the fields and the world scale.
    void GetScaledRadiusAndHeight(float& outRadius, float& outHeight) const;
    // The fixed turn from the SDK's y-axis capsule onto "m_Direction".
    static Quaternionf GetDirectionRotation(int32_t direction);
    // The shape's world pose: the centre's world point, world rotation x the direction turn.
    PhysicsPose GetShapeWorldPose() const;

protected:
    ~CapsuleCollider() override = default;

    void CreateShape(const Rigidbody* ignore) override;
    void ApplyScale() override;
    bool ComputeLocalPoseInBody(Transform& colliderTransform, Transform& bodyTransform,
                                PhysicsPose& outPose) const override;
    void HandleTransformChanged(int32_t mask) override { HandlePrimitiveTransformChanged(mask); }
    // 10 corners and 16 triangles: two squares at the cap centres and the two tips, turned onto the direction.
    PhysicsCcdSkeleton* CreateCcdSkeleton(float scale) const override;
    void SetPoseFromTransform() override;

private:
    // Pushes the scaled radius, height or both into the live shape, then the body's mass.
    void PushSizes(bool radius, bool height);

    float m_Radius = 0.5f;                  // serialized as "m_Radius"
    float m_Height = 1.0f;                  // serialized as "m_Height"
    int32_t m_Direction = 1;                // serialized as "m_Direction"
    Vector3f m_Center = Vector3f::zero;     // serialized as "m_Center"
};

} // namespace Velto
