/*
 * Shares one operation between threads by a mutex-guarded reference count and holds a single
 * completion callback. The callback fields are not guarded by the mutex. Invoking or clearing the
 * callback first empties its slot, then runs the stored functions.
 */
#include "Runtime/Serialize/AsyncOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"

namespace Velto {

void AsyncOperation::Retain()
{
    Mutex::AutoLock lock(m_Mutex);
    ++m_RefCount;
}

void AsyncOperation::Release()
{
    bool last = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        // The operation is deleted after the lock is released, so the mutex is never destroyed
        // while it is held.
        last = --m_RefCount == 0;
    }
    if (last)
        delete this;
}

int32_t AsyncOperation::GetRefCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_RefCount;
}

void AsyncOperation::SetCompletionCallback(Callback callback, Object* owner, void* userData, Cleanup cleanup)
{
    m_Callback = callback;
    // Storing the instance ID lets InvokeCompletionCallback skip the callback when the owner no
    // longer resolves.
    m_Owner = owner != nullptr ? owner->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    // Taken first: the callback may attach a new waiter or drop this operation's
    // last reference through the clean-up.
    const Callback callback = m_Callback;
    const Cleanup cleanup = m_Cleanup;
    void* const userData = m_UserData;
    const InstanceID owner = m_Owner;
    // The slot is emptied before any call, so the callback can attach a new one.
    SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    if (Object* const object = PPtrToObject(owner))
        callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::ClearCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    const Cleanup cleanup = m_Cleanup;
    void* const userData = m_UserData;
    SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}

} // namespace Velto
