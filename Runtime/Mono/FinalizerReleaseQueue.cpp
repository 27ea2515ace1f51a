/*
 * Pending releases sit in a vector, and adopted records in a map keyed by record, both guarded by
 * one mutex in a function-local static. Any thread may queue or adopt. The main thread drains the
 * vector by swapping it out under the lock and running each release without the lock, so a release
 * that queues more leaves them for the next drain. Running a release also erases its record from
 * the adopted map, so ReleaseAdoptedRecords frees only the records that no finalizer released.
 */
#include "Runtime/Mono/FinalizerReleaseQueue.h"

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadUtility.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace Velto {

namespace {

struct QueuedRelease {
    FinalizerRelease release;
    void* record;
};

struct ReleaseQueue {
    Mutex mutex;
    std::vector<QueuedRelease> releases;
    // Adopting the same record again replaces its release.
    std::unordered_map<void*, FinalizerRelease> adopted;   // records not yet released
};

ReleaseQueue& Queue()
{
    static ReleaseQueue queue;
    return queue;
}

// Runs a release on the main thread; an adopted record is owned here no more.
void RunRelease(FinalizerRelease release, void* record)
{
    ReleaseQueue& queue = Queue();
    {
        Mutex::AutoLock lock(queue.mutex);
        // The erase happens under the lock and the release runs outside it, so the release itself
        // may queue or adopt.
        queue.adopted.erase(record);
    }
    release(record);
}

} // namespace

void ReleaseOnMainThread(FinalizerRelease release, void* record)
{
    if (record == nullptr || IsScriptRuntimeShuttingDown())
        return;
    if (CurrentThreadIsMainThread())
        RunRelease(release, record);
    else
        QueueFinalizerRelease(release, record);
}

void QueueFinalizerRelease(FinalizerRelease release, void* record)
{
    ReleaseQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    queue.releases.push_back({release, record});
}

void ProcessFinalizerReleases()
{
    ReleaseQueue& queue = Queue();
    std::vector<QueuedRelease> releases;
    {
        Mutex::AutoLock lock(queue.mutex);
        releases.swap(queue.releases);
    }
    // Releases queued while this loop runs go into the emptied member vector and wait for the next
    // call.
    for (const QueuedRelease& entry : releases)
        RunRelease(entry.release, entry.record);
}

int GetQueuedFinalizerReleaseCount()
{
    ReleaseQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    return static_cast<int>(queue.releases.size());
}

void AdoptManagedRecord(void* record, FinalizerRelease release)
{
    ReleaseQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    queue.adopted[record] = release;
}

void ReleaseAdoptedRecords()
{
    ProcessFinalizerReleases();
    ReleaseQueue& queue = Queue();
    std::unordered_map<void*, FinalizerRelease> remaining;
    {
        Mutex::AutoLock lock(queue.mutex);
        remaining.swap(queue.adopted);
    }
    // These records are already out of the map, so their releases do not erase anything.
    for (const auto& [record, release] : remaining)
        release(record);
}

} // namespace Velto
