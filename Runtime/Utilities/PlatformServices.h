#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the engine asks of the platform it runs on: the real-time clock, the
// bundle, documents and caches folders, the processor count, device facts and
// the preferences store. The platform layer installs its implementation at
// start-up (LinuxPlatformServices on Linux); until then, and in a program that
// installs none, NullPlatformServices answers and logs once, in one line, that
// the platform services are not built. Install before starting threads; the
// calls below are main thread unless noted.
namespace Velto {

// Language values handed to scripts.
enum SystemLanguage : int32_t {
    kSystemLanguageAfrikaans = 0,
    kSystemLanguageArabic = 1,
    kSystemLanguageBasque = 2,
    kSystemLanguageBelarusian = 3,
    kSystemLanguageBulgarian = 4,
    kSystemLanguageCatalan = 5,
    kSystemLanguageChinese = 6,
    kSystemLanguageCzech = 7,
    kSystemLanguageDanish = 8,
    kSystemLanguageDutch = 9,
    kSystemLanguageEnglish = 10,
    kSystemLanguageEstonian = 11,
    kSystemLanguageFaroese = 12,
    kSystemLanguageFinnish = 13,
    kSystemLanguageFrench = 14,
    kSystemLanguageGerman = 15,
    kSystemLanguageGreek = 16,
    kSystemLanguageHebrew = 17,
    kSystemLanguageHungarian = 18,
    kSystemLanguageIcelandic = 19,
    kSystemLanguageIndonesian = 20,
    kSystemLanguageItalian = 21,
    kSystemLanguageJapanese = 22,
    kSystemLanguageKorean = 23,
    kSystemLanguageLatvian = 24,
    kSystemLanguageLithuanian = 25,
    kSystemLanguageNorwegian = 26,
    kSystemLanguagePolish = 27,
    kSystemLanguagePortuguese = 28,
    kSystemLanguageRomanian = 29,
    kSystemLanguageRussian = 30,
    kSystemLanguageSerboCroatian = 31,
    kSystemLanguageSlovak = 32,
    kSystemLanguageSlovenian = 33,
    kSystemLanguageSpanish = 34,
    kSystemLanguageSwedish = 35,
    kSystemLanguageThai = 36,
    kSystemLanguageTurkish = 37,
    kSystemLanguageUkrainian = 38,
    kSystemLanguageVietnamese = 39,
    kSystemLanguageUnknown = 40,
};

// Results of PlatformServices::GetInternetReachability.
enum InternetReachability : int32_t {
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};

// One address entry of a network interface, as the system lists them.
struct NetworkInterfaceAddress {
    std::string name;         // interface name, such as "eth0" or "wwan0"
    unsigned int flags = 0;   // IFF_UP, IFF_RUNNING, IFF_LOOPBACK ...
    int family = 0;           // AF_INET, AF_INET6, AF_PACKET ... (AF_UNSPEC: no address)
    uint32_t ipv4 = 0;        // the address of an AF_INET entry, host byte order
};

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // The implementation's name, for start-up's report.
    virtual const char* GetName() const = 0;

    // Monotonic seconds since the first call. Any thread.
    virtual double GetElapsedRealTime() = 0;

    // The folder holding the program (its "Data" folder is the engine's data).
    virtual std::string GetBundlePath() = 0;
    // Folders for the game's documents and caches; empty when the platform
    // gives none.
    virtual std::string GetDocumentsFolderPath() = 0;
    virtual std::string GetCachesFolderPath() = 0;

    // Processors online, at least 1. Any thread.
    virtual int CountProcessors() = 0;
    // The device family of the hardware model, 0 when unknown.
    virtual int GetDeviceGeneration() = 0;
    // low <= system version < high.
    virtual bool IsSystemVersionInRange(const char* low, const char* high) = 0;
    // A SystemLanguage value.
    virtual int GetSystemLanguage() = 0;
    // An InternetReachability value.
    virtual int GetInternetReachability() = 0;
    // Every address entry of every network interface, in the system's order.
    // False, with errno kept from the failing call, when the system cannot
    // list them. Any thread.
    virtual bool ListNetworkInterfaces(std::vector<NetworkInterfaceAddress>& outAddresses) = 0;

    // The preferences store: small integers kept by key across runs.
    // SetPreferenceInt is true when the value was stored; GetPreferenceInt
    // gives defaultValue for a missing key or a value that is not an integer.
    virtual bool SetPreferenceInt(const std::string& key, int value) = 0;
    virtual int GetPreferenceInt(const std::string& key, int defaultValue) = 0;
    virtual bool HasPreferenceKey(const std::string& key) = 0;
    virtual void DeletePreferenceKey(const std::string& key) = 0;
    // Makes the store durable now; false (and logged) on failure.
    virtual bool SavePreferences() = 0;
};

// Stands in while no platform is installed: a steady clock and the standard
// library's processor count, no folders, no device facts, an unknown language,
// no network and a store that keeps nothing. Its first call logs
// "Platform services are not built: NullPlatformServices answers".
class NullPlatformServices final : public PlatformServices {
public:
    const char* GetName() const override { return "NullPlatformServices"; }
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

// The installed implementation, never null. Any thread.
PlatformServices& GetPlatformServices();
// Installs the implementation (kept alive by the caller until replaced);
// null returns to NullPlatformServices.
void SetPlatformServices(PlatformServices* services);
// True while the null implementation serves.
bool IsPlatformServicesNull();

} // namespace Velto
