// Loading a generated level through the persistent manager, object by object
// on the main thread, against the raw read of the same bytes.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RegisterClassTypes.h"
#include "Runtime/Misc/TextAsset.h"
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

constexpr int kObjectCount = 20000;

void InitializeObjectModel()
{
    static const bool initialized = [] {
        RegisterClassTypes();
        InitializeClassRegistry();
        InitializeMessageIdentifiers();
        InitManagerClassIDs(GetManagerTable());
        CallClassPostInitCallbacks();
        InitializeMessageHandlers();
        return true;
    }();
    (void)initialized;
}

// The level file, written once per process.
const std::string& LevelPath()
{
    static const std::string path = [] {
        InitializeObjectModel();
        const std::string file = (std::filesystem::temp_directory_path() / "velto-benchmark-level").string();
        std::vector<Object*> objects;
        for (int i = 0; i < kObjectCount; ++i) {
            TextAsset* const asset = CreateObjectOfClass<TextAsset>();
            asset->SetName(("Object" + std::to_string(i)).c_str());
            objects.push_back(asset);
        }
        WriteSerializedFile(file, objects);
        for (Object* object : objects)
            DeleteObjectInstance(object);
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
        for (Object* object : loaded)
            DeleteObjectInstance(object);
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
