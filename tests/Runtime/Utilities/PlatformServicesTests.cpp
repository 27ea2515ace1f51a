/*
 * Checks which PlatformServices implementation is active and how the null one behaves.
 * NullPlatformScope records the installed services, installs nullptr so GetPlatformServices falls
 * back to the null implementation, and reinstalls the recorded one when it goes out of scope. The
 * null implementation gives fixed neutral answers and prints a notice that is counted in captured
 * console text.
 */
#include "Runtime/Utilities/PlatformServices.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <string>

using namespace Velto;
using Velto::Testing::ConsoleCapture;

namespace {

constexpr const char* kNullLine = "Platform services are not built: NullPlatformServices answers\n";

// Serves the tests below with the null implementation, then puts back what
// the test program installed.
class NullPlatformScope {
public:
    // Records the current services before replacing them so the destructor can restore them;
    // copying is deleted so no second object restores the same pointer.
    NullPlatformScope() : m_Installed(&GetPlatformServices()) { SetPlatformServices(nullptr); }
    ~NullPlatformScope() { SetPlatformServices(m_Installed); }
    NullPlatformScope(const NullPlatformScope&) = delete;
    NullPlatformScope& operator=(const NullPlatformScope&) = delete;

private:
    PlatformServices* m_Installed;
};

size_t CountOccurrences(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    // Restarting one past each match counts overlapping occurrences as well.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(PlatformServicesTests, TestProgramsRunOnTheLinuxServices)
{
    EXPECT_FALSE(IsPlatformServicesNull());
    EXPECT_STREQ(GetPlatformServices().GetName(), "LinuxPlatformServices");
}

TEST(PlatformServicesTests, TheNullImplementationAnswersNeutrallyAndSaysSoOnce)
{
    // Declared before the scope, the capture is already recording when the null implementation is
    // installed and outlives the restore.
    ConsoleCapture capture;
    NullPlatformScope scope;
    PlatformServices& services = GetPlatformServices();
    ASSERT_TRUE(IsPlatformServicesNull());
    EXPECT_STREQ(services.GetName(), "NullPlatformServices");

    // Elapsed time must not go backwards between two calls.
    const double first = services.GetElapsedRealTime();
    EXPECT_GE(services.GetElapsedRealTime(), first);
    EXPECT_GE(services.CountProcessors(), 1);
    EXPECT_EQ(services.GetBundlePath(), "");
    EXPECT_EQ(services.GetDocumentsFolderPath(), "");
    EXPECT_EQ(services.GetCachesFolderPath(), "");
    EXPECT_EQ(services.GetDeviceGeneration(), 0);
    EXPECT_FALSE(services.IsSystemVersionInRange("0", "99"));
    EXPECT_EQ(services.GetSystemLanguage(), kSystemLanguageUnknown);
    EXPECT_EQ(services.GetInternetReachability(), kNotReachable);
    // Preferences are neither stored nor found, reads return the caller's default 7, and saving
    // still reports success.
    EXPECT_FALSE(services.SetPreferenceInt("key", 3));
    EXPECT_FALSE(services.HasPreferenceKey("key"));
    EXPECT_EQ(services.GetPreferenceInt("key", 7), 7);
    services.DeletePreferenceKey("key");
    EXPECT_TRUE(services.SavePreferences());

    // One line for the process, however many calls.
    EXPECT_EQ(CountOccurrences(capture.Text(), kNullLine), 1u);
}

TEST(PlatformServicesTests, InstallingNullReturnsToTheNullImplementation)
{
    NullPlatformScope scope;
    EXPECT_TRUE(IsPlatformServicesNull());
    EXPECT_STREQ(GetPlatformServices().GetName(), "NullPlatformServices");
}
