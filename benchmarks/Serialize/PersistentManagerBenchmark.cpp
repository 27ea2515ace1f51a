// Loading a generated level through the persistent manager, object by object
// on the main thread, against two floors measured in the same run: the raw
// read of the same bytes, and creating and registering the same objects
// without a file (what no loader can avoid). Two tree shapes: an 8-ary tree
// under one root, and 100 roots of 99 children each.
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
#include <string>
#include <vector>

namespace Velto {
namespace {

constexpr int kGameObjectCount = 10000;
constexpr int kObjectCount = 2 * kGameObjectCount;   // each game object with its transform
constexpr int kChildrenPerNode = 8;
constexpr int kFlatParents = 100;                     // 100 roots x 99 children = 10,000 game objects
constexpr InstanceID kFirstLevelID = 10002;           // the first ID after the start-up range

enum LevelShape { kEightAryTree = 0, kFlatParentsAndChildren = 1 };

// The father index of game object i in a shape; -1 for a root.
int FatherIndex(LevelShape shape, int i)
{
    if (shape == kEightAryTree)
        return i > 0 ? (i - 1) / kChildrenPerNode : -1;
    // Parents first, then each parent's 99 children in turn.
    return i < kFlatParents ? -1 : (i - kFlatParents) / (kGameObjectCount / kFlatParents - 1);
}

std::string WriteLevel(LevelShape shape)
{
    const std::string file =
        (std::filesystem::temp_directory_path() / ("velto-benchmark-level-" + std::to_string(shape))).string();
    std::vector<GameObject*> nodes;
    std::vector<Object*> objects;
    for (int i = 0; i < kGameObjectCount; ++i) {
        GameObject& node = CreateGameObjectWithComponents(("Node" + std::to_string(i)).c_str(), {"Transform"});
        Transform& transform = *node.GetTransformPtr();
        const int father = FatherIndex(shape, i);
        if (father >= 0)
            transform.ReparentTransform(nodes[static_cast<size_t>(father)]->GetTransformPtr(), false);
        transform.SetLocalPosition(Vector3f(static_cast<float>(i), 1.0f, 2.0f));
        nodes.push_back(&node);
        objects.push_back(&node);
        objects.push_back(&transform);
    }
    WriteSerializedFile(file, objects);
    for (int i = 0; i < kGameObjectCount; ++i) {
        if (FatherIndex(shape, i) < 0)
            DestroyObjectImmediately(nodes[static_cast<size_t>(i)]);
    }
    return file;
}

// The level files, written once per process.
const std::string& LevelPath(LevelShape shape)
{
    static const std::string paths[] = {(InitializeObjectModel(), WriteLevel(kEightAryTree)),
                                        WriteLevel(kFlatParentsAndChildren)};
    return paths[shape];
}

void SetObjectCounters(benchmark::State& state)
{
    state.counters["objects"] = kObjectCount;
    state.counters["per object"] =
        benchmark::Counter(kObjectCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LoadLevelThroughThePersistentManager(benchmark::State& state)
{
    const LevelShape shape = static_cast<LevelShape>(state.range(0));
    const std::string& path = LevelPath(shape);
    std::vector<Object*> loaded;
    loaded.reserve(kObjectCount);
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
            if (FatherIndex(shape, static_cast<int>(i / 2)) < 0)
                DestroyObjectImmediately(loaded[i]);
        }
        loaded.clear();
        state.ResumeTiming();
    }
    SetObjectCounters(state);
}
BENCHMARK(LoadLevelThroughThePersistentManager)
    ->ArgName("flat")
    ->Arg(kEightAryTree)
    ->Arg(kFlatParentsAndChildren)
    ->Unit(benchmark::kMillisecond);

// Floor: the same 20,000 objects created with their instance IDs and entered
// into the registry, with nothing read and nothing linked.
void CreateAndRegisterTheSameObjects(benchmark::State& state)
{
    LevelPath(kEightAryTree);
    std::vector<Object*> created;
    created.reserve(kObjectCount);
    for (auto _ : state) {
        for (int i = 0; i < kGameObjectCount; ++i) {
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
    SetObjectCounters(state);
}
BENCHMARK(CreateAndRegisterTheSameObjects)->Unit(benchmark::kMillisecond);

// Floor: the raw read of the level's bytes.
void ReadLevelBytes(benchmark::State& state)
{
    const std::string& path = LevelPath(static_cast<LevelShape>(state.range(0)));
    const int64_t size = GetFileLength(path);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (auto _ : state) {
        ReadFileBytes(path, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(ReadLevelBytes)->ArgName("flat")->Arg(kEightAryTree)->Arg(kFlatParentsAndChildren)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Velto
