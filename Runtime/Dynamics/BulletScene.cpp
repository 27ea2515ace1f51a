/*
 * Wraps a Bullet discrete dynamics world as a physics scene that owns its actors and joints,
 * decides which actor pairs the broadphase may pair, answers ray, sphere and capsule queries, and
 * turns each step's manifolds into trigger and contact events. Simulate validates the time,
 * re-pairs actors after group flag changes, remembers CCD start poses and runs one Bullet step.
 * During that step the pre-tick callback applies damping and picks the solver iteration count, and
 * the island hook pulls trigger overlaps out of the manifolds before the solver sees them. After
 * the step, fast bodies are clamped and trigger, contact and joint-break events are queued until
 * FetchResults delivers them. Releasing a shape or actor nulls its queued events so delivery skips
 * them, and queries first push the bounds of newly placed actors into the broadphase.
 */
#include "Runtime/Dynamics/BulletWorld.h"

#include "Runtime/Dynamics/BulletConvert.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

namespace Velto {

namespace {

// Null for a collision object that carries no actor in its user pointer, such as the stack object
// OverlapSphere tests with; every caller checks for that.
BulletActor* ActorOf(const btCollisionObject* object)
{
    return static_cast<BulletActor*>(object->getUserPointer());
}

// Replaces Bullet's group/mask test, which never pairs statics or
// no-response objects with kinematic bodies.
class PairFilter final : public btOverlapFilterCallback {
public:
    // The filter keeps a reference to its scene, which owns it through m_Filter and so outlives
    // it.
    explicit PairFilter(const BulletScene& scene)
        : m_Scene(scene)
    {
    }

    // Used in place of Bullet's group and mask test, so the proxies' filter group and mask values
    // play no part in pairing.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        // Proxies here always belong to btCollisionObjects, so the client object can be cast back
        // and its actor read.
        const BulletActor* const a = ActorOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
        const BulletActor* const b = ActorOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        // An object without an actor never gets a pair.
        if (a == nullptr || b == nullptr)
            return false;
        return m_Scene.ActorsMayPair(*a, *b);
    }

private:
    // Read only, for the collision masks and actor state ActorsMayPair tests.
    const BulletScene& m_Scene;
};

// Takes the trigger overlaps out of the contacts between narrow phase and
// solver, and keeps the velocities the solver starts from.
class SceneWorld final : public btDiscreteDynamicsWorld {
public:
    // Passes the world parts straight to Bullet; the scene reference is only used by the island
    // hook below.
    SceneWorld(BulletScene& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
               btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration)
        , m_Scene(scene)
    {
    }

protected:
    // In a Bullet step this runs after the narrow phase has filled the manifolds and before
    // constraints are solved, so BeforeSolver sees this step's contacts and can clear trigger
    // manifolds before any impulse is computed.
    void calculateSimulationIslands() override
    {
        m_Scene.BeforeSolver();
        // Islands are built only after the trigger manifolds are cleared, so a trigger overlap
        // never joins two bodies into one island.
        btDiscreteDynamicsWorld::calculateSimulationIslands();
    }

private:
    // Not owned; the scene owns this world through m_World.
    BulletScene& m_Scene;
};

// Bullet's default configuration fills pools of 4,096 contact manifolds and
// 4,096 collision algorithms up front, megabytes written before the first
// step and paid by every scene, the never-simulated inactive one too. A scene
// starts with room for this many of each instead; past it the dispatcher
// takes further manifolds and algorithms from the heap and frees them there,
// so a scene holds any number of contacts and only their memory differs.
constexpr int kInitialCollisionPoolSize = 256;

// Only the two pool sizes differ from Bullet's defaults.
std::unique_ptr<btDefaultCollisionConfiguration> MakeCollisionConfiguration()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kInitialCollisionPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kInitialCollisionPoolSize;
    return std::make_unique<btDefaultCollisionConfiguration>(info);
}

// Registered as the pre-tick callback with the scene as world user info, so it runs before each
// internal step integrates and forwards the step length.
void BeforeTick(btDynamicsWorld* world, btScalar timeStep)
{
    static_cast<BulletScene*>(world->getWorldUserInfo())->BeforeStep(timeStep);
}

// Collision groups index bits of the 32-bit masks in m_CollisionMasks.
bool IsValidGroup(int32_t group)
{
    return group >= 0 && group < kPhysicsGroupCount;
}

// Actor groups index the rows and columns of m_PairFlags.
bool IsValidActorGroup(int32_t group)
{
    return group >= 0 && group < kPhysicsActorGroupCount;
}

// Closest hit on a shape whose group is in the mask and that takes ray casts.
class ClosestShapeRay final : public btCollisionWorld::RayResultCallback {
public:
    // Bit n of groupMask admits shapes of collision group n.
    explicit ClosestShapeRay(uint32_t groupMask)
        : m_GroupMask(groupMask)
    {
    }

    // Accepts every proxy: one actor holds shapes of different groups and flags, so filtering is
    // done per shape in addSingleResult instead of per object.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return true; }

    // Bullet calls this for each hit closer than m_closestHitFraction. A rejected hit returns that
    // fraction unchanged, so the earlier accepted hit keeps limiting the ray.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const BulletActor* const actor = ActorOf(result.m_collisionObject);
        const btCollisionWorld::LocalShapeInfo* const info = result.m_localShapeInfo;
        // Without shape info the part and triangle index are -1, which ShapeAtHit gets as they
        // are.
        const int part = info != nullptr ? info->m_shapePart : -1;
        const int index = info != nullptr ? info->m_triangleIndex : -1;
        BulletShape* const shape = actor != nullptr ? actor->ShapeAtHit(part, index) : nullptr;
        if (shape == nullptr || shape->GetFlag(kPhysicsShapeDisableRaycasting) ||
            ((m_GroupMask >> shape->GetGroup()) & 1u) == 0)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        m_Shape = shape;
        // A face index exists only when Bullet named both a part and a triangle; any other hit
        // reports face 0.
        m_FaceIndex = part >= 0 && index >= 0 ? static_cast<uint32_t>(index) : 0;
        // Bullet may give the normal in the hit object's local frame; rotating it by the object's
        // basis brings it to world space.
        m_Normal = normalInWorldSpace ? result.m_hitNormalLocal
                                      : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        return result.m_hitFraction;
    }

    // Null until a hit passes every test; RaycastClosestShape reads this to decide whether
    // anything was hit.
    BulletShape* m_Shape = nullptr;
    btVector3 m_Normal;
    uint32_t m_FaceIndex = 0;

private:
    // Checked against the shape's own group, not the actor's group bits.
    uint32_t m_GroupMask;
};

// The barycentric coordinates (u, v) of a point in the plane of a triangle:
// point = (1 - u - v) a + u b + v c. (0, 0) for a triangle without area.
void Barycentric(const btVector3& point, const btVector3 (&corners)[3], float& outU, float& outV)
{
    // Solves the 2x2 normal equations by Cramer's rule. For corners (0,0,0), (1,0,0), (0,1,0) and
    // point (0.25,0.5,0): abab=1, abac=0, acac=1, denominator=1, apab=0.25, apac=0.5, so u=0.25
    // and v=0.5.
    const btVector3 ab = corners[1] - corners[0];
    const btVector3 ac = corners[2] - corners[0];
    const btVector3 ap = point - corners[0];
    const btScalar abab = ab.dot(ab);
    const btScalar abac = ab.dot(ac);
    const btScalar acac = ac.dot(ac);
    // Equals |ab|^2 |ac|^2 sin^2 of the corner angle, so it is zero when the corners are collinear
    // or coincide.
    const btScalar denominator = abab * acac - abac * abac;
    // The test is relative to the squared edge lengths so it holds at any scale; written as a
    // negated comparison it also takes a NaN denominator into the degenerate branch.
    if (!(std::abs(denominator) > SIMD_EPSILON * abab * acac)) {
        outU = outV = 0.0f;
        return;
    }
    // The point is projected onto the plane implicitly: only its dot products with the two edges
    // are used.
    const btScalar apab = ap.dot(ab);
    const btScalar apac = ap.dot(ac);
    outU = static_cast<float>((acac * apab - abac * apac) / denominator);
    outV = static_cast<float>((abab * apac - abac * apab) / denominator);
}

// Where on its triangle a ray hit a triangle-mesh shape.
void FillBarycentric(const BulletShape& shape, PhysicsRaycastHit& hit)
{
    // Returns without touching u and v unless the shape is a triangle mesh whose cooked mesh can
    // supply the corners of the hit face.
    btVector3 corners[3];
    const auto* const mesh = static_cast<const BulletCookedMesh*>(shape.GetMesh());
    if (shape.GetType() != PhysicsShapeType::TriangleMesh || mesh == nullptr ||
        !mesh->GetTriangle(hit.faceIndex, corners))
        return;
    // The hit point is taken into the shape's frame with the inverse of its global pose before it
    // is compared with the corners the mesh gives.
    const btVector3 local = ToBt(shape.GetGlobalPose()).invXform(ToBt(hit.point));
    Barycentric(local, corners, hit.u, hit.v);
}

} // namespace

// ---- Scene ----

BulletScene::BulletScene(BulletPhysicsSDK& sdk)
    : m_SDK(sdk)
    , m_Configuration(MakeCollisionConfiguration())
    , m_Dispatcher(std::make_unique<btCollisionDispatcher>(m_Configuration.get()))
    , m_Broadphase(std::make_unique<btDbvtBroadphase>())
    , m_Filter(std::make_unique<PairFilter>(*this))
    , m_Solver(std::make_unique<btSequentialImpulseConstraintSolver>())
    , m_Materials(1)
{
    // Built in the body because it needs the dispatcher, broadphase, solver and configuration
    // already made; the member initializers build the configuration before the dispatcher that
    // reads it.
    m_World = std::make_unique<SceneWorld>(*this, m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                           m_Configuration.get());
    // Installing the filter on the pair cache replaces Bullet's group and mask test for every pair
    // the broadphase finds.
    m_Broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_Filter.get());
    // Registers the GImpact collision algorithm with the dispatcher so GImpact mesh shapes get an
    // algorithm when they meet other shapes.
    btGImpactCollisionAlgorithm::registerAlgorithm(m_Dispatcher.get());
    // The final true makes this a pre-tick callback, so BeforeStep runs before each step's
    // integration rather than after it.
    m_World->setInternalTickCallback(&BeforeTick, this, true);
    // A new scene has no gravity until SetGravity is called.
    m_World->setGravity(btVector3(0, 0, 0));
    // Every group starts colliding with every group.
    m_CollisionMasks.fill(0xFFFFFFFFu);
}

// Actors are popped from the back, so they are destroyed newest first, and only after every joint
// is gone.
BulletScene::~BulletScene()
{
    // Joints and actors leave the world before the world goes.
    m_Joints.clear();
    while (!m_Actors.empty())
        m_Actors.pop_back();
    m_World.reset();
}

void BulletScene::SetGravity(const Vector3f& gravity)
{
    // A non-finite vector is refused and the old gravity stays in effect.
    if (!IsFiniteVector(gravity)) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "setGravity: gravity must be finite; kept the previous gravity");
        return;
    }
    // Bullet only updates awake bodies; sleeping ones must fall too when woken.
    m_World->setGravity(ToBt(gravity));
    // Only moving actors get the new gravity; actors flagged to ignore gravity keep whatever
    // gravity their body already has.
    for (const std::unique_ptr<BulletActor>& actor : m_Actors) {
        if (actor->IsMoving() && !actor->ReadBodyFlag(kPhysicsBodyDisableGravity))
            actor->GetBody().setGravity(ToBt(gravity));
    }
}

Vector3f BulletScene::GetGravity() const
{
    return FromBt(m_World->getGravity());
}

// The flag is symmetric: setting (a, b) also sets (b, a).
void BulletScene::SetGroupCollisionFlag(int32_t a, int32_t b, bool collide)
{
    if (!IsValidGroup(a) || !IsValidGroup(b)) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "setGroupCollisionFlag: groups %d and %d are not in 0..31", a, b);
        return;
    }
    // An unchanged flag returns early, so it does not force a pair refresh on the next step.
    if (GroupsCollide(a, b) == collide)
        return;
    if (collide) {
        // For example, SetGroupCollisionFlag(2, 5, true) sets bit 5 of mask 2 and bit 2 of mask 5.
        m_CollisionMasks[a] |= 1u << b;
        m_CollisionMasks[b] |= 1u << a;
    } else {
        m_CollisionMasks[a] &= ~(1u << b);
        m_CollisionMasks[b] &= ~(1u << a);
    }
    // Pairs that now collide must be found again by the broadphase, once
    // before the next step however many flags change.
    m_PairsOutOfDate = true;
}

bool BulletScene::GetGroupCollisionFlag(int32_t a, int32_t b) const
{
    // Out-of-range groups read as not colliding instead of reporting an error.
    return IsValidGroup(a) && IsValidGroup(b) && GroupsCollide(a, b);
}

void BulletScene::SetActorGroupPairFlags(int32_t a, int32_t b, uint32_t flags)
{
    if (!IsValidActorGroup(a) || !IsValidActorGroup(b)) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "setActorGroupPairFlags: actor groups %d and %d are not in 0..2", a, b);
        return;
    }
    // Unlike the collision flags these are not mirrored: (a, b) and (b, a) are separate entries,
    // and TrackContacts looks up the one with the earlier-created actor's group first.
    m_PairFlags[a][b] = flags;
}

uint32_t BulletScene::GetActorGroupPairFlags(int32_t a, int32_t b) const
{
    // Out-of-range groups read as no flags.
    return IsValidActorGroup(a) && IsValidActorGroup(b) ? m_PairFlags[a][b] : 0u;
}

void BulletScene::LoadMaterial(int32_t index, const PhysicsMaterialDesc& desc)
{
    // The constructor makes exactly one material, so only index 0 can be loaded.
    if (index != 0) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "loadFromDesc: only the default material (index 0) exists, not %d", index);
        return;
    }
    // Restitution must lie in 0..1, and neither friction may be negative.
    const bool valid = std::isfinite(desc.staticFriction) && std::isfinite(desc.dynamicFriction) &&
                       std::isfinite(desc.restitution) && desc.staticFriction >= 0.0f &&
                       desc.dynamicFriction >= 0.0f && desc.restitution >= 0.0f && desc.restitution <= 1.0f;
    if (!valid) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "loadFromDesc: frictions must be finite and not negative, restitution in 0..1; "
                            "kept the previous material");
        return;
    }
    m_Materials[0] = desc;
    // Each existing actor takes the new values at once; actors created later take them in
    // CreateActor.
    for (const std::unique_ptr<BulletActor>& actor : m_Actors)
        actor->ApplyMaterial(desc);
}

PhysicsMaterialDesc BulletScene::GetMaterial(int32_t index) const
{
    // Any index outside the table gives a default-constructed description rather than an error.
    return index >= 0 && static_cast<size_t>(index) < m_Materials.size() ? m_Materials[static_cast<size_t>(index)]
                                                                          : PhysicsMaterialDesc();
}

// ---- Actors ----

PhysicsActor* BulletScene::CreateActor(const PhysicsActorDesc& desc)
{
    PhysicsErrorStream& errors = m_SDK.GetErrorStream();
    // All checks run before anything is built, so a refused description leaves the scene unchanged
    // and returns null.
    if (!IsFiniteVector(desc.globalPose.position) || !IsFiniteQuaternion(desc.globalPose.rotation)) {
        VELTO_PHYSICS_ERROR(errors, kPhysicsErrorInvalidParameter, "createActor: the pose must be finite");
        return nullptr;
    }
    // The mass is only checked when the description has a body; a description without one skips
    // this test.
    if (desc.body != nullptr && !(std::isfinite(desc.body->mass) && desc.body->mass > 0.0f)) {
        VELTO_PHYSICS_ERROR(errors, kPhysicsErrorInvalidParameter,
                            "createActor: a body's mass must be a positive number, not %g", desc.body->mass);
        return nullptr;
    }
    if (!IsValidActorGroup(desc.group)) {
        VELTO_PHYSICS_ERROR(errors, kPhysicsErrorInvalidParameter, "createActor: actor group %d is not in 0..2",
                            desc.group);
        return nullptr;
    }
    // The scene owns the actor; the returned raw pointer stays valid until ReleaseActor or the
    // scene's destruction.
    m_Actors.push_back(std::make_unique<BulletActor>(*this, desc));
    BulletActor& actor = *m_Actors.back();
    // New actors always start with the current default material.
    actor.ApplyMaterial(m_Materials[0]);
    return &actor;
}

void BulletScene::ReleaseActor(PhysicsActor& actor)
{
    // Linear search by address; an actor of another scene or one already released is reported, not
    // erased.
    const auto found = std::find_if(m_Actors.begin(), m_Actors.end(),
                                    [&](const std::unique_ptr<BulletActor>& owned) { return owned.get() == &actor; });
    if (found == m_Actors.end()) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidOperation,
                            "releaseActor: not an actor of this scene");
        return;
    }
    // Forgetting comes before erasing, so the trigger pairs, contact pairs and pending events that
    // point at the actor or its shapes are cleared or nulled before it is destroyed.
    ForgetActor(**found);
    m_Actors.erase(found);
}

// Counts the shapes of static actors only; the shapes of moving actors are not included.
int32_t BulletScene::GetStaticShapeCount() const
{
    int32_t count = 0;
    for (const std::unique_ptr<BulletActor>& actor : m_Actors) {
        if (actor->IsStatic())
            count += actor->GetShapeCount();
    }
    return count;
}

// Two static actors never pair. Two actors that are both not moving only pair when one of them has
// a trigger shape, and then only when their group bits meet a collision mask.
bool BulletScene::ActorsMayPair(const BulletActor& a, const BulletActor& b) const
{
    if (a.IsStatic() && b.IsStatic())
        return false;
    // Two actors the solver does not move only meet through a trigger.
    if (!a.IsMoving() && !b.IsMoving() && !a.HasTriggerShape() && !b.HasTriggerShape())
        return false;
    // Group bits hold one bit per collision group any of the actor's shapes uses.
    const uint32_t groupsB = b.GetGroupBits();
    // Visits each set bit of a's groups: __builtin_ctz finds the lowest one and groupsA &= groupsA
    // - 1 clears it. For groupsA = 0b1010 it tests mask 1, then mask 3, then stops; the loop
    // condition keeps ctz from ever seeing 0.
    for (uint32_t groupsA = a.GetGroupBits(); groupsA != 0; groupsA &= groupsA - 1) {
        if ((m_CollisionMasks[static_cast<size_t>(__builtin_ctz(groupsA))] & groupsB) != 0)
            return true;
    }
    return false;
}

// Bullet's refreshBroadphaseProxy drops and re-creates the body's proxy, so its pairs are found
// again and pass through PairFilter under the current masks.
void BulletScene::RefreshPairs(BulletActor& actor)
{
    btRigidBody& body = actor.GetBody();
    // A body that is not in the world has no proxy to refresh.
    if (body.getBroadphaseHandle() != nullptr)
        m_World->refreshBroadphaseProxy(&body);
}

// Queues an actor whose bounds the broadphase does not yet hold, so that the next query pushes
// them in before it runs.
void BulletScene::MarkBoundsStale(BulletActor& actor)
{
    // An actor the last step saw keeps the bounds that step gave it until the
    // next one (as before queries saw moves of static actors only after a
    // step; bringing those up to date too would change when Bullet pairs
    // them, and with it the order the solver meets contacts).
    if (actor.GetCreationOrder() <= m_CreationCountAtLastStep)
        return;
    // Each actor is queued at most once however often it is marked.
    if (std::find(m_StaleBounds.begin(), m_StaleBounds.end(), &actor) == m_StaleBounds.end())
        m_StaleBounds.push_back(&actor);
}

// Called at the start of every query. It writes the queued actors' bounds into the broadphase and
// empties the queue, so repeated queries between steps do not redo the work.
void BulletScene::RefreshStaleBounds() const
{
    for (BulletActor* const actor : m_StaleBounds) {
        if (actor->GetBody().getBroadphaseHandle() != nullptr)
            m_World->updateSingleAabb(&actor->GetBody());
    }
    m_StaleBounds.clear();
}

// ---- Queries ----

bool BulletScene::RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                      uint32_t groupMask, PhysicsRaycastHit& outHit) const
{
    // maxDistance may be infinite; only NaN and negative distances are refused.
    const float length = Magnitude(direction);
    if (!IsFiniteVector(origin) || !std::isfinite(length) || length <= 0.0f || std::isnan(maxDistance) ||
        maxDistance < 0.0f) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "raycastClosestShape: needs a finite origin, a non-zero direction and a distance of 0 "
                            "or more");
        return false;
    }
    RefreshStaleBounds();
    // Bullet's ray test misses everything once the squared length overflows:
    // an infinite (or huge) distance is cut to just past the world's bounds.
    btVector3 worldMin;
    btVector3 worldMax;
    // The broadphase's bounds enclose the world the ray can reach.
    m_Broadphase->getBroadphaseAabb(worldMin, worldMax);
    const btVector3 from0 = ToBt(origin);
    // Taking the larger absolute offset per axis gives the vector to the corner farthest from the
    // origin. With bounds (-10,-10,-10)..(10,10,10) and origin (0,0,0) that is (10,10,10), whose
    // length of about 17.32 gives a reach of about 18.32.
    btVector3 farthest = (worldMin - from0).absolute();
    farthest.setMax((worldMax - from0).absolute());
    // Falls back to 1e7 if the corner distance itself is not finite.
    const float reach = std::isfinite(farthest.length()) ? farthest.length() + 1.0f : 1.0e7f;
    // A finite maxDistance shorter than the reach is kept as it is.
    const float distance = std::min(maxDistance, reach);
    const Vector3f unit = direction / length;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + unit * distance);
    // The callback filters by shape group and the raycast flag, not by actor.
    ClosestShapeRay ray(groupMask);
    m_World->rayTest(from, to, ray);
    if (ray.m_Shape == nullptr)
        return false;
    outHit.shape = ray.m_Shape;
    // The fraction is measured along the cut segment, so multiplying by its length gives the
    // distance from the origin.
    outHit.distance = ray.m_closestHitFraction * distance;
    // The point is placed along the unit ray at that distance rather than read back from Bullet.
    outHit.point = origin + unit * outHit.distance;
    outHit.normal = FromBt(ray.m_Normal.normalized());
    outHit.faceIndex = ray.m_FaceIndex;
    // Cleared first because FillBarycentric leaves u and v alone for shapes that are not triangle
    // meshes.
    outHit.u = outHit.v = 0.0f;
    FillBarycentric(*ray.m_Shape, outHit);
    return true;
}

namespace {

// Shapes touched by the query sphere, each once.
class SphereOverlap final : public btCollisionWorld::ContactResultCallback {
public:
    // m_First marks where this query's results begin, so shapes already in outShapes stay
    // untouched and duplicates are only checked among this query's own additions.
    SphereOverlap(const btCollisionObject& query, uint32_t groupMask, float skinWidth,
                  std::vector<PhysicsShape*>& outShapes)
        : m_Query(query)
        , m_GroupMask(groupMask)
        , m_SkinWidth(skinWidth)
        , m_Shapes(outShapes)
        , m_First(outShapes.size())
    {
    }

    // Bullet calls this for every contact point between the query sphere and a candidate object;
    // the return value is unused here and always 0.
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0,
                             const btCollisionObjectWrapper* wrap1, int part1, int index1) override
    {
        // Points farther apart than the skin width count as no overlap.
        if (point.getDistance() > m_SkinWidth)
            return 0;
        // The query object may be on either side of the pair, so the part and index are taken from
        // whichever side is not the query.
        const bool queryFirst = wrap0->getCollisionObject() == &m_Query;
        const btCollisionObject* const other = queryFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
        const BulletActor* const actor = ActorOf(other);
        BulletShape* const shape = actor != nullptr ? actor->ShapeAtHit(queryFirst ? part1 : part0, queryFirst ? index1 : index0) : nullptr;
        if (shape == nullptr || ((m_GroupMask >> shape->GetGroup()) & 1u) == 0)
            return 0;
        // One shape can touch through several points or manifolds but is listed only once.
        if (std::find(m_Shapes.begin() + static_cast<std::ptrdiff_t>(m_First), m_Shapes.end(), shape) == m_Shapes.end())
            m_Shapes.push_back(shape);
        return 0;
    }

private:
    const btCollisionObject& m_Query;
    uint32_t m_GroupMask;
    float m_SkinWidth;
    std::vector<PhysicsShape*>& m_Shapes;
    size_t m_First;
};

} // namespace

void BulletScene::OverlapSphere(const Vector3f& center, float radius, uint32_t groupMask,
                                std::vector<PhysicsShape*>& outShapes) const
{
    if (!IsFiniteVector(center) || !std::isfinite(radius) || radius < 0.0f) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "overlapSphereShapes: needs a finite centre and a radius of 0 or more");
        return;
    }
    RefreshStaleBounds();
    // A radius of 0 becomes a tiny sphere so the test still finds shapes at the centre point.
    btSphereShape sphere(std::max(radius, 1e-6f));
    // The query object lives on the stack and is never added to the world; contactTest only tests
    // it against the broadphase.
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    // The skin width is read once per query from the SDK.
    SphereOverlap overlap(query, groupMask, m_SDK.GetSkinWidth(), outShapes);
    m_World->contactTest(&query, overlap);
}

namespace {

// Closest solid shape hit by a convex sweep. Bullet's own closest-result
// callback reports triggers and no-response objects too; this one skips
// them, the ignored actor, groups outside the mask and the surfaces the
// sweep moves away from. Actors made of triggers alone are left out before
// Bullet computes a time of impact for them (every hit on them would be
// dropped): a character controller's sweep starts inside the trigger its
// game object often carries, where that costs a penetration-depth search.
class ClosestSolidSweep final : public btCollisionWorld::ConvexResultCallback {
public:
    // movingActors: whether actors the solver moves can be met.
    ClosestSolidSweep(const btVector3& motion, uint32_t groupMask, const PhysicsActor* ignore,
                      bool movingActors = true)
        : m_Motion(motion)
        , m_GroupMask(groupMask)
        , m_Ignore(ignore)
        , m_MovingActors(movingActors)
    {
    }

    // Runs before Bullet computes a time of impact for a candidate object. It rejects objects
    // without an actor, the ignored actor, objects without contact response, trigger-only actors,
    // actors sharing no group bit with the mask, and, when requested, actors the solver moves.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* const object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const BulletActor* const actor = ActorOf(object);
        return actor != nullptr && actor != m_Ignore && object->hasContactResponse() &&
               !actor->HasOnlyTriggerShapes() && (actor->GetGroupBits() & m_GroupMask) != 0 &&
               (m_MovingActors || !actor->IsMoving());
    }

    // Applies the per-shape tests that needsCollision cannot: a solid actor may still carry
    // trigger shapes or shapes in groups outside the mask.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const BulletActor* const actor = ActorOf(result.m_hitCollisionObject);
        const btCollisionWorld::LocalShapeInfo* const info = result.m_localShapeInfo;
        BulletShape* const shape =
            actor != nullptr && info != nullptr ? actor->ShapeAtHit(info->m_shapePart, info->m_triangleIndex) : nullptr;
        if (shape == nullptr || shape->IsTrigger() || ((m_GroupMask >> shape->GetGroup()) & 1u) == 0)
            return m_closestHitFraction;
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // A normal facing along the motion, or square to it, is a surface the sweep leaves or
        // slides along, so it never stops the sweep.
        if (normal.dot(m_Motion) >= 0.0f)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_Shape = shape;
        m_Normal = normal;
        // Kept exactly as Bullet reports it and returned as the hit point.
        m_Point = result.m_hitPointLocal;
        return result.m_hitFraction;
    }

    BulletShape* m_Shape = nullptr;
    btVector3 m_Normal;
    btVector3 m_Point;

private:
    // The full sweep vector, used only for the sign test on normals.
    btVector3 m_Motion;
    uint32_t m_GroupMask;
    const PhysicsActor* m_Ignore;
    bool m_MovingActors;
};

} // namespace

bool BulletScene::SweepCapsule(float radius, float height, const Vector3f& from, const Vector3f& to,
                               uint32_t groupMask, const PhysicsActor* ignore, PhysicsSweepHit& outHit) const
{
    if (!IsFiniteVector(from) || !IsFiniteVector(to) || !std::isfinite(radius) || !std::isfinite(height) ||
        radius <= 0.0f || height < 0.0f) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "sweepCapsule: needs finite positions, a positive radius and a height of 0 or more");
        return false;
    }
    // A sweep without motion reports no hit and no error.
    if (from == to)
        return false;
    RefreshStaleBounds();
    // Bullet's capsule stands along the Y axis with height as the length between the cap centres;
    // the identity rotation keeps it upright at both ends.
    const btCapsuleShape capsule(radius, height);
    const btVector3 start = ToBt(from);
    const btVector3 end = ToBt(to);
    ClosestSolidSweep sweep(end - start, groupMask, ignore);
    m_World->convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), start),
                             btTransform(btQuaternion::getIdentity(), end), sweep);
    if (sweep.m_Shape == nullptr)
        return false;
    outHit.shape = sweep.m_Shape;
    outHit.point = FromBt(sweep.m_Point);
    outHit.normal = FromBt(sweep.m_Normal.normalized());
    // The fraction runs from 0 at from to 1 at to.
    outHit.fraction = sweep.m_closestHitFraction;
    return true;
}

// ---- Stepping ----

void BulletScene::Simulate(float elapsedTime)
{
    // A negative or non-finite time is refused before any state changes.
    if (!std::isfinite(elapsedTime) || elapsedTime < 0.0f) {
        VELTO_PHYSICS_ERROR(m_SDK.GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "simulate: the elapsed time must be finite and not negative, not %g", elapsedTime);
        return;
    }
    // The step's own bounds update covers the actors placed since the last one.
    m_StaleBounds.clear();
    m_CreationCountAtLastStep = m_CreationCount;
    // Any number of group flag changes since the last step cost one refresh of every actor's
    // pairs.
    if (m_PairsOutOfDate) {
        m_PairsOutOfDate = false;
        for (const std::unique_ptr<BulletActor>& actor : m_Actors)
            RefreshPairs(*actor);
    }
    if (elapsedTime == 0.0f) {
        // Bullet's stepSimulation(0) returns at once; bring the bounds up to
        // date so that queries see actors moved since the last step. The pair
        // tracking is left as it is.
        m_World->updateAabbs();
        return;
    }
    // Refilled by HarvestTriggerContacts while the step runs.
    m_CurrentTriggerPairs.clear();
    btContactSolverInfo& solverInfo = m_World->getSolverInfo();
    solverInfo.m_restitutionVelocityThreshold = -m_SDK.GetParameter(kPhysicsBounceThreshold);
    // The skin: penetration up to it is left alone, so resting contacts stay
    // within it and keep touching from step to step.
    solverInfo.m_linearSlop = m_SDK.GetSkinWidth();
    // Each joint prepares with the step length before Bullet solves it.
    for (const std::unique_ptr<BulletJoint>& joint : m_Joints)
        joint->BeforeStep(elapsedTime);
    // Start poses must be taken before the step moves the bodies; StopFastBodies compares them
    // with the poses after it.
    RememberCcdStarts();
    // A maximum of zero substeps makes Bullet take one step of exactly elapsedTime, with no
    // fixed-step accumulation or interpolation.
    m_World->stepSimulation(elapsedTime, 0);
    // Clamps fast bodies before contacts are tracked, so event tracking runs on the poses the
    // bodies end with.
    StopFastBodies();
    TrackTriggers();
    TrackContacts(elapsedTime);
    CheckJointBreaks();
}

// Runs from the pre-tick callback inside stepSimulation. Only moving actors get damping, and the
// solver uses the largest iteration count any of them asks for, at least 1; actors asking for 4
// and 8 give 8 for every body in the step.
void BulletScene::BeforeStep(float dt)
{
    const float maxAngularVelocity = m_SDK.GetParameter(kPhysicsMaxAngularVelocity);
    int32_t iterations = 1;
    for (const std::unique_ptr<BulletActor>& actor : m_Actors) {
        if (!actor->IsMoving())
            continue;
        actor->ApplyStepDamping(dt, maxAngularVelocity);
        iterations = std::max(iterations, actor->GetSolverIterationCount());
    }
    m_World->getSolverInfo().m_numIterations = iterations;
}

// Runs from the island hook, after the narrow phase and before the solver, so the remembered
// velocities are the ones the solver starts from.
void BulletScene::BeforeSolver()
{
    HarvestTriggerContacts();
    for (const std::unique_ptr<BulletActor>& actor : m_Actors)
        actor->RememberVelocityBeforeSolver();
}

bool BulletScene::FetchResults()
{
    // A report may release shapes or actors: that marks their pending events
    // (see ForgetShape), so the lists are walked by index and emptied after.
    for (size_t i = 0; i < m_PendingTriggers.size(); ++i) {
        const TriggerEvent event = m_PendingTriggers[i];
        // Entries nulled by ForgetShape are skipped, as is everything when no trigger report is
        // set.
        if (m_TriggerReport != nullptr && event.trigger != nullptr && event.other != nullptr)
            m_TriggerReport->OnTrigger(*event.trigger, *event.other, event.status);
    }
    m_PendingTriggers.clear();
    for (size_t i = 0; i < m_PendingContacts.size(); ++i) {
        const ContactEvent& event = m_PendingContacts[i];
        // Entries whose actors ForgetActor nulled are skipped.
        if (m_ContactReport != nullptr && event.pair.actors[0] != nullptr && event.pair.actors[1] != nullptr)
            m_ContactReport->OnContactNotify(event.pair, event.events);
    }
    m_PendingContacts.clear();
    // The notification may release joints: that clears their pending entries.
    for (size_t i = 0; i < m_PendingBreaks.size(); ++i) {
        BulletJoint* const joint = m_PendingBreaks[i].joint;
        // The break is delivered only when a user notify is set, and the joint is released only
        // when the notify returns true.
        if (joint != nullptr && m_UserNotify != nullptr && m_UserNotify->OnJointBreak(m_PendingBreaks[i].force, *joint))
            ReleaseJoint(*joint);
    }
    m_PendingBreaks.clear();
    // Always reports that results were fetched.
    return true;
}

// ---- Continuous collision ----

void BulletScene::RememberCcdStarts()
{
    // Cleared even when CCD is off, so StopFastBodies never works from stale starts.
    m_CcdStarts.clear();
    // A parameter of zero turns continuous collision off for the whole step.
    if (m_SDK.GetParameter(kPhysicsContinuousCollision) == 0.0f)
        return;
    for (const std::unique_ptr<BulletActor>& actor : m_Actors) {
        // Sleeping bodies are skipped since the step does not move them.
        if (actor->IsMoving() && actor->HasCcdShape() && actor->GetBody().isActive())
            m_CcdStarts.push_back({actor.get(), actor->GetBody().getWorldTransform()});
    }
}

// Bullet's own swept-sphere clamping skips compound bodies, and every actor
// is one: the same clamping, done here after the step for each shape with a
// skeleton that moved further than its sphere's radius.
void BulletScene::StopFastBodies()
{
    // A negative epsilon is treated as zero.
    const float epsilon = std::max(0.0f, m_SDK.GetParameter(kPhysicsContinuousCollisionEpsilon));
    for (const CcdStart& start : m_CcdStarts) {
        BulletActor& actor = *start.actor;
        btRigidBody& body = actor.GetBody();
        const btTransform end = body.getWorldTransform();
        // The fraction of the motion to keep; 1 keeps the whole step.
        btScalar stopAt = 1;
        for (int32_t i = 0; i < actor.GetShapeCount(); ++i) {
            const BulletShape& shape = *static_cast<const BulletShape*>(actor.GetShape(i));
            const float radius = shape.GetCcdRadius();
            if (radius <= 0.0f || shape.IsTrigger())
                continue;
            // The shape's centre in the body frame, carried to world space by the start and end
            // poses.
            const btVector3 centre = actor.ShapeInBody(shape).getOrigin();
            const btVector3 from = start.pose * centre;
            const btVector3 to = end * centre;
            const btScalar distance = (to - from).length();
            // A shape whose centre moved no farther than its CCD radius cannot have passed through
            // anything its sphere would miss.
            if (distance <= radius)
                continue;
            const bool movingActors = shape.GetFlag(kPhysicsShapeDynamicContinuousCollision);
            // The sweep uses the collision mask of the shape's group, ignores its own actor, and
            // meets moving actors only when the shape asks for dynamic continuous collision.
            ClosestSolidSweep sweep(to - from, m_CollisionMasks[static_cast<size_t>(shape.GetGroup())], &actor,
                                    movingActors);
            const btSphereShape sphere(radius);
            m_World->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                     btTransform(btQuaternion::getIdentity(), to), sweep);
            if (sweep.m_Shape != nullptr)
                stopAt = std::min(stopAt, std::max(btScalar(0), sweep.m_closestHitFraction - epsilon / distance));
        }
        if (stopAt >= 1)
            continue;
        // The velocity stays: the next step's contact meets what was hit.
        btTransform stopped;
        // Position is interpolated linearly and rotation by slerp, with the same fraction for
        // both.
        stopped.setOrigin(start.pose.getOrigin().lerp(end.getOrigin(), stopAt));
        stopped.setRotation(start.pose.getRotation().slerp(end.getRotation(), stopAt));
        body.setCenterOfMassTransform(stopped);
    }
    // Starts are used once per step.
    m_CcdStarts.clear();
}

// ---- Pair tracking ----

void BulletScene::HarvestTriggerContacts()
{
    // Walks every manifold the narrow phase produced this step.
    const int count = m_Dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* const manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        // An empty manifold holds no overlap to report or clear.
        if (manifold->getNumContacts() == 0)
            continue;
        BulletActor* const a = ActorOf(manifold->getBody0());
        BulletActor* const b = ActorOf(manifold->getBody1());
        if (a == nullptr || b == nullptr)
            continue;
        // Pairs the solver moves whose actors have no trigger shapes are left for the solver as
        // they are.
        const bool solverMoves = a->IsMoving() || b->IsMoving();
        if (solverMoves && !a->HasTriggerShape() && !b->HasTriggerShape())
            continue;
        // With compounds on both sides a manifold holds one child pair.
        const btManifoldPoint& point = manifold->getContactPoint(0);
        BulletShape* const shapeA = a->ShapeAtHit(point.m_partId0, point.m_index0);
        BulletShape* const shapeB = b->ShapeAtHit(point.m_partId1, point.m_index1);
        // A trigger meeting a solid shape becomes a trigger pair, written trigger first, only if a
        // point lies within the skin width. The manifold is cleared either way so the solver never
        // pushes against a trigger.
        if (shapeA != nullptr && shapeB != nullptr && shapeA->IsTrigger() != shapeB->IsTrigger()) {
            if (IsTouching(*manifold))
                m_CurrentTriggerPairs.push_back(shapeA->IsTrigger() ? ShapePair {shapeA, shapeB}
                                                                    : ShapePair {shapeB, shapeA});
            manifold->clearManifold();
        } else if (!solverMoves) {
            manifold->clearManifold();   // no contacts between two actors the solver does not move
        }
    }
}

// One contact point within the skin width is enough for the whole manifold to count as touching.
bool BulletScene::IsTouching(const btPersistentManifold& manifold) const
{
    const float skinWidth = m_SDK.GetSkinWidth();
    for (int i = 0; i < manifold.getNumContacts(); ++i) {
        if (manifold.getContactPoint(i).getDistance() <= skinWidth)
            return true;
    }
    return false;
}

void BulletScene::TrackTriggers()
{
    // A pair found in several manifolds appears once after sorting and removing duplicates, and
    // the sort order lets it be merged with last step's sorted list.
    std::sort(m_CurrentTriggerPairs.begin(), m_CurrentTriggerPairs.end());
    m_CurrentTriggerPairs.erase(std::unique(m_CurrentTriggerPairs.begin(), m_CurrentTriggerPairs.end()),
                                m_CurrentTriggerPairs.end());
    // An event is queued only when the trigger shape has that status's flag set.
    const auto queue = [&](const ShapePair& pair, uint32_t status) {
        if (pair.trigger->GetFlag(status))
            m_PendingTriggers.push_back({pair.trigger, pair.other, status});
    };
    // Merges two sorted lists. With last step's {P1, P3} and this step's {P2, P3}: P1 is smaller
    // than P2 and is left, P2 enters, and P3 stays.
    auto previous = m_TriggerPairs.begin();
    for (const ShapePair& pair : m_CurrentTriggerPairs) {
        for (; previous != m_TriggerPairs.end() && *previous < pair; ++previous)
            queue(*previous, kPhysicsTriggerLeave);
        const bool stays = previous != m_TriggerPairs.end() && *previous == pair;
        queue(pair, stays ? kPhysicsTriggerStay : kPhysicsTriggerEnter);
        if (stays)
            ++previous;
    }
    // Old pairs past the last current one have all been left.
    for (; previous != m_TriggerPairs.end(); ++previous)
        queue(*previous, kPhysicsTriggerLeave);
    // The current pairs become the previous ones for the next step.
    m_TriggerPairs.swap(m_CurrentTriggerPairs);
}

void BulletScene::TrackContacts(float dt)
{
    m_CurrentContacts.clear();
    const int count = m_Dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* const manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        // Manifolds with no point within the skin width are not contacts.
        if (!IsTouching(*manifold))
            continue;
        BulletActor* a = ActorOf(manifold->getBody0());
        BulletActor* b = ActorOf(manifold->getBody1());
        if (a == nullptr || b == nullptr)
            continue;
        // Ordering by creation order gives a pair the same orientation whichever body Bullet puts
        // first, so it matches across steps and selects the same pair flags.
        if (b->GetCreationOrder() < a->GetCreationOrder())
            std::swap(a, b);
        m_CurrentContacts.push_back({{a, b}, manifold});
    }
    // Sorting puts every manifold of one actor pair next to the others, forming the runs walked
    // below.
    std::sort(m_CurrentContacts.begin(), m_CurrentContacts.end());

    std::vector<ActorPair> touching;
    touching.reserve(m_CurrentContacts.size());
    const auto queue = [&](const ActorPair& pair, uint32_t events, const ManifoldOfPair* begin,
                           const ManifoldOfPair* end) {
        // The requested events are masked by the pair flags of the two actors' groups; with no
        // flags in common, or no contact report, nothing is queued, but the pair is still tracked.
        events &= m_PairFlags[pair.a->GetGroup()][pair.b->GetGroup()];
        if (events == 0 || m_ContactReport == nullptr)
            return;
        m_PendingContacts.push_back({PhysicsContactPair(), events});
        FillContactPair(pair, begin, end, dt, m_PendingContacts.back().pair);
    };
    auto previous = m_ContactPairs.begin();
    const ManifoldOfPair* const all = m_CurrentContacts.data();
    // Each pass takes one run [first, last) of manifolds sharing an actor pair.
    for (size_t first = 0; first < m_CurrentContacts.size();) {
        const ActorPair pair = m_CurrentContacts[first].pair;
        size_t last = first + 1;
        while (last < m_CurrentContacts.size() && m_CurrentContacts[last].pair == pair)
            ++last;
        for (; previous != m_ContactPairs.end() && *previous < pair; ++previous)
            queue(*previous, kPhysicsContactEnd, nullptr, nullptr);
        const bool stays = previous != m_ContactPairs.end() && *previous == pair;
        // A new pair gets start and touch together; a continuing pair gets touch alone.
        queue(pair, stays ? kPhysicsContactTouch : kPhysicsContactStart | kPhysicsContactTouch, all + first,
              all + last);
        if (stays)
            ++previous;
        touching.push_back(pair);
        first = last;
    }
    for (; previous != m_ContactPairs.end(); ++previous)
        queue(*previous, kPhysicsContactEnd, nullptr, nullptr);
    // Every pair touching this step is kept, whether or not an event was queued for it.
    m_ContactPairs.swap(touching);
}

void BulletScene::FillContactPair(const ActorPair& pair, const ManifoldOfPair* begin, const ManifoldOfPair* end,
                                  float dt, PhysicsContactPair& outPair) const
{
    // Velocities come from RememberVelocityBeforeSolver, taken in this step's BeforeSolver.
    outPair.actors[0] = pair.a;
    outPair.actors[1] = pair.b;
    outPair.velocitiesBeforeSolver[0] = pair.a->GetVelocityBeforeSolver();
    outPair.velocitiesBeforeSolver[1] = pair.b->GetVelocityBeforeSolver();
    btVector3 normalImpulse(0, 0, 0);
    btVector3 frictionImpulse(0, 0, 0);
    for (const ManifoldOfPair* entry = begin; entry != end; ++entry) {
        const btPersistentManifold& manifold = *entry->manifold;
        // Bullet's normal points from body 1 to body 0; ours from actors[1] to actors[0].
        const bool swapped = ActorOf(manifold.getBody0()) != pair.a;
        const btScalar sign = swapped ? btScalar(-1) : btScalar(1);
        for (int i = 0; i < manifold.getNumContacts(); ++i) {
            const btManifoldPoint& point = manifold.getContactPoint(i);
            PhysicsContactPoint contact;
            BulletShape* const shape0 = ActorOf(manifold.getBody0())->ShapeAtHit(point.m_partId0, point.m_index0);
            BulletShape* const shape1 = ActorOf(manifold.getBody1())->ShapeAtHit(point.m_partId1, point.m_index1);
            contact.shapes[0] = swapped ? shape1 : shape0;
            contact.shapes[1] = swapped ? shape0 : shape1;
            // The point reported lies halfway between the two surfaces.
            contact.point = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * btScalar(0.5));
            contact.normal = FromBt(point.m_normalWorldOnB * sign);
            contact.separation = point.getDistance();
            outPair.points.push_back(contact);
            // Impulses from every point of every manifold of the pair are summed with the same
            // sign flip as the normals.
            normalImpulse += point.m_normalWorldOnB * (point.getAppliedImpulse() * sign);
            frictionImpulse += (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) *
                               sign;
        }
    }
    // Dividing by the step length turns impulse into force: a total normal impulse of 5 over a
    // step of 0.02 gives 250. Simulate returns before this point when the time is 0.
    outPair.normalForceSum = FromBt(normalImpulse / dt);
    outPair.frictionForceSum = FromBt(frictionImpulse / dt);
}

void BulletScene::ForgetShape(const BulletShape& shape)
{
    // Dropping the shape's trigger pairs means no leave event is later raised for a released
    // shape.
    std::erase_if(m_TriggerPairs, [&](const ShapePair& pair) { return pair.trigger == &shape || pair.other == &shape; });
    // Pending events are nulled rather than removed, since FetchResults may be walking the list
    // when a report releases a shape.
    for (TriggerEvent& event : m_PendingTriggers) {
        if (event.trigger == &shape || event.other == &shape)
            event.trigger = event.other = nullptr;
    }
    // Contact events stay queued with the released shape's slots nulled in their points; their
    // actors are nulled only by ForgetActor.
    for (ContactEvent& event : m_PendingContacts) {
        for (PhysicsContactPoint& point : event.pair.points) {
            for (PhysicsShape*& pointShape : point.shapes) {
                if (pointShape == &shape)
                    pointShape = nullptr;
            }
        }
    }
}

void BulletScene::ForgetActor(const BulletActor& actor)
{
    // A released actor must not be left in the stale-bounds queue, which is read on the next
    // query.
    std::erase(m_StaleBounds, &actor);
    for (int32_t i = 0; i < actor.GetShapeCount(); ++i)
        ForgetShape(*static_cast<const BulletShape*>(actor.GetShape(i)));
    // Dropping its contact pairs means no end event is later raised for a released actor.
    std::erase_if(m_ContactPairs, [&](const ActorPair& pair) { return pair.a == &actor || pair.b == &actor; });
    // Nulling both actors makes FetchResults skip the event.
    for (ContactEvent& event : m_PendingContacts) {
        if (event.pair.actors[0] == &actor || event.pair.actors[1] == &actor)
            event.pair.actors[0] = event.pair.actors[1] = nullptr;
    }
}

} // namespace Velto
