#pragma once
// The physics SDK over Bullet. Included only by the Bullet*.cpp files of this
// folder; the rest of the engine sees PhysicsSDK.h.
//
// How the SDK's model maps onto Bullet:
// - Every actor is one btRigidBody whose shape is a btCompoundShape holding
//   the actor's shapes (static actors have mass 0). The actor frame is the
//   transform's; Bullet's body frame is the centre of mass, so the body
//   transform is actorPose x centreOfMass and the children sit at
//   centreOfMass^-1 x shapeLocalPose.
// - Pair filtering is ours: the broadphase filter decides by actor kind and
//   layers, gCompoundCompoundChildShapePairCallback by the two shapes' layers.
// - Trigger shapes generate contacts like any shape; before the solver runs
//   the scene harvests those manifolds as trigger overlaps and empties them.
// - Damping, the maximum angular velocity and the solver iteration count are
//   applied in the pre-tick callback; Bullet's own damping stays 0.
// - The skin width (parameter 1) is the solver's linear slop: contacts rest
//   that far inside each other, where they count as touching.
// - Cooked meshes keep their points and triangles; a triangle mesh owns one
//   btBvhTriangleMeshShape that every shape built on it wraps in its own
//   btScaledBvhTriangleMeshShape (unit scale), so the tree is shared while
//   each child keeps its own user pointer. That tree only serves shapes the
//   solver does not move: a triangle mesh on a moving body is a
//   btGImpactMeshShape of its own (GImpact also collides it with other
//   meshes), swapped in and out when the body turns kinematic or back. A
//   convex mesh keeps its hull points and volume; each shape makes its own
//   btConvexHullShape.
// - Continuous collision: a continuous-collision skeleton stands for the
//   largest sphere about its centroid inside it (never larger than the
//   shape). Bullet's own swept-sphere motion clamping only serves convex
//   bodies, so the scene does it after each step: a shape that moved
//   further than its sphere's radius sweeps the sphere from its old to its
//   new place, and the body goes back to where the sphere first met a solid
//   shape it collides with, the epsilon (parameter 73) short of it.
// - A ray, sweep or contact on a triangle of a mesh child reports the
//   triangle (part 0 and the triangle's index) instead of the child: such a
//   hit belongs to the actor's triangle-mesh shape (ShapeAtHit). A ray's
//   barycentric coordinates follow from that triangle's cooked corners.
// - A revolute joint is a btHingeConstraint, or with a spring a
//   btGeneric6DofSpring2Constraint whose free axis is x (the middle Euler
//   axis y could not turn past 90 degrees). Frames are kept in the actors'
//   frames and handed to Bullet in the centre-of-mass frames, again whenever
//   an actor's centre of mass moves. Breaking is ours: after each step the
//   joint's feedback force and torque about the anchor are compared with
//   its limits. A limit's hardness sets how much of an overshoot the stop
//   takes back per step (its stop ERP) and its restitution the bounce; Bullet
//   has one of each for both ends, so each step takes those of the end the
//   hinge is nearer to. A free-spinning motor's row may only push towards
//   the target velocity. The improved spring solver (parameter 98) is
//   Bullet's limiting of a spring to what one step can integrate.
#include "Runtime/Dynamics/PhysicsSDK.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace Velto {

class BulletActor;
class BulletJoint;
class BulletPhysicsSDK;
class BulletScene;

// What the SDK makes for shapes to share (cooked meshes, skeletons): it goes
// once it was released and its last shape went.
class BulletShapeResource {
public:
    void AddUser() { ++m_Users; }
    void RemoveUser() { --m_Users; }
    int32_t GetUserCount() const { return m_Users; }
    bool IsReleased() const { return m_Released; }
    void MarkReleased() { m_Released = true; }

private:
    int32_t m_Users = 0;
    bool m_Released = false;
};

class BulletCookedMesh final : public PhysicsCookedMesh, public BulletShapeResource {
public:
    // Takes the points (3 floats each) and, for a triangle mesh, the triangles.
    BulletCookedMesh(bool convex, std::vector<float> points, std::vector<int32_t> triangles);
    ~BulletCookedMesh() override;

    bool IsConvex() const override { return m_Convex; }
    uint32_t GetVertexCount() const override { return static_cast<uint32_t>(m_Points.size() / 3); }
    uint32_t GetTriangleCount() const override { return static_cast<uint32_t>(m_Triangles.size() / 3); }
    int32_t GetReferenceCount() const override { return GetUserCount(); }

    // A new Bullet shape over this mesh for one SDK shape. A triangle mesh
    // on an actor the solver moves is a GImpact mesh, else it wraps the
    // shared tree.
    std::unique_ptr<btCollisionShape> MakeShape(bool moving) const;
    // The corners of a triangle of a triangle mesh; false past the last one.
    bool GetTriangle(uint32_t index, btVector3 (&outCorners)[3]) const;
    float GetVolume() const { return m_Volume; }

private:
    bool m_Convex;
    std::vector<float> m_Points;
    std::vector<int32_t> m_Triangles;
    std::unique_ptr<btTriangleIndexVertexArray> m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_Tree;
    float m_Volume = 0.0f;
};

// Bullet sweeps spheres, not meshes: a skeleton stands for the largest
// sphere about its centroid that stays inside it.
class BulletCcdSkeleton final : public PhysicsCcdSkeleton, public BulletShapeResource {
public:
    BulletCcdSkeleton(std::vector<Vector3f> points, std::vector<uint32_t> triangles, float insideRadius);

    uint32_t GetVertexCount() const override { return static_cast<uint32_t>(m_Points.size()); }
    uint32_t GetTriangleCount() const override { return static_cast<uint32_t>(m_Triangles.size() / 3); }
    Vector3f GetVertex(uint32_t index) const override;
    int32_t GetReferenceCount() const override { return GetUserCount(); }
    float GetInsideRadius() const { return m_InsideRadius; }

private:
    std::vector<Vector3f> m_Points;
    std::vector<uint32_t> m_Triangles;
    float m_InsideRadius;
};

class BulletShape final : public PhysicsShape {
public:
    BulletShape(BulletActor& actor, const PhysicsShapeDesc& desc, std::unique_ptr<btCollisionShape> shape);
    ~BulletShape() override;

    PhysicsActor& GetActor() const override;
    PhysicsShapeType GetType() const override { return m_Type; }
    void SetGroup(int32_t group) override;
    int32_t GetGroup() const override { return m_Group; }
    void SetFlag(uint32_t flag, bool value) override;
    bool GetFlag(uint32_t flag) const override { return (m_Flags & flag) == flag; }
    void SetLocalPose(const PhysicsPose& pose) override;
    PhysicsPose GetLocalPose() const override { return m_LocalPose; }
    PhysicsPose GetGlobalPose() const override;
    void GetWorldBounds(Vector3f& outMin, Vector3f& outMax) const override;
    void SetMaterial(int32_t index) override { m_Material = index; }
    int32_t GetMaterial() const override { return m_Material; }
    void SetDimensions(const Vector3f& halfExtents) override;
    void SetRadius(float radius) override;
    void SetHeight(float height) override;
    Vector3f GetDimensions() const override { return m_Desc.dimensions; }
    float GetRadius() const override { return m_Desc.radius; }
    float GetHeight() const override { return m_Desc.height; }
    PhysicsCookedMesh* GetMesh() const override { return m_Desc.mesh; }
    uint32_t GetMeshFlags() const override { return m_Desc.meshFlags; }
    PhysicsCcdSkeleton* GetCCDSkeleton() const override { return m_Desc.ccdSkeleton; }
    // The radius of the sphere swept for continuous collision: the
    // skeleton's, but never beyond the shape itself; 0 without a skeleton.
    float GetCcdRadius() const;

    bool IsTrigger() const { return (m_Flags & kPhysicsShapeTrigger) != 0; }
    btCollisionShape& GetBtShape() const { return *m_Shape; }
    std::unique_ptr<btCollisionShape> SwapBtShape(std::unique_ptr<btCollisionShape> next)
    {
        m_Shape.swap(next);
        return next;
    }
    BulletActor& GetOwner() const { return m_Actor; }
    // The scene's count of shapes made when this one was: the order in which
    // its trigger events are reported, the same in every run (addresses are not).
    uint64_t GetCreationOrder() const { return m_CreationOrder; }
    const PhysicsShapeDesc& GetDesc() const { return m_Desc; }
    // Volume used to share the actor's mass among its shapes.
    float GetVolume() const { return m_Volume; }

private:
    // Bullet shapes are immutable: a new size means a new child shape.
    void Resize(const PhysicsShapeDesc& desc, const char* what);

    BulletActor& m_Actor;
    uint64_t m_CreationOrder;
    std::unique_ptr<btCollisionShape> m_Shape;
    PhysicsShapeDesc m_Desc;   // type, sizes, mesh and skeleton
    PhysicsShapeType m_Type;
    PhysicsPose m_LocalPose;
    uint32_t m_Flags;
    int32_t m_Group;
    int32_t m_Material;
    float m_Volume;
};

class BulletActor final : public PhysicsActor {
public:
    BulletActor(BulletScene& scene, const PhysicsActorDesc& desc);
    ~BulletActor() override;

    void SetGlobalPose(const PhysicsPose& pose) override;
    void SetGlobalPosition(const Vector3f& position) override;
    void SetGlobalOrientation(const Quaternionf& rotation) override;
    PhysicsPose GetGlobalPose() const override;
    void MoveGlobalPose(const PhysicsPose& pose) override;
    void MoveGlobalPosition(const Vector3f& position) override;
    void MoveGlobalOrientation(const Quaternionf& rotation) override;

    PhysicsShape* CreateShape(const PhysicsShapeDesc& desc) override;
    void ReleaseShape(PhysicsShape& shape) override;
    int32_t GetShapeCount() const override { return static_cast<int32_t>(m_Shapes.size()); }
    PhysicsShape* GetShape(int32_t index) const override;

    bool IsDynamic() const override { return m_Dynamic; }
    void SetGroup(int32_t group) override;
    int32_t GetGroup() const override { return m_Group; }

    void SetMass(float mass) override;
    float GetMass() const override { return m_Dynamic ? m_Mass : 0.0f; }
    void SetMassSpaceInertia(const Vector3f& inertia) override;
    Vector3f GetMassSpaceInertia() const override { return m_Dynamic ? FromBtInertia() : Vector3f::zero; }
    void SetCenterOfMassLocalPosition(const Vector3f& position) override;
    Vector3f GetCenterOfMassLocalPosition() const override;
    Vector3f GetCenterOfMassGlobalPosition() const override;
    void UpdateMassFromShapes(float totalMass) override;

    void SetLinearDamping(float damping) override;
    float GetLinearDamping() const override { return m_LinearDamping; }
    void SetAngularDamping(float damping) override;
    float GetAngularDamping() const override { return m_AngularDamping; }

    void SetLinearVelocity(const Vector3f& velocity) override;
    Vector3f GetLinearVelocity() const override;
    void SetAngularVelocity(const Vector3f& velocity) override;
    Vector3f GetAngularVelocity() const override;
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const override;

    void AddForce(const Vector3f& force, PhysicsForceMode mode) override;
    void AddLocalForce(const Vector3f& force, PhysicsForceMode mode) override;
    void AddTorque(const Vector3f& torque, PhysicsForceMode mode) override;
    void AddLocalTorque(const Vector3f& torque, PhysicsForceMode mode) override;
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, PhysicsForceMode mode) override;

    bool IsSleeping() const override;
    void WakeUp(float wakeCounter) override;
    void PutToSleep() override;
    void SetSleepLinearVelocity(float velocity) override;
    float GetSleepLinearVelocity() const override { return m_SleepLinearVelocity; }
    void SetSleepAngularVelocity(float velocity) override;
    float GetSleepAngularVelocity() const override { return m_SleepAngularVelocity; }

    void RaiseBodyFlag(uint32_t flag) override { SetBodyFlags(m_BodyFlags | flag); }
    void ClearBodyFlag(uint32_t flag) override { SetBodyFlags(m_BodyFlags & ~flag); }
    bool ReadBodyFlag(uint32_t flag) const override { return (m_BodyFlags & flag) == flag; }
    void SetSolverIterationCount(int32_t count) override;
    int32_t GetSolverIterationCount() const override { return m_SolverIterationCount; }

    // ---- Used by the scene ----
    BulletScene& GetScene() const { return m_Scene; }
    // The scene's count of actors made when this one was: the order in which
    // its contact events are reported, the same in every run.
    uint64_t GetCreationOrder() const { return m_CreationOrder; }
    btRigidBody& GetBody() { return *m_Body; }
    const btRigidBody& GetBody() const { return *m_Body; }
    // Dynamic and not kinematic: the only actors the solver moves.
    bool IsMoving() const { return m_Dynamic && (m_BodyFlags & kPhysicsBodyKinematic) == 0; }
    bool IsStatic() const { return !m_Dynamic; }
    bool HasTriggerShape() const { return m_TriggerShapeCount > 0; }
    // Every shape a trigger (and at least one shape).
    bool HasOnlyTriggerShapes() const
    {
        return m_TriggerShapeCount > 0 && m_TriggerShapeCount == static_cast<int32_t>(m_Shapes.size());
    }
    bool HasCcdShape() const { return m_CcdShapeCount > 0; }
    // Where a shape's frame sits in Bullet's body (centre-of-mass) frame.
    btTransform ShapeInBody(const BulletShape& shape) const;
    // Bit n set when a shape is in group n.
    uint32_t GetGroupBits() const { return m_GroupBits; }
    BulletShape* ShapeAtChild(int childIndex) const;
    // The shape of a Bullet hit: part -1 names a child, a part of 0 or more
    // a triangle of the actor's triangle-mesh shape (the first, with several).
    BulletShape* ShapeAtHit(int part, int index) const;
    const btTransform& GetCenterOfMass() const { return m_CenterOfMass; }
    void AttachJoint(BulletJoint& joint) { m_Joints.push_back(&joint); }
    void DetachJoint(BulletJoint& joint) { std::erase(m_Joints, &joint); }
    // Puts a new Bullet shape in place of the shape's child and returns the old one.
    std::unique_ptr<btCollisionShape> ReplaceChildShape(BulletShape& shape, std::unique_ptr<btCollisionShape> next);
    // Damping and the angular velocity limit for one step of dt seconds.
    void ApplyStepDamping(float dt, float maxAngularVelocity);
    // The linear velocity the solver started from in the last step: a contact
    // found in that step reports it as the velocity at impact.
    void RememberVelocityBeforeSolver() { m_VelocityBeforeSolver = GetLinearVelocity(); }
    Vector3f GetVelocityBeforeSolver() const { return m_VelocityBeforeSolver; }
    void OnShapeChanged();
    // Puts the children where the shapes' local poses and the centre of mass say.
    void UpdateChildTransforms();
    void ApplyMaterial(const PhysicsMaterialDesc& material);

private:
    btTransform BodyTransformFor(const btTransform& actorPose) const { return actorPose * m_CenterOfMass; }
    btTransform ActorTransform() const { return m_Body->getWorldTransform() * m_CenterOfMass.inverse(); }
    Vector3f FromBtInertia() const;
    void SetCenterOfMass(const btTransform& centerOfMass);
    void ApplyMassProperties();
    void SetBodyFlags(uint32_t flags);
    // A triangle mesh takes the Bullet shape that suits whether the solver moves the actor.
    void RemakeTriangleMeshShapes();
    bool CanTakeForces() const;
    btVector3 WorldInertiaTimes(const btVector3& angular) const;
    bool CheckFinite(const Vector3f& v, const char* what) const;
    bool CheckFinite(const Quaternionf& q, const char* what) const;
    bool CheckNonNegative(float value, const char* what) const;

    BulletScene& m_Scene;
    uint64_t m_CreationOrder;
    std::unique_ptr<btCompoundShape> m_Compound;
    std::unique_ptr<btRigidBody> m_Body;
    std::vector<std::unique_ptr<BulletShape>> m_Shapes;
    std::vector<BulletJoint*> m_Joints;   // joints on this actor; unbound when it goes
    btTransform m_CenterOfMass = btTransform::getIdentity();   // relative to the actor frame
    btVector3 m_Inertia = btVector3(1, 1, 1);                   // mass space
    Vector3f m_VelocityBeforeSolver = Vector3f::zero;
    float m_Mass = 1.0f;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    float m_SleepLinearVelocity = 0.15f;
    float m_SleepAngularVelocity = 0.14f;
    uint32_t m_BodyFlags = 0;
    int32_t m_SolverIterationCount = 6;
    int32_t m_Group = 0;
    int32_t m_TriggerShapeCount = 0;
    int32_t m_CcdShapeCount = 0;
    uint32_t m_GroupBits = 0;
    bool m_Dynamic = false;
};

class BulletScene final : public PhysicsScene {
public:
    explicit BulletScene(BulletPhysicsSDK& sdk);
    ~BulletScene() override;

    // Numbers actors and shapes in the order they are made (from 1).
    uint64_t NextCreationOrder() { return ++m_CreationCount; }

    void SetGravity(const Vector3f& gravity) override;
    Vector3f GetGravity() const override;
    void SetGroupCollisionFlag(int32_t a, int32_t b, bool collide) override;
    bool GetGroupCollisionFlag(int32_t a, int32_t b) const override;
    void SetActorGroupPairFlags(int32_t a, int32_t b, uint32_t flags) override;
    uint32_t GetActorGroupPairFlags(int32_t a, int32_t b) const override;
    void SetTiming(float maxTimestep, int32_t maxIterations, int32_t method) override {}

    void SetTriggerReport(PhysicsTriggerReport* report) override { m_TriggerReport = report; }
    void SetContactReport(PhysicsContactReport* report) override { m_ContactReport = report; }
    void SetUserNotify(PhysicsUserNotify* notify) override { m_UserNotify = notify; }

    void LoadMaterial(int32_t index, const PhysicsMaterialDesc& desc) override;
    PhysicsMaterialDesc GetMaterial(int32_t index) const override;

    PhysicsActor* CreateActor(const PhysicsActorDesc& desc) override;
    void ReleaseActor(PhysicsActor& actor) override;
    int32_t GetActorCount() const override { return static_cast<int32_t>(m_Actors.size()); }
    int32_t GetStaticShapeCount() const override;

    PhysicsJoint* CreateJoint(const PhysicsRevoluteJointDesc& desc) override;
    void ReleaseJoint(PhysicsJoint& joint) override;
    int32_t GetJointCount() const override { return static_cast<int32_t>(m_Joints.size()); }

    bool RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                             uint32_t groupMask, PhysicsRaycastHit& outHit) const override;

    void OverlapSphere(const Vector3f& center, float radius, uint32_t groupMask,
                       std::vector<PhysicsShape*>& outShapes) const override;

    bool SweepCapsule(float radius, float height, const Vector3f& from, const Vector3f& to, uint32_t groupMask,
                      const PhysicsActor* ignore, PhysicsSweepHit& outHit) const override;

    void Simulate(float elapsedTime) override;
    void FlushStream() override {}
    bool FetchResults() override;
    void FlushCaches() override {}

    // ---- Used by actors, shapes and the Bullet callbacks ----
    BulletPhysicsSDK& GetSDK() const { return m_SDK; }
    btDiscreteDynamicsWorld& GetWorld() { return *m_World; }
    bool GroupsCollide(int32_t a, int32_t b) const { return ((m_CollisionMasks[a] >> b) & 1u) != 0; }
    bool ActorsMayPair(const BulletActor& a, const BulletActor& b) const;
    // A shape or actor is going away: drop it from the pair tracking.
    void ForgetShape(const BulletShape& shape);
    void ForgetActor(const BulletActor& actor);
    // The pair filter must run again for an actor whose kind or layers changed.
    void RefreshPairs(BulletActor& actor);
    // A static actor made since the last step was placed where the
    // broadphase does not see it yet (Bullet brings the bounds up to date
    // only when it steps): the next query does it first, so that a collider
    // is found as soon as it exists.
    void MarkBoundsStale(BulletActor& actor);
    void HarvestTriggerContacts();
    void BeforeStep(float dt);
    // Between the narrow phase and the solver.
    void BeforeSolver();
    // Whether the description's actors belong here and its frames are usable (reported when not).
    bool CheckJointDesc(const PhysicsRevoluteJointDesc& desc, const char* what) const;

private:
    // Pairs sort by their members' creation order, so that the events of a
    // step are reported in the same order in every run.
    struct ShapePair {
        BulletShape* trigger;
        BulletShape* other;
        bool operator==(const ShapePair&) const = default;
        bool operator<(const ShapePair& right) const
        {
            return std::pair(trigger->GetCreationOrder(), other->GetCreationOrder())
                < std::pair(right.trigger->GetCreationOrder(), right.other->GetCreationOrder());
        }
    };
    struct ActorPair {
        BulletActor* a;   // the one made first
        BulletActor* b;
        bool operator==(const ActorPair&) const = default;
        bool operator<(const ActorPair& right) const
        {
            return std::pair(a->GetCreationOrder(), b->GetCreationOrder())
                < std::pair(right.a->GetCreationOrder(), right.b->GetCreationOrder());
        }
    };
    struct ManifoldOfPair {
        ActorPair pair;
        const btPersistentManifold* manifold;
        bool operator<(const ManifoldOfPair& other) const { return pair < other.pair; }
    };
    struct TriggerEvent {
        BulletShape* trigger;
        BulletShape* other;
        uint32_t status;
    };
    struct ContactEvent {
        PhysicsContactPair pair;
        uint32_t events;
    };

    // Whether a point of the manifold lies within the skin width.
    bool IsTouching(const btPersistentManifold& manifold) const;
    // Continuous collision (parameter 8): the poses of the bodies to watch
    // before a step, then each one stopped where it first meets something.
    void RememberCcdStarts();
    void StopFastBodies();
    void TrackTriggers();
    void TrackContacts(float dt);
    void FillContactPair(const ActorPair& pair, const ManifoldOfPair* begin, const ManifoldOfPair* end, float dt,
                         PhysicsContactPair& outPair) const;
    void CheckJointBreaks();
    bool OwnsActor(const PhysicsActor* actor) const;
    // Gives the broadphase the bounds of the actors placed since the last step.
    void RefreshStaleBounds() const;

    BulletPhysicsSDK& m_SDK;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_Broadphase;
    std::unique_ptr<btOverlapFilterCallback> m_Filter;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    std::vector<std::unique_ptr<BulletActor>> m_Actors;
    std::array<uint32_t, kPhysicsGroupCount> m_CollisionMasks;   // bit b of word a: groups a and b collide
    std::array<std::array<uint32_t, kPhysicsActorGroupCount>, kPhysicsActorGroupCount> m_PairFlags {};
    std::vector<PhysicsMaterialDesc> m_Materials;
    bool m_PairsOutOfDate = false;   // the group matrix changed since the last step
    // Static actors made since the last step and placed since then or since
    // the last query; each step brings every bound up to date, a query only these.
    mutable std::vector<BulletActor*> m_StaleBounds;
    uint64_t m_CreationCountAtLastStep = 0;   // actors and shapes made before the last step
    PhysicsTriggerReport* m_TriggerReport = nullptr;
    PhysicsContactReport* m_ContactReport = nullptr;
    PhysicsUserNotify* m_UserNotify = nullptr;
    std::vector<std::unique_ptr<BulletJoint>> m_Joints;
    struct JointBreak {
        BulletJoint* joint;   // null once released
        float force;
    };
    std::vector<JointBreak> m_PendingBreaks;

    // Pair tracking, sorted; the current sets are rebuilt each step.
    std::vector<ShapePair> m_TriggerPairs;
    std::vector<ShapePair> m_CurrentTriggerPairs;
    std::vector<ActorPair> m_ContactPairs;
    struct CcdStart {
        BulletActor* actor;
        btTransform pose;   // Bullet's body frame
    };
    std::vector<CcdStart> m_CcdStarts;
    std::vector<ManifoldOfPair> m_CurrentContacts;
    std::vector<TriggerEvent> m_PendingTriggers;
    std::vector<ContactEvent> m_PendingContacts;
    uint64_t m_CreationCount = 0;
};

class BulletPhysicsSDK final : public PhysicsSDK {
public:
    explicit BulletPhysicsSDK(PhysicsErrorStream& errorStream);
    ~BulletPhysicsSDK() override;

    void SetParameter(int32_t parameter, float value) override;
    float GetParameter(int32_t parameter) const override;
    PhysicsScene* CreateScene() override;
    void ReleaseScene(PhysicsScene& scene) override;
    PhysicsErrorStream& GetErrorStream() const override { return m_ErrorStream; }
    // Parameter 1; a negative skin counts as none.
    float GetSkinWidth() const { return std::max(0.0f, GetParameter(kPhysicsSkinWidth)); }

    bool CookTriangleMesh(const PhysicsMeshDesc& desc, PhysicsStream& stream) override;
    bool CookConvexMesh(const PhysicsMeshDesc& desc, PhysicsStream& stream) override;
    PhysicsCookedMesh* CreateTriangleMesh(PhysicsStream& stream) override;
    PhysicsCookedMesh* CreateConvexMesh(PhysicsStream& stream) override;
    void ReleaseTriangleMesh(PhysicsCookedMesh& mesh) override { ReleaseMesh(mesh, false); }
    void ReleaseConvexMesh(PhysicsCookedMesh& mesh) override { ReleaseMesh(mesh, true); }
    int32_t GetCookedMeshCount() const override;
    // A released mesh's last shape went: the mesh goes too.
    void DeleteMeshIfUnused(BulletCookedMesh& mesh);

    PhysicsCcdSkeleton* CreateCCDSkeleton(const PhysicsMeshDesc& desc) override;
    void ReleaseCCDSkeleton(PhysicsCcdSkeleton& skeleton) override;
    int32_t GetCCDSkeletonCount() const override;
    void DeleteSkeletonIfUnused(BulletCcdSkeleton& skeleton);

private:
    PhysicsCookedMesh* CreateMesh(PhysicsStream& stream, bool convex);
    void ReleaseMesh(PhysicsCookedMesh& mesh, bool convex);

    struct Parameter {
        int32_t number;
        float value;
    };
    Parameter* FindParameter(int32_t parameter);

    PhysicsErrorStream& m_ErrorStream;
    std::vector<Parameter> m_Parameters;
    // Before the scenes: their shapes let go of the meshes and skeletons first.
    std::vector<std::unique_ptr<BulletCookedMesh>> m_Meshes;
    std::vector<std::unique_ptr<BulletCcdSkeleton>> m_Skeletons;
    std::vector<std::unique_ptr<BulletScene>> m_Scenes;
};

class BulletJoint final : public PhysicsJoint {
public:
    BulletJoint(BulletScene& scene, const PhysicsRevoluteJointDesc& desc);
    ~BulletJoint() override;

    PhysicsJointState GetState() const override { return m_State; }
    void SaveToDesc(PhysicsRevoluteJointDesc& outDesc) const override { outDesc = m_Desc; }
    bool LoadFromDesc(const PhysicsRevoluteJointDesc& desc) override;
    PhysicsRevoluteSolverValues GetSolverValues() const override;
    float GetAngle() const override;

    // ---- Used by the scene and the actors ----
    // An actor of the joint goes away: the joint stops acting for good.
    void Unbind();
    // Hands the frames to Bullet again (an actor's centre of mass moved).
    void UpdateFrames();
    // The motor's impulse limit for a step of dt seconds, and the limit
    // settings of the end the hinge is nearer to.
    void BeforeStep(float dt);
    // The force and torque of the last step when one passes its limit.
    bool IsOverLimits(float& outForce) const;
    void Break();

private:
    void Build();
    void DestroyConstraint();
    // What Bullet takes for one step only: the bounce and the correction of
    // the nearer limit, and whether the spring is kept within the step.
    void ApplyStepSettings();
    const PhysicsJointLimit& NearerLimit() const;
    btRigidBody& BodyOf(int side) const;
    btTransform FrameInBody(int side, bool axisIsX) const;

    BulletScene& m_Scene;
    PhysicsRevoluteJointDesc m_Desc;
    std::unique_ptr<btTypedConstraint> m_Constraint;
    btJointFeedback m_Feedback;
    PhysicsJointState m_State = kPhysicsJointSimulating;
    float m_LastStep = 0.0f;
};

// Reports an SDK error through the stream with a formatted message.
void ReportPhysicsError(PhysicsErrorStream& stream, int32_t code, const char* file, int32_t line, const char* format,
                        ...) __attribute__((format(printf, 5, 6)));
#define VELTO_PHYSICS_ERROR(stream, code, ...) ::Velto::ReportPhysicsError((stream), (code), __FILE__, __LINE__, __VA_ARGS__)

// Whether every component is a finite number.
bool IsFiniteVector(const Vector3f& v);
bool IsFiniteQuaternion(const Quaternionf& q);

} // namespace Velto
