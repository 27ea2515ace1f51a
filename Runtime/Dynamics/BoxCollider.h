#pragma once
#include "Runtime/Dynamics/Collider.h"

namespace Velto {

// A box shape: full edge lengths along the local axes around a local centre.
// The SDK box gets half extents abs(world scale x size) / 2 (no lower bound).
class BoxCollider final : public Collider {
    VELTO_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    VELTO_DECLARE_TRANSFER()
public:
    BoxCollider(AllocatorLabel label, ObjectCreationMode mode);

    void ActivateAfterLoad(int loadMode) override;
    void ResetToDefaults() override;
    void ResetToFitObject() override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    Vector3f GetScaledHalfExtents() const;

protected:
    ~BoxCollider() override = default;

    void CreateShape(const Rigidbody* ignore) override;
    void ApplyScale() override;
    bool ComputeLocalPoseInBody(Transform& colliderTransform, Transform& bodyTransform,
                                PhysicsPose& outPose) const override;
    void HandleTransformChanged(int32_t mask) override { HandlePrimitiveTransformChanged(mask); }
    // 8 corners and 12 triangles at scale x the half size around the centre.
    PhysicsCcdSkeleton* CreateCcdSkeleton(float scale) const override;
    void SetPoseFromTransform() override { SetPoseFromTransformWithOffset(m_Center); }

private:
    Vector3f m_Size = Vector3f::one;        // serialized as "m_Size"
    Vector3f m_Center = Vector3f::zero;     // serialized as "m_Center"
};

} // namespace Velto
