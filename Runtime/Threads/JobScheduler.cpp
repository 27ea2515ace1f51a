#include "Runtime/Threads/JobScheduler.h"

#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformServices.h"

#include <atomic>
#include <sched.h>

namespace Velto {

// The counts are atomic: submissions add on the submitting thread, a finished
// job adds to the done count with release order after writing its result, and
// WaitForGroup's acquire load of the done count then sees every result.
struct JobScheduler::JobGroup {
    std::atomic<int32_t> submitted{0};
    std::atomic<int32_t> done{0};
    bool free = true;
};

// A null function is a stop job: the worker that takes it ends.
struct JobScheduler::Job {
    JobFunction function;
    void* userData;
    void** result;
    JobGroup* group;
};

namespace {

constexpr int kEngineJobGroups = 4;

std::unique_ptr<JobScheduler> g_JobScheduler;

} // namespace

JobScheduler::JobScheduler() = default;

JobScheduler::~JobScheduler()
{
    Shutdown();
}

void JobScheduler::Init(int workerCount, int groupCount, int firstProcessor)
{
    Shutdown();
    m_GroupCount = groupCount > 0 ? groupCount : 0;
    m_Groups = std::make_unique<JobGroup[]>(static_cast<size_t>(m_GroupCount));
    if (workerCount <= 0)
        return;
    m_Queue = std::make_unique<JobQueue>(0, sizeof(Job));
    m_WorkerCount = workerCount;
    m_Workers = std::make_unique<Thread[]>(static_cast<size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i)
        m_Workers[i].Run(&JobScheduler::WorkerLoop, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i);
}

void JobScheduler::Shutdown()
{
    if (m_WorkerCount > 0) {
        const Job stop{nullptr, nullptr, nullptr, nullptr};
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Queue->Push(&stop, false);
        // A worker whose queue wait failed has already ended and takes no stop job.
        auto anyWorkerRunning = [this] {
            for (int i = 0; i < m_WorkerCount; ++i) {
                if (m_Workers[i].IsRunning())
                    return true;
            }
            return false;
        };
        while (m_Queue->Count() > 0 && anyWorkerRunning())
            Thread::Sleep(0.001);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
        m_Workers.reset();
        m_Queue.reset();
        m_WorkerCount = 0;
    }
    m_Groups.reset();
    m_GroupCount = 0;
}

void* JobScheduler::WorkerLoop(void* scheduler)
{
    JobScheduler* self = static_cast<JobScheduler*>(scheduler);
    while (self->ProcessOneJob(true)) {
    }
    return nullptr;
}

int JobScheduler::BeginGroup()
{
    for (int i = 0; i < m_GroupCount; ++i) {
        JobGroup& group = m_Groups[i];
        if (!group.free)
            continue;
        group.submitted.store(0);
        group.done.store(0);
        group.free = false;
        return i;
    }
    VELTO_ERROR("JobScheduler: too many job groups");
    return -1;
}

bool JobScheduler::SubmitJob(int groupID, JobFunction function, void* userData, void** result)
{
    // A null function would be taken for a stop job and end a worker.
    if (function == nullptr)
        return false;
    if (m_WorkerCount == 0) {
        void* const value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }
    if (!IsValidGroup(groupID)) {
        VELTO_ERROR("Invalid job group ID");
        return false;
    }
    JobGroup& group = m_Groups[groupID];
    group.submitted.fetch_add(1, std::memory_order_relaxed);
    const Job job{function, userData, result, &group};
    if (m_Queue->Push(&job, false))
        return true;
    // Not queued: it will never be done, so it must not be waited for.
    group.submitted.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

bool JobScheduler::ProcessOneJob(bool blocking)
{
    Job job;
    if (m_Queue == nullptr || !m_Queue->Pop(&job, blocking))
        return false;
    if (job.function == nullptr)
        return false;
    void* const value = job.function(job.userData);
    if (job.result != nullptr) {
        std::atomic_thread_fence(std::memory_order_release);
        *job.result = value;
    }
    if (job.group != nullptr)
        job.group->done.fetch_add(1, std::memory_order_release);
    return true;
}

void JobScheduler::WaitForGroup(int groupID)
{
    if (!IsValidGroup(groupID)) {
        VELTO_ERROR("Invalid job group ID");
        return;
    }
    JobGroup& group = m_Groups[groupID];
    if (m_WorkerCount > 0) {
        while (ProcessOneJob(false)) {
        }
        const int32_t submitted = group.submitted.load();
        while (group.done.load(std::memory_order_acquire) != submitted)
            sched_yield();
    }
    group.free = true;
}

void CreateJobScheduler()
{
    g_JobScheduler = std::make_unique<JobScheduler>();
    g_JobScheduler->Init(GetPlatformServices().CountProcessors() - 1, kEngineJobGroups, -1);
}

JobScheduler* GetJobScheduler()
{
    return g_JobScheduler.get();
}

void DestroyJobScheduler()
{
    g_JobScheduler.reset();
}

} // namespace Velto
