#pragma once
#include "Runtime/Mono/MonoTypes.h"

#include <map>
#include <string>
#include <vector>

namespace Velto {

// The fixed part of a script's method table: the per-frame and lifecycle
// methods the engine calls. The method of registered message number n
// follows at kCommonScriptMethodCount + n.
enum CommonScriptMethodIndex : int {
    kMethodUpdate = 0,
    kMethodLateUpdate = 1,
    kMethodFixedUpdate = 2,
    kMethodAwake = 3,
    kMethodStart = 4,              // plain Start only
    kMethodMain = 5,               // plain Main only
    kMethodOnRenderObject = 6,
    kMethodOnEnable = 7,
    kMethodOnDisable = 8,
    kMethodOnDisableINTERNAL = 9,
    kMethodCoroutineStart = 10,    // Start, plain or returning an enumerator
    kMethodCoroutineMain = 11,     // Main, plain or returning an enumerator
    kMethodOnRenderImage = 12,
    kMethodOnDrawGizmos = 13,
    kMethodOnGUI = 14,
    kMethodOnValidate = 15,
    kMethodOnSerializeNetworkView = 16,
    kMethodOnNetworkInstantiate = 17,
    kMethodOnDestroy = 18,
    kCommonScriptMethodCount = 19,
};

// The method names of the fixed entries, by index.
extern const char* const kCommonScriptMethodNames[kCommonScriptMethodCount];

// The methods the engine calls on instances of one script class, resolved
// once per script asset and shared by every behaviour running the script.
// The player runs without the runtime's direct-call entry points, so calls go
// through the runtime's invoke and no entry-point table is kept.
struct ScriptMethodCache {
    // Every instance method of the class and its script base classes, by name
    // (byte order); a derived class's method hides a base method of its name.
    using MethodMap = std::map<std::string, MonoMethod*>;

    // kCommonScriptMethodCount + message count entries; null where the script
    // has no valid method.
    std::vector<MonoMethod*> methods;
    MethodMap methodMap;

    MonoMethod* GetMethod(int index) const
    {
        return static_cast<size_t>(index) < methods.size() ? methods[static_cast<size_t>(index)] : nullptr;
    }
    // The map's method of that name, or null.
    MonoMethod* FindMethod(const char* name) const;
    void Clear()
    {
        methods.clear();
        methodMap.clear();
    }
};

} // namespace Velto
