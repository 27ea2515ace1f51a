/*
 * Owns the process-wide physics SDK with a simulated main scene and a never-simulated inactive
 * scene, and drives them from the player loop. InitializePhysics creates the SDK and scenes, and
 * the PhysicsManager constructor installs reporters that queue trigger, contact and joint-break
 * records by instance ID during a step. FixedStep simulates, writes rigidbody poses back
 * parent-first with collider transform messages off, then DeliverQueuedMessages resolves the IDs
 * and sends game-object messages. Five settings live only in the SDK and pass through a conversion
 * table, while gravity, solver iterations and the layer matrix live in the manager.
 * AfterFixedSteps blends or extrapolates interpolated bodies between steps, and
 * AfterLevelObjectsDestroyed swaps an empty main scene for a fresh one.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Notification.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Velto {

namespace {

// Read only by AfterLevelObjectsDestroyed: when set, the SDK's continuous collision parameters are
// switched on after each main-scene recreation.
bool g_ContinuousCollisionForNewScenes = false;

constexpr float kDefaultSkinWidth = 0.01f;
constexpr float kDefaultFriction = 0.6f;
constexpr int32_t kMaxSolverIterations = 100;
// Index of the last depth list; deeper bodies are put into it.
constexpr int kDeepestList = PhysicsManager::kDepthListCount - 1;
// A layer word with every bit set collides with every layer; also the value of any row missing
// from the matrix.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// Notify flags of actor groups 0, 1 and 2: none; start and end; start, end and touching.
constexpr uint32_t kActorGroupNotifyFlags[kPhysicsActorGroupCount] = {
    0, kPhysicsContactStart | kPhysicsContactEnd, kPhysicsContactStart | kPhysicsContactEnd | kPhysicsContactTouch};
// The five settings held only by the SDK: their parameter, how the SDK
// stores the serialized value, and what reads back while there is no SDK
// (the values before any load).
enum class StoredAs { Value, Negated, Squared };
// withoutSDK is what the getter returns while GetPhysicsSDK() is null; the setter then does
// nothing.
struct SDKSetting {
    int32_t parameter;
    StoredAs form;
    float withoutSDK;
};
// Negated: a threshold of 2 is stored as -2 and read back as 2.
constexpr SDKSetting kBounceThresholdSetting {kPhysicsBounceThreshold, StoredAs::Negated, 2.0f};
// Squared: 0.15 is stored as 0.0225 and read back through sqrt as 0.15; a negative value also
// reads back positive.
constexpr SDKSetting kSleepVelocitySetting {kPhysicsDefaultSleepLinearVelocitySquared, StoredAs::Squared, 0.15f};
constexpr SDKSetting kSleepAngularVelocitySetting {kPhysicsDefaultSleepAngularVelocitySquared, StoredAs::Squared,
                                                   0.14f};
constexpr SDKSetting kMaxAngularVelocitySetting {kPhysicsMaxAngularVelocity, StoredAs::Value, 7.0f};
// Shares kPhysicsSkinWidth with the constructor and ResetToDefaults, so after either of them this
// reads back 0.01.
constexpr SDKSetting kMinPenetrationSetting {kPhysicsSkinWidth, StoredAs::Value, 1.0f};

// Values set while there is no SDK are dropped, not kept for later.
void SetSDKSetting(const SDKSetting& setting, float value)
{
    PhysicsSDK* const sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    const float stored = setting.form == StoredAs::Negated ? -value
                         : setting.form == StoredAs::Squared ? value * value
                                                             : value;
    sdk->SetParameter(setting.parameter, stored);
}

// Applies the inverse of SetSDKSetting's conversion to the stored parameter.
float GetSDKSetting(const SDKSetting& setting)
{
    const PhysicsSDK* const sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return setting.withoutSDK;
    const float stored = sdk->GetParameter(setting.parameter);
    return setting.form == StoredAs::Negated ? -stored
           : setting.form == StoredAs::Squared ? std::sqrt(stored)
                                               : stored;
}

// Where the SDK's errors go: into the engine's log. Its debug warnings are dropped.
class ErrorStream final : public PhysicsErrorStream {
public:
    // Every code other than debug warnings is logged as an error with the SDK's own file and line.
    void ReportError(int32_t code, const char* message, const char* file, int32_t line) override
    {
        if (code != kPhysicsErrorDebugWarning)
            LogMessage(message, 0, file, line, kLogModeError, 0);
    }
    // Logs in assert mode, then returns 0 to the SDK.
    int32_t ReportAssertViolation(const char* message, const char* file, int32_t line) override
    {
        LogMessage(message, 0, file, line, kLogModeAssert, 0);
        return 0;
    }
    void Print(const char* message) override
    {
        LogMessage(message, 0, "Runtime/Dynamics/PhysicsManager", 0, kLogModeLog, 0);
    }
};

// The process-wide SDK and its scenes. The inactive scene holds the actors of
// inactive rigidbodies and is never simulated.
struct PhysicsWorld {
    // Declared before sdk, so members are destroyed in reverse and the SDK, which was given this
    // stream, goes first.
    ErrorStream errors;
    std::unique_ptr<PhysicsSDK> sdk;
    PhysicsScene* mainScene = nullptr;
    PhysicsScene* inactiveScene = nullptr;
    // Set by InstallReportCallbacks and cleared by RemoveReportCallbacks or CleanupPhysics; the
    // last manager to install wins.
    PhysicsManager* reportOwner = nullptr;   // whose queues the main scene's reports fill
};

// Function-local static, built on first use and shared by every PhysicsManager.
PhysicsWorld& World()
{
    static PhysicsWorld world;
    return world;
}

// Needs world.sdk to be non-null. The inactive scene is created once and survives recreation,
// while the main scene is created anew on every call. Each pair of actor groups gets the OR of
// both groups' notify flags, e.g. groups 0 and 1 get start and end, groups 0 and 0 get none.
void CreatePhysicsScenes()
{
    PhysicsWorld& world = World();
    if (world.inactiveScene == nullptr)
        world.inactiveScene = world.sdk->CreateScene();
    world.mainScene = world.sdk->CreateScene();
    world.mainScene->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    world.mainScene->SetTiming(1.0f, 8, 1);
    for (int a = 0; a < kPhysicsActorGroupCount; ++a) {
        for (int b = 0; b < kPhysicsActorGroupCount; ++b)
            world.mainScene->SetActorGroupPairFlags(a, b, kActorGroupNotifyFlags[a] | kActorGroupNotifyFlags[b]);
    }
}

// Yields 0 for a null shape or a shape without a collider in userData; ResolveComponent treats 0
// as none.
InstanceID ColliderIDOf(const PhysicsShape* shape)
{
    const Collider* const collider = shape != nullptr ? static_cast<const Collider*>(shape->userData) : nullptr;
    return collider != nullptr ? collider->GetInstanceID() : 0;
}

// Queues the trigger reports of a step.
class TriggerMessage final : public PhysicsTriggerReport {
public:
    explicit TriggerMessage(std::vector<TriggerRecord>& queue)
        : m_Queue(queue)
    {
    }
    // Stores instance IDs, not pointers, so delivery can tell which objects were destroyed after
    // the step.
    void OnTrigger(PhysicsShape& triggerShape, PhysicsShape& otherShape, uint32_t status) override
    {
        m_Queue.push_back({status, ColliderIDOf(&triggerShape), ColliderIDOf(&otherShape)});
    }

private:
    std::vector<TriggerRecord>& m_Queue;
};

// Queues the contact reports of a step.
class ContactMessage final : public PhysicsContactReport {
public:
    explicit ContactMessage(std::vector<ContactRecord>& queue)
        : m_Queue(queue)
    {
    }
    // Owner comes from the actor's rigidbody userData and collider from the actor's first shape
    // only. A non-dynamic actor contributes zero velocity, so a dynamic body moving at (3,0,0)
    // into static geometry records a relativeVelocity of (3,0,0) from the pre-solver velocities.
    void OnContactNotify(const PhysicsContactPair& pair, uint32_t events) override
    {
        ContactRecord& record = m_Queue.emplace_back();
        record.events = events;
        Vector3f velocities[2];
        for (int side = 0; side < 2; ++side) {
            const PhysicsActor& actor = *pair.actors[side];
            const Rigidbody* const owner = static_cast<const Rigidbody*>(actor.userData);
            record.owners[side] = owner != nullptr ? owner->GetInstanceID() : 0;
            record.colliders[side] = actor.GetShapeCount() > 0 ? ColliderIDOf(actor.GetShape(0)) : 0;
            velocities[side] = actor.IsDynamic() ? pair.velocitiesBeforeSolver[side] : Vector3f::zero;
        }
        record.normalForceSum = pair.normalForceSum;
        record.frictionForceSum = pair.frictionForceSum;
        record.relativeVelocity = velocities[0] - velocities[1];
        record.contactPoints.reserve(pair.points.size());
        for (const PhysicsContactPoint& point : pair.points)
            record.contactPoints.push_back(
                {ColliderIDOf(point.shapes[0]), ColliderIDOf(point.shapes[1]), point.point, point.normal});
    }

private:
    std::vector<ContactRecord>& m_Queue;
};

// Queues the joints the SDK broke in a step; the SDK then releases them.
class BrokenJointMessage final : public PhysicsUserNotify {
public:
    explicit BrokenJointMessage(std::vector<JointBreakRecord>& queue)
        : m_Queue(queue)
    {
    }
    // The component forgets its SDK joint before queueing, since the SDK lets the joint go; true
    // is returned even for a joint with no component.
    bool OnJointBreak(float breakingForce, PhysicsJoint& joint) override
    {
        Joint* const component = static_cast<Joint*>(joint.userData);
        if (component == nullptr)
            return true;
        component->ForgetBrokenJoint();
        m_Queue.push_back({breakingForce, component->GetInstanceID()});
        return true;
    }

private:
    std::vector<JointBreakRecord>& m_Queue;
};

// Listeners added by AddJointBrokenListener are told about each broken joint that survives its
// OnJointBreak handler.
constinit Notification<Component&> g_JointBroken;

template<class T>
T* ResolveComponent(InstanceID instanceID)
{
    // Null for ID 0, for an object no longer registered, or for one that is not a T.
    return instanceID != 0 ? DynamicObjectCast<T>(LookupObjectByInstanceID(instanceID)) : nullptr;
}

const MessageIdentifier& TriggerMessageFor(uint32_t status)
{
    // Enter maps to OnTriggerEnter and Leave to OnTriggerExit; every other status is treated as
    // stay.
    return status == kPhysicsTriggerEnter ? kOnTriggerEnter : status == kPhysicsTriggerLeave ? kOnTriggerExit
                                                                                              : kOnTriggerStay;
}

// The component whose game object receives one side's messages: the
// rigidbody, else the collider; null when a named object is gone.
Component* ContactReceiver(const ContactRecord& record, int side, bool& outGone)
{
    // outGone is only ever set, never cleared, so the caller starts it at false and shares it
    // across both sides.
    Rigidbody* const owner = ResolveComponent<Rigidbody>(record.owners[side]);
    Collider* const collider = ResolveComponent<Collider>(record.colliders[side]);
    // A nonzero ID that no longer resolves means that object was destroyed after the step.
    if ((record.owners[side] != 0 && owner == nullptr) || (record.colliders[side] != 0 && collider == nullptr))
        outGone = true;
    return owner != nullptr ? static_cast<Component*>(owner) : collider;
}

bool IsUsableRay(const Ray& ray, float distance)
{
    // Rejects a non-finite origin, a zero, infinite or NaN direction, and a NaN or negative
    // distance; an infinite distance passes.
    const float length = Magnitude(ray.GetDirection());
    return IsFinite(ray.GetOrigin()) && std::isfinite(length) && length > 0.0f && !std::isnan(distance) &&
           distance >= 0.0f;
}

} // namespace

// ---- Records ----

Rigidbody* ContactRecord::GetOtherRigidbody() const
{
    // receiverSide is set by DeliverQueuedMessages before each send, so with receiverSide 1 this
    // resolves owners[0].
    return ResolveComponent<Rigidbody>(owners[receiverSide == 0 ? 1 : 0]);
}

Collider* ContactRecord::GetOtherCollider() const
{
    return ResolveComponent<Collider>(colliders[receiverSide == 0 ? 1 : 0]);
}

// Registers InitializePhysics and CleanupPhysics as the class callbacks of PhysicsManager.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(PhysicsManager, ClassKind::Concrete, &PhysicsManager::InitializePhysics,
                                            &PhysicsManager::CleanupPhysics)
VELTO_IMPLEMENT_TRANSFER(PhysicsManager)

PhysicsManager* GetPhysicsManager()
{
    // Null when the manager slot holds no PhysicsManager.
    return DynamicObjectCast<PhysicsManager>(GetManagerByIndex(kPhysicsManagerSlot));
}

PhysicsSDK* GetPhysicsSDK()
{
    return World().sdk.get();
}

PhysicsScene* GetActivePhysicsScene()
{
    return World().mainScene;
}

PhysicsScene* GetInactivePhysicsScene()
{
    return World().inactiveScene;
}

// ---- Start-up and shutdown ----

void PhysicsManager::InitializePhysics()
{
    PhysicsWorld& world = World();
    // A second call is a no-op while the SDK exists.
    if (world.sdk != nullptr)
        return;
    world.sdk = CreatePhysicsSDK(world.errors);
    // On failure the SDK stays null, and every method here that checks the SDK or the active scene
    // then does nothing.
    if (world.sdk == nullptr) {
        VELTO_ERROR("Couldn't load physics");
        return;
    }
    world.sdk->SetParameter(kPhysicsImprovedSpringSolver, 0.0f);
    // Mesh cooking is installed before the scenes are created.
    InstallPhysicsMeshCooking();
    CreatePhysicsScenes();
}

void PhysicsManager::CleanupPhysics()
{
    PhysicsWorld& world = World();
    // Nothing to release if InitializePhysics failed or never ran.
    if (world.sdk == nullptr)
        return;
    RemovePhysicsMeshCooking();
    // Scenes are released before the SDK that owns them is reset.
    world.sdk->ReleaseScene(*world.mainScene);
    world.sdk->ReleaseScene(*world.inactiveScene);
    world.mainScene = world.inactiveScene = nullptr;
    // Cleared so that a later RemoveReportCallbacks does not touch the released scene.
    world.reportOwner = nullptr;
    world.sdk.reset();
}

// ---- Object ----

PhysicsManager::PhysicsManager(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_LayerCollisionMatrix(kLayerCount, kAllLayers)
{
    // Without an SDK the manager keeps the all-ones layer matrix but gets no reporters and no
    // collider class IDs, so SetTransformMessagesEnabled then changes nothing.
    if (GetPhysicsSDK() == nullptr)
        return;
    GetPhysicsSDK()->SetParameter(kPhysicsSkinWidth, kDefaultSkinWidth);
    ApplyDefaultMaterial();
    InstallReportCallbacks();
    // The collider class IDs are collected for SetTransformMessagesEnabled to toggle.
    FindDerivedClasses(ClassIDs::Collider, m_ColliderClassIDs, true);
}

PhysicsManager::~PhysicsManager()
{
    // Detaches this manager's reporters from the main scene only if it still owns them.
    RemoveReportCallbacks();
}

// ---- Reports ----

void PhysicsManager::InstallReportCallbacks()
{
    // Without a main scene no reporters are made. The reporters hold references to this manager's
    // three queues, and installing them makes this manager the reportOwner.
    PhysicsWorld& world = World();
    if (world.mainScene == nullptr)
        return;
    m_TriggerReport = std::make_unique<TriggerMessage>(m_TriggerQueue);
    m_ContactReport = std::make_unique<ContactMessage>(m_ContactQueue);
    m_UserNotify = std::make_unique<BrokenJointMessage>(m_JointBreakQueue);
    world.mainScene->SetTriggerReport(m_TriggerReport.get());
    world.mainScene->SetContactReport(m_ContactReport.get());
    world.mainScene->SetUserNotify(m_UserNotify.get());
    world.reportOwner = this;
}

void PhysicsManager::RemoveReportCallbacks()
{
    PhysicsWorld& world = World();
    // Another manager may have taken the callbacks over since.
    if (world.reportOwner == this && world.mainScene != nullptr) {
        world.mainScene->SetTriggerReport(nullptr);
        world.mainScene->SetContactReport(nullptr);
        world.mainScene->SetUserNotify(nullptr);
        world.reportOwner = nullptr;
    }
    // The reporters are destroyed even when another manager owns the scene's callbacks, since the
    // scene no longer points at them.
    m_TriggerReport.reset();
    m_ContactReport.reset();
    m_UserNotify.reset();
}

void PhysicsManager::DeliverQueuedMessages()
{
    // Holds immediate destruction off for the whole delivery, except around the joint-broken
    // notification.
    DisallowImmediateDestroyScope noImmediateDestroy;
    for (size_t i = 0; i < m_TriggerQueue.size(); ++i) {
        // Copied, so that a handler growing the queue cannot leave a dangling reference.
        const TriggerRecord record = m_TriggerQueue[i];
        Collider* const trigger = ResolveComponent<Collider>(record.triggerCollider);
        Collider* const other = ResolveComponent<Collider>(record.otherCollider);
        // If either collider has been destroyed since the step, neither side is told.
        if (trigger == nullptr || other == nullptr)
            continue;
        const MessageIdentifier& message = TriggerMessageFor(record.status);
        MessageData toTrigger = MessageData::FromPointer(other, ClassIDs::Collider);
        // The trigger's game object is given the other collider.
        SendMessageToGameObjectOfComponent(*trigger, message, toTrigger);
        Rigidbody* const otherBody = other->GetAttachedRigidbody();
        // The other side's message goes to its attached rigidbody's game object when it has one,
        // else to the collider's.
        Component& otherReceiver = otherBody != nullptr ? static_cast<Component&>(*otherBody) : *other;
        MessageData toOther = MessageData::FromPointer(trigger, ClassIDs::Collider);
        SendMessageToGameObjectOfComponent(otherReceiver, message, toOther);
    }
    m_TriggerQueue.clear();

    // Table order fixes the send order: a record with start and touch sends OnCollisionEnter
    // before OnCollisionStay, each to side 0 and then side 1.
    static const struct {
        uint32_t event;
        const MessageIdentifier* message;
    } kContactMessages[] = {{kPhysicsContactStart, &kOnCollisionEnter},
                            {kPhysicsContactEnd, &kOnCollisionExit},
                            {kPhysicsContactTouch, &kOnCollisionStay}};
    for (ContactRecord& record : m_ContactQueue) {
        bool gone = false;
        // Both sides are resolved before the check, so one vanished object drops the whole record
        // for both sides.
        Component* const receivers[2] = {ContactReceiver(record, 0, gone), ContactReceiver(record, 1, gone)};
        if (gone)
            continue;
        for (const auto& [event, message] : kContactMessages) {
            if ((record.events & event) == 0)
                continue;
            for (uint8_t side = 0; side < 2; ++side) {
                Component* const receiver = receivers[side];
                // Null only when both IDs on that side are 0.
                if (receiver == nullptr)
                    continue;
                // The same record goes to both sides by pointer; receiverSide tells
                // GetOtherRigidbody and GetOtherCollider which side is the receiver.
                record.receiverSide = side;
                MessageData data = MessageData::FromPointer(&record, ClassIDs::MessageParameterCollision);
                SendMessageToGameObjectOfComponent(*receiver, *message, data);
            }
        }
    }
    m_ContactQueue.clear();

    // A handler may break or destroy more: walked by index, emptied after.
    for (size_t i = 0; i < m_JointBreakQueue.size(); ++i) {
        const JointBreakRecord record = m_JointBreakQueue[i];
        Joint* const joint = ResolveComponent<Joint>(record.joint);
        if (joint == nullptr)
            continue;
        // A joint on an inactive game object gets no OnJointBreak but still reaches the listeners
        // and loses its SDK joint.
        if (joint->IsGameObjectActive()) {
            MessageData data = MessageData::FromFloat(record.breakForce);
            SendMessageToGameObjectOfComponent(*joint, kOnJointBreak, data);
        }
        // The handler may have destroyed it (delayed) or taken it off its game object.
        Joint* const broken = ResolveComponent<Joint>(record.joint);
        if (broken == nullptr || broken->GetGameObjectPtr() == nullptr)
            continue;
        // Listeners alone may destroy immediately; the flag is restored right after them.
        SetDisallowImmediateDestroy(false);
        g_JointBroken.Notify(*broken);
        SetDisallowImmediateDestroy(true);
        // Not destroyed by a listener: it only loses its SDK joint.
        if (Joint* const kept = ResolveComponent<Joint>(record.joint))
            kept->ReleaseJoint();
    }
    m_JointBreakQueue.clear();
}

void AddJointBrokenListener(JointBrokenListener listener)
{
    g_JointBroken.AddListener(listener);
}

void RemoveJointBrokenListener(JointBrokenListener listener)
{
    g_JointBroken.RemoveListener(listener);
}

// ---- Queries ----

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& outHit, int32_t layerMask)
{
    // Returns false with outHit untouched when there is no scene or the ray is unusable.
    const PhysicsScene* const scene = GetActivePhysicsScene();
    if (scene == nullptr || !IsUsableRay(ray, distance))
        return false;
    PhysicsRaycastHit hit;
    // An infinite distance becomes the largest finite float for the SDK.
    const float maxDistance = std::isinf(distance) ? std::numeric_limits<float>::max() : distance;
    // The layer mask is reinterpreted bitwise, so -1 becomes 0xFFFFFFFF, which covers every layer.
    if (!scene->RaycastClosestShape(ray.GetOrigin(), ray.GetDirection(), maxDistance,
                                    static_cast<uint32_t>(layerMask), hit))
        return false;
    outHit.point = hit.point;
    outHit.normal = hit.normal;
    outHit.faceID = hit.faceIndex;
    outHit.distance = hit.distance;
    outHit.barycentricCoordinate = Vector2f(hit.u, hit.v);
    // Null when the hit shape carries no collider.
    outHit.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    return true;
}

bool PhysicsManager::RaycastScene(const Ray& ray, float distance, int layerMask, RaycastHit* hit)
{
    RaycastHit local;
    // A null hit is allowed; the result then goes to a discarded local.
    return Raycast(ray, distance, hit != nullptr ? *hit : local, layerMask);
}

// Returns a member vector that is reused, so its contents hold only until the next call. Shapes
// without a collider are left out.
const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& center, float radius, int32_t layerMask)
{
    m_OverlapResults.clear();
    const PhysicsScene* const scene = GetActivePhysicsScene();
    if (scene == nullptr)
        return m_OverlapResults;
    m_OverlapShapes.clear();
    scene->OverlapSphere(center, radius, static_cast<uint32_t>(layerMask), m_OverlapShapes);
    m_OverlapResults.reserve(m_OverlapShapes.size());
    for (const PhysicsShape* shape : m_OverlapShapes) {
        if (Collider* const collider = static_cast<Collider*>(shape->userData))
            m_OverlapResults.push_back(collider);
    }
    return m_OverlapResults;
}

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    // The SDK-held values are read through the getters, so writing emits the SDK's current values,
    // or the withoutSDK ones when there is none.
    Super::Transfer(transfer);
    // The five SDK-held settings travel through their setters and getters.
    Vector3f gravity = m_Gravity;
    float bounceThreshold = GetBounceThreshold();
    float sleepVelocity = GetSleepVelocity();
    float sleepAngularVelocity = GetSleepAngularVelocity();
    float maxAngularVelocity = GetMaxAngularVelocity();
    float minPenetration = GetMinPenetrationForPenalty();
    int32_t solverIterations = m_SolverIterationCount;
    transfer.Transfer(gravity, "m_Gravity", 0x800);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
    transfer.Transfer(bounceThreshold, "m_BounceThreshold");
    transfer.Transfer(sleepVelocity, "m_SleepVelocity");
    transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMetaFlagMarked);
    // On read, values pass through the setters, so non-finite gravity is rejected, solver
    // iterations are clamped and SDK conversions apply.
    if constexpr (TransferFunction::kIsReading) {
        SetGravity(gravity);
        SetBounceThreshold(bounceThreshold);
        SetSleepVelocity(sleepVelocity);
        SetSleepAngularVelocity(sleepAngularVelocity);
        SetMaxAngularVelocity(maxAngularVelocity);
        SetMinPenetrationForPenalty(minPenetration);
        SetSolverIterationCount(solverIterations);
        // Every layer has its word: a short matrix lets the missing layers
        // collide with everything, extra words are dropped.
        m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
    }
}

void PhysicsManager::ActivateAfterLoad(int loadMode)
{
    // Gravity and the layer matrix are only pushed into the active scene here, so setter changes
    // reach the scene on the next activation.
    Super::ActivateAfterLoad(loadMode);
    PhysicsScene* const scene = GetActivePhysicsScene();
    if (scene == nullptr)
        return;
    scene->SetGravity(m_Gravity);
    ApplyLayerCollisionMatrix();
    // The default material is applied only when a PhysicsManager is registered in its slot.
    if (GetPhysicsManager() != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::ResetToDefaults()
{
    // Without an SDK nothing is reset, not even gravity.
    if (GetPhysicsSDK() == nullptr)
        return;
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
    m_SolverIterationCount = 6;
    // This parameter also backs the min-penetration setting, which reads back 0.01 afterwards.
    GetPhysicsSDK()->SetParameter(kPhysicsSkinWidth, kDefaultSkinWidth);
}

// ---- Settings ----

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Only m_Gravity is stored; the active scene receives it in ActivateAfterLoad.
    if (!IsFinite(gravity)) {
        VELTO_ERROR("Physics gravity must be finite; kept (%g, %g, %g)", m_Gravity.x, m_Gravity.y, m_Gravity.z);
        return;
    }
    m_Gravity = gravity;
}

void PhysicsManager::SetSolverIterationCount(int32_t count)
{
    // Ignored without an SDK; otherwise 0 becomes 1 and 500 becomes 100.
    if (GetPhysicsSDK() != nullptr)
        m_SolverIterationCount = std::clamp(count, 1, kMaxSolverIterations);
}

void PhysicsManager::SetBounceThreshold(float threshold)
{
    SetSDKSetting(kBounceThresholdSetting, threshold);
}

float PhysicsManager::GetBounceThreshold() const
{
    return GetSDKSetting(kBounceThresholdSetting);
}

void PhysicsManager::SetSleepVelocity(float velocity)
{
    SetSDKSetting(kSleepVelocitySetting, velocity);
}

float PhysicsManager::GetSleepVelocity() const
{
    return GetSDKSetting(kSleepVelocitySetting);
}

void PhysicsManager::SetSleepAngularVelocity(float velocity)
{
    SetSDKSetting(kSleepAngularVelocitySetting, velocity);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return GetSDKSetting(kSleepAngularVelocitySetting);
}

void PhysicsManager::SetMaxAngularVelocity(float velocity)
{
    SetSDKSetting(kMaxAngularVelocitySetting, velocity);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return GetSDKSetting(kMaxAngularVelocitySetting);
}

void PhysicsManager::SetMinPenetrationForPenalty(float penetration)
{
    SetSDKSetting(kMinPenetrationSetting, penetration);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return GetSDKSetting(kMinPenetrationSetting);
}

// ---- Layers, material and messages ----

uint32_t PhysicsManager::GetLayerCollisionMask(int layer) const
{
    // Bit i is set when layer collides with layer i; an out-of-range layer gives 0.
    uint32_t mask = 0;
    for (int other = 0; other < kLayerCount; ++other)
        mask |= GetLayerCollision(layer, other) ? 1u << other : 0u;
    return mask;
}

// The order of a and b does not matter: the row of the lower layer is read at the bit of the
// higher, so (5, 2) reads bit 5 of word 2. Out-of-range layers never collide, and a row missing
// from a short matrix collides with everything.
bool PhysicsManager::GetLayerCollision(int a, int b) const
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    if (low < 0 || high >= kLayerCount)
        return false;
    const uint32_t word = static_cast<size_t>(low) < m_LayerCollisionMatrix.size()
                              ? m_LayerCollisionMatrix[static_cast<size_t>(low)]
                              : kAllLayers;
    return ((word >> high) & 1u) != 0;
}

void PhysicsManager::SetLayerCollision(int a, int b, bool collide)
{
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) {
        VELTO_ERROR("Layer numbers must be between 0 and %d, not %d and %d", kLayerCount - 1, a, b);
        return;
    }
    // Restores full length first, so indexing by any valid layer stays in range.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
    const auto set = [&](int word, int bit) {
        uint32_t& value = m_LayerCollisionMatrix[static_cast<size_t>(word)];
        // Writes both rows, keeping the matrix symmetric; with collide false, layers 2 and 5 clear
        // bit 5 of word 2 and bit 2 of word 5.
        value = collide ? (value | (1u << bit)) : (value & ~(1u << bit));
    };
    set(a, b);
    set(b, a);
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    PhysicsScene* const scene = GetActivePhysicsScene();
    if (scene == nullptr)
        return;
    // Covers only i <= j, diagonal included, since GetLayerCollision is symmetric: one call per
    // unordered pair.
    for (int i = 0; i < kLayerCount; ++i) {
        for (int j = i; j < kLayerCount; ++j)
            scene->SetGroupCollisionFlag(i, j, GetLayerCollision(i, j));
    }
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // m_DefaultMaterial never resolves: every shape uses the SDK's defaults
    // with a friction of 0.6.
    if (PhysicsScene* const scene = GetActivePhysicsScene()) {
        PhysicsMaterialDesc material;
        material.staticFriction = kDefaultFriction;
        material.dynamicFriction = kDefaultFriction;
        // Material slot 0 of the active scene is overwritten on every call.
        scene->LoadMaterial(0, material);
    }
}

void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    // The collider classes receive no OnTransformChanged while the flag is off; FixedStep and
    // AfterFixedSteps turn it off around their pose writes.
    MessageHandler& handler = GetMessageHandler();
    for (const ClassID classID : m_ColliderClassIDs)
        handler.SetMessageEnabled(classID, kOnTransformChanged.messageID, enabled);
    m_TransformMessagesEnabled = enabled;
}

// ---- Rigidbody lists ----

void PhysicsManager::InsertRigidbodyByDepth(int depth, RigidbodyListNode& node)
{
    // Any depth from kDeepestList up logs this error and lands in the last list.
    if (depth > kDeepestList - 1) {
        VELTO_ERROR("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDeepestList;
    }
    // A negative depth goes into list 0.
    m_RigidbodyDepthLists[static_cast<size_t>(std::max(depth, 0))].push_back(&node);
}

void PhysicsManager::RemoveRigidbody(RigidbodyListNode& node)
{
    // The node does not record its depth, so every list is searched and each copy is removed.
    for (std::vector<RigidbodyListNode*>& list : m_RigidbodyDepthLists)
        std::erase(list, &node);
}

void PhysicsManager::AddInterpolation(RigidbodyInterpolationNode& node)
{
    // Duplicates are not checked; RemoveInterpolation erases every copy.
    m_InterpolationList.push_back(&node);
}

void PhysicsManager::RemoveInterpolation(RigidbodyInterpolationNode& node)
{
    std::erase(m_InterpolationList, &node);
}

const std::vector<RigidbodyListNode*>& PhysicsManager::GetRigidbodyDepthList(int depth) const
{
    // Out-of-range depths are clamped to the first or last list.
    return m_RigidbodyDepthLists[static_cast<size_t>(std::clamp(depth, 0, kDeepestList))];
}

// ---- Player loop ----

void PhysicsManager::TimeScaleZeroStep()
{
    // A zero-length step: no pose write-back and no message delivery, so queued reports wait for
    // the next FixedStep.
    PhysicsScene* const scene = GetActivePhysicsScene();
    if (scene == nullptr)
        return;
    scene->Simulate(0.0f);
    scene->FlushStream();
    scene->FetchResults();
}

void PhysicsManager::BeforeFixedSteps()
{
    if (GetActivePhysicsScene() == nullptr)
        return;
    // Puts each awake interpolated body's transform back on its actor's pose, without
    // notification, replacing the pose AfterFixedSteps wrote.
    for (const RigidbodyInterpolationNode* node : m_InterpolationList) {
        const RigidbodyListNode& body = *node->body;
        if (body.actor == nullptr || body.transform == nullptr || body.actor->IsSleeping())
            continue;
        const PhysicsPose pose = body.actor->GetGlobalPose();
        body.transform->SetWorldPositionAndRotationWithoutNotification(pose.position, pose.rotation);
    }
}

void PhysicsManager::FixedStep()
{
    PhysicsScene* const scene = GetActivePhysicsScene();
    const TimeManager* const time = GetTimeManager();
    if (scene == nullptr || time == nullptr)
        return;
    // teleported is reset every step; the pre-step pose is saved only for bodies in interpolate
    // mode.
    for (RigidbodyInterpolationNode* node : m_InterpolationList) {
        node->teleported = 0;
        const RigidbodyListNode& body = *node->body;
        if (body.interpolation == kRigidbodyInterpolate && body.actor != nullptr) {
            const PhysicsPose pose = body.actor->GetGlobalPose();
            node->previousPosition = pose.position;
            node->previousRotation = pose.rotation;
        }
    }
    // The inactive scene is never simulated, but its caches are flushed every step.
    GetInactivePhysicsScene()->FlushCaches();
    scene->Simulate(time->GetFixedDeltaTime());
    scene->FlushStream();
    scene->FetchResults();

    // Poses are written back before delivery, so collision and trigger handlers see the new
    // transforms.
    SetTransformMessagesEnabled(false);
    WriteBackPoses();
    SetTransformMessagesEnabled(true);
    DeliverQueuedMessages();
}

// Parents before children, so that a child body's own pose wins.
void PhysicsManager::WriteBackPoses()
{
    // Lists run from shallow to deep, so a child body's pose is written after its parent's.
    for (const std::vector<RigidbodyListNode*>& list : m_RigidbodyDepthLists) {
        for (const RigidbodyListNode* body : list) {
            // Bodies driven by their transform and sleeping actors keep their transform as it is.
            if (body->actor == nullptr || body->transform == nullptr || body->drivenByTransform != 0 ||
                body->actor->IsSleeping())
                continue;
            const PhysicsPose pose = body->actor->GetGlobalPose();
            body->transform->SetWorldPositionAndRotation(pose.position, pose.rotation);
        }
    }
}

void PhysicsManager::AfterFixedSteps()
{
    const TimeManager* const time = GetTimeManager();
    if (GetActivePhysicsScene() == nullptr || time == nullptr)
        return;
    SetTransformMessagesEnabled(false);
    // elapsed is how far dynamic time runs ahead of fixed time. With a fixed delta of 0.02 and
    // elapsed 0.005, t is 0.25. A zero fixed delta gives t of 1.
    const float elapsed =
        static_cast<float>(time->GetDynamicTime().m_CurFrameTime) - static_cast<float>(time->GetFixedTime().m_CurFrameTime);
    const float fixedDelta = time->GetFixedDeltaTime();
    const float t = fixedDelta > 0.0f ? std::clamp(elapsed / fixedDelta, 0.0f, 1.0f) : 1.0f;
    for (RigidbodyInterpolationNode* node : m_InterpolationList) {
        const RigidbodyListNode& body = *node->body;
        // Teleported bodies are left where they are for this frame.
        if (node->teleported != 0 || body.actor == nullptr || body.transform == nullptr || body.actor->IsSleeping())
            continue;
        Interpolate(*node, t, elapsed);
    }
    SetTransformMessagesEnabled(true);
}

void PhysicsManager::Interpolate(RigidbodyInterpolationNode& node, float t, float elapsed) const
{
    const RigidbodyListNode& body = *node.body;
    const PhysicsPose pose = body.actor->GetGlobalPose();
    Vector3f position;
    Quaternionf rotation;
    if (body.interpolation == kRigidbodyInterpolate) {
        // Blends from the previous step's pose to the current one: t 0.25 gives 75% of the
        // previous position.
        position = node.previousPosition * (1.0f - t) + pose.position * t;
        rotation = SlerpQuaternion(node.previousRotation, pose.rotation, t);
    } else if (body.interpolation == kRigidbodyExtrapolate) {
        const Vector3f velocity = body.actor->GetLinearVelocity();
        const Vector3f omega = body.actor->GetAngularVelocity();
        // A broken velocity would build a NaN pose into the transform.
        if (!IsFinite(velocity) || !IsFinite(omega)) {
            // Static, so the error is logged only once per process.
            static bool reported = false;
            if (!reported) {
                reported = true;
                VELTO_ERROR("A rigidbody has a velocity that is infinity or nan; it is not extrapolated");
            }
            return;
        }
        // Extrapolation moves the pose forward along the current velocity by elapsed.
        position = pose.position + velocity * elapsed;
        const float speed = Magnitude(omega);
        Quaternionf delta = Quaternionf::identity;
        // Near-zero spin keeps the identity rotation and avoids dividing by a tiny speed. For an
        // omega of (0,2,0) and elapsed 0.01, the body turns 0.02 rad about y, so half is 0.01.
        if (speed > 1e-5f) {
            const float half = speed * elapsed * 0.5f;
            const Vector3f axis = omega * (std::sin(half) / speed);
            delta = NormalizeQuaternionSafe(Quaternionf(axis.x, axis.y, axis.z, std::cos(half)));
        }
        // delta is applied on the left, as a world-space rotation.
        rotation = delta * pose.rotation;
    } else {
        // Any other interpolation mode leaves the transform untouched.
        return;
    }
    body.transform->SetWorldPositionAndRotation(position, rotation);
}

void PhysicsManager::AfterScriptUpdate()
{
    CharacterController::UpdateControllerTransforms();
}

void PhysicsManager::BeforeRender()
{
    // Changes no physics state.
}

void PhysicsManager::AfterLevelObjectsDestroyed()
{
    // Acts only when the main scene exists and holds no actors, static shapes or joints.
    PhysicsWorld& world = World();
    if (world.mainScene == nullptr)
        return;
    // A persistent body or collider keeps the scene (and its settings) alive.
    // A persistent joint's handle names the scene too.
    if (world.mainScene->GetActorCount() > 0 || world.mainScene->GetStaticShapeCount() > 0 ||
        world.mainScene->GetJointCount() > 0)
        return;
    if (world.reportOwner != nullptr)
        world.reportOwner->RemoveReportCallbacks();
    // Only the main scene is recreated; the inactive scene and its actors are kept.
    world.sdk->ReleaseScene(*world.mainScene);
    world.mainScene = nullptr;
    CreatePhysicsScenes();
    if (PhysicsManager* const manager = GetPhysicsManager()) {
        // Reports of the old scene name objects of the old level.
        manager->m_TriggerQueue.clear();
        manager->m_ContactQueue.clear();
        manager->m_JointBreakQueue.clear();
        manager->InstallReportCallbacks();
        // Pushes gravity, the layer matrix and the default material into the new scene.
        manager->ActivateAfterLoad(kActivateDefault);
    }
    // The SDK parameters are set only after the new scene exists.
    if (g_ContinuousCollisionForNewScenes) {
        world.sdk->SetParameter(kPhysicsContinuousCollision, 1.0f);
        world.sdk->SetParameter(kPhysicsContinuousCollisionEpsilon, 0.01f);
    }
}

void SetContinuousCollisionForNewScenes(bool enabled)
{
    // Takes effect at the next main-scene recreation in AfterLevelObjectsDestroyed.
    g_ContinuousCollisionForNewScenes = enabled;
}


void RegisterPhysicsClasses()
{
    Rigidbody::DeclareClass();
    PhysicsManager::DeclareClass();
    Collider::DeclareClass();
    Joint::DeclareClass();
    HingeJoint::DeclareClass();
    MeshCollider::DeclareClass();
    BoxCollider::DeclareClass();
    ConstantForce::DeclareClass();
    SphereCollider::DeclareClass();
    CapsuleCollider::DeclareClass();
    CharacterController::DeclareClass();
}

} // namespace Velto
