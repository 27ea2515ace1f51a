// The object model's hot paths: registry lookups, the derivation test and
// message dispatch through the class x message matrix.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace Velto {

// This component handles only kOnLevelWasLoaded. It adds each level to m_Sum, so the dispatch has
// an effect that can be observed.
class BenchmarkReceiver : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(BenchmarkReceiver, Component, 191)
public:
    using Super::Super;
    static void RegisterHandlers() { RegisterMessageHandler<&BenchmarkReceiver::OnLevelWasLoaded>(kOnLevelWasLoaded); }
    void OnLevelWasLoaded(int32_t level) { m_Sum += level; }
    int64_t m_Sum = 0;
};
// RegisterHandlers is passed as the class callback, which ties OnLevelWasLoaded into the message
// matrix for class 191.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(BenchmarkReceiver, ClassKind::Concrete,
                                            &BenchmarkReceiver::RegisterHandlers, nullptr)

namespace {

// This static object hands BenchmarkReceiver's DeclareClass to the test support when the program
// loads, so the class exists before any benchmark creates one.
const Testing::TestClassDeclaration kDeclaration(&BenchmarkReceiver::DeclareClass);

// A registry with `count` live objects, as a loaded level has.
std::vector<Object*> MakeObjects(int count)
{
    Testing::InitializeObjectModelForTests();
    return Testing::CreateObjects(count);
}

using Testing::DestroyObjects;

void BM_FindObjectInRegistry(benchmark::State& state)
{
    std::vector<Object*> objects = MakeObjects(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindObjectInRegistry(objects[i]->GetInstanceID()));
        // The index cycles through every live object's ID and wraps with the modulo, so the
        // lookups cover the whole registry.
        i = (i + 1) % objects.size();
    }
    DestroyObjects(objects);
}
BENCHMARK(BM_FindObjectInRegistry)->Arg(1000)->Arg(50000);

void BM_FindMissingObjectInRegistry(benchmark::State& state)
{
    std::vector<Object*> objects = MakeObjects(static_cast<int>(state.range(0)));
    InstanceID id = 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindObjectInRegistry(id));
        // The ID rises by 2 on each iteration, so no ID is looked up twice.
        id += 2;
    }
    DestroyObjects(objects);
}
BENCHMARK(BM_FindMissingObjectInRegistry)->Arg(50000);

void BM_IsDerivedFromClassID(benchmark::State& state)
{
    Testing::InitializeObjectModelForTests();
    ClassID derived = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsDerivedFromClassID(derived, ClassIDs::Collider));
        // derived steps by 7 and wraps at MaxClassCount, so it always stays below MaxClassCount.
        derived = (derived + 7) % ClassIDs::MaxClassCount;
    }
}
BENCHMARK(BM_IsDerivedFromClassID);

void BM_DispatchMessageToObject(benchmark::State& state)
{
    Testing::InitializeObjectModelForTests();
    BenchmarkReceiver* const receiver = CreateObjectOfClass<BenchmarkReceiver>();
    // Each dispatch adds 1 to m_Sum, so after N iterations m_Sum equals N.
    MessageData data = MessageData::FromInt(1);
    for (auto _ : state)
        DispatchMessageToObject(receiver, kOnLevelWasLoaded, data);
    // m_Sum is read once after the loop, so the compiler cannot drop the dispatches.
    benchmark::DoNotOptimize(receiver->m_Sum);
    DeleteObjectInstance(receiver);
}
BENCHMARK(BM_DispatchMessageToObject);

void BM_DispatchUnhandledMessage(benchmark::State& state)
{
    Testing::InitializeObjectModelForTests();
    BenchmarkReceiver* const receiver = CreateObjectOfClass<BenchmarkReceiver>();
    // BenchmarkReceiver registers no handler for kOnTransformChanged, so this benchmark times a
    // dispatch that the class does not handle.
    MessageData data;
    for (auto _ : state)
        DispatchMessageToObject(receiver, kOnTransformChanged, data);
    DeleteObjectInstance(receiver);
}
BENCHMARK(BM_DispatchUnhandledMessage);

} // namespace
} // namespace Velto
