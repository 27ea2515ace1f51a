#include "Runtime/Mono/MonoRuntime.h"

#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/NativeEntryPoints.h"
#include "Runtime/Mono/ScriptAnimationEvents.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Velto {

namespace {

enum class RuntimeState { kNotStarted, kRunning, kShuttingDown, kShutDown };

RuntimeState g_State = RuntimeState::kNotStarted;
MonoDomain* g_Domain = nullptr;
std::vector<std::string> g_AssemblyFolders;
// The runtime's record of a thread attached by AttachCurrentThreadToScriptRuntime.
thread_local MonoThread* t_AttachedThread = nullptr;

// The runtime's own class libraries and configuration. Its assembly root must
// hold mscorlib: pointed at a bundle folder without it the runtime ends the
// process, so the bundle's folders only join the search path.
constexpr const char* kRuntimeLibraryFolder = VELTO_MONO_LIBDIR;
constexpr const char* kRuntimeConfigFolder = VELTO_MONO_SYSCONFDIR;

// The JIT's default set without "float32": managed float arithmetic runs in
// double precision and rounds when a value is stored, passed or returned.
constexpr const char* kOptimizations = "-float32";

std::string JoinFolders(std::span<const std::string> folders)
{
    std::string joined;
    for (const std::string& folder : folders) {
        if (!joined.empty())
            joined += ':';
        joined += folder;
    }
    return joined;
}

} // namespace

bool StartScriptRuntime(std::span<const std::string> assemblyFolders, RegisterBindingsFunction registerBindings)
{
    if (g_State == RuntimeState::kRunning)
        return true;
    if (g_State == RuntimeState::kShutDown) {
        VELTO_ERROR("The script runtime was shut down and cannot start again in this process");
        return false;
    }

    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        ConsolePrintf("Mono path[%d] = '%s'\n", static_cast<int>(i), assemblyFolders[i].c_str());

    mono_set_dirs(kRuntimeLibraryFolder, kRuntimeConfigFolder);
    const std::string searchPath = JoinFolders(assemblyFolders);
    mono_set_assemblies_path(searchPath.c_str());
    g_AssemblyFolders.assign(assemblyFolders.begin(), assemblyFolders.end());
    // Without the runtime's configuration (its library map) formatting a float throws.
    mono_config_parse(nullptr);

    // Symbols of the script assemblies give file and line to stack traces; this
    // must happen before the JIT starts.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    mono_set_defaults(0, mono_parse_default_optimizations(kOptimizations));

    // A collection stops the other attached threads with signals wherever
    // they are, and scans their whole stacks. The loading thread stays
    // attached while it waits in engine code for the main thread, and engine
    // code on both threads keeps managed references in native locals: with
    // cooperative suspension a collection would wait for the loading thread
    // forever and would not see those references.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    g_Domain = mono_jit_init_version("Velto Root Domain", "v4.0.30319");
    if (g_Domain == nullptr)
        return false;
    g_State = RuntimeState::kRunning;

    // This runtime has no legacy unhandled-exception policy: every call into
    // managed code catches its exception instead (MonoUtility).
    // The JIT returns with this thread in the collector-safe state, and the
    // main-thread registration does not leave it: it takes the collector's lock,
    // and when that lock is busy (its own threads are starting) the runtime
    // aborts. The registration runs in the unsafe state the lock expects.
    void* stackData = nullptr;
    void* cookie = mono_threads_enter_gc_unsafe_region(&stackData);
    mono_thread_set_main(mono_thread_current());
    mono_threads_exit_gc_unsafe_region(cookie, &stackData);
    InstallAnimationScriptHooks();
    registerBindings();
    InstallNativeEntryPointLookup();
    return true;
}

void ShutdownScriptRuntime()
{
    if (g_State != RuntimeState::kRunning)
        return;
    // The last releases finalizers asked for; from here on the internal calls
    // of finalizers do nothing (the engine's objects are gone).
    ProcessFinalizerReleases();
    g_State = RuntimeState::kShuttingDown;
    SetLogMessageHook(nullptr);
    RemoveAnimationScriptHooks();
    // Marks the runtime and its threads as shutting down, stops its thread pool
    // and other threads, then releases the JIT and the root domain.
    mono_jit_cleanup(g_Domain);
    g_Domain = nullptr;
    // The cleanup finalized the objects still alive, but their releases were
    // not run: the records made for them are freed now that no managed code
    // runs.
    ReleaseAdoptedRecords();
    g_State = RuntimeState::kShutDown;
}

bool IsScriptRuntimeRunning()
{
    return g_State == RuntimeState::kRunning;
}

bool IsScriptRuntimeShuttingDown()
{
    return g_State == RuntimeState::kShuttingDown || g_State == RuntimeState::kShutDown;
}

MonoDomain* GetScriptDomain()
{
    return g_Domain;
}

bool IsPlatformAssemblyPath(const char* path)
{
    const char* text = path != nullptr ? path : "";
    const std::string folder = PathParentDirectory(ReplaceBackslashes(text));
    const bool platform =
        std::find(g_AssemblyFolders.begin(), g_AssemblyFolders.end(), folder) != g_AssemblyFolders.end();
    if (platform)
        ConsolePrintf("Platform assembly: %s (this message is harmless)\n", text);
    else
        ConsolePrintf("Non platform assembly: %s (this message is harmless)\n", text);
    return platform;
}

void InstallPlatformAssemblyTest()
{
    mono_security_set_core_clr_platform_callback(
        [](const char* imageName) -> mono_bool { return IsPlatformAssemblyPath(imageName) ? 1 : 0; });
}

void AttachCurrentThreadToScriptRuntime(MonoDomain* domain)
{
    if (g_State == RuntimeState::kRunning && t_AttachedThread == nullptr)
        t_AttachedThread = mono_thread_attach(domain != nullptr ? domain : g_Domain);
}

void DetachCurrentThreadFromScriptRuntime()
{
    if (g_State == RuntimeState::kRunning && t_AttachedThread != nullptr)
        mono_thread_detach(t_AttachedThread);
    t_AttachedThread = nullptr;
}

ScopedScriptThreadAttachment::ScopedScriptThreadAttachment()
{
    if (g_State != RuntimeState::kRunning)
        return;
    // The runtime's current domain is set exactly on attached threads.
    if (mono_domain_get() == nullptr)
        m_AttachedHere = mono_thread_attach(g_Domain);
    m_Attached = mono_domain_get() != nullptr;
}

ScopedScriptThreadAttachment::~ScopedScriptThreadAttachment()
{
    if (m_AttachedHere != nullptr)
        mono_thread_detach(m_AttachedHere);
}

} // namespace Velto
