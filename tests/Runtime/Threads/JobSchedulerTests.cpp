/*
 * Checks JobScheduler. Init sets the worker count and the number of group slots; BeginGroup hands
 * out a group ID; SubmitJob queues a function with its user data and an optional result slot;
 * WaitForGroup returns once that group's jobs are done and frees the ID. DoubleIndex counts runs
 * in g_JobsRun, Gate pins a worker on two semaphores, and RecordOrder appends to a shared vector.
 * The tests cover zero workers, submission order, concurrent submitters, waking idle workers, the
 * group limit, invalid IDs and null functions, and the engine-wide scheduler.
 */
#include "Runtime/Threads/JobScheduler.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Support/ConsoleCapture.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace Velto;
using Velto::Testing::ConsoleCapture;

namespace {

// Every job counts itself here. Tests store 0 before submitting and compare totals afterwards.
std::atomic<int> g_JobsRun{0};

// Result: twice the index passed as user data.
void* DoubleIndex(void* userData)
{
    g_JobsRun.fetch_add(1);
    // The index travels inside the pointer. For example, user data 21 comes back as the pointer
    // value 42.
    return reinterpret_cast<void*>(reinterpret_cast<intptr_t>(userData) * 2);
}

// Occupies a worker until the test opens the gate.
struct Gate {
    Semaphore entered;
    Semaphore open;
};

void* HoldAtGate(void* userData)
{
    Gate* gate = static_cast<Gate*>(userData);
    // The job posts before it waits, so the test knows a worker is occupied before it opens the
    // gate.
    gate->entered.Post();
    gate->open.Wait();
    return nullptr;
}

struct OrderRecord {
    std::vector<int>* order;
    int index;
};

void* RecordOrder(void* userData)
{
    const OrderRecord* record = static_cast<const OrderRecord*>(userData);
    // There is no locking here. The test that uses it holds the only worker, so only the test
    // thread runs these jobs.
    record->order->push_back(record->index);
    return nullptr;
}

size_t CountReports(const ConsoleCapture& capture, const std::string& message)
{
    size_t count = 0;
    // Only reports whose message matches exactly are counted.
    for (const ConsoleCapture::Report& report : capture.Reports())
        count += report.message == message ? 1 : 0;
    return count;
}

} // namespace

TEST(JobSchedulerTests, EveryJobOfAGroupIsDoneAfterTheWait)
{
    // With 0, 1 and 3 workers, the same grouped work must complete.
    const int workerCounts[] = {0, 1, 3};
    for (const int workers : workerCounts) {
        SCOPED_TRACE(workers);
        JobScheduler scheduler;
        scheduler.Init(workers, 4, -1);
        EXPECT_EQ(scheduler.GetWorkerCount(), workers);
        constexpr int kJobs = 500;
        std::vector<void*> results(kJobs, nullptr);
        g_JobsRun.store(0);
        const int first = scheduler.BeginGroup();
        const int second = scheduler.BeginGroup();
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        for (intptr_t i = 0; i < kJobs; ++i) {
            // Even indices go to the first group and odd ones to the second. Waiting on the first
            // group therefore vouches only for the even results.
            const int group = i % 2 == 0 ? first : second;
            ASSERT_TRUE(scheduler.SubmitJob(group, &DoubleIndex, reinterpret_cast<void*>(i), &results[i]));
        }
        scheduler.WaitForGroup(first);
        for (intptr_t i = 0; i < kJobs; i += 2)
            ASSERT_EQ(results[i], reinterpret_cast<void*>(i * 2)) << i;
        scheduler.WaitForGroup(second);
        for (intptr_t i = 1; i < kJobs; i += 2)
            ASSERT_EQ(results[i], reinterpret_cast<void*>(i * 2)) << i;
        EXPECT_EQ(g_JobsRun.load(), kJobs);
    }
}

TEST(JobSchedulerTests, WithoutWorkersJobsRunAtSubmission)
{
    JobScheduler scheduler;
    // With no workers, each job runs inside SubmitJob itself.
    scheduler.Init(0, 4, -1);
    g_JobsRun.store(0);
    const int group = scheduler.BeginGroup();
    void* result = nullptr;
    ASSERT_TRUE(scheduler.SubmitJob(group, &DoubleIndex, reinterpret_cast<void*>(21), &result));
    EXPECT_EQ(g_JobsRun.load(), 1) << "run before SubmitJob returned";
    EXPECT_EQ(result, reinterpret_cast<void*>(42));
    // A null result slot is accepted, and the job still runs.
    EXPECT_TRUE(scheduler.SubmitJob(group, &DoubleIndex, nullptr, nullptr)) << "no result slot";
    EXPECT_EQ(g_JobsRun.load(), 2);
    scheduler.WaitForGroup(group);
    // Jobs ran at submission, so no queued job is left to process.
    EXPECT_FALSE(scheduler.ProcessOneJob(false)) << "no queue without workers";
}

TEST(JobSchedulerTests, QueuedJobsLeaveInSubmissionOrder)
{
    // 40 jobs fit the lock-free ring; 3000 go on into the overflow queue,
    // and the ring's jobs still leave before the overflow's.
    const int jobCounts[] = {40, 3000};
    for (const int jobs : jobCounts) {
        SCOPED_TRACE(jobs);
        JobScheduler scheduler;
        scheduler.Init(1, 4, -1);
        Gate gate;
        const int busy = scheduler.BeginGroup();
        // The only worker is held at the gate, so the jobs below stay queued until this thread
        // drains them in order.
        ASSERT_TRUE(scheduler.SubmitJob(busy, &HoldAtGate, &gate, nullptr));
        ASSERT_TRUE(gate.entered.Wait());   // the only worker is now held

        std::vector<int> order;
        std::vector<OrderRecord> records;
        for (int i = 0; i < jobs; ++i)
            records.push_back({&order, i});
        const int group = scheduler.BeginGroup();
        for (OrderRecord& record : records)
            ASSERT_TRUE(scheduler.SubmitJob(group, &RecordOrder, &record, nullptr));
        // ProcessOneJob(false) runs one queued job on this thread and returns false once nothing
        // is left.
        while (scheduler.ProcessOneJob(false)) {
        }
        std::vector<int> expected;
        for (int i = 0; i < jobs; ++i)
            expected.push_back(i);
        EXPECT_EQ(order, expected);

        // The group is already drained here. The gate is then opened and the busy group waited on,
        // so the held job finishes while the gate still exists.
        scheduler.WaitForGroup(group);
        gate.open.Post();
        scheduler.WaitForGroup(busy);
    }
}

namespace {

struct SubmitterRecord {
    JobScheduler* scheduler;
    int group;
    std::vector<void*> results;
};

void* SubmitAndWait(void* userData)
{
    SubmitterRecord* record = static_cast<SubmitterRecord*>(userData);
    for (size_t i = 0; i < record->results.size(); ++i) {
        const intptr_t index = static_cast<intptr_t>(i);
        // The function gives up on the first refused submission. The test checks every result slot
        // rather than this return value.
        if (!record->scheduler->SubmitJob(record->group, &DoubleIndex, reinterpret_cast<void*>(index),
                                          &record->results[i]))
            return nullptr;
    }
    // Each submitter waits on its own group from its own thread.
    record->scheduler->WaitForGroup(record->group);
    return record;
}

} // namespace

TEST(JobSchedulerTests, SeveralSubmittingThreadsLoseNoJob)
{
    // Three threads push into the queue at once, past the ring's size
    // together, each into its own group.
    JobScheduler scheduler;
    scheduler.Init(3, 4, -1);
    g_JobsRun.store(0);
    constexpr int kSubmitters = 3;
    constexpr int kJobsEach = 1500;
    std::vector<SubmitterRecord> records(kSubmitters);
    for (SubmitterRecord& record : records) {
        record.scheduler = &scheduler;
        record.group = scheduler.BeginGroup();
        ASSERT_GE(record.group, 0);
        record.results.assign(kJobsEach, nullptr);
    }
    std::vector<Thread> submitters(kSubmitters);
    for (int i = 0; i < kSubmitters; ++i)
        submitters[static_cast<size_t>(i)].Run(&SubmitAndWait, &records[static_cast<size_t>(i)], 0, -1);
    // All submitters have returned, which means each has waited on its group, so every result must
    // be filled by now.
    for (Thread& submitter : submitters)
        submitter.WaitForExit(true);
    for (const SubmitterRecord& record : records) {
        for (size_t i = 0; i < record.results.size(); ++i)
            ASSERT_EQ(record.results[i], reinterpret_cast<void*>(static_cast<intptr_t>(i) * 2)) << i;
    }
    EXPECT_EQ(g_JobsRun.load(), kSubmitters * kJobsEach);
}

TEST(JobSchedulerTests, SleepingWorkersWakeForEachJob)
{
    // Idle workers go to sleep; a job submitted later must still reach one of
    // them without the submitting thread's help.
    const int workerCounts[] = {1, 3};
    for (const int workers : workerCounts) {
        SCOPED_TRACE(workers);
        JobScheduler scheduler;
        scheduler.Init(workers, 4, -1);
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            // The 5 ms pause gives idle workers time to go to sleep before the submission.
            Thread::Sleep(0.005);
            Gate gate;
            const int group = scheduler.BeginGroup();
            ASSERT_TRUE(scheduler.SubmitJob(group, &HoldAtGate, &gate, nullptr));
            // The test thread never processes jobs itself, so this returns only if a worker woke
            // and took the job.
            ASSERT_TRUE(gate.entered.Wait());   // a worker took it
            gate.open.Post();
            scheduler.WaitForGroup(group);
        }
        // As many held jobs as workers: each must be woken.
        Thread::Sleep(0.005);
        // There are as many gates as workers. Every job blocks its worker until the gates open, so
        // all entered waits return only if every worker woke.
        std::vector<Gate> gates(static_cast<size_t>(workers));
        const int group = scheduler.BeginGroup();
        for (Gate& gate : gates)
            ASSERT_TRUE(scheduler.SubmitJob(group, &HoldAtGate, &gate, nullptr));
        for (Gate& gate : gates)
            ASSERT_TRUE(gate.entered.Wait());
        for (Gate& gate : gates)
            gate.open.Post();
        scheduler.WaitForGroup(group);
    }
}

TEST(JobSchedulerTests, ManyShortGroupsBetweenIdleSpellsLoseNoJob)
{
    JobScheduler scheduler;
    scheduler.Init(3, 4, -1);
    g_JobsRun.store(0);
    int expected = 0;
    for (int round = 0; round < 200; ++round) {
        // Rounds submit from 1 to 7 jobs, cycling.
        const int jobs = 1 + round % 7;
        std::vector<void*> results(static_cast<size_t>(jobs), nullptr);
        const int group = scheduler.BeginGroup();
        for (intptr_t i = 0; i < jobs; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, &DoubleIndex, reinterpret_cast<void*>(i), &results[i]));
        scheduler.WaitForGroup(group);
        for (intptr_t i = 0; i < jobs; ++i)
            ASSERT_EQ(results[i], reinterpret_cast<void*>(i * 2)) << round;
        expected += jobs;
        if (round % 20 == 0)
            Thread::Sleep(0.001);   // long enough for the workers to sleep
    }
    EXPECT_EQ(g_JobsRun.load(), expected);
}

TEST(JobSchedulerTests, FifthGroupWithoutAWaitIsRefused)
{
    const int workerCounts[] = {0, 2};
    for (const int workers : workerCounts) {
        SCOPED_TRACE(workers);
        JobScheduler scheduler;
        // Four group slots, none of them waited on yet.
        scheduler.Init(workers, 4, -1);
        ConsoleCapture capture;
        for (int expected = 0; expected < 4; ++expected)
            EXPECT_EQ(scheduler.BeginGroup(), expected);
        // The fifth BeginGroup without a wait gets -1 and logs the error once.
        EXPECT_EQ(scheduler.BeginGroup(), -1);
        EXPECT_EQ(CountReports(capture, "JobScheduler: too many job groups"), 1u);
        ASSERT_FALSE(capture.Reports().empty());
        EXPECT_EQ(capture.Reports().back().type, kLogTypeError);

        // Waiting on group 2 frees it, and the next BeginGroup hands out 2.
        scheduler.WaitForGroup(2);
        EXPECT_EQ(scheduler.BeginGroup(), 2) << "a waited group is free again";
    }
}

TEST(JobSchedulerTests, InvalidGroupIDsAreRefused)
{
    JobScheduler scheduler;
    scheduler.Init(2, 4, -1);
    // The IDs are -1, below the range; 4, equal to the group count; and 1000, far above.
    const int ids[] = {-1, 4, 1000};
    for (const int id : ids) {
        SCOPED_TRACE(id);
        ConsoleCapture capture;
        g_JobsRun.store(0);
        EXPECT_FALSE(scheduler.SubmitJob(id, &DoubleIndex, nullptr, nullptr));
        scheduler.WaitForGroup(id);
        // Two reports are expected, one from SubmitJob and one from WaitForGroup, and no job runs.
        EXPECT_EQ(CountReports(capture, "Invalid job group ID"), 2u);
        EXPECT_EQ(g_JobsRun.load(), 0);
    }
}

TEST(JobSchedulerTests, NullJobFunctionIsRefused)
{
    const int workerCounts[] = {0, 2};
    for (const int workers : workerCounts) {
        SCOPED_TRACE(workers);
        JobScheduler scheduler;
        scheduler.Init(workers, 4, -1);
        const int group = scheduler.BeginGroup();
        // A null function is refused, and the 50 real jobs that follow still complete with correct
        // results.
        EXPECT_FALSE(scheduler.SubmitJob(group, nullptr, nullptr, nullptr));
        // The workers are all still there to run real jobs.
        std::vector<void*> results(50, nullptr);
        for (intptr_t i = 0; i < 50; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, &DoubleIndex, reinterpret_cast<void*>(i), &results[i]));
        scheduler.WaitForGroup(group);
        for (intptr_t i = 0; i < 50; ++i)
            ASSERT_EQ(results[i], reinterpret_cast<void*>(i * 2));
    }
}

TEST(JobSchedulerTests, EngineSchedulerHasAWorkerPerExtraProcessor)
{
    // No engine-wide scheduler exists before CreateJobScheduler.
    EXPECT_EQ(GetJobScheduler(), nullptr);
    CreateJobScheduler();
    ASSERT_NE(GetJobScheduler(), nullptr);
    // The engine scheduler gets one worker for each processor beyond the first, and 4 group slots.
    EXPECT_EQ(GetJobScheduler()->GetWorkerCount(), CountProcessors() - 1);
    EXPECT_EQ(GetJobScheduler()->GetGroupCount(), 4);
    void* result = nullptr;
    const int group = GetJobScheduler()->BeginGroup();
    ASSERT_TRUE(GetJobScheduler()->SubmitJob(group, &DoubleIndex, reinterpret_cast<void*>(5), &result));
    GetJobScheduler()->WaitForGroup(group);
    EXPECT_EQ(result, reinterpret_cast<void*>(10));
    // Destroying the scheduler sets the global back to null.
    DestroyJobScheduler();
    EXPECT_EQ(GetJobScheduler(), nullptr);
}
