// The transform's hot paths: the cached world matrix after a change high in
// a chain, and change notifications through a hierarchy.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace Velto {
namespace {

// A chain of `depth` transforms, each the child of the previous one.
std::vector<Transform*> MakeChain(int depth)
{
    Testing::InitializeObjectModelForTests();
    std::vector<Transform*> chain;
    for (int i = 0; i < depth; ++i) {
        Transform& transform = *CreateGameObjectWithComponents("Link", {"Transform"}).GetTransformPtr();
        if (!chain.empty())
            transform.ReparentTransform(chain.back(), false);
        transform.SetLocalPosition(Vector3f(0.1f, 0.2f, 0.3f));
        transform.SetLocalEulerAngles(Vector3f(1.0f, 2.0f, 3.0f));
        chain.push_back(&transform);
    }
    return chain;
}

void BM_LocalToWorldAfterRootChange(benchmark::State& state)
{
    std::vector<Transform*> chain = MakeChain(static_cast<int>(state.range(0)));
    Matrix4x4f matrix;
    float x = 0.0f;
    for (auto _ : state) {
        chain.front()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        x += 0.001f;
        benchmark::DoNotOptimize(chain.back()->ComputeLocalToWorld(matrix));
    }
    DestroyGameObjectHierarchy(chain.front()->GetGameObject());
}
BENCHMARK(BM_LocalToWorldAfterRootChange)->Arg(8)->Arg(40);

void BM_CachedLocalToWorld(benchmark::State& state)
{
    std::vector<Transform*> chain = MakeChain(8);
    Matrix4x4f matrix;
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.back()->ComputeLocalToWorld(matrix));
    DestroyGameObjectHierarchy(chain.front()->GetGameObject());
}
BENCHMARK(BM_CachedLocalToWorld);

// A root with `count` children and nobody listening: the cost of the
// invalidation walk and its interest tests.
void BM_SendTransformChangedToChildren(benchmark::State& state)
{
    Testing::InitializeObjectModelForTests();
    Transform& root = *CreateGameObjectWithComponents("Root", {"Transform"}).GetTransformPtr();
    for (int i = 0; i < state.range(0); ++i)
        CreateGameObjectWithComponents("Child", {"Transform"}).GetTransformPtr()->ReparentTransform(&root, false);
    for (auto _ : state)
        root.SetLocalRotation(Quaternionf::identity);
    DestroyGameObjectHierarchy(root.GetGameObject());
}
BENCHMARK(BM_SendTransformChangedToChildren)->Arg(100);

} // namespace
} // namespace Velto
