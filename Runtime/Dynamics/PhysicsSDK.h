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
class PhysicsCcdSkeleton;
class PhysicsCookedMesh;
class PhysicsJoint;
class PhysicsShape;

// ---- Numbers shared with the serialized data and the managed API ----

// SDK parameters by number.
enum PhysicsParameter : int32_t {
    kPhysicsSkinWidth = 1,         // how far resting shapes sink into each other before the solver pushes back
    kPhysicsDefaultSleepLinearVelocitySquared = 2,
    kPhysicsDefaultSleepAngularVelocitySquared = 3,
    kPhysicsBounceThreshold = 4,   // stored negated: -2 means bounces below 2 m/s are dropped
    kPhysicsMaxAngularVelocity = 7,
    kPhysicsContinuousCollision = 8,          // non-zero: shapes with a skeleton stop at what they would pass in one step
    kPhysicsContinuousCollisionEpsilon = 73,  // how far short of the surface such a shape is stopped
    kPhysicsImprovedSpringSolver = 98,        // non-zero: springs are kept within what one step can integrate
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
    kPhysicsShapeDynamicContinuousCollision = 0x2000,   // the skeleton stops at moving bodies too, not only at still ones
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
    // Each actor's linear velocity before the step's solver acted on the
    // contact (zero for a static actor): the velocities at impact.
    Vector3f velocitiesBeforeSolver[2] = {Vector3f::zero, Vector3f::zero};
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

// A joint's force or torque passed its limit in the step just simulated: the
// joint no longer acts. Answering true lets the SDK release it (the caller
// must forget its handle); false keeps it, broken, until released.
class PhysicsUserNotify {
public:
    virtual ~PhysicsUserNotify() = default;
    virtual bool OnJointBreak(float breakingForce, PhysicsJoint& joint) = 0;
};

// ---- Streams ----

// A byte stream in the machine's byte order: cooking stores meshes into one,
// mesh creation reads them back. Typed reads give 0 when the bytes are not
// there; ReadBuffer and StoreBuffer say whether anything moved.
class PhysicsStream {
public:
    virtual ~PhysicsStream() = default;
    virtual uint8_t ReadByte() = 0;
    virtual uint16_t ReadWord() = 0;
    virtual uint32_t ReadDword() = 0;
    virtual float ReadFloat() = 0;
    virtual double ReadDouble() = 0;
    virtual bool ReadBuffer(void* destination, uint64_t size) = 0;
    virtual PhysicsStream& StoreByte(uint8_t value) = 0;
    virtual PhysicsStream& StoreWord(uint16_t value) = 0;
    virtual PhysicsStream& StoreDword(uint32_t value) = 0;
    virtual PhysicsStream& StoreFloat(float value) = 0;
    virtual PhysicsStream& StoreDouble(double value) = 0;
    virtual bool StoreBuffer(const void* source, uint64_t size) = 0;
};

// ---- Descriptions ----

// Shapes over cooked meshes: a triangle mesh or a convex hull. A triangle
// mesh on a dynamic actor collides by its triangles (also with other
// triangle meshes) and takes a share of the actor's mass by the volume it
// encloses (its bounds' volume when it encloses none).
enum class PhysicsShapeType : int32_t { Box, Sphere, Capsule, TriangleMesh, Convex };

// Mesh cooking flags.
enum PhysicsMeshFlag : uint32_t {
    kPhysicsMeshFlipNormals = 1,
    kPhysicsMeshComputeConvex = 4,
};

// A triangle soup to cook: points and 32-bit triangles, both packed.
struct PhysicsMeshDesc {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    const float* points = nullptr;        // 3 per vertex
    const uint32_t* triangles = nullptr;  // 3 per triangle
    uint32_t flags = 0;                   // PhysicsMeshFlag bits
};

// One shape of an actor. Capsules stand along the local y axis; height is the
// distance between the two sphere centres.
struct PhysicsShapeDesc {
    PhysicsShapeType type = PhysicsShapeType::Box;
    Vector3f dimensions = Vector3f(0.5f, 0.5f, 0.5f);   // box half extents
    float radius = 0.5f;                                 // sphere, capsule
    float height = 1.0f;                                 // capsule
    PhysicsCookedMesh* mesh = nullptr;                   // triangle mesh, convex
    uint32_t meshFlags = 0;                              // 1: smooth sphere collisions
    PhysicsCcdSkeleton* ccdSkeleton = nullptr;           // continuous collision of a dynamic actor's shape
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
    uint32_t faceIndex = 0;   // the triangle hit on a triangle mesh, else 0
    // Where on that triangle (corners a, b, c): point = (1 - u - v) a + u b + v c; 0 off meshes.
    float u = 0.0f;
    float v = 0.0f;
};

// Revolute joint flags.
enum PhysicsRevoluteFlag : uint32_t {
    kPhysicsRevoluteLimitEnabled = 1,
    kPhysicsRevoluteMotorEnabled = 2,
    kPhysicsRevoluteSpringEnabled = 4,
};

// Joint states.
enum PhysicsJointState : int32_t {
    kPhysicsJointUnbound = 0,      // an actor went away: the joint does nothing
    kPhysicsJointSimulating = 1,
    kPhysicsJointBroken = 2,
};

struct PhysicsJointLimit {
    float value = 0.0f;         // radians
    float restitution = 0.0f;   // 0 stops at the limit, 1 bounces back as fast as it came
    // 0..1: how firmly the stop holds. A hinge passes a stop within the step
    // that reaches it; the harder the stop, the more of that overshoot one
    // step takes back (and the more of the speed that takes is left over).
    // With a spring the hinge is slowed down before a soft stop instead,
    // losing its bounce; a hard one meets it at full speed.
    float hardness = 1.0f;
};

// A hinge between actors[0] and actors[1] (null: the fixed world). Frames are
// given per actor in its actor frame (the world for a null actor): the
// anchor, the hinge axis and a normal orthogonal to it.
struct PhysicsRevoluteJointDesc {
    PhysicsActor* actors[2] = {nullptr, nullptr};
    Vector3f localAnchor[2] = {Vector3f::zero, Vector3f::zero};
    Vector3f localAxis[2] = {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    Vector3f localNormal[2] = {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)};
    float maxForce = 3.4028235e38f;    // breaks above; the largest float never breaks
    float maxTorque = 3.4028235e38f;
    PhysicsJointLimit limitLow;
    PhysicsJointLimit limitHigh;
    float motorVelocity = 3.4028235e38f;   // radians per second
    float motorMaxForce = 0.0f;
    bool motorFreeSpin = false;            // the motor never brakes a hinge turning faster than it
    // Kept within what one step can integrate while the improved spring
    // solver (parameter 98) is on; as given while it is off.
    float spring = 0.0f;
    float damper = 0.0f;
    float springTarget = 0.0f;        // radians
    uint32_t flags = 0;               // PhysicsRevoluteFlag bits
    void* userData = nullptr;
};

// What the solver was last given for a revolute joint, read back from the
// physics engine's own objects.
struct PhysicsRevoluteSolverValues {
    bool springConstraint = false;     // a 6-DOF spring constraint instead of a hinge
    bool limited = false;
    float lowLimit = 0.0f;             // radians
    float highLimit = 0.0f;
    float limitBounce = 0.0f;          // the nearer end's restitution
    float limitErp = 0.0f;             // the share of an overshoot taken back per step, from the nearer end's hardness
    bool motorEnabled = false;
    float motorVelocity = 0.0f;        // radians per second
    float motorMaxImpulse = 0.0f;      // hinge: the motor force times the last step
    bool motorFreeSpin = false;
    bool springEnabled = false;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float equilibrium = 0.0f;
    bool springLimited = false;        // stiffness and damping kept within the step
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
    // The cooked mesh of a triangle-mesh or convex shape, else null.
    virtual PhysicsCookedMesh* GetMesh() const = 0;
    virtual uint32_t GetMeshFlags() const = 0;
    virtual PhysicsCcdSkeleton* GetCCDSkeleton() const = 0;

    void* userData = nullptr;
};

// A cooked mesh, made by the SDK from a cooking and shared by the shapes
// built on it. Released through the SDK; a mesh still used by shapes goes
// when its last shape does.
class PhysicsCookedMesh {
public:
    virtual ~PhysicsCookedMesh() = default;
    virtual bool IsConvex() const = 0;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetTriangleCount() const = 0;   // 0 for a convex hull
    // Shapes built on it.
    virtual int32_t GetReferenceCount() const = 0;
};

// A coarse closed mesh inside a shape, in the shape's frame, that stands
// for the shape in continuous collision detection: while parameter 8 is on,
// a dynamic actor that would move one of its shapes with a skeleton through
// a surface within one step is stopped where the skeleton meets it, the
// epsilon (parameter 73) short of it; its velocity is kept, and the ordinary
// contact of the next step takes over. It meets static and kinematic actors,
// and moving ones too when the shape has kPhysicsShapeDynamicContinuousCollision.
// Released through the SDK; a skeleton still used by shapes goes when its last shape does.
class PhysicsCcdSkeleton {
public:
    virtual ~PhysicsCcdSkeleton() = default;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetTriangleCount() const = 0;
    virtual Vector3f GetVertex(uint32_t index) const = 0;
    // Shapes built with it.
    virtual int32_t GetReferenceCount() const = 0;
};

// A live joint of a scene.
class PhysicsJoint {
public:
    virtual ~PhysicsJoint() = default;
    virtual PhysicsJointState GetState() const = 0;
    virtual void SaveToDesc(PhysicsRevoluteJointDesc& outDesc) const = 0;
    // A description the SDK refuses is reported and the joint kept as it was.
    virtual bool LoadFromDesc(const PhysicsRevoluteJointDesc& desc) = 0;
    virtual PhysicsRevoluteSolverValues GetSolverValues() const = 0;
    // The hinge angle in radians (0 while not simulating).
    virtual float GetAngle() const = 0;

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
    virtual void SetUserNotify(PhysicsUserNotify* notify) = 0;

    // Material 0 is the default material every shape uses.
    virtual void LoadMaterial(int32_t index, const PhysicsMaterialDesc& desc) = 0;
    virtual PhysicsMaterialDesc GetMaterial(int32_t index) const = 0;

    virtual PhysicsActor* CreateActor(const PhysicsActorDesc& desc) = 0;
    virtual void ReleaseActor(PhysicsActor& actor) = 0;
    virtual int32_t GetActorCount() const = 0;
    // Shapes of static actors.
    virtual int32_t GetStaticShapeCount() const = 0;

    // Null (reported) when the description is not valid: actor 0 missing or
    // not dynamic, an actor of another scene, frames not finite, a zero axis.
    virtual PhysicsJoint* CreateJoint(const PhysicsRevoluteJointDesc& desc) = 0;
    virtual void ReleaseJoint(PhysicsJoint& joint) = 0;
    virtual int32_t GetJointCount() const = 0;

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

    // ---- Cooking and cooked meshes ----
    // Writes the cooked mesh to the stream; false (nothing usable written)
    // when the description holds no triangle or bad indices or points.
    virtual bool CookTriangleMesh(const PhysicsMeshDesc& desc, PhysicsStream& stream) = 0;
    virtual bool CookConvexMesh(const PhysicsMeshDesc& desc, PhysicsStream& stream) = 0;
    // A mesh from a cooked stream, or null (reported) when it does not hold one.
    virtual PhysicsCookedMesh* CreateTriangleMesh(PhysicsStream& stream) = 0;
    virtual PhysicsCookedMesh* CreateConvexMesh(PhysicsStream& stream) = 0;
    virtual void ReleaseTriangleMesh(PhysicsCookedMesh& mesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsCookedMesh& mesh) = 0;
    // Meshes made and not yet released.
    virtual int32_t GetCookedMeshCount() const = 0;

    // ---- Continuous-collision skeletons ----
    // Null (reported) when the description holds no triangle, bad indices or
    // points, or a mesh with no room inside.
    virtual PhysicsCcdSkeleton* CreateCCDSkeleton(const PhysicsMeshDesc& desc) = 0;
    virtual void ReleaseCCDSkeleton(PhysicsCcdSkeleton& skeleton) = 0;
    // Skeletons made and not yet released.
    virtual int32_t GetCCDSkeletonCount() const = 0;
};

// The SDK's own test of a shape description: sizes positive and finite (a
// capsule's height may be 0), the local pose finite, the group in 0..31.
bool IsValidPhysicsShapeDesc(const PhysicsShapeDesc& desc);

// The SDK over Bullet. The error stream must outlive it.
std::unique_ptr<PhysicsSDK> CreatePhysicsSDK(PhysicsErrorStream& errorStream);

// Seconds a body must stay below its sleep velocities before it sleeps.
inline constexpr float kPhysicsSleepDelay = 0.4f;

} // namespace Velto
