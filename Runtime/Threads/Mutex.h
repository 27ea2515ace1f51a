#pragma once
#include <pthread.h>

namespace Velto {

// Recursive mutex: the thread that holds it may lock it again and must unlock
// it as many times as it locked it.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken; false when another thread holds it or the call fails.
    bool TryLock();
    // True when another thread holds the mutex. The holding thread itself gets
    // false, since the recursive try-lock succeeds (and is released at once).
    bool IsLocked();

    // Holds the mutex for the lifetime of the scope.
    class AutoLock {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};

} // namespace Velto
