// The transform's hot paths: the cached world matrix after a change high in
// a chain, change notifications through a hierarchy, and a frame that moves
// 10,000 transforms and reads every world position, against the same
// arithmetic over a flat array of records.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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

// ---- A frame of moves and world-position reads over 10,000 transforms ----

constexpr int kFrameTransformCount = 10000;
constexpr int kFrameChildrenPerNode = 8;
constexpr int kFrameFlatParents = 100;   // 100 roots x 99 children

// The father index of transform i; -1 for a root. Fathers come before their
// children (parent-first order). Shape 0: 8-ary tree; 1: 100 x 99.
int FrameFatherIndex(int shape, int i)
{
    if (shape == 0)
        return i > 0 ? (i - 1) / kFrameChildrenPerNode : -1;
    return i < kFrameFlatParents ? -1 : (i - kFrameFlatParents) / (kFrameTransformCount / kFrameFlatParents - 1);
}

// What a record of the flat floor holds: the local pose and the father index.
struct PoseRecord {
    int father;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

Vector3f FramePosition(int i, float offset)
{
    return Vector3f(0.001f * static_cast<float>(i) + offset, 0.5f, -0.25f);
}

std::vector<PoseRecord> MakeFrameRecords(int shape)
{
    std::vector<PoseRecord> records(kFrameTransformCount);
    for (int i = 0; i < kFrameTransformCount; ++i) {
        const float angle = 0.01f * static_cast<float>(i % 37);
        records[i] = {FrameFatherIndex(shape, i), FramePosition(i, 0.0f),
                      NormalizeQuaternion(AxisAngleToQuaternion(Normalize(Vector3f(1.0f, 2.0f, 3.0f)), angle)),
                      Vector3f(1.0f, 1.0f + 0.001f * static_cast<float>(i % 5), 1.0f)};
    }
    return records;
}

std::vector<Transform*> MakeFrameTransforms(int shape)
{
    Testing::InitializeObjectModelForTests();
    const std::vector<PoseRecord> records = MakeFrameRecords(shape);
    std::vector<Transform*> transforms;
    transforms.reserve(kFrameTransformCount);
    for (int i = 0; i < kFrameTransformCount; ++i) {
        Transform& transform = *CreateGameObjectWithComponents("Node", {"Transform"}).GetTransformPtr();
        if (records[i].father >= 0)
            transform.ReparentTransform(transforms[static_cast<size_t>(records[i].father)], false);
        transform.SetLocalRotationPositionScale(records[i].rotation, records[i].position, records[i].scale);
        transforms.push_back(&transform);
    }
    return transforms;
}

// The floor's world position: the engine's walk over the records.
Vector3f RecordWorldPosition(const std::vector<PoseRecord>& records, int index)
{
    Vector3f position = records[static_cast<size_t>(index)].position;
    for (int father = records[static_cast<size_t>(index)].father; father >= 0;
         father = records[static_cast<size_t>(father)].father) {
        const PoseRecord& record = records[static_cast<size_t>(father)];
        position = RotateVectorByQuat(record.rotation, Scale(record.scale, position)) + record.position;
    }
    return position;
}

bool SameBits(const Vector3f& a, const Vector3f& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3f)) == 0;
}

void BM_MoveAndReadWorldPositions(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    std::vector<Transform*> transforms = MakeFrameTransforms(shape);
    std::vector<PoseRecord> records = MakeFrameRecords(shape);
    for (int i = 0; i < kFrameTransformCount; ++i) {
        // The transform keeps its rotation normalized its own way.
        records[static_cast<size_t>(i)].rotation = transforms[static_cast<size_t>(i)]->GetLocalRotation();
        if (!SameBits(transforms[static_cast<size_t>(i)]->ComputeWorldPosition(), RecordWorldPosition(records, i))) {
            state.SkipWithError("the engine's world position differs from the floor's");
            break;
        }
    }
    std::vector<Vector3f> world(kFrameTransformCount);
    float offset = 0.0f;
    for (auto _ : state) {
        offset += 0.001f;
        for (int i = 0; i < kFrameTransformCount; ++i)
            transforms[static_cast<size_t>(i)]->SetLocalPosition(FramePosition(i, offset));
        for (int i = 0; i < kFrameTransformCount; ++i)
            world[static_cast<size_t>(i)] = transforms[static_cast<size_t>(i)]->ComputeWorldPosition();
        benchmark::DoNotOptimize(world.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrameTransformCount);
    std::vector<GameObject*> roots;
    for (Transform* transform : transforms) {
        if (transform->GetParent() == nullptr)
            roots.push_back(&transform->GetGameObject());
    }
    for (GameObject* root : roots)
        DestroyGameObjectHierarchy(*root);
}
BENCHMARK(BM_MoveAndReadWorldPositions)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Floor: the same moves and the same arithmetic over flat records in
// parent-first order.
void BM_MoveAndReadWorldPositionsFlatArray(benchmark::State& state)
{
    std::vector<PoseRecord> records = MakeFrameRecords(static_cast<int>(state.range(0)));
    std::vector<Vector3f> world(kFrameTransformCount);
    float offset = 0.0f;
    for (auto _ : state) {
        offset += 0.001f;
        for (int i = 0; i < kFrameTransformCount; ++i)
            records[static_cast<size_t>(i)].position = FramePosition(i, offset);
        for (int i = 0; i < kFrameTransformCount; ++i)
            world[static_cast<size_t>(i)] = RecordWorldPosition(records, i);
        benchmark::DoNotOptimize(world.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrameTransformCount);
}
BENCHMARK(BM_MoveAndReadWorldPositionsFlatArray)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Velto
