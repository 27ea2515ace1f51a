#pragma once

// Releases that managed finalizers ask for. Finalizers run on the runtime's
// finalizer thread, where engine lists must not be touched: the internal
// calls they reach queue the release here, and the main thread runs the queue
// once per frame and once more before the runtime shuts down.
namespace Velto {

using FinalizerRelease = void (*)(void* record);

// Any thread.
void QueueFinalizerRelease(FinalizerRelease release, void* record);
// What an internal call reached from a finalizer (or from a script on the
// main thread) does with a record it gives up: runs the release now on the
// main thread, else queues it for the main thread. Nothing for a null record,
// nor once the runtime shuts down (the engine frees what is left itself).
void ReleaseOnMainThread(FinalizerRelease release, void* record);
// Main thread: runs every queued release in order.
void ProcessFinalizerReleases();
int GetQueuedFinalizerReleaseCount();

} // namespace Velto
