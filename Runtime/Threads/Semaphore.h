#pragma once
#include <semaphore.h>

namespace Velto {

// Counting semaphore, created with count 0. Platform errors are logged.
class Semaphore {
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Create and Destroy pair up; the constructor and destructor call them.
    void Create();
    void Destroy();

    // Blocks until the count is above 0 and takes one. A wait interrupted by
    // a signal goes on waiting. False when the wait failed (logged): nothing
    // was taken, so the caller must not act as if it had been posted.
    // A semaphore whose creation failed (logged) is never touched: its waits
    // return false at once and its posts do nothing.
    bool Wait();
    void Post();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};

} // namespace Velto
