/*
 * Checks screenshots on a headless OpenGL ES 2.0 surface: a request is queued by file name, and
 * CaptureScreenshotIfRequested reads the frame back, stores it as a PNG in the documents folder
 * and clears the request. The fixture clears a 40 x 30 framebuffer to (1, 0.5, 0, 1), installs a
 * GLES device and a render manager whose window rect matches the surface, and points the documents
 * folder at a temporary directory. TearDown removes all of these again. The tests cover the stored
 * pixels, the names that are refused, and the read-back and write failures, each of which logs and
 * drops the request.
 */
#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "PlatformDependent/LinuxPlayer/GlesDeviceFactory.h"
#include "PlatformDependent/LinuxPlayer/GlesSurface.h"
#include "PlatformDependent/LinuxPlayer/HeadlessView.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>

namespace Velto {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// A headless ES 2.0 surface cleared to one colour, with its device.
class ScreenshotTests : public testing::Test {
protected:
    void SetUp() override
    {
        m_Context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
        ASSERT_NE(m_Context, nullptr);
        SetupDrawableSurface(*m_Context, m_View, kGlesColorFormatRGBA8, kGlesDepthFormat24, 0, m_Surface);
        // Binding first makes the clear fill the surface's framebuffer rather than whatever was
        // bound before.
        glBindFramebuffer(GL_FRAMEBUFFER, m_Surface.framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SetGfxDevice(CreateGfxDeviceForContext(*m_Context));
        SetManagerByIndex(kRenderManagerSlot, m_RenderManager.Get());
        // The window rect gives the frame size, so the stored image should come out 40 x 30.
        m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)));
        SetDocumentsFolderPath(m_Documents.Path().c_str());
    }

    void TearDown() override
    {
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        SetGfxDevice(nullptr);
        ReleaseFramebufferInContext(*m_Context, m_Surface);
        SetDocumentsFolderPath(nullptr);
    }

    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedObject<RenderManager> m_RenderManager = Testing::ScopedObject<RenderManager>::Create();
    std::unique_ptr<GlesContext> m_Context;
    HeadlessView m_View{static_cast<float>(kWidth), static_cast<float>(kHeight)};
    GlesSurface m_Surface;
    Testing::TemporaryDirectory m_Documents;
};

TEST_F(ScreenshotTests, TheLatestRequestIsStoredAsAnRgbPngAtTheFrameSize)
{
    ASSERT_TRUE(QueueScreenshot("first.png"));
    // A second request replaces the first, so only shot.png is written and first.png never
    // appears.
    ASSERT_TRUE(QueueScreenshot("shot.png"));
    EXPECT_TRUE(IsScreenshotRequested());
    CaptureScreenshotIfRequested();
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(std::filesystem::exists(m_Documents / "first.png"));

    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(m_Documents / "shot.png", image, error)) << error;
    // Three channels, with no alpha. The first pixel's colour 1.0, 0.5, 0.0 becomes 255, 127 or
    // 128, and 0, which is why the middle value is allowed a difference of 1.
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(kWidth * kHeight * 3));
    EXPECT_EQ(image.pixels[0], 255);
    EXPECT_NEAR(image.pixels[1], 128, 1);
    EXPECT_EQ(image.pixels[2], 0);
}

TEST_F(ScreenshotTests, NamesThatLeaveTheDocumentsFolderAreRefused)
{
    // The empty name, dot-only names, and names with a slash, a backslash or a leading root are
    // each refused with exactly one console report, and nothing is left queued.
    const char* const refused[] = {"", ".", "..", "../escape.png", "sub/shot.png", "/tmp/shot.png", "a\\b.png"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        Testing::ConsoleCapture capture;
        EXPECT_FALSE(QueueScreenshot(name));
        EXPECT_FALSE(IsScreenshotRequested());
        EXPECT_EQ(capture.Reports().size(), 1u);
    }
    // Two dots inside a longer name are accepted, and the name is joined onto the documents
    // folder.
    EXPECT_TRUE(QueueScreenshot("two..dots.png"));
    EXPECT_EQ(GetRequestedScreenshotPath(), m_Documents / "two..dots.png");
    // Consumes the pending request, so it does not stay queued after this test.
    CaptureScreenshotIfRequested();
}

TEST_F(ScreenshotTests, AFailedReadBackIsLoggedAndDropsTheRequest)
{
    // Replaces the GLES device for this test only; SetGfxDevice(nullptr) in TearDown drops it.
    SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20));   // reads nothing back
    ASSERT_TRUE(QueueScreenshot("lost.png"));
    // Capturing starts after the request is queued, so only the messages from the capture step are
    // checked.
    Testing::ConsoleCapture capture;
    CaptureScreenshotIfRequested();
    EXPECT_TRUE(capture.Contains("Failed to capture screen shot"));
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(std::filesystem::exists(m_Documents / "lost.png"));
}

TEST_F(ScreenshotTests, AFailedWriteIsLoggedAndDropsTheRequest)
{
    // A folder already holds the file's name: the image cannot be stored there.
    std::filesystem::create_directory(m_Documents / "taken.png");
    ASSERT_TRUE(QueueScreenshot("taken.png"));
    Testing::ConsoleCapture capture;
    CaptureScreenshotIfRequested();
    // The file layer reports its own failure first.
    ASSERT_FALSE(capture.Reports().empty());
    // The screenshot's own error comes last, after the file layer's report, and is logged with the
    // error type.
    EXPECT_EQ(capture.Reports().back().message, "Failed to store screen shot");
    EXPECT_EQ(capture.Reports().back().type, kLogTypeError);
    EXPECT_FALSE(IsScreenshotRequested());
    // The existing folder is left in place and nothing overwrites it.
    EXPECT_TRUE(std::filesystem::is_directory(m_Documents / "taken.png"));
}

} // namespace
} // namespace Velto
