#pragma once
#include <string_view>

namespace Velto {

// What OpenURL does with a URL it accepts.
enum class OpenURLMode {
    kLaunch,    // hand it to the desktop's URL opener
    kLogOnly,   // only log it (tests, CI, headless runs)
};

// Hands a URL that scripts open to the system: the desktop opener program
// (xdg-open) is started with the URL as its only argument, without a shell,
// and not waited for. Only http, https and mailto URLs of printable ASCII are
// opened; anything else is logged and refused. Main thread.
void OpenURL(const char* url);

// An http:// or https:// URL with something after the scheme, or a mailto:
// URL with an address; printable ASCII only (no spaces or control characters).
bool IsOpenableURL(std::string_view url);

// The mode set last, else OpenURLModeFromEnvironment.
OpenURLMode GetOpenURLMode();
void SetOpenURLMode(OpenURLMode mode);
// Log only when the environment has VELTO_OPEN_URL_LOG_ONLY or CI set
// (non-empty); else launch.
OpenURLMode OpenURLModeFromEnvironment();

// The opener program, looked up on PATH ("xdg-open"); null restores it.
void SetURLOpenerProgram(const char* program);

// Starts program with the arguments {program, url}: the child's process ID,
// or -1 after a logged error. The caller reaps the child.
int LaunchURLOpener(const char* program, const char* url);

} // namespace Velto
