#pragma once

// Releases that managed finalizers ask for. Finalizers run on the runtime's
// finalizer thread, where engine lists must not be touched: the internal
// calls they reach queue the release here, and the main thread runs the queue
// once per frame and once more before the runtime shuts down.
namespace Velto {

using FinalizerRelease = void (*)(void* record);

// Any thread.
void QueueFinalizerRelease(FinalizerRelease release, void* record);
// Main thread: runs every queued release in order.
void ProcessFinalizerReleases();
int GetQueuedFinalizerReleaseCount();

} // namespace Velto
