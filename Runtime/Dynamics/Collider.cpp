/*
 * Implements the base collider, which holds m_Shape, a pointer into an SDK actor. The actor is
 * either a static actor created for this collider alone or the actor of an attached Rigidbody; a
 * non-null actor userData marks the latter. Concrete classes fill a shape descriptor in
 * CreateShape and call FinalizeCreate, which sets trigger flags, material and group, validates the
 * descriptor and then either adds the shape to the found body with a body-local pose and an
 * optional CCD skeleton, or builds a static actor and places it. A shape exists only while the
 * game object is active and the collider enabled; activation, SetEnabled, Deactivate and messages
 * all go through ReleaseShape and CreateShapeIfNeeded. Transform messages reach
 * HandleTransformChanged, which rebuilds the shape on a parent change, and primitives add pose and
 * scale updates through HandlePrimitiveTransformChanged.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Collider, ClassKind::Abstract, &Collider::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(Collider)

bool CheckFinitePose(const PhysicsPose& pose)
{
    // All three position components and all four quaternion components must be finite; otherwise
    // an error is logged and false returned.
    const Quaternionf& q = pose.rotation;
    if (IsFinite(pose.position) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
        std::isfinite(q.w))
        return true;
    VELTO_ERROR("Invalid parameter because it was infinity or nan.");
    return false;
}

void Collider::InitializeClass()
{
    // Layer changes, forced re-creation and transform changes reach colliders as messages.
    RegisterMessageHandler<&Collider::OnLayersChanged>(kOnLayersChanged);
    RegisterMessageHandler<&Collider::OnForceRecreateCollider>(kForceRecreateCollider);
    RegisterMessageHandler<&Collider::OnTransformChanged>(kOnTransformChanged);
}

Collider::Collider(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Collider::~Collider()
{
    // Concrete classes release in their own destructors where they override
    // ReleaseShape; this catches the rest.
    Collider::ReleaseShape();
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

// ---- Activation ----

void Collider::ActivateAfterLoad(int loadMode)
{
    // Base activation runs first; an inactive or disabled collider ends up with no shape.
    Super::ActivateAfterLoad(loadMode);
    if (!IsGameObjectActive() || !m_Enabled) {
        ReleaseShape();
        return;
    }
    // An existing shape gets the loaded material and trigger flag; a new one is built with them by
    // FinalizeCreate.
    if (m_Shape != nullptr) {
        SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateShapeIfNeeded();
}

void Collider::Deactivate(DeactivateOperation operation)
{
    ReleaseShape();
    Super::Deactivate(operation);
}

void Collider::ApplyCallbackInterest(int32_t combined)
{
    // Only a collider's own static actor is touched; a body's actor is left alone.
    if (m_Shape == nullptr || m_Shape->GetActor().userData != nullptr)
        return;
    // Bit 1 selects group 2, otherwise bit 2 selects group 1, otherwise 0; for example, combined 3
    // gives 2.
    m_Shape->GetActor().SetGroup((combined & 1) != 0 ? 2 : (combined & 2) != 0 ? 1 : 0);
}

// ---- Flags and material ----

void Collider::SetEnabled(bool enabled)
{
    // Setting the same value does nothing; otherwise the shape is rebuilt, so disabling releases
    // it and enabling creates it if the game object is active.
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    ReleaseShape();
    CreateShapeIfNeeded();
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    const PhysicsManager* const manager = GetPhysicsManager();
    // Without a physics manager, rays are taken to hit triggers.
    const bool raysHitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
    m_Shape->SetFlag(kPhysicsShapeTrigger, trigger);
    // Raycasting is disabled only for triggers, and only when rays are set to skip triggers.
    m_Shape->SetFlag(kPhysicsShapeDisableRaycasting, trigger && !raysHitTriggers);
    // The attached body, if any, recomputes its mass after the trigger flag changes.
    UpdateAttachedBodyMass();
}

void Collider::SetMaterial(const PPtr<PhysicMaterial>& material)
{
    m_Material = material;
    if (m_Shape != nullptr)
        m_Shape->SetMaterial(GetMaterialIndex());
}

// ---- Shape and body ----

Rigidbody* Collider::GetAttachedRigidbody() const
{
    // A static actor has null userData, which yields no body.
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->GetActor().userData) : nullptr;
}

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    // A game object counts only if it is active and has a Rigidbody other than the ignored one.
    const auto usable = [ignore](GameObject* gameObject) -> Rigidbody* {
        if (gameObject == nullptr || !gameObject->IsActive())
            return nullptr;
        Rigidbody* const body = gameObject->QueryComponent<Rigidbody>();
        return body != nullptr && body != ignore ? body : nullptr;
    };
    // The collider's own game object wins; otherwise the nearest ancestor with a usable body is
    // taken.
    if (Rigidbody* const own = usable(GetGameObjectPtr()))
        return own;
    const Transform* const transform = GetTransformPtr();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent()) {
        if (Rigidbody* const body = usable(parent->GetGameObjectPtr()))
            return body;
    }
    return nullptr;
}

void Collider::CreateShapeIfNeeded()
{
    // Does nothing when a shape already exists.
    if (m_Shape == nullptr && IsGameObjectActive() && m_Enabled)
        CreateShape(nullptr);
}

void Collider::RecreateIgnoringRigidbody(const Rigidbody* body)
{
    // Does not check m_Shape; it relies on the CreateShape override releasing any existing shape,
    // as CapsuleCollider's does.
    if (IsGameObjectActive() && m_Enabled)
        CreateShape(body);
}

void Collider::UpdateAttachedBodyMass()
{
    if (Rigidbody* const body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

namespace {

// MakeCcdSkeleton hands the points over as a flat float array starting at the first point's x.
static_assert(sizeof(Vector3f) == 3 * sizeof(float), "skeleton points are handed over as packed floats");

void ReleaseCcdSkeleton(PhysicsCcdSkeleton* skeleton)
{
    PhysicsSDK* const sdk = GetPhysicsSDK();
    if (skeleton != nullptr && sdk != nullptr)
        sdk->ReleaseCCDSkeleton(*skeleton);
}

} // namespace

void Collider::ReleaseShape()
{
    if (m_Shape == nullptr)
        return;
    // The skeleton is read from the shape before the shape goes, and released only afterwards.
    PhysicsCcdSkeleton* const skeleton = m_Shape->GetCCDSkeleton();
    PhysicsActor& actor = m_Shape->GetActor();
    // A shape on a body is removed from that body's actor; a static actor is released whole.
    if (actor.userData != nullptr)
        actor.ReleaseShape(*m_Shape);
    else if (PhysicsScene* const scene = GetActivePhysicsScene())
        scene->ReleaseActor(actor);
    m_Shape = nullptr;
    ReleaseCcdSkeleton(skeleton);
}

PhysicsCcdSkeleton* Collider::CreateCcdSkeleton(float) const
{
    // By default no CCD skeleton is built; overrides such as the capsule's supply one.
    return nullptr;
}

PhysicsCcdSkeleton* Collider::MakeCcdSkeleton(std::span<const Vector3f> points, std::span<const uint32_t> triangles)
{
    PhysicsSDK* const sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    PhysicsMeshDesc desc;
    desc.vertexCount = static_cast<uint32_t>(points.size());
    // Three indices per triangle; for example, 48 indices give 16 triangles.
    desc.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    desc.points = &points.data()->x;
    desc.triangles = triangles.data();
    return sdk->CreateCCDSkeleton(desc);
}

void Collider::RecreateShape()
{
    // Re-creation only happens for a collider that already has a shape.
    if (m_Shape == nullptr)
        return;
    ReleaseShape();
    CreateShape(nullptr);
}

void Collider::FinalizeCreate(PhysicsShapeDesc& desc, bool applyMaterial, const Rigidbody* ignore)
{
    PhysicsScene* const scene = GetActivePhysicsScene();
    GameObject* const gameObject = GetGameObjectPtr();
    Transform* const transform = GetTransformPtr();
    // Without a scene, game object or transform, nothing is created and no error is logged.
    if (scene == nullptr || gameObject == nullptr || transform == nullptr)
        return;
    // The trigger flags follow the same rule as SetIsTrigger.
    if (m_IsTrigger) {
        desc.flags |= kPhysicsShapeTrigger;
        const PhysicsManager* const manager = GetPhysicsManager();
        if (manager != nullptr && !manager->GetRaycastsHitTriggers())
            desc.flags |= kPhysicsShapeDisableRaycasting;
    }
    Rigidbody* const body = FindNewAttachedRigidbody(ignore);
    desc.userData = this;
    if (applyMaterial)
        desc.materialIndex = GetMaterialIndex();
    desc.group = static_cast<int32_t>(gameObject->GetLayer());
    // An invalid descriptor logs an error and creates nothing.
    if (!IsValidPhysicsShapeDesc(desc)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "This collider has some illegal parameters. Choose 'Reset' in the "
                                            "component popup menu to fix it.");
        return;
    }
    static const char* const kNoActor =
        "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
    if (body != nullptr) {
        // The body's actor is made sure of before the shape is added to it.
        body->CreateActor(true);
        PhysicsActor* const actor = body->GetActor();
        Transform* const bodyTransform = body->GetTransformPtr();
        if (actor == nullptr || bodyTransform == nullptr) {
            VELTO_ERROR_OBJECT(GetInstanceID(), "%s", kNoActor);
            return;
        }
        // If the local pose is not finite, no shape is added, but the mass update below still
        // runs.
        if (ComputeLocalPoseInBody(*transform, *bodyTransform, desc.localPose)) {
            const int32_t detection = body->GetCollisionDetectionMode();
            // Mode 0 builds no CCD skeleton; any other mode builds one at scale 0.5, and mode 2
            // also sets the dynamic continuous flag.
            if (detection != 0) {
                if (detection == 2)
                    desc.flags |= kPhysicsShapeDynamicContinuousCollision;
                desc.ccdSkeleton = CreateCcdSkeleton(0.5f);
            }
            m_Shape = actor->CreateShape(desc);
            // The skeleton is freed here when the shape could not be created.
            if (m_Shape == nullptr)
                ReleaseCcdSkeleton(desc.ccdSkeleton);
        }
        if (!m_IsTrigger)
            actor->UpdateMassFromShapes(actor->GetMass());
        return;
    }
    PhysicsActorDesc actorDesc;
    // A static actor carries its one shape at the actor frame; SetPoseFromTransform places the
    // actor afterwards.
    desc.localPose = PhysicsPose();
    actorDesc.shapes.push_back(desc);
    PhysicsActor* const actor = scene->CreateActor(actorDesc);
    // An actor created without a shape is released again before the error.
    if (actor == nullptr || actor->GetShapeCount() == 0) {
        if (actor != nullptr)
            scene->ReleaseActor(*actor);
        VELTO_ERROR_OBJECT(GetInstanceID(), "%s", kNoActor);
        return;
    }
    m_Shape = actor->GetShape(0);
    SetPoseFromTransform();
    int32_t interest = gameObject->GetCallbackInterest();
    // -1 means the interest has not been computed yet, so it is recomputed first.
    if (interest == -1)
        interest = gameObject->RecomputeComponentFlags();
    ApplyCallbackInterest(interest);
}

bool Collider::ComputeLocalPoseInBody(Transform& colliderTransform, Transform& bodyTransform,
                                      PhysicsPose& outPose) const
{
    // A collider on the body's own transform sits at the body frame, which gives an identity pose.
    if (&colliderTransform == &bodyTransform) {
        outPose = PhysicsPose();
        return true;
    }
    return ComputeLocalPoseInBodyWithOffset(colliderTransform, bodyTransform, Vector3f::zero, outPose);
}

bool Collider::ComputeLocalPoseInBodyWithOffset(Transform& colliderTransform, Transform& bodyTransform,
                                                const Vector3f& localPoint, PhysicsPose& outPose) const
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.ComputeWorldPositionAndRotation(bodyPosition, bodyRotation);
    const Quaternionf toBody = Conjugate(bodyRotation);
    PhysicsPose pose;
    // Example: body at (1,0,0) with no rotation and collider point at (1,2,0) gives local position
    // (0,2,0).
    pose.position = RotateVectorByQuat(toBody, colliderTransform.ComputeWorldPoint(localPoint) - bodyPosition);
    pose.rotation = toBody * colliderTransform.ComputeWorldRotation();
    if (!CheckFinitePose(pose))
        return false;
    outPose = pose;
    return true;
}

void Collider::SetPoseFromTransform()
{
    SetPoseFromTransformWithOffset(Vector3f::zero);
}

void Collider::SetPoseFromTransformWithOffset(const Vector3f& localPoint)
{
    Transform* const transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    PhysicsPose pose;
    pose.position = transform->ComputeWorldPoint(localPoint);
    pose.rotation = transform->ComputeWorldRotation();
    // A static actor carries one shape at the actor frame: move the actor.
    m_Shape->GetActor().SetGlobalPose(pose);
}

// ---- Transform changes ----

void Collider::HandleTransformChanged(int32_t mask)
{
    // Only parent changes matter here: the shape is rebuilt when the body it would attach to now
    // differs from its current one, for example after reparenting under a Rigidbody.
    if (m_Shape == nullptr || (mask & kParentChanged) == 0)
        return;
    if (GetAttachedRigidbody() != FindNewAttachedRigidbody(nullptr))
        RecreateShape();
}

void Collider::HandlePrimitiveTransformChanged(int32_t mask)
{
    Collider::HandleTransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    Transform* const transform = GetTransformPtr();
    Rigidbody* const body = GetAttachedRigidbody();
    Transform* const bodyTransform = body != nullptr ? body->GetTransformPtr() : nullptr;
    if (body != nullptr && transform != nullptr && bodyTransform != nullptr) {
        PhysicsPose pose;
        if (ComputeLocalPoseInBody(*transform, *bodyTransform, pose))
            m_Shape->SetLocalPose(pose);
        // The body mass is redistributed when the collider sits on another game object than the
        // body, or when scale or geometry changed.
        if (body->GetGameObjectPtr() != GetGameObjectPtr() || (mask & kScaleChanged) != 0 ||
            (mask & kColliderGeometryChanged) != 0)
            body->UpdateMassDistribution();
    } else {
        // A static shape is moved by moving its whole actor.
        SetPoseFromTransform();
    }
    // Scale is applied after the pose.
    if ((mask & kScaleChanged) != 0)
        ApplyScale();
}

Vector3f Collider::GetWorldScale() const
{
    Transform* const transform = GetTransformPtr();
    // Without a transform, the scale counts as one.
    return transform != nullptr ? transform->ComputeWorldScale() : Vector3f::one;
}

// ---- Bounds ----

AABB Collider::GetWorldBounds() const
{
    if (m_Shape == nullptr) {
        Transform* const transform = GetTransformPtr();
        // Without a shape, the bounds are a zero-size box at the transform position.
        return AABB(transform != nullptr ? transform->ComputeWorldPosition() : Vector3f::zero, Vector3f::zero);
    }
    Vector3f min;
    Vector3f max;
    m_Shape->GetWorldBounds(min, max);
    // Example: min (0,0,0) and max (2,4,2) give centre (1,2,1) and extent (1,2,1).
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

Vector3f Collider::ClosestPointOnBounds(const Vector3f& point, float& outSquaredDistance) const
{
    const AABB bounds = GetWorldBounds();
    // Clamping to the box gives the nearest point; a point inside returns itself with a squared
    // distance of 0.
    const Vector3f closest = ComponentMin(ComponentMax(point, bounds.GetMin()), bounds.GetMax());
    outSquaredDistance = SqrMagnitude(closest - point);
    return closest;
}

// ---- Message handlers ----

void Collider::OnLayersChanged()
{
    // A layer change becomes the shape's new collision group.
    if (m_Shape != nullptr && GetGameObjectPtr() != nullptr)
        m_Shape->SetGroup(static_cast<int32_t>(GetGameObject().GetLayer()));
}

void Collider::OnForceRecreateCollider()
{
    // Only active, enabled colliders have shapes, here as on every other path.
    if (IsGameObjectActive() && m_Enabled)
        CreateShape(nullptr);
}

void Collider::OnTransformChanged(int32_t mask)
{
    // Dispatches virtually, so primitives and controllers get their own handling.
    HandleTransformChanged(mask);
}

} // namespace Velto
