/*
 * Keeps the installed PlatformServices behind an atomic pointer, and gives a static
 * NullPlatformServices fallback so GetPlatformServices always returns an object.
 * SetPlatformServices stores with release and the readers load with acquire, so setup the
 * installer wrote before storing is visible to any thread that sees the pointer. Every null method
 * first calls ReportNullOnce and then answers with a fixed value, a standard-library value or the
 * caller's default.
 */
#include "Runtime/Utilities/PlatformServices.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace Velto {

namespace {

// Lives for the whole program, so GetPlatformServices can hand out a reference to it at any time.
NullPlatformServices g_NullPlatformServices;
std::atomic<PlatformServices*> g_PlatformServices{nullptr};
std::atomic<bool> g_NullReported{false};

void ReportNullOnce()
{
    // exchange returns the previous flag, so only the first caller on any thread sees false and
    // prints.
    if (!g_NullReported.exchange(true))
        ConsolePrintf("Platform services are not built: NullPlatformServices answers\n");
}

} // namespace

double NullPlatformServices::GetElapsedRealTime()
{
    ReportNullOnce();
    // A function-local static is initialised on the first call, safely across threads, so the
    // clock starts at that first call and returns about 0 then.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string NullPlatformServices::GetBundlePath()
{
    ReportNullOnce();
    return {};
}

std::string NullPlatformServices::GetDocumentsFolderPath()
{
    ReportNullOnce();
    return {};
}

std::string NullPlatformServices::GetCachesFolderPath()
{
    ReportNullOnce();
    return {};
}

int NullPlatformServices::CountProcessors()
{
    ReportNullOnce();
    // hardware_concurrency may return 0 when the count is unknown; max raises that to 1 to keep
    // the at-least-one rule.
    return std::max(1u, std::thread::hardware_concurrency());
}

int NullPlatformServices::GetDeviceGeneration()
{
    ReportNullOnce();
    return 0;
}

bool NullPlatformServices::IsSystemVersionInRange(const char*, const char*)
{
    ReportNullOnce();
    return false;
}

int NullPlatformServices::GetSystemLanguage()
{
    ReportNullOnce();
    return kSystemLanguageUnknown;
}

int NullPlatformServices::GetInternetReachability()
{
    ReportNullOnce();
    return kNotReachable;
}

bool NullPlatformServices::ListNetworkInterfaces(std::vector<NetworkInterfaceAddress>& outAddresses)
{
    ReportNullOnce();
    // Cleared so no stale entries remain, and true because an empty list is a successful listing.
    outAddresses.clear();
    return true;
}

bool NullPlatformServices::SetPreferenceInt(const std::string&, int)
{
    ReportNullOnce();
    return false;
}

int NullPlatformServices::GetPreferenceInt(const std::string&, int defaultValue)
{
    ReportNullOnce();
    return defaultValue;
}

bool NullPlatformServices::HasPreferenceKey(const std::string&)
{
    ReportNullOnce();
    return false;
}

void NullPlatformServices::DeletePreferenceKey(const std::string&)
{
    ReportNullOnce();
}

bool NullPlatformServices::SavePreferences()
{
    ReportNullOnce();
    // Nothing is kept, so there is nothing to fail.
    return true;
}

PlatformServices& GetPlatformServices()
{
    PlatformServices* services = g_PlatformServices.load(std::memory_order_acquire);
    return services != nullptr ? *services : g_NullPlatformServices;
}

void SetPlatformServices(PlatformServices* services)
{
    // Pairs with the acquire loads in GetPlatformServices and IsPlatformServicesNull.
    g_PlatformServices.store(services, std::memory_order_release);
}

bool IsPlatformServicesNull()
{
    return g_PlatformServices.load(std::memory_order_acquire) == nullptr;
}

} // namespace Velto
