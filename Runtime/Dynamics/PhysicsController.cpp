#include "Runtime/Dynamics/PhysicsController.h"

#include "Runtime/Dynamics/PhysicsSDK.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Velto {

namespace {

// Sweeps and slides per pass: enough for a corner and the surface after it.
constexpr int kMaxSlideIterations = 4;
// Shorter travel than this is not attempted.
constexpr float kMinTravel = 1e-6f;

bool IsFinitePosition(const PhysicsExtendedPosition& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

Vector3f ToFloat(const PhysicsExtendedPosition& p)
{
    return Vector3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

bool IsPositiveSize(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

} // namespace

struct PhysicsCapsuleController::SlideResult {
    uint32_t hits = 0;
    bool steepHit = false;   // a surface steeper than the slope limit was met
};

std::unique_ptr<PhysicsCapsuleController> PhysicsCapsuleController::Create(PhysicsScene& scene,
                                                                            const PhysicsCapsuleControllerDesc& desc)
{
    if (!IsPositiveSize(desc.radius) || !std::isfinite(desc.height) || desc.height < 0.0f ||
        !std::isfinite(desc.skinWidth) || desc.skinWidth < 0.0f || !std::isfinite(desc.stepOffset) ||
        desc.stepOffset < 0.0f || !(desc.slopeLimit >= 0.0f && desc.slopeLimit <= 1.0f) ||
        !IsFinitePosition(desc.position) || desc.group < 0 || desc.group >= kPhysicsGroupCount)
        return nullptr;

    PhysicsBodyDesc body;
    body.flags = kPhysicsBodyKinematic | kPhysicsBodyDisableGravity;
    PhysicsShapeDesc shape;
    shape.type = PhysicsShapeType::Capsule;
    shape.radius = desc.radius;
    shape.height = desc.height;
    shape.group = desc.group;
    shape.userData = desc.shapeUserData;
    PhysicsActorDesc actorDesc;
    actorDesc.globalPose.position = ToFloat(desc.position);
    actorDesc.shapes.push_back(shape);
    actorDesc.body = &body;
    PhysicsActor* const actor = scene.CreateActor(actorDesc);
    if (actor == nullptr)
        return nullptr;
    if (actor->GetShapeCount() == 0) {
        scene.ReleaseActor(*actor);
        return nullptr;
    }
    actor->GetShape(0)->userData = desc.shapeUserData;
    return std::unique_ptr<PhysicsCapsuleController>(new PhysicsCapsuleController(scene, desc, *actor));
}

PhysicsCapsuleController::PhysicsCapsuleController(PhysicsScene& scene, const PhysicsCapsuleControllerDesc& desc,
                                                   PhysicsActor& actor)
    : userData(desc.userData)
    , m_Scene(scene)
    , m_Actor(&actor)
    , m_HitReport(desc.hitReport)
    , m_Position(desc.position)
    , m_FilteredPosition(desc.position)
    , m_Radius(desc.radius)
    , m_Height(desc.height)
    , m_SlopeLimit(desc.slopeLimit)
    , m_SkinWidth(desc.skinWidth)
    , m_StepOffset(desc.stepOffset)
{
}

PhysicsCapsuleController::~PhysicsCapsuleController()
{
    m_Scene.ReleaseActor(*m_Actor);
}

void PhysicsCapsuleController::SetPosition(const PhysicsExtendedPosition& position)
{
    if (IsFinitePosition(position))
        m_Position = position;
}

void PhysicsCapsuleController::UpdateActor()
{
    m_FilteredPosition = m_Position;
    m_Actor->MoveGlobalPosition(ToFloat(m_Position));
}

void PhysicsCapsuleController::SetRadius(float radius)
{
    if (!IsPositiveSize(radius))
        return;
    m_Radius = radius;
    if (PhysicsShape* const shape = m_Actor->GetShape(0))
        shape->SetRadius(radius);
}

void PhysicsCapsuleController::SetHeight(float height)
{
    if (!std::isfinite(height) || height < 0.0f)
        return;
    m_Height = height;
    if (PhysicsShape* const shape = m_Actor->GetShape(0))
        shape->SetHeight(height);
}

// ---- Moving ----

// One pass of collide-and-slide: sweep, stop the skin width short of what is
// met, take the motion's part along the surface and sweep again. The sweep
// looks the skin width further than the motion: a surface within the skin
// counts as met, so a capsule resting the skin width above the ground meets
// it again on a downward move shorter than the skin. A surface steeper than
// the slope limit is slid along as if it stood upright when wallsUpright is
// set, so that it cannot be climbed; with one iteration the pass stops at the
// first surface.
void PhysicsCapsuleController::Slide(Vector3f& position, const Vector3f& motion, uint32_t groupMask,
                                     float minDistance, bool wallsUpright, SlideResult& result)
{
    const int iterations = wallsUpright ? kMaxSlideIterations : 1;
    const float threshold = std::max(minDistance, kMinTravel);
    Vector3f remaining = motion;
    for (int i = 0; i < iterations; ++i) {
        const float length = Magnitude(remaining);
        if (!(length > threshold))
            return;
        const Vector3f direction = remaining / length;
        const float reach = length + m_SkinWidth;
        PhysicsSweepHit hit;
        if (!m_Scene.SweepCapsule(m_Radius, m_Height, position, position + direction * reach, groupMask, m_Actor,
                                  hit)) {
            position = position + remaining;
            return;
        }
        const float travel = std::clamp(hit.fraction * reach - m_SkinWidth, 0.0f, length);
        position = position + direction * travel;
        ++result.hits;
        const bool steep = hit.normal.y < m_SlopeLimit;
        result.steepHit = result.steepHit || steep;
        PhysicsControllerShapeHit& report = m_Hits.emplace_back();
        report.shape = hit.shape;
        report.point = hit.point;
        report.normal = hit.normal;
        report.direction = direction;
        report.length = length;
        Vector3f normal = hit.normal;
        if (wallsUpright && steep) {
            const Vector3f flat(normal.x, 0.0f, normal.z);
            if (SqrMagnitude(flat) > 1e-8f)
                normal = Normalize(flat);
        }
        remaining = remaining - direction * travel;
        remaining = remaining - normal * Dot(remaining, normal);
    }
}

uint32_t PhysicsCapsuleController::Move(const Vector3f& motion, uint32_t groupMask, float minDistance)
{
    const Vector3f start = ToFloat(m_Position);
    const Vector3f side(motion.x, 0.0f, motion.z);
    const bool moveSideways = SqrMagnitude(side) > kMinTravel * kMinTravel;
    const float rise = std::max(0.0f, motion.y);
    const float fall = std::max(0.0f, -motion.y);

    // Step up (only when walking, not when rising), walk, then come down by
    // as much as was stepped plus the motion's fall. Landing on a surface
    // too steep to stand on after a step means the step carried the capsule
    // onto a slope it may not climb: the move is done again without it.
    uint32_t flags = 0;
    Vector3f position = start;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const float step = attempt == 0 && moveSideways && motion.y <= 0.0f ? m_StepOffset : 0.0f;
        flags = 0;
        position = start;
        m_Hits.clear();
        SlideResult up;
        Slide(position, Vector3f(0.0f, rise + step, 0.0f), groupMask, minDistance, false, up);
        const float climbed = position.y - start.y;
        if (up.hits > 0 && rise > 0.0f)
            flags |= kPhysicsControllerUp;
        SlideResult walk;
        Slide(position, side, groupMask, minDistance, true, walk);
        if (walk.steepHit)
            flags |= kPhysicsControllerSides;
        SlideResult down;
        Slide(position, Vector3f(0.0f, -(std::min(climbed, step) + fall), 0.0f), groupMask, minDistance, false, down);
        if (down.hits > 0)
            flags |= kPhysicsControllerDown;
        if (step == 0.0f || !down.steepHit)
            break;
    }
    m_Position.x += static_cast<double>(position.x - start.x);
    m_Position.y += static_cast<double>(position.y - start.y);
    m_Position.z += static_cast<double>(position.z - start.z);
    // The report may move this or another controller: it gets a copy.
    if (m_HitReport != nullptr && !m_Hits.empty()) {
        const std::vector<PhysicsControllerShapeHit> hits = std::move(m_Hits);
        m_Hits.clear();
        for (const PhysicsControllerShapeHit& hit : hits)
            m_HitReport->OnShapeHit(*this, hit);
    }
    return flags;
}

} // namespace Velto
