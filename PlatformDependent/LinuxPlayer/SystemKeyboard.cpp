/*
 * Keeps the process-wide system keyboard: GetSystemKeyboard answers the installed one, or
 * NullSystemKeyboard when none, or null, was installed.
 */
#include "PlatformDependent/LinuxPlayer/SystemKeyboard.h"

#include "PlatformDependent/LinuxPlayer/NullSystemKeyboard.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<SystemKeyboard, NullSystemKeyboard> g_SystemKeyboard;

} // namespace

SystemKeyboard& GetSystemKeyboard()
{
    return g_SystemKeyboard.Get();
}

void SetSystemKeyboard(SystemKeyboard* keyboard)
{
    g_SystemKeyboard.Install(keyboard);
}

} // namespace Velto
