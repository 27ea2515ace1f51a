/*
 * Tests the GLES surface code. SetupDrawableSurface builds a framebuffer for a view, with colour
 * and optional depth renderbuffers and optional multisample buffers. PresentFramebuffer runs the
 * screenshot hook, discards depth and stencil, and presents. ReleaseFramebufferInContext deletes
 * the buffers. GlesSurfaceTest is parameterised, so each test runs on a preferred ES 2.0 context
 * and on a forced ES 1.1 context; its SetUp resets the shared hook state, creates the context and
 * probes framebuffer extensions. InjectedCapsContext stands over the real context and records
 * discards and presents. GlesSurfaceMultisampleTest injects GL_APPLE_framebuffer_multisample on an
 * ES 3 context and checks resolve, capture, discard and sample-count switching.
 */
#include "PlatformDependent/LinuxPlayer/GlesSurface.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "PlatformDependent/LinuxPlayer/HeadlessView.h"
#include "PngTestFile.h"
#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Support/ConsoleCapture.h"
#include "SurfaceTestSupport.h"
#include "TestDrawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// The clear colour fills the corners. The centre shows kNearColor when a depth buffer exists and
// kFarColor when there is none.
constexpr Rgba kClearColor = {0, 0, 255, 255};
constexpr Rgba kNearColor = {255, 0, 0, 255};
constexpr Rgba kFarColor = {0, 255, 0, 255};
// The prefix CheckGLError prints. Its absence from the console means no checked GL call failed.
constexpr const char kGLErrorLine[] = "OpenGLES error";

// A view whose framebuffer 0 stands for a window's. On the surfaceless context
// framebuffer 0 cannot be drawn to, but it can be bound and discarded.
class WindowFramebufferView final : public GlesView {
public:
    WindowFramebufferView(float width, float height) : m_Width(width), m_Height(height) {}
    float GetBoundsWidth() const override { return m_Width; }
    float GetBoundsHeight() const override { return m_Height; }
    void SetBounds(float width, float height) override
    {
        m_Width = width;
        m_Height = height;
    }
    float GetMainScreenScale() const override { return 1.0f; }
    bool AcceptsContentScaleFactor() const override { return false; }
    void SetContentScaleFactor(float) override {}
    // Reporting a window framebuffer makes setup use framebuffer 0 instead of making its own, so
    // surface.framebuffer stays 0, as the discard test checks.
    bool HasWindowFramebuffer() const override { return true; }
    // Keeps the format setup chose so tests can read it back.
    void SetDrawableColorFormat(uint32_t format) override { m_Format = format; }
    uint32_t GetDrawableColorFormat() const override { return m_Format; }

private:
    float m_Width;
    float m_Height;
    uint32_t m_Format = 0;
};

// Gives each parameterised instance a readable suffix, ES11 or ES20, in the test name.
std::string ApiName(const testing::TestParamInfo<GlesApiChoice>& info)
{
    return info.param == GlesApiChoice::kForceES11 ? "ES11" : "ES20";
}

class GlesSurfaceTest : public testing::TestWithParam<GlesApiChoice> {
protected:
    void SetUp() override
    {
        // The hook state is shared by all tests, so it is reset before a new context is made.
        ResetSurfaceHookState();
        m_Context = CreateHeadlessGlesContext(GetParam());
        ASSERT_NE(m_Context, nullptr);
        // Runs after creation so it sees the new current context. The multisample fixture calls it
        // again after injecting an extension.
        ProbeFramebufferExtensions();
    }
    void TearDown() override
    {
        // Unregisters the main surface and puts DefaultFramebuffer back to -1, so no later test
        // presents or binds a surface that went out of scope.
        SetMainGlesSurface(nullptr, nullptr);
        DefaultFramebuffer = -1;
        ResetSurfaceHookState();
    }

    const ScopedTestSurfaceHost m_Host;

    int Api() const { return m_Context->GetApi(); }
    void DrawFrame(const GlesSurface& surface) const
    {
        // Clears to kClearColor over the surface size, then draws the two triangles. The API is
        // passed so the helper can draw on ES 1.1 or ES 2.0.
        ClearFrame(kClearColor, static_cast<int>(surface.width), static_cast<int>(surface.height));
        DrawDepthTestedTriangles(Api(), kNearColor, kFarColor);
    }
    // Reads the frame the screenshot hook will capture at the next present.
    static void RequestScreenshot(const GlesSurface& surface)
    {
        HookState().screenshotPending = true;
        // The size comes from the surface so the hook reads the whole frame.
        HookState().screenshotWidth = static_cast<int>(surface.width);
        HookState().screenshotHeight = static_cast<int>(surface.height);
    }
    // Every GL call of the surface code is checked; a normal run prints nothing.
    void ExpectNoGLErrorPrinted() const
    {
        // On failure, prints the whole console text.
        EXPECT_EQ(m_Console.Text().find(kGLErrorLine), std::string::npos) << m_Console.Text();
    }
    std::string TempPath(const char* name) const
    {
        // The process id keeps parallel test runs from writing the same temporary file.
        return testing::TempDir() + "velto_surface_" + std::to_string(getpid()) + "_" + name;
    }

    ConsoleCapture m_Console;
    std::unique_ptr<GlesContext> m_Context;
};

// Every GlesSurfaceTest runs once per API.
INSTANTIATE_TEST_SUITE_P(Apis, GlesSurfaceTest, testing::Values(GlesApiChoice::kPreferES20, GlesApiChoice::kForceES11),
                         ApiName);

struct FormatCase {
    const char* name;
    uint32_t colorFormat;
    uint32_t depthFormat;
    Rgba centre;   // near colour with a depth buffer, far colour without
};

TEST_P(GlesSurfaceTest, PresentedFrameIsReadBackAndWrittenToPng)
{
    const FormatCase cases[] = {
        {"rgba8_depth24", kGlesColorFormatRGBA8, kGlesDepthFormat24, kNearColor},
        {"rgb565_nodepth", kGlesColorFormatRGB565, 0, kFarColor},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, so the check for exactly one call covers only this case's present.
        HookState().screenshotCalls = 0;
        HeadlessView view(48, 32);
        GlesSurface surface;
        // The fifth argument, 0, asks for no multisampling.
        ASSERT_TRUE(SetupDrawableSurface(*m_Context, view, c.colorFormat, c.depthFormat, 0, surface));
        EXPECT_EQ(surface.width, 48.0f);
        EXPECT_EQ(surface.height, 32.0f);
        ASSERT_NE(surface.framebuffer, 0u);
        ASSERT_NE(surface.colorRenderbuffer, 0u);
        // A depth renderbuffer exists exactly when a depth format was asked for.
        EXPECT_EQ(surface.depthRenderbuffer != 0, c.depthFormat != 0);
        EXPECT_EQ(surface.msaaFramebuffer, 0u);
        EXPECT_EQ(view.GetDrawableColorFormat(), c.colorFormat);
        // Setup makes the surface framebuffer both the default framebuffer and the bound one, so
        // the next draws land in it.
        EXPECT_EQ(DefaultFramebuffer, static_cast<int32_t>(surface.framebuffer));
        EXPECT_EQ(BoundFramebuffer(), surface.framebuffer);
        EXPECT_EQ(FramebufferStatus(Api()), static_cast<uint32_t>(GL_FRAMEBUFFER_COMPLETE));
        // At scale 1 the colour storage matches the view's 48 x 32 bounds.
        EXPECT_EQ(RenderbufferSize(Api(), surface.colorRenderbuffer), (std::array<int, 2>{48, 32}));

        DrawFrame(surface);
        RequestScreenshot(surface);
        PresentFramebuffer(*m_Context, surface);

        // The screenshot ran on the main framebuffer, just before presenting.
        EXPECT_EQ(HookState().screenshotCalls, 1);
        EXPECT_EQ(HookState().screenshotFramebuffer, surface.framebuffer);
        const std::string path = TempPath(c.name) + ".png";
        // A round trip through a PNG file checks that the captured pixels form the expected image.
        ASSERT_TRUE(WritePngFromReadBack(path, 48, 32, HookState().screenshotPixels));
        PngImage image;
        ASSERT_TRUE(ReadPng(path, image));
        std::remove(path.c_str());
        ASSERT_EQ(image.width, 48);
        ASSERT_EQ(image.height, 32);
        // Corners (0,0) and (47,31) are only cleared. The centre (24,16) lies under the triangles.
        EXPECT_EQ(PixelAt(image.pixels, 48, 0, 0), kClearColor);
        EXPECT_EQ(PixelAt(image.pixels, 48, 47, 31), kClearColor);
        EXPECT_EQ(PixelAt(image.pixels, 48, 24, 16), c.centre);
        // Presenting kept the colour (only depth and stencil are discarded).
        EXPECT_EQ(ReadPixels(48, 32), HookState().screenshotPixels);

        // Release zeroes all three names held in the surface.
        ReleaseFramebufferInContext(*m_Context, surface);
        EXPECT_EQ(surface.framebuffer, 0u);
        EXPECT_EQ(surface.colorRenderbuffer, 0u);
        EXPECT_EQ(surface.depthRenderbuffer, 0u);
    }
    // Checked once after both cases, since the console text accumulates.
    ExpectNoGLErrorPrinted();
}

TEST_P(GlesSurfaceTest, RotationRebuildsTheFramebufferAtTheNewSize)
{
    HeadlessView view(64, 32);
    GlesSurface surface;
    SetupDrawableSurface(*m_Context, view, kGlesColorFormatRGBA8, kGlesDepthFormat24, 0, surface);
    DrawFrame(surface);
    PresentFramebuffer(*m_Context, surface);

    // Rotation swaps the bounds to 32 x 64. The old framebuffer is released first, then rebuilt
    // from the view's new bounds.
    view.SetBounds(32, 64);
    ReleaseFramebufferInContext(*m_Context, surface);
    ASSERT_TRUE(RebuildFramebuffer(*m_Context, view, surface));

    EXPECT_EQ(surface.width, 32.0f);
    EXPECT_EQ(surface.height, 64.0f);
    ASSERT_NE(surface.framebuffer, 0u);
    EXPECT_EQ(DefaultFramebuffer, static_cast<int32_t>(surface.framebuffer));
    EXPECT_EQ(RenderbufferSize(Api(), surface.colorRenderbuffer), (std::array<int, 2>{32, 64}));
    // Both colour and depth storage follow the new size.
    EXPECT_EQ(RenderbufferSize(Api(), surface.depthRenderbuffer), (std::array<int, 2>{32, 64}));
    EXPECT_EQ(FramebufferStatus(Api()), static_cast<uint32_t>(GL_FRAMEBUFFER_COMPLETE));

    DrawFrame(surface);
    PresentFramebuffer(*m_Context, surface);
    const std::vector<uint8_t> pixels = ReadPixels(32, 64);
    // The centre (16,32) of the 32 x 64 frame shows the near triangle, and corner (31,63) shows
    // only the clear colour.
    EXPECT_EQ(PixelAt(pixels, 32, 16, 32), kNearColor);
    EXPECT_EQ(PixelAt(pixels, 32, 31, 63), kClearColor);
    ExpectNoGLErrorPrinted();
}

struct ScaleCase {
    int targetResolution;
    float expectedWidth;
    int screenScaleCalls;
};

TEST_P(GlesSurfaceTest, TargetResolutionDecidesWhetherTheScreenScaleApplies)
{
    // 0 and 2 draw at the screen's scale; 1 and 3 keep points as pixels.
    const ScaleCase cases[] = {{0, 40.0f, 1}, {2, 40.0f, 1}, {1, 20.0f, 0}, {3, 20.0f, 0}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.targetResolution);
        // The target resolution reaches setup through the shared hook state.
        HookState().targetResolution = c.targetResolution;
        HookState().screenScaleCalls = 0;
        // A 20 x 10.4 point view on a screen of scale 2. With the scale, width 20 becomes 40 and
        // the rounded height 10 becomes 20. Without it, the surface is 20 x 10.
        HeadlessView view(20, 10.4f, 2.0f);
        GlesSurface surface;
        SetupDrawableSurface(*m_Context, view, kGlesColorFormatRGBA8, 0, 0, surface);
        EXPECT_EQ(surface.width, c.expectedWidth);
        EXPECT_EQ(surface.height, c.expectedWidth / 2);   // 10.4 rounds to 10 before scaling
        EXPECT_EQ(HookState().screenScaleCalls, c.screenScaleCalls);
        // When the scale applies, it also becomes the view's content scale factor; otherwise the
        // factor stays 1.
        EXPECT_EQ(view.GetContentScaleFactor(), c.screenScaleCalls == 1 ? 2.0f : 1.0f);
        if (c.screenScaleCalls == 1) {
            EXPECT_EQ(HookState().lastScreenScale, 2.0f);
        }
        EXPECT_EQ(RenderbufferSize(Api(), surface.colorRenderbuffer)[0], static_cast<int>(c.expectedWidth));
        // Released each round, because every case builds a fresh surface.
        ReleaseFramebufferInContext(*m_Context, surface);
    }
}

struct DiscardCase {
    const char* name;
    bool windowFramebuffer;
    uint32_t depthFormat;
    std::vector<uint32_t> attachments;
};

TEST_P(GlesSurfaceTest, PresentDiscardsDepthAndStencilUnderTheNamesOfTheBoundFramebuffer)
{
    // An own framebuffer's discard uses the attachment names, while framebuffer 0 uses
    // GL_DEPTH_EXT and GL_STENCIL_EXT, as the discard extension requires for the default
    // framebuffer. Depth is listed only when a depth format was requested; stencil is always
    // listed.
    const DiscardCase cases[] = {
        {"own framebuffer with depth", false, kGlesDepthFormat24, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}},
        {"own framebuffer without depth", false, 0, {GL_STENCIL_ATTACHMENT}},
        {"window framebuffer with depth", true, kGlesDepthFormat24, {GL_DEPTH_EXT, GL_STENCIL_EXT}},
        {"window framebuffer without depth", true, 0, {GL_STENCIL_EXT}},
    };
    for (const DiscardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, so its discard and present lists hold only this case's
        // calls.
        InjectedCapsContext context(*m_Context, false);
        HeadlessView ownView(16, 16);
        WindowFramebufferView windowView(16, 16);
        GlesView& view = c.windowFramebuffer ? static_cast<GlesView&>(windowView) : ownView;
        GlesSurface surface;
        SetupDrawableSurface(context, view, kGlesColorFormatRGBA8, c.depthFormat, 0, surface);
        // A window-framebuffer view gets framebuffer 0 and never a depth renderbuffer of its own.
        EXPECT_EQ(surface.framebuffer == 0, c.windowFramebuffer);
        EXPECT_EQ(surface.depthRenderbuffer != 0, !c.windowFramebuffer && c.depthFormat != 0);
        PresentFramebuffer(context, surface);

        ASSERT_EQ(context.Discards().size(), 1u);
        const DiscardCall& discard = context.Discards()[0];
        EXPECT_EQ(discard.target, static_cast<uint32_t>(GL_FRAMEBUFFER));
        // The recorder notes which framebuffer was bound at the discard, proving it hit the
        // surface's framebuffer.
        EXPECT_EQ(discard.boundFramebuffer, surface.framebuffer);
        EXPECT_EQ(discard.attachments, c.attachments);
        EXPECT_EQ(context.PresentCount(), 1);
        ReleaseFramebufferInContext(context, surface);
    }
    // The GL accepted every name it was given.
    ExpectNoGLErrorPrinted();
}

TEST_P(GlesSurfaceTest, SuppressedPresentationPresentsNothing)
{
    InjectedCapsContext context(*m_Context, false);
    HeadlessView view(16, 16);
    GlesSurface surface;
    SetupDrawableSurface(context, view, kGlesColorFormatRGBA8, kGlesDepthFormat24, 0, surface);
    RequestScreenshot(surface);

    // A suppressed present does no discard and no capture. The pending screenshot request
    // survives, and the next present runs it exactly once.
    HookState().suppressPresentation = true;
    PresentFramebuffer(context, surface);
    EXPECT_EQ(context.PresentCount(), 0);
    EXPECT_TRUE(context.Discards().empty());
    EXPECT_EQ(HookState().screenshotCalls, 0);

    HookState().suppressPresentation = false;
    PresentFramebuffer(context, surface);
    EXPECT_EQ(context.PresentCount(), 1);
    EXPECT_EQ(context.Discards().size(), 1u);
    EXPECT_EQ(HookState().screenshotCalls, 1);
}

TEST_P(GlesSurfaceTest, FailedColourStorageLeavesTheSurfaceWithoutFramebuffer)
{
    // A width twice the GL maximum renderbuffer size makes the colour storage allocation fail.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    HeadlessView view(static_cast<float>(maxSize) * 2, 8);
    GlesSurface surface;
    // Setup still returns true. The failure shows as two console lines, zeroed surface names and
    // DefaultFramebuffer 0.
    EXPECT_TRUE(SetupDrawableSurface(*m_Context, view, kGlesColorFormatRGBA8, kGlesDepthFormat24, 0, surface));

    EXPECT_TRUE(m_Console.Contains("FAILED allocating render buffer storage from gles context\n")) << m_Console.Text();
    EXPECT_TRUE(m_Console.Contains("OpenGLES error 0x0501 in PlatformDependent/LinuxPlayer/GlesSurface.cpp:"))
        << m_Console.Text();
    EXPECT_EQ(surface.framebuffer, 0u);
    EXPECT_EQ(surface.colorRenderbuffer, 0u);
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(DefaultFramebuffer, 0);
}

TEST_P(GlesSurfaceTest, CheckGLErrorPrintsTheErrorAndTheCallSite)
{
    glClear(0xFFFFFFFFu);   // bits no buffer has: GL_INVALID_VALUE
    // The first check reads and so clears the GL error. The second finds none and prints nothing,
    // so the console holds one line naming the first call site.
    CheckGLError("Runtime/Some/File.cpp", 42);
    CheckGLError("Runtime/Some/File.cpp", 43);
    EXPECT_EQ(m_Console.Text(), "OpenGLES error 0x0501 in Runtime/Some/File.cpp:42\n");
}

TEST_P(GlesSurfaceTest, ReleaseAndPresentWorkInTheSurfaceContextAndRestoreTheCurrentOne)
{
    HeadlessView view(16, 16);
    GlesSurface surface;
    SetupDrawableSurface(*m_Context, view, kGlesColorFormatRGBA8, kGlesDepthFormat24, 0, surface);
    DrawFrame(surface);

    // Creating another context makes it current, so the present and release below must switch to
    // the surface's context and back.
    const auto other = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->IsCurrent());
    RequestScreenshot(surface);
    PresentFramebuffer(*m_Context, surface);
    EXPECT_TRUE(other->IsCurrent());
    // The centre (8,8) of the 16 x 16 capture shows the near triangle, so the capture read the
    // surface's framebuffer, not the other context's.
    EXPECT_EQ(PixelAt(HookState().screenshotPixels, 16, 8, 8), kNearColor);

    ReleaseFramebufferInContext(*m_Context, surface);
    EXPECT_TRUE(other->IsCurrent());
    // The hook counted exactly one finish call during the release.
    EXPECT_EQ(HookState().finishCalls, 1);
    EXPECT_EQ(surface.framebuffer, 0u);
    EXPECT_EQ(surface.colorRenderbuffer, 0u);
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    ExpectNoGLErrorPrinted();
}

TEST_P(GlesSurfaceTest, MainSurfacePresentsOnlyOnceRegistered)
{
    InjectedCapsContext context(*m_Context, false);
    HeadlessView view(16, 16);
    GlesSurface surface;
    SetupDrawableSurface(context, view, kGlesColorFormatRGBA8, kGlesDepthFormat24, 0, surface);
    // An unregistered surface is not presented by PresentMainSurface.
    PresentMainSurface();
    EXPECT_EQ(context.PresentCount(), 0);
    SetMainGlesSurface(&context, &surface);
    PresentMainSurface();
    EXPECT_EQ(context.PresentCount(), 1);
}

TEST_P(GlesSurfaceTest, WithoutTheMultisampleExtensionNothingIsMultisampled)
{
    HookState().msaaSampleCount = 4;
    HeadlessView view(16, 16);
    GlesSurface surface;
    SetupDrawableSurface(*m_Context, view, kGlesColorFormatRGBA8, kGlesDepthFormat24, 4, surface);
    // Without the multisample extension, a request for 4 samples yields 0 samples and no
    // multisample framebuffer. Presenting does not switch the surface either.
    EXPECT_EQ(surface.samples, 0);
    EXPECT_EQ(surface.msaaFramebuffer, 0u);
    PresentFramebuffer(*m_Context, surface);
    EXPECT_EQ(surface.samples, 0);

    SetMainGlesSurface(m_Context.get(), &surface);
    // The surface's name plus 100 is just a framebuffer other than the surface's. With no
    // multisampling, no resolve is needed, and ResolveMSAAFramebuffer returns false without
    // changing the binding.
    EXPECT_FALSE(NeedsMSAAResolve(surface.framebuffer + 100));
    const uint32_t bound = BoundFramebuffer();
    EXPECT_FALSE(ResolveMSAAFramebuffer(surface.framebuffer + 100, 0, 0, 0, 0));
    EXPECT_EQ(BoundFramebuffer(), bound);
    ExpectNoGLErrorPrinted();
}

// ---- Multisampling, with the extension offered through ES 3 entry points ----

class GlesSurfaceMultisampleTest : public GlesSurfaceTest {
protected:
    void SetUp() override
    {
        GlesSurfaceTest::SetUp();
        ASSERT_NE(m_Context, nullptr);
        if (m_Context->GetMajorVersion() < 3)
            GTEST_SKIP() << "multisample stand-in needs an OpenGL ES 3 context";
        // The extension must be injected before the wrapper is built and the extensions are probed
        // again, so both see it.
        HookState().injectedExtensions.push_back("GL_APPLE_framebuffer_multisample");
        m_Injected = std::make_unique<InjectedCapsContext>(*m_Context, true);
        ProbeFramebufferExtensions();
    }
    void TearDown() override
    {
        m_Injected.reset();
        GlesSurfaceTest::TearDown();
    }

    void SetUpSurface(int samples)
    {
        // Set to the 32 x 32 view size before setup.
        InjectedCapsContext::SetResolveSize(32, 32);
        SetupDrawableSurface(*m_Injected, m_View, kGlesColorFormatRGBA8, kGlesDepthFormat24, samples, m_Surface);
        SetMainGlesSurface(m_Injected.get(), &m_Surface);
    }
    Rgba MainFramebufferCentre() const
    {
        // Reads the resolved framebuffer's centre, then rebinds DefaultFramebuffer (the
        // multisample one while multisampled) so the binding is left as it was.
        glBindFramebuffer(GL_FRAMEBUFFER, m_Surface.framebuffer);
        const Rgba centre = PixelAt(ReadPixels(32, 32), 32, 16, 16);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(DefaultFramebuffer));
        return centre;
    }

    std::unique_ptr<InjectedCapsContext> m_Injected;
    HeadlessView m_View{32, 32};
    GlesSurface m_Surface;
};

// Only the ES 2.0 choice is instantiated, because an ES 1.1 context would always skip.
INSTANTIATE_TEST_SUITE_P(Apis, GlesSurfaceMultisampleTest, testing::Values(GlesApiChoice::kPreferES20), ApiName);

TEST_P(GlesSurfaceMultisampleTest, MultisampledFrameIsResolvedThenCapturedThenDiscarded)
{
    HookState().msaaSampleCount = 4;
    SetUpSurface(4);
    EXPECT_EQ(m_Surface.samples, 4);
    ASSERT_NE(m_Surface.msaaFramebuffer, 0u);
    EXPECT_NE(m_Surface.msaaColorRenderbuffer, 0u);
    EXPECT_NE(m_Surface.msaaDepthRenderbuffer, 0u);
    // When multisampled, depth lives only in the multisample depth renderbuffer; the single-sample
    // framebuffer has none.
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    // Drawing goes to the multisample framebuffer, which is both default and bound.
    EXPECT_EQ(DefaultFramebuffer, static_cast<int32_t>(m_Surface.msaaFramebuffer));
    EXPECT_EQ(BoundFramebuffer(), m_Surface.msaaFramebuffer);

    DrawFrame(m_Surface);
    RequestScreenshot(m_Surface);
    PresentFramebuffer(*m_Injected, m_Surface);

    // The capture saw the resolved image, depth-tested in the multisampled buffers.
    EXPECT_EQ(HookState().screenshotFramebuffer, m_Surface.framebuffer);
    EXPECT_EQ(PixelAt(HookState().screenshotPixels, 32, 16, 16), kNearColor);
    EXPECT_EQ(PixelAt(HookState().screenshotPixels, 32, 0, 0), kClearColor);
    // The discard hit the multisample buffers even though the capture rebound
    // the framebuffers, so the resolved image survives.
    ASSERT_EQ(m_Injected->Discards().size(), 1u);
    const DiscardCall& discard = m_Injected->Discards()[0];
    // The discard targets GL_READ_FRAMEBUFFER with the multisample framebuffer bound, and also
    // drops its colour, since the resolved copy already holds the image.
    EXPECT_EQ(discard.target, static_cast<uint32_t>(GL_READ_FRAMEBUFFER));
    EXPECT_EQ(discard.boundFramebuffer, m_Surface.msaaFramebuffer);
    EXPECT_EQ(discard.attachments,
              (std::vector<uint32_t>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}));
    // The next frame renders multisampled again.
    EXPECT_EQ(DefaultFramebuffer, static_cast<int32_t>(m_Surface.msaaFramebuffer));
    EXPECT_EQ(BoundFramebuffer(), m_Surface.msaaFramebuffer);
    // The resolved image is still in the single-sample framebuffer after the discard.
    EXPECT_EQ(MainFramebufferCentre(), kNearColor);
    ExpectNoGLErrorPrinted();
}

TEST_P(GlesSurfaceMultisampleTest, SampleCountChangesRightAfterAPresent)
{
    SetUpSurface(0);
    EXPECT_EQ(DefaultFramebuffer, static_cast<int32_t>(m_Surface.framebuffer));

    // A sample-count change takes effect at the next present. The frame drawn now is still single
    // sampled, and the surface is rebuilt multisampled afterwards.
    HookState().msaaSampleCount = 4;
    DrawFrame(m_Surface);
    PresentFramebuffer(*m_Injected, m_Surface);
    // That frame was single-sampled: depth and stencil of the main framebuffer went.
    ASSERT_EQ(m_Injected->Discards().size(), 1u);
    EXPECT_EQ(m_Injected->Discards()[0].target, static_cast<uint32_t>(GL_FRAMEBUFFER));
    EXPECT_EQ(m_Injected->Discards()[0].boundFramebuffer, m_Surface.framebuffer);
    EXPECT_EQ(m_Surface.samples, 4);
    EXPECT_NE(m_Surface.msaaFramebuffer, 0u);
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    EXPECT_EQ(DefaultFramebuffer, static_cast<int32_t>(m_Surface.msaaFramebuffer));

    DrawFrame(m_Surface);
    // Switching back to 0 at present keeps the resolved frame in the main framebuffer, frees the
    // multisample buffers and recreates the depth renderbuffer.
    HookState().msaaSampleCount = 0;
    PresentFramebuffer(*m_Injected, m_Surface);
    EXPECT_EQ(MainFramebufferCentre(), kNearColor);
    EXPECT_EQ(m_Surface.samples, 0);
    EXPECT_EQ(m_Surface.msaaFramebuffer, 0u);
    EXPECT_NE(m_Surface.depthRenderbuffer, 0u);
    EXPECT_EQ(DefaultFramebuffer, static_cast<int32_t>(m_Surface.framebuffer));
    ExpectNoGLErrorPrinted();
}

TEST_P(GlesSurfaceMultisampleTest, ResolvesIntoOtherFramebuffersOnly)
{
    HookState().msaaSampleCount = 4;
    SetUpSurface(4);
    DrawFrame(m_Surface);

    // Neither of the surface's own framebuffers needs a resolve; only another framebuffer does.
    EXPECT_FALSE(NeedsMSAAResolve(m_Surface.framebuffer));
    EXPECT_FALSE(NeedsMSAAResolve(m_Surface.msaaFramebuffer));
    EXPECT_FALSE(ResolveMSAAFramebuffer(m_Surface.framebuffer, 0, 0, 0, 0));

    GLuint texture = 0;
    GLuint target = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &target);
    // The multisample framebuffer stays bound for the resolve, and the check after shows the
    // resolve leaves it bound.
    glBindFramebuffer(GL_FRAMEBUFFER, m_Surface.msaaFramebuffer);

    EXPECT_TRUE(NeedsMSAAResolve(target));
    EXPECT_TRUE(ResolveMSAAFramebuffer(target, texture, 0, 0, 0));
    EXPECT_EQ(BoundFramebuffer(), m_Surface.msaaFramebuffer);

    glBindFramebuffer(GL_FRAMEBUFFER, target);
    // The target framebuffer now holds the resolved near colour at its centre.
    EXPECT_EQ(PixelAt(ReadPixels(32, 32), 32, 16, 16), kNearColor);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Surface.msaaFramebuffer);
    glDeleteFramebuffers(1, &target);
    glDeleteTextures(1, &texture);
    ExpectNoGLErrorPrinted();
}

} // namespace
