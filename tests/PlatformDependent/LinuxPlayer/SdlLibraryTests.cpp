#include "PlatformDependent/LinuxPlayer/SdlLibrary.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "PlatformDependent/LinuxPlayer/GlesContext.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace Velto {
namespace {

bool SdlIsLoaded()
{
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    dlclose(library);
    return true;
}

// The player's headless start-up (a context) never loads SDL2 nor the
// libraries it links; the window, its events and the SDL audio output load it
// at their first use, once.
TEST(SdlLibraryTests, SdlIsLoadedOnlyAtItsFirstUse)
{
    const auto context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(SdlIsLoaded());

    const SdlEntryPoints* sdl = LoadSdl();
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(SdlIsLoaded());
    EXPECT_EQ(LoadSdl(), sdl);
}

} // namespace
} // namespace Velto
