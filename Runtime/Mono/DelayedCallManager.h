#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <cstddef>
#include <set>

namespace Velto {

// Tree nodes of the delayed calls come from one pool of fixed-size blocks
// (built on first use with the size of the first request, freed at exit);
// larger requests go to the heap.
void* AllocateDelayedCallNode(size_t size);
void FreeDelayedCallNode(void* node, size_t size);

template<class T>
struct DelayedCallNodeAllocator {
    using value_type = T;
    DelayedCallNodeAllocator() = default;
    template<class U>
    DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>&)
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(AllocateDelayedCallNode(count * sizeof(T))); }
    void deallocate(T* node, size_t count) { FreeDelayedCallNode(node, count * sizeof(T)); }
    template<class U>
    bool operator==(const DelayedCallNodeAllocator<U>&) const
    {
        return true;
    }
};

// Called when a delayed call comes due: (its object, its user data).
using DelayedCallback = void (*)(Object* object, void* userData);
// Called with the user data when a call is dropped or finished.
using DelayedCallCleanup = void (*)(void* userData);
// Decides whether a call's user data matches the data a cancel names.
using DelayedCallMatch = bool (*)(void* callUserData, void* data);

// Phase bits of a delayed call: the runs of the player loop it may run in.
enum DelayedCallMode : int32_t {
    kRunAfterFixedStep = 1,      // the run after each fixed step
    kRunAfterUpdate = 2,         // the runs after the Update and the LateUpdate phase
    kRunStartOfFrame = 4,        // the run at the start of the frame, before the fixed steps
    kWaitForNextFrame = 8,       // not in the frame it was queued (or last ran) in
    kRunEndOfFrame = 32,         // the run at the end of the frame, after rendering
};

// Runs callbacks for objects at a later time and at chosen points of the
// frame: script Start calls, resumed coroutines, repeated invocations, delayed
// destruction. A call whose object no longer exists when it comes due is
// dropped. The player loop calls RunDelayedCalls several times per pass, each
// time with the phase bit it is in. Main thread only.
class DelayedCallManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
public:
    DelayedCallManager(AllocatorLabel label, ObjectCreationMode mode);

    // Queues a call due `delay` seconds from the time manager's current time
    // (a delay of exactly 0 makes it due at once, before the calls queued for
    // now). A repeat rate other than 0 makes it run again every `repeatRate`
    // seconds. With kWaitForNextFrame it runs no earlier than the next frame.
    void QueueDelayedCall(DelayedCallback callback, InstanceID object, float delay, void* userData,
                          float repeatRate, DelayedCallCleanup cleanup, int32_t mode);
    void QueueDelayedCall(DelayedCallback callback, const Object* object, float delay, void* userData,
                          float repeatRate, DelayedCallCleanup cleanup, int32_t mode);

    // Runs the calls that are due and carry a bit of `mode`; calls queued
    // during this run wait for a later one. Callbacks may queue and cancel
    // calls, their own included.
    virtual void RunDelayedCalls(int32_t mode);

    // Each removes the calls it names, calling their cleanups.
    void CancelDelayedCallsOfObject(InstanceID object);
    void CancelDelayedCalls(InstanceID object, DelayedCallback a, DelayedCallback b);
    // The object's calls with this callback for which test(call's user data,
    // data) is true; every such call when test is null.
    void CancelDelayedCallsOfObjectAndCallback(InstanceID object, DelayedCallback callback, DelayedCallMatch test,
                                               void* data);

    // Calls every cleanup that is set (with non-null user data), then drops all calls.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }

protected:
    ~DelayedCallManager() override;

private:
    struct DelayedCall {
        float time;                 // due time on the time manager's clock
        int32_t earliestFrame;      // -1 for none
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallback callback;
        DelayedCallCleanup cleanup;
        InstanceID object;
        int32_t mode;
        int32_t timeStamp;          // update counter when queued
        bool operator<(const DelayedCall& other) const { return time < other.time; }
    };
    // Ordered by due time; an insert goes after the calls due at the same time.
    using Container = std::multiset<DelayedCall, std::less<DelayedCall>, DelayedCallNodeAllocator<DelayedCall>>;
    using Iterator = Container::iterator;

    // Erases the call, moving the running update's next position past it first.
    void Remove(Iterator it);
    void RemoveWithCleanup(Iterator it);
    template<class Predicate>
    void CancelMatching(InstanceID object, Predicate matches);

    Container m_Calls;
    Iterator m_NextIterator;
    int32_t m_UpdateCount = 0;
};

// The manager of slot 9, or null.
DelayedCallManager* GetDelayedCallManager();
// The same where the manager must exist (it asserts and stops otherwise).
DelayedCallManager& GetRequiredDelayedCallManager();

} // namespace Velto
