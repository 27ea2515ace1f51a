// The pose write-back and interpolation of a fixed step with 1,000 sleeping
// and 100 awake interpolated rigidbodies, against a bare loop that sets the
// same 100 transforms twice (write-back, then interpolation) from their
// actors with collider messages off, as physics writes them. Both run the
// same simulation of the main scene; the bodies float apart without gravity,
// so the simulation itself costs little.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace Velto {
namespace {

constexpr int kSleeping = 1000;
constexpr int kAwake = 100;

// The managers in their slots and the bodies; everything goes at the end.
class BodyWorld {
public:
    BodyWorld()
    {
        Testing::InitializeObjectModelForTests();
        m_Time = CreateObjectOfClass<TimeManager>();
        m_Manager = CreateObjectOfClass<PhysicsManager>();
        SetManagerByIndex(kTimeManagerSlot, m_Time);
        SetManagerByIndex(kPhysicsManagerSlot, m_Manager);
        m_Manager->ActivateAfterLoad(kActivateDefault);
        for (int i = 0; i < kSleeping + kAwake; ++i) {
            GameObject& gameObject = CreateGameObjectWithComponents("Body", {"Transform"});
            gameObject.GetTransformPtr()->SetWorldPosition(Vector3f(static_cast<float>(i % 40) * 3.0f,
                                                                    static_cast<float>(i / 40) * 3.0f, 0.0f));
            AddComponent(gameObject, ClassIDs::BoxCollider);
            Rigidbody& body = *static_cast<Rigidbody*>(AddComponent(gameObject, ClassIDs::Rigidbody));
            body.SetUseGravity(false);
            if (i < kSleeping) {
                body.GetActor()->PutToSleep();
            } else {
                body.SetInterpolation(kRigidbodyInterpolate);
                body.SetVelocity(Vector3f(0.0f, 0.0f, 0.1f));
                m_Awake.push_back(&body);
            }
            m_Objects.push_back(&gameObject);
        }
        m_Time->SetTime(0.01);
    }
    ~BodyWorld()
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediately(gameObject);
        SetManagerByIndex(kPhysicsManagerSlot, nullptr);
        SetManagerByIndex(kTimeManagerSlot, nullptr);
        DeleteObjectInstance(m_Manager);
        DeleteObjectInstance(m_Time);
    }

    PhysicsManager& Manager() { return *m_Manager; }
    const std::vector<Rigidbody*>& Awake() const { return m_Awake; }

private:
    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Manager = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Rigidbody*> m_Awake;
};

void BM_FixedStepWriteBackAndInterpolation(benchmark::State& state)
{
    BodyWorld world;
    for (auto _ : state) {
        world.Manager().FixedStep();
        world.Manager().AfterFixedSteps();
    }
    state.SetItemsProcessed(state.iterations() * kAwake);
}
BENCHMARK(BM_FixedStepWriteBackAndInterpolation);

void BM_SimulateAndBareTransformLoop(benchmark::State& state)
{
    BodyWorld world;
    PhysicsScene& scene = *GetActivePhysicsScene();
    for (auto _ : state) {
        scene.Simulate(0.02f);
        scene.FetchResults();
        // As in the fixed step: colliders do not hear physics' own writes.
        world.Manager().SetTransformMessagesEnabled(false);
        for (int pass = 0; pass < 2; ++pass) {
            for (Rigidbody* body : world.Awake()) {
                const PhysicsPose pose = body->GetActor()->GetGlobalPose();
                body->GetTransformPtr()->SetWorldPositionAndRotation(pose.position, pose.rotation);
            }
        }
        world.Manager().SetTransformMessagesEnabled(true);
    }
    state.SetItemsProcessed(state.iterations() * kAwake);
}
BENCHMARK(BM_SimulateAndBareTransformLoop);

} // namespace
} // namespace Velto
