/*
 * Checks InitCapsGLES20 on a headless context asked for ES 2.0. It covers the strings, limits,
 * features, compressed texture formats and render-texture formats it fills in, and what it writes
 * to the console. It also checks that its framebuffer tests restore the bindings they found. Each
 * test reads the caps into a fresh GraphicsCaps while capturing console output.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <memory>

#include <GLES2/gl2.h>

using namespace Velto;

namespace {

// Capabilities read from Mesa's software rasteriser (llvmpipe), which answers
// a request for ES 2.0 with an ES 3.2 context; the same tests run on a strict
// ES 2.0 context too.
class GraphicsCapsGLTest : public testing::Test {
protected:
    void SetUp() override
    {
        // kPreferES20 may yield a newer context; the assertion requires that it still reports the
        // ES 2.0 API.
        m_Context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_EQ(m_Context->GetApi(), kGlesApiES20);
    }
    // The extension string is cleared so that no later test reads the list taken from this
    // context.
    void TearDown() override { SetGLExtensionString(nullptr); }

    std::unique_ptr<GlesContext> m_Context;
};

TEST_F(GraphicsCapsGLTest, FillsTheCapsOfTheMesaContext)
{
    GraphicsCaps caps;
    Testing::ConsoleCapture capture;
    InitCapsGLES20(caps);

    EXPECT_NE(caps.rendererString.find("llvmpipe"), std::string::npos);
    // The driver version is expected to be the version string itself.
    EXPECT_EQ(caps.driverVersionString, caps.versionString);
    EXPECT_TRUE(capture.Contains("Renderer: " + caps.rendererString + "\n"));
    // The extension list goes to the console, and GL_OES_depth_texture must be one of its entries.
    EXPECT_TRUE(capture.Contains("GL_OES_depth_texture"));
    ASSERT_NE(GetGLExtensionString(), nullptr);
    EXPECT_TRUE(QueryGLExtension("GL_OES_packed_depth_stencil"));

    // Limits: 16384 sizes, 16 attributes, anisotropy 16, 192 combined units
    // counted as 8.
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxCubeMapSize, 16384);
    EXPECT_EQ(caps.maxRenderTextureSize, 16384);
    EXPECT_EQ(caps.maxVertexAttribs, 16);
    EXPECT_TRUE(caps.hasAnisoFilter);
    EXPECT_EQ(caps.maxAnisoLevel, 16);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTexCoords, 8);
    EXPECT_EQ(caps.maxTexImageUnits, 8);

    // Features of the extension list.
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_TRUE(caps.hasPackedDepthStencil);
    EXPECT_TRUE(caps.hasStencilInDepthTexture);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_TRUE(caps.hasDepth24);
    EXPECT_TRUE(caps.hasVertexArrayObject);
    EXPECT_TRUE(caps.hasMapBuffer);
    EXPECT_EQ(caps.npotSupport, 2);
    EXPECT_FALSE(caps.hasMipLevelBias);
    EXPECT_TRUE(caps.hasMipMaxLevel);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_FALSE(caps.isPowerVR);

    // Texture formats: S3TC and ETC1 native, no PVRTC or ATC.
    for (int format : {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatETC1RGB})
        EXPECT_TRUE(caps.supportsTextureFormat[format]) << format;
    for (int format : {kTexFormatPVRTCRGB2, kTexFormatPVRTCRGBA2, kTexFormatPVRTCRGB4, kTexFormatPVRTCRGBA4,
             kTexFormatATCRGB, kTexFormatATCRGBA})
        EXPECT_FALSE(caps.supportsTextureFormat[format]) << format;

    // Render-texture formats: the 16-bit ones pass the framebuffer test.
    const bool expectedRenderTextureFormats[kRenderTextureFormatSlotCount]
        = {true, true, false, false, true, true, true, true};
    // Each render-texture slot is compared in order, so a slot that passes where false is expected
    // fails the test as much as one that fails where true is expected.
    for (int format = 0; format < kRenderTextureFormatSlotCount; ++format)
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], expectedRenderTextureFormats[format]) << format;
    // Probing the caps must leave no GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GraphicsCapsGLTest, FormatTestsLeaveTheBindingsAsTheyWere)
{
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    // The test binds a framebuffer and renderbuffer of its own first, so restoring the bindings to
    // 0 would not pass.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);

    GraphicsCaps caps;
    Testing::ConsoleCapture capture;
    InitCapsGLES20(caps);

    GLint boundFramebuffer = 0;
    GLint boundRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
    EXPECT_EQ(boundFramebuffer, static_cast<GLint>(framebuffer));
    EXPECT_EQ(boundRenderbuffer, static_cast<GLint>(renderbuffer));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Deleted only after the bindings were read, since those readings are the check.
    glDeleteRenderbuffers(1, &renderbuffer);
    glDeleteFramebuffers(1, &framebuffer);
}

} // namespace
