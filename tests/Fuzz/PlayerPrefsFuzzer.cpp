// libFuzzer target: arbitrary bytes as the player's preferences file. The
// store reads it, a value is set and saved, and the saved file is read again:
// bad bytes must end in reported errors, never a crash, and what a save
// writes must always read back whole, with the value set before it.
#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Errors reported while the saved file is read again.
int g_ErrorsOnReread = 0;
bool g_Rereading = false;

void CountErrors(const std::string&, const std::string&, Velto::LogType type)
{
    if (g_Rereading && type == Velto::kLogTypeError)
        ++g_ErrorsOnReread;
}

// A folder of its own for the file and what a save sets aside, removed with
// whatever is left in it when the run ends. A plain array: it outlives every
// destructor that runs at exit.
char g_FuzzFolder[] = "/tmp/velto-prefs-fuzz-XXXXXX";

const char* FuzzFolder()
{
    static const bool made = [] {
        if (::mkdtemp(g_FuzzFolder) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(g_FuzzFolder, ignored);
        });
        return true;
    }();
    (void)made;
    return g_FuzzFolder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Velto;
    static const bool ready = [] {
        SetConsoleStreamOverride(std::fopen("/dev/null", "w"));
        SetLogMessageCallback(&CountErrors, true);
        return true;
    }();
    (void)ready;
    const std::string path = std::string(FuzzFolder()) + "/fuzz.prefs";
    if (!WriteBytesToFile(data, size, path))
        std::abort();
    SetPlayerPrefsPath(path.c_str());
    // A read of every kind the scripts use, then a change to save.
    (void)PlayerPrefs::HasKey("a");
    (void)PlayerPrefs::GetInt("a", 7);
    PlayerPrefs::DeleteKey("b");
    const int value = static_cast<int>(size) - 1000;
    PlayerPrefs::SetInt("fuzz value", value);
    if (!SavePlayerPrefs())
        std::abort();

    g_ErrorsOnReread = 0;
    g_Rereading = true;
    SetPlayerPrefsPath(path.c_str());
    const int reread = PlayerPrefs::GetInt("fuzz value", value + 1);
    g_Rereading = false;
    if (reread != value || g_ErrorsOnReread != 0)
        std::abort();

    SetPlayerPrefsPath(nullptr);
    ::unlink(path.c_str());
    ::unlink((path + ".corrupt").c_str());
    return 0;
}
