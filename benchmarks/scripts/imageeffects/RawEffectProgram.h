#pragma once
// The raw ES 2.0 floors of the image-effect benchmarks: a ShaderText pass's
// "!!GLES" program compiled and linked straight through GL, its attributes
// bound where the engine's device binds them.
#include <string>

#include <GLES2/gl2.h>

namespace Velto::Benchmarking {

// The GLSL half (VERTEX or FRAGMENT) of the pass-th "!!GLES" program of a
// shader's text.
inline std::string ProgramHalf(const std::string& text, int pass, const char* define)
{
    size_t start = text.find("\"!!GLES");
    for (int i = 0; i < pass && start != std::string::npos; ++i)
        start = text.find("\"!!GLES", start + 1);
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find('"', start + 1);
    return std::string("#define ") + define + "\n" + text.substr(start + 7, end - start - 7);
}

// The linked program of the pass, or 0.
inline GLuint CompileRawProgram(const std::string& shaderText, int pass)
{
    const std::string halves[2] = {ProgramHalf(shaderText, pass, "VERTEX"), ProgramHalf(shaderText, pass, "FRAGMENT")};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        GLuint shader = glCreateShader(kinds[i]);
        const char* source = halves[i].c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "_glesVertex");
    glBindAttribLocation(program, 1, "_glesMultiTexCoord0");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace Velto::Benchmarking
