#pragma once
#include "Runtime/Utilities/PlatformServices.h"

// The engine's platform services on Linux: the device services
// (DeviceServices.h) and the preferences store (PlayerPrefs.h). The player,
// the tools and the tests install it before the engine starts. Not final:
// tests derive from it to set the clock.
namespace Velto {

class LinuxPlatformServices : public PlatformServices {
public:
    const char* GetName() const override { return "LinuxPlatformServices"; }
    double GetElapsedRealTime() override;
    std::string GetBundlePath() override;
    std::string GetDocumentsFolderPath() override;
    std::string GetCachesFolderPath() override;
    int CountProcessors() override;
    int GetDeviceGeneration() override;
    bool IsSystemVersionInRange(const char* low, const char* high) override;
    int GetSystemLanguage() override;
    int GetInternetReachability() override;
    bool ListNetworkInterfaces(std::vector<NetworkInterfaceAddress>& outAddresses) override;
    bool SetPreferenceInt(const std::string& key, int value) override;
    int GetPreferenceInt(const std::string& key, int defaultValue) override;
    bool HasPreferenceKey(const std::string& key) override;
    void DeletePreferenceKey(const std::string& key) override;
    bool SavePreferences() override;
};

// The process-wide LinuxPlatformServices, which the player installs with the
// engine's interfaces (InstallEngineInterfaces).
LinuxPlatformServices& GetLinuxPlatformServices();
// For the tools and tests, which run without the player's start-up: installs
// the process-wide LinuxPlatformServices with SetPlatformServices, and the
// platform facts (LinuxPlatformFacts: touches, sensors, the on-screen
// keyboard, URL opening).
void InstallLinuxPlatformServices();

} // namespace Velto
