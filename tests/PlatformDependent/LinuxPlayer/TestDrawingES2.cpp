// OpenGL ES 2.0 halves of the test drawing helpers.
#include "TestDrawing.h"

#include <GLES2/gl2.h>

namespace Velto::Testing {

namespace {

// Returns the shader name straight after compiling; the caller attaches it and links it into the
// program.
GLuint CompileShader(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// One program per context would be kinder; the tests draw little.
GLuint BuildFlatColourProgram()
{
    // The position passes through as clip coordinates with w = 1, so the same vertex data as the
    // ES1 path lands at the same depths.
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, "attribute vec3 position;\n"
                                                          "void main() { gl_Position = vec4(position, 1.0); }\n");
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                                              "uniform vec4 color;\n"
                                                              "void main() { gl_FragColor = color; }\n");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // An attribute binding takes effect only at link time, so it must come before glLinkProgram;
    // index 0 matches the array enabled and filled when drawing.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    // Shaders deleted after linking stay attached and are freed together with the program, and the
    // linked program keeps working.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

void DrawTriangle(GLint colorLocation, const Rgba& color, const GLfloat* vertices)
{
    // The bytes 0 to 255 are scaled to the 0 to 1 range that the colour uniform takes.
    glUniform4f(colorLocation, color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f);
    // The client-side pointer is read only while no buffer is bound to GL_ARRAY_BUFFER.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

} // namespace

void DrawDepthTestedTrianglesES2(const Rgba& nearColor, const Rgba& farColor)
{
    static const GLfloat kNear[] = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.0f, 0.5f, -0.5f};
    static const GLfloat kFar[] = {-0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 0.5f, 0.5f};
    // The program is built and deleted on every call, so nothing is kept between contexts.
    const GLuint program = BuildFlatColourProgram();
    glUseProgram(program);
    const GLint colorLocation = glGetUniformLocation(program, "color");
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnableVertexAttribArray(0);
    DrawTriangle(colorLocation, nearColor, kNear);
    // The far triangle at depth 0.75 is drawn second, so it fails GL_LESS over the near one
    // wherever a depth buffer holds 0.25.
    DrawTriangle(colorLocation, farColor, kFar);
    glDisableVertexAttribArray(0);
    glDisable(GL_DEPTH_TEST);
    // Unbinding first lets glDeleteProgram free the program at once instead of waiting until it is
    // no longer in use.
    glUseProgram(0);
    glDeleteProgram(program);
}

uint32_t FramebufferStatusES2()
{
    // This checks the framebuffer bound to GL_FRAMEBUFFER, the same binding that BoundFramebuffer
    // reports.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

std::array<int, 2> RenderbufferSizeES2(uint32_t renderbuffer)
{
    // The renderbuffer binding is saved and restored afterwards, so measuring a renderbuffer does
    // not disturb the surface's own binding.
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    std::array<int, 2> size{};
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &size[0]);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &size[1]);
    glBindRenderbuffer(GL_RENDERBUFFER, previous);
    return size;
}

} // namespace Velto::Testing
