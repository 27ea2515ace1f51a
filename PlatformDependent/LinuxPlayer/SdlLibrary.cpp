#include "PlatformDependent/LinuxPlayer/SdlLibrary.h"

#include "Runtime/Utilities/LogAssert.h"

#include <dlfcn.h>


namespace Velto {

namespace {

// The name the SDL2 2.x runtime package installs; its ABI is stable across
// the 2.x releases.
constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

// Loads the library and every entry point; on a failure the library stays
// loaded (SDL cannot be unloaded safely once any of it ran) and null is
// answered for good.
const SdlEntryPoints* LoadOnce()
{
    static SdlEntryPoints entryPoints;
    void* library = dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        VELTO_ERROR("SDL2 could not be loaded (%s): no window and no SDL audio output",
                    reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }
#define VELTO_SDL_RESOLVE_ENTRY_POINT(name)                                                        \
    entryPoints.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                 \
    if (entryPoints.name == nullptr) {                                                             \
        VELTO_ERROR("SDL2 (%s) lacks %s: no window and no SDL audio output", kSdlLibraryName, #name); \
        return nullptr;                                                                            \
    }
    VELTO_SDL_ENTRY_POINTS(VELTO_SDL_RESOLVE_ENTRY_POINT)
#undef VELTO_SDL_RESOLVE_ENTRY_POINT
    return &entryPoints;
}

} // namespace

const SdlEntryPoints* LoadSdl()
{
    static const SdlEntryPoints* const entryPoints = LoadOnce();
    return entryPoints;
}

} // namespace Velto
