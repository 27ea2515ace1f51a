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

// The jobs waiting for a thread, oldest first. Jobs pass through a fixed ring
// without a lock: a thread claims a cell by moving the push or pop position
// on with one compare-and-swap, and each cell's sequence number tells whether
// it holds a job yet (so a thread that is descheduled mid-way never blocks the
// others). Should the ring be full, jobs go to an overflow ring under a mutex
// that doubles when full; while it holds any job every push goes there too,
// and pops take from it only once the ring is empty, so jobs still leave in
// submission order.
// The queued count (the positions' difference plus the overflow's count) is
// readable without a lock, so idle workers watch it. Workers sleep on the wake
// semaphore; a sleeper is counted before its last look at the queue, and a
// push posts once for each sleeper it takes off the count, so no push is
// missed and no post is left over for nobody.
class JobScheduler::PendingJobs {
public:
    PendingJobs() : m_Cells(new (std::nothrow) Cell[kRingCapacity])
    {
        if (m_Cells == nullptr)
            return;
        for (size_t i = 0; i < kRingCapacity; ++i)
            m_Cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // False when the job could not be stored (the overflow could not grow).
    bool Push(const Job& job)
    {
        if (m_Cells != nullptr && m_OverflowCount.load() == 0 && PushToRing(job))
            return true;
        return PushToOverflow(job);
    }
    bool Pop(Job& job)
    {
        if (m_Cells != nullptr && PopFromRing(job))
            return true;
        return PopFromOverflow(job);
    }
    int Count() const
    {
        // The pop position never passes the push position, and it is read first.
        const size_t popped = m_PopPosition.load();
        const size_t pushed = m_PushPosition.load();
        return static_cast<int>(pushed - popped) + m_OverflowCount.load();
    }

    std::atomic<int> sleepers{0};
    // Raised while a submitting thread's wake is on its way to a worker.
    std::atomic<bool> wakePending{false};
    Semaphore wake;

private:
    // A cell whose sequence equals a push position is free for that push; one
    // past a pop position, it holds the job for that pop.
    struct Cell {
        std::atomic<size_t> sequence;
        Job job;
    };
    static constexpr size_t kRingCapacity = 1024;   // a power of two
    static constexpr size_t kOverflowStartCapacity = 64;

    bool PushToRing(const Job& job)
    {
        size_t position = m_PushPosition.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_Cells[position & (kRingCapacity - 1)];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const intptr_t lead = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position);
            if (lead == 0) {
                if (m_PushPosition.compare_exchange_weak(position, position + 1)) {
                    cell.job = job;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false;   // full: the cell's job of a lap ago is still there
            } else {
                position = m_PushPosition.load(std::memory_order_relaxed);
            }
        }
    }
    bool PopFromRing(Job& job)
    {
        size_t position = m_PopPosition.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_Cells[position & (kRingCapacity - 1)];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const intptr_t lead = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position + 1);
            if (lead == 0) {
                if (m_PopPosition.compare_exchange_weak(position, position + 1)) {
                    job = cell.job;
                    cell.sequence.store(position + kRingCapacity, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false;   // empty, or its next job is still being written
            } else {
                position = m_PopPosition.load(std::memory_order_relaxed);
            }
        }
    }
    bool PushToOverflow(const Job& job)
    {
        Mutex::AutoLock lock(m_OverflowMutex);
        if (m_OverflowSize == m_OverflowCapacity) {
            const size_t capacity = m_OverflowCapacity > 0 ? m_OverflowCapacity * 2 : kOverflowStartCapacity;
            std::unique_ptr<Job[]> grown(new (std::nothrow) Job[capacity]);
            if (grown == nullptr)
                return false;
            for (size_t i = 0; i < m_OverflowSize; ++i)
                grown[i] = m_Overflow[(m_OverflowHead + i) % m_OverflowCapacity];
            m_Overflow = std::move(grown);
            m_OverflowCapacity = capacity;
            m_OverflowHead = 0;
        }
        m_Overflow[(m_OverflowHead + m_OverflowSize) % m_OverflowCapacity] = job;
        ++m_OverflowSize;
        m_OverflowCount.fetch_add(1);
        return true;
    }
    bool PopFromOverflow(Job& job)
    {
        if (m_OverflowCount.load(std::memory_order_relaxed) == 0)
            return false;
        Mutex::AutoLock lock(m_OverflowMutex);
        if (m_OverflowSize == 0)
            return false;
        job = m_Overflow[m_OverflowHead];
        m_OverflowHead = (m_OverflowHead + 1) % m_OverflowCapacity;
        --m_OverflowSize;
        m_OverflowCount.fetch_sub(1);
        return true;
    }

    std::unique_ptr<Cell[]> m_Cells;
    // Each position on a cache line of its own: pushes and pops do not slow
    // each other down.
    alignas(64) std::atomic<size_t> m_PushPosition{0};
    alignas(64) std::atomic<size_t> m_PopPosition{0};
    alignas(64) std::atomic<int> m_OverflowCount{0};
    Mutex m_OverflowMutex;
    std::unique_ptr<Job[]> m_Overflow;
    size_t m_OverflowCapacity = 0;
    size_t m_OverflowHead = 0;
    size_t m_OverflowSize = 0;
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
// is seen here. One wake at a time is on its way from the submitting threads:
// the worker it reaches wakes as many more as there are jobs for, so a batch
// costs its submitter one system call at most.
void JobScheduler::WakeOneSleeper()
{
    PendingJobs& queue = *m_Queue;
    for (;;) {
        if (queue.sleepers.load() == 0 || queue.wakePending.exchange(true))
            return;
        if (TakeOneSleeper()) {
            queue.wake.Post();
            return;
        }
        // Every sleeper woke by itself. A push that saw the flag raised in
        // the meantime skipped its wake, so look once more for its job.
        queue.wakePending.store(false);
        if (queue.Count() == 0)
            return;
    }
}

// A worker woken by a submitting thread: later pushes may wake again, and the
// jobs already queued (beyond the one this worker takes) get a worker each.
void JobScheduler::PassWakeOn()
{
    PendingJobs& queue = *m_Queue;
    queue.wakePending.store(false);
    for (int wanted = queue.Count() - 1; wanted > 0 && TakeOneSleeper(); --wanted)
        queue.wake.Post();
}

// Takes one sleeper off the count; false when there was none.
bool JobScheduler::TakeOneSleeper()
{
    std::atomic<int>& sleepers = m_Queue->sleepers;
    int count = sleepers.load();
    while (count > 0) {
        if (sleepers.compare_exchange_weak(count, count - 1))
            return true;
    }
    return false;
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
            // Take this worker off the count again, unless a wake already
            // did and posted for it: then that post is this worker's to take.
            if (TakeOneSleeper())
                continue;
        }
        if (!queue.wake.Wait())
            return false;
        PassWakeOn();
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
        // The group's last jobs are running on workers: watch them finish for
        // a while (yielding the processor at once could lose it for a whole
        // time slice on a busy machine), then yield between looks.
        const int32_t submitted = group.submitted.load();
        const auto watchEnd = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
        bool watching = true;
        for (int spin = 1; group.done.load(std::memory_order_acquire) != submitted; ++spin) {
            if (watching && spin % 64 == 0 && std::chrono::steady_clock::now() >= watchEnd)
                watching = false;
            if (watching)
                RelaxWhileWatching();
            else
                sched_yield();
        }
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
