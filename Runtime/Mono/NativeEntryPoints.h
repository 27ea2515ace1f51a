#pragma once
#include <span>

namespace Velto {

// A native function of the program that managed code declares as a native
// call (DllImport) of a library, by its exported C name.
struct NativeEntryPoint {
    const char* name;
    void* address;
};

// Makes the functions callable from managed code as members of the named
// library without any dynamic library being loaded: when the runtime finds no
// library of that name to open, its native-call lookup asks this table. The
// name and the entries must live for the whole process; registering a library
// name again replaces its table. Main thread, at start-up.
void RegisterNativeEntryPoints(const char* libraryName, std::span<const NativeEntryPoint> entries);

// The function registered under the name for the library, as the runtime's
// lookup finds it; null when there is none.
void* FindNativeEntryPoint(const char* libraryName, const char* name);

// Hands the lookup to the runtime; done once by the runtime's start.
void InstallNativeEntryPointLookup();

} // namespace Velto
