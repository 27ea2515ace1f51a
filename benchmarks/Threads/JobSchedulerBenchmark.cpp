#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

using namespace Velto;

namespace {

// A small job of fixed cost: sums a slice of numbers.
struct SliceJob {
    const uint32_t* values;
    int count;
};

void* SumSlice(void* userData)
{
    const SliceJob* job = static_cast<const SliceJob*>(userData);
    uintptr_t sum = 0;
    for (int i = 0; i < job->count; ++i)
        sum += job->values[i];
    return reinterpret_cast<void*>(sum);
}

// Arguments: worker count, jobs per group, values per job. Measures one
// group's submission and wait, the way the skinning pass uses the scheduler.
void BM_JobGroupThroughput(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const int jobCount = static_cast<int>(state.range(1));
    const int valuesPerJob = static_cast<int>(state.range(2));
    JobScheduler scheduler;
    scheduler.Init(workers, 4, -1);

    std::vector<uint32_t> values(static_cast<size_t>(jobCount) * valuesPerJob, 3);
    std::vector<SliceJob> jobs(static_cast<size_t>(jobCount));
    for (int i = 0; i < jobCount; ++i)
        jobs[i] = {values.data() + static_cast<size_t>(i) * valuesPerJob, valuesPerJob};
    std::vector<void*> results(static_cast<size_t>(jobCount));

    for (auto _ : state) {
        const int group = scheduler.BeginGroup();
        for (int i = 0; i < jobCount; ++i)
            scheduler.SubmitJob(group, &SumSlice, &jobs[i], &results[i]);
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * jobCount);
}

BENCHMARK(BM_JobGroupThroughput)
    ->ArgNames({"workers", "jobs", "values"})
    ->ArgsProduct({{0, 1, 3}, {16, 256}, {16, 1024}})
    ->UseRealTime();

} // namespace
