#pragma once
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

// The physics engine as the physics code sees it: one SDK object with numbered
// parameters, scenes that own actors, actors that own shapes, one default
// material per scene and report callbacks. Everything runs on the main thread:
// a scene steps synchronously inside Simulate and hands its reports to the
// callbacks in FetchResults. Sizes are world sizes (no shape scale), angles are
// radians, poses are world poses of the actor frame (the transform's frame, not
// the centre of mass). Values that would corrupt the simulation (non-finite
// numbers, non-positive masses) are refused through the error stream and the
// previous value is kept.
namespace Velto {

class PhysicsActor;
class PhysicsShape;

// ---- Numbers shared with the serialized data and the managed API ----

// SDK parameters by number.
enum PhysicsParameter : int32_t {
    kPhysicsSkinWidth = 1,
    kPhysicsDefaultSleepLinearVelocitySquared = 2,
    kPhysicsDefaultSleepAngularVelocitySquared = 3,
    kPhysicsBounceThreshold = 4,   // stored negated: -2 means bounces below 2 m/s are dropped
    kPhysicsMaxAngularVelocity = 7,
    kPhysicsContinuousCollision = 8,
    kPhysicsContinuousCollisionEpsilon = 73,
    kPhysicsImprovedSpringSolver = 98,
};

// Force modes, the managed ForceMode numbers.
enum PhysicsForceMode : int32_t {
    kPhysicsForce = 0,                  // continuous, mass-dependent
    kPhysicsImpulse = 1,                // instant, mass-dependent
    kPhysicsVelocityChange = 2,         // instant, mass-independent
    kPhysicsSmoothImpulse = 3,          // an impulse spread over the step
    kPhysicsSmoothVelocityChange = 4,   // a velocity change spread over the step
    kPhysicsAcceleration = 5,           // continuous, mass-independent
};

// Body flags; the freeze bits are the serialized rigidbody constraints.
enum PhysicsBodyFlag : uint32_t {
    kPhysicsBodyDisableGravity = 1,
    kPhysicsBodyFreezePositionX = 2,
    kPhysicsBodyFreezePositionY = 4,
    kPhysicsBodyFreezePositionZ = 8,
    kPhysicsBodyFreezeRotationX = 16,
    kPhysicsBodyFreezeRotationY = 32,
    kPhysicsBodyFreezeRotationZ = 64,
    kPhysicsBodyKinematic = 0x80,
    kPhysicsBodyFreezeMask = 0x7E,
};

// Shape flags.
enum PhysicsShapeFlag : uint32_t {
    kPhysicsShapeTriggerOnEnter = 1,
    kPhysicsShapeTriggerOnLeave = 2,
    kPhysicsShapeTriggerOnStay = 4,
    kPhysicsShapeTrigger = 7,               // all three: the shape is a trigger
    kPhysicsShapeDisableRaycasting = 64,
    kPhysicsShapeDynamicContinuousCollision = 0x2000,
};

// Trigger report status.
enum PhysicsTriggerStatus : uint32_t {
    kPhysicsTriggerEnter = 1,
    kPhysicsTriggerLeave = 2,
    kPhysicsTriggerStay = 4,
};

// Contact pair event bits, also the actor-group pair flags that select them.
enum PhysicsContactEvent : uint32_t {
    kPhysicsContactStart = 2,
    kPhysicsContactEnd = 4,
    kPhysicsContactTouch = 8,
};

// Error codes handed to the error stream.
enum PhysicsErrorCode : int32_t {
    kPhysicsErrorInvalidParameter = 1,
    kPhysicsErrorInvalidOperation = 2,
    kPhysicsErrorDebugWarning = 206,
};

inline constexpr int32_t kPhysicsGroupCount = 32;        // shape collision groups (the layers)
inline constexpr int32_t kPhysicsActorGroupCount = 3;    // actor notify groups

struct PhysicsPose {
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity;
};

// ---- Callbacks the engine implements ----

// Where the SDK reports its errors, assertion failures and plain messages.
class PhysicsErrorStream {
public:
    virtual ~PhysicsErrorStream() = default;
    virtual void ReportError(int32_t code, const char* message, const char* file, int32_t line) = 0;
    // Answers 0 to go on.
    virtual int32_t ReportAssertViolation(const char* message, const char* file, int32_t line) = 0;
    virtual void Print(const char* message) = 0;
};

// A trigger shape started, kept or stopped overlapping another shape.
class PhysicsTriggerReport {
public:
    virtual ~PhysicsTriggerReport() = default;
    virtual void OnTrigger(PhysicsShape& triggerShape, PhysicsShape& otherShape, uint32_t status) = 0;
};

struct PhysicsContactPoint {
    PhysicsShape* shapes[2] = {nullptr, nullptr};   // shape of actors[0], shape of actors[1]
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;   // points from actors[1] towards actors[0]
    float separation = 0.0f;            // negative while penetrating
};

// Two actors touching in the step just simulated.
struct PhysicsContactPair {
    PhysicsActor* actors[2] = {nullptr, nullptr};
    Vector3f normalForceSum = Vector3f::zero;     // force on actors[0], newtons
    Vector3f frictionForceSum = Vector3f::zero;
    std::vector<PhysicsContactPoint> points;      // grouped by shape pair
};

// Touch started, ended or went on, as selected by the actor-group pair flags.
// Two shapes touch when a contact point lies within the skin width (parameter
// 1): points further apart, which Bullet keeps up to its breaking threshold,
// do not count, so a resting body does not flicker between touching and not.
class PhysicsContactReport {
public:
    virtual ~PhysicsContactReport() = default;
    virtual void OnContactNotify(const PhysicsContactPair& pair, uint32_t events) = 0;
};

// ---- Descriptions ----

enum class PhysicsShapeType : int32_t { Box, Sphere, Capsule };

// One shape of an actor. Capsules stand along the local y axis; height is the
// distance between the two sphere centres.
struct PhysicsShapeDesc {
    PhysicsShapeType type = PhysicsShapeType::Box;
    Vector3f dimensions = Vector3f(0.5f, 0.5f, 0.5f);   // box half extents
    float radius = 0.5f;                                 // sphere, capsule
    float height = 1.0f;                                 // capsule
    PhysicsPose localPose;                               // relative to the actor frame
    uint32_t flags = 0;                                  // PhysicsShapeFlag bits
    int32_t group = 0;                                   // collision group 0..31
    int32_t materialIndex = 0;
    void* userData = nullptr;
};

// Present for dynamic and kinematic actors only. A zero inertia is computed
// from the shapes, the centre of mass with it.
struct PhysicsBodyDesc {
    float mass = 1.0f;
    Vector3f massSpaceInertia = Vector3f::zero;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    Vector3f linearVelocity = Vector3f::zero;
    Vector3f angularVelocity = Vector3f::zero;
    uint32_t flags = 0;                // PhysicsBodyFlag bits
    int32_t solverIterationCount = 6;
};

struct PhysicsActorDesc {
    PhysicsPose globalPose;
    std::vector<PhysicsShapeDesc> shapes;
    const PhysicsBodyDesc* body = nullptr;   // null: a static actor
    int32_t group = 0;                       // notify group 0..2
    void* userData = nullptr;
};

struct PhysicsMaterialDesc {
    float staticFriction = 0.0f;
    float dynamicFriction = 0.0f;
    float restitution = 0.0f;
};

struct PhysicsRaycastHit {
    PhysicsShape* shape = nullptr;
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    float distance = 0.0f;
};

// The first surface met by a swept shape.
struct PhysicsSweepHit {
    PhysicsShape* shape = nullptr;
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;   // points from the surface towards the swept shape
    float fraction = 0.0f;              // of the way from start to end
};

// ---- Objects ----

// A shape belongs to one actor and lives until the actor releases it.
class PhysicsShape {
public:
    virtual ~PhysicsShape() = default;
    virtual PhysicsActor& GetActor() const = 0;
    virtual PhysicsShapeType GetType() const = 0;
    virtual void SetGroup(int32_t group) = 0;
    virtual int32_t GetGroup() const = 0;
    virtual void SetFlag(uint32_t flag, bool value) = 0;
    virtual bool GetFlag(uint32_t flag) const = 0;
    virtual void SetLocalPose(const PhysicsPose& pose) = 0;
    virtual PhysicsPose GetLocalPose() const = 0;
    virtual PhysicsPose GetGlobalPose() const = 0;
    virtual void GetWorldBounds(Vector3f& outMin, Vector3f& outMax) const = 0;
    virtual void SetMaterial(int32_t index) = 0;
    virtual int32_t GetMaterial() const = 0;
    // Live sizes, in world units. A shape of another type ignores them; a
    // size its description would refuse is refused and the old one kept.
    // The actor's mass properties are not recomputed.
    virtual void SetDimensions(const Vector3f& halfExtents) = 0;   // box
    virtual void SetRadius(float radius) = 0;                      // sphere, capsule
    virtual void SetHeight(float height) = 0;                      // capsule
    virtual Vector3f GetDimensions() const = 0;
    virtual float GetRadius() const = 0;
    virtual float GetHeight() const = 0;

    void* userData = nullptr;
};

// A static, dynamic or kinematic actor. Body operations do nothing on a static actor.
class PhysicsActor {
public:
    virtual ~PhysicsActor() = default;

    // Poses of the actor frame. Moves are for kinematic actors: the body
    // reaches the target over the next step, pushing dynamic bodies on its way.
    virtual void SetGlobalPose(const PhysicsPose& pose) = 0;
    virtual void SetGlobalPosition(const Vector3f& position) = 0;
    virtual void SetGlobalOrientation(const Quaternionf& rotation) = 0;
    virtual PhysicsPose GetGlobalPose() const = 0;
    virtual void MoveGlobalPose(const PhysicsPose& pose) = 0;
    virtual void MoveGlobalPosition(const Vector3f& position) = 0;
    virtual void MoveGlobalOrientation(const Quaternionf& rotation) = 0;

    virtual PhysicsShape* CreateShape(const PhysicsShapeDesc& desc) = 0;
    virtual void ReleaseShape(PhysicsShape& shape) = 0;
    virtual int32_t GetShapeCount() const = 0;
    virtual PhysicsShape* GetShape(int32_t index) const = 0;

    virtual bool IsDynamic() const = 0;
    virtual void SetGroup(int32_t group) = 0;
    virtual int32_t GetGroup() const = 0;

    // Mass and inertia; the centre of mass is relative to the actor frame.
    virtual void SetMass(float mass) = 0;
    virtual float GetMass() const = 0;
    virtual void SetMassSpaceInertia(const Vector3f& inertia) = 0;
    virtual Vector3f GetMassSpaceInertia() const = 0;
    virtual void SetCenterOfMassLocalPosition(const Vector3f& position) = 0;
    virtual Vector3f GetCenterOfMassLocalPosition() const = 0;
    virtual Vector3f GetCenterOfMassGlobalPosition() const = 0;
    // Centre of mass and inertia from the solid shapes; a positive total mass replaces the mass.
    virtual void UpdateMassFromShapes(float totalMass) = 0;

    // Damping: each step multiplies the velocity by 1 / (1 + damping x dt).
    virtual void SetLinearDamping(float damping) = 0;
    virtual float GetLinearDamping() const = 0;
    virtual void SetAngularDamping(float damping) = 0;
    virtual float GetAngularDamping() const = 0;

    virtual void SetLinearVelocity(const Vector3f& velocity) = 0;
    virtual Vector3f GetLinearVelocity() const = 0;
    virtual void SetAngularVelocity(const Vector3f& velocity) = 0;
    virtual Vector3f GetAngularVelocity() const = 0;
    virtual Vector3f GetPointVelocity(const Vector3f& worldPoint) const = 0;

    // Forces in world or actor-local directions; a position is a world point.
    // Each call wakes the body; kinematic bodies ignore them.
    virtual void AddForce(const Vector3f& force, PhysicsForceMode mode) = 0;
    virtual void AddLocalForce(const Vector3f& force, PhysicsForceMode mode) = 0;
    virtual void AddTorque(const Vector3f& torque, PhysicsForceMode mode) = 0;
    virtual void AddLocalTorque(const Vector3f& torque, PhysicsForceMode mode) = 0;
    virtual void AddForceAtPosition(const Vector3f& force, const Vector3f& position, PhysicsForceMode mode) = 0;

    // Sleep velocities are plain speeds (not squared).
    virtual bool IsSleeping() const = 0;
    virtual void WakeUp(float wakeCounter) = 0;
    virtual void PutToSleep() = 0;
    virtual void SetSleepLinearVelocity(float velocity) = 0;
    virtual float GetSleepLinearVelocity() const = 0;
    virtual void SetSleepAngularVelocity(float velocity) = 0;
    virtual float GetSleepAngularVelocity() const = 0;

    virtual void RaiseBodyFlag(uint32_t flag) = 0;
    virtual void ClearBodyFlag(uint32_t flag) = 0;
    virtual bool ReadBodyFlag(uint32_t flag) const = 0;
    virtual void SetSolverIterationCount(int32_t count) = 0;
    virtual int32_t GetSolverIterationCount() const = 0;

    void* userData = nullptr;
};

// A simulated world. Created without a simulation thread: Simulate steps at
// once, FetchResults hands the step's reports to the callbacks.
class PhysicsScene {
public:
    virtual ~PhysicsScene() = default;

    virtual void SetGravity(const Vector3f& gravity) = 0;
    virtual Vector3f GetGravity() const = 0;
    // Whether shapes of groups a and b collide (the same for b and a).
    virtual void SetGroupCollisionFlag(int32_t a, int32_t b, bool collide) = 0;
    virtual bool GetGroupCollisionFlag(int32_t a, int32_t b) const = 0;
    // Which contact events are reported for actors of groups a and b.
    virtual void SetActorGroupPairFlags(int32_t a, int32_t b, uint32_t flags) = 0;
    virtual uint32_t GetActorGroupPairFlags(int32_t a, int32_t b) const = 0;
    // Kept for callers that set it; every Simulate advances exactly its time.
    virtual void SetTiming(float maxTimestep, int32_t maxIterations, int32_t method) = 0;

    // The callbacks are the caller's; null removes one.
    virtual void SetTriggerReport(PhysicsTriggerReport* report) = 0;
    virtual void SetContactReport(PhysicsContactReport* report) = 0;

    // Material 0 is the default material every shape uses.
    virtual void LoadMaterial(int32_t index, const PhysicsMaterialDesc& desc) = 0;
    virtual PhysicsMaterialDesc GetMaterial(int32_t index) const = 0;

    virtual PhysicsActor* CreateActor(const PhysicsActorDesc& desc) = 0;
    virtual void ReleaseActor(PhysicsActor& actor) = 0;
    virtual int32_t GetActorCount() const = 0;
    // Shapes of static actors.
    virtual int32_t GetStaticShapeCount() const = 0;

    // Closest shape hit within maxDistance whose group is in the mask.
    virtual bool RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                     uint32_t groupMask, PhysicsRaycastHit& outHit) const = 0;

    // Appends every shape whose group is in the mask and which the sphere
    // touches (exactly, not by bounds: within the skin width).
    virtual void OverlapSphere(const Vector3f& center, float radius, uint32_t groupMask,
                               std::vector<PhysicsShape*>& outShapes) const = 0;

    // First solid shape an upright capsule (radius, cylinder length between
    // the cap centres) meets on its way from one centre to another. Trigger
    // shapes, shapes of objects without contact response, shapes of the
    // ignored actor and groups outside the mask are passed through, and so
    // is a surface the capsule moves away from (it may start touching it).
    virtual bool SweepCapsule(float radius, float height, const Vector3f& from, const Vector3f& to,
                              uint32_t groupMask, const PhysicsActor* ignore, PhysicsSweepHit& outHit) const = 0;

    // Advances the world by exactly elapsedTime seconds. Zero moves nothing:
    // it only brings the collision bounds up to date with the actors' poses.
    virtual void Simulate(float elapsedTime) = 0;
    virtual void FlushStream() = 0;
    // Delivers the reports of the last Simulate; always complete at once.
    virtual bool FetchResults() = 0;
    virtual void FlushCaches() = 0;
};

// The process-wide physics engine.
class PhysicsSDK {
public:
    virtual ~PhysicsSDK() = default;
    virtual void SetParameter(int32_t parameter, float value) = 0;
    virtual float GetParameter(int32_t parameter) const = 0;
    virtual PhysicsScene* CreateScene() = 0;
    virtual void ReleaseScene(PhysicsScene& scene) = 0;
    virtual PhysicsErrorStream& GetErrorStream() const = 0;
};

// The SDK's own test of a shape description: sizes positive and finite (a
// capsule's height may be 0), the local pose finite, the group in 0..31.
bool IsValidPhysicsShapeDesc(const PhysicsShapeDesc& desc);

// The SDK over Bullet. The error stream must outlive it.
std::unique_ptr<PhysicsSDK> CreatePhysicsSDK(PhysicsErrorStream& errorStream);

// Seconds a body must stay below its sleep velocities before it sleeps.
inline constexpr float kPhysicsSleepDelay = 0.4f;

} // namespace Velto
