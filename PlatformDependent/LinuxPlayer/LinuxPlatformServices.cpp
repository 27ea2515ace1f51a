/*
 * Implements the engine's platform services for Linux: device queries forward to the
 * namespace-level functions of DeviceServices, and preference calls to PlayerPrefs. The Velto::
 * qualification keeps each call from resolving to the member of the same name.
 * InstallLinuxPlatformServices hands the engine both process-wide singletons, services and facts,
 * for tools and tests.
 */
#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "PlatformDependent/LinuxPlayer/LinuxPlatformFacts.h"
#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"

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
    // Preferences go through PlayerPrefs' static functions; SavePreferences goes through
    // SavePlayerPrefs and returns its result.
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

LinuxPlatformServices& GetLinuxPlatformServices()
{
    // Function-local static: built on first use, so it exists before InstallLinuxPlatformServices
    // hands out its address.
    static LinuxPlatformServices services;
    return services;
}

void InstallLinuxPlatformServices()
{
    // Both objects are function-local statics, so the pointers installed here stay valid until
    // static destruction.
    SetPlatformServices(&GetLinuxPlatformServices());
    SetPlatformFacts(&GetLinuxPlatformFacts());
}

} // namespace Velto
