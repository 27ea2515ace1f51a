#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/CollisionRecords.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Velto {

class Collider;
class Component;
class PhysicsActor;
class PhysicsContactReport;
class PhysicsScene;
class PhysicsSDK;
class PhysicsShape;
class PhysicsTriggerReport;
class PhysicsUserNotify;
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
    // Trigger shapes made from now on are hit by rays or not; existing ones keep their setting.
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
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
    // Bit n set when the layer collides with layer n, by the same rule.
    uint32_t GetLayerCollisionMask(int layer) const;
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

    // ---- Reports of the last steps, delivered after each fixed step ----
    std::vector<TriggerRecord>& GetTriggerQueue() { return m_TriggerQueue; }
    std::vector<ContactRecord>& GetContactQueue() { return m_ContactQueue; }
    std::vector<JointBreakRecord>& GetJointBreakQueue() { return m_JointBreakQueue; }
    // Sends the queued trigger, contact and joint-break messages, in that
    // order, with immediate destruction refused meanwhile; empties the queues.
    // Records whose objects no longer exist are skipped. A broken joint's
    // component is destroyed after its message (also when its game object
    // is inactive and gets none).
    void DeliverQueuedMessages();
    // Binds the main scene's report callbacks to this manager's queues.
    void InstallReportCallbacks();
    void RemoveReportCallbacks();

    // ---- Queries (main scene; layer mask bit n = layer n) ----
    // Closest hit within distance (+infinity reaches everything). A negative
    // or NaN distance, a non-finite origin or a zero or non-finite direction
    // answers false and leaves the hit untouched.
    bool Raycast(const Ray& ray, float distance, RaycastHit& outHit, int32_t layerMask);
    // Whether anything is hit; the hit, when given, is filled like Raycast's.
    bool RaycastScene(const Ray& ray, float distance, int layerMask, RaycastHit* hit) override;
    // Colliders the sphere touches (bounds alone do not count). The result is
    // kept in the manager and overwritten by the next query.
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, int32_t layerMask);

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
    std::vector<TriggerRecord> m_TriggerQueue;
    std::vector<ContactRecord> m_ContactQueue;
    std::vector<JointBreakRecord> m_JointBreakQueue;
    std::vector<PhysicsShape*> m_OverlapShapes;
    std::vector<Collider*> m_OverlapResults;
    std::unique_ptr<PhysicsTriggerReport> m_TriggerReport;
    std::unique_ptr<PhysicsContactReport> m_ContactReport;
    std::unique_ptr<PhysicsUserNotify> m_UserNotify;
};

// "Joint broken": told, in the physics step after the joint's OnJointBreak
// messages, of each broken joint still on its game object, with immediate
// destruction allowed; the player listens and destroys the joint's component
// at once. A joint no listener destroyed only loses its SDK joint.
using JointBrokenListener = void (*)(Component& joint);
void AddJointBrokenListener(JointBrokenListener listener);
void RemoveJointBrokenListener(JointBrokenListener listener);

// The manager of slot 10, or null.
PhysicsManager* GetPhysicsManager();
// Whether the scenes made after a level's objects are destroyed use
// continuous collision detection: data written by version 2.7a1 or later asks
// for it. The level loader sets it from the build settings before it reports
// the destruction; off until then.
void SetContinuousCollisionForNewScenes(bool enabled);
// Registers the physics classes with the class registry.
void RegisterPhysicsClasses();
// The process-wide SDK and its scenes; null before start-up, after shutdown
// and when the SDK could not be made.
PhysicsSDK* GetPhysicsSDK();
PhysicsScene* GetActivePhysicsScene();
PhysicsScene* GetInactivePhysicsScene();

} // namespace Velto
