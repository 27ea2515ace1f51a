#pragma once
// Texture tests on a real headless OpenGL ES 2.0 context: a recording device
// whose texture binds reach GL (the role of the ES 2.0 device), and a reader
// that draws a texture into a framebuffer of its size and reads the pixels
// back (compressed textures cannot be framebuffer attachments).
#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <GLES2/gl2.h>

namespace Velto::Testing {

// Texture IDs are GL texture names; texture uploads and read-back go to the
// ES 2.0 functions, as on the ES 2.0 device.
class GlesBindingGfxDevice final : public RecordingGfxDevice {
public:
    GlesBindingGfxDevice()
        : RecordingGfxDevice(kGfxRendererOpenGLES20)
    {
        SetRecording(false);
    }

    void SetTexture(int unit, int textureID, int dimension) override
    {
        RecordingGfxDevice::SetTexture(unit, textureID, dimension);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, textureID);
        ++binds;
    }
    void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, bool newTexture, int mipSkip, int lightmapFormat) override
    {
        RecordingGfxDevice::UploadTexture2D(textureID, dimension, data, width, height, format, mipCount, newTexture,
                                            mipSkip, lightmapFormat);
        UploadTexture2DGLES20(textureID, dimension, data, width, height, format, mipCount, newTexture, mipSkip);
    }
    void UploadTextureCube(int textureID, const uint8_t* data, int faceDataSize, int size, int format, int mipCount,
                           bool reupload) override
    {
        RecordingGfxDevice::UploadTextureCube(textureID, data, faceDataSize, size, format, mipCount, reupload);
        UploadTextureCubeGLES20(textureID, data, faceDataSize, size, format, mipCount);
    }
    void DeleteTexture(int textureID) override
    {
        RecordingGfxDevice::DeleteTexture(textureID);
        const GLuint name = static_cast<GLuint>(textureID);
        glDeleteTextures(1, &name);
    }
    int CreateTextureID() override
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        return static_cast<int>(name);
    }

    int binds = 0;
};

// Draws textures with nearest sampling and reads them back.
class GlesTextureReader {
public:
    GlesTextureReader()
    {
        static const char* kVertex = "attribute vec2 position;\n"
                                     "varying vec2 uv;\n"
                                     "void main() {\n"
                                     "    uv = position * 0.5 + 0.5;\n"
                                     "    gl_Position = vec4(position, 0.0, 1.0);\n"
                                     "}\n";
        static const char* kFragment = "precision mediump float;\n"
                                       "uniform sampler2D tex;\n"
                                       "varying vec2 uv;\n"
                                       "void main() { gl_FragColor = texture2D(tex, uv); }\n";
        m_Program = glCreateProgram();
        const char* sources[] = {kVertex, kFragment};
        const GLenum kinds[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        for (int i = 0; i < 2; ++i) {
            const GLuint shader = glCreateShader(kinds[i]);
            glShaderSource(shader, 1, &sources[i], nullptr);
            glCompileShader(shader);
            glAttachShader(m_Program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(m_Program, 0, "position");
        glLinkProgram(m_Program);
        glGenFramebuffers(1, &m_Framebuffer);
        glGenTextures(1, &m_Target);
    }
    ~GlesTextureReader()
    {
        glDeleteTextures(1, &m_Target);
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteProgram(m_Program);
    }
    GlesTextureReader(const GlesTextureReader&) = delete;
    GlesTextureReader& operator=(const GlesTextureReader&) = delete;

    // RGBA bytes of width x height pixels, bottom row first, sampling the 2D
    // texture name with nearest filtering (minFilter picks the mip rule).
    std::vector<uint8_t> Read(GLuint texture, int width, int height, GLenum minFilter = GL_NEAREST)
    {
        glBindTexture(GL_TEXTURE_2D, m_Target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Target, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, width, height);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glUseProgram(m_Program);
        glUniform1i(glGetUniformLocation(m_Program, "tex"), 0);
        static const GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Binds the framebuffer with a colour texture of the size (for read-back
    // tests that draw their own content).
    void BindTarget(int width, int height)
    {
        glBindTexture(GL_TEXTURE_2D, m_Target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Target, 0);
        glViewport(0, 0, width, height);
    }

private:
    GLuint m_Program = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_Target = 0;
};

// A headless ES 2.0 context, the caps filled from it and the binding device
// as the global device; the caps are restored afterwards.
class GlesTextureTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_Context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
        ASSERT_NE(m_Context, nullptr);
        m_SavedCaps = GetGraphicsCaps();
        InitCapsGLES20(GetGraphicsCaps());
        auto device = std::make_unique<GlesBindingGfxDevice>();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        m_Reader = std::make_unique<GlesTextureReader>();
    }
    void TearDown() override
    {
        m_Reader.reset();
        DestroyGfxDevice();
        GetGraphicsCaps() = m_SavedCaps;
    }

    GLuint NewTexture() { return static_cast<GLuint>(m_Device->CreateTextureID()); }

    std::unique_ptr<GlesContext> m_Context;
    GraphicsCaps m_SavedCaps;
    GlesBindingGfxDevice* m_Device = nullptr;
    std::unique_ptr<GlesTextureReader> m_Reader;
};

} // namespace Velto::Testing
