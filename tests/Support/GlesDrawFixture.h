#pragma once
#include "External/shadertext/Library/properties.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "Support/GlesColorProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include <GLES2/gl2.h>

namespace Velto::Testing {

// A headless ES 2.0 context drawing into an 8 x 8 RGBA framebuffer object
// with a small program of its own: position (attribute 0) and colour
// (attribute 1, drawn as is). The caps are filled from the context; the global
// device is a recording device, whose BeforeDrawCall does nothing to GL.
class GlesDrawFixture : public testing::Test {
protected:
    static constexpr int kSize = 8;

    void SetUp() override
    {
        m_Context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_EQ(m_Context->GetApi(), kGlesApiES20);
        InitCapsGLES20(GetGraphicsCaps());
        // The shader runtime answers the device's property and texture-stage
        // look-ups (the player installs it when the shader classes register).
        ShaderText::InstallDeviceServices();
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        device->SetRecording(false);
        SetGfxDevice(std::move(device));
        EnabledVertexAttributeMask = 0;

        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, kSize, kSize);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kSize, kSize);
        m_Program = BuildColorProgram();
        ASSERT_NE(m_Program, 0u);
        glUseProgram(m_Program);
        Clear();
    }

    void TearDown() override
    {
        glUseProgram(0);
        glDeleteProgram(m_Program);
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(1, &m_Renderbuffer);
        DisableAllVertexAttributesGLES20();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
    }

    static void Clear()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // RGBA of one pixel of the target, 0-255 (the 4-bit target gives 0x11 steps).
    static std::array<int, 4> Pixel(int x, int y)
    {
        uint8_t pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    std::unique_ptr<GlesContext> m_Context;
    GLuint m_Renderbuffer = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_Program = 0;
};

// The vertex of the fixture's program: position and colour channels.
struct ColoredVertex {
    float x, y, z;
    uint8_t r, g, b, a;
};

} // namespace Velto::Testing
