#pragma once
#include "Runtime/Utilities/PlatformServices.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Small device queries of the Linux platform layer: the real-time clock, the
// bundle, documents and caches folders, processor count, device model and
// generation, system version and language, network reachability and the text
// copy buffer. Main thread unless noted. LinuxPlatformServices hands them to
// the engine.
namespace Velto {

// Monotonic seconds since the first call (0 on that call). Any thread.
double GetElapsedRealTime();

// The folder holding the executable (its "Data" folder is the engine's data),
// read once and cached.
std::string GetBundlePath();
// Replaces the bundle folder; null returns to the executable's folder.
void SetBundlePath(const char* path);

// $XDG_DATA_HOME/velto, else ~/.local/share/velto; empty when there is no home.
std::string GetDocumentsFolderPath();
// $XDG_CACHE_HOME/velto, else ~/.cache/velto; empty when there is no home.
std::string GetCachesFolderPath();
// $XDG_CONFIG_HOME/velto, else ~/.config/velto; empty when there is no home.
// The preferences store keeps its files here.
std::string GetPreferencesFolderPath();
// Replace the folders above ("" = the platform gives none); null returns to
// the XDG folders.
void SetDocumentsFolderPath(const char* path);
void SetCachesFolderPath(const char* path);
void SetPreferencesFolderPath(const char* path);

// Processors online, at least 1.
int CountProcessors();

// The hardware model string; the machine name of the kernel (such as "x86_64")
// unless one was set.
std::string GetDeviceModel();
// Replaces the model string (and forgets the cached generation); null returns
// to the kernel's machine name.
void SetDeviceModel(const char* model);

// The device family of the model string ("iPad2,1" gives 10), 0 for any model
// not in the table. Cached until the model changes.
int GetDeviceGeneration();
int DeviceGenerationFromModel(std::string_view model);

// The kernel release, such as "6.1.0-13-amd64".
std::string GetSystemVersion();
// low <= system version < high, comparing digit runs as numbers.
bool IsSystemVersionInRange(const char* low, const char* high);
// Negative, 0 or positive as a is before, equal to or after b; digit runs
// compare as numbers ("4.10" is after "4.3").
int CompareVersionStrings(std::string_view a, std::string_view b);



// The user's language, read from the environment once and cached for the run.
int GetSystemLanguage();
// The same, read again now: the code of SystemLanguageCodeFromEnvironment.
int ReadSystemLanguage();
// The first non-empty of: the first entry of LANGUAGE (':'-separated), LC_ALL,
// LC_MESSAGES, LANG; reduced with LanguageCodeFromLocaleName. Empty when none.
std::string SystemLanguageCodeFromEnvironment();
// The part of a locale name before any '_', '.' or '@' ("en_US.UTF-8" gives "en").
std::string_view LanguageCodeFromLocaleName(std::string_view locale);
// The value of a two-letter code, compared ignoring case; kSystemLanguageUnknown
// for any other code or length.
int SystemLanguageFromCode(std::string_view code);



// The system's interface list, walked once per call into records
// (NetworkInterfaceAddress, PlatformServices.h). False, with errno kept, when
// the system cannot list them. Any thread.
bool ListNetworkInterfaces(std::vector<NetworkInterfaceAddress>& outAddresses);

// Reachable through an interface that is up, running, not the loopback and
// has an IPv4 or IPv6 address: through a local network when any such
// interface is not a mobile-broadband one ("wwan*", "ppp*"), else through the
// carrier; not reachable without one.
int GetInternetReachability();
int InternetReachabilityFromInterfaces(std::span<const NetworkInterfaceAddress> addresses);

// The engine's text copy buffer (empty at start); not the desktop clipboard.
std::string GetCopyBuffer();
void SetCopyBuffer(const std::string& text);

} // namespace Velto
