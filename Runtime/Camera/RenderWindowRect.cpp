/*
 * Keeps one window rectangle in a file-scope variable, zero-sized until SetRenderWindowRect copies
 * one in.
 */
#include "Runtime/Camera/RenderWindowRect.h"

namespace Velto {

namespace {

Rectf g_WindowRect{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

void SetRenderWindowRect(const Rectf& window)
{
    g_WindowRect = window;
}

const Rectf& GetRenderWindowRect()
{
    return g_WindowRect;
}

} // namespace Velto
