/*
 * Keeps the installed GUIScreen behind a null fallback, and answers the screen size from the
 * render manager's window when nothing is installed.
 */
#include "Runtime/GUI/GUIScreen.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

constinit InstalledImplementation<GUIScreen, NullGUIScreen> g_GUIScreen;

} // namespace

GUIScreen& GetGUIScreen()
{
    return g_GUIScreen.Get();
}

void SetGUIScreen(GUIScreen* screen)
{
    g_GUIScreen.Install(screen);
}

bool IsNullGUIScreenInstalled()
{
    return g_GUIScreen.IsNull();
}

void NullGUIScreen::GetScreenSize(int& outWidth, int& outHeight)
{
    if (m_Warning.First())
        VELTO_WARNING("GUI: no GUI screen is installed; the GUI draws onto the render manager's window");
    const RenderManager* manager = GetRenderManager();
    // Each side is the window rect's float size truncated toward zero; both are 0 without a render
    // manager.
    outWidth = manager != nullptr ? static_cast<int>(manager->GetWindowRect().width) : 0;
    outHeight = manager != nullptr ? static_cast<int>(manager->GetWindowRect().height) : 0;
}

} // namespace Velto
