#pragma once

namespace Velto {

class Object;

namespace ScriptCallDetail {
// Per thread: a loading thread that reads a behaviour (and so runs its
// constructor) neither sees nor frees what the main thread defers. The
// engine is linked statically, so the cheap initial-exec model serves;
// constinit tells every user that no dynamic initialisation runs, so a scope
// is a plain increment and decrement (no thread-local init check per call).
extern thread_local constinit int g_Depth __attribute__((tls_model("initial-exec")));
extern thread_local constinit bool g_HasDeferredObjects __attribute__((tls_model("initial-exec")));
void FreeDeferredObjects();
} // namespace ScriptCallDetail

// Marks engine code that calls into a script and may still use the calling
// behaviour (or coroutine) when the script returns. Script code may destroy
// its own behaviour, its game object or another behaviour of the running call
// chain; such a behaviour is torn down at once but its memory is only freed
// when the outermost scope ends. Scopes nest; only the main thread defers.
class ScriptCallScope {
public:
    ScriptCallScope() { ++ScriptCallDetail::g_Depth; }
    ~ScriptCallScope()
    {
        if (--ScriptCallDetail::g_Depth == 0 && ScriptCallDetail::g_HasDeferredObjects)
            ScriptCallDetail::FreeDeferredObjects();
    }
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;
};

// True while a ScriptCallScope is open.
inline bool IsInsideScriptCall()
{
    return ScriptCallDetail::g_Depth > 0;
}

// Keeps an object that is already unregistered and torn down until the
// outermost scope ends, then deletes it with its allocator.
void FreeObjectWhenScriptCallsReturn(Object* object);

// Objects waiting for the outermost scope to end.
int GetDeferredObjectCount();

} // namespace Velto
