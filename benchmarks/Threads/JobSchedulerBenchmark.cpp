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

// A job of about 10 microseconds on this machine: a dependent chain of
// multiply-adds the compiler cannot fold.
constexpr int kTenMicrosecondSteps = 6000;

void* SpinTenMicroseconds(void* userData)
{
    uint64_t x = reinterpret_cast<uintptr_t>(userData) | 1u;
    for (int i = 0; i < kTenMicrosecondSteps; ++i)
        x = x * 6364136223846793005ull + 1442695040888963407ull;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(x));
}

void* DoNothing(void* userData)
{
    return userData;
}

// One group of 256 jobs, submitted and waited for; the waiting thread runs
// jobs too, so 1 worker means two threads at work and 4 workers five.
void RunGroupOf256(benchmark::State& state, JobFunction function)
{
    constexpr int kJobCount = 256;
    const int workers = static_cast<int>(state.range(0));
    JobScheduler scheduler;
    scheduler.Init(workers, 4, -1);
    std::vector<void*> results(kJobCount);
    for (auto _ : state) {
        const int group = scheduler.BeginGroup();
        for (int i = 0; i < kJobCount; ++i)
            scheduler.SubmitJob(group, function, reinterpret_cast<void*>(static_cast<uintptr_t>(i)), &results[i]);
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobCount);
    // Inverted rate: seconds per (million jobs), that is microseconds per job.
    state.counters["us_per_job"] = benchmark::Counter(static_cast<double>(state.iterations()) * kJobCount * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 256 jobs of about 10 microseconds: 0 workers runs them inline (the cost of
// the work alone); 4 workers should be well over twice as fast as 1.
void BM_TenMicrosecondJobs(benchmark::State& state)
{
    RunGroupOf256(state, &SpinTenMicroseconds);
}
BENCHMARK(BM_TenMicrosecondJobs)->ArgName("workers")->Arg(0)->Arg(1)->Arg(4)->UseRealTime();

// 256 empty jobs: what is left is the hand-off of a job to a worker and back.
void BM_JobHandOff(benchmark::State& state)
{
    RunGroupOf256(state, &DoNothing);
}
BENCHMARK(BM_JobHandOff)->ArgName("workers")->Arg(0)->Arg(1)->Arg(4)->UseRealTime();

} // namespace
