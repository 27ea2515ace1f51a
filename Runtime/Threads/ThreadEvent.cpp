/*
 * Signal sets a mutex-guarded flag and wakes one waiter; each wait clears it.
 */
#include "Runtime/Threads/ThreadEvent.h"

#include <chrono>

namespace Velto {

void ThreadEvent::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Signalled = true;
    }
    // Notified outside the lock, so the woken waiter need not block on the mutex.
    m_Condition.notify_one();
}

void ThreadEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Condition.wait(lock, [this] { return m_Signalled; });
    m_Signalled = false;
}

bool ThreadEvent::WaitFor(double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // A timeout of 0 or less does not wait; it only takes a pending signal.
    if (seconds > 0.0)
        m_Condition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Signalled; });
    const bool signalled = m_Signalled;
    m_Signalled = false;
    return signalled;
}

} // namespace Velto
