#include "Runtime/Mono/ScriptCallScope.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"

#include <vector>

namespace Velto {

namespace ScriptCallDetail {

thread_local constinit int g_Depth __attribute__((tls_model("initial-exec"))) = 0;
thread_local constinit bool g_HasDeferredObjects __attribute__((tls_model("initial-exec"))) = false;

namespace {

std::vector<Object*>& DeferredObjects()
{
    static std::vector<Object*> objects;
    return objects;
}

} // namespace

void FreeDeferredObjects()
{
    // Freeing runs destructors, which may defer nothing more (no scope is
    // open) but may append while the list is walked: take it first.
    std::vector<Object*> objects;
    objects.swap(DeferredObjects());
    g_HasDeferredObjects = false;
    ObjectRegistryAutoLock lock;
    for (Object* object : objects)
        DeleteObjectWithAllocator(object);
}

} // namespace ScriptCallDetail

void FreeObjectWhenScriptCallsReturn(Object* object)
{
    ScriptCallDetail::DeferredObjects().push_back(object);
    ScriptCallDetail::g_HasDeferredObjects = true;
}

int GetDeferredObjectCount()
{
    return static_cast<int>(ScriptCallDetail::DeferredObjects().size());
}

} // namespace Velto
