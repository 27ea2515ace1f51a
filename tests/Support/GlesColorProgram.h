#pragma once
#include <GLES2/gl2.h>

namespace Velto::Testing {

// A GLSL program of its own for draws on a test context: position (attribute
// 0) and colour (attribute 1), the colour drawn as is. 0 when it does not link.
inline GLuint BuildColorProgram()
{
    static const char* const kTexts[] = {"attribute vec3 position;\n"
                                         "attribute vec4 color;\n"
                                         "varying lowp vec4 v_Color;\n"
                                         "void main() {\n"
                                         "    v_Color = color;\n"
                                         "    gl_Position = vec4(position, 1.0);\n"
                                         "}\n",
        "varying lowp vec4 v_Color;\n"
        "void main() {\n"
        "    gl_FragColor = v_Color;\n"
        "}\n"};
    const GLenum kinds[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        const GLuint shader = glCreateShader(kinds[i]);
        glShaderSource(shader, 1, &kTexts[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "color");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

} // namespace Velto::Testing
