#pragma once
#include "PlatformDependent/LinuxPlayer/GlesContext.h"
#include "PlatformDependent/LinuxPlayer/GlesView.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace Velto {

struct SdlEntryPoints;

// How the window is opened. The pixel formats are fixed when the window is
// made, so the shell passes the surface's formats here as well.
struct SdlWindowSettings {
    int width = 320;    // points
    int height = 480;
    GlesApiChoice api = GlesApiChoice::kPreferES20;
    bool use32BitColor = true;   // RGBA8, else RGB565
    bool depthBuffer = true;     // 24-bit depth
    const char* title = "";
};

// An SDL2 window with an OpenGL ES context: the windowed stand-in for the GL
// view and its context. Framebuffer 0 is the window's; presenting swaps it.
// Needs a display server (X11). Main thread only.
class SdlWindow final : public GlesContext, public GlesView {
public:
    // Whether SDL finds a display to show a window on. When none answers,
    // SDL falls back on its own to a video driver that shows nothing
    // (offscreen, dummy), where a window would run unseen: false then, with
    // the reason and what to do instead, unless the user chose that driver
    // (SDL_VIDEODRIVER). Any other failure of SDL's video is left to Create.
    static bool FindDisplay(std::string& outProblem);

    // ES 2.0 is tried before ES 1.1 unless ES 1.1 is forced; the context is
    // current when the window is returned. Null, after one logged error, when
    // no window or context can be made.
    static std::unique_ptr<SdlWindow> Create(const SdlWindowSettings& settings);
    ~SdlWindow() override;

    // GlesContext
    bool IsCurrent() const override;
    bool MakeCurrent() override;
    void MakeCurrentRememberingPrevious() override;
    void RestorePreviousContext() override;
    bool PresentRenderbuffer() override;
    void* GetProcAddress(const char* name) const override;

    // GlesView: the window's own framebuffer, whose pixels are its points.
    float GetBoundsWidth() const override;
    float GetBoundsHeight() const override;
    void SetBounds(float width, float height) override;
    float GetMainScreenScale() const override { return 1.0f; }
    bool AcceptsContentScaleFactor() const override { return false; }
    void SetContentScaleFactor(float scale) override {}
    bool HasWindowFramebuffer() const override { return true; }
    void SetDrawableColorFormat(uint32_t format) override { m_DrawableColorFormat = format; }
    uint32_t GetDrawableColorFormat() const override { return m_DrawableColorFormat; }

private:
    SdlWindow() = default;
    // Opens the window and its context for one API version; false on failure
    // (SDL's reason is then in SDL_GetError).
    bool Open(const SdlWindowSettings& settings, int majorVersion, int minorVersion);
    void Close();

    const SdlEntryPoints* m_Sdl = nullptr;   // set by Create: the library is loaded
    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;   // SDL_GLContext
    bool m_VideoStarted = false;
    uint32_t m_DrawableColorFormat = 0;
    // What was current before MakeCurrentRememberingPrevious switched.
    bool m_HasPrevious = false;
    SDL_Window* m_PreviousWindow = nullptr;
    void* m_PreviousContext = nullptr;
};

} // namespace Velto
