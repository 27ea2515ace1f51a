/*
 * Keeps delayed calls in a multiset ordered by float due time, with tree nodes from a shared
 * fixed-block pool. Queueing stamps each call with the current update counter and, with
 * kWaitForNextFrame, an earliest frame. RunDelayedCalls walks the due prefix through
 * m_NextIterator, which Remove moves past any call it erases, so callbacks may cancel any call,
 * the next one included. A repeating call is reinserted as a copy before its callback runs; a
 * one-shot call is erased, run, then cleaned up. Cancels and ClearAll detach the calls first and
 * run the cleanups afterwards.
 */
#include "Runtime/Mono/DelayedCallManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <new>
#include <utility>
#include <vector>

namespace Velto {

namespace {

constexpr size_t kNodePoolBubbleSize = 32768;

// The pool is a function-local static built on the first call, so the first request's size becomes
// the block size and later blockSize arguments are ignored; if the first node is 64 bytes, later
// requests up to 64 bytes use the pool and larger ones use the heap.
MemoryPool& NodePool(size_t blockSize)
{
    static MemoryPool pool(blockSize, kNodePoolBubbleSize);
    return pool;
}

// The time manager's clock as the calls see it; 0 and frame 0 without one.
struct CallClock {
    double time = 0.0;
    int32_t frame = 0;
};

// Without a time manager both fields stay 0, so calls are timed against time 0 and frame 0.
CallClock ReadCallClock()
{
    CallClock clock;
    if (const TimeManager* const timeManager = GetTimeManager()) {
        clock.time = timeManager->GetCurTime();
        clock.frame = timeManager->GetFrameCount();
    }
    return clock;
}

} // namespace

// Falls back to operator new when the size exceeds a block or the pool returns null.
void* AllocateDelayedCallNode(size_t size)
{
    MemoryPool& pool = NodePool(size);
    if (size <= pool.GetBlockSize()) {
        if (void* const block = pool.Allocate(size))
            return block;
    }
    return ::operator new(size);
}

// Picks pool or heap by the same size test as the allocation, so a node must be freed with the
// size it was allocated with.
void FreeDelayedCallNode(void* node, size_t size)
{
    MemoryPool& pool = NodePool(size);
    if (size <= pool.GetBlockSize())
        pool.Deallocate(node);
    else
        ::operator delete(node);
}

VELTO_IMPLEMENT_OBJECT_CLASS(DelayedCallManager, ClassKind::Concrete)

DelayedCallManager::DelayedCallManager(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_NextIterator(m_Calls.end())
{
}

// Cleanups of calls still pending at destruction run here.
DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void DelayedCallManager::QueueDelayedCall(DelayedCallback callback, InstanceID object, float delay, void* userData,
                                          float repeatRate, DelayedCallCleanup cleanup, int32_t mode)
{
    // At clock time 10.0, a delay of 0 gives due time 9.0 and a delay of 0.5 gives 10.5; the sum
    // is stored as a float.
    const CallClock clock = ReadCallClock();
    DelayedCall call;
    // Delay 0 is due at once and sorts before the calls queued for now.
    call.time = static_cast<float>(clock.time + (delay == 0.0f ? -1.0f : delay));
    // The value -1 never holds a call back, because the run compares it against a frame count that
    // is not negative.
    call.earliestFrame = (mode & kWaitForNextFrame) != 0 ? clock.frame + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    // RunDelayedCalls increments the counter before walking. A call queued inside run N carries N
    // and is skipped by that run, while a call queued between runs carries the last run's count
    // and passes the next run's test.
    call.timeStamp = m_UpdateCount;
    m_Calls.insert(call);
}

void DelayedCallManager::QueueDelayedCall(DelayedCallback callback, const Object* object, float delay, void* userData,
                                          float repeatRate, DelayedCallCleanup cleanup, int32_t mode)
{
    QueueDelayedCall(callback, object != nullptr ? object->GetInstanceID() : 0, delay, userData, repeatRate, cleanup,
                     mode);
}

// Outside a run m_NextIterator is end(), so this test never matches there.
void DelayedCallManager::Remove(Iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    m_Calls.erase(it);
}

// Cleanup and user data are copied because Remove frees the node holding them.
void DelayedCallManager::RemoveWithCleanup(Iterator it)
{
    const DelayedCallCleanup cleanup = it->cleanup;
    void* const userData = it->userData;
    Remove(it);
    if (cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}

void DelayedCallManager::RunDelayedCalls(int32_t mode)
{
    const CallClock clock = ReadCallClock();
    const float now = static_cast<float>(clock.time);
    ++m_UpdateCount;

    // The set is sorted by due time, so the walk ends at the first call due after now; skipped
    // calls stay queued.
    m_NextIterator = m_Calls.begin();
    while (m_NextIterator != m_Calls.end() && m_NextIterator->time <= now) {
        const Iterator it = m_NextIterator++;
        // A call is skipped when its mode shares no bit with this run, when it was queued during
        // this run, or when its earliest frame has not come yet.
        if ((it->mode & mode) == 0 || it->timeStamp == m_UpdateCount || clock.frame < it->earliestFrame)
            continue;

        // A call whose object no longer resolves is dropped with its cleanup and its callback
        // never runs.
        Object* const object = PPtrToObject(it->object);
        if (object == nullptr) {
            RemoveWithCleanup(it);
            continue;
        }
        const DelayedCallback callback = it->callback;
        void* const userData = it->userData;
        // The copy keeps the original time stamp, so a late call catches up within one run: with
        // rate 0.1, due 1.0 and now 1.25, it runs at 1.0, 1.1 and 1.2. Inserting the copy before
        // the callback lets the callback cancel its own repeat.
        if (it->repeat) {
            DelayedCall next = *it;
            next.time += next.repeatRate;
            if ((next.mode & kWaitForNextFrame) != 0)
                next.earliestFrame = clock.frame + 1;
            // A period too small to move the float due time (late in a long
            // run) would let copies of two such calls overtake each other
            // forever within this run: such a copy waits for the next run.
            if (!(next.time > it->time))
                next.timeStamp = m_UpdateCount;
            m_Calls.insert(next);
            Remove(it);
            callback(object, userData);
        } else {
            // The cleanup runs after the callback, so the user data stays valid through the
            // callback.
            const DelayedCallCleanup cleanup = it->cleanup;
            Remove(it);
            callback(object, userData);
            if (cleanup != nullptr && userData != nullptr)
                cleanup(userData);
        }
    }
    m_NextIterator = m_Calls.end();
}

template<class Predicate>
void DelayedCallManager::CancelMatching(InstanceID object, Predicate matches)
{
    // The cleanups run once every matching call is gone, so that a cleanup
    // that cancels or queues calls never meets a half-walked tree.
    std::vector<std::pair<DelayedCallCleanup, void*>> cleanups;
    // A linear walk over all calls; Remove keeps a running update's next position valid when a
    // callback cancels.
    for (Iterator it = m_Calls.begin(); it != m_Calls.end();) {
        const Iterator current = it++;
        if (current->object != object || !matches(*current))
            continue;
        if (current->cleanup != nullptr && current->userData != nullptr)
            cleanups.emplace_back(current->cleanup, current->userData);
        Remove(current);
    }
    for (const auto& [cleanup, userData] : cleanups)
        cleanup(userData);
}

void DelayedCallManager::CancelDelayedCallsOfObject(InstanceID object)
{
    CancelMatching(object, [](const DelayedCall&) { return true; });
}

void DelayedCallManager::CancelDelayedCalls(InstanceID object, DelayedCallback a, DelayedCallback b)
{
    CancelMatching(object, [a, b](const DelayedCall& call) { return call.callback == a || call.callback == b; });
}

void DelayedCallManager::CancelDelayedCallsOfObjectAndCallback(InstanceID object, DelayedCallback callback,
                                                               DelayedCallMatch test, void* data)
{
    CancelMatching(object, [callback, test, data](const DelayedCall& call) {
        // A null test matches every call of the object with that callback.
        return call.callback == callback && (test == nullptr || test(call.userData, data));
    });
}

void DelayedCallManager::ClearAll()
{
    // Swapping the set out first means cleanups that queue calls add them to the emptied member
    // set, where they stay.
    Container calls;
    calls.swap(m_Calls);
    m_NextIterator = m_Calls.end();
    for (const DelayedCall& call : calls) {
        if (call.cleanup != nullptr && call.userData != nullptr)
            call.cleanup(call.userData);
    }
}

DelayedCallManager* GetDelayedCallManager()
{
    // Null when the slot is empty or holds a manager of another class.
    return DynamicObjectCast<DelayedCallManager>(GetManagerByIndex(kDelayedCallManagerSlot));
}

DelayedCallManager& GetRequiredDelayedCallManager()
{
    // Unchecked cast: the slot must hold a DelayedCallManager.
    return static_cast<DelayedCallManager&>(GetRequiredManagerByIndex(kDelayedCallManagerSlot));
}

} // namespace Velto
