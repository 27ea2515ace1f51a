// Loading a generated level through the persistent manager, object by object
// on the main thread, against the raw read of the same bytes.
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

// The level file, written once per process.
const std::string& LevelPath()
{
    static const std::string path = [] {
        // Once: the level is written once per process.
        InitializeObjectModel();
        const std::string file = (std::filesystem::temp_directory_path() / "velto-benchmark-level").string();
        // A tree of game objects, eight children to a node, each with a Transform.
        std::vector<GameObject*> nodes;
        std::vector<Object*> objects;
        for (int i = 0; i < kGameObjectCount; ++i) {
            GameObject& node = CreateGameObjectWithComponents(("Node" + std::to_string(i)).c_str(), {"Transform"});
            Transform& transform = *node.GetTransformPtr();
            if (i > 0)
                transform.ReparentTransform(nodes[static_cast<size_t>((i - 1) / kChildrenPerNode)]->GetTransformPtr(), false);
            transform.SetLocalPosition(Vector3f(static_cast<float>(i), 1.0f, 2.0f));
            nodes.push_back(&node);
            objects.push_back(&node);
            objects.push_back(&transform);
        }
        WriteSerializedFile(file, objects);
        DestroyObjectImmediately(nodes.front());
        return file;
    }();
    return path;
}

void LoadLevelThroughThePersistentManager(benchmark::State& state)
{
    const std::string& path = LevelPath();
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
        // The first object is the root game object: its hierarchy is everything.
        DestroyObjectImmediately(loaded.front());
        loaded.clear();
        state.ResumeTiming();
    }
    state.counters["objects"] = kObjectCount;
    state.counters["per object"] =
        benchmark::Counter(kObjectCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LoadLevelThroughThePersistentManager)->Unit(benchmark::kMillisecond);

void ReadLevelBytes(benchmark::State& state)
{
    const std::string& path = LevelPath();
    const int64_t size = GetFileLength(path);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (auto _ : state) {
        ReadFileBytes(path, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(ReadLevelBytes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Velto
