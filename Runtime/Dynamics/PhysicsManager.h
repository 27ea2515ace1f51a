#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Velto {

class PhysicsActor;
class PhysicsScene;
class PhysicsSDK;
class Rigidbody;
class Transform;

// Physic materials are not part of this engine: references to them are read,
// remapped and written like any reference but never resolve.
class PhysicMaterial {
public:
    static constexpr ClassID kClassID = 134;
    static const char* GetClassStringStatic() { return "PhysicMaterial"; }
};

// How a rigidbody's transform follows its actor between fixed steps.
enum RigidbodyInterpolation : int32_t {
    kRigidbodyNoInterpolation = 0,
    kRigidbodyInterpolate = 1,
    kRigidbodyExtrapolate = 2,
};

// A rigidbody whose actor is in the main scene, as the manager's lists see it.
// Owned and kept current by the rigidbody; the manager only points at it.
struct RigidbodyListNode {
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;
    PhysicsActor* actor = nullptr;
    int32_t interpolation = kRigidbodyNoInterpolation;
    int32_t drivenByTransform = 0;   // 1: a kinematic body moved from its transform; not written back
};

// A rigidbody that interpolates or extrapolates; owned by the rigidbody.
struct RigidbodyInterpolationNode {
    Vector3f previousPosition = Vector3f::zero;
    Quaternionf previousRotation = Quaternionf::identity;
    RigidbodyListNode* body = nullptr;
    int32_t teleported = 1;   // 1: not interpolated until the next fixed step
};

// The global physics settings and the physics work of the player loop: owns
// nothing of the SDK (the SDK and its two scenes are process-wide, made by
// InitializePhysics), keeps the serialized settings, applies the layer
// matrix, steps the main scene in each fixed step, writes simulated poses
// back to transforms parent before child and interpolates between steps.
// Every operation does nothing while there is no SDK. Main thread only.
class PhysicsManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDepthListCount = 64;

    PhysicsManager(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Process start-up and shutdown (class callbacks) ----
    static void InitializePhysics();
    static void CleanupPhysics();

    // ---- Settings ----
    const Vector3f& GetGravity() const { return m_Gravity; }
    // Stored for the next ActivateAfterLoad; a non-finite gravity is refused.
    void SetGravity(const Vector3f& gravity);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    int32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
    // Kept within 1..100; without an SDK the count is left unchanged.
    void SetSolverIterationCount(int32_t count);
    // Settings held by the SDK, in their serialized form.
    void SetBounceThreshold(float threshold);
    float GetBounceThreshold() const;
    void SetSleepVelocity(float velocity);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMinPenetrationForPenalty(float penetration);
    float GetMinPenetrationForPenalty() const;

    // Bit j of word i: layers i and j collide; only the smaller layer's word counts.
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // Whether layers a and b collide, read as ApplyLayerCollisionMatrix reads it.
    bool GetLayerCollision(int a, int b) const;
    // Sets or clears the pair's bit in both layers' words.
    void SetLayerCollision(int a, int b, bool collide);
    void ApplyLayerCollisionMatrix();
    void ApplyDefaultMaterial();

    // Switches "OnTransformChanged" off for the collider classes while physics writes poses.
    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    // ---- Rigidbody lists ----
    // Depth of the body's transform (0 = root); deeper than 62 is reported and kept at 63.
    void InsertRigidbodyByDepth(int depth, RigidbodyListNode& node);
    void RemoveRigidbody(RigidbodyListNode& node);
    void AddInterpolation(RigidbodyInterpolationNode& node);
    void RemoveInterpolation(RigidbodyInterpolationNode& node);
    const std::vector<RigidbodyListNode*>& GetRigidbodyDepthList(int depth) const;

    // ---- Object and GameManager overrides ----
    void ActivateAfterLoad(int loadMode) override;
    void ResetToDefaults() override;
    void AfterScriptUpdate() override;
    void BeforeFixedSteps() override;
    void BeforeRender() override;
    void FixedStep() override;
    void AfterFixedSteps() override;
    void AfterLevelObjectsDestroyed() override;
    void TimeScaleZeroStep() override;

protected:
    ~PhysicsManager() override;

private:
    void WriteBackPoses();
    void Interpolate(RigidbodyInterpolationNode& node, float t, float elapsed) const;

    Vector3f m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    bool m_RaycastsHitTriggers = true;
    bool m_TransformMessagesEnabled = true;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int32_t m_SolverIterationCount = 6;
    std::vector<ClassID> m_ColliderClassIDs;
    std::vector<RigidbodyInterpolationNode*> m_InterpolationList;
    std::array<std::vector<RigidbodyListNode*>, kDepthListCount> m_RigidbodyDepthLists;
    std::vector<uint32_t> m_LayerCollisionMatrix;
};

// The manager of slot 10, or null.
PhysicsManager* GetPhysicsManager();
// The process-wide SDK and its scenes; null before start-up, after shutdown
// and when the SDK could not be made.
PhysicsSDK* GetPhysicsSDK();
PhysicsScene* GetActivePhysicsScene();
PhysicsScene* GetInactivePhysicsScene();

} // namespace Velto
