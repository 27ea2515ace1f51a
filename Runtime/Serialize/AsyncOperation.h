#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

namespace Velto {

class Object;

// Base of the background operations the main thread completes (level loads
// and, later, other loads): reference counted under its own mutex, so that
// the loading thread, the preload manager's lists and managed
// VeltoEngine.AsyncOperation handles may each hold it. One completion
// callback may be attached (a coroutine waiting for the operation).
class AsyncOperation {
public:
    // Called at completion with the owner object and the user data.
    using Callback = void (*)(Object* owner, void* userData);
    using Cleanup = void (*)(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) {}

    // One more reference; the count starts at 1. Any thread.
    void Retain();
    // One reference less; the last one deletes the operation. Any thread.
    void Release();
    int32_t GetRefCount();

    // Stores the callback, the owner's instance ID (0 for none), the user
    // data and the clean-up. All null detaches a waiter without a clean-up.
    void SetCompletionCallback(Callback callback, Object* owner, void* userData, Cleanup cleanup);
    bool HasCompletionCallback() const { return m_Callback != nullptr; }
    // Main thread, at completion: calls the callback when its owner still
    // exists (loading a file object when needed), then the clean-up either
    // way, and forgets both. Nothing without a callback.
    void InvokeCompletionCallback();
    // Calls only the clean-up and forgets the callback.
    void ClearCompletionCallback();

protected:
    virtual ~AsyncOperation() = default;

private:
    Mutex m_Mutex;   // guards the reference count only
    int32_t m_RefCount = 1;
    Callback m_Callback = nullptr;
    Cleanup m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_Owner = 0;
};

} // namespace Velto
