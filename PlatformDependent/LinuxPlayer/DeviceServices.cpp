/*
 * Answers the player's questions about the machine and its user from Linux sources: a monotonic
 * clock, folders from the executable's location and the XDG variables, the machine name from
 * uname, the language from the locale variables and reachability from the interface list. Each
 * folder and the device model can be replaced by an override set with a path, which a null path
 * clears. The device generation and the system language are computed on first use and cached;
 * SetDeviceModel drops the generation cache, while the language cache is never refreshed. The pure
 * helpers (version comparison, language and reachability from given input) hold the logic, and the
 * getters feed them system data.
 */
#include "PlatformDependent/LinuxPlayer/DeviceServices.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdlib>
#include <ctime>
#include <ifaddrs.h>
#include <limits.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <optional>
#include <pwd.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace Velto {

namespace {

// ---- Folders ----

std::optional<std::string> g_BundlePathOverride;
// A set override is returned as is instead of the computed folder.
std::optional<std::string> g_DocumentsFolderOverride;
std::optional<std::string> g_CachesFolderOverride;
std::optional<std::string> g_PreferencesFolderOverride;

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink does not add a terminator, so the length it returns bounds the string; failure
    // gives an empty folder.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return PathParentDirectory(std::string_view(buffer, static_cast<size_t>(length)));
}

// Environment variable value, or empty when unset.
std::string_view Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

std::string HomeFolder()
{
    // HOME wins; the password database is consulted only when it is unset or empty, and an empty
    // string results when both fail.
    const std::string_view home = Environment("HOME");
    if (!home.empty())
        return std::string(home);
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return std::string();
}

// The "velto" folder inside the XDG base folder named by the variable, or inside
// the home's fallback folder. XDG rules: a relative value is ignored.
std::string XdgFolder(const char* variable, std::string_view homeRelativeFallback)
{
    const std::string_view base = Environment(variable);
    // Example: XDG_DATA_HOME unset and HOME=/home/u give /home/u/.local/share/velto; a relative
    // value such as "data" is treated as unset.
    if (IsAbsolutePath(base))
        return AppendPathComponent(base, "velto");
    const std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    return AppendPathComponent(AppendPathComponent(home, homeRelativeFallback), "velto");
}

void SetOverride(std::optional<std::string>& slot, const char* path)
{
    if (path != nullptr)
        slot = path;
    else
        slot.reset();
}

// ---- Device model ----

std::optional<std::string> g_DeviceModelOverride;
// Filled by GetDeviceGeneration and reset whenever the model override changes.
std::optional<int> g_CachedDeviceGeneration;

struct ModelGeneration {
    const char* model;
    int generation;
};

// Matched exactly and case-sensitively; several models share one value, and any model not listed
// gives 0.
constexpr ModelGeneration kModelGenerations[] = {
    {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4},  {"iPod2,1", 5},
    {"iPod3,1", 6},   {"iPad1,1", 7},   {"iPhone3,1", 8}, {"iPhone3,2", 8}, {"iPod4,1", 9},
    {"iPad2,1", 10},  {"iPad2,2", 10},  {"iPad2,3", 10},
};

// ---- Language ----

std::optional<int> g_CachedSystemLanguage;

struct LanguageCode {
    const char* code;
    int language;
};

// Searched in this order; "hr" shares the Serbo-Croatian value.
constexpr LanguageCode kLanguageCodes[] = {
    {"af", kSystemLanguageAfrikaans},  {"ar", kSystemLanguageArabic},       {"eu", kSystemLanguageBasque},
    {"be", kSystemLanguageBelarusian}, {"bg", kSystemLanguageBulgarian},    {"ca", kSystemLanguageCatalan},
    {"zh", kSystemLanguageChinese},    {"hr", kSystemLanguageSerboCroatian}, {"cs", kSystemLanguageCzech},
    {"da", kSystemLanguageDanish},     {"nl", kSystemLanguageDutch},        {"en", kSystemLanguageEnglish},
    {"et", kSystemLanguageEstonian},   {"fo", kSystemLanguageFaroese},      {"fi", kSystemLanguageFinnish},
    {"fr", kSystemLanguageFrench},     {"de", kSystemLanguageGerman},       {"el", kSystemLanguageGreek},
    {"he", kSystemLanguageHebrew},     {"iw", kSystemLanguageHebrew},       {"hu", kSystemLanguageHungarian},
    {"is", kSystemLanguageIcelandic},  {"id", kSystemLanguageIndonesian},   {"in", kSystemLanguageIndonesian},
    {"it", kSystemLanguageItalian},    {"ja", kSystemLanguageJapanese},     {"ko", kSystemLanguageKorean},
    {"lv", kSystemLanguageLatvian},    {"lt", kSystemLanguageLithuanian},   {"no", kSystemLanguageNorwegian},
    {"pl", kSystemLanguagePolish},     {"pt", kSystemLanguagePortuguese},   {"ro", kSystemLanguageRomanian},
    {"ru", kSystemLanguageRussian},    {"sr", kSystemLanguageSerboCroatian}, {"sk", kSystemLanguageSlovak},
    {"sl", kSystemLanguageSlovenian},  {"es", kSystemLanguageSpanish},      {"sv", kSystemLanguageSwedish},
    {"th", kSystemLanguageThai},       {"tr", kSystemLanguageTurkish},      {"uk", kSystemLanguageUkrainian},
    {"vi", kSystemLanguageVietnamese},
};

// ---- Reachability ----

bool IsMobileBroadbandInterface(std::string_view name)
{
    // Any interface whose name starts with these prefixes, such as "wwan0" or "ppp0", counts as
    // carrier data rather than a local network.
    return name.starts_with("wwan") || name.starts_with("ppp");
}

// The copy buffer is only this string in the process.
std::string g_CopyBuffer;

} // namespace

// ---- Clock ----

double GetElapsedRealTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    // Initialised once, by the first caller on any thread, with that caller's reading.
    static const int64_t s_Origin = nanoseconds;
    // A thread that read the clock just before the first caller stored the origin would fall below
    // it; such a reading gives 0 rather than a negative time.
    return nanoseconds > s_Origin ? static_cast<double>(nanoseconds - s_Origin) * 1e-9 : 0.0;
}

// ---- Folders ----

std::string GetBundlePath()
{
    if (g_BundlePathOverride)
        return *g_BundlePathOverride;
    // Resolved once per process; an override set or cleared later is still seen because it is
    // checked first.
    static const std::string s_ExecutableFolder = ExecutableFolder();
    return s_ExecutableFolder;
}

void SetBundlePath(const char* path)
{
    SetOverride(g_BundlePathOverride, path);
}

std::string GetDocumentsFolderPath()
{
    return g_DocumentsFolderOverride ? *g_DocumentsFolderOverride : XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetCachesFolderPath()
{
    return g_CachesFolderOverride ? *g_CachesFolderOverride : XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string GetPreferencesFolderPath()
{
    return g_PreferencesFolderOverride ? *g_PreferencesFolderOverride : XdgFolder("XDG_CONFIG_HOME", ".config");
}

void SetDocumentsFolderPath(const char* path)
{
    SetOverride(g_DocumentsFolderOverride, path);
}

void SetCachesFolderPath(const char* path)
{
    SetOverride(g_CachesFolderOverride, path);
}

void SetPreferencesFolderPath(const char* path)
{
    SetOverride(g_PreferencesFolderOverride, path);
}

// ---- Processors and model ----

int CountProcessors()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure; at least one processor is always reported.
    return count >= 1 ? static_cast<int>(count) : 1;
}

std::string GetDeviceModel()
{
    if (g_DeviceModelOverride)
        return *g_DeviceModelOverride;
    utsname names;
    if (uname(&names) != 0)
        return std::string();
    return names.machine;
}

void SetDeviceModel(const char* model)
{
    SetOverride(g_DeviceModelOverride, model);
    g_CachedDeviceGeneration.reset();
}

int DeviceGenerationFromModel(std::string_view model)
{
    for (const ModelGeneration& entry : kModelGenerations) {
        if (model == entry.model)
            return entry.generation;
    }
    return 0;
}

int GetDeviceGeneration()
{
    if (!g_CachedDeviceGeneration)
        g_CachedDeviceGeneration = DeviceGenerationFromModel(GetDeviceModel());
    return *g_CachedDeviceGeneration;
}

// ---- System version ----

std::string GetSystemVersion()
{
    utsname names;
    if (uname(&names) != 0)
        return std::string();
    return names.release;
}

int CompareVersionStrings(std::string_view a, std::string_view b)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs of digits compare as numbers, so "2.6.10" is above "2.6.9" and "007" equals "7";
        // other characters compare byte by byte.
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare whole digit runs by value: skip leading zeros, then the
            // longer run is the larger number, else the first differing digit.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // After leading zeros are skipped, the longer run is the larger number; equal lengths
            // fall back to the digit comparison below.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            const int digits = a.substr(i, endA - i).compare(b.substr(j, endB - j));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one string is a prefix of the other the longer is larger: "1.0" is above "1".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool IsSystemVersionInRange(const char* low, const char* high)
{
    const std::string version = GetSystemVersion();
    // The low bound is inclusive and the high one exclusive; an unreadable version is the empty
    // string, which is below any non-empty bound.
    return CompareVersionStrings(version, low) >= 0 && CompareVersionStrings(version, high) < 0;
}

// ---- Language ----

std::string_view LanguageCodeFromLocaleName(std::string_view locale)
{
    // Keeps what comes before the territory, codeset or modifier: "en_US.UTF-8" gives "en", and a
    // name without them is returned whole.
    return locale.substr(0, locale.find_first_of("_.@"));
}

std::string SystemLanguageCodeFromEnvironment()
{
    std::string_view locale = Environment("LANGUAGE");
    // Only LANGUAGE's first entry is used ("de:en" gives "de"); when that is empty the variables
    // below are tried in order and the first non-empty one wins.
    locale = locale.substr(0, locale.find(':'));
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!locale.empty())
            break;
        locale = Environment(variable);
    }
    return std::string(LanguageCodeFromLocaleName(locale));
}

int SystemLanguageFromCode(std::string_view code)
{
    // Only two-letter codes match, so "C" or "POSIX" give unknown; the comparison ignores case, so
    // "EN" finds English.
    if (code.size() != 2)
        return kSystemLanguageUnknown;
    for (const LanguageCode& entry : kLanguageCodes) {
        if (strncasecmp(code.data(), entry.code, 2) == 0)
            return entry.language;
    }
    return kSystemLanguageUnknown;
}

int ReadSystemLanguage()
{
    return SystemLanguageFromCode(SystemLanguageCodeFromEnvironment());
}

int GetSystemLanguage()
{
    if (!g_CachedSystemLanguage)
        g_CachedSystemLanguage = ReadSystemLanguage();
    return *g_CachedSystemLanguage;
}

// ---- Reachability ----

int InternetReachabilityFromInterfaces(std::span<const NetworkInterfaceAddress> addresses)
{
    int reachability = kNotReachable;
    for (const NetworkInterfaceAddress& address : addresses) {
        // Interfaces that are down, loopback or not IPv4/IPv6 (such as link-level entries) are
        // skipped.
        const bool usable = (address.flags & IFF_UP) != 0 && (address.flags & IFF_RUNNING) != 0 &&
                            (address.flags & IFF_LOOPBACK) == 0 &&
                            (address.family == AF_INET || address.family == AF_INET6);
        if (!usable)
            continue;
        // Any usable local interface wins at once; a carrier interface only sets the fallback, so
        // lo plus wwan0 gives carrier data.
        if (!IsMobileBroadbandInterface(address.name))
            return kReachableViaLocalAreaNetwork;
        reachability = kReachableViaCarrierDataNetwork;
    }
    return reachability;
}

bool ListNetworkInterfaces(std::vector<NetworkInterfaceAddress>& outAddresses)
{
    outAddresses.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        NetworkInterfaceAddress address;
        // Names are copied into strings before freeifaddrs releases the list.
        address.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        address.flags = entry->ifa_flags;
        // Entries with no address are recorded as AF_UNSPEC and so never count as usable.
        address.family = entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        if (address.family == AF_INET)
            address.ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        outAddresses.push_back(std::move(address));
    }
    freeifaddrs(list);
    return true;
}

int GetInternetReachability()
{
    std::vector<NetworkInterfaceAddress> addresses;
    // When the interface list cannot be read the result is not reachable.
    if (!ListNetworkInterfaces(addresses))
        return kNotReachable;
    return InternetReachabilityFromInterfaces(addresses);
}

// ---- Copy buffer ----

std::string GetCopyBuffer()
{
    return g_CopyBuffer;
}

void SetCopyBuffer(const std::string& text)
{
    g_CopyBuffer = text;
}

} // namespace Velto
