#include "Runtime/Threads/JobScheduler.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformServices.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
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

// The jobs waiting for a thread, oldest first: a ring that doubles when full.
// The queued count is readable without the lock, so idle workers watch it
// without taking the lock; the rest of the queue belongs to the lock holder.
// Workers sleep on the wake semaphore; a sleeper is counted before its last
// look at the queue, and a push posts once for each sleeper it takes off the
// count, so no push is missed and no post is left over for nobody.
class JobScheduler::PendingJobs {
public:
    PendingJobs() : m_Ring(new (std::nothrow) Job[kStartCapacity]), m_Capacity(m_Ring != nullptr ? kStartCapacity : 0) {}

    // False when the ring was full and could not grow.
    bool Push(const Job& job)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Count == m_Capacity) {
            const size_t capacity = m_Capacity > 0 ? m_Capacity * 2 : kStartCapacity;
            std::unique_ptr<Job[]> grown(new (std::nothrow) Job[capacity]);
            if (grown == nullptr)
                return false;
            for (size_t i = 0; i < m_Count; ++i)
                grown[i] = m_Ring[(m_Head + i) % m_Capacity];
            m_Ring = std::move(grown);
            m_Capacity = capacity;
            m_Head = 0;
        }
        m_Ring[(m_Head + m_Count) % m_Capacity] = job;
        ++m_Count;
        m_Queued.fetch_add(1);
        return true;
    }
    bool Pop(Job& job)
    {
        if (m_Queued.load(std::memory_order_relaxed) == 0)
            return false;
        Mutex::AutoLock lock(m_Mutex);
        if (m_Count == 0)
            return false;
        job = m_Ring[m_Head];
        m_Head = (m_Head + 1) % m_Capacity;
        --m_Count;
        m_Queued.fetch_sub(1);
        return true;
    }
    int Count() const { return m_Queued.load(); }

    std::atomic<int> sleepers{0};
    Semaphore wake;

private:
    static constexpr size_t kStartCapacity = 64;
    Mutex m_Mutex;
    std::unique_ptr<Job[]> m_Ring;
    size_t m_Capacity;
    size_t m_Head = 0;
    size_t m_Count = 0;
    std::atomic<int> m_Queued{0};
};

namespace {

constexpr int kEngineJobGroups = 4;

// How long an idle worker watches the queue before it sleeps: long enough to
// catch the next job of a batch, short enough to give the processor back soon.
constexpr std::chrono::microseconds kWatchBeforeSleeping{50};

inline void RelaxWhileWatching()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    sched_yield();
#endif
}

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
    m_Queue = std::make_unique<PendingJobs>();
    m_WorkerCount = workerCount;
    m_Workers = std::make_unique<Thread[]>(static_cast<size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i)
        m_Workers[i].Run(&JobScheduler::WorkerLoop, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i);
}

void JobScheduler::Shutdown()
{
    if (m_WorkerCount > 0) {
        const Job stop{nullptr, nullptr, nullptr, nullptr};
        for (int i = 0; i < m_WorkerCount; ++i) {
            if (m_Queue->Push(stop))
                WakeOneSleeper();
        }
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
    if (!m_Queue->Push(Job{function, userData, result, &group})) {
        // Not queued: it will never be done, so it must not be waited for.
        group.submitted.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    WakeOneSleeper();
    return true;
}

// Called after a push. The push's count change and the sleeper count are both
// sequentially consistent, so a worker about to sleep either sees the job or
// is seen here.
void JobScheduler::WakeOneSleeper()
{
    std::atomic<int>& sleepers = m_Queue->sleepers;
    int count = sleepers.load();
    while (count > 0) {
        if (sleepers.compare_exchange_weak(count, count - 1)) {
            m_Queue->wake.Post();
            return;
        }
    }
}

bool JobScheduler::TakeJob(Job& job, bool blocking)
{
    PendingJobs& queue = *m_Queue;
    for (;;) {
        if (queue.Pop(job))
            return true;
        if (!blocking)
            return false;
        const auto watchEnd = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
        bool seen = false;
        for (int spin = 1; !seen; ++spin) {
            seen = queue.Count() > 0;
            if (!seen && spin % 64 == 0 && std::chrono::steady_clock::now() >= watchEnd)
                break;
            RelaxWhileWatching();
        }
        if (seen)
            continue;
        queue.sleepers.fetch_add(1);
        if (queue.Count() > 0) {
            // Take this worker off the count again, unless a push already
            // did and posted for it: then that post is this worker's to take.
            int count = queue.sleepers.load();
            while (count > 0 && !queue.sleepers.compare_exchange_weak(count, count - 1)) {
            }
            if (count > 0)
                continue;
        }
        if (!queue.wake.Wait())
            return false;
    }
}

bool JobScheduler::ProcessOneJob(bool blocking)
{
    Job job;
    if (m_Queue == nullptr || !TakeJob(job, blocking))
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
