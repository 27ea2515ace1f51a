/*
 * Checks that PatchGlslFog rewrites a vertex and fragment pair into GLSL that an ES 2.0 driver
 * compiles and links, and that the patched program mixes the fragment colour towards a fog colour
 * by the expected factor. Each case patches the texts, builds a program with BuildProgram, draws
 * the whole 4 x 4 target with Draw and reads one pixel back. Draw feeds, by name, the uniforms the
 * patch adds, _velto_FogParams and _velto_FogColor, beside the shaders' own tint.
 */
#include "Runtime/GfxDevice/opengles20/GlslFogPatch.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

using namespace Velto;

namespace {

// Every vertex sits at clip-space z 0.5, the depth at which the expected fog factors are taken.
const char kVertex[] = "attribute vec2 position;\n"
                       "void main() {\n"
                       "    gl_Position = vec4(position, 0.5, 1.0);\n"
                       "}\n";
const char kFragColorFragment[] = "precision mediump float;\n"
                                  "uniform vec4 tint;\n"
                                  "void main() {\n"
                                  "    gl_FragColor = tint;\n"
                                  "}\n";
// Writes gl_FragData[0] rather than gl_FragColor, then changes green after that write.
const char kFragDataFragment[] = "precision mediump float;\n"
                                 "uniform vec4 tint;\n"
                                 "void main() {\n"
                                 "    gl_FragData[0] = tint;\n"
                                 "    gl_FragData[0].g = 0.0;\n"
                                 "}\n";

// Builds the patched pair; 0 (with the compiler's log in the failure) when a
// stage does not compile or the program does not link.
GLuint BuildProgram(const std::string& vertexText, const std::string& fragmentText)
{
    // The copies keep each c_str pointer valid while glShaderSource reads it.
    const std::string texts[] = {vertexText, fragmentText};
    const GLenum kinds[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        const GLuint shader = glCreateShader(kinds[i]);
        const char* source = texts[i].c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        // On a compile failure the info log is added to the test failure and 0 is returned without
        // linking.
        if (!compiled) {
            char log[1024] = {};
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            ADD_FAILURE() << "does not compile:\n" << texts[i] << "\n" << log;
            return 0;
        }
        glAttachShader(program, shader);
        // Deleting after attaching only flags the shader; it lives on while it stays attached to
        // the program.
        glDeleteShader(shader);
    }
    // This must precede glLinkProgram to take effect; Draw feeds the quad through attribute 0.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        ADD_FAILURE() << "does not link: " << log;
        return 0;
    }
    return program;
}

class GlslFogPatchGLTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_Context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_EQ(m_Context->GetApi(), kGlesApiES20);
        // A small colour target: the surfaceless context has no framebuffer 0.
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 4, 4);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 4, 4);
    }
    void TearDown() override
    {
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(1, &m_Renderbuffer);
    }

    // Draws the whole target with the program and returns one pixel.
    static std::array<int, 4> Draw(GLuint program, const float fogParams[4])
    {
        // A triangle strip of the four corners covers the target, and pixel (2, 2) lies inside it.
        // glGetUniformLocation gives -1 for a uniform the program lacks, and glUniform ignores
        // location -1, so an unpatched program still draws.
        static const GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glUseProgram(program);
        glUniform4fv(glGetUniformLocation(program, "_velto_FogParams"), 1, fogParams);
        glUniform4f(glGetUniformLocation(program, "_velto_FogColor"), 0.0f, 0.0f, 1.0f, 1.0f);
        glUniform4f(glGetUniformLocation(program, "tint"), 1.0f, 1.0f, 0.0f, 1.0f);
        glEnableVertexAttribArray(0);
        // A client-side array, which ES 2.0 accepts while no buffer is bound to GL_ARRAY_BUFFER.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        uint8_t pixel[4] = {};
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    std::unique_ptr<GlesContext> m_Context;
    GLuint m_Renderbuffer = 0;
    GLuint m_Framebuffer = 0;
};

struct FogCase {
    const char* name;
    int fogMode;
    const char* fragment;
    float fogParams[4];   // as the device fills them for density 1, start 0, end 1
    float fogFactor;      // at the quad's clip-space depth of 0.5
};

TEST_F(GlslFogPatchGLTest, PatchedProgramsCompileLinkAndMixTowardsTheFogColour)
{
    const float density = 1.0f;
    const float start = 0.0f;
    const float end = 1.0f;
    // params[2] and params[3] are -1 / (end - start) and end / (end - start), here -1 and 1, so
    // linear fog at z 0.5 gives 0.5 x -1 + 1 = 0.5. The first two values scale the density by
    // constants the patch expects.
    const float params[4] = {density * 1.2011224f, density * 1.442695f, -1.0f / (end - start), end / (end - start)};
    const FogCase cases[] = {
        {"linear", 1, kFragColorFragment, {params[0], params[1], params[2], params[3]}, 0.5f},
        {"exponential", 2, kFragColorFragment, {params[0], params[1], params[2], params[3]}, std::exp(-0.5f)},
        {"exponential squared", 3, kFragColorFragment, {params[0], params[1], params[2], params[3]},
         std::exp(-0.25f)},
        {"linear on gl_FragData[0]", 1, kFragDataFragment, {params[0], params[1], params[2], params[3]}, 0.5f},
    };
    for (const FogCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string vertex = kVertex;
        std::string fragment = c.fragment;
        ASSERT_TRUE(PatchGlslFog(vertex, fragment, c.fogMode));
        const GLuint program = BuildProgram(vertex, fragment);
        ASSERT_NE(program, 0u);
        const std::array<int, 4> pixel = Draw(program, c.fogParams);
        glDeleteProgram(program);
        // tint (1, 1, 0) mixed towards the fog colour (0, 0, 1) by the factor;
        // the program's later write to green reaches only its local colour.
        const int expected = static_cast<int>(std::lround(255.0f * c.fogFactor));
        EXPECT_NEAR(pixel[0], expected, 2);
        EXPECT_NEAR(pixel[1], expected, 2);
        EXPECT_NEAR(pixel[2], 255 - expected, 2);
        EXPECT_EQ(pixel[3], 255);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GlslFogPatchGLTest, ProgramWithoutFogModeStillCompiles)
{
    std::string vertex = kVertex;
    std::string fragment = kFragColorFragment;
    // Fog mode 0 still patches successfully, and the result must still compile and link.
    ASSERT_TRUE(PatchGlslFog(vertex, fragment, 0));
    const GLuint program = BuildProgram(vertex, fragment);
    EXPECT_NE(program, 0u);
    glDeleteProgram(program);
}

} // namespace
