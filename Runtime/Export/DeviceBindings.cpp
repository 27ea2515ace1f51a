// Internal calls of VeltoEngine.Screen, VeltoEngine.PlayerPrefs and
// VeltoEngine.SystemInfo: the screen's size and orientation, integer
// preferences, and what the graphics device can render to.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/PlatformServices.h"

namespace Velto {

namespace {

// ---- Screen (0 and nothing done before the screen manager exists) ----

int32_t Screen_get_width()
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetHeight() : 0;
}

int32_t Screen_get_orientation()
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetOrientation() : kOrientationUnknown;
}

// A request: the shell applies it before drawing the next frame.
void Screen_set_orientation(int32_t orientation)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetRequestedOrientation(orientation);
}

void Screen_set_showCursor(ScriptingBool show)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetShowCursor(show != 0);
}

void Screen_set_lockCursor(ScriptingBool lock)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetLockCursor(lock != 0);
}

// ---- PlayerPrefs ----

ScriptingBool PlayerPrefs_TrySetInt(MonoString* key, int32_t value)
{
    return GetPlatformServices().SetPreferenceInt(ManagedStringToString(key), value) ? 1 : 0;
}

// The default for a missing key and for a value that is not an integer.
int32_t PlayerPrefs_GetInt(MonoString* key, int32_t defaultValue)
{
    return GetPlatformServices().GetPreferenceInt(ManagedStringToString(key), defaultValue);
}

ScriptingBool PlayerPrefs_HasKey(MonoString* key)
{
    return GetPlatformServices().HasPreferenceKey(ManagedStringToString(key)) ? 1 : 0;
}

void PlayerPrefs_DeleteKey(MonoString* key)
{
    GetPlatformServices().DeletePreferenceKey(ManagedStringToString(key));
}

// ---- SystemInfo ----

ScriptingBool SystemInfo_get_supportsRenderTextures()
{
    return RenderTexturesAvailable() ? 1 : 0;
}

ScriptingBool SystemInfo_get_supportsImageEffects()
{
    return RenderTexturesAvailable() && GetGraphicsCaps().npotSupport > 0 ? 1 : 0;
}

// False for a format code outside the caps table.
ScriptingBool SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    return RenderTexturesAvailable() && IsRenderTextureFormatSupported(format) ? 1 : 0;
}

} // namespace

void RegisterDeviceBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Screen::get_width", &Screen_get_width},
        {"VeltoEngine.Screen::get_height", &Screen_get_height},
        {"VeltoEngine.Screen::get_orientation", &Screen_get_orientation},
        {"VeltoEngine.Screen::set_orientation", &Screen_set_orientation},
        {"VeltoEngine.Screen::set_showCursor", &Screen_set_showCursor},
        {"VeltoEngine.Screen::set_lockCursor", &Screen_set_lockCursor},
        {"VeltoEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt},
        {"VeltoEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt},
        {"VeltoEngine.PlayerPrefs::HasKey", &PlayerPrefs_HasKey},
        {"VeltoEngine.PlayerPrefs::DeleteKey", &PlayerPrefs_DeleteKey},
        {"VeltoEngine.SystemInfo::get_supportsRenderTextures", &SystemInfo_get_supportsRenderTextures},
        {"VeltoEngine.SystemInfo::get_supportsImageEffects", &SystemInfo_get_supportsImageEffects},
        {"VeltoEngine.SystemInfo::SupportsRenderTextureFormat", &SystemInfo_SupportsRenderTextureFormat},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
