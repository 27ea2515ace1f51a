#pragma once
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

namespace Velto {

class AsyncOperation;
class MonoBehaviour;
class Object;

// One running script iterator. The engine steps it once per continuation and
// schedules the next continuation from the value the step yields: through
// the delayed-call manager (null, WaitForSeconds, WaitForFixedUpdate,
// WaitForEndOfFrame), by waiting for another coroutine, or by an
// asynchronous operation's completion callback.
//
// Reference counted: the starter holds a reference while it starts the
// coroutine, each running step for its duration, each pending continuation,
// and a coroutine waiting for another one. A managed VeltoEngine.Coroutine
// does not count; it keeps a finished record alive through a flag until it
// is finalized. Main thread only (the managed release arrives through the
// finalizer queue).
class Coroutine {
public:
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // ---- Starting (MonoBehaviour's two entries) ----
    // From StartCoroutine: the managed Coroutine, or null.
    static MonoObject* StartFromScript(MonoBehaviour& behaviour, MonoObject* enumerator);
    // From a script method's result: the record while it runs, else null.
    static Coroutine* StartFromMethodResult(MonoBehaviour& behaviour, MonoMethod* method, MonoObject* enumerator);
    // Detaches every coroutine of the behaviour.
    static void StopAll(MonoBehaviour& behaviour);

    // One iteration and its continuation.
    static void Step(Coroutine* coroutine);
    // The callback of every continuation: steps the coroutine when its owner
    // is still the object ("Coroutine continue failure" otherwise).
    static void ContinueCoroutine(Object* object, void* userData);
    // Drops one reference; the last one finishes the record.
    static void Release(Coroutine* coroutine);
    // Release as a clean-up function of delayed calls and completion callbacks.
    static void ReleaseCallback(void* userData);
    // The managed Coroutine was finalized.
    static void ReleaseFromManaged(Coroutine* coroutine);

    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsDone() const { return m_Done; }
    int32_t GetRefCount() const { return m_RefCount; }

    // Records not yet deleted (finished ones kept for a managed Coroutine count).
    static int GetLiveCount();

private:
    Coroutine(MonoBehaviour& behaviour, MonoObject* enumerator, MonoMethod* startingMethod, MonoMethod* moveNext,
              MonoMethod* current);
    ~Coroutine();

    // The completion callback of a waited-for asynchronous operation.
    static void ContinueAfterAsyncOperation(Object* object, void* userData);
    static Coroutine* Create(MonoBehaviour& behaviour, MonoObject* enumerator, MonoMethod* startingMethod,
                             const char* startingMethodName);
    void ScheduleContinuation(MonoObject* value);
    void Queue(float delay, int32_t mode);
    void WaitForCoroutine(Coroutine* other);
    void WaitForAsyncOperation(AsyncOperation* operation);
    int32_t OwnerInstanceID() const;
    int32_t ReportInstanceID() const;
    MonoObject* GetEnumerator() const;

    ScriptingGCHandle m_EnumeratorHandle = 0;   // pinned
    MonoMethod* m_StartingMethod;
    MonoMethod* m_MoveNext;
    MonoMethod* m_Current;
    MonoBehaviour* m_Behaviour;   // null once detached
    int32_t m_RefCount = 1;
    bool m_IsReferencedByManaged = false;
    bool m_Done = false;
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;   // one reference held
    ListNode<Coroutine> m_Node;
};

} // namespace Velto
