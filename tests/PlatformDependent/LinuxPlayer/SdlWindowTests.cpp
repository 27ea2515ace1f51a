/*
 * Tests SdlWindow on a private X server started by XvfbEnvironment. For each GLES API choice, a
 * window becomes both arguments of the surface setup, is drawn into, is presented with a
 * screenshot capture, and is then resized and rebuilt. Console output is captured so that any
 * "OpenGLES error" line fails the case. A second test checks FindDisplay against settings of
 * DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER, and puts DISPLAY back afterwards. Each case resets
 * the hook state and installs a ScopedTestSurfaceHost, so the screenshot counters start from zero.
 */
#include "PlatformDependent/LinuxPlayer/SdlWindow.h"

#include "PlatformDependent/LinuxPlayer/GlesSurface.h"
#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Support/ConsoleCapture.h"
#include "SurfaceTestSupport.h"
#include "TestDrawing.h"
#include "XvfbEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Registering at static initialisation lets gtest set up the X server before any test runs; the
// pointer is kept only so that the call happens.
const testing::Environment* const kXvfb = testing::AddGlobalTestEnvironment(new XvfbEnvironment);

constexpr Rgba kClearColor = {0, 0, 255, 255};
constexpr Rgba kNearColor = {255, 0, 0, 255};
constexpr Rgba kFarColor = {0, 255, 0, 255};

struct WindowCase {
    const char* name;
    GlesApiChoice api;
    int expectedApi;
};

TEST(SdlWindowTests, WindowStartsDrawsAndPresentsWithoutGLErrors)
{
    // The forced ES 1.1 case drives the ES1 drawing path, and the window must report the API it
    // actually got.
    const WindowCase cases[] = {
        {"ES 2.0", GlesApiChoice::kPreferES20, kGlesApiES20},
        {"ES 1.1 forced", GlesApiChoice::kForceES11, kGlesApiES11},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        // The reset comes before the host is installed, so counts and pixels from the previous
        // case cannot leak into this one.
        ResetSurfaceHookState();
        const ScopedTestSurfaceHost host;
        SdlWindowSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.api = c.api;
        const auto window = SdlWindow::Create(settings);
        ASSERT_NE(window, nullptr) << console.Text();
        EXPECT_EQ(window->GetApi(), c.expectedApi);
        ProbeFramebufferExtensions();

        GlesSurface surface;
        // The window is passed as both the context and the drawable of the surface.
        SetupDrawableSurface(*window, *window, kGlesColorFormatRGBA8, kGlesDepthFormat24, 0, surface);
        // The window's framebuffer 0 is the main framebuffer.
        EXPECT_EQ(surface.framebuffer, 0u);
        EXPECT_EQ(surface.colorRenderbuffer, 0u);
        EXPECT_EQ(surface.depthRenderbuffer, 0u);
        EXPECT_EQ(surface.width, 64.0f);
        EXPECT_EQ(surface.height, 48.0f);
        EXPECT_EQ(DefaultFramebuffer, 0);

        ClearFrame(kClearColor, 64, 48);
        // The window was made with a depth buffer.
        DrawDepthTestedTriangles(window->GetApi(), kNearColor, kFarColor);
        // The capture is requested before presenting, so the host reads a 64 x 48 image while
        // PresentFramebuffer runs.
        HookState().screenshotPending = true;
        HookState().screenshotWidth = 64;
        HookState().screenshotHeight = 48;
        PresentFramebuffer(*window, surface);
        EXPECT_EQ(HookState().screenshotCalls, 1);
        EXPECT_EQ(HookState().screenshotFramebuffer, 0u);
        // The corner (0, 0) lies outside the triangle and keeps the clear colour. The centre (32,
        // 24) shows the near colour only if depth testing had a depth buffer.
        EXPECT_EQ(PixelAt(HookState().screenshotPixels, 64, 0, 0), kClearColor);
        EXPECT_EQ(PixelAt(HookState().screenshotPixels, 64, 32, 24), kNearColor);

        // A rotation lays the window out the other way and rebuilds.
        window->SetBounds(48, 64);
        // The old framebuffer is released before the rebuild, which picks up the new 48 x 64
        // bounds.
        ReleaseFramebufferInContext(*window, surface);
        RebuildFramebuffer(*window, *window, surface);
        EXPECT_EQ(surface.width, 48.0f);
        EXPECT_EQ(surface.height, 64.0f);
        ClearFrame(kClearColor, 48, 64);
        PresentFramebuffer(*window, surface);

        // The discard on framebuffer 0 used the names framebuffer 0 accepts.
        EXPECT_EQ(console.Text().find("OpenGLES error"), std::string::npos) << console.Text();
        // The case resets DefaultFramebuffer to -1, so the next case's check that setup sets it to
        // 0 means something.
        DefaultFramebuffer = -1;
    }
}

// Whether SDL finds a display for the window: the private X server's, yes;
// with no display named, SDL falls back to its offscreen driver, which shows
// nothing, and the answer says so; the offscreen driver chosen by the user
// stands.
TEST(SdlWindowTests, FindDisplayAnswersWhetherTheWindowCanBeSeen)
{
    // The current DISPLAY is saved here because the cases overwrite it and the end of the test
    // restores it.
    const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    ASSERT_FALSE(display.empty());
    struct DisplayCase {
        const char* name;
        const char* display;   // null: unset
        const char* driver;    // SDL_VIDEODRIVER; null: unset
        bool found;
    };
    const DisplayCase cases[] = {
        {"the private X server", display.c_str(), nullptr, true},
        {"no display", nullptr, nullptr, false},
        {"no display, the offscreen driver chosen", nullptr, "offscreen", true},
    };
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string waylandBefore = wayland != nullptr ? wayland : "";
    // Removing WAYLAND_DISPLAY keeps SDL from choosing Wayland, so the "no display" case really
    // has neither display.
    unsetenv("WAYLAND_DISPLAY");
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.display != nullptr)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        if (c.driver != nullptr)
            setenv("SDL_VIDEODRIVER", c.driver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        std::string problem;
        EXPECT_EQ(SdlWindow::FindDisplay(problem), c.found) << problem;
        // On failure, the problem must begin with the expected text; rfind with position 0 only
        // matches at the start of the string.
        if (c.found)
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem.rfind("No display to open the window on (DISPLAY is not set, WAYLAND_DISPLAY is not "
                                    "set; SDL fell back to its 'offscreen' video driver",
                                    0),
                      0u)
                << problem;
    }
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    if (!waylandBefore.empty())
        setenv("WAYLAND_DISPLAY", waylandBefore.c_str(), 1);
}

} // namespace
