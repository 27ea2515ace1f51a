/*
 * Holds what every joint shares: the serialized connected body, anchor and axis, the break limits,
 * and the one SDK joint this component owns. A concrete joint's ApplyJoint fills a descriptor and
 * calls SetupDescriptor. That call finds the own and connected bodies' actors, releases the joint
 * when they changed, and computes anchor and axis frames for each side. ComputeDescriptorFrames
 * also serves live re-framing. The joint is released on deactivation, on destruction and when the
 * own body has no actor.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Joint, ClassKind::Abstract)
VELTO_IMPLEMENT_TRANSFER(Joint)

namespace {

// +infinity, the unbreakable joint, reaches the SDK as the largest float.
float ToSDKLimit(float limit)
{
    return std::isinf(limit) && limit > 0.0f ? 3.4028235e38f : limit;
}

// The body's actor in the main scene after making sure it has one that
// follows its transform; null when it cannot have one.
PhysicsActor* PrepareActor(Rigidbody& body)
{
    body.CreateActor(true);
    body.SyncPoseFromTransform();
    // Only an actor in the main scene is returned; a body elsewhere counts as having none.
    return body.IsInMainScene() ? body.GetActor() : nullptr;
}

} // namespace

Joint::Joint(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Joint::~Joint()
{
    ReleaseJoint();
}

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800);
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    transfer.Transfer(m_Axis, "m_Axis", 0x800);
}

// ---- Object and Component ----

void Joint::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    if (IsGameObjectActive())
        ApplyJoint();
    else
        ReleaseJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    const Rigidbody* const own = QueryComponent<Rigidbody>();
    // A connection to the joint's own Rigidbody is dropped; SetupDescriptor would skip it anyway.
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = nullptr;
}

void Joint::ResetToDefaults()
{
    AABB bounds;
    GameObject* const gameObject = GetGameObjectPtr();
    // Example: bounds centred at y 1 with extent y 0.5 put the anchor at (0, 1.5, 0), the top of
    // those bounds. Without bounds the anchor is the origin.
    if (gameObject != nullptr && ComputeRendererOrMeshBounds(*gameObject, bounds))
        m_Anchor = Vector3f(0.0f, bounds.m_Center.y + bounds.m_Extent.y, 0.0f);
    else
        m_Anchor = Vector3f::zero;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::Deactivate(DeactivateOperation operation)
{
    ReleaseJoint();
    Super::Deactivate(operation);
}

// ---- The SDK joint ----

void Joint::ReleaseJoint()
{
    if (m_Joint == nullptr)
        return;
    if (PhysicsScene* const scene = GetActivePhysicsScene())
        scene->ReleaseJoint(*m_Joint);
    m_Joint = nullptr;
}

bool Joint::SetupDescriptor(PhysicsRevoluteJointDesc& desc)
{
    desc.maxForce = ToSDKLimit(m_BreakForce);
    desc.maxTorque = ToSDKLimit(m_BreakTorque);
    desc.userData = this;

    Rigidbody* const own = QueryComponent<Rigidbody>();
    PhysicsActor* const actor0 = own != nullptr ? PrepareActor(*own) : nullptr;
    // Reported once per component; nothing here clears the flag, so later failures stay silent.
    if (actor0 == nullptr) {
        // Nothing to hold: a joint on a missing body would touch freed memory.
        if (!m_ReportedNoBody) {
            m_ReportedNoBody = true;
            VELTO_ERROR_OBJECT(GetInstanceID(),
                               "Joint on '%s' has no rigidbody actor to attach to; the joint does nothing",
                               GetName());
        }
        ReleaseJoint();
        return false;
    }
    Rigidbody* const connected = m_ConnectedBody.Get();
    PhysicsActor* actor1 = nullptr;
    // A missing, inactive or self connection leaves actor1 null.
    if (connected != nullptr && connected != own && connected->IsGameObjectActive())
        actor1 = PrepareActor(*connected);
    // Changed actors release the old joint, so m_Joint is null and the caller creates a new one. A
    // null m_Joint also forces fresh frames below.
    const bool actorsChanged = desc.actors[0] != actor0 || desc.actors[1] != actor1;
    desc.actors[0] = actor0;
    desc.actors[1] = actor1;
    if (actorsChanged)
        ReleaseJoint();
    if (!m_FramesComputed || m_Joint == nullptr) {
        // Parts 3 computes both the anchor (2) and the axis and normal (1).
        ComputeDescriptorFrames(desc, 3);
        m_FramesComputed = true;
    }
    return true;
}

// ---- Frames ----

void Joint::ComputeWorldFrame(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal)
{
    // An axis with squared length below 1e-5 falls back to x. Example: anchor (0, 1, 0), axis (1,
    // 0, 0) gives normal Cross((0, -1, 0), (1, 0, 0)) = (0, 0, 1).
    Vector3f axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    Vector3f normal = Cross(-m_Anchor, axis);
    OrthoNormalizeVectors(axis, normal);
    Transform* const transform = GetTransformPtr();
    if (transform == nullptr) {
        outAnchor = m_Anchor;
        outAxis = axis;
        outNormal = normal;
        return;
    }
    outAnchor = transform->ComputeWorldPoint(m_Anchor);
    outAxis = transform->ComputeWorldDirection(axis);
    outNormal = transform->ComputeWorldDirection(normal);
}

void Joint::ComputeDescriptorFrames(PhysicsRevoluteJointDesc& desc, int parts)
{
    Vector3f anchor;
    Vector3f axis;
    Vector3f normal;
    ComputeWorldFrame(anchor, axis, normal);
    Transform* const own = GetTransformPtr();
    const Rigidbody* const connected = m_ConnectedBody.Get();
    Transform* const other = connected != nullptr ? connected->GetTransformPtr() : nullptr;
    // Side 0 is this object's transform, side 1 the connected body's. A side without a transform
    // keeps the world values unchanged.
    Transform* const frames[2] = {own, other};
    for (int side = 0; side < 2; ++side) {
        Transform* const frame = frames[side];
        if (parts & 2)
            desc.localAnchor[side] =
                frame != nullptr ? frame->ComputeLocalDirection(anchor - frame->ComputeWorldPosition()) : anchor;
        if (parts & 1) {
            desc.localAxis[side] = frame != nullptr ? frame->ComputeLocalDirection(axis) : axis;
            desc.localNormal[side] = frame != nullptr ? frame->ComputeLocalDirection(normal) : normal;
        }
    }
}

} // namespace Velto
