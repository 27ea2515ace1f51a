/*
 * Runs script coroutines: each Coroutine pins a managed enumerator, calls MoveNext, reads Current,
 * and schedules its next step according to what was yielded. That step is either a delayed call, a
 * wait on another coroutine, or an AsyncOperation completion callback. Lifetime follows the manual
 * count m_RefCount, where a starter, a running Step, each queued call, a waiter link and an async
 * callback each hold one reference. Release at zero marks the coroutine done, breaks its links,
 * frees the GC handle and deletes it unless a managed Coroutine object still points at it, in
 * which case ReleaseFromManaged deletes it. StopAll detaches every coroutine of a behaviour.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCallScope.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace Velto {

namespace {

// Counts Coroutine objects constructed and not yet destroyed, including those kept alive only for
// a managed object.
int g_LiveCoroutines = 0;

// Continuation phases: null and WaitForSeconds continue after an Update or
// LateUpdate pass of a later frame.
constexpr int32_t kNextFrameAfterUpdate = kRunAfterUpdate | kWaitForNextFrame;

// The value's class is the class or derives from it (interfaces not considered).
bool IsOfClass(MonoClass* valueClass, MonoClass* klass)
{
    return klass != nullptr && mono_class_is_subclass_of(valueClass, klass, 0);
}

// The first field of a yield instruction or wrapper, right after the object header.
template<class T>
T ReadFirstField(MonoObject* object)
{
    T value;
    // memcpy avoids alignment and aliasing problems; it relies on the field lying right after the
    // managed object header.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(object) + sizeof(ManagedObjectHeader), sizeof(value));
    return value;
}

} // namespace

Coroutine::Coroutine(MonoBehaviour& behaviour, MonoObject* enumerator, MonoMethod* startingMethod,
                     MonoMethod* moveNext, MonoMethod* current)
    : m_EnumeratorHandle(mono_gchandle_new(enumerator, /*pinned*/ 1)), m_StartingMethod(startingMethod),
      m_MoveNext(moveNext), m_Current(current), m_Behaviour(&behaviour), m_Node(this)
{
    behaviour.GetCoroutines().PushBack(m_Node);
    ++g_LiveCoroutines;
}

Coroutine::~Coroutine()
{
    m_Node.Unlink();
    --g_LiveCoroutines;
}

int Coroutine::GetLiveCount()
{
    return g_LiveCoroutines;
}

MonoObject* Coroutine::GetEnumerator() const
{
    // Returns null once Release has freed the handle and set it to 0.
    return m_EnumeratorHandle != 0 ? mono_gchandle_get_target(m_EnumeratorHandle) : nullptr;
}

int32_t Coroutine::OwnerInstanceID() const
{
    return m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
}

int32_t Coroutine::ReportInstanceID() const
{
    // Gives 0 once the coroutine is detached or its behaviour has no managed instance, so
    // exceptions are then logged without an object.
    return m_Behaviour != nullptr && m_Behaviour->GetInstance() != nullptr ? m_Behaviour->GetInstanceID() : 0;
}

// ---- Starting ----

Coroutine* Coroutine::Create(MonoBehaviour& behaviour, MonoObject* enumerator, MonoMethod* startingMethod,
                             const char* startingMethodName)
{
    MonoClass* klass = mono_object_get_class(enumerator);
    MonoMethod* moveNext = FindMethodByName(klass, "MoveNext", false);
    // Matched by suffix, so a qualified accessor name ending in "get_Current" is found as well.
    MonoMethod* current = FindInstanceMethodBySuffix(klass, "get_Current");
    if (moveNext == nullptr || current == nullptr) {
        if (startingMethodName != nullptr)
            VELTO_LOG_MODE(kLogModeLog, behaviour.GetInstanceID(), "Coroutine '%s' couldn't be started!",
                           startingMethodName);
        else
            VELTO_LOG_MODE(kLogModeLog, behaviour.GetInstanceID(), "Coroutine couldn't be started!");
        return nullptr;
    }
    return new Coroutine(behaviour, enumerator, startingMethod, moveNext, current);
}

MonoObject* Coroutine::StartFromScript(MonoBehaviour& behaviour, MonoObject* enumerator)
{
    if (!behaviour.IsGameObjectActive()) {
        VELTO_ERROR_OBJECT(behaviour.GetInstanceID(),
                           "Coroutine couldn't be started because the the game object '%s' is inactive!",
                           behaviour.GetName());
        return nullptr;
    }
    Coroutine* coroutine = Create(behaviour, enumerator, nullptr, nullptr);
    if (coroutine == nullptr)
        return nullptr;
    // The count then includes the starter's reference, dropped by one of the Release calls below.
    // For yield null, for example, Queue adds one, the count is 2, a managed object is made, and
    // the final Release leaves 1 held by the queued call.
    Step(coroutine);
    // Finished in its first step, or nothing holds it.
    if (coroutine->m_RefCount <= 1) {
        Release(coroutine);
        return nullptr;
    }
    const CommonScriptingClasses* common = CommonClasses();
    MonoObject* managed = common != nullptr ? CreateManagedInstance(common->coroutine) : nullptr;
    if (managed != nullptr) {
        // From here on, a Release that reaches zero keeps the object alive for this managed
        // object; ReleaseFromManaged deletes it.
        reinterpret_cast<ManagedWrapper*>(managed)->nativeRecord = coroutine;
        coroutine->m_IsReferencedByManaged = true;
    }
    Release(coroutine);
    return managed;
}

Coroutine* Coroutine::StartFromMethodResult(MonoBehaviour& behaviour, MonoMethod* method, MonoObject* enumerator)
{
    if (enumerator == nullptr || !ReturnsEnumerator(method))
        return nullptr;
    Coroutine* coroutine = Create(behaviour, enumerator, method, mono_method_get_name(method));
    if (coroutine == nullptr)
        return nullptr;
    Step(coroutine);
    const int32_t count = coroutine->m_RefCount;
    Release(coroutine);
    // The caller gets no reference of its own: the pointer stays valid only while the pending
    // continuation holds the coroutine.
    return count > 1 ? coroutine : nullptr;
}

// ---- Steps ----

void Coroutine::Step(Coroutine* coroutine)
{
    ScriptCallScope scope;
    // Step's own reference keeps the coroutine alive while script code in MoveNext may stop or
    // release it.
    ++coroutine->m_RefCount;
    MonoObject* enumerator = coroutine->GetEnumerator();
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeManagedMethod(coroutine->m_MoveNext, enumerator, nullptr, &exception);
    const bool moved = exception == nullptr && IsBoxedTrue(result);
    // Read before Release: a count of 1 means Release just dropped the last reference and may have
    // deleted the coroutine, so nothing after that may touch it.
    const int32_t count = coroutine->m_RefCount;
    Release(coroutine);
    // Everything else let go of it during MoveNext: it is gone.
    if (count == 1)
        return;
    if (exception != nullptr) {
        LogManagedException(exception, coroutine->ReportInstanceID());
        return;
    }
    if (!moved) {
        // Finished: the coroutine waiting for this one goes on now.
        if (Coroutine* waiter = coroutine->m_Waiter) {
            // The waiter is resumed in the same call only if its behaviour is still attached, and
            // then Release gives back the reference WaitForCoroutine took.
            waiter->m_WaitingFor = nullptr;
            coroutine->m_Waiter = nullptr;
            if (waiter->m_Behaviour != nullptr)
                Step(waiter);
            Release(waiter);
        }
        return;
    }
    // Detached while it ran.
    if (coroutine->m_Behaviour == nullptr)
        return;
    // Current is read only after a MoveNext that returned true.
    MonoObject* current = InvokeManagedMethod(coroutine->m_Current, enumerator, nullptr, &exception);
    if (exception != nullptr) {
        LogManagedException(exception, coroutine->ReportInstanceID());
        return;
    }
    coroutine->ScheduleContinuation(current);
}

void Coroutine::ScheduleContinuation(MonoObject* value)
{
    const CommonScriptingClasses* common = CommonClasses();
    // Without the resolved classes, every yield is treated as null and continues on the next
    // frame.
    if (value == nullptr || common == nullptr) {
        Queue(0.0f, kNextFrameAfterUpdate);
        return;
    }
    MonoClass* klass = mono_object_get_class(value);
    // The order of the tests decides the case; e.g. yield new WaitForSeconds(2) queues a 2-second
    // delay, and a Coroutine or AsyncOperation object whose native pointer is null falls through
    // to the next-frame case.
    if (IsOfClass(klass, common->waitForSeconds)) {
        Queue(ReadFirstField<float>(value), kNextFrameAfterUpdate);
    } else if (IsOfClass(klass, common->waitForFixedUpdate)) {
        Queue(0.0f, kRunAfterFixedStep);
    } else if (IsOfClass(klass, common->waitForEndOfFrame)) {
        Queue(0.0f, kRunEndOfFrame);
    } else if (IsOfClass(klass, common->coroutine) && ReadFirstField<Coroutine*>(value) != nullptr) {
        WaitForCoroutine(ReadFirstField<Coroutine*>(value));
    } else if (IsOfClass(klass, common->asyncOperation) && ReadFirstField<AsyncOperation*>(value) != nullptr) {
        WaitForAsyncOperation(ReadFirstField<AsyncOperation*>(value));
    } else {
        // TODO: a WWW download continues through its completion once the
        // managed module has the class.
        Queue(0.0f, kNextFrameAfterUpdate);
    }
}

void Coroutine::Queue(float delay, int32_t mode)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    // Nothing is queued for a detached coroutine; otherwise the new reference belongs to the
    // delayed call and comes back through ReleaseCallback.
    if (manager == nullptr || m_Behaviour == nullptr)
        return;
    ++m_RefCount;
    manager->QueueDelayedCall(&ContinueCoroutine, m_Behaviour->GetInstanceID(), delay, this, 0.0f, &ReleaseCallback,
                              mode);
}

void Coroutine::WaitForCoroutine(Coroutine* other)
{
    // A finished coroutine resumes the caller at once, inside the current Step, not on a later
    // frame.
    if (other->m_Done) {
        ContinueCoroutine(m_Behaviour, this);
        return;
    }
    if (other->m_Waiter != nullptr) {
        // The second waiter gets only the log message: it is not linked and not scheduled.
        VELTO_LOG_MODE(kLogModeLog, OwnerInstanceID(),
                       "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                       "wait for another coroutine!");
        return;
    }
    other->m_Waiter = this;
    m_WaitingFor = other;
    ++m_RefCount;
}

void Coroutine::WaitForAsyncOperation(AsyncOperation* operation)
{
    // An operation that is already complete continues on the next frame instead of at once.
    if (operation->IsDone()) {
        Queue(0.0f, kNextFrameAfterUpdate);
        return;
    }
    if (operation->HasCompletionCallback()) {
        VELTO_ERROR_OBJECT(OwnerInstanceID(), "This asynchronous operation is already being yielded from another "
                                              "coroutine. An asynchronous operation can only be yielded once.");
        Queue(0.0f, kNextFrameAfterUpdate);
        return;
    }
    // One reference for the callback, plus a Retain so the operation outlives the wait until
    // ContinueAfterAsyncOperation or Release gives it back.
    ++m_RefCount;
    operation->SetCompletionCallback(&ContinueAfterAsyncOperation, m_Behaviour, this, &ReleaseCallback);
    operation->Retain();
    m_AsyncOperation = operation;
}

// The operation's reference is given back before the coroutine goes on (and
// perhaps waits for another operation).
void Coroutine::ContinueAfterAsyncOperation(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (AsyncOperation* operation = coroutine->m_AsyncOperation) {
        coroutine->m_AsyncOperation = nullptr;
        operation->Release();
    }
    ContinueCoroutine(object, coroutine);
}

void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Steps only when the object is still the coroutine's behaviour; after StopAll has cleared
    // m_Behaviour, a late call only logs the failure.
    if (object != nullptr && static_cast<Object*>(coroutine->m_Behaviour) == object)
        Step(coroutine);
    else
        VELTO_ERROR("Coroutine continue failure");
}

// ---- Release ----

void Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->m_RefCount > 0)
        return;
    // m_Done lets WaitForCoroutine resume at once when a coroutine kept alive for its managed
    // object is yielded again later.
    coroutine->m_Done = true;
    if (Coroutine* waiter = coroutine->m_Waiter) {
        // Abandoned: released without being resumed.
        coroutine->m_Waiter = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* other = coroutine->m_WaitingFor) {
        other->m_Waiter = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->m_Node.Unlink();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation) {
        coroutine->m_AsyncOperation = nullptr;
        // The callback is cleared before the operation is released, so the operation cannot call
        // back into a deleted coroutine.
        operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    if (coroutine->m_EnumeratorHandle != 0) {
        mono_gchandle_free(coroutine->m_EnumeratorHandle);
        coroutine->m_EnumeratorHandle = 0;
    }
    // A coroutine still pointed to by a managed object stays allocated, done and unlinked, until
    // ReleaseFromManaged.
    if (!coroutine->m_IsReferencedByManaged)
        delete coroutine;
}

void Coroutine::ReleaseCallback(void* userData)
{
    Release(static_cast<Coroutine*>(userData));
}

void Coroutine::ReleaseFromManaged(Coroutine* coroutine)
{
    if (!coroutine->m_IsReferencedByManaged)
        return;
    // References remain: clearing the flag hands deletion to the last Release.
    if (coroutine->m_RefCount > 0) {
        coroutine->m_IsReferencedByManaged = false;
        return;
    }
    if (coroutine->m_Node.IsInList()) {
        VELTO_ERROR("coroutine->m_Node.is_attached()");
        coroutine->m_Node.Unlink();
    }
    delete coroutine;
}

// ---- Stopping ----

void Coroutine::StopAll(MonoBehaviour& behaviour)
{
    List<Coroutine>& coroutines = behaviour.GetCoroutines();
    if (coroutines.IsEmpty())
        return;
    // Their releases give back the references the continuations held.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelDelayedCalls(behaviour.GetInstanceID(), &ContinueCoroutine, &ContinueCoroutine);
    // First is read again on each pass because a Release inside the loop can unlink other
    // coroutines of the list.
    while (ListNode<Coroutine>* node = coroutines.First()) {
        Coroutine* coroutine = node->GetOwner();
        node->Unlink();
        // With m_Behaviour null, Queue does nothing and ContinueCoroutine refuses, so none of
        // these coroutines runs again.
        coroutine->m_Behaviour = nullptr;
        if (Coroutine* other = coroutine->m_WaitingFor) {
            other->m_Waiter = nullptr;
            coroutine->m_WaitingFor = nullptr;
            // Gives back the reference the wait took in WaitForCoroutine.
            Release(coroutine);
        } else if (coroutine->m_AsyncOperation != nullptr) {
            // The reference the operation's callback held; the last release
            // detaches the callback.
            Release(coroutine);
        }
    }
}

} // namespace Velto
