/*
 * Tests the Linux player's URL opening. IsOpenableURL decides which strings may leave the process,
 * and OpenURLModeFromEnvironment chooses between launching and logging. OpenURL then logs, warns
 * or reports an error, depending on the mode, that check and whether the opener starts. The
 * OpenURLRunTests fixture forces launch mode with an opener path that cannot start, so the run
 * tests see only refusals or start failures. LaunchURLOpener is driven directly with a script
 * opener to show how the URL arrives.
 */
#include "PlatformDependent/LinuxPlayer/OpenURL.h"

#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

namespace Velto {
namespace {

TEST(OpenURLTests, OnlyHttpHttpsAndMailtoURLsOfPrintableASCIIAreOpenable)
{
    struct URLCase {
        const char* url;
        bool openable;
    };
    // The scheme match ignores case, and a scheme with nothing after it is refused. So is any
    // space, control byte, DEL or byte above 0x7F, and any text that begins with a dash or has no
    // scheme.
    const URLCase cases[] = {
        {"http://example.org/", true},
        {"https://example.org/path?q=1&r=2#top", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:someone@example.org", true},
        {"https://", false},
        {"mailto:", false},
        {"", false},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-e http://example.org/", false},
        {"--help", false},
        {"example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n", false},
        {"https://example.org/\x7f", false},
        {"https://ex\xC3\xA4mple.org/", false},
    };
    for (const URLCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsOpenableURL(c.url), c.openable);
    }
}

TEST(OpenURLTests, TheEnvironmentTurnsURLOpeningIntoLogging)
{
    struct EnvironmentCase {
        const char* logOnly;
        const char* ci;
        OpenURLMode mode;
    };
    // An empty value counts as unset, so the last case launches just like the first.
    const EnvironmentCase cases[] = {
        {nullptr, nullptr, OpenURLMode::kLaunch},
        {"1", nullptr, OpenURLMode::kLogOnly},
        {nullptr, "true", OpenURLMode::kLogOnly},
        {"", "", OpenURLMode::kLaunch},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.logOnly ? c.logOnly : "-") << " " << (c.ci ? c.ci : "-"));
        Testing::ScopedEnvironment environment({{"VELTO_OPEN_URL_LOG_ONLY", c.logOnly}, {"CI", c.ci}});
        EXPECT_EQ(OpenURLModeFromEnvironment(), c.mode);
    }
}

// URLs are launched, with an opener that does not exist: no browser ever starts.
class OpenURLRunTests : public testing::Test {
protected:
    OpenURLRunTests()
    {
        SetOpenURLMode(OpenURLMode::kLaunch);
        // A path that does not exist makes every launch in these tests fail to start.
        SetURLOpenerProgram("/nonexistent/velto-url-opener");
    }
    ~OpenURLRunTests() override
    {
        // Back to log-only mode and the default opener, so tests that run later in the process
        // never launch anything.
        SetOpenURLMode(OpenURLMode::kLogOnly);
        SetURLOpenerProgram(nullptr);
    }
};

TEST_F(OpenURLRunTests, InLogOnlyModeTheURLIsOnlyLogged)
{
    SetOpenURLMode(OpenURLMode::kLogOnly);
    Testing::ConsoleCapture capture;
    OpenURL("https://example.org/scores");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeLog);
    EXPECT_NE(capture.Reports()[0].message.find("https://example.org/scores"), std::string::npos);
}

TEST_F(OpenURLRunTests, RefusedURLsAreLoggedWithTheirControlCharactersMasked)
{
    Testing::ConsoleCapture capture;
    OpenURL("file:///etc/passwd\x1b[2J");
    // A null URL is refused like the first one and yields the second report.
    OpenURL(nullptr);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeWarning);
    // The ESC byte appears as '?' in the warning, and a refused URL never reaches the opener.
    EXPECT_NE(capture.Reports()[0].message.find("'file:///etc/passwd?[2J' is not opened"), std::string::npos);
    EXPECT_EQ(capture.Reports()[0].message.find("could not start"), std::string::npos);
}

TEST_F(OpenURLRunTests, AnOpenerThatCannotStartIsReported)
{
    Testing::ConsoleCapture capture;
    OpenURL("https://example.org/");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    EXPECT_NE(capture.Reports()[0].message.find("could not start '/nonexistent/velto-url-opener'"), std::string::npos);
}

// The opener gets the URL as its one argument; no shell reads it.
TEST_F(OpenURLRunTests, TheOpenerGetsTheURLAsItsOnlyArgument)
{
    Testing::TemporaryDirectory folder;
    const std::string opener = folder / "opener";
    // The script writes each argument it gets on its own line to "<opener>.out". The file
    // therefore equals the URL plus one newline only if exactly one argument arrived unchanged.
    const std::string script = "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$0.out\"\n";
    ASSERT_TRUE(WriteBytesToFile(script.data(), script.size(), opener));
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);

    const std::string marker = folder / "pwned";
    const std::string url = "https://example.org/?q=$(touch${IFS}" + marker + ");a=`id`|b&c 'd'";
    // Spaces would make it no URL; the opener itself takes any text.
    const int pid = LaunchURLOpener(opener.c_str(), url.c_str());
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string arguments;
    ASSERT_TRUE(ReadFileToString(arguments, opener + ".out"));
    EXPECT_EQ(arguments, url + "\n");
    // The marker file would exist only if a shell had run the command substitution inside the URL.
    EXPECT_FALSE(RegularFileExists(marker));
}

} // namespace
} // namespace Velto
