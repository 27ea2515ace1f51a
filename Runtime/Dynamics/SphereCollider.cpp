/*
 * Keeps a sphere's local radius and centre, serializes them, and sizes the physics shape from the
 * radius times the world scale. Each setter stores its value, then updates the shape only when one
 * exists. When there is no shape yet, CreateShape builds it later from GetScaledRadius. After a
 * load, ActivateAfterLoad runs both setters on an existing shape before the base activation. The
 * CCD skeleton and the pose inside the body are offset by m_Center.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(SphereCollider, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(SphereCollider)

namespace {

// Floor for the scaled radius, so a radius of 0 still yields 1e-5.
constexpr float kMinimumSize = 1e-5f;

} // namespace

SphereCollider::SphereCollider(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

void SphereCollider::ActivateAfterLoad(int loadMode)
{
    // Re-runs the setters so an existing shape takes on the values just loaded.
    if (m_Shape != nullptr) {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::ActivateAfterLoad(loadMode);
}

void SphereCollider::ResetToDefaults()
{
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::ResetToFitObject()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && ComputeRendererOrMeshBounds(GetGameObject(), bounds)) {
        // The largest half-extent becomes the radius: extents (1, 2, 0.5) give 2.
        SetRadius(std::max({bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z}));
        SetCenter(bounds.m_Center);
        return;
    }
    // Reached when there is no game object or no bounds can be computed.
    SetRadius(0.5f);
    SetCenter(Vector3f::zero);
}

float SphereCollider::GetScaledRadius() const
{
    const Vector3f scale = Abs(GetWorldScale());
    // Radius 0.5 with world scale (2, -3, 1) gives 0.5 × 3 = 1.5; a negative radius is made
    // positive by the outer abs.
    return std::max(kMinimumSize, std::abs(m_Radius * std::max({scale.x, scale.y, scale.z})));
}

AABB SphereCollider::GetWorldBounds() const
{
    Transform* const transform = GetTransformPtr();
    const float radius = GetScaledRadius();
    // Without a transform, the local centre is used as the world centre.
    const Vector3f center = transform != nullptr ? transform->ComputeWorldPoint(m_Center) : m_Center;
    return AABB(center, Vector3f(radius, radius, radius));
}

void SphereCollider::SetRadius(float radius)
{
    // The comparison only skips the assignment; the shape is updated even when the value is
    // unchanged.
    if (radius != m_Radius)
        m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    // Runs after the new radius reaches the shape.
    UpdateAttachedBodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    if (m_Shape != nullptr)
        HandleTransformChanged(kColliderGeometryChanged | kPositionChanged | kRotationChanged);
}

void SphereCollider::CreateShape(const Rigidbody* ignore)
{
    // Any earlier shape is dropped first, so only one exists.
    ReleaseShape();
    PhysicsShapeDesc desc;
    desc.type = PhysicsShapeType::Sphere;
    desc.radius = GetScaledRadius();
    FinalizeCreate(desc, true, ignore);
}

void SphereCollider::ApplyScale()
{
    // Scale changes only resize the sphere; the centre offset goes through the pose.
    if (m_Shape != nullptr)
        m_Shape->SetRadius(GetScaledRadius());
}

PhysicsCcdSkeleton* SphereCollider::CreateCcdSkeleton(float scale) const
{
    // Eight triangles over the six corners below.
    static constexpr uint32_t kTriangles[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    // Uses the raw radius, so the 1e-5 floor does not apply: radius 0.5 at scale 2 puts each
    // corner 1 from the centre.
    const float r = m_Radius * scale;
    const Vector3f points[] = {Vector3f(0, -r, 0) + m_Center, Vector3f(-r, 0, 0) + m_Center, Vector3f(0, 0, -r) + m_Center,
                               Vector3f(r, 0, 0) + m_Center,  Vector3f(0, 0, r) + m_Center,  Vector3f(0, r, 0) + m_Center};
    return MakeCcdSkeleton(points, kTriangles);
}

bool SphereCollider::ComputeLocalPoseInBody(Transform& colliderTransform, Transform& bodyTransform,
                                            PhysicsPose& outPose) const
{
    return ComputeLocalPoseInBodyWithOffset(colliderTransform, bodyTransform, m_Center, outPose);
}

} // namespace Velto
