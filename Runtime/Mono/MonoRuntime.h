#pragma once
#include "Runtime/Mono/MonoTypes.h"

#include <span>
#include <string>

// Life of the embedded managed runtime. The runtime starts once per process,
// on the main thread, before the engine itself is initialised, and cannot be
// started again after it was shut down.
namespace Velto {

// Prints each folder ("Mono path[%d] = '%s'"), puts the folders on the
// runtime's assembly search path, starts the JIT with the root domain "Velto
// Root Domain", registers the calling thread as the runtime's main thread and
// calls registerBindings, which registers every internal call (start-up hands
// over the engine API's table, RegisterStaticModules). False when the runtime
// gives no domain (the caller ends the process); a second call after a
// successful start does nothing and returns true.
using RegisterBindingsFunction = void (*)();
bool StartScriptRuntime(std::span<const std::string> assemblyFolders, RegisterBindingsFunction registerBindings);

// Cleans up the JIT and the root domain; called once by the engine clean-up
// after every object is destroyed. Managed code cannot run afterwards.
void ShutdownScriptRuntime();

bool IsScriptRuntimeRunning();
// True from the start of ShutdownScriptRuntime on: finalizers that run while
// the runtime shuts down reach internal calls that then do nothing.
bool IsScriptRuntimeShuttingDown();

// The root domain; null while the runtime is not running.
MonoDomain* GetScriptDomain();

// The platform-assembly test: true when the folder of the path (backslashes
// read as '/') is one of the folders given to StartScriptRuntime. Prints
// whether the assembly is a platform assembly.
bool IsPlatformAssemblyPath(const char* path);

// Hands the platform-assembly test to the runtime. This runtime consults it
// only under its CoreCLR security mode, which the engine does not enable.
void InstallPlatformAssemblyTest();

// A thread other than the main one (the loading thread) attaches itself before
// it touches a managed object (in the domain given, the root domain for null),
// and detaches before it ends. Both do nothing while the runtime is not
// running. The script host also hands both to the engine's scripting seam.
void AttachCurrentThreadToScriptRuntime(MonoDomain* domain = nullptr);
void DetachCurrentThreadFromScriptRuntime();

// Lets any thread run managed code for a while: attaches the calling thread
// when it is not attached yet and detaches it again at the end, so a thread
// is left as it was found (the main thread and a thread attached for its
// whole life stay attached). IsAttached is false, and nothing may run, while
// the runtime is not running or is shutting down.
class ScopedScriptThreadAttachment {
public:
    ScopedScriptThreadAttachment();
    ~ScopedScriptThreadAttachment();
    ScopedScriptThreadAttachment(const ScopedScriptThreadAttachment&) = delete;
    ScopedScriptThreadAttachment& operator=(const ScopedScriptThreadAttachment&) = delete;

    bool IsAttached() const { return m_Attached; }

private:
    MonoThread* m_AttachedHere = nullptr;
    bool m_Attached = false;
};

} // namespace Velto
