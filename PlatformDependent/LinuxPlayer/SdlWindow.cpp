/*
 * Opens an SDL2 window with an OpenGL ES context through the lazily loaded SDL entry points and
 * serves it as both the GL context and the GL view. Create starts SDL's video and tries ES 2.0
 * when preferred, then closes whatever that attempt left and tries ES 1.1. Open sets every GL
 * attribute before it makes the window, then makes the context current. Close frees the context
 * before the window, and the destructor stops SDL's video only when Create started it. FindDisplay
 * starts and stops SDL's video once, only to tell a real display from a fallback driver.
 */
#include "PlatformDependent/LinuxPlayer/SdlWindow.h"

#include "PlatformDependent/LinuxPlayer/SdlLibrary.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdlib>
#include <cstring>

namespace Velto {

namespace {

// The video drivers SDL falls back to when no display answers: they show
// nothing.
bool ShowsNothing(const char* driver)
{
    // A null name counts as a display, so only the two named fallback drivers make FindDisplay
    // fail.
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// "NAME is not set", or "NAME 'VALUE' answers nothing" (said when SDL found no
// display).
std::string DescribeDisplayVariable(const char* name)
{
    // An empty value reads as unset, as "DISPLAY is not set".
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0')
        return FormatString("%s is not set", name);
    return FormatString("%s '%s' answers nothing", name, value);
}

} // namespace

bool SdlWindow::FindDisplay(std::string& outProblem)
{
    // A driver the user chose is taken as it is: SDL's video is not started
    // to ask.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0')
        return true;
    const SdlEntryPoints* sdl = LoadSdl();
    // A null driver name becomes the empty string here, which ShowsNothing takes as a display.
    if (sdl == nullptr || sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return true;
    const char* current = sdl->SDL_GetCurrentVideoDriver();
    const std::string driver = current != nullptr ? current : "";
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!ShowsNothing(driver.c_str()))
        return true;
    outProblem = FormatString("No display to open the window on (%s, %s; SDL fell back to its '%s' video driver, "
                              "which shows nothing): play headless, without --windowed, or under a virtual "
                              "display, as in 'xvfb-run tools/run-game --windowed'",
                              DescribeDisplayVariable("DISPLAY").c_str(),
                              DescribeDisplayVariable("WAYLAND_DISPLAY").c_str(), driver.c_str());
    return false;
}

std::unique_ptr<SdlWindow> SdlWindow::Create(const SdlWindowSettings& settings)
{
    // EGL on X11 too, so that the context's entry points come from EGL as the
    // headless ones do.
    const SdlEntryPoints* sdl = LoadSdl();
    if (sdl == nullptr)
        return nullptr;
    sdl->SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    window->m_Sdl = sdl;
    // On this failure m_VideoStarted is still false, so destroying the window skips
    // SDL_QuitSubSystem.
    if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        VELTO_ERROR("SDL: no video (%s); no window", sdl->SDL_GetError());
        return nullptr;
    }
    window->m_VideoStarted = true;
    if (settings.api == GlesApiChoice::kPreferES20 && window->Open(settings, 2, 0))
        return window;
    // Runs even when ES 2.0 was never tried; with nothing open it does nothing, and otherwise it
    // clears the failed attempt's window and context so Open starts from scratch.
    window->Close();
    if (window->Open(settings, 1, 1))
        return window;
    // The unique_ptr's destructor then closes any half-made window and stops the video started
    // above.
    VELTO_ERROR("SDL: no OpenGL ES window (%s)", sdl->SDL_GetError());
    return nullptr;
}

SdlWindow::~SdlWindow()
{
    // The context and window are freed before the video subsystem they belong to is stopped.
    Close();
    if (m_VideoStarted)
        m_Sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open(const SdlWindowSettings& settings, int majorVersion, int minorVersion)
{
    // The window's pixel format is chosen with the window, so every attribute
    // is set before it is made.
    m_Sdl->SDL_GL_ResetAttributes();
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, majorVersion);
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minorVersion);
    // With use32BitColor false this asks for 5/6/5 bits and no alpha, that is RGB565.
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_RED_SIZE, settings.use32BitColor ? 8 : 5);
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, settings.use32BitColor ? 8 : 6);
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, settings.use32BitColor ? 8 : 5);
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, settings.use32BitColor ? 8 : 0);
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.depthBuffer ? 24 : 0);
    m_Sdl->SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_Window = m_Sdl->SDL_CreateWindow(settings.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, settings.width,
                                settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    // A failure leaves whatever was already made in m_Window and m_Context, for Close or the
    // destructor to free.
    if (m_Window == nullptr)
        return false;
    m_Context = m_Sdl->SDL_GL_CreateContext(m_Window);
    if (m_Context == nullptr)
        return false;
    return MakeCurrent() && ReadVersionAndLoadFunctions();
}

void SdlWindow::Close()
{
    if (m_Context != nullptr) {
        // Unbound first, so SDL never holds a deleted context as current.
        if (IsCurrent())
            m_Sdl->SDL_GL_MakeCurrent(m_Window, nullptr);
        m_Sdl->SDL_GL_DeleteContext(m_Context);
        m_Context = nullptr;
    }
    if (m_Window != nullptr) {
        m_Sdl->SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }
}

bool SdlWindow::IsCurrent() const
{
    return m_Context != nullptr && m_Sdl->SDL_GL_GetCurrentContext() == m_Context;
}

bool SdlWindow::MakeCurrent()
{
    return m_Sdl->SDL_GL_MakeCurrent(m_Window, m_Context) == 0;
}

void SdlWindow::MakeCurrentRememberingPrevious()
{
    // Cleared first: when this context is already current, the next RestorePreviousContext does
    // nothing.
    m_HasPrevious = false;
    if (IsCurrent())
        return;
    m_PreviousWindow = m_Sdl->SDL_GL_GetCurrentWindow();
    m_PreviousContext = m_Sdl->SDL_GL_GetCurrentContext();
    m_HasPrevious = true;
    MakeCurrent();
}

void SdlWindow::RestorePreviousContext()
{
    if (!m_HasPrevious)
        return;
    m_HasPrevious = false;
    // When nothing was current before, the saved context is null and this unbinds again.
    m_Sdl->SDL_GL_MakeCurrent(m_PreviousWindow, m_PreviousContext);
}

bool SdlWindow::PresentRenderbuffer()
{
    m_Sdl->SDL_GL_SwapWindow(m_Window);
    // The swap reports no failure, so presenting always answers true.
    return true;
}

void* SdlWindow::GetProcAddress(const char* name) const
{
    return m_Sdl->SDL_GL_GetProcAddress(name);
}

float SdlWindow::GetBoundsWidth() const
{
    int width = 0;
    // A null pointer skips the other dimension; the window size is taken as the framebuffer's
    // pixels.
    m_Sdl->SDL_GetWindowSize(m_Window, &width, nullptr);
    return static_cast<float>(width);
}

float SdlWindow::GetBoundsHeight() const
{
    int height = 0;
    m_Sdl->SDL_GetWindowSize(m_Window, nullptr, &height);
    return static_cast<float>(height);
}

void SdlWindow::SetBounds(float width, float height)
{
    // The casts drop fractions: 320.7 by 480.2 becomes 320 by 480.
    m_Sdl->SDL_SetWindowSize(m_Window, static_cast<int>(width), static_cast<int>(height));
}

} // namespace Velto
