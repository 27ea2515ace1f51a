#include "Runtime/Mono/FinalizerReleaseQueue.h"

#include "Runtime/Threads/Mutex.h"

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
};

ReleaseQueue& Queue()
{
    static ReleaseQueue queue;
    return queue;
}

} // namespace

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
    for (const QueuedRelease& entry : releases)
        entry.release(entry.record);
}

int GetQueuedFinalizerReleaseCount()
{
    ReleaseQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    return static_cast<int>(queue.releases.size());
}

} // namespace Velto
