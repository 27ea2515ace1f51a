// Internal calls of the script base classes: VeltoEngine.MonoBehaviour,
// VeltoEngine.ScriptableObject, VeltoEngine.Coroutine, and the release of
// VeltoEngine.AsyncOperation. The releases come from finalizers, which run on
// the runtime's finalizer thread: they are queued for the main thread, and
// do nothing once the runtime shuts down.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace Velto {

namespace {

MonoBehaviour* ResolveBehaviour(MonoObject* self)
{
    return ResolveRequiredHandle<MonoBehaviour>(self);
}

// ---- MonoBehaviour ----

// The engine creates and binds script instances itself.
void MonoBehaviour_ctor(MonoObject*)
{
}

void MonoBehaviour_set_useGUILayout(MonoObject* self, ScriptingBool use)
{
    if (MonoBehaviour* behaviour = ResolveBehaviour(self))
        behaviour->SetUseGUILayout(use != 0);
}

void MonoBehaviour_Invoke(MonoObject* self, MonoString* methodName, float delay)
{
    MonoBehaviour* behaviour = ResolveBehaviour(self);
    if (behaviour == nullptr)
        return;
    if (!ScheduleInvoke(behaviour, ManagedStringToString(methodName), delay, 0.0f))
        RaiseVeltoException("Invoke repeat rate has to be larger than 0.00001F)");
}

MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    if (routine == nullptr) {
        RaiseNullException();
        return nullptr;
    }
    MonoBehaviour* behaviour = ResolveBehaviour(self);
    return behaviour != nullptr ? behaviour->StartCoroutineManaged(routine) : nullptr;
}

// ---- ScriptableObject ----

void ScriptableObject_ctor(MonoObject* self)
{
    ConstructScriptableObject(self);
}

// ---- Coroutine and AsyncOperation ----

void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    ReleaseOnMainThread([](void* record) { Coroutine::ReleaseFromManaged(static_cast<Coroutine*>(record)); },
                        TakeWrapperNativePointer(self));
}

void AsyncOperation_InternalDestroy(MonoObject* self)
{
    ReleaseOnMainThread([](void* record) { static_cast<AsyncOperation*>(record)->Release(); },
                        TakeWrapperNativePointer(self));
}

} // namespace

void RegisterScriptBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.MonoBehaviour::.ctor", &MonoBehaviour_ctor},
        {"VeltoEngine.MonoBehaviour::set_useGUILayout", &MonoBehaviour_set_useGUILayout},
        {"VeltoEngine.MonoBehaviour::Invoke", &MonoBehaviour_Invoke},
        {"VeltoEngine.MonoBehaviour::StartCoroutine_Auto", &MonoBehaviour_StartCoroutine_Auto},
        {"VeltoEngine.ScriptableObject::.ctor", &ScriptableObject_ctor},
        {"VeltoEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine},
        {"VeltoEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
