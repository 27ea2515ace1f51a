#pragma once
#include <SDL.h>

namespace Velto {

// SDL2 serves the window and its events, the system keyboard and the SDL
// audio output only. It is loaded at its first use, so a headless run (the
// default, and every test run) never maps it nor the libraries it pulls in
// (X11, Wayland, the sound servers, D-Bus...), whose loading and relocation
// were a large share of the player's start-up.
#define VELTO_SDL_ENTRY_POINTS(X) \
    X(SDL_GetError)               \
    X(SDL_SetHint)                \
    X(SDL_InitSubSystem)          \
    X(SDL_QuitSubSystem)          \
    X(SDL_GetCurrentVideoDriver)  \
    X(SDL_PollEvent)              \
    X(SDL_CreateWindow)           \
    X(SDL_DestroyWindow)          \
    X(SDL_GetWindowSize)          \
    X(SDL_SetWindowSize)          \
    X(SDL_GL_ResetAttributes)     \
    X(SDL_GL_SetAttribute)        \
    X(SDL_GL_CreateContext)       \
    X(SDL_GL_DeleteContext)       \
    X(SDL_GL_MakeCurrent)         \
    X(SDL_GL_GetCurrentContext)   \
    X(SDL_GL_GetCurrentWindow)    \
    X(SDL_GL_SwapWindow)          \
    X(SDL_GL_GetProcAddress)      \
    X(SDL_SetTextInputRect)       \
    X(SDL_StartTextInput)         \
    X(SDL_StopTextInput)          \
    X(SDL_GameControllerOpen)     \
    X(SDL_GameControllerClose)    \
    X(SDL_GameControllerGetJoystick) \
    X(SDL_JoystickInstanceID)     \
    X(SDL_GetNumAudioDevices)     \
    X(SDL_OpenAudioDevice)        \
    X(SDL_PauseAudioDevice)       \
    X(SDL_CloseAudioDevice)

// The entry points the player calls, each under SDL's own name.
struct SdlEntryPoints {
#define VELTO_SDL_DECLARE_ENTRY_POINT(name) decltype(&::name) name = nullptr;
    VELTO_SDL_ENTRY_POINTS(VELTO_SDL_DECLARE_ENTRY_POINT)
#undef VELTO_SDL_DECLARE_ENTRY_POINT
};

// The entry points, the library loaded at the first call. Null when it cannot
// be loaded or lacks one of them: said once as an error, with the reason.
const SdlEntryPoints* LoadSdl();

} // namespace Velto
