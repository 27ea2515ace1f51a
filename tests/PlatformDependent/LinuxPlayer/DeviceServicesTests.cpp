#include "PlatformDependent/LinuxPlayer/DeviceServices.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryDirectory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <net/if.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace Velto;
using Velto::Testing::ScopedEnvironment;
using Velto::Testing::TemporaryDirectory;

// ---- Clock ----

// Taken during static initialisation, before any test runs, so that it is
// surely the process's first call.
static const double g_FirstElapsedRealTime = GetElapsedRealTime();

TEST(DeviceServicesTests, ElapsedRealTimeStartsAtZeroOnTheFirstCall)
{
    EXPECT_EQ(g_FirstElapsedRealTime, 0.0);
    EXPECT_GE(GetElapsedRealTime(), g_FirstElapsedRealTime);
}

TEST(DeviceServicesTests, ElapsedRealTimeNeverGoesBack)
{
    double previous = GetElapsedRealTime();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 1000; ++i) {
        const double now = GetElapsedRealTime();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// ---- Folders ----

TEST(DeviceServicesTests, BundlePathIsTheExecutableFolderUnlessSet)
{
    const std::string bundle = GetBundlePath();
    EXPECT_TRUE(IsAbsolutePath(bundle));
    char executable[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    EXPECT_EQ(bundle, PathParentDirectory(executable));

    SetBundlePath("/opt/game");
    EXPECT_EQ(GetBundlePath(), "/opt/game");
    SetBundlePath(nullptr);
    EXPECT_EQ(GetBundlePath(), bundle);
}

TEST(DeviceServicesTests, DocumentsCachesAndPreferencesFollowTheXdgFolders)
{
    struct FolderCase {
        const char* name;
        const char* xdgData;
        const char* xdgCache;
        const char* xdgConfig;
        const char* home;
        const char* documents;
        const char* caches;
        const char* preferences;
    };
    const FolderCase cases[] = {
        {"XDG folders", "/xdg/data", "/xdg/cache", "/xdg/config", "/home/u", "/xdg/data/velto", "/xdg/cache/velto",
         "/xdg/config/velto"},
        {"home fallbacks", nullptr, nullptr, nullptr, "/home/u", "/home/u/.local/share/velto", "/home/u/.cache/velto",
         "/home/u/.config/velto"},
        {"empty XDG values", "", "", "", "/home/u", "/home/u/.local/share/velto", "/home/u/.cache/velto",
         "/home/u/.config/velto"},
        {"relative XDG values are ignored", "data", "cache", "config", "/home/u", "/home/u/.local/share/velto",
         "/home/u/.cache/velto", "/home/u/.config/velto"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment({{"XDG_DATA_HOME", c.xdgData},
                                       {"XDG_CACHE_HOME", c.xdgCache},
                                       {"XDG_CONFIG_HOME", c.xdgConfig},
                                       {"HOME", c.home}});
        EXPECT_EQ(GetDocumentsFolderPath(), c.documents);
        EXPECT_EQ(GetCachesFolderPath(), c.caches);
        EXPECT_EQ(GetPreferencesFolderPath(), c.preferences);
    }
}

TEST(DeviceServicesTests, FolderOverridesReplaceTheXdgFolders)
{
    ScopedEnvironment environment(
        {{"XDG_DATA_HOME", "/xdg/data"}, {"XDG_CACHE_HOME", "/xdg/cache"}, {"XDG_CONFIG_HOME", "/xdg/config"}});
    SetDocumentsFolderPath("/test/documents");
    SetCachesFolderPath("");
    SetPreferencesFolderPath("/test/preferences");
    EXPECT_EQ(GetDocumentsFolderPath(), "/test/documents");
    EXPECT_EQ(GetCachesFolderPath(), "");
    EXPECT_EQ(GetPreferencesFolderPath(), "/test/preferences");
    SetDocumentsFolderPath(nullptr);
    SetCachesFolderPath(nullptr);
    SetPreferencesFolderPath(nullptr);
    EXPECT_EQ(GetDocumentsFolderPath(), "/xdg/data/velto");
    EXPECT_EQ(GetCachesFolderPath(), "/xdg/cache/velto");
    EXPECT_EQ(GetPreferencesFolderPath(), "/xdg/config/velto");
}

TEST(DeviceServicesTests, PersistentDataFolderIsCreatedUnderXdgDataHome)
{
    TemporaryDirectory temp;
    ScopedEnvironment environment({{"XDG_DATA_HOME", temp.Path().c_str()}});
    EXPECT_EQ(GetPersistentDataFolderPath(), temp / "velto");
    EXPECT_EQ(access((temp / "velto").c_str(), F_OK), 0);
}

// ---- Processors, model, version ----

TEST(DeviceServicesTests, CountProcessorsIsTheOnlineCount)
{
    EXPECT_EQ(CountProcessors(), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GE(CountProcessors(), 1);
}

TEST(DeviceServicesTests, DeviceGenerationFromModelTable)
{
    struct ModelCase {
        const char* model;
        int generation;
    };
    const ModelCase cases[] = {
        {"iPhone1,1", 1}, {"iPhone1,2", 2},  {"iPhone2,1", 3},  {"iPod1,1", 4},  {"iPod2,1", 5},
        {"iPod3,1", 6},   {"iPad1,1", 7},    {"iPhone3,1", 8},  {"iPhone3,2", 8}, {"iPod4,1", 9},
        {"iPad2,1", 10},  {"iPad2,2", 10},   {"iPad2,3", 10},   {"iPhone3,3", 0}, {"iPad2,4", 0},
        {"iPhone4,1", 0}, {"iphone1,1", 0},  {"x86_64", 0},     {"", 0},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation);
        SetDeviceModel(c.model);
        EXPECT_EQ(GetDeviceModel(), c.model);
        EXPECT_EQ(GetDeviceGeneration(), c.generation);
    }
    SetDeviceModel(nullptr);
}

TEST(DeviceServicesTests, DefaultDeviceModelIsTheKernelMachineName)
{
    SetDeviceModel(nullptr);
    const std::string model = GetDeviceModel();
    EXPECT_FALSE(model.empty());
    EXPECT_EQ(GetDeviceGeneration(), DeviceGenerationFromModel(model));
}

TEST(DeviceServicesTests, CompareVersionStringsComparesNumbersByValue)
{
    struct VersionCase {
        const char* a;
        const char* b;
        int expected;
    };
    const VersionCase cases[] = {
        {"4.3", "4.3", 0},   {"4.3", "5.0", -1},    {"5.0", "4.3", 1},          {"4.10", "4.3", 1},
        {"4.3", "4.3.1", -1}, {"4.03", "4.3", 0},   {"6.1.0-13-amd64", "5.0", 1}, {"", "4.3", -1},
        {"4.3b", "4.3a", 1}, {"123456789012345678901", "99", 1},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareVersionStrings(c.a, c.b), c.expected);
        EXPECT_EQ(CompareVersionStrings(c.b, c.a), -c.expected);
    }
}

TEST(DeviceServicesTests, SystemVersionRangeIsHalfOpen)
{
    const std::string version = GetSystemVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_TRUE(IsSystemVersionInRange(version.c_str(), "999999"));
    EXPECT_FALSE(IsSystemVersionInRange("0", version.c_str()));
    EXPECT_TRUE(IsSystemVersionInRange("0", "999999"));
    EXPECT_FALSE(IsSystemVersionInRange("999998", "999999"));
}

// ---- Language ----

TEST(DeviceServicesTests, LanguageCodeFromLocaleName)
{
    const struct {
        const char* locale;
        const char* code;
    } cases[] = {
        {"en_US.UTF-8", "en"}, {"de_DE", "de"}, {"fr.UTF-8", "fr"}, {"sr@latin", "sr"},
        {"pt-PT", "pt-PT"},    {"C", "C"},      {"", ""},           {"_US", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LanguageCodeFromLocaleName(c.locale), c.code);
    }
}

TEST(DeviceServicesTests, SystemLanguageFromCodeTable)
{
    const struct {
        const char* code;
        int language;
    } cases[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31},
        {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
        {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
        {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28},
        {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
        {"tr", 37}, {"uk", 38}, {"vi", 39}, {"PT", 28}, {"En", 10}, {"pt-PT", 40}, {"xx", 40},
        {"e", 40},  {"eng", 40}, {"", 40},  {"C", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SystemLanguageFromCode(c.code), c.language);
    }
}

TEST(DeviceServicesTests, SystemLanguageFollowsTheEnvironmentPrecedence)
{
    struct LanguageCase {
        const char* name;
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
        int value;
    };
    const LanguageCase cases[] = {
        {"LANG only", nullptr, nullptr, nullptr, "en_US.UTF-8", "en", kSystemLanguageEnglish},
        {"LC_MESSAGES over LANG", nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8", "de", kSystemLanguageGerman},
        {"LC_ALL over LC_MESSAGES", nullptr, "fr_FR", "de_DE", "en_US", "fr", kSystemLanguageFrench},
        {"LANGUAGE first entry over all", "pt_BR:en", "fr_FR", "de_DE", "en_US", "pt", kSystemLanguagePortuguese},
        {"empty values are skipped", "", "", "ja_JP.UTF-8", "en_US", "ja", kSystemLanguageJapanese},
        {"empty first LANGUAGE entry", ":it", nullptr, nullptr, "sv_SE", "sv", kSystemLanguageSwedish},
        {"modifier", nullptr, nullptr, nullptr, "sr_RS@latin", "sr", kSystemLanguageSerboCroatian},
        {"C locale", nullptr, "C", nullptr, "en_US", "C", kSystemLanguageUnknown},
        {"POSIX locale", nullptr, nullptr, nullptr, "POSIX", "POSIX", kSystemLanguageUnknown},
        {"three-letter code", "fil_PH", nullptr, nullptr, nullptr, "fil", kSystemLanguageUnknown},
        {"nothing set", nullptr, nullptr, nullptr, nullptr, "", kSystemLanguageUnknown},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment(
            {{"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}});
        EXPECT_EQ(SystemLanguageCodeFromEnvironment(), c.code);
        EXPECT_EQ(ReadSystemLanguage(), c.value);
    }
}

TEST(DeviceServicesTests, SystemLanguageIsCachedForTheRun)
{
    int first = 0;
    {
        ScopedEnvironment environment({{"LANGUAGE", "ru_RU"}});
        first = GetSystemLanguage();
    }
    ScopedEnvironment environment({{"LANGUAGE", "ko_KR"}});
    EXPECT_EQ(GetSystemLanguage(), first);
}

// ---- Reachability ----

TEST(DeviceServicesTests, InternetReachabilityFromInterfaces)
{
    constexpr unsigned int kUpRunning = IFF_UP | IFF_RUNNING;
    struct ReachabilityCase {
        const char* name;
        std::vector<NetworkInterfaceAddress> addresses;
        int expected;
    };
    const ReachabilityCase cases[] = {
        {"no interfaces", {}, kNotReachable},
        {"loopback only", {{"lo", kUpRunning | IFF_LOOPBACK, AF_INET}}, kNotReachable},
        {"ethernet", {{"lo", kUpRunning | IFF_LOOPBACK, AF_INET}, {"eth0", kUpRunning, AF_INET}},
         kReachableViaLocalAreaNetwork},
        {"IPv6 only", {{"wlan0", kUpRunning, AF_INET6}}, kReachableViaLocalAreaNetwork},
        {"up but not running", {{"eth0", IFF_UP, AF_INET}}, kNotReachable},
        {"running but down", {{"eth0", IFF_RUNNING, AF_INET}}, kNotReachable},
        {"link entry without an address", {{"eth0", kUpRunning, AF_PACKET}}, kNotReachable},
        {"cellular only", {{"wwan0", kUpRunning, AF_INET}}, kReachableViaCarrierDataNetwork},
        {"modem link only", {{"ppp0", kUpRunning, AF_INET6}}, kReachableViaCarrierDataNetwork},
        {"cellular and wifi", {{"wwan0", kUpRunning, AF_INET}, {"wlan0", kUpRunning, AF_INET}},
         kReachableViaLocalAreaNetwork},
        {"cellular down", {{"wwan0", IFF_UP, AF_INET}}, kNotReachable},
    };
    for (const ReachabilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InternetReachabilityFromInterfaces(c.addresses), c.expected);
    }
}

TEST(DeviceServicesTests, InternetReachabilityOfThisMachineIsAKnownValue)
{
    const int reachability = GetInternetReachability();
    EXPECT_GE(reachability, kNotReachable);
    EXPECT_LE(reachability, kReachableViaLocalAreaNetwork);
}

// ---- Copy buffer ----

TEST(DeviceServicesTests, CopyBufferStartsEmptyAndKeepsTheLastText)
{
    EXPECT_EQ(GetCopyBuffer(), "");
    SetCopyBuffer("copied text");
    EXPECT_EQ(GetCopyBuffer(), "copied text");
    SetCopyBuffer("");
    EXPECT_EQ(GetCopyBuffer(), "");
}
