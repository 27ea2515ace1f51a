/*
 * Lays the screen size out for the current orientation. SetResolution orders width and height by
 * orientation, hands the size to the render manager as the window rect and records it in
 * PlayerPrefs; SetOrientation runs that layout again with the size already held.
 */
#include "PlatformDependent/LinuxPlayer/ScreenManagerIPhone.h"

#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>

namespace Velto {

namespace {

constexpr int kRefreshRate = 60;

} // namespace

bool ScreenManagerIPhone::SetResolution(int width, int height, bool fullscreen, int refreshRate)
{
    const int orientation = GetOrientation();
    // Portrait: 1024 by 768 becomes 768 wide and 1024 high. An orientation in neither group keeps
    // the size held before.
    if (orientation == kPortrait || orientation == kPortraitUpsideDown) {
        m_Width = std::min(width, height);
        m_Height = std::max(width, height);
    } else if (orientation == kLandscapeLeft || orientation == kLandscapeRight) {
        m_Width = std::max(width, height);
        m_Height = std::min(width, height);
    }
    if (RenderManager* manager = GetRenderManager())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height)));
    PlayerPrefs::SetInt("Screenmanager Resolution Width", m_Width);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", m_Height);
    // Saved from IsFullScreen, not from the fullscreen argument.
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", IsFullScreen() ? 1 : 0);
    return true;
}

void ScreenManagerIPhone::GetCurrentResolution(int& width, int& height, int& refreshRate) const
{
    width = m_Width;
    height = m_Height;
    refreshRate = kRefreshRate;
}

void ScreenManagerIPhone::SetOrientation(int orientation)
{
    if (orientation == m_ScreenOrientation || orientation > kAutoRotation)
        return;
    m_ScreenOrientation = orientation;
    SetResolution(m_Width, m_Height, true, kRefreshRate);
}

} // namespace Velto
