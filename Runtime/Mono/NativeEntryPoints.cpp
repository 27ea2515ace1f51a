/*
 * Serves managed native calls from function tables registered inside the process instead of from
 * loaded libraries. RegisterNativeEntryPoints adds or replaces a named table in one process-wide
 * list. InstallNativeEntryPointLookup hands OpenLibrary, FindSymbol and CloseLibrary to the
 * runtime's fallback loader. Open matches the requested path against the registered names and
 * returns the list element itself as the handle, and FindSymbol then compares C names in that
 * element's table. One mutex guards the list for every function here, and FindNativeEntryPoint
 * runs the same open-then-find steps directly.
 */
#include "Runtime/Mono/NativeEntryPoints.h"

#include "Runtime/Mono/MonoIncludes.h"

#include <mono/utils/mono-dl-fallback.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <deque>

namespace Velto {

namespace {

// The handle given to the runtime; name and entries are borrowed, so the caller must keep both
// alive.
struct NativeLibrary {
    const char* name;
    std::span<const NativeEntryPoint> entries;
};

std::mutex g_LibrariesMutex;
// Handles given to the runtime point into this list: a deque never moves its
// elements when it grows.
std::deque<NativeLibrary>& Libraries()
{
    static std::deque<NativeLibrary> libraries;
    return libraries;
}

// The runtime tries a library under several names ("Name", "libName.so",
// with folders): the file name, without "lib" and the extension, must be the
// registered name.
bool NamesLibrary(std::string_view path, std::string_view libraryName)
{
    const size_t slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The exact name is tried first, so a library registered with a "lib" prefix still matches
    // before that prefix is stripped.
    if (file == libraryName)
        return true;
    // One "lib" prefix and at most one extension are stripped: "/usr/lib/libAudio.so" and
    // "Audio.dll" both become "Audio", while "libAudio.so.1" stays "Audio.so.1" and does not
    // match.
    if (file.starts_with("lib"))
        file.remove_prefix(3);
    for (const std::string_view extension : {".so", ".dll", ".dylib"}) {
        if (file.ends_with(extension)) {
            file.remove_suffix(extension.size());
            break;
        }
    }
    return file == libraryName;
}

// Flags and error output are ignored; null means no registered library answers to this name.
void* OpenLibrary(const char* name, int, char**, void*)
{
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_LibrariesMutex);
    for (NativeLibrary& library : Libraries()) {
        // The first registered library whose name matches is returned.
        if (NamesLibrary(name, library.name))
            return &library;
    }
    return nullptr;
}

void* FindSymbol(void* handle, const char* name, char**, void*)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_LibrariesMutex);
    // Handles are only ever ones OpenLibrary returned, pointers to elements of the deque.
    const NativeLibrary& library = *static_cast<const NativeLibrary*>(handle);
    for (const NativeEntryPoint& entry : library.entries) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.address;
    }
    return nullptr;
}

// There is nothing to release, because handles are list elements that live for the process.
void* CloseLibrary(void*, void*)
{
    return nullptr;
}

} // namespace

void RegisterNativeEntryPoints(const char* libraryName, std::span<const NativeEntryPoint> entries)
{
    std::lock_guard<std::mutex> lock(g_LibrariesMutex);
    std::deque<NativeLibrary>& libraries = Libraries();
    // Re-registering updates the entries in place, so handles the runtime already holds see the
    // new table.
    for (NativeLibrary& library : libraries) {
        if (std::strcmp(library.name, libraryName) == 0) {
            library.entries = entries;
            return;
        }
    }
    libraries.push_back(NativeLibrary{libraryName, entries});
}

void* FindNativeEntryPoint(const char* libraryName, const char* name)
{
    // A null handle from an unknown library makes FindSymbol return null.
    return FindSymbol(OpenLibrary(libraryName, 0, nullptr, nullptr), name, nullptr, nullptr);
}

void InstallNativeEntryPointLookup()
{
    // This guard registers the callbacks with the runtime only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    mono_dl_fallback_register(&OpenLibrary, &FindSymbol, &CloseLibrary, nullptr);
}

} // namespace Velto
