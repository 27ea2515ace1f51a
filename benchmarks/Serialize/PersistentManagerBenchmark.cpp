// Loading a generated level through the persistent manager, object by object
// on the main thread, against two floors measured in the same run: the raw
// read of the same bytes, and creating and registering the same objects
// without a file (what no loader can avoid). Two tree shapes: an 8-ary tree
// under one root, and 100 roots with the rest of the game objects shared out
// as their children; each at 1,000, 10,000 and 100,000 game objects, so that
// the time per object shows how loading grows with the level.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterClassTypes.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velto {
namespace {

constexpr int kChildrenPerNode = 8;
constexpr int kFlatParents = 100;                     // 100 roots, each with count / 100 - 1 children
constexpr InstanceID kFirstLevelID = 10002;           // the first ID after the start-up range

enum LevelShape { kEightAryTree = 0, kFlatParentsAndChildren = 1 };

// The father index of game object i of count in a shape; -1 for a root.
int FatherIndex(LevelShape shape, int count, int i)
{
    if (shape == kEightAryTree)
        return i > 0 ? (i - 1) / kChildrenPerNode : -1;
    // Parents first, then each parent's children in turn.
    return i < kFlatParents ? -1 : (i - kFlatParents) / (count / kFlatParents - 1);
}

std::string WriteLevel(LevelShape shape, int count)
{
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("velto-benchmark-level-" + std::to_string(shape) + "-" + std::to_string(count)))
                                 .string();
    std::vector<GameObject*> nodes;
    std::vector<Object*> objects;
    for (int i = 0; i < count; ++i) {
        GameObject& node = CreateGameObjectWithComponents(("Node" + std::to_string(i)).c_str(), {"Transform"});
        Transform& transform = *node.GetTransformPtr();
        const int father = FatherIndex(shape, count, i);
        if (father >= 0)
            transform.ReparentTransform(nodes[static_cast<size_t>(father)]->GetTransformPtr(), false);
        transform.SetLocalPosition(Vector3f(static_cast<float>(i), 1.0f, 2.0f));
        nodes.push_back(&node);
        objects.push_back(&node);
        objects.push_back(&transform);
    }
    WriteSerializedFile(file, objects);
    for (int i = 0; i < count; ++i) {
        if (FatherIndex(shape, count, i) < 0)
            DestroyObjectImmediately(nodes[static_cast<size_t>(i)]);
    }
    return file;
}

// The level files, each written once per process.
const std::string& LevelPath(LevelShape shape, int count)
{
    static std::map<std::pair<LevelShape, int>, std::string> paths;
    static const bool initialized = (InitializeObjectModel(), true);
    (void)initialized;
    std::string& path = paths[{shape, count}];
    if (path.empty())
        path = WriteLevel(shape, count);
    return path;
}

// Each game object with its transform.
int ObjectCount(int gameObjects)
{
    return 2 * gameObjects;
}

void SetObjectCounters(benchmark::State& state, int gameObjects)
{
    const double objects = ObjectCount(gameObjects);
    state.counters["objects"] = objects;
    state.counters["per object"] =
        benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Both shapes at 1,000, 10,000 and 100,000 game objects.
void LevelSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"flat", "gameObjects"});
    for (int count : {1000, 10000, 100000})
        for (int shape : {kEightAryTree, kFlatParentsAndChildren})
            benchmark->Args({shape, count});
}

void LoadLevelThroughThePersistentManager(benchmark::State& state)
{
    const LevelShape shape = static_cast<LevelShape>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const std::string& path = LevelPath(shape, count);
    std::vector<Object*> loaded;
    loaded.reserve(static_cast<size_t>(ObjectCount(count)));
    for (auto _ : state) {
        PathNamePersistentManager manager(2);
        manager.ReserveStartupIDRange();
        std::vector<int32_t> pathIDs;
        {
            manager.Lock();
            manager.GetSerializedFile(path)->ListLoadableObjects(pathIDs);
            manager.Unlock();
        }
        for (const int32_t pathID : pathIDs)
            loaded.push_back(PPtrToObject(manager.InstanceIDForPathAndLocalID(path, pathID)));
        state.PauseTiming();
        // Game objects and transforms alternate in the file: destroying every
        // root game object destroys everything.
        for (size_t i = 0; i < loaded.size(); i += 2) {
            if (FatherIndex(shape, count, static_cast<int>(i / 2)) < 0)
                DestroyObjectImmediately(loaded[i]);
        }
        loaded.clear();
        state.ResumeTiming();
    }
    SetObjectCounters(state, count);
}
BENCHMARK(LoadLevelThroughThePersistentManager)->Apply(LevelSizes)->Unit(benchmark::kMillisecond);

// Floor: the same objects created with their instance IDs and entered into
// the registry, with nothing read and nothing linked.
void CreateAndRegisterTheSameObjects(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    LevelPath(kEightAryTree, count);
    std::vector<Object*> created;
    created.reserve(static_cast<size_t>(ObjectCount(count)));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const InstanceID id = kFirstLevelID + 4 * i;
            created.push_back(CreateObjectOfClass(ClassIDs::GameObject, id));
            created.push_back(CreateObjectOfClass(ClassIDs::Transform, id + 2));
        }
        state.PauseTiming();
        for (Object* object : created)
            DeleteObjectInstance(object);
        created.clear();
        state.ResumeTiming();
    }
    SetObjectCounters(state, count);
}
BENCHMARK(CreateAndRegisterTheSameObjects)
    ->ArgName("gameObjects")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// Floor: the raw read of the level's bytes.
void ReadLevelBytes(benchmark::State& state)
{
    const std::string& path = LevelPath(static_cast<LevelShape>(state.range(0)), static_cast<int>(state.range(1)));
    const int64_t size = GetFileLength(path);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (auto _ : state) {
        ReadFileBytes(path, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(ReadLevelBytes)->Apply(LevelSizes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Velto
