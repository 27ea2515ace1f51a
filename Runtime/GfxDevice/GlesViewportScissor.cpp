/*
 * Keeps a shadow copy of the viewport and scissor rectangles for the getters. It tracks the
 * scissor test as unknown, off or on, so that repeated enable or disable requests skip GL. The
 * rectangles themselves are sent on every set.
 */
#include "Runtime/GfxDevice/GlesViewportScissor.h"

#include <algorithm>
#include <iterator>

// glViewport, glScissor, glEnable and glDisable have the same names and
// values in OpenGL ES 1.1 and 2.0.
#include <GLES2/gl2.h>

namespace Velto {

void GlesViewportScissor::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    glViewport(x, y, width, height);
}

void GlesViewportScissor::GetViewport(int outViewport[4]) const
{
    std::copy(std::begin(m_Viewport), std::end(m_Viewport), outViewport);
}

void GlesViewportScissor::SetScissorRect(int x, int y, int width, int height)
{
    // Compared against 1 rather than 0, so the unknown state (-1) also issues glEnable.
    if (m_ScissorEnabled != 1) {
        glEnable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 1;
    }
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    glScissor(x, y, width, height);
}

void GlesViewportScissor::DisableScissor()
{
    // Only a known-off state returns early; the unknown state (-1) still reaches glDisable.
    if (m_ScissorEnabled == 0)
        return;
    glDisable(GL_SCISSOR_TEST);
    m_ScissorEnabled = 0;
}

void GlesViewportScissor::GetScissorRect(int outScissor[4]) const
{
    std::copy(std::begin(m_Scissor), std::end(m_Scissor), outScissor);
}

void GlesViewportScissor::ClearRectangles()
{
    std::fill(std::begin(m_Viewport), std::end(m_Viewport), 0);
    std::fill(std::begin(m_Scissor), std::end(m_Scissor), 0);
}

} // namespace Velto
