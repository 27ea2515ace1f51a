#pragma once

namespace Velto {

class Object;

namespace ScriptCallDetail {
extern int g_Depth;
extern bool g_HasDeferredObjects;
void FreeDeferredObjects();
} // namespace ScriptCallDetail

// Marks engine code that calls into a script and may still use the calling
// behaviour (or coroutine) when the script returns. Script code may destroy
// its own behaviour, its game object or another behaviour of the running call
// chain; such a behaviour is torn down at once but its memory is only freed
// when the outermost scope ends. Scopes nest; main thread only.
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
