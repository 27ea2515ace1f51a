// One Update pass over 10,000 script behaviours with an empty Update, against
// a bare native loop that calls the same 10,000 instances through the
// method's unmanaged entry, the way the pass calls them. The difference is
// what the behaviour list, the lifecycle checks and the exception guard cost
// per call.
#include "Support/TestPaths.h"
#include "benchmarks/Mono/BenchmarkScriptHost.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace Velto {

namespace {

constexpr int kBehaviourCount = 10000;

// The runtime with the engine assembly and the benchmark script, and
// kBehaviourCount game objects each running EmptyUpdate; made once.
struct BehaviourWorld {
    std::vector<MonoBehaviour*> behaviours;
    std::vector<MonoObject*> instances;
    ScriptMethodThunk update = nullptr;   // the method's unmanaged entry
};

BehaviourWorld& World()
{
    static BehaviourWorld world = [] {
        BehaviourWorld made;
        MonoManager* manager = &Benchmarking::StartBenchmarkScriptHost("velto-behaviour-benchmark",
                                                                        VELTO_BENCHMARK_MANAGED_DIR, "BenchmarkScripts.dll");
        SetManagerByIndex(kDelayedCallManagerSlot, CreateObjectOfClass<DelayedCallManager>());

        MonoScript* script = CreateObjectOfClass<MonoScript>();
        script->SetName("EmptyUpdate");
        script->SetClass("EmptyUpdate", "", "BenchmarkScripts.dll", false);
        script->ActivateAfterLoad(kActivateDefault);
        manager->AddScript(script);
        MonoMethod* update = mono_class_get_method_from_name(script->GetClass(), "Update", 0);
        made.update = reinterpret_cast<ScriptMethodThunk>(mono_method_get_unmanaged_thunk(update));
        if (made.update == nullptr)
            std::abort();

        for (int i = 0; i < kBehaviourCount; ++i) {
            GameObject& gameObject = CreateGameObjectWithComponents("Benchmark", {"Transform"});
            auto* behaviour =
                static_cast<MonoBehaviour*>(AddComponent(gameObject, ClassIDs::MonoBehaviour, script, nullptr));
            made.behaviours.push_back(behaviour);
            made.instances.push_back(behaviour->GetInstance());
        }
        // Every behaviour has had its Start pass.
        GetDelayedCallManager()->RunDelayedCalls(kRunStartOfFrame);
        GetBehaviourManager().UpdateAll();
        return made;
    }();
    return world;
}

void BM_BehaviourUpdatePass(benchmark::State& state)
{
    World();
    BehaviourManager& updates = GetBehaviourManager();
    for (auto _ : state)
        updates.UpdateAll();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviourCount,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BehaviourUpdatePass)->Unit(benchmark::kMicrosecond);

void BM_BareThunkLoop(benchmark::State& state)
{
    const BehaviourWorld& world = World();
    const ScriptMethodThunk update = world.update;
    for (auto _ : state) {
        for (MonoObject* instance : world.instances) {
            MonoException* exception = nullptr;
            update(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviourCount,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareThunkLoop)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace Velto
