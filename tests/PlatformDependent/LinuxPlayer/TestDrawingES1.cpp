// OpenGL ES 1.1 halves of the test drawing helpers.
#include "TestDrawing.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Velto::Testing {

// With identity matrices the vertices are clip coordinates, so z -0.5 and 0.5 map to window depths
// 0.25 and 0.75. The near triangle is drawn first. Under GL_LESS, the far one then fails wherever
// 0.25 was stored; with no depth buffer the test always passes, and the far colour overdraws.
void DrawDepthTestedTrianglesES1(const Rgba& nearColor, const Rgba& farColor)
{
    static const GLfloat kNear[] = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.0f, 0.5f, -0.5f};
    static const GLfloat kFar[] = {-0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 0.5f, 0.5f};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The fixed-function colour state sets each triangle's colour, since no lighting or texturing
    // is enabled.
    glColor4ub(nearColor[0], nearColor[1], nearColor[2], nearColor[3]);
    glVertexPointer(3, GL_FLOAT, 0, kNear);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glColor4ub(farColor[0], farColor[1], farColor[2], farColor[3]);
    glVertexPointer(3, GL_FLOAT, 0, kFar);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The vertex array and depth test are turned off again so that later drawing in the test
    // starts from default state.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DEPTH_TEST);
}

uint32_t FramebufferStatusES1()
{
    // On ES 1.1, framebuffer objects come from the OES extension, so the entry points are looked
    // up through EGL rather than linked.
    const auto check =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(eglGetProcAddress("glCheckFramebufferStatusOES"));
    return check(GL_FRAMEBUFFER_OES);
}

std::array<int, 2> RenderbufferSizeES1(uint32_t renderbuffer)
{
    const auto bind = reinterpret_cast<PFNGLBINDRENDERBUFFEROESPROC>(eglGetProcAddress("glBindRenderbufferOES"));
    const auto query = reinterpret_cast<PFNGLGETRENDERBUFFERPARAMETERIVOESPROC>(
        eglGetProcAddress("glGetRenderbufferParameterivOES"));
    // The current renderbuffer binding is saved and restored afterwards, so the query leaves the
    // caller's binding unchanged.
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previous);
    bind(GL_RENDERBUFFER_OES, renderbuffer);
    std::array<int, 2> size{};
    query(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &size[0]);
    query(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &size[1]);
    bind(GL_RENDERBUFFER_OES, previous);
    return size;
}

} // namespace Velto::Testing
