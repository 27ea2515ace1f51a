// Culling one camera's view of the scene's renderers (half of them in view),
// against a raw floor: the same six-plane test with the per-layer far
// distance over a flat array of boxes. Counter: renderers culled per ms.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Intersection.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace Velto {
namespace {

// Far plane distance of the benchmark camera. It lies beyond the deepest renderer the scene places
// (150), so no renderer is lost to the far plane alone.
constexpr float kFar = 200.0f;

// No view matrix is multiplied in, so world space is the camera's view space and the projection
// alone maps world to clip.
Matrix4x4f CameraWorldToClip()
{
    Matrix4x4f projection;
    // A 90-degree field of view with aspect 1 and near plane 0.3.
    projection.SetPerspective(90.0f, 1.0f, 0.3f, kFar);
    return projection;   // at the origin, looking down -z
}

// count renderers, in front of the camera or behind it with equal odds, on
// layers 0 to 3.
struct CullingScene {
    // Both benchmarks build a scene with the same count and seed 3, so they test the same boxes.
    explicit CullingScene(int count)
    {
        Testing::InitializeObjectModelForTests();
        scene = CreateObjectOfClass<Scene>();
        SetManagerByIndex(kSceneSlot, scene);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
        std::uniform_real_distribution<float> depth(1.0f, 150.0f);
        for (int i = 0; i < count; ++i) {
            GameObject& gameObject = CreateGameObjectWithComponents("renderer", {"MeshRenderer"});
            gameObject.SetLayer(static_cast<uint32_t>(i % 4));
            // Even i get negative z, in front of a camera looking down -z; odd i get positive z,
            // behind it. For example, a depth of 37 gives z = -37 for i = 0 and z = 37 for i = 1.
            const float z = (i % 2 == 0 ? -1.0f : 1.0f) * depth(random);
            // The spread is scaled by 0.2, so x and y fall in [-8, 8].
            gameObject.GetTransformPtr()->SetLocalPosition(Vector3f(spread(random) * 0.2f, spread(random) * 0.2f, z));
            gameObjects.push_back(&gameObject);
        }
        // Bounds and layers are read from each renderer's scene node only after this call. They
        // are copied into the flat arrays that the floor benchmark walks.
        UpdateQueuedRenderers();
        for (GameObject* gameObject : gameObjects) {
            const SceneNode& node = gameObject->QueryComponent<MeshRenderer>()->GetSceneNode();
            boxes.push_back(node.worldBounds);
            layers.push_back(node.layer);
        }
        Culler::RegisterResults(results);
    }
    ~CullingScene()
    {
        // Results are unregistered before the renderers are destroyed, which reverses the setup
        // order.
        Culler::UnregisterResults(results);
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediately(gameObject);
        // The slot is cleared before the scene is deleted, so it never names a deleted scene.
        SetManagerByIndex(kSceneSlot, nullptr);
        DeleteObjectInstance(scene);
    }

    Scene* scene = nullptr;
    std::vector<GameObject*> gameObjects;
    std::vector<AABB> boxes;
    std::vector<int> layers;
    CullResults results;
    std::vector<VisibleNode*> visible;
};

// kIsRate divides the value by elapsed seconds. For example, 1000 iterations of 10000 renderers in
// 2 s gives 10000 / 2 = 5000 renderers per ms.
void SetRate(benchmark::State& state, int count)
{
    state.counters["renderers_per_ms"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count / 1000.0, benchmark::Counter::kIsRate);
}

void BM_CullScene(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CullingScene world(count);
    const Matrix4x4f worldToClip = CameraWorldToClip();
    // Zero for every layer. This matches the floor, which gives each layer the frustum's own far
    // distance.
    const float offsets[kCullingLayerCount] = {};
    for (auto _ : state) {
        Culler::Cull(world.results, Vector3f(0, 0, 0), worldToClip, ~0u, offsets, nullptr, world.visible, false, 1);
        benchmark::DoNotOptimize(world.visible.data());
    }
    // The size after the last iteration can be checked against the floor's visible count.
    state.counters["visible"] = static_cast<double>(world.visible.size());
    SetRate(state, count);
}
BENCHMARK(BM_CullScene)->Arg(1000)->Arg(10000);

void BM_CullFlatArrayFloor(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CullingScene world(count);
    const Matrix4x4f worldToClip = CameraWorldToClip();
    std::vector<const AABB*> visible;
    visible.reserve(world.boxes.size());
    for (auto _ : state) {
        // Planes are extracted inside the loop, so the floor pays for the extraction every frame,
        // as a cull does.
        Plane planes[kFrustumPlaneCount];
        const float farDistance = ExtractFrustumPlanes(worldToClip, planes).distance;
        float layerFar[kCullingLayerCount];
        for (float& distance : layerFar)
            distance = farDistance;
        visible.clear();
        for (size_t i = 0; i < world.boxes.size(); ++i) {
            // Every layer entry equals the frustum's far distance, so this write keeps the
            // per-layer lookup cost without changing the test.
            planes[kPlaneFar].distance = layerFar[world.layers[i]];
            if (IntersectAABBFrustum(world.boxes[i], planes))
                visible.push_back(&world.boxes[i]);
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = static_cast<double>(visible.size());
    SetRate(state, count);
}
BENCHMARK(BM_CullFlatArrayFloor)->Arg(1000)->Arg(10000);

} // namespace
} // namespace Velto
