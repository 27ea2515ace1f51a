/*
 * Stores the window-less view's size and screen scale; SetBounds overwrites both dimensions,
 * leaving content scale and drawable format as they were.
 */
#include "PlatformDependent/LinuxPlayer/HeadlessView.h"

namespace Velto {

HeadlessView::HeadlessView(float width, float height, float mainScreenScale)
    : m_Width(width), m_Height(height), m_MainScreenScale(mainScreenScale)
{
}

void HeadlessView::SetBounds(float width, float height)
{
    m_Width = width;
    m_Height = height;
}

} // namespace Velto
