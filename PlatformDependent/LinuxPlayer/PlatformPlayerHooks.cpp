/*
 * Keeps one process-wide copy of the shell's hooks; each wrapper calls its hook or, when it is
 * null, does nothing or falls back to GetElapsedRealTime.
 */
#include "PlatformDependent/LinuxPlayer/PlatformPlayerHooks.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"

namespace Velto {

namespace {

PlatformPlayerHooks g_Hooks;

} // namespace

void SetPlatformPlayerHooks(const PlatformPlayerHooks& hooks)
{
    g_Hooks = hooks;
}

void SetPlayerPauseFromPlatform(int runState)
{
    if (g_Hooks.setPlayerPause != nullptr)
        g_Hooks.setPlayerPause(runState);
}

void SetSystemRotationAllowedFromPlatform(bool allowed)
{
    if (g_Hooks.setSystemRotationAllowed != nullptr)
        g_Hooks.setSystemRotationAllowed(allowed);
}

void QueueGUIEventFromPlatform(const TouchGUIEvent& event)
{
    // Touch GUI events skip the hooks and go straight to the engine's GUI module.
    GetEngineModules().gui.queueGUIEvent(event);
}

double GetPlatformRealTime()
{
    return g_Hooks.getRealTime != nullptr ? g_Hooks.getRealTime() : GetElapsedRealTime();
}

} // namespace Velto
