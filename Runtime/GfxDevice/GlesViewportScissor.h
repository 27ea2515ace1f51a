#pragma once

namespace Velto {

// The viewport and scissor rectangle of the GL devices (OpenGL ES 1.1 and 2.0
// share these entry points): a shadow of both rectangles and of the scissor
// test, so that switching the test on or off twice issues one GL call. Main
// thread only.
class GlesViewportScissor {
public:
    // Stored and sent to GL, always.
    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int outViewport[4]) const;
    // Turns the scissor test on (unless known on), stores and sends the rectangle.
    void SetScissorRect(int x, int y, int width, int height);
    // Turns the scissor test off unless known off.
    void DisableScissor();
    bool IsScissorEnabled() const { return m_ScissorEnabled == 1; }
    void GetScissorRect(int outScissor[4]) const;

    // The scissor test's state becomes unknown: the next set-up or disable
    // reaches GL.
    void ForgetScissorState() { m_ScissorEnabled = -1; }
    // Both stored rectangles become zero (nothing reaches GL).
    void ClearRectangles();

private:
    int m_ScissorEnabled = -1;   // -1 unknown, 0 off, 1 on
    int m_Viewport[4] = {};
    int m_Scissor[4] = {};
};

} // namespace Velto
