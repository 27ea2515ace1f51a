// One camera's render queue per frame: 1,000 visible mesh renderers with 10
// materials become render objects and pass entries sorted in the opaque
// order and drawn by the forward loop (lights selected, no light in the
// scene), against a raw floor that sorts the same keys (queue, material,
// distance) held in a plain array. Recording device with recording off.
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Each material serves 100 renderers, because renderer i takes material i % 10.
constexpr int kRendererCount = 1000;
constexpr int kMaterialCount = 10;

struct QueueScene {
    QueueScene()
    {
        Testing::InitializeObjectModelForTests();
        // Recording is turned off before the device is handed over. SetGfxDevice takes ownership
        // through the moved unique_ptr.
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        device->SetRecording(false);
        SetGfxDevice(std::move(device));
        ShaderText::InitializeGlobals();
        scene = CreateObjectOfClass<Scene>();
        SetManagerByIndex(kSceneSlot, scene);
        manager = CreateObjectOfClass<RenderManager>();
        SetManagerByIndex(kRenderManagerSlot, manager);
        manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        // Each material has its own shader text, named M0 to M9, with one empty pass. This gives
        // ten distinct materials for the sort to group.
        for (int i = 0; i < kMaterialCount; ++i)
            materials.push_back(Material::CreateFromShaderText(
                "Shader \"M" + std::to_string(i) + "\" { SubShader { Pass { } } }", 0));
        // Seed 5 makes the placement repeatable. x and y fall in [-5, 5] and depth falls in [30,
        // 150].
        std::mt19937 random(5);
        std::uniform_real_distribution<float> spread(-5.0f, 5.0f);
        std::uniform_real_distribution<float> depth(30.0f, 150.0f);
        for (int i = 0; i < kRendererCount; ++i) {
            GameObject& gameObject = CreateGameObjectWithComponents("renderer", {"MeshRenderer"});
            gameObject.GetTransformPtr()->SetLocalPosition(Vector3f(spread(random), spread(random), depth(random)));
            gameObject.QueryComponent<MeshRenderer>()->SetMaterialAt(materials[static_cast<size_t>(i % kMaterialCount)], 0);
            gameObjects.push_back(&gameObject);
        }
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        gameObjects.push_back(&cameraObject);
        camera = cameraObject.QueryComponent<Camera>();
        // The cull runs once, here. Both benchmarks reuse its visible node list, so no culling is
        // timed.
        UpdateQueuedRenderers();
        camera->Cull(camera->GetWorldPosition(), nullptr, false, false);
    }
    ~QueueScene()
    {
        // Renderers go first, and queued renderer updates are flushed before the materials they
        // reference are deleted. Manager slots are cleared before their objects are deleted.
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediately(gameObject);
        UpdateQueuedRenderers();
        for (Material* material : materials)
            DeleteObjectInstance(material);
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        SetManagerByIndex(kSceneSlot, nullptr);
        DeleteObjectInstance(manager);
        DeleteObjectInstance(scene);
    }

    Scene* scene = nullptr;
    RenderManager* manager = nullptr;
    Camera* camera = nullptr;
    std::vector<Material*> materials;
    std::vector<GameObject*> gameObjects;
};

// A function-local static is built on the first call, shared by both benchmarks and destroyed at
// exit.
QueueScene& GetQueueScene()
{
    static QueueScene scene;
    return scene;
}

void BM_RenderQueueBuildAndSort(benchmark::State& state)
{
    QueueScene& scene = GetQueueScene();
    // If the cull missed any renderer, the per-renderer rate would be wrong, so the run is
    // skipped.
    if (scene.camera->GetVisibleNodes().size() != kRendererCount) {
        state.SkipWithError("not every renderer is visible");
        return;
    }
    RenderLoop& loop = scene.camera->GetRenderLoop();
    for (auto _ : state) {
        // Each frame repeats the full sequence in this order: prepare the loop, build render
        // objects from the visible nodes, then prepare the forward loop over the opaque objects.
        loop.Prepare(*scene.camera, false);
        loop.BuildRenderObjects(scene.camera->GetVisibleNodes());
        loop.GetForwardLoop().Prepare(loop, loop.GetOpaqueObjects(), true, false);
        // The pass entries are the forward loop's output; DoNotOptimize keeps that work from being
        // discarded.
        benchmark::DoNotOptimize(loop.GetForwardLoop().GetPassEntries().data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_RenderQueueBuildAndSort);

// The floor: the same three keys and the entry index in a plain array,
// refilled and sorted each frame.
void BM_RenderQueueRawSortFloor(benchmark::State& state)
{
    QueueScene& scene = GetQueueScene();
    // The three sort keys plus the entry index, which makes equal keys sort in one fixed order.
    struct Key {
        int queue;
        InstanceID material;
        float distance;
        int index;
    };
    const std::vector<VisibleNode*>& visible = scene.camera->GetVisibleNodes();
    const Vector3f position = scene.camera->GetWorldPosition();
    // Keys are sized once, outside the timed loop, so no frame allocates.
    std::vector<Key> keys(visible.size());
    for (auto _ : state) {
        for (size_t i = 0; i < visible.size(); ++i) {
            const Vector3f centre = visible[i]->sceneNode->worldBounds.m_Center;
            // The queue is 2000 for every entry. The distance is the negated squared distance, so
            // the descending comparison below puts nearer entries first. For example, squared
            // distances 4 and 9 give -4 and -9, and -4 sorts first.
            keys[i] = {2000, scene.materials[i % kMaterialCount]->GetInstanceID(), -SqrMagnitude(centre - position),
                       static_cast<int>(i)};
        }
        // The order is queue ascending, then material instance ID ascending, then nearer first,
        // then index. The index keeps the ordering strict when all three keys tie.
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.queue != b.queue)
                return a.queue < b.queue;
            if (a.material != b.material)
                return a.material < b.material;
            if (a.distance != b.distance)
                return a.distance > b.distance;
            return a.index < b.index;
        });
        benchmark::DoNotOptimize(keys.data());
    }
    // Items are renderers, matching the engine benchmark, so both report the same unit.
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_RenderQueueRawSortFloor);

} // namespace
} // namespace Velto

