/*
 * Implements a box collider component. It serializes a full size and a local centre, and gives the
 * SDK box half extents of abs(world scale x size)/2. The setters store the value first, so they
 * work before a physics shape exists; once a shape is there, they push the change into it.
 * ActivateAfterLoad replays both setters after loading.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <array>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(BoxCollider, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(BoxCollider)

BoxCollider::BoxCollider(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

void BoxCollider::ActivateAfterLoad(int loadMode)
{
    // Loaded values reach an existing shape only through the setters.
    if (m_Shape != nullptr) {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::ActivateAfterLoad(loadMode);
}

void BoxCollider::ResetToDefaults()
{
    m_Size = Vector3f::one;
    m_Center = Vector3f::zero;
}

void BoxCollider::ResetToFitObject()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && ComputeRendererOrMeshBounds(GetGameObject(), bounds)) {
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f::one);
    SetCenter(Vector3f::zero);
}

// Scale may be negative: world scale (2,-1,1) with size (1,4,2) gives abs(2,-4,2)/2 = (1,2,1).
Vector3f BoxCollider::GetScaledHalfExtents() const
{
    return Abs(Scale(GetWorldScale(), m_Size)) * 0.5f;
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size != m_Size)
        m_Size = size;
    if (m_Shape == nullptr)
        return;
    // The dimensions are rewritten and the mass updated even when the size is unchanged, so a
    // changed world scale is applied too.
    m_Shape->SetDimensions(GetScaledHalfExtents());
    UpdateAttachedBodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    // The centre is an offset inside the body, so it goes through the transform-change path rather
    // than the shape's dimensions.
    if (m_Shape != nullptr)
        HandleTransformChanged(kColliderGeometryChanged | kPositionChanged | kRotationChanged);
}

void BoxCollider::CreateShape(const Rigidbody* ignore)
{
    ReleaseShape();
    PhysicsShapeDesc desc;
    desc.type = PhysicsShapeType::Box;
    desc.dimensions = GetScaledHalfExtents();
    FinalizeCreate(desc, true, ignore);
}

void BoxCollider::ApplyScale()
{
    if (m_Shape != nullptr)
        m_Shape->SetDimensions(GetScaledHalfExtents());
}

PhysicsCcdSkeleton* BoxCollider::CreateCcdSkeleton(float scale) const
{
    // Indices into the eight corners built below, three per triangle.
    static constexpr uint32_t kTriangles[] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                              4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    const Vector3f half = m_Size * (0.5f * scale);
    std::array<Vector3f, 8> points;
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = Vector3f((i & 4) ? -half.x : half.x, (i & 2) ? half.y : -half.y, (i & 1) ? half.z : -half.z) + m_Center;
    return MakeCcdSkeleton(points, kTriangles);
}

bool BoxCollider::ComputeLocalPoseInBody(Transform& colliderTransform, Transform& bodyTransform,
                                         PhysicsPose& outPose) const
{
    return ComputeLocalPoseInBodyWithOffset(colliderTransform, bodyTransform, m_Center, outPose);
}

} // namespace Velto
