#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

// The character-controller part of the physics layer: an upright capsule
// moved by collide-and-slide over the scene's capsule sweeps, with a step
// offset and a slope limit. Each controller keeps a kinematic actor with one
// capsule shape in the scene, so triggers, ray casts and bodies meet it; the
// actor follows the controller's position only when told (UpdateActor).
// Positions are capsule centres in double precision. Main thread only.
namespace Velto {

class PhysicsActor;
class PhysicsCapsuleController;
class PhysicsScene;
class PhysicsShape;

// A world position kept in double precision.
struct PhysicsExtendedPosition {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Collision flags of a move.
enum PhysicsControllerFlag : uint32_t {
    kPhysicsControllerSides = 1,
    kPhysicsControllerUp = 2,
    kPhysicsControllerDown = 4,
};

// One shape touched during a move.
struct PhysicsControllerShapeHit {
    PhysicsShape* shape = nullptr;
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    Vector3f direction = Vector3f::zero;   // unit direction of the sweep that met it
    float length = 0.0f;                   // length of that sweep
};

// Called at the end of a move for every shape hit, in the order met. The
// report only takes note: it must not move or release controllers.
class PhysicsControllerHitReport {
public:
    virtual ~PhysicsControllerHitReport() = default;
    virtual void OnShapeHit(PhysicsCapsuleController& controller, const PhysicsControllerShapeHit& hit) = 0;
};

struct PhysicsCapsuleControllerDesc {
    PhysicsExtendedPosition position;
    float radius = 0.5f;
    float height = 1.0f;        // cylinder length between the cap centres
    float slopeLimit = 0.707f;  // cosine of the steepest walkable slope; 0 walks everything
    float skinWidth = 0.1f;     // gap kept between the capsule and what it touches
    float stepOffset = 0.5f;    // highest step climbed
    int32_t group = 0;          // collision group of the actor's shape
    PhysicsControllerHitReport* hitReport = nullptr;
    void* userData = nullptr;
    void* shapeUserData = nullptr;
};

class PhysicsCapsuleController {
public:
    // Null when the description is refused (sizes not positive and finite, a negative skin
    // width or step offset, a slope limit outside 0..1, a non-finite position).
    static std::unique_ptr<PhysicsCapsuleController> Create(PhysicsScene& scene, const PhysicsCapsuleControllerDesc& desc);
    ~PhysicsCapsuleController();
    PhysicsCapsuleController(const PhysicsCapsuleController&) = delete;
    PhysicsCapsuleController& operator=(const PhysicsCapsuleController&) = delete;

    // Moves by the motion against the solid shapes whose group is in the
    // mask; returns PhysicsControllerFlag bits. Travel below minDistance is
    // not attempted. A non-finite motion is refused by the caller.
    uint32_t Move(const Vector3f& motion, uint32_t groupMask, float minDistance);

    const PhysicsExtendedPosition& GetPosition() const { return m_Position; }
    // The position the actor was last put at.
    const PhysicsExtendedPosition& GetFilteredPosition() const { return m_FilteredPosition; }
    // Teleports the controller (the actor follows at the next UpdateActor).
    void SetPosition(const PhysicsExtendedPosition& position);
    // Puts the actor at the controller's position.
    void UpdateActor();

    void SetRadius(float radius);
    void SetHeight(float height);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetStepOffset() const { return m_StepOffset; }

    PhysicsActor& GetActor() const { return *m_Actor; }
    PhysicsScene& GetScene() const { return m_Scene; }

    void* userData = nullptr;

private:
    PhysicsCapsuleController(PhysicsScene& scene, const PhysicsCapsuleControllerDesc& desc, PhysicsActor& actor);

    struct SlideResult;
    // Collide-and-slide of one pass from position by motion.
    void Slide(Vector3f& position, const Vector3f& motion, uint32_t groupMask, float minDistance, bool wallsUpright,
               SlideResult& result);

    PhysicsScene& m_Scene;
    PhysicsActor* m_Actor;
    PhysicsControllerHitReport* m_HitReport;
    PhysicsExtendedPosition m_Position;
    PhysicsExtendedPosition m_FilteredPosition;
    float m_Radius;
    float m_Height;
    float m_SlopeLimit;
    float m_SkinWidth;
    float m_StepOffset;
    std::vector<PhysicsControllerShapeHit> m_Hits;   // of the move under way
};

} // namespace Velto
