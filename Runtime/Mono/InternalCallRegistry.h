#pragma once
#include <span>
#include <string>
#include <vector>

// Registration of internal calls: managed methods of the engine API declared
// with MethodImplOptions.InternalCall whose body is a native function.
//
// To add one: declare the extern method at the end of its C# class, write the
// native function in the Runtime/Export unit of that class group, named
// <Class>_<Method> (VeltoEngine.Debug::Internal_Log -> Debug_Internal_Log), and
// add a row to that unit's table:
//     {"VeltoEngine.Debug::Internal_Log", &Debug_Internal_Log},
// A new unit adds its Register...Bindings function to RegisterStaticModules.
// The registration test fails when a managed InternalCall method has no row or
// a row names no such method.
namespace Velto {

// One row of a unit's registration table.
struct InternalCall {
    template <class Result, class... Arguments>
    InternalCall(const char* callName, Result (*callFunction)(Arguments...))
        : name(callName), function(reinterpret_cast<const void*>(callFunction))
    {
    }

    const char* name;   // "VeltoEngine." + class + "::" + method
    const void* function;
};

// Hands every row to the runtime and remembers its name. Each name may be
// registered once; a second registration is reported as an assert and ignored.
void RegisterInternalCalls(std::span<const InternalCall> calls);

// Every name registered so far, in registration order.
const std::vector<std::string>& GetRegisteredInternalCallNames();

} // namespace Velto
