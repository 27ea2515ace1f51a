/*
 * Exercises the GLES 2.0 render-surface functions on a headless GL context. It covers creating
 * colour and depth surfaces, the byte counts and caps checks on creation, binding surfaces through
 * SetRenderTargetsGLES20 or RenderTexture::SetActive, and returning to the fixture's own
 * framebuffer. Every test relies on the fixture's setup order: the GL context comes first, then
 * the object model, then a GlesSurfaceTestDevice installed as the graphics device, whose
 * RenderTargetFramebuffer is where surfaces get attached. The global DefaultFramebuffer holds the
 * main framebuffer that switches fall back to. The fixture points it at m_Framebuffer for each
 * test and resets it to -1 afterwards.
 */
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"

#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include "Support/ConsoleCapture.h"
#include "Support/GlesDrawFixture.h"
#include "Support/GlesSurfaceTestDevice.h"
#include "Support/ObjectModelTestSupport.h"

#include <string>

using namespace Velto;
using Velto::Testing::GlesSurfaceTestDevice;
using Velto::Testing::ScopedObject;

namespace {

// Installs a GlesSurfaceTestDevice as the graphics device on top of the GL draw fixture. Ownership
// passes to SetGfxDevice, and the raw m_Device pointer is kept so tests can ask it for texture
// IDs, the render-target framebuffer, frame stats and the viewport.
class RenderTextureGLES20 : public Velto::Testing::GlesDrawFixture {
protected:
    void SetUp() override
    {
        GlesDrawFixture::SetUp();
        Testing::InitializeObjectModelForTests();
        auto device = std::make_unique<GlesSurfaceTestDevice>();
        // The raw pointer is taken before the move, because the unique_ptr is empty once it has
        // been moved from.
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        // Makes the fixture's framebuffer the main one, so unbinding targets or destroying an
        // active surface rebinds m_Framebuffer.
        DefaultFramebuffer = static_cast<int32_t>(m_Framebuffer);
    }
    void TearDown() override
    {
        // Unbinds any surfaces a failed assertion left active before the context is torn down.
        SetRenderTargetsGLES20(nullptr, nullptr, -1, 0);
        // -1 marks the main framebuffer as unknown again, which is the state
        // MainFramebufferIsReadOnTheFirstSwitchWhenUnknown starts from.
        DefaultFramebuffer = -1;
        GlesDrawFixture::TearDown();
    }

    // Reads GL_FRAMEBUFFER_BINDING so tests can check which framebuffer a switch left bound.
    static GLuint BoundFramebuffer()
    {
        GLint binding = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
        return static_cast<GLuint>(binding);
    }

    GlesSurfaceTestDevice* m_Device = nullptr;
};

TEST_F(RenderTextureGLES20, ColourSurfaceBytesAndMipmaps)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Without mip support, a 64x64 RGB565 surface at 2 bytes a pixel counts 64*64*2 = 8192 bytes,
    // even though a mip chain was asked for.
    int32_t bytes = 0;
    RenderSurface* surface = CreateColorSurfaceGLES20(m_Device->CreateTextureID(), 64, 64, true, false, true,
        RTFormatRGB565, bytes);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(bytes, 8192);   // the caps allow no render-target mipmaps
    EXPECT_FALSE(static_cast<RenderSurfaceGLES*>(surface)->mipMap);
    DestroySurfaceGLES20(surface);
    // DestroySurfaceGLES20 takes the pointer by reference and nulls it.
    EXPECT_EQ(surface, nullptr);

    // With mip support, the chain 64, 32, ..., 1 holds 4096+1024+256+64+16+4+1 = 5461 pixels,
    // which is 10922 bytes, and creating it logs a warning.
    caps.hasRenderTargetMipmaps = true;
    Testing::ConsoleCapture capture;
    surface = CreateColorSurfaceGLES20(m_Device->CreateTextureID(), 64, 64, true, false, true, RTFormatRGB565, bytes);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(bytes, 10922);
    EXPECT_TRUE(capture.Contains("WARNING: Render target created with mip-map chain - potential performance penalty!\n"));
    DestroySurfaceGLES20(surface);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTextureGLES20, NonPowerOfTwoSurfacesFollowTheCaps)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The 30x20 size is not a power of two. With npotSupport 0 creation returns nullptr and
    // reports 0 bytes. With 1 or 2 it succeeds at 30*20*4 = 2400 bytes.
    for (const int npot : {0, 1, 2}) {
        SCOPED_TRACE(npot);
        caps.npotSupport = npot;
        int32_t bytes = -1;
        RenderSurface* surface
            = CreateColorSurfaceGLES20(m_Device->CreateTextureID(), 30, 20, false, false, false, RTFormatARGB32, bytes);
        EXPECT_EQ(surface != nullptr, npot != 0);
        EXPECT_EQ(bytes, npot != 0 ? 30 * 20 * 4 : 0);
        // In the npotSupport 0 case this receives nullptr, and the loop depends on that being
        // accepted.
        DestroySurfaceGLES20(surface);
    }
    int32_t bytes = -1;
    EXPECT_EQ(CreateColorSurfaceGLES20(1, 8, 8, true, false, false, RTFormat2, bytes), nullptr);
    // Once render-to-texture support is off, even a depth surface is refused.
    caps.hasRenderToTexture = false;
    EXPECT_EQ(CreateDepthSurfaceGLES20(0, 8, 8, 1, true, bytes), nullptr);
}

TEST_F(RenderTextureGLES20, DepthSurfaceWithoutDepthHasNoStorage)
{
    int32_t bytes = -1;
    // kDepthFormatNone still yields a surface object, but it has no GL texture or renderbuffer
    // behind it and counts no bytes.
    RenderSurface* surface = CreateDepthSurfaceGLES20(0, 16, 16, kDepthFormatNone, true, bytes);
    ASSERT_NE(surface, nullptr);
    const auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    EXPECT_EQ(gles->textureID, 0u);
    EXPECT_EQ(gles->renderbuffer, 0u);
    EXPECT_FALSE(gles->color);
    EXPECT_EQ(bytes, 0);
    DestroySurfaceGLES20(surface);
}

// Every colour format the caps support, with each depth format as
// renderbuffer and as texture, attaches into a complete framebuffer.
TEST_F(RenderTextureGLES20, SupportedFormatsMakeCompleteFramebuffers)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int format = 0; format < RTFormatDefault; ++format) {
        if (!caps.supportsRenderTextureFormat[format])
            continue;
        for (const int depthFormat : {kDepthFormat16, kDepthFormat24}) {
            for (const bool depthTexture : {false, true}) {
                SCOPED_TRACE(testing::Message() << "format " << format << " depth " << depthFormat
                                                << (depthTexture ? " texture" : " renderbuffer"));
                int32_t colorBytes = 0;
                int32_t depthBytes = 0;
                // The depth surface gets its own texture ID in the texture case and 0 in the
                // renderbuffer case, as the trace label records.
                RenderSurface* color = CreateColorSurfaceGLES20(
                    m_Device->CreateTextureID(), 16, 16, true, false, false, format, colorBytes);
                RenderSurface* depth = CreateDepthSurfaceGLES20(
                    depthTexture ? m_Device->CreateTextureID() : 0, 16, 16, depthFormat, true, depthBytes);
                ASSERT_NE(color, nullptr);
                ASSERT_NE(depth, nullptr);
                // 16-bit depth costs 2 bytes a pixel and 24-bit costs 4, so the expected count
                // here is 512 or 1024 bytes.
                EXPECT_EQ(depthBytes, 16 * 16 * (depthFormat == kDepthFormat16 ? 2 : 4));
                ASSERT_TRUE(SetRenderTargetsGLES20(color, depth, -1, m_Device->RenderTargetFramebuffer()));
                EXPECT_EQ(BoundFramebuffer(), m_Device->RenderTargetFramebuffer());
                EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
                // A depth colour format leaves the colour target unwritable; every other supported
                // format makes it writable.
                EXPECT_TRUE(IsColorTargetWritableGLES20() != RenderTexture::IsDepthFormat(format));
                EXPECT_EQ(GetCurrentTargetFormatGLES20(), format);
                // Targets are unbound before the surfaces are destroyed, so the path that destroys
                // an active surface is not taken here.
                ASSERT_TRUE(SetRenderTargetsGLES20(nullptr, nullptr, -1, m_Device->RenderTargetFramebuffer()));
                DestroySurfaceGLES20(color);
                DestroySurfaceGLES20(depth);
                EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            }
        }
    }
}

TEST_F(RenderTextureGLES20, SwitchingTargets)
{
    int32_t bytes = 0;
    RenderSurface* color
        = CreateColorSurfaceGLES20(m_Device->CreateTextureID(), 8, 8, true, false, false, RTFormatARGB32, bytes);
    RenderSurface* depth = CreateDepthSurfaceGLES20(0, 8, 8, kDepthFormat16, true, bytes);
    const GLuint framebuffer = m_Device->RenderTargetFramebuffer();
    // The stat is read before switching, so only the switches made below are counted.
    const int changesBefore = m_Device->GetFrameStats().stateChanges[kStatRenderTargetChanges];
    EXPECT_TRUE(SetRenderTargetsGLES20(color, depth, -1, framebuffer));
    // Binding the same colour and depth pair again is a no-op: it returns false and adds no
    // render-target change.
    EXPECT_FALSE(SetRenderTargetsGLES20(color, depth, -1, framebuffer));
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges[kStatRenderTargetChanges], changesBefore + 1);
    EXPECT_EQ(GetActiveColorSurfaceGLES20(), color);

    // Destroying the active surface goes back to the main framebuffer.
    Testing::ConsoleCapture capture;
    DestroySurfaceGLES20(color);
    EXPECT_TRUE(capture.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(BoundFramebuffer(), m_Framebuffer);
    EXPECT_EQ(GetActiveColorSurfaceGLES20(), nullptr);
    EXPECT_EQ(GetActiveDepthSurfaceGLES20(), nullptr);
    DestroySurfaceGLES20(depth);
}

TEST_F(RenderTextureGLES20, MainFramebufferIsReadOnTheFirstSwitchWhenUnknown)
{
    // With -1, the first switch to a surface records whatever framebuffer is bound at that moment,
    // here m_Framebuffer, and switching back binds it again.
    DefaultFramebuffer = -1;
    int32_t bytes = 0;
    RenderSurface* color
        = CreateColorSurfaceGLES20(m_Device->CreateTextureID(), 8, 8, true, false, false, RTFormatARGB32, bytes);
    RenderSurface* depth = CreateDepthSurfaceGLES20(0, 8, 8, kDepthFormatNone, true, bytes);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    ASSERT_TRUE(SetRenderTargetsGLES20(color, depth, -1, m_Device->RenderTargetFramebuffer()));
    EXPECT_EQ(DefaultFramebuffer, static_cast<int32_t>(m_Framebuffer));
    ASSERT_TRUE(SetRenderTargetsGLES20(nullptr, nullptr, -1, m_Device->RenderTargetFramebuffer()));
    EXPECT_EQ(BoundFramebuffer(), m_Framebuffer);
    DestroySurfaceGLES20(color);
    DestroySurfaceGLES20(depth);
}

TEST_F(RenderTextureGLES20, GrabScreenRectCopiesTheDrawnPixels)
{
    // The screen: left half red, right half green.
    glEnable(GL_SCISSOR_TEST);
    // The scissored clears paint an 8-pixel-tall screen with columns 0-3 red and columns 4-7
    // green.
    glScissor(0, 0, 4, 8);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(4, 0, 4, 8);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    ScopedObject<RenderTexture> texture = ScopedObject<RenderTexture>::Create();
    texture->SetWidth(4);
    texture->SetHeight(4);
    texture->SetDepthFormat(kDepthFormatNone);
    texture->ActivateAfterLoad(kActivateInstantiated);
    texture->GrabScreenRect(2, 2, 4, 4);   // two columns of red, two of green
    ASSERT_TRUE(texture->IsCreated());

    // Activating the texture binds the device's render-target framebuffer, so Pixel reads the
    // grabbed copy. The 4x4 rect from (2,2) covers screen columns 2-5, which become texture
    // columns 0-1 red and 2-3 green.
    ASSERT_TRUE(RenderTexture::SetActive(texture.Get(), -1, 0));
    EXPECT_EQ(BoundFramebuffer(), m_Device->RenderTargetFramebuffer());
    const std::array<int, 4> red = {255, 0, 0, 255};
    const std::array<int, 4> green = {0, 255, 0, 255};
    EXPECT_EQ(Pixel(0, 0), red);
    EXPECT_EQ(Pixel(1, 3), red);
    EXPECT_EQ(Pixel(2, 0), green);
    EXPECT_EQ(Pixel(3, 3), green);
    int viewport[4] = {};
    // After activation the viewport matches the texture's 4-pixel width.
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 4);
    // Activating the same texture again reports no change. Activating nullptr returns to the main
    // framebuffer.
    EXPECT_FALSE(RenderTexture::SetActive(texture.Get(), -1, 0));
    EXPECT_TRUE(RenderTexture::SetActive(nullptr, -1, 0));
    EXPECT_EQ(BoundFramebuffer(), m_Framebuffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
