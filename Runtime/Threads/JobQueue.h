#pragma once
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cstddef>

namespace Velto {

// Ring buffer of fixed-size elements shared by producer and consumer threads.
// One slot always stays unused: empty when the read and write indices are
// equal, full when the write index is one behind the read index. Separate
// push and pop mutexes let one producer and one consumer work at once; growth
// takes both (the push mutex, then the pop mutex).
class JobQueue {
public:
    // Capacity 0: growable, starting with 33 slots. Capacity n > 0: n + 1
    // slots, never grows.
    JobQueue(size_t capacity, size_t elementSize);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Copies elementSize bytes in. A full growable queue doubles; a full fixed
    // queue fails unless blocking, in which case it waits for a pop. False when
    // nothing was queued (full, out of memory, or a failed wait).
    bool Push(const void* element, bool blocking);
    // Copies the oldest element out. An empty queue fails unless blocking, in
    // which case it waits for a push. False when nothing was taken.
    bool Pop(void* outElement, bool blocking);
    // Elements queued.
    size_t Count();
    size_t GetSlotCount() const { return m_Slots; }

private:
    bool Grow();
    unsigned char* Slot(size_t index) const { return m_Storage + index * m_ElementSize; }

    Mutex m_PushMutex;
    Mutex m_PopMutex;
    Semaphore m_Items;   // posted after every push
    Semaphore m_Space;   // posted after every pop of a fixed queue (growable ones never wait for space)
    int m_WaitingReaders = 0;   // under the pop mutex
    int m_WaitingWriters = 0;   // under the push mutex
    std::atomic<size_t> m_ReadIndex{0};
    std::atomic<size_t> m_WriteIndex{0};
    size_t m_Slots;
    size_t m_ElementSize;
    bool m_Growable;
    unsigned char* m_Storage;
};

} // namespace Velto
