/*
 * Implements the Bullet-backed physics actor and its shapes. Each BulletActor owns one btRigidBody
 * whose collision shape is a btCompoundShape. Each BulletShape owns one Bullet child, placed at
 * the inverse centre-of-mass frame times its local pose and mapped back through the child's user
 * pointer. Setters check their input, report bad values to the SDK error stream and keep the
 * previous value. Mass, the kinematic flag, frozen axes and gravity all pass through
 * ApplyMassProperties. Shape edits pass through OnShapeChanged, which recounts triggers, CCD
 * shapes and groups and refreshes the scene's pairs.
 */
#include "Runtime/Dynamics/BulletWorld.h"

#include "Runtime/Dynamics/BulletConvert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velto {

namespace {

// Bullet's collision margin, kept inside thin boxes.
constexpr float kBoxMargin = 0.04f;

bool IsPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

} // namespace

// The group must lie in 0..kPhysicsGroupCount-1 and the local pose must be finite. Boxes need
// three positive finite half extents and spheres a positive radius; capsules also need a finite
// height of 0 or more. Mesh shapes need a mesh whose convexity matches the requested type. Any
// other type fails.
bool IsValidPhysicsShapeDesc(const PhysicsShapeDesc& desc)
{
    if (desc.group < 0 || desc.group >= kPhysicsGroupCount)
        return false;
    if (!IsFiniteVector(desc.localPose.position) || !IsFiniteQuaternion(desc.localPose.rotation))
        return false;
    switch (desc.type) {
    case PhysicsShapeType::Box:
        return IsPositiveFinite(desc.dimensions.x) && IsPositiveFinite(desc.dimensions.y) &&
               IsPositiveFinite(desc.dimensions.z);
    case PhysicsShapeType::Sphere:
        return IsPositiveFinite(desc.radius);
    case PhysicsShapeType::Capsule:
        return IsPositiveFinite(desc.radius) && std::isfinite(desc.height) && desc.height >= 0.0f;
    case PhysicsShapeType::TriangleMesh:
    case PhysicsShapeType::Convex:
        return desc.mesh != nullptr && desc.mesh->IsConvex() == (desc.type == PhysicsShapeType::Convex);
    }
    return false;
}

namespace {

// moving: the shape belongs to an actor the solver moves.
std::unique_ptr<btCollisionShape> MakeBtShape(const PhysicsShapeDesc& desc, bool moving)
{
    switch (desc.type) {
    case PhysicsShapeType::Box: {
        auto box = std::make_unique<btBoxShape>(ToBt(desc.dimensions));
        const float smallest = std::min({desc.dimensions.x, desc.dimensions.y, desc.dimensions.z});
        // The margin is at most half the thinnest half extent: half extents (1, 0.02, 1) give a
        // margin of 0.01 instead of 0.04.
        box->setMargin(std::min(kBoxMargin, smallest * 0.5f));
        return box;
    }
    case PhysicsShapeType::Sphere:
        return std::make_unique<btSphereShape>(desc.radius);
    case PhysicsShapeType::Capsule:
        return std::make_unique<btCapsuleShape>(desc.radius, desc.height);
    case PhysicsShapeType::TriangleMesh:
    case PhysicsShapeType::Convex:
        // moving only matters here: the cooked mesh builds the Bullet shape for both mesh types.
        return static_cast<const BulletCookedMesh*>(desc.mesh)->MakeShape(moving);
    }
    return nullptr;
}

bool IsMeshType(PhysicsShapeType type)
{
    return type == PhysicsShapeType::TriangleMesh || type == PhysicsShapeType::Convex;
}

// Boxes store half extents, so the volume is 8xyz; half extents (1,2,3) give 48. A capsule counts
// as a sphere plus a cylinder of the given radius and height.
float ShapeVolume(const PhysicsShapeDesc& desc)
{
    constexpr float pi = std::numbers::pi_v<float>;
    const float sphere = 4.0f / 3.0f * pi * desc.radius * desc.radius * desc.radius;
    switch (desc.type) {
    case PhysicsShapeType::Box:
        return 8.0f * desc.dimensions.x * desc.dimensions.y * desc.dimensions.z;
    case PhysicsShapeType::Sphere:
        return sphere;
    case PhysicsShapeType::Capsule:
        return sphere + pi * desc.radius * desc.radius * desc.height;
    case PhysicsShapeType::TriangleMesh:
    case PhysicsShapeType::Convex:
        return static_cast<const BulletCookedMesh*>(desc.mesh)->GetVolume();
    }
    return 0.0f;
}

} // namespace

// ---- Shape ----

BulletShape::BulletShape(BulletActor& actor, const PhysicsShapeDesc& desc, std::unique_ptr<btCollisionShape> shape)
    : m_Actor(actor)
    , m_CreationOrder(actor.GetScene().NextCreationOrder())
    , m_Shape(std::move(shape))
    , m_Desc(desc)
    , m_Type(desc.type)
    , m_LocalPose(desc.localPose)
    , m_Flags(desc.flags)
    , m_Group(desc.group)
    , m_Material(desc.materialIndex)
    , m_Volume(ShapeVolume(desc))
{
    // ShapeAtChild depends on this back pointer to map compound children to their wrappers.
    userData = desc.userData;
    m_Shape->setUserPointer(this);
    // Meshes and CCD skeletons count their users. The destructor drops these counts and lets the
    // SDK delete whatever is no longer used.
    if (m_Desc.mesh != nullptr)
        static_cast<BulletCookedMesh*>(m_Desc.mesh)->AddUser();
    if (m_Desc.ccdSkeleton != nullptr)
        static_cast<BulletCcdSkeleton*>(m_Desc.ccdSkeleton)->AddUser();
}

BulletShape::~BulletShape()
{
    // The Bullet shape may point into the mesh: it goes first.
    m_Shape.reset();
    BulletPhysicsSDK& sdk = m_Actor.GetScene().GetSDK();
    if (m_Desc.mesh != nullptr) {
        auto* const mesh = static_cast<BulletCookedMesh*>(m_Desc.mesh);
        mesh->RemoveUser();
        sdk.DeleteMeshIfUnused(*mesh);
    }
    if (m_Desc.ccdSkeleton != nullptr) {
        auto* const skeleton = static_cast<BulletCcdSkeleton*>(m_Desc.ccdSkeleton);
        skeleton->RemoveUser();
        sdk.DeleteSkeletonIfUnused(*skeleton);
    }
}

// Returns the skeleton's inside radius, capped by a box's smallest half extent or by a sphere's or
// capsule's radius; 0 without a skeleton. Mesh shapes keep the skeleton's value unchanged.
float BulletShape::GetCcdRadius() const
{
    const auto* const skeleton = static_cast<const BulletCcdSkeleton*>(m_Desc.ccdSkeleton);
    if (skeleton == nullptr)
        return 0.0f;
    float inside = skeleton->GetInsideRadius();
    switch (m_Type) {
    case PhysicsShapeType::Box:
        inside = std::min({inside, m_Desc.dimensions.x, m_Desc.dimensions.y, m_Desc.dimensions.z});
        break;
    case PhysicsShapeType::Sphere:
    case PhysicsShapeType::Capsule:
        inside = std::min(inside, m_Desc.radius);
        break;
    case PhysicsShapeType::TriangleMesh:
    case PhysicsShapeType::Convex:
        break;
    }
    return inside;
}

PhysicsActor& BulletShape::GetActor() const
{
    return m_Actor;
}

void BulletShape::SetGroup(int32_t group)
{
    // OnShapeChanged shifts 1u by the group into a 32-bit mask, so the group must stay within this
    // range.
    if (group < 0 || group >= kPhysicsGroupCount) {
        VELTO_PHYSICS_ERROR(m_Actor.GetScene().GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "setGroup: collision group %d is not in 0..31", group);
        return;
    }
    m_Group = group;
    m_Actor.OnShapeChanged();
}

void BulletShape::SetFlag(uint32_t flag, bool value)
{
    // Only a change of the trigger bit makes the actor recount and refresh its pairs.
    const uint32_t before = m_Flags;
    m_Flags = value ? (m_Flags | flag) : (m_Flags & ~flag);
    if ((before & kPhysicsShapeTrigger) != (m_Flags & kPhysicsShapeTrigger))
        m_Actor.OnShapeChanged();
}

// An invalid pose is rejected whole; a valid one re-places every child of the compound.
void BulletShape::SetLocalPose(const PhysicsPose& pose)
{
    if (!IsFiniteVector(pose.position) || !IsFiniteQuaternion(pose.rotation)) {
        VELTO_PHYSICS_ERROR(m_Actor.GetScene().GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "setLocalPose: the pose must be finite; kept the previous pose");
        return;
    }
    m_LocalPose = pose;
    m_Actor.UpdateChildTransforms();
}

// Copies the description, changes one size and lets Resize check the whole. m_Desc changes only if
// the new shape is built.
void BulletShape::SetDimensions(const Vector3f& halfExtents)
{
    PhysicsShapeDesc desc = m_Desc;
    desc.dimensions = halfExtents;
    Resize(desc, "setDimensions");
}

void BulletShape::SetRadius(float radius)
{
    PhysicsShapeDesc desc = m_Desc;
    desc.radius = radius;
    Resize(desc, "setRadius");
}

void BulletShape::SetHeight(float height)
{
    PhysicsShapeDesc desc = m_Desc;
    desc.height = height;
    Resize(desc, "setHeight");
}

// Builds a new Bullet shape and swaps it into the compound. It then copies back only the three
// size fields, so the type, mesh and pose in m_Desc stay as they were. The volume is recomputed,
// but the actor's mass and inertia are left alone.
void BulletShape::Resize(const PhysicsShapeDesc& desc, const char* what)
{
    if (IsMeshType(desc.type))
        return;   // a mesh shape has no sizes of its own
    if (!IsValidPhysicsShapeDesc(desc)) {
        VELTO_PHYSICS_ERROR(m_Actor.GetScene().GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "%s: sizes must be positive and finite; kept the previous size", what);
        return;
    }
    std::unique_ptr<btCollisionShape> next = MakeBtShape(desc, m_Actor.IsMoving());
    // Set before the swap, so that ShapeAtChild finds this wrapper for the new child.
    next->setUserPointer(this);
    // The old Bullet shape stays alive until the compound no longer points at it.
    const std::unique_ptr<btCollisionShape> old = m_Actor.ReplaceChildShape(*this, std::move(next));
    m_Desc.dimensions = desc.dimensions;
    m_Desc.radius = desc.radius;
    m_Desc.height = desc.height;
    m_Volume = ShapeVolume(m_Desc);
}

// The world pose is the actor pose composed with the local pose.
PhysicsPose BulletShape::GetGlobalPose() const
{
    return FromBt(ToBt(m_Actor.GetGlobalPose()) * ToBt(m_LocalPose));
}

void BulletShape::GetWorldBounds(Vector3f& outMin, Vector3f& outMax) const
{
    btVector3 min;
    btVector3 max;
    m_Shape->getAabb(ToBt(GetGlobalPose()), min, max);
    outMin = FromBt(min);
    outMax = FromBt(max);
}

// ---- Actor ----

BulletActor::BulletActor(BulletScene& scene, const PhysicsActorDesc& desc)
    : m_Scene(scene)
    , m_CreationOrder(scene.NextCreationOrder())
    , m_Compound(std::make_unique<btCompoundShape>(true, static_cast<int>(desc.shapes.size())))
    , m_Group(desc.group)
    , m_Dynamic(desc.body != nullptr)
{
    userData = desc.userData;
    const BulletPhysicsSDK& sdk = scene.GetSDK();
    // The SDK gives squared thresholds; clamping to 0 before the square root turns a negative
    // parameter into 0 rather than NaN.
    m_SleepLinearVelocity = std::sqrt(std::max(0.0f, sdk.GetParameter(kPhysicsDefaultSleepLinearVelocitySquared)));
    m_SleepAngularVelocity = std::sqrt(std::max(0.0f, sdk.GetParameter(kPhysicsDefaultSleepAngularVelocitySquared)));
    // Mass 0 with no motion state; only ApplyMassProperties gives a dynamic actor its mass.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, m_Compound.get());
    m_Body = std::make_unique<btRigidBody>(info);
    m_Body->setUserPointer(this);
    m_Body->setDamping(0, 0);
    m_Body->setSleepingThresholds(m_SleepLinearVelocity, m_SleepAngularVelocity);
    if (m_Dynamic)
        m_BodyFlags = desc.body->flags;   // CreateShape reads the kinematic flag
    for (const PhysicsShapeDesc& shape : desc.shapes)
        CreateShape(shape);

    if (m_Dynamic) {
        const PhysicsBodyDesc& body = *desc.body;
        m_Mass = body.mass;
        m_BodyFlags = body.flags;
        // Every body gets at least one solver iteration.
        m_SolverIterationCount = std::max(1, body.solverIterationCount);
        SetLinearDamping(body.linearDamping);
        SetAngularDamping(body.angularDamping);
        // A zero inertia asks for mass and inertia computed from the shapes; otherwise the given
        // inertia is used with body.mass.
        if (body.massSpaceInertia == Vector3f::zero)
            UpdateMassFromShapes(m_Mass);
        else
            SetMassSpaceInertia(body.massSpaceInertia);
    }
    // The body's transform sits at the centre of mass. It is set after the shapes and any centre
    // shift from UpdateMassFromShapes, so BodyTransformFor maps the actor pose correctly.
    m_Body->setCenterOfMassTransform(BodyTransformFor(ToBt(desc.globalPose)));
    ApplyMassProperties();
    m_Scene.GetWorld().addRigidBody(m_Body.get());
    ApplyMassProperties();   // the world sets gravity on adding; the body's flag may forbid it
    // Set after the frozen-axis factors are applied, so the velocities are scaled by them.
    if (m_Dynamic) {
        SetLinearVelocity(desc.body->linearVelocity);
        SetAngularVelocity(desc.body->angularVelocity);
    }
}

BulletActor::~BulletActor()
{
    // Unbind takes the joint off this list.
    while (!m_Joints.empty())
        m_Joints.back()->Unbind();
    // The body leaves the world before it is destroyed, so the world keeps no pointer to it.
    m_Scene.GetWorld().removeRigidBody(m_Body.get());
    m_Body.reset();
    // Removing from the back keeps the remaining indices valid. The compound is empty before the
    // member shapes are destroyed after this body runs.
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
}

bool BulletActor::CheckFinite(const Vector3f& v, const char* what) const
{
    if (IsFiniteVector(v))
        return true;
    VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                        "%s: the value must be finite; kept the previous value", what);
    return false;
}

// A near-zero quaternion, with length squared at or below 1e-12, has no usable rotation, so it is
// rejected along with non-finite ones.
bool BulletActor::CheckFinite(const Quaternionf& q, const char* what) const
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (IsFiniteQuaternion(q) && std::isfinite(lengthSquared) && lengthSquared > 1e-12f)
        return true;
    VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                        "%s: the rotation must be a finite, non-zero quaternion; kept the previous value", what);
    return false;
}

bool BulletActor::CheckNonNegative(float value, const char* what) const
{
    if (std::isfinite(value) && value >= 0.0f)
        return true;
    VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                        "%s: %g must be a finite number of 0 or more; kept the previous value", what, value);
    return false;
}

// ---- Poses ----

void BulletActor::SetGlobalPose(const PhysicsPose& pose)
{
    if (!CheckFinite(pose.position, "setGlobalPose") || !CheckFinite(pose.rotation, "setGlobalPose"))
        return;
    // Teleports the body: setCenterOfMassTransform sets both the current and the interpolation
    // transform.
    m_Body->setCenterOfMassTransform(BodyTransformFor(ToBt(pose)));
    // For actors without a body, the scene is told that their bounds are stale.
    if (!m_Dynamic)
        m_Scene.MarkBoundsStale(*this);
}

void BulletActor::SetGlobalPosition(const Vector3f& position)
{
    PhysicsPose pose = GetGlobalPose();
    pose.position = position;
    SetGlobalPose(pose);
}

void BulletActor::SetGlobalOrientation(const Quaternionf& rotation)
{
    PhysicsPose pose = GetGlobalPose();
    pose.rotation = rotation;
    SetGlobalPose(pose);
}

PhysicsPose BulletActor::GetGlobalPose() const
{
    return FromBt(ActorTransform());
}

void BulletActor::MoveGlobalPose(const PhysicsPose& pose)
{
    // Needs both a body and the kinematic flag.
    if (!ReadBodyFlag(kPhysicsBodyKinematic) || !m_Dynamic) {
        VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidOperation,
                            "moveGlobalPose: only kinematic actors can be moved");
        return;
    }
    if (!CheckFinite(pose.position, "moveGlobalPose") || !CheckFinite(pose.rotation, "moveGlobalPose"))
        return;
    // The interpolation transform keeps the pose before the move: Bullet takes
    // the body's velocity for this step from the difference.
    m_Body->setWorldTransform(BodyTransformFor(ToBt(pose)));
}

void BulletActor::MoveGlobalPosition(const Vector3f& position)
{
    // Keeps the current rotation; MoveGlobalOrientation likewise keeps the position.
    PhysicsPose pose = GetGlobalPose();
    pose.position = position;
    MoveGlobalPose(pose);
}

void BulletActor::MoveGlobalOrientation(const Quaternionf& rotation)
{
    PhysicsPose pose = GetGlobalPose();
    pose.rotation = rotation;
    MoveGlobalPose(pose);
}

// ---- Shapes ----

PhysicsShape* BulletActor::CreateShape(const PhysicsShapeDesc& desc)
{
    if (!IsValidPhysicsShapeDesc(desc)) {
        VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "createShape: invalid shape description (sizes must be positive and finite, the pose "
                            "finite, the group in 0..31)");
        return nullptr;
    }
    m_Shapes.push_back(std::make_unique<BulletShape>(*this, desc, MakeBtShape(desc, IsMoving())));
    BulletShape& shape = *m_Shapes.back();
    // Placed relative to the current centre of mass, so the shape ends up at its local pose once
    // the body transform is applied.
    m_Compound->addChildShape(m_CenterOfMass.inverse() * ToBt(desc.localPose), &shape.GetBtShape());
    // Recounts and refreshes pairs only; mass and inertia are not recomputed here.
    OnShapeChanged();
    return &shape;
}

void BulletActor::ReleaseShape(PhysicsShape& shape)
{
    const auto found = std::find_if(m_Shapes.begin(), m_Shapes.end(),
                                    [&](const std::unique_ptr<BulletShape>& owned) { return owned.get() == &shape; });
    if (found == m_Shapes.end()) {
        VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidOperation,
                            "releaseShape: not a shape of this actor");
        return;
    }
    // The scene forgets the shape first and the compound child is removed next. Only after both is
    // the wrapper erased, which frees its Bullet shape.
    m_Scene.ForgetShape(**found);
    m_Compound->removeChildShape(&(*found)->GetBtShape());
    m_Shapes.erase(found);
    OnShapeChanged();
}

PhysicsShape* BulletActor::GetShape(int32_t index) const
{
    // An out-of-range index gives null.
    return index >= 0 && static_cast<size_t>(index) < m_Shapes.size() ? m_Shapes[static_cast<size_t>(index)].get()
                                                                       : nullptr;
}

// Out-of-range child indices give null.
BulletShape* BulletActor::ShapeAtChild(int childIndex) const
{
    if (childIndex < 0 || childIndex >= m_Compound->getNumChildShapes())
        return nullptr;
    return static_cast<BulletShape*>(m_Compound->getChildShape(childIndex)->getUserPointer());
}

// A hit with a part index of 0 or more maps to the actor's first triangle-mesh shape if it has
// one. Otherwise, and whenever part is negative, index names a compound child.
BulletShape* BulletActor::ShapeAtHit(int part, int index) const
{
    if (part < 0)
        return ShapeAtChild(index);
    for (const std::unique_ptr<BulletShape>& shape : m_Shapes) {
        if (shape->GetType() == PhysicsShapeType::TriangleMesh)
            return shape.get();
    }
    return ShapeAtChild(index);
}

std::unique_ptr<btCollisionShape> BulletActor::ReplaceChildShape(BulletShape& shape,
                                                                 std::unique_ptr<btCollisionShape> next)
{
    // Removal moves the last child into the freed slot: children are found by
    // their shape's user pointer (ShapeAtChild), never by a kept index.
    m_Compound->removeChildShape(&shape.GetBtShape());
    m_Compound->addChildShape(m_CenterOfMass.inverse() * ToBt(shape.GetLocalPose()), next.get());
    // The old Bullet shape is returned to the caller and lives until the caller's pointer goes
    // away, after the compound has been repointed.
    std::unique_ptr<btCollisionShape> old = shape.SwapBtShape(std::move(next));
    OnShapeChanged();
    // Only a body that is in the world has a broadphase handle to update.
    if (m_Body->getBroadphaseHandle() != nullptr)
        m_Scene.GetWorld().updateSingleAabb(m_Body.get());
    return old;
}

// MakeBtShape's result for mesh types depends on IsMoving, so triangle-mesh shapes are rebuilt;
// other types don't depend on it.
void BulletActor::RemakeTriangleMeshShapes()
{
    for (const std::unique_ptr<BulletShape>& shape : m_Shapes) {
        if (shape->GetType() != PhysicsShapeType::TriangleMesh)
            continue;
        std::unique_ptr<btCollisionShape> next = MakeBtShape(shape->GetDesc(), IsMoving());
        next->setUserPointer(shape.get());
        // The old Bullet shape stays alive until the compound no longer points at it.
        const std::unique_ptr<btCollisionShape> old = ReplaceChildShape(*shape, std::move(next));
    }
}

btTransform BulletActor::ShapeInBody(const BulletShape& shape) const
{
    return m_CenterOfMass.inverse() * ToBt(shape.GetLocalPose());
}

// Recomputed from scratch, so adds, removals and trigger edits never leave the counts stale;
// m_GroupBits holds one bit per group in use.
void BulletActor::OnShapeChanged()
{
    m_TriggerShapeCount = 0;
    m_CcdShapeCount = 0;
    m_GroupBits = 0;
    for (const std::unique_ptr<BulletShape>& shape : m_Shapes) {
        m_TriggerShapeCount += shape->IsTrigger() ? 1 : 0;
        m_CcdShapeCount += shape->GetCCDSkeleton() != nullptr ? 1 : 0;
        m_GroupBits |= 1u << shape->GetGroup();
    }
    m_Scene.RefreshPairs(*this);
}

// Re-places every child from its shape's local pose relative to the centre of mass. It runs after
// the centre or any local pose changes.
void BulletActor::UpdateChildTransforms()
{
    const btTransform toBody = m_CenterOfMass.inverse();
    for (int i = 0; i < m_Compound->getNumChildShapes(); ++i) {
        const BulletShape* const shape = ShapeAtChild(i);
        m_Compound->updateChildTransform(i, toBody * ToBt(shape->GetLocalPose()), false);
    }
    // The child updates pass false to skip the bounds recalculation, so it is done once here.
    m_Compound->recalculateLocalAabb();
    if (m_Body->getBroadphaseHandle() != nullptr)
        m_Scene.GetWorld().updateSingleAabb(m_Body.get());
}

void BulletActor::SetGroup(int32_t group)
{
    if (group < 0 || group >= kPhysicsActorGroupCount) {
        VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "setGroup: actor group %d is not in 0..2", group);
        return;
    }
    m_Group = group;
}

void BulletActor::ApplyMaterial(const PhysicsMaterialDesc& material)
{
    // Only dynamic friction and restitution reach the Bullet body.
    m_Body->setFriction(material.dynamicFriction);
    m_Body->setRestitution(material.restitution);
}

// ---- Mass ----

Vector3f BulletActor::FromBtInertia() const
{
    return FromBt(m_Inertia);
}

// Ignored for actors without a body; zero, negative and non-finite masses are rejected.
void BulletActor::SetMass(float mass)
{
    if (!m_Dynamic)
        return;
    if (!IsPositiveFinite(mass)) {
        VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "setMass: the mass must be a positive number, not %g; kept %g", mass, m_Mass);
        return;
    }
    m_Mass = mass;
    ApplyMassProperties();
}

void BulletActor::SetMassSpaceInertia(const Vector3f& inertia)
{
    if (!m_Dynamic)
        return;
    // Zero components are allowed here, unlike for the mass.
    if (!IsFiniteVector(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f) {
        VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "setMassSpaceInertiaTensor: the inertia must be finite and not negative; kept the "
                            "previous one");
        return;
    }
    m_Inertia = ToBt(inertia);
    ApplyMassProperties();
}

// Changes only the origin; the centre-of-mass frame keeps its rotation.
void BulletActor::SetCenterOfMassLocalPosition(const Vector3f& position)
{
    if (!m_Dynamic || !CheckFinite(position, "setCMassOffsetLocalPosition"))
        return;
    btTransform centerOfMass = m_CenterOfMass;
    centerOfMass.setOrigin(ToBt(position));
    SetCenterOfMass(centerOfMass);
}

Vector3f BulletActor::GetCenterOfMassLocalPosition() const
{
    return FromBt(m_CenterOfMass.getOrigin());
}

Vector3f BulletActor::GetCenterOfMassGlobalPosition() const
{
    return FromBt(m_Body->getCenterOfMassPosition());
}

// The actor pose is read before the change and applied again after it, so moving the centre leaves
// the actor and its shapes where they were. The linear velocity then gains angular velocity x
// shift: spin (0,0,1) with the centre moved by (1,0,0) adds (0,1,0).
void BulletActor::SetCenterOfMass(const btTransform& centerOfMass)
{
    const btTransform actorPose = ActorTransform();
    const btVector3 oldCenter = m_Body->getCenterOfMassPosition();
    m_CenterOfMass = centerOfMass;
    UpdateChildTransforms();
    m_Body->setCenterOfMassTransform(actorPose * m_CenterOfMass);
    // The velocity is the centre's: moving the centre on a spinning body changes it.
    const btVector3 shift = m_Body->getCenterOfMassPosition() - oldCenter;
    m_Body->setLinearVelocity(m_Body->getLinearVelocity() + m_Body->getAngularVelocity().cross(shift));
    // Joints bound to this actor recompute their frames for the new centre.
    for (BulletJoint* const joint : m_Joints)
        joint->UpdateFrames();
}

// A totalMass of 0 keeps the current mass. Each solid child gets mass in proportion to its volume
// and triggers get none: volumes 1 and 3 with mass 8 give 2 and 6. Bullet then computes the
// principal frame and inertia. With no solid volume, only the mass is applied and the inertia
// stays as it was.
void BulletActor::UpdateMassFromShapes(float totalMass)
{
    if (!m_Dynamic)
        return;
    if (!std::isfinite(totalMass) || totalMass < 0.0f) {
        VELTO_PHYSICS_ERROR(m_Scene.GetSDK().GetErrorStream(), kPhysicsErrorInvalidParameter,
                            "updateMassFromShapes: the total mass must be 0 (keep) or positive, not %g", totalMass);
        return;
    }
    const float mass = totalMass > 0.0f ? totalMass : m_Mass;
    float solidVolume = 0.0f;
    for (int i = 0; i < m_Compound->getNumChildShapes(); ++i) {
        const BulletShape* const shape = ShapeAtChild(i);
        solidVolume += shape->IsTrigger() ? 0.0f : shape->GetVolume();
    }
    m_Mass = mass;
    if (solidVolume <= 0.0f) {
        ApplyMassProperties();
        return;
    }
    // Indexed by compound child, in the order calculatePrincipalAxisTransform expects.
    std::vector<btScalar> masses(static_cast<size_t>(m_Compound->getNumChildShapes()));
    for (int i = 0; i < m_Compound->getNumChildShapes(); ++i) {
        const BulletShape* const shape = ShapeAtChild(i);
        masses[static_cast<size_t>(i)] = shape->IsTrigger() ? 0.0f : mass * shape->GetVolume() / solidVolume;
    }
    btTransform principal;
    btVector3 inertia;
    m_Compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    m_Inertia = inertia;
    // principal is relative to the current body frame, so it is composed onto the old centre of
    // mass.
    SetCenterOfMass(m_CenterOfMass * principal);
    ApplyMassProperties();
}

// Kinematic bodies get zero mass and the kinematic collision flag, and are kept from deactivating.
// Other bodies get m_Mass and m_Inertia. Frozen axes then become 0 factors that also cut the
// current velocity. Gravity is either zeroed, with world gravity disabled, or copied from the
// world.
void BulletActor::ApplyMassProperties()
{
    if (!m_Dynamic)
        return;
    // Both flags are cleared first, so switching back from kinematic leaves neither set.
    int collisionFlags = m_Body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                         btCollisionObject::CF_KINEMATIC_OBJECT);
    if (ReadBodyFlag(kPhysicsBodyKinematic)) {
        m_Body->setMassProps(0, btVector3(0, 0, 0));
        collisionFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        m_Body->setCollisionFlags(collisionFlags);
        m_Body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        m_Body->setMassProps(m_Mass, m_Inertia);
        m_Body->setCollisionFlags(collisionFlags);
        // Only the forced-awake state from kinematic mode is lifted; a sleeping or active state is
        // left as it is.
        if (m_Body->getActivationState() == DISABLE_DEACTIVATION)
            m_Body->forceActivationState(ACTIVE_TAG);
    }
    m_Body->updateInertiaTensor();
    const uint32_t f = m_BodyFlags;
    m_Body->setLinearFactor(btVector3((f & kPhysicsBodyFreezePositionX) ? 0 : 1, (f & kPhysicsBodyFreezePositionY) ? 0 : 1,
                                      (f & kPhysicsBodyFreezePositionZ) ? 0 : 1));
    m_Body->setAngularFactor(btVector3((f & kPhysicsBodyFreezeRotationX) ? 0 : 1,
                                       (f & kPhysicsBodyFreezeRotationY) ? 0 : 1,
                                       (f & kPhysicsBodyFreezeRotationZ) ? 0 : 1));
    // Factors only scale what Bullet adds to the velocity, so the existing velocity is cut here as
    // well.
    m_Body->setLinearVelocity(m_Body->getLinearVelocity() * m_Body->getLinearFactor());
    m_Body->setAngularVelocity(m_Body->getAngularVelocity() * m_Body->getAngularFactor());
    if ((f & kPhysicsBodyDisableGravity) != 0) {
        m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(btVector3(0, 0, 0));
    } else {
        m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(m_Scene.GetWorld().getGravity());
    }
}

// Without a change to the kinematic flag, only the mass properties are reapplied. A body that
// stops being kinematic is woken at the end.
void BulletActor::SetBodyFlags(uint32_t flags)
{
    if (!m_Dynamic)
        return;
    const bool kinematicChanged = ((m_BodyFlags ^ flags) & kPhysicsBodyKinematic) != 0;
    m_BodyFlags = flags;
    if (!kinematicChanged) {
        ApplyMassProperties();
        return;
    }
    // Bullet sorts bodies into moving and not moving when they are added.
    btDiscreteDynamicsWorld& world = m_Scene.GetWorld();
    // Mass properties and triangle-mesh shapes are updated while the body is out of the world, and
    // ApplyMassProperties runs again after adding, as in the constructor.
    world.removeRigidBody(m_Body.get());
    ApplyMassProperties();
    RemakeTriangleMeshShapes();
    world.addRigidBody(m_Body.get());
    ApplyMassProperties();
    if (!ReadBodyFlag(kPhysicsBodyKinematic))
        m_Body->activate(true);
}

void BulletActor::SetSolverIterationCount(int32_t count)
{
    // Clamped into 1..255.
    m_SolverIterationCount = std::clamp(count, 1, 255);
}

// ---- Damping and velocities ----

void BulletActor::SetLinearDamping(float damping)
{
    if (CheckNonNegative(damping, "setLinearDamping"))
        m_LinearDamping = damping;
}

void BulletActor::SetAngularDamping(float damping)
{
    if (CheckNonNegative(damping, "setAngularDamping"))
        m_AngularDamping = damping;
}

// Sleeping bodies are skipped. Damping divides a velocity by 1 + damping x dt, so damping 2 over
// dt 0.5 halves it. An angular speed above maxAngularVelocity is scaled down to it, keeping its
// direction: speed 20 with a maximum of 10 is halved. A negative maximum means no limit.
void BulletActor::ApplyStepDamping(float dt, float maxAngularVelocity)
{
    if (!m_Body->isActive())
        return;
    if (m_LinearDamping > 0.0f)
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() * (1.0f / (1.0f + m_LinearDamping * dt)));
    btVector3 angular = m_Body->getAngularVelocity();
    if (m_AngularDamping > 0.0f)
        angular *= 1.0f / (1.0f + m_AngularDamping * dt);
    const btScalar speedSquared = angular.length2();
    if (maxAngularVelocity >= 0.0f && speedSquared > maxAngularVelocity * maxAngularVelocity)
        angular *= maxAngularVelocity / std::sqrt(speedSquared);
    m_Body->setAngularVelocity(angular);
}

void BulletActor::SetLinearVelocity(const Vector3f& velocity)
{
    if (!m_Dynamic || !CheckFinite(velocity, "setLinearVelocity"))
        return;
    // Frozen axes keep their position: Bullet's factors only scale impulses.
    m_Body->setLinearVelocity(ToBt(velocity) * m_Body->getLinearFactor());
    // Only a non-zero velocity wakes the body; setting zero leaves a sleeping body asleep.
    if (velocity != Vector3f::zero)
        m_Body->activate();
}

Vector3f BulletActor::GetLinearVelocity() const
{
    return m_Dynamic ? FromBt(m_Body->getLinearVelocity()) : Vector3f::zero;
}

void BulletActor::SetAngularVelocity(const Vector3f& velocity)
{
    if (!m_Dynamic || !CheckFinite(velocity, "setAngularVelocity"))
        return;
    m_Body->setAngularVelocity(ToBt(velocity) * m_Body->getAngularFactor());
    if (velocity != Vector3f::zero)
        m_Body->activate();
}

Vector3f BulletActor::GetAngularVelocity() const
{
    return m_Dynamic ? FromBt(m_Body->getAngularVelocity()) : Vector3f::zero;
}

Vector3f BulletActor::GetPointVelocity(const Vector3f& worldPoint) const
{
    if (!m_Dynamic)
        return Vector3f::zero;
    // Bullet takes the point relative to the centre of mass.
    return FromBt(m_Body->getVelocityInLocalPoint(ToBt(worldPoint) - m_Body->getCenterOfMassPosition()));
}

// ---- Forces ----

bool BulletActor::CanTakeForces() const
{
    return m_Dynamic && !ReadBodyFlag(kPhysicsBodyKinematic);
}

// The world-space inertia tensor times an angular quantity.
btVector3 BulletActor::WorldInertiaTimes(const btVector3& angular) const
{
    const btMatrix3x3& basis = m_Body->getWorldTransform().getBasis();
    const btVector3 local = angular * basis;   // basis^T x angular
    // The angular value is taken into the body frame (basis transposed times the value), scaled
    // per axis by the diagonal m_Inertia, then rotated back.
    return basis * (local * m_Inertia);
}

namespace {

// What a force mode asks: applied at once (an impulse) or over the step, and
// scaled by the mass (or inertia) so that it acts as a velocity change.
struct ForceKind {
    bool instant;
    bool perMass;
};

// Smooth modes act as their plain counterparts; an unknown mode falls back to a plain force.
ForceKind KindOf(PhysicsForceMode mode)
{
    switch (mode) {
    case kPhysicsForce: return {false, false};
    case kPhysicsAcceleration: return {false, true};
    case kPhysicsImpulse:
    case kPhysicsSmoothImpulse: return {true, false};
    case kPhysicsVelocityChange:
    case kPhysicsSmoothVelocityChange: return {true, true};
    }
    return {false, false};
}

} // namespace

// Acceleration and velocity-change modes are multiplied by the mass, so an acceleration of 2 on
// mass 3 applies 6. Forces add up until the step, while impulses change the velocity at once.
// Actors without a body, and kinematic ones, ignore forces.
void BulletActor::AddForce(const Vector3f& force, PhysicsForceMode mode)
{
    if (!CanTakeForces() || !CheckFinite(force, "addForce"))
        return;
    const ForceKind kind = KindOf(mode);
    const btVector3 f = kind.perMass ? ToBt(force) * m_Mass : ToBt(force);
    if (kind.instant)
        m_Body->applyCentralImpulse(f);
    else
        m_Body->applyCentralForce(f);
    m_Body->activate();
}

// The local direction is rotated by the actor's rotation; AddForce then checks it again.
void BulletActor::AddLocalForce(const Vector3f& force, PhysicsForceMode mode)
{
    if (!CheckFinite(force, "addLocalForce"))
        return;
    AddForce(FromBt(ActorTransform().getBasis() * ToBt(force)), mode);
}

void BulletActor::AddTorque(const Vector3f& torque, PhysicsForceMode mode)
{
    if (!CanTakeForces() || !CheckFinite(torque, "addTorque"))
        return;
    const ForceKind kind = KindOf(mode);
    // For torques, the per-mass modes scale by the world inertia tensor instead of the mass.
    const btVector3 t = kind.perMass ? WorldInertiaTimes(ToBt(torque)) : ToBt(torque);
    if (kind.instant)
        m_Body->applyTorqueImpulse(t);
    else
        m_Body->applyTorque(t);
    m_Body->activate();
}

void BulletActor::AddLocalTorque(const Vector3f& torque, PhysicsForceMode mode)
{
    if (!CheckFinite(torque, "addLocalTorque"))
        return;
    AddTorque(FromBt(ActorTransform().getBasis() * ToBt(torque)), mode);
}

void BulletActor::AddForceAtPosition(const Vector3f& force, const Vector3f& position, PhysicsForceMode mode)
{
    if (!CanTakeForces() || !CheckFinite(force, "addForceAtPos") || !CheckFinite(position, "addForceAtPos"))
        return;
    // Bullet takes the point relative to the centre of mass, not the actor origin.
    const btVector3 relative = ToBt(position) - m_Body->getCenterOfMassPosition();
    const ForceKind kind = KindOf(mode);
    const btVector3 f = kind.perMass ? ToBt(force) * m_Mass : ToBt(force);
    if (kind.instant)
        m_Body->applyImpulse(f, relative);
    else
        m_Body->applyForce(f, relative);
    m_Body->activate();
}

// ---- Sleep ----

bool BulletActor::IsSleeping() const
{
    // Only Bullet's sleeping state counts; a body still counting toward deactivation is awake.
    return m_Dynamic && m_Body->getActivationState() == ISLAND_SLEEPING;
}

void BulletActor::WakeUp(float wakeCounter)
{
    if (!CanTakeForces())
        return;
    m_Body->forceActivationState(ACTIVE_TAG);
    // A larger wakeCounter leaves less deactivation time already counted, so the body stays awake
    // longer; a counter at or above kPhysicsSleepDelay starts it at 0.
    m_Body->setDeactivationTime(std::max(0.0f, kPhysicsSleepDelay - wakeCounter));
}

void BulletActor::PutToSleep()
{
    if (!CanTakeForces())
        return;
    // Velocities are zeroed, so the body sleeps at rest.
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->forceActivationState(ISLAND_SLEEPING);
}

void BulletActor::SetSleepLinearVelocity(float velocity)
{
    if (!CheckNonNegative(velocity, "setSleepLinearVelocity"))
        return;
    m_SleepLinearVelocity = velocity;
    // Bullet takes both thresholds at once, so each setter passes the kept value of the other.
    m_Body->setSleepingThresholds(m_SleepLinearVelocity, m_SleepAngularVelocity);
}

void BulletActor::SetSleepAngularVelocity(float velocity)
{
    if (!CheckNonNegative(velocity, "setSleepAngularVelocity"))
        return;
    m_SleepAngularVelocity = velocity;
    m_Body->setSleepingThresholds(m_SleepLinearVelocity, m_SleepAngularVelocity);
}

} // namespace Velto
