#pragma once
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>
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

// The runtime's unmanaged entry of a parameterless instance method that
// returns nothing: the instance, then the exception out-parameter (set when
// the method throws, the exception caught).
using ScriptMethodThunk = void (*)(MonoObject* instance, MonoException** exception);

// The methods the engine calls on instances of one script class, resolved
// once per script asset and shared by every behaviour running the script.
// The parameterless methods that return nothing are also called through the
// runtime's unmanaged entry, made on a method's first call; every other call
// goes through the runtime's invoke.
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
    // The unmanaged entry of the method at index, made on first use; null
    // when there is no method or it takes parameters or returns a value.
    ScriptMethodThunk GetThunk(int index) const
    {
        const size_t slot = static_cast<size_t>(index);
        if (slot >= thunks.size())
            return nullptr;
        if (thunks[slot].state == ThunkSlot::kUnknown)
            MakeThunk(slot);
        return thunks[slot].thunk;
    }
    // Sizes the entry table to the method table; every entry unmade.
    void ResetThunks() { thunks.assign(methods.size(), ThunkSlot()); }
    void Clear()
    {
        methods.clear();
        methodMap.clear();
        thunks.clear();
    }

private:
    struct ThunkSlot {
        enum State : uint8_t { kUnknown, kMade, kNone };
        ScriptMethodThunk thunk = nullptr;
        State state = kUnknown;
    };
    void MakeThunk(size_t slot) const;
    // Filled on first call: the behaviours share the cache through const pointers.
    mutable std::vector<ThunkSlot> thunks;
};

} // namespace Velto
