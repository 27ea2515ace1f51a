// The cost of the physics layer over Bullet: the same world of 1,000 boxes
// settling on a floor, stepped 300 times through the layer and through Bullet
// directly. Both worlds use what the layer builds: one compound per body, the
// same solver iterations, skin (linear slop), friction, sleep thresholds and
// sleep delay.
#include "Runtime/Dynamics/PhysicsSDK.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace Velto {
namespace {

// The grid is kSide cubed, 1,000 boxes, and both benchmarks loop over kSide * kSide * kSide of
// them.
constexpr int kSide = 10;             // 10 x 10 columns of 10 boxes
constexpr float kSpacing = 1.5f;      // between columns
constexpr float kLayerGap = 1.1f;     // between boxes of a column
constexpr int kSteps = 300;
// Fixed time step in seconds: the 300 steps simulate 6 seconds of settling.
constexpr float kStep = 0.02f;
// Solver iterations are set on the layer's body desc and on Bullet's solver info, so both worlds
// solve with the same count.
constexpr int kIterations = 6;

// Maps an index in [0, 1000) to a cell with x fastest, then z, then the layer y. Subtracting kSide
// / 2 = 5 centres the columns, so x and z run from -7.5 to 6. For example, index 237 gives x = 7,
// z = 3 and y = 2, which places the box at (3, 2.8, -3).
Vector3f BoxPosition(int index)
{
    const int x = index % kSide;
    const int z = (index / kSide) % kSide;
    const int y = index / (kSide * kSide);
    return Vector3f((x - kSide / 2) * kSpacing, 0.6f + y * kLayerGap, (z - kSide / 2) * kSpacing);
}

// Drops every error, assertion and print, so reporting adds nothing to the timed steps.
class SilentErrors final : public PhysicsErrorStream {
public:
    void ReportError(int32_t, const char*, const char*, int32_t) override {}
    int32_t ReportAssertViolation(const char*, const char*, int32_t) override { return 0; }
    void Print(const char*) override {}
};

void BM_LayerStep(benchmark::State& state)
{
    SilentErrors errors;
    // Each iteration builds a fresh SDK, scene and boxes with timing paused, so only the 300
    // Simulate and FetchResults pairs are measured.
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PhysicsSDK> sdk = CreatePhysicsSDK(errors);
        PhysicsScene& scene = *sdk->CreateScene();
        scene.SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        // The raw world gives each body a friction of 0.6 to match this material.
        scene.LoadMaterial(0, {0.6f, 0.6f, 0.0f});
        PhysicsActorDesc floor;
        floor.globalPose.position = Vector3f(0.0f, -0.5f, 0.0f);
        floor.shapes.resize(1);
        // These half extents and the centre at -0.5 put the top of the floor at y = 0, the same
        // floor that RawWorld::Add builds.
        floor.shapes[0].dimensions = Vector3f(50.0f, 0.5f, 50.0f);
        scene.CreateActor(floor);
        PhysicsBodyDesc body;
        body.solverIterationCount = kIterations;
        body.angularDamping = 0.0f;
        PhysicsActorDesc box;
        box.shapes.resize(1);
        // One body desc is shared by every box actor; it stays alive across all the CreateActor
        // calls in this scope.
        box.body = &body;
        for (int i = 0; i < kSide * kSide * kSide; ++i) {
            box.globalPose.position = BoxPosition(i);
            scene.CreateActor(box);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            scene.Simulate(kStep);
            scene.FetchResults();
        }
        // Teardown of the whole SDK is paused as well, so destruction stays out of the
        // measurement.
        state.PauseTiming();
        sdk.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerStep)->Unit(benchmark::kMillisecond);

// The raw world owns everything it makes; torn down outside the timing.
struct RawWorld {
    // Members are declared in dependency order and destroyed in reverse: bodies, then shapes, then
    // the world, before the solver, broadphase, dispatcher and configuration it points at.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher {&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world {&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    // Wraps each box in a compound with an identity child, matching the layer's one compound per
    // body. A mass of 0 leaves the inertia at zero and makes a static body. With no motion state,
    // the start transform sets the pose. The box and the compound are both owned by shapes.
    btRigidBody& Add(const btVector3& halfExtents, const btVector3& position, float mass)
    {
        shapes.push_back(std::make_unique<btBoxShape>(halfExtents));
        btCollisionShape* const box = shapes.back().get();
        auto compound = std::make_unique<btCompoundShape>();
        compound->addChildShape(btTransform::getIdentity(), box);
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f)
            compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
        info.m_startWorldTransform.setOrigin(position);
        info.m_friction = 0.6f;
        info.m_linearSleepingThreshold = 0.15f;
        info.m_angularSleepingThreshold = 0.14f;
        // The compound moves into shapes only after info has taken its raw pointer; moving the
        // unique_ptr leaves the object where it is.
        shapes.push_back(std::move(compound));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return *bodies.back();
    }

    // Bodies are removed from the world before the members are destroyed, so the world never holds
    // a freed body.
    ~RawWorld()
    {
        for (const std::unique_ptr<btRigidBody>& body : bodies)
            world.removeRigidBody(body.get());
    }
};

void BM_RawBulletStep(benchmark::State& state)
{
    SilentErrors errors;
    const std::unique_ptr<PhysicsSDK> sdk = CreatePhysicsSDK(errors);   // the same Bullet globals as the layer
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<RawWorld>();
        raw->world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        raw->world.getSolverInfo().m_numIterations = kIterations;
        // Bullet's linear slop takes the layer's skin width, read from the same SDK.
        raw->world.getSolverInfo().m_linearSlop = sdk->GetParameter(kPhysicsSkinWidth);   // the layer's skin
        raw->Add(btVector3(50.0f, 0.5f, 50.0f), btVector3(0.0f, -0.5f, 0.0f), 0.0f);
        for (int i = 0; i < kSide * kSide * kSide; ++i) {
            const Vector3f p = BoxPosition(i);
            raw->Add(btVector3(0.5f, 0.5f, 0.5f), btVector3(p.x, p.y, p.z), 1.0f);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            raw->world.stepSimulation(kStep, 0);
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawBulletStep)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Velto
