/*
 * Implements a character controller component that wraps an SDK capsule controller in place of an
 * ordinary collider shape. CreateShape builds the controller at the world centre, with scaled
 * sizes and the cosine of the slope limit, and records the component in a static list of live
 * controllers; ReleaseShape undoes both. Move runs the SDK move, collects its hits through one
 * shared hit report and delivers them to native handlers and then to listeners. After that it
 * derives the velocity and puts the transform after the new position. UpdateControllerTransforms
 * walks the live list, syncing actors first and then transforms, with the controllers' transform
 * message turned off.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CollisionRecords.h"
#include "Runtime/Dynamics/PhysicsController.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Notification.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(CharacterController, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(CharacterController)

namespace {

// constinit makes the listener list ready before any dynamic initialisation; listeners are told of
// each hit after its native handlers.
constinit Notification<CharacterController&, const ControllerHitRecord&> g_ControllerHit;

// Every component that owns a live controller, in the order of creation.
std::vector<CharacterController*>& LiveControllers()
{
    // Holds a component only between a successful CreateShape and its ReleaseShape.
    static std::vector<CharacterController*> controllers;
    return controllers;
}

// Takes note of the shapes a move touched, for the game objects that listen.
class ControllerHitCollector final : public PhysicsControllerHitReport {
public:
    void OnShapeHit(PhysicsCapsuleController& controller, const PhysicsControllerShapeHit& hit) override
    {
        // userData was set to the owning component in CreateShape; a controller with none records
        // nothing.
        auto* const owner = static_cast<CharacterController*>(controller.userData);
        GameObject* const gameObject = owner != nullptr ? owner->GetGameObjectPtr() : nullptr;
        // Hits for a game object that does not handle the hit message are dropped, so such moves
        // collect no records.
        if (gameObject == nullptr || !GameObjectHandlesMessage(*gameObject, kOnControllerColliderHit))
            return;
        // Shape userData is the Collider for ordinary colliders (FinalizeCreate) and for
        // controllers (shapeUserData), so a hit on another controller resolves to that component.
        const auto* const collider = hit.shape != nullptr ? static_cast<const Collider*>(hit.shape->userData) : nullptr;
        ControllerHitRecord& record = records.emplace_back();
        // Only the instance ID is kept, so GetCollider looks the collider up afresh when asked; 0
        // stands for no collider.
        record.collider = collider != nullptr ? collider->GetInstanceID() : 0;
        record.point = hit.point;
        record.normal = hit.normal;
        record.moveDirection = hit.direction;
        record.moveLength = hit.length;
    }

    // Filled by one move and taken by it before any delivery.
    std::vector<ControllerHitRecord> records;
};

ControllerHitCollector& HitCollector()
{
    // One collector for all controllers: a move nested inside another's delivery appends after
    // whatever is already there, and Move slices off only its own part.
    static ControllerHitCollector collector;
    return collector;
}

bool IsFiniteVector3(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

PhysicsExtendedPosition ToExtended(const Vector3f& v)
{
    // The controller works in double precision; these two convert to and from the engine's float
    // vectors.
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

Vector3f ToSingle(const PhysicsExtendedPosition& p)
{
    return Vector3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

} // namespace

// Scripts wait for the managed hit the bindings build.
void SendControllerHitToNativeHandlers(CharacterController& controller, const ControllerHitRecord& hit)
{
    GameObject* const gameObject = controller.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const MessageHandler& handler = GetMessageHandler();
    const int32_t messageID = kOnControllerColliderHit.messageID;
    MessageData data = MessageData::FromPointer(&hit, ClassIDs::MessageParameterControllerHit);
    // The component count is read on every turn of the loop, while handlers run.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i) {
        const ClassID classID = gameObject->GetComponentClassIDAtIndex(i);
        // Script behaviours are skipped because their hit comes through the listeners; components
        // with no callback for the message are skipped too.
        if (IsDerivedFromClassID(classID, ClassIDs::MonoBehaviour) || !handler.HasMessageCallback(classID, messageID))
            continue;
        handler.HandleMessage(gameObject->GetComponentPtrAtIndex(i), classID, messageID, data);
    }
}

Collider* ControllerHitRecord::GetCollider() const
{
    // Returns null for 0 or when the looked-up object is not a Collider.
    return collider != 0 ? DynamicObjectCast<Collider>(LookupObjectByInstanceID(collider)) : nullptr;
}

void AddControllerHitListener(ControllerHitListener listener)
{
    g_ControllerHit.AddListener(listener);
}

void RemoveControllerHitListener(ControllerHitListener listener)
{
    g_ControllerHit.RemoveListener(listener);
}

CharacterController::CharacterController(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

CharacterController::~CharacterController()
{
    // Clearing m_Shape here means the base destructor's Collider::ReleaseShape finds nothing and
    // never touches the controller's actor itself.
    CharacterController::ReleaseShape();
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // No material, trigger or enabled flag: only the component part comes first.
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

// ---- Object ----

void CharacterController::ActivateAfterLoad(int loadMode)
{
    // The controller is built first, so the base activation finds m_Shape set and does not build
    // again; if the base sees m_Enabled false, it releases through this class's override.
    if (IsGameObjectActive())
        CreateShape(nullptr);
    Super::ActivateAfterLoad(loadMode);
}

void CharacterController::ResetToDefaults()
{
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f::zero;
}

void CharacterController::ResetToFitObject()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && ComputeRendererOrMeshBounds(GetGameObject(), bounds)) {
        // Sizes come from the far edge of the bounds rather than the half extent. For example,
        // centre (0,1,0) and extent (0.3,1,0.3) give radius 0.3 and height 2 * 2 = 4; the centre
        // is left as it is.
        SetRadius(std::max(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.z + bounds.m_Extent.z));
        SetHeight(2.0f * (bounds.m_Center.y + bounds.m_Extent.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

// ---- Size and centre ----

void CharacterController::GetScaledRadiusAndHeight(float& outRadius, float& outHeight) const
{
    ScaleCapsuleSize(m_Radius, m_Height, GetWorldScale(), outRadius, outHeight);
}

Vector3f CharacterController::GetWorldCenter() const
{
    Transform* const transform = GetTransformPtr();
    // Without a transform, the local centre is used as the world point.
    return transform != nullptr ? transform->ComputeWorldPoint(m_Center) : m_Center;
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    // Both sizes are pushed, because the cylinder length depends on the radius as well as the
    // height.
    PushSizes();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    PushSizes();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The centre and climbing settings reach the SDK only through the descriptor in CreateShape,
    // so a live controller is rebuilt to take them.
    if (m_Controller != nullptr)
        CreateShape(nullptr);
}

void CharacterController::SetClimbing(float stepOffset, float slopeLimit, float skinWidth)
{
    m_StepOffset = stepOffset;
    m_SlopeLimit = slopeLimit;
    m_SkinWidth = skinWidth;
    if (m_Controller != nullptr)
        CreateShape(nullptr);
}

void CharacterController::PushSizes()
{
    // No mass update here; the sizes only go to the controller.
    if (m_Controller == nullptr)
        return;
    float radius;
    float height;
    GetScaledRadiusAndHeight(radius, height);
    m_Controller->SetRadius(radius);
    m_Controller->SetHeight(height);
}

void CharacterController::ApplyScale()
{
    PushSizes();
}

// ---- Controller ----

void CharacterController::CreateShape(const Rigidbody*)
{
    // Dropping any previous controller first also removes it from the live list.
    ReleaseShape();
    PhysicsScene* const scene = GetActivePhysicsScene();
    GameObject* const gameObject = GetGameObjectPtr();
    if (scene == nullptr || gameObject == nullptr)
        return;
    PhysicsCapsuleControllerDesc desc;
    desc.position = ToExtended(GetWorldCenter());
    // Stored in degrees, handed over as a cosine: 45 gives about 0.707; limits beyond 90 degrees
    // clamp to 0.
    desc.slopeLimit = std::max(0.0f, std::cos(Deg2Rad(m_SlopeLimit)));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    GetScaledRadiusAndHeight(desc.radius, desc.height);
    // The game object's layer becomes the collision group.
    desc.group = static_cast<int32_t>(gameObject->GetLayer());
    // Every controller reports hits to the same shared collector.
    desc.hitReport = &HitCollector();
    desc.userData = this;
    desc.shapeUserData = this;
    m_Controller = PhysicsCapsuleController::Create(*scene, desc);
    if (m_Controller == nullptr) {
        VELTO_ERROR_OBJECT(GetInstanceID(),
                           "The character controller could not be created: radius, height, skin width and step "
                           "offset must be finite and not negative, and the position finite.");
        return;
    }
    // Pointing m_Shape at the actor's first shape lets the Collider members for layers, material,
    // trigger and bounds work on the controller's shape.
    m_Shape = m_Controller->GetActor().GetShape(0);
    // A failed creation never reaches the list, so every listed component has a controller.
    LiveControllers().push_back(this);
}

void CharacterController::ReleaseShape()
{
    if (m_Controller == nullptr)
        return;
    // The controller goes before the list entry, and the erase removes every copy of this
    // component from the list.
    m_Controller.reset();
    m_Shape = nullptr;
    std::vector<CharacterController*>& controllers = LiveControllers();
    controllers.erase(std::remove(controllers.begin(), controllers.end(), this), controllers.end());
}

void CharacterController::HandleTransformChanged(int32_t mask)
{
    // Parent changes are handled by the base first.
    Collider::HandleTransformChanged(mask);
    if (m_Controller == nullptr)
        return;
    // Scale changes resize the controller in place.
    if ((mask & kScaleChanged) != 0)
        PushSizes();
    // A position change teleports the controller to the new world centre; rotation is ignored, so
    // the capsule stays upright.
    if ((mask & kPositionChanged) != 0)
        m_Controller->SetPosition(ToExtended(GetWorldCenter()));
}

uint32_t CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller == nullptr)
        return 0;
    if (!IsFiniteVector3(motion)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "CharacterController.Move: the motion (%g, %g, %g) is not finite.",
                           motion.x, motion.y, motion.z);
        return 0;
    }
    PhysicsCapsuleController* const controller = m_Controller.get();
    // The position before the move, used below for the velocity.
    const PhysicsExtendedPosition p0 = controller->GetPosition();
    const PhysicsManager* const manager = GetPhysicsManager();
    const int layer = static_cast<int>(GetGameObject().GetLayer());
    // Without a physics manager, the move collides with every layer.
    const uint32_t mask = manager != nullptr ? manager->GetLayerCollisionMask(layer) : ~0u;

    // The records are this move's own before anything is delivered: a
    // handler may move this or another controller meanwhile.
    std::vector<ControllerHitRecord>& collected = HitCollector().records;
    // Records below this index belong to an enclosing call; only those appended by this move are
    // taken.
    const size_t outer = collected.size();
    const uint32_t flags = controller->Move(motion, mask, m_MinMoveDistance);
    std::vector<ControllerHitRecord> hits(collected.begin() + static_cast<std::ptrdiff_t>(outer), collected.end());
    // Truncating restores the shared vector before any handler runs.
    collected.resize(outer);

    if (!hits.empty()) {
        const InstanceID self = GetInstanceID();
        {
            // No object is destroyed immediately while the hits are delivered.
            DisallowImmediateDestroyScope noImmediateDestroy;
            for (const ControllerHitRecord& hit : hits) {
                SendControllerHitToNativeHandlers(*this, hit);
                g_ControllerHit.Notify(*this, hit);
            }
        }
        // A handler may have disabled the component or re-created its
        // controller: the move's result no longer applies to it.
        if (DynamicObjectCast<CharacterController>(LookupObjectByInstanceID(self)) != this ||
            m_Controller.get() != controller)
            return flags;
    }

    m_CollisionFlags = flags;
    const PhysicsExtendedPosition p1 = controller->GetPosition();
    const TimeManager* const time = GetTimeManager();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A time step of 1e-5 or less counts as 1, so the velocity then equals the displacement; for
    // example, 0.1 moved in 0.02 gives 5.
    const float inverseDelta = delta > 1e-5f ? 1.0f / delta : 1.0f;
    // The velocity is taken from the actual displacement, not from the requested motion.
    m_Velocity = (ToSingle(p1) - ToSingle(p0)) * inverseDelta;

    if (Transform* const transform = GetTransformPtr()) {
        const Vector3f position = transform->ComputeWorldPosition();
        // Places the transform so that its centre lands on p1: a centre offset of (0,1,0) and p1 =
        // (0,3,0) give (0,2,0). The write sends no notification, so HandleTransformChanged does
        // not run for it.
        transform->SetWorldPositionWithoutNotification(ToSingle(p1) - (GetWorldCenter() - position));
    }
    return flags;
}

void CharacterController::UpdateControllerTransforms()
{
    MessageHandler& handler = GetMessageHandler();
    const int32_t messageID = kOnTransformChanged.messageID;
    // Turned off only for this class, so the SetWorldPosition calls below do not send each
    // controller back through HandleTransformChanged.
    handler.SetMessageEnabled(ClassIDs::CharacterController, messageID, false);
    // Every actor is updated before any transform moves.
    for (CharacterController* const component : LiveControllers())
        component->m_Controller->UpdateActor();
    // A transform change may reach other components: walk a copy.
    const std::vector<CharacterController*> controllers = LiveControllers();
    for (CharacterController* const component : controllers) {
        const std::vector<CharacterController*>& live = LiveControllers();
        // Skips components whose controller was released during the walk.
        if (std::find(live.begin(), live.end(), component) == live.end())
            continue;
        Transform* const transform = component->GetTransformPtr();
        if (transform == nullptr)
            continue;
        const Vector3f filtered = ToSingle(component->m_Controller->GetFilteredPosition());
        const Vector3f position = transform->ComputeWorldPosition();
        // Same offset as in Move, but with the filtered position and with notification to
        // components other than controllers.
        transform->SetWorldPosition(filtered - (component->GetWorldCenter() - position));
    }
    handler.SetMessageEnabled(ClassIDs::CharacterController, messageID, true);
}

} // namespace Velto
