#include "Runtime/Misc/ScreenManager.h"

namespace Velto {

namespace {

ScreenManager* g_ScreenManager = nullptr;

} // namespace

ScreenManager* GetScreenManager()
{
    return g_ScreenManager;
}

void CreateScreenManager()
{
    DestroyScreenManager();
    g_ScreenManager = CreatePlatformScreenManager();
}

void DestroyScreenManager()
{
    delete g_ScreenManager;
    g_ScreenManager = nullptr;
}

} // namespace Velto
