#pragma once
#include <condition_variable>
#include <mutex>

namespace Velto {

// Auto-reset event between threads: Signal wakes one waiter, or lets the next
// wait return at once when nobody waits; a wait that returns takes the signal.
// Used where a thread would otherwise poll on a sleep for another thread's
// hand-over. Safe on any thread.
class ThreadEvent {
public:
    ThreadEvent() = default;
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void Signal();
    // Blocks until signalled.
    void Wait();
    // Blocks until signalled or for at most seconds; true when signalled.
    // The timeout is a bound, not a pace: callers re-test their condition.
    bool WaitFor(double seconds);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Signalled = false;   // guarded by m_Mutex
};

} // namespace Velto
