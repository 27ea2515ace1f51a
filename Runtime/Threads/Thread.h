#pragma once
#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cstddef>
#include <pthread.h>

namespace Velto {

// Priority classes of engine threads. Later load budgets read the class, so
// it is kept even where the scheduler gives every class the same priority
// (the default Linux policy has a single priority).
enum ThreadPriority : int {
    kLowPriority = 0,           // the policy's minimum
    kBelowNormalPriority = 1,   // halfway between the minimum and the default
    kNormalPriority = 2,        // the priority the thread started with
    kHighPriority = 4,          // the policy's maximum
};

// One thread the engine starts. Idle after construction, running from Run
// until its entry function returns; it must be joined with WaitForExit before
// it is destroyed. Owned and driven by one controlling thread.
class Thread {
public:
    using EntryFunction = void* (*)(void* userData);

    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(userData) on a new thread with the given stack size (0: the
    // system default). The processor hint is kept but not applied. When the
    // thread cannot be created the failure is logged and it is not running.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    bool IsRunning() const { return m_Running.load(); }

    // For entry functions that poll: set by WaitForExit(true).
    bool IsQuitRequested() const { return m_QuitRequested.load(); }

    // Optionally asks the entry function to quit, then joins the thread.
    void WaitForExit(bool signalQuit = false);

    // Stores the class; applies it at once to a running thread, or when the
    // thread starts. Any value but 1, 2 and 4 means the policy's minimum.
    void SetPriority(int priorityClass);
    int GetPriority() const { return m_Priority; }
    int GetProcessor() const { return m_Processor; }

    // The scheduling priority of a class given the policy's range and the
    // priority the thread started with.
    static int PriorityForClass(int priorityClass, int minimum, int defaultPriority, int maximum);

    // Sleeps the calling thread.
    static void Sleep(double seconds);

private:
    static void* RunThreadWrapper(void* thread);
    void ApplyPriority(int priorityClass);

    pthread_t m_Thread{};
    bool m_HasThread = false;
    int m_DefaultPriority = 0;
    int m_Processor = -1;
    void* m_UserData = nullptr;
    EntryFunction m_Entry = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    int m_Priority = kNormalPriority;
    // Posted by Run once the new thread's priority is set up.
    Semaphore m_StartGate;
};

} // namespace Velto
