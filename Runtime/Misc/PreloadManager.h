#pragma once
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadEvent.h"

#include <atomic>
#include <vector>

// The managed runtime's domain (the script host passes it opaquely).
typedef struct _MonoDomain MonoDomain;

namespace Velto {

// One unit of work of the preload manager: performed on the loading thread,
// then, when it asks for it, integrated by the main thread while the loading
// thread waits. Its own code sets the progress and the done flag.
class PreloadManagerOperation : public AsyncOperation {
public:
    bool IsDone() override { return m_Done.load(); }
    float GetProgress() override { return m_Progress.load(); }
    int GetPriority() override { return m_Priority.load(); }
    void SetPriority(int priority) override { m_Priority.store(priority); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, while the loading thread waits; only when
    // HasIntegrateMainThread answers true.
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    // True makes the main thread finish all loading before its pass goes on.
    virtual bool GetMustCompleteNextFrame() { return false; }

protected:
    ~PreloadManagerOperation() override = default;

    // Both are published to the other thread at once (sequentially consistent).
    void SetProgress(float progress) { m_Progress.store(progress); }
    void SetDone() { m_Done.store(true); }

private:
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

// Runs loading work on one background thread, the loading thread, one
// operation at a time (highest priority first, then in order of arrival), and
// completes it on the main thread at a fixed point of each player-loop pass:
// thread-loaded objects are integrated within a time budget that follows the
// loading thread's priority class, an operation that asks for it is
// integrated whole, and completion callbacks run. Every entry point is for
// the main thread except AddToQueue.
//
// Lock order on the loading thread: the queue mutex is released before the
// operation mutex is taken, and taken only briefly while it is held. The main
// thread only tests the operation mutex. While the loading thread waits on the
// integration semaphore it holds only the operation mutex and no lock of the
// persistent manager.
class PreloadManager {
public:
    PreloadManager();
    // Stops the loading thread.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes one reference of the operation and queues it. Any thread.
    void AddToQueue(PreloadManagerOperation* operation);
    // True while an operation is queued, performed or waits for integration.
    bool HasPendingOperations();
    // True when a queued operation, or the one being performed, must complete
    // by the next frame.
    bool HasMustCompleteOperation();

    // The loading thread's priority class (0, 1, 2 or 4; others are stored and
    // scheduled as the lowest); a running thread is re-prioritised at once.
    // Starting the thread sets it to 1.
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // Seconds of thread-loaded objects integrated per main-thread step: 2, 4,
    // 10 and 50 ms for the classes 0, 1, 2 and 4, else 4 ms.
    static double GetIntegrationBudget(int priority);
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

    // One main-thread step: starts the loading thread when there is work,
    // uploads prepared textures, integrates thread-loaded objects within the
    // budget, integrates a handed-over operation and processes finished ones.
    void MainThreadStep();
    // Main-thread steps until nothing is pending; between them, while there
    // is nothing to integrate, it waits for the loading thread's hand-over.
    void WaitForAllOperations();
    // Completion callbacks of the finished operations, then their queue references.
    void ProcessFinishedOperations();
    // Stops and joins the loading thread, integrating what it waits for
    // first; operations still queued never run (their waiters get only their
    // clean-up). A later step may start the thread again.
    void StopThread();

private:
    static void* LoadingThreadMain(void* manager);
    void RunLoadingThread();
    // Removes and returns the queued operation to perform next; null when none.
    PreloadManagerOperation* TakeNextOperation();

    Thread m_Thread;
    std::atomic<bool> m_StopRequested{false};
    // Set by the loading thread when it leaves its loop: nothing is left for
    // the main thread to integrate, so StopThread can join it.
    std::atomic<bool> m_LoopEnded{false};
    // Wakes an idle loading thread: work was queued or a stop was asked for.
    ThreadEvent m_WorkQueued;
    // Set while StopThread runs, so that its steps do not restart the thread.
    bool m_Stopping = false;
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;       // the queue, the finished list, the current operation
    Mutex m_OperationMutex;   // held by the loading thread from Perform until the operation is finished
    std::vector<PreloadManagerOperation*> m_Queue;      // one reference each
    std::vector<PreloadManagerOperation*> m_Finished;   // one reference each
    PreloadManagerOperation* m_CurrentOperation = nullptr;
    // Written by the loading thread, taken by the main thread.
    std::atomic<PreloadManagerOperation*> m_AwaitingIntegration{nullptr};
    MonoDomain* m_Domain = nullptr;   // recorded on the main thread for the loading thread
};

// The process's preload manager, created on first use.
PreloadManager& GetPreloadManager();
// Stops the thread and destroys the manager.
void DeletePreloadManager();
// Stops the loading thread; nothing when no manager exists (quit and script reload).
void ShutDownLoadingThread();
// Finishes every queued operation, then stops the loading thread; nothing
// when no manager exists. Refused (logged) from inside a main-thread step,
// where the loading thread waits for the caller.
void WaitForLoadingAndStopThread();
// The player loop's per-pass entry: all loading finished when a queued or
// current operation must complete by the next frame, else one main-thread step.
void IntegrateLoadedOperations();
// The wait between the steps of a synchronous wait: until the loading side
// hands the main thread something (GetLoadingHandOverEvent), at most 0.02 s.
void SleepBetweenLoadingSteps();

} // namespace Velto
