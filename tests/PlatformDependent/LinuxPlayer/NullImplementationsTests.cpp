#include "PlatformDependent/LinuxPlayer/GlesSurfaceHost.h"
#include "PlatformDependent/LinuxPlayer/SystemKeyboard.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

// Without a shell the surface meets no extension (no context is current here),
// no multisampling, native scale, the format the caller chose, no screenshot
// and nothing suppressed; without a window the system keyboard never shows.
TEST(NullImplementationsTests, TheNullHostsServeThePlatformCodeWithoutAShell)
{
    SystemKeyboard& keyboard = GetSystemKeyboard();
    keyboard.Show(Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    keyboard.Hide();

    GlesSurfaceHost& host = GetGlesSurfaceHost();
    EXPECT_FALSE(host.HasGLExtension("GL_EXT_discard_framebuffer"));
    EXPECT_EQ(host.GetMSAASampleCount(), 0);
    host.SetScreenScale(2.0f);
    EXPECT_TRUE(host.Use32BitDisplayBuffer(true));
    EXPECT_FALSE(host.Use32BitDisplayBuffer(false));
    EXPECT_EQ(host.GetTargetResolution(), 0);
    EXPECT_FALSE(host.IsScreenshotPending());
    host.CaptureScreenshotNow();
    host.FinishRenderingOnDevice();
    EXPECT_FALSE(host.IsPresentationSuppressed());
}

// A shell's host answers until it is taken away; then the null host is back.
TEST(NullImplementationsTests, AnInstalledHostAnswersUntilItIsRemoved)
{
    class ShellHost final : public GlesSurfaceHost {
    public:
        bool HasGLExtension(const char*) const override { return true; }
        int GetMSAASampleCount() const override { return 4; }
        bool Use32BitDisplayBuffer(bool) const override { return false; }
        int GetTargetResolution() const override { return 1; }
        void SetScreenScale(float) override {}
        bool IsScreenshotPending() const override { return true; }
        void CaptureScreenshotNow() override {}
        void FinishRenderingOnDevice() override {}
        bool IsPresentationSuppressed() const override { return true; }
    } shell;
    SetGlesSurfaceHost(&shell);
    EXPECT_EQ(&GetGlesSurfaceHost(), &shell);
    EXPECT_EQ(GetGlesSurfaceHost().GetMSAASampleCount(), 4);
    EXPECT_TRUE(GetGlesSurfaceHost().IsPresentationSuppressed());
    SetGlesSurfaceHost(nullptr);
    EXPECT_NE(&GetGlesSurfaceHost(), &shell);
    EXPECT_EQ(GetGlesSurfaceHost().GetMSAASampleCount(), 0);
    EXPECT_FALSE(GetGlesSurfaceHost().IsPresentationSuppressed());
}

} // namespace
} // namespace Velto
