/*
 * Implements a capsule collider that keeps a serialized radius, total height, axis direction and
 * centre, and mirrors them into an SDK shape whenever one exists. Sizes always pass through
 * ScaleCapsuleSize with the world scale, which turns the total height into the cylinder length
 * between the cap centres. The orientation is the transform's world rotation times a fixed turn
 * per direction. Setters store the field, then push sizes to the live shape or run the primitive
 * transform handling. CreateShape fills a descriptor and leaves attachment, pose and validation to
 * the base FinalizeCreate.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(CapsuleCollider, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(CapsuleCollider)

namespace {

// Floor for the SDK radius and cylinder length, so a zero or collapsed size never reaches the
// shape.
constexpr float kMinimumSize = 1e-5f;

} // namespace

CapsuleCollider::CapsuleCollider(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

void CapsuleCollider::ActivateAfterLoad(int loadMode)
{
    // An existing shape gets the loaded fields re-applied here; without a shape, the base
    // activation's CreateShapeIfNeeded builds one from the same fields.
    if (m_Shape != nullptr) {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Super::ActivateAfterLoad(loadMode);
}

void CapsuleCollider::ResetToDefaults()
{
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::ResetToFitObject()
{
    AABB bounds;
    // Radius is the larger horizontal half extent and height the full y extent; for example,
    // extent (0.4, 1, 0.3) gives radius 0.4 and height 2.
    if (GetGameObjectPtr() != nullptr && ComputeRendererOrMeshBounds(GetGameObject(), bounds)) {
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    // With no game object or no bounds, the sizes fall back to the defaults; the direction is left
    // as it is.
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f::zero);
}

// Example: radius 0.5, height 2, scale (1,1,1) gives 0.5 and 2 - 1 = 1; scale (2,1,1) gives radius
// 1 and length max(1e-5, 2 - 2) = 1e-5.
void ScaleCapsuleSize(float radius, float height, const Vector3f& scale, float& outRadius, float& outHeight)
{
    // Scales count by magnitude, so a mirrored axis does not shrink or flip the capsule.
    const float scaledRadius = radius * std::max(std::abs(scale.x), std::abs(scale.z));
    const float scaledHeight = std::max(kMinimumSize, std::abs(height * scale.y));
    outRadius = std::max(kMinimumSize, scaledRadius);
    // Both caps are subtracted from the scaled total height to leave only the cylinder between the
    // cap centres.
    outHeight = std::max(kMinimumSize, scaledHeight - 2.0f * scaledRadius);
}

void CapsuleCollider::GetScaledRadiusAndHeight(float& outRadius, float& outHeight) const
{
    ScaleCapsuleSize(m_Radius, m_Height, GetWorldScale(), outRadius, outHeight);
}

Quaternionf CapsuleCollider::GetDirectionRotation(int32_t direction)
{
    // Direction 2 lays the y axis onto z and direction 0 lays it along x; any other value, 1
    // included, turns 180 degrees about x, which keeps the axis on y.
    if (direction == 2)
        return AxisAngleToQuaternion(Vector3f::xAxis, Deg2Rad(90.0f));
    if (direction == 0)
        return AxisAngleToQuaternion(Vector3f::zAxis, Deg2Rad(90.0f));
    return AxisAngleToQuaternion(Vector3f::xAxis, Deg2Rad(180.0f));
}

PhysicsPose CapsuleCollider::GetShapeWorldPose() const
{
    PhysicsPose pose;
    Transform* const transform = GetTransformPtr();
    // Without a transform, the centre is taken as a world point and the rotation as identity.
    pose.position = transform != nullptr ? transform->ComputeWorldPoint(m_Center) : m_Center;
    const Quaternionf rotation = transform != nullptr ? transform->ComputeWorldRotation() : Quaternionf::identity;
    // The direction turn is applied first, in the collider's local frame, then the world rotation.
    pose.rotation = rotation * GetDirectionRotation(m_Direction);
    return pose;
}

AABB CapsuleCollider::GetWorldBounds() const
{
    float radius;
    float height;
    GetScaledRadiusAndHeight(radius, height);
    const PhysicsPose pose = GetShapeWorldPose();
    // Half the cylinder length along the turned y axis gives the offset from the centre to each
    // cap centre.
    const Vector3f axis = RotateVectorByQuat(pose.rotation, Vector3f(0.0f, height * 0.5f, 0.0f));
    // Starting from a zero-size box at one cap centre makes Encapsulate yield exactly the box of
    // the segment. Example: radius 0.5, length 1, upright at the origin gives extent (0, 0.5, 0) +
    // 0.5 = (0.5, 1, 0.5).
    AABB bounds(pose.position + axis, Vector3f::zero);
    bounds.Encapsulate(pose.position - axis);
    bounds.m_Extent = bounds.m_Extent + Vector3f(radius, radius, radius);
    return bounds;
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    // The push runs even when the value is unchanged, which is what lets ActivateAfterLoad
    // re-apply the stored fields.
    PushSizes(true, false);
}

void CapsuleCollider::SetHeight(float height)
{
    if (height != m_Height)
        m_Height = height;
    PushSizes(false, true);
}

void CapsuleCollider::PushSizes(bool radius, bool height)
{
    // Without a live shape, only the field changes; the sizes reach the SDK at the next
    // CreateShape.
    if (m_Shape == nullptr)
        return;
    float scaledRadius;
    float scaledHeight;
    GetScaledRadiusAndHeight(scaledRadius, scaledHeight);
    if (radius)
        m_Shape->SetRadius(scaledRadius);
    if (height)
        m_Shape->SetHeight(scaledHeight);
    // After a size change, the attached body, if any, recomputes its mass distribution.
    UpdateAttachedBodyMass();
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    if (direction != m_Direction)
        m_Direction = direction;
    // This runs with or without a shape; HandlePrimitiveTransformChanged returns early when
    // m_Shape is null.
    HandleTransformChanged(kColliderGeometryChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    if (m_Shape != nullptr)
        HandleTransformChanged(kColliderGeometryChanged | kPositionChanged | kRotationChanged);
}

void CapsuleCollider::CreateShape(const Rigidbody* ignore)
{
    // Releasing first means re-creation never leaves a second shape behind; FinalizeCreate then
    // applies the material and skips the ignored body.
    ReleaseShape();
    PhysicsShapeDesc desc;
    desc.type = PhysicsShapeType::Capsule;
    GetScaledRadiusAndHeight(desc.radius, desc.height);
    FinalizeCreate(desc, true, ignore);
}

void CapsuleCollider::ApplyScale()
{
    // Unlike PushSizes, this sets both sizes and asks for no mass update.
    if (m_Shape == nullptr)
        return;
    float radius;
    float height;
    GetScaledRadiusAndHeight(radius, height);
    m_Shape->SetRadius(radius);
    m_Shape->SetHeight(height);
}

PhysicsCcdSkeleton* CapsuleCollider::CreateCcdSkeleton(float scale) const
{
    static constexpr uint32_t kTriangles[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2,
                                              2, 6, 7, 2, 7, 3, 3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1,
                                              9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    // Built from the unscaled fields times the given scale, not the world scale; h is the half
    // height, so the ring of four corners sits at plus or minus h and the tips at plus or minus (r
    // + h).
    const float r = m_Radius * scale;
    const float h = m_Height * 0.5f * scale;
    const Vector3f upright[] = {Vector3f(0, -r - h, 0), Vector3f(-r, -h, 0), Vector3f(0, -h, -r), Vector3f(r, -h, 0),
                                Vector3f(0, -h, r),     Vector3f(-r, h, 0),  Vector3f(0, h, -r),  Vector3f(r, h, 0),
                                Vector3f(0, h, r),      Vector3f(0, r + h, 0)};
    Matrix4x4f place;
    // The corners are placed in collider-local space: first turned onto the direction, then moved
    // to the centre.
    place.SetTR(m_Center, GetDirectionRotation(m_Direction));
    Vector3f points[std::size(upright)];
    TransformPointArray(place, upright, points, static_cast<int>(std::size(upright)));
    return MakeCcdSkeleton(points, kTriangles);
}

bool CapsuleCollider::ComputeLocalPoseInBody([[maybe_unused]] Transform& colliderTransform, Transform& bodyTransform,
                                             PhysicsPose& outPose) const
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    // The base path measures from the transform origin; this override measures from the shape's
    // world pose, so the centre and direction are included. colliderTransform is not used.
    bodyTransform.ComputeWorldPositionAndRotation(bodyPosition, bodyRotation);
    const Quaternionf toBody = Conjugate(bodyRotation);
    const PhysicsPose world = GetShapeWorldPose();
    PhysicsPose pose;
    // Example: body at (0,1,0) with no rotation and shape at (0,2,0) gives local position (0,1,0).
    pose.position = RotateVectorByQuat(toBody, world.position - bodyPosition);
    pose.rotation = toBody * world.rotation;
    // A non-finite pose is reported and outPose is left untouched.
    if (!CheckFinitePose(pose))
        return false;
    outPose = pose;
    return true;
}

void CapsuleCollider::SetPoseFromTransform()
{
    // Moves the whole actor; this is meant for a shape on its own static actor.
    if (m_Shape != nullptr)
        m_Shape->GetActor().SetGlobalPose(GetShapeWorldPose());
}

} // namespace Velto
