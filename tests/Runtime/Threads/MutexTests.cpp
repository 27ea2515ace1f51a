/*
 * Checks a recursive Mutex from several threads. HoldingThread keeps the lock held on a helper
 * thread, while TryLockElsewhere and IsLockedElsewhere probe it from a fresh thread that is joined
 * before they return, so each probe sees a settled state. The tests cover re-entry counts, the
 * busy state across threads, scoped AutoLock holds and exclusion under contention.
 */
#include "Runtime/Threads/Mutex.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Velto;

namespace {

// Runs TryLock on another thread (unlocking there when it succeeds).
bool TryLockElsewhere(Mutex& mutex)
{
    bool taken = false;
    std::thread other([&] {
        taken = mutex.TryLock();
        if (taken)
            mutex.Unlock();
    });
    other.join();
    return taken;
}

// Asks from a separate thread because IsLocked answers false on the thread that holds the mutex,
// as SameThreadMayLockAgain expects.
bool IsLockedElsewhere(Mutex& mutex)
{
    bool locked = false;
    std::thread other([&] { locked = mutex.IsLocked(); });
    other.join();
    return locked;
}

// Holds a mutex on its own thread from construction until Release().
class HoldingThread {
public:
    explicit HoldingThread(Mutex& mutex)
        : m_Thread([this, &mutex] {
              mutex.Lock();
              m_Locked.set_value();
              m_Release.get_future().wait();
              mutex.Unlock();
          })
    {
        // Blocking here means the helper already holds the mutex when the constructor returns, so
        // a test's first probe cannot race the Lock.
        m_Locked.get_future().wait();
    }
    ~HoldingThread() { Release(); }
    void Release()
    {
        // Makes a second call, such as the destructor after an explicit Release, do nothing;
        // setting m_Release twice would throw std::future_error.
        if (!m_Thread.joinable())
            return;
        m_Release.set_value();
        m_Thread.join();
    }

private:
    std::promise<void> m_Locked;
    std::promise<void> m_Release;
    // Declared after both promises so they are constructed before the thread body that uses them
    // starts.
    std::thread m_Thread;
};

} // namespace

TEST(MutexTests, SameThreadMayLockAgain)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    // Two Locks plus this TryLock make three holds, so two Unlocks leave one and only the third
    // frees the mutex for other threads.
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsLocked()) << "the holder's own try-lock succeeds";
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(TryLockElsewhere(mutex)) << "still held once";
    mutex.Unlock();
    EXPECT_TRUE(TryLockElsewhere(mutex));
}

TEST(MutexTests, HeldByAnotherThreadIsBusy)
{
    Mutex mutex;
    HoldingThread holder(mutex);
    EXPECT_FALSE(mutex.TryLock());
    EXPECT_TRUE(mutex.IsLocked());
    holder.Release();
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST(MutexTests, AutoLockHoldsForItsScope)
{
    Mutex mutex;
    {
        Mutex::AutoLock lock(mutex);
        Mutex::AutoLock nested(mutex);
        EXPECT_TRUE(IsLockedElsewhere(mutex));
    }
    EXPECT_FALSE(IsLockedElsewhere(mutex));
}

TEST(MutexTests, AutoLockExcludesOtherThreads)
{
    Mutex mutex;
    int counter = 0;
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                Mutex::AutoLock lock(mutex);
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 20000 increments gives 80000; any lost unguarded update would leave the
    // count short.
    EXPECT_EQ(counter, kThreads * kIncrements);
}
