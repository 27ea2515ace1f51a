#include "Runtime/Threads/JobQueue.h"

#include <cstdlib>
#include <cstring>

namespace Velto {

namespace {

constexpr size_t kGrowableStartCapacity = 32;

// Waits on semaphore with mutex released for the wait, counted in waiters
// (which mutex guards). False when the wait failed.
bool WaitUnlocked(Mutex& mutex, Semaphore& semaphore, int& waiters)
{
    ++waiters;
    mutex.Unlock();
    const bool woken = semaphore.Wait();
    mutex.Lock();
    --waiters;
    return woken;
}

} // namespace

JobQueue::JobQueue(size_t capacity, size_t elementSize)
    : m_Slots((capacity == 0 ? kGrowableStartCapacity : capacity) + 1)
    , m_ElementSize(elementSize)
    , m_Growable(capacity == 0)
    , m_Storage(static_cast<unsigned char*>(std::malloc(m_Slots * elementSize)))
{
}

JobQueue::~JobQueue()
{
    std::free(m_Storage);
}

size_t JobQueue::Count()
{
    Mutex::AutoLock lock(m_PushMutex);
    return (m_WriteIndex.load() + m_Slots - m_ReadIndex.load()) % m_Slots;
}

// Called with the push mutex held: the write index and the storage pointer
// belong to this thread, the pop mutex keeps readers out while they move.
bool JobQueue::Grow()
{
    Mutex::AutoLock popLock(m_PopMutex);
    const size_t oldSlots = m_Slots;
    void* storage = std::realloc(m_Storage, oldSlots * 2 * m_ElementSize);
    if (storage == nullptr)
        return false;
    m_Storage = static_cast<unsigned char*>(storage);
    const size_t write = m_WriteIndex.load();
    if (write < m_ReadIndex.load()) {
        // The wrapped part [0, write) moves to just after the old end.
        std::memcpy(Slot(oldSlots), Slot(0), write * m_ElementSize);
        m_WriteIndex.store(write + oldSlots);
    }
    m_Slots = oldSlots * 2;
    return true;
}

bool JobQueue::Push(const void* element, bool blocking)
{
    Mutex::AutoLock lock(m_PushMutex);
    if (m_Storage == nullptr)
        return false;
    for (;;) {
        const size_t write = m_WriteIndex.load();
        const size_t next = (write + 1) % m_Slots;
        if (next != m_ReadIndex.load()) {
            std::memcpy(Slot(write), element, m_ElementSize);
            m_WriteIndex.store(next);
            m_Items.Post();
            if (m_WaitingWriters > 0)
                m_Space.Post();
            return true;
        }
        if (m_Growable) {
            if (!Grow())
                return false;
            continue;
        }
        if (!blocking)
            return false;
        if (!WaitUnlocked(m_PushMutex, m_Space, m_WaitingWriters))
            return false;
    }
}

bool JobQueue::Pop(void* outElement, bool blocking)
{
    if (!blocking && m_ReadIndex.load() == m_WriteIndex.load())
        return false;
    Mutex::AutoLock lock(m_PopMutex);
    while (m_ReadIndex.load() == m_WriteIndex.load()) {
        if (!blocking)
            return false;
        if (!WaitUnlocked(m_PopMutex, m_Items, m_WaitingReaders))
            return false;
    }
    const size_t read = m_ReadIndex.load();
    std::memcpy(outElement, Slot(read), m_ElementSize);
    m_ReadIndex.store((read + 1) % m_Slots);
    if (!m_Growable)
        m_Space.Post();
    if (m_WaitingReaders > 0)
        m_Items.Post();
    return true;
}

} // namespace Velto
