/*
 * Provides GL helpers shared by both APIs through the ES 3 header, because the entry points used
 * here exist in ES 1.1 and ES 2.0 alike. The helpers that differ choose the ES1 or ES2 version by
 * the api value. All of them act on the current context and its bound framebuffer.
 */
#include "TestDrawing.h"

#include "PlatformDependent/LinuxPlayer/GlesContext.h"

#include <cstddef>

// Entry points both APIs share.
#include <GLES3/gl3.h>

namespace Velto::Testing {

void ClearFrame(const Rgba& color, int width, int height)
{
    glViewport(0, 0, width, height);
    glClearColor(color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f);
    // Clearing depth to 1.0 lets any triangle nearer than the far plane pass the GL_LESS test.
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void DrawDepthTestedTriangles(int api, const Rgba& nearColor, const Rgba& farColor)
{
    if (api == kGlesApiES11)
        DrawDepthTestedTrianglesES1(nearColor, farColor);
    else
        DrawDepthTestedTrianglesES2(nearColor, farColor);
}

std::vector<uint8_t> ReadPixels(int width, int height)
{
    // The size is cast before multiplying so that large sizes do not overflow int; each pixel
    // takes 4 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Alignment 1 makes the rows tightly packed, which matches the offset arithmetic in PixelAt.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgba PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    // For a 64-wide image, pixel (32, 24) starts at (24 * 64 + 32) * 4 = 6272; y counts from the
    // bottom row.
    const size_t offset = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
}

uint32_t FramebufferStatus(int api)
{
    return api == kGlesApiES11 ? FramebufferStatusES1() : FramebufferStatusES2();
}

std::array<int, 2> RenderbufferSize(int api, uint32_t renderbuffer)
{
    return api == kGlesApiES11 ? RenderbufferSizeES1(renderbuffer) : RenderbufferSizeES2(renderbuffer);
}

uint32_t BoundFramebuffer()
{
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return static_cast<uint32_t>(name);
}

uint32_t BoundReadFramebuffer()
{
    GLint name = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &name);
    return static_cast<uint32_t>(name);
}

} // namespace Velto::Testing
