// One character controller walking among 500 static boxes: the time of a
// move (step up, collide-and-slide, step down) against the time of one raw
// Bullet sweep of the same capsule over the same distance in the same world.
// A move does at least three sweeps and up to six on a slide.
#include "Runtime/Dynamics/PhysicsController.h"
#include "Runtime/Dynamics/PhysicsSDK.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>

namespace Velto {
namespace {

// 500 boxes in rows of 25 make 20 rows, 2 units apart.
constexpr int kBoxesPerRow = 25;
constexpr int kBoxCount = 500;
constexpr float kSpacing = 2.0f;
constexpr int kMoves = 1000;
// Bullet's capsule height is the cylinder part, so the capsule reaches 0.7 + 0.3 = 1.0 above and
// below its centre. A centre at 1.08 leaves the bottom 0.08 above the floor top, equal to the skin
// width.
constexpr float kRadius = 0.3f;
constexpr float kCylinder = 1.4f;
constexpr float kStandingY = 1.08f;

Vector3f BoxPosition(int index)
{
    // x = (index % 25 - 12) * 2 spans -24 to 24, and z = (index / 25 - 10) * 2 spans -20 to 18.
    // For example, index 0 gives (-24, 0.5, -20).
    const float x = (index % kBoxesPerRow - kBoxesPerRow / 2) * kSpacing;
    const float z = (index / kBoxesPerRow - kBoxCount / kBoxesPerRow / 2) * kSpacing;
    return Vector3f(x, 0.5f, z);
}

// Walks in a slow circle, with a little gravity, so it meets boxes and the floor.
Vector3f Motion(int move)
{
    // The angle advances 0.01 rad per move, covering 10 rad over 1000 moves. The horizontal step
    // is 0.1 per move and the downward step is 0.05.
    const float angle = static_cast<float>(move) * 0.01f;
    return Vector3f(std::cos(angle) * 0.1f, -0.05f, std::sin(angle) * 0.1f);
}

// Error reports are dropped, so no printing falls inside the timed moves.
class SilentErrors final : public PhysicsErrorStream {
public:
    void ReportError(int32_t, const char*, const char*, int32_t) override {}
    int32_t ReportAssertViolation(const char*, const char*, int32_t) override { return 0; }
    void Print(const char*) override {}
};

void BM_ControllerMove(benchmark::State& state)
{
    SilentErrors errors;
    std::unique_ptr<PhysicsSDK> sdk = CreatePhysicsSDK(errors);
    PhysicsScene& scene = *sdk->CreateScene();
    PhysicsActorDesc floor;
    // A centre at y = -0.5 with a y dimension of 0.5 matches the raw world's floor, whose top is
    // at y = 0.
    floor.globalPose.position = Vector3f(0.0f, -0.5f, 0.0f);
    floor.shapes.resize(1);
    floor.shapes[0].dimensions = Vector3f(100.0f, 0.5f, 100.0f);
    scene.CreateActor(floor);
    PhysicsActorDesc box;
    box.shapes.resize(1);
    for (int i = 0; i < kBoxCount; ++i) {
        box.globalPose.position = BoxPosition(i);
        scene.CreateActor(box);
    }
    // One zero-time step and fetch run after the actors are added and before the controller
    // exists, outside timing.
    scene.Simulate(0.0f);
    scene.FetchResults();
    PhysicsCapsuleControllerDesc desc;
    desc.position = {1.0, kStandingY, 1.0};
    desc.radius = kRadius;
    desc.height = kCylinder;
    // The slope limit is given as a cosine: cos 45 degrees is about 0.707.
    desc.slopeLimit = std::cos(45.0f * 3.14159265f / 180.0f);
    desc.skinWidth = 0.08f;
    desc.stepOffset = 0.3f;
    std::unique_ptr<PhysicsCapsuleController> controller = PhysicsCapsuleController::Create(scene, desc);
    // The controller keeps its position across iterations. Motion restarts at angle 0 each time,
    // so later iterations start from where the last one ended.
    for (auto _ : state) {
        for (int move = 0; move < kMoves; ++move)
            benchmark::DoNotOptimize(controller->Move(Motion(move), ~0u, 0.0f));
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
    controller.reset();
}
BENCHMARK(BM_ControllerMove)->Unit(benchmark::kMicrosecond);

void BM_RawCapsuleSweep(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape floorShape(btVector3(100.0f, 0.5f, 100.0f));
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
    world.addCollisionObject(&floor);
    // world is declared before this array, so the array is destroyed first. That is why the boxes
    // are removed from the world at the end.
    std::unique_ptr<btCollisionObject[]> boxes(new btCollisionObject[kBoxCount]);
    for (int i = 0; i < kBoxCount; ++i) {
        const Vector3f p = BoxPosition(i);
        boxes[i].setCollisionShape(&boxShape);
        boxes[i].setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addCollisionObject(&boxes[i]);
    }
    world.updateAabbs();
    // Bullet capsules lie along the Y axis, with the cylinder height given apart from the radius.
    const btCapsuleShape capsule(kRadius, kCylinder);
    btVector3 position(1.0f, kStandingY, 1.0f);
    for (auto _ : state) {
        for (int move = 0; move < kMoves; ++move) {
            const Vector3f m = Motion(move);
            // The sweep drops the vertical component and covers only the controller's horizontal
            // step.
            const btVector3 to = position + btVector3(m.x, 0.0f, m.z);
            // A fresh callback each move starts with a closest hit fraction of 1, meaning no hit.
            btCollisionWorld::ClosestConvexResultCallback sweep(position, to);
            world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), position),
                                  btTransform(btQuaternion::getIdentity(), to), sweep);
            // The position advances to the first hit. For example, a hit at fraction 0.4 moves
            // 0.04 of a 0.1 step; with no hit it moves the full step.
            position.setInterpolate3(position, to, sweep.m_closestHitFraction);
            benchmark::DoNotOptimize(sweep.m_closestHitFraction);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
    // All objects are removed while the world still holds pointers to them, before the boxes and
    // floor are destroyed.
    for (int i = 0; i < kBoxCount; ++i)
        world.removeCollisionObject(&boxes[i]);
    world.removeCollisionObject(&floor);
}
BENCHMARK(BM_RawCapsuleSweep)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Velto
