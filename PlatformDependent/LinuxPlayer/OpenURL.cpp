/*
 * Validates a script's URL, then either logs it or spawns the opener program on it and reaps that
 * child on a detached thread. The mode and the opener program are process-wide settings that tests
 * can override; an unset mode is read from the environment again on every call.
 */
#include "PlatformDependent/LinuxPlayer/OpenURL.h"

#include "Runtime/Utilities/LogAssert.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace Velto {

namespace {

constexpr const char* kDefaultOpener = "xdg-open";

std::optional<OpenURLMode> g_Mode;
std::string g_OpenerProgram = kDefaultOpener;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool IsPrintableASCII(std::string_view text)
{
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Rejects space and every control byte, plus DEL and all non-ASCII bytes.
        if (byte <= 0x20 || byte >= 0x7F)
            return false;
    }
    return true;
}

// The URL as a log line may show it: bytes that could upset a terminal become '?'.
std::string PrintableCopy(const char* text)
{
    std::string copy = text != nullptr ? text : "";
    for (char& c : copy) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return copy;
}

bool EnvironmentFlagSet(const char* name)
{
    const char* const value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace

bool IsOpenableURL(std::string_view url)
{
    if (!IsPrintableASCII(url))
        return false;
    // The first matching scheme decides: "mailto:" alone has length 7, not more than the scheme's
    // 7, so it is refused.
    for (const std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (StartsWithIgnoringCase(url, scheme))
            return url.size() > scheme.size();
    }
    return false;
}

OpenURLMode GetOpenURLMode()
{
    return g_Mode.has_value() ? *g_Mode : OpenURLModeFromEnvironment();
}

OpenURLMode OpenURLModeFromEnvironment()
{
    // Any non-empty value counts, so CI=0 also selects logging.
    const bool logOnly = EnvironmentFlagSet("VELTO_OPEN_URL_LOG_ONLY") || EnvironmentFlagSet("CI");
    return logOnly ? OpenURLMode::kLogOnly : OpenURLMode::kLaunch;
}

void SetOpenURLMode(OpenURLMode mode)
{
    g_Mode = mode;
}

void SetURLOpenerProgram(const char* program)
{
    g_OpenerProgram = program != nullptr ? program : kDefaultOpener;
}

int LaunchURLOpener(const char* program, const char* url)
{
    // The URL is one argument of its own: no shell ever reads it.
    std::string programArgument = program;
    std::string urlArgument = url;
    // argv needs non-const char pointers, hence the local copies.
    char* const argv[] = {programArgument.data(), urlArgument.data(), nullptr};
    pid_t pid = -1;
    // posix_spawnp searches PATH for a program name without a slash and returns an error number
    // instead of setting errno.
    const int result = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (result != 0) {
        VELTO_ERROR("OpenURL: could not start '%s' (%s); the URL is not opened", program, std::strerror(result));
        return -1;
    }
    return static_cast<int>(pid);
}

void OpenURL(const char* url)
{
    if (url == nullptr || !IsOpenableURL(url)) {
        VELTO_WARNING("OpenURL: '%s' is not opened: only http, https and mailto URLs are",
                      PrintableCopy(url).c_str());
        return;
    }
    if (GetOpenURLMode() == OpenURLMode::kLogOnly) {
        // The URL passed validation, so it is printable ASCII and logged as is.
        VELTO_LOG("OpenURL: %s (URL opening is off in this run)", url);
        return;
    }
    const int pid = LaunchURLOpener(g_OpenerProgram.c_str(), url);
    // A failed launch was already logged by LaunchURLOpener.
    if (pid <= 0)
        return;
    // The opener may keep running; reap it off the main thread.
    std::thread([pid] {
        int status = 0;
        // Waiting collects the exit status so the finished child does not stay a zombie.
        waitpid(static_cast<pid_t>(pid), &status, 0);
    }).detach();
}

} // namespace Velto
