/*
 * Owns the one global screen manager: creating one first deletes any earlier one, then takes the
 * platform's manager, or the headless base when the platform makes none.
 */
#include "Runtime/Misc/ScreenManager.h"

#include "Runtime/BaseClasses/PlatformFacts.h"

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
    g_ScreenManager = GetPlatformFacts().CreateScreenManager();
    if (g_ScreenManager == nullptr)
        g_ScreenManager = new ScreenManager();
}

void DestroyScreenManager()
{
    delete g_ScreenManager;
    g_ScreenManager = nullptr;
}

} // namespace Velto
