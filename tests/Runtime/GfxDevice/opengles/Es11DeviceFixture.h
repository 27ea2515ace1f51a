/*
 * Runs the real ES 1.1 device against an offscreen framebuffer object and gives tests helpers to
 * set states, make textures, draw quads and read pixels back. SetUp makes the context and
 * framebuffer, points the process-wide DefaultFramebuffer at it, resets the caps and installs a
 * fresh global device. TearDown undoes those steps, releasing the device first. The helpers work
 * through m_Device so its shadow state stays in step, and call GL directly only to upload texels
 * or read pixels. Every test starts from a cleared, opaque black target.
 */
#pragma once
#include "External/shadertext/Library/properties.h"
#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"
#include "Runtime/GfxDevice/opengles/VertexArraysGLES.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Velto::Testing {

using Pixel = std::array<int, 4>;

// The real ES 1.1 device on a headless Mesa ES 1.1 context, drawing into a
// 16 x 16 RGBA8 framebuffer object with a 16-bit depth buffer, which stands in
// for the screen. The caps are filled from the context when the device is made.
class Es11DeviceFixture : public testing::Test {
protected:
    // Side length in pixels of both renderbuffers and of the viewport that SetUp sets.
    static constexpr int kSize = 16;

    void SetUp() override
    {
        // An ASSERT in SetUp returns early, so the later steps can assume a live ES 1.1 context;
        // TearDown checks m_Context for that reason.
        m_Context = CreateHeadlessGlesContext(GlesApiChoice::kForceES11);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_EQ(m_Context->GetApi(), kGlesApiES11);
        // The shader runtime answers the device's property and texture-stage
        // look-ups (the player installs it when the shader classes register).
        ShaderText::InstallDeviceServices();
        // Framebuffer-object entry points come from the context, and they are called only after
        // HasFramebufferObjects is confirmed.
        const GlesFramebufferFunctions& fbo = m_Context->GetFramebufferFunctions();
        ASSERT_TRUE(fbo.HasFramebufferObjects());
        // Renderbuffer 0 takes colour and renderbuffer 1 takes depth. Both go on one framebuffer,
        // which must report complete before anything is drawn.
        fbo.genRenderbuffers(2, m_Renderbuffers);
        fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, m_Renderbuffers[0]);
        fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kSize, kSize);
        fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, m_Renderbuffers[1]);
        fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, kSize, kSize);
        fbo.genFramebuffers(1, &m_Framebuffer);
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, m_Framebuffer);
        fbo.framebufferRenderbuffer(
            GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, m_Renderbuffers[0]);
        fbo.framebufferRenderbuffer(
            GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_Renderbuffers[1]);
        ASSERT_EQ(fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
        // DefaultFramebuffer is global. Its old value is saved for TearDown, and pointing it at
        // this framebuffer object makes the device treat the object as the screen.
        m_SavedDefaultFramebuffer = DefaultFramebuffer;
        DefaultFramebuffer = static_cast<int32_t>(m_Framebuffer);
        // Clears the global enabled-array mask so a device from an earlier test leaves no stale
        // array bits.
        EnabledVertexArrayMask = 0;
        // The caps are reset before the device is created, because creating the device fills them
        // from the context.
        GetGraphicsCaps() = GraphicsCaps();
        // The device is installed globally with the fixture's framebuffer functions, then fetched
        // back as the concrete GLES type.
        SetGfxDevice(CreateGfxDeviceGLES(fbo));
        m_Device = static_cast<GfxDeviceGLES*>(&GetGfxDevice());
        m_Device->SetViewport(0, 0, kSize, kSize);
        // Each test starts from opaque black colour, depth 1 and stencil 0.
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }

    void TearDown() override
    {
        // The device goes first, while the context it draws with still exists.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        // Clears the extension string held from this test's context.
        SetGLExtensionString(nullptr);
        DefaultFramebuffer = m_SavedDefaultFramebuffer;
        // SetUp may have stopped before the context was made; the framebuffer names are deleted
        // only when the functions to do so exist.
        if (m_Context != nullptr) {
            const GlesFramebufferFunctions& fbo = m_Context->GetFramebufferFunctions();
            if (fbo.HasFramebufferObjects()) {
                fbo.deleteFramebuffers(1, &m_Framebuffer);
                fbo.deleteRenderbuffers(2, m_Renderbuffers);
            }
        }
        // Empties the device-side framebuffer functions so that nothing later calls into this
        // fixture's context.
        SetFramebufferFunctionsGLES(GlesFramebufferFunctions());
    }

    // Reads one pixel of the bound framebuffer. GL counts y from the bottom row, so (2, 2) lies
    // near the lower-left corner.
    static Pixel ReadPixel(int x, int y)
    {
        uint8_t pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    // The default tolerance of 3 absorbs rounding, e.g. half of 255 may come back as 127 or 128.
    static void ExpectNear(const Pixel& actual, const Pixel& expected, int tolerance = 3)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
    }

    // Opaque blending, no depth test, no culling.
    void SetPlainStates(int alphaTest = kFuncDisabled, float alphaRef = 0.0f)
    {
        // Default-constructed states with only the named fields changed. With the depth test off,
        // a quad at any z covers what was drawn before.
        GfxBlendState blend;
        blend.alphaTest = alphaTest;
        m_Device->SetBlendState(m_Device->CreateBlendState(blend), alphaRef);
        GfxDepthState depth;
        depth.depthFunc = kFuncDisabled;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState()));
    }

    // A texture of width x height RGBA texels, point sampled and clamped.
    int MakeTexture(const uint8_t* rgba, int width = 1, int height = 1)
    {
        // Binding through the device keeps its shadow of unit 0 in step before GL receives the raw
        // upload.
        const int id = m_Device->CreateTextureID();
        m_Device->SetTexture(0, id, kTexDim2D);
        // Rows go bottom-up, so the first texel in rgba is the lower-left one.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Point sampling with clamping lets each texel show unblended in its own region of a
        // full-target quad.
        m_Device->SetTextureParams(id, kTexDim2D, kTexFilterPoint, kTexWrapClamp, 1, false);
        return id;
    }

    // A quad over the whole target in immediate mode, one colour per vertex,
    // texture coordinates 0..1 on every unit.
    void DrawQuad(const ColorRGBAf& color, float z = 0.0f)
    {
        m_Device->ImmediateBegin(kPrimitiveQuads);
        // Corners run counter-clockwise from the lower left and span the whole -1..1 range.
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners) {
            m_Device->ImmediateColor(color.r, color.g, color.b, color.a);
            // Maps -1..1 to 0..1, so corner (-1, -1) gets (0, 0) and (1, 1) gets (1, 1).
            m_Device->ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2);
            m_Device->ImmediateVertex(corner[0], corner[1], z);
        }
        m_Device->ImmediateEnd();
    }

    // Owns the context for the length of the test; it is destroyed with the fixture, after
    // TearDown.
    std::unique_ptr<GlesContext> m_Context;
    GLuint m_Renderbuffers[2] = {};
    GLuint m_Framebuffer = 0;
    // Holds -1 until SetUp saves the real value.
    int32_t m_SavedDefaultFramebuffer = -1;
    // Not owning: the global device slot owns the device, and this pointer dangles once TearDown
    // clears that slot.
    GfxDeviceGLES* m_Device = nullptr;
};

} // namespace Velto::Testing
