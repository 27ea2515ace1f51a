#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "PlatformDependent/LinuxPlayer/GlesSurface.h"
#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"
#include "PlatformDependent/LinuxPlayer/OpenURL.h"
#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "PlatformDependent/LinuxPlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "Runtime/BaseClasses/EngineModules.h"
#include "Runtime/Misc/ProjectSettings.h"

namespace Velto {

double LinuxPlatformServices::GetElapsedRealTime()
{
    return Velto::GetElapsedRealTime();
}

std::string LinuxPlatformServices::GetBundlePath()
{
    return Velto::GetBundlePath();
}

std::string LinuxPlatformServices::GetDocumentsFolderPath()
{
    return Velto::GetDocumentsFolderPath();
}

std::string LinuxPlatformServices::GetCachesFolderPath()
{
    return Velto::GetCachesFolderPath();
}

int LinuxPlatformServices::CountProcessors()
{
    return Velto::CountProcessors();
}

int LinuxPlatformServices::GetDeviceGeneration()
{
    return Velto::GetDeviceGeneration();
}

bool LinuxPlatformServices::IsSystemVersionInRange(const char* low, const char* high)
{
    return Velto::IsSystemVersionInRange(low, high);
}

int LinuxPlatformServices::GetSystemLanguage()
{
    return Velto::GetSystemLanguage();
}

int LinuxPlatformServices::GetInternetReachability()
{
    return Velto::GetInternetReachability();
}

bool LinuxPlatformServices::ListNetworkInterfaces(std::vector<NetworkInterfaceAddress>& outAddresses)
{
    return Velto::ListNetworkInterfaces(outAddresses);
}

bool LinuxPlatformServices::SetPreferenceInt(const std::string& key, int value)
{
    return PlayerPrefs::SetInt(key, value);
}

int LinuxPlatformServices::GetPreferenceInt(const std::string& key, int defaultValue)
{
    return PlayerPrefs::GetInt(key, defaultValue);
}

bool LinuxPlatformServices::HasPreferenceKey(const std::string& key)
{
    return PlayerPrefs::HasKey(key);
}

void LinuxPlatformServices::DeletePreferenceKey(const std::string& key)
{
    PlayerPrefs::DeleteKey(key);
}

bool LinuxPlatformServices::SavePreferences()
{
    return SavePlayerPrefs();
}

namespace {

void OpenKeyboardFromScript(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                            const std::string& text, const std::string& placeholder)
{
    OpenKeyboard(keyboardType, autocorrection, multiline, secure, alert, text, placeholder);
}

// The touch table, the accelerometer, the on-screen keyboard and URL opening
// of this platform.
bool AudioOverridesOtherMusic()
{
    const PlayerSettings* const settings = GetPlayerSettings();
    return settings != nullptr && settings->overrideIPodMusic;
}

PlatformModule MakeLinuxPlatformModule()
{
    PlatformModule platform;
    platform.implementation = "Linux player";
    platform.getTouchCount = &GetTouchCount;
    platform.getTouch = &GetTouch;
    platform.getAcceleration = &GetAcceleration;
    platform.getDeviceOrientation = &GetDeviceOrientation;
    platform.resetInputState = &ResetInputState;
    platform.openKeyboard = &OpenKeyboardFromScript;
    platform.getKeyboardText = &GetKeyboardText;
    platform.isKeyboardDone = &IsKeyboardDone;
    platform.hideKeyboardIfOpen = &HideKeyboardIfOpen;
    platform.openURL = &OpenURL;
    platform.getCopyBuffer = &GetCopyBuffer;
    platform.setCopyBuffer = &SetCopyBuffer;
    platform.audioOverridesOtherMusic = &AudioOverridesOtherMusic;
    platform.createScreenManager = []() -> ScreenManager* { return new ScreenManagerIPhone(); };
    // Until the shell installs the player's answers: the device clock, the
    // current context's extensions and glFinish; the rest as the null module.
    platform.getRealTime = [] { return GetElapsedRealTime(); };
    platform.hasGLExtension = &HasCurrentContextGLExtension;
    platform.finishRenderingOnDevice = &FinishCurrentContext;
    return platform;
}

} // namespace

void InstallLinuxPlatformServices()
{
    static LinuxPlatformServices services;
    SetPlatformServices(&services);
    InstallPlatformModule(MakeLinuxPlatformModule());
}

} // namespace Velto
