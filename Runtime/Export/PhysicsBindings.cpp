// Internal calls of VeltoEngine.Physics, Collider, Rigidbody and
// CharacterController, and the managed records of physics messages. Apart
// from the ray direction check, the refusal of non-finite vectors and the
// records, each call forwards to one operation of the physics integration.
#include "Runtime/Export/PhysicsBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CollisionRecords.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptPhysicsRecords.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Ray.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace Velto {

namespace {

// ---- Values from scripts ----

// A non-finite value from a script is refused before it reaches the physics
// layer; the error is logged once per component and call, not every frame.
bool AcceptFromScript(const Object& object, bool finite, const char* call)
{
    // Finite values return at once and never touch the set below.
    if (finite)
        return true;
    // Function-local set that lives for the whole process and gains one entry per reported pair;
    // call names are compared by pointer, not by text, so each distinct literal counts as its own
    // key.
    static std::set<std::pair<InstanceID, const char*>> reported;
    // emplace reports true only on first insertion: a NaN velocity set on one rigidbody every
    // frame logs once, and a NaN AddForce on the same body logs once more, because the call name
    // differs.
    if (reported.emplace(object.GetInstanceID(), call).second)
        VELTO_ERROR_OBJECT(object.GetInstanceID(), "%s: the value is not finite; ignored.", call);
    return false;
}

// ---- CharacterController ----

int32_t CharacterController_INTERNAL_CALL_Move(MonoObject* self, const Vector3f& motion)
{
    CharacterController* controller = ResolveRequiredHandle<CharacterController>(self);
    // Returns 0 both for a missing controller and for refused motion, so the script cannot tell
    // the two apart from the result.
    if (controller == nullptr || !AcceptFromScript(*controller, IsFinite(motion), "CharacterController.Move"))
        return 0;
    // The result of Move is converted to int32_t for the managed return value.
    return static_cast<int32_t>(controller->Move(motion));
}

ScriptingBool CharacterController_get_isGrounded(MonoObject* self)
{
    CharacterController* controller = ResolveRequiredHandle<CharacterController>(self);
    return controller != nullptr && controller->IsGrounded() ? 1 : 0;
}

void CharacterController_INTERNAL_get_velocity(MonoObject* self, Vector3f& value)
{
    // The out value is written only when the controller resolves; otherwise it keeps whatever the
    // caller passed.
    if (CharacterController* controller = ResolveRequiredHandle<CharacterController>(self))
        value = controller->GetVelocity();
}

template<float (CharacterController::*kGet)() const>
float GetControllerValue(MonoObject* self)
{
    CharacterController* controller = ResolveRequiredHandle<CharacterController>(self);
    // A missing controller reads as 0.0f, after raising.
    return controller != nullptr ? (controller->*kGet)() : 0.0f;
}

template<void (CharacterController::*kSet)(float)>
void SetControllerValue(MonoObject* self, float value)
{
    // The radius and height setters store the float as given, without the finiteness check that
    // center and Move use.
    if (CharacterController* controller = ResolveRequiredHandle<CharacterController>(self))
        (controller->*kSet)(value);
}

void CharacterController_INTERNAL_get_center(MonoObject* self, Vector3f& value)
{
    if (CharacterController* controller = ResolveRequiredHandle<CharacterController>(self))
        value = controller->GetCenter();
}

void CharacterController_INTERNAL_set_center(MonoObject* self, const Vector3f& value)
{
    CharacterController* controller = ResolveRequiredHandle<CharacterController>(self);
    // A non-finite center is logged at most once and leaves the current center in place.
    if (controller != nullptr && AcceptFromScript(*controller, IsFinite(value), "CharacterController.center"))
        controller->SetCenter(value);
}

// ---- Collider ----

void Collider_set_enabled(MonoObject* self, ScriptingBool enabled)
{
    if (Collider* collider = ResolveRequiredHandle<Collider>(self))
        collider->SetEnabled(enabled != 0);
}

MonoObject* Collider_get_attachedRigidbody(MonoObject* self)
{
    Collider* collider = ResolveRequiredHandle<Collider>(self);
    return collider != nullptr ? GetManagedTwin(collider->GetAttachedRigidbody()) : nullptr;
}

void Collider_set_isTrigger(MonoObject* self, ScriptingBool trigger)
{
    if (Collider* collider = ResolveRequiredHandle<Collider>(self))
        collider->SetIsTrigger(trigger != 0);
}

Vector3f Collider_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f& position)
{
    Collider* collider = ResolveRequiredHandle<Collider>(self);
    if (collider == nullptr)
        return Vector3f::zero;
    // ClosestPointOnBounds also fills squaredDistance; only the point is returned to the script.
    float squaredDistance = 0.0f;
    return collider->ClosestPointOnBounds(position, squaredDistance);
}

void Collider_INTERNAL_get_bounds(MonoObject* self, AABB& value)
{
    // The bounds come back in world space, written into the caller's AABB.
    if (Collider* collider = ResolveRequiredHandle<Collider>(self))
        value = collider->GetWorldBounds();
}

// ---- Rigidbody ----

void Rigidbody_INTERNAL_get_velocity(MonoObject* self, Vector3f& value)
{
    if (Rigidbody* body = ResolveRequiredHandle<Rigidbody>(self))
        value = body->GetVelocity();
}

void Rigidbody_INTERNAL_set_velocity(MonoObject* self, const Vector3f& value)
{
    Rigidbody* body = ResolveRequiredHandle<Rigidbody>(self);
    // A refused velocity leaves the body's current velocity unchanged.
    if (body != nullptr && AcceptFromScript(*body, IsFinite(value), "Rigidbody.velocity"))
        body->SetVelocity(value);
}

void Rigidbody_set_useGravity(MonoObject* self, ScriptingBool useGravity)
{
    if (Rigidbody* body = ResolveRequiredHandle<Rigidbody>(self))
        body->SetUseGravity(useGravity != 0);
}

void Rigidbody_INTERNAL_CALL_AddForce(MonoObject* self, const Vector3f& force, int32_t mode)
{
    Rigidbody* body = ResolveRequiredHandle<Rigidbody>(self);
    // The mode integer is cast to PhysicsForceMode unchanged.
    if (body != nullptr && AcceptFromScript(*body, IsFinite(force), "Rigidbody.AddForce"))
        body->AddForce(force, static_cast<PhysicsForceMode>(mode));
}

void Rigidbody_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float force, const Vector3f& position, float radius,
                                               float upwardsModifier, int32_t mode)
{
    Rigidbody* body = ResolveRequiredHandle<Rigidbody>(self);
    // All four inputs must be finite; one NaN, for example in radius, refuses the whole call and
    // is logged under the single key for this call.
    const bool finite = IsFinite(position) && std::isfinite(force) && std::isfinite(radius) &&
                        std::isfinite(upwardsModifier);
    if (body != nullptr && AcceptFromScript(*body, finite, "Rigidbody.AddExplosionForce"))
        body->AddExplosionForce(force, position, radius, upwardsModifier, static_cast<PhysicsForceMode>(mode));
}

// ---- Physics ----

void Physics_INTERNAL_get_gravity(Vector3f& value)
{
    // With no physics manager the out value is left as the caller passed it.
    if (PhysicsManager* manager = GetPhysicsManager())
        value = manager->GetGravity();
}

ScriptingBool Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f& origin, const Vector3f& direction,
                                                     ManagedRaycastHit& hit, float distance, int32_t layerMask)
{
    // Cleared before any early return, so a false result never leaves an old collider in the
    // caller's hit.
    hit.collider = nullptr;   // a null store needs no barrier
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negated comparison so a NaN length also fails; a zero direction such as (0,0,0)
    // gives length 0 and returns false without a query.
    if (!(length > 1e-5f))
        return 0;
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return 0;
    // Only positive infinity is replaced, by the largest finite float; every other distance goes
    // through as given.
    if (distance == std::numeric_limits<float>::infinity())
        distance = std::numeric_limits<float>::max();
    RaycastHit native;
    // Dividing by the length gives a unit direction: (0,3,4) has length 5 and becomes (0,0.6,0.8).
    if (!manager->Raycast(Ray(origin, direction / length), distance, native, layerMask))
        return 0;
    // The twin may be created here, and a collection may run: the hit goes
    // into managed memory only once it holds the managed reference.
    ManagedRaycastHit result;
    result.point = native.point;
    result.normal = native.normal;
    result.faceID = native.faceID;
    result.distance = native.distance;
    result.barycentricCoordinate = native.barycentricCoordinate;
    result.collider = GetManagedTwin(native.collider);
    // The whole record is copied into the caller's hit in one step, using the managed RaycastHit
    // class, and only after every field, collider included, is set.
    CopyManagedValue(&hit, &result, CommonClasses()->raycastHit);
    return 1;
}

MonoArray* Physics_INTERNAL_CALL_OverlapSphere(const Vector3f& center, float radius, int32_t layerMask)
{
    // The manager's result is copied first: a twin's creation must not see
    // it overwritten by another query.
    std::vector<Collider*> colliders;
    // With no manager, or a non-finite center or radius, colliders stays empty and an empty array
    // is still returned, not null.
    if (PhysicsManager* manager = GetPhysicsManager()) {
        if (IsFinite(center) && std::isfinite(radius))
            colliders = manager->OverlapSphere(center, radius, layerMask);
    }
    MonoArray* array = CreateManagedObjectArray(CommonClasses()->collider, static_cast<int32_t>(colliders.size()));
    // Each collider is stored as its managed twin, in the order the manager returned them.
    for (size_t i = 0; i < colliders.size(); ++i)
        SetManagedArrayElement(array, static_cast<int32_t>(i), GetManagedTwin(colliders[i]));
    return array;
}

// ---- Messages ----

// Script behaviours get the managed hit (the native handlers had the record).
void DeliverControllerHitToScripts(CharacterController& controller, const ControllerHitRecord& hit)
{
    // A controller with no game object delivers nothing.
    GameObject* const gameObject = controller.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    ScriptControllerHit script;
    script.controller = &controller;
    script.collider = hit.GetCollider();
    script.point = hit.point;
    script.normal = hit.normal;
    script.moveDirection = hit.moveDirection;
    script.moveLength = hit.moveLength;
    // One managed hit object is built and shared by every receiving script on the game object.
    MonoObject* managed = CreateManagedControllerColliderHit(script);
    if (managed == nullptr)
        return;
    const MessageHandler& handler = GetMessageHandler();
    const int32_t messageID = kOnControllerColliderHit.messageID;
    MessageData data = MessageData::FromPointer(managed, ClassIDs::MessageParameterControllerHit);
    const InstanceID gameObjectID = gameObject->GetInstanceID();
    // The component count is read again on each pass, since handlers can change the components.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i) {
        const ClassID classID = gameObject->GetComponentClassIDAtIndex(i);
        // Only components derived from MonoBehaviour that have a callback for this message are
        // called; all other components are skipped.
        if (!IsDerivedFromClassID(classID, ClassIDs::MonoBehaviour) || !handler.HasMessageCallback(classID, messageID))
            continue;
        handler.HandleMessage(gameObject->GetComponentPtrAtIndex(i), classID, messageID, data);
        // A handler may have destroyed the game object.
        if (LookupObjectByInstanceID(gameObjectID) != gameObject)
            return;
    }
}

} // namespace

MonoObject* BuildManagedCollision(const ContactRecord& record)
{
    // Selects which side of each contact is this collider: receiverSide 1 gives this = collider1
    // and other = collider0, while receiverSide 0 gives the reverse.
    const int receiver = record.receiverSide != 0 ? 1 : 0;
    const int other = 1 - receiver;
    std::vector<ScriptContactPoint> contacts;
    // One script contact per contact point, reserved up front so emplace_back does not reallocate.
    contacts.reserve(record.contactPoints.size());
    for (const ContactPointRecord& point : record.contactPoints) {
        ScriptContactPoint& contact = contacts.emplace_back();
        const InstanceID colliders[2] = {point.collider0, point.collider1};
        contact.point = point.point;
        // The normal is taken as the record orients it for the receiving side, not as it is
        // stored.
        contact.normal = record.GetNormalForReceiver(point);
        // An ID of 0 gives null without a lookup; other IDs are resolved, and an object that no
        // longer exists comes back as whatever the lookup gives.
        contact.thisCollider = colliders[receiver] != 0 ? LookupObjectByInstanceID(colliders[receiver]) : nullptr;
        contact.otherCollider = colliders[other] != 0 ? LookupObjectByInstanceID(colliders[other]) : nullptr;
    }
    // Relative velocity, the other rigidbody and the other collider all come from the record as
    // seen from the receiver.
    return CreateManagedCollision(record.GetRelativeVelocityForReceiver(), record.GetOtherRigidbody(),
                                  record.GetOtherCollider(), contacts);
}

void RegisterPhysicsBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.CharacterController::INTERNAL_CALL_Move", &CharacterController_INTERNAL_CALL_Move},
        {"VeltoEngine.CharacterController::get_isGrounded", &CharacterController_get_isGrounded},
        {"VeltoEngine.CharacterController::INTERNAL_get_velocity", &CharacterController_INTERNAL_get_velocity},
        {"VeltoEngine.CharacterController::get_radius", &GetControllerValue<&CharacterController::GetRadius>},
        {"VeltoEngine.CharacterController::set_radius", &SetControllerValue<&CharacterController::SetRadius>},
        {"VeltoEngine.CharacterController::get_height", &GetControllerValue<&CharacterController::GetHeight>},
        {"VeltoEngine.CharacterController::set_height", &SetControllerValue<&CharacterController::SetHeight>},
        {"VeltoEngine.CharacterController::INTERNAL_get_center", &CharacterController_INTERNAL_get_center},
        {"VeltoEngine.CharacterController::INTERNAL_set_center", &CharacterController_INTERNAL_set_center},
        {"VeltoEngine.CharacterController::get_slopeLimit", &GetControllerValue<&CharacterController::GetSlopeLimit>},
        {"VeltoEngine.CharacterController::get_stepOffset", &GetControllerValue<&CharacterController::GetStepOffset>},
        {"VeltoEngine.Collider::set_enabled", &Collider_set_enabled},
        {"VeltoEngine.Collider::get_attachedRigidbody", &Collider_get_attachedRigidbody},
        {"VeltoEngine.Collider::set_isTrigger", &Collider_set_isTrigger},
        {"VeltoEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds", &Collider_INTERNAL_CALL_ClosestPointOnBounds},
        {"VeltoEngine.Collider::INTERNAL_get_bounds", &Collider_INTERNAL_get_bounds},
        {"VeltoEngine.Rigidbody::INTERNAL_get_velocity", &Rigidbody_INTERNAL_get_velocity},
        {"VeltoEngine.Rigidbody::INTERNAL_set_velocity", &Rigidbody_INTERNAL_set_velocity},
        {"VeltoEngine.Rigidbody::set_useGravity", &Rigidbody_set_useGravity},
        {"VeltoEngine.Rigidbody::INTERNAL_CALL_AddForce", &Rigidbody_INTERNAL_CALL_AddForce},
        {"VeltoEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce", &Rigidbody_INTERNAL_CALL_AddExplosionForce},
        {"VeltoEngine.Physics::INTERNAL_get_gravity", &Physics_INTERNAL_get_gravity},
        {"VeltoEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Physics_INTERNAL_CALL_Internal_Raycast},
        {"VeltoEngine.Physics::INTERNAL_CALL_OverlapSphere", &Physics_INTERNAL_CALL_OverlapSphere},
    };
    RegisterInternalCalls(kCalls);
    // The controller hit listener is installed along with the calls, so scripts receive controller
    // hits only after this registration has run.
    AddControllerHitListener(&DeliverControllerHitToScripts);
}

} // namespace Velto
