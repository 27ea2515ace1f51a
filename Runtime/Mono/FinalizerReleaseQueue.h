#pragma once

// Releases that managed finalizers ask for. Finalizers run on the runtime's
// finalizer thread, where engine lists must not be touched: the internal
// calls they reach queue the release here, and the main thread runs the queue
// once per frame and once more before the runtime shuts down. The records
// made for managed objects are owned here too, so that those whose objects
// live until the shutdown are freed after it.
namespace Velto {

using FinalizerRelease = void (*)(void* record);

// Any thread.
void QueueFinalizerRelease(FinalizerRelease release, void* record);
// What an internal call reached from a finalizer (or from a script on the
// main thread) does with a record it gives up: runs the release now on the
// main thread, else queues it for the main thread. Nothing for a null record,
// nor once the runtime shuts down (the engine frees what is left itself, the
// adopted records through ReleaseAdoptedRecords).
void ReleaseOnMainThread(FinalizerRelease release, void* record);
// Main thread: runs every queued release in order.
void ProcessFinalizerReleases();
int GetQueuedFinalizerReleaseCount();

// A record made for one managed object (a style's drawing record, a curve's
// keys) and owned here until the object's finalizer releases it through
// ReleaseOnMainThread with the same release. The objects still alive when the
// runtime shuts down (a static, the skin's styles) are finalized during the
// shutdown, when releases are not run: their records are released by
// ReleaseAdoptedRecords after it. Any thread.
void AdoptManagedRecord(void* record, FinalizerRelease release);
// Main thread, once no managed code runs any more (the runtime's shutdown):
// runs the queued releases, then the release of every adopted record that no
// finalizer released.
void ReleaseAdoptedRecords();

} // namespace Velto
