// velto-player: runs a bundle folder headless (the default) or in a window.
#include "PlatformDependent/LinuxPlayer/AppController.h"
#include "PlatformDependent/LinuxPlayer/AudioOutput.h"
#include "Runtime/Network/NetworkUtility.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: velto-player [options] BUNDLE_FOLDER\n"
    "Runs the bundle (the folder holding Data/mainData).\n"
    "  --windowed            show an SDL2 window instead of rendering headless\n"
    "  --frames N            run N frames, then terminate\n"
    "  --seconds S           run S seconds, then terminate\n"
    "  --fast                do not pace frames (no sleeping; tests): game time moves on by\n"
    "                        exactly one frame period per frame, as in a paced run\n"
    "  --fixed-fps N         the frame rate, 1 to 1000 (default 30): paced runs draw N frames\n"
    "                        per second, --fast runs step game time by exactly 1/N s a frame\n"
    "  --seed N              seed every random sequence of the run (the scripts' Random and\n"
    "                        the particle emitters') with N (0 to 4294967295)\n"
    "  --output DIR          write every presented frame (frame-00001.png ...) and\n"
    "                        the log (player.log) into DIR\n"
    "  --touch-script FILE   replay a touch script (headless input)\n"
    "  --screen WxH          the main screen in points, portrait (default 320x480)\n"
    "  --gles1               create an OpenGL ES 1.1 context instead of trying ES 2.0 first\n"
    "  --audio OUT           null (no device), sdl (the audio device) or wav:FILE (record the\n"
    "                        mix, one frame period per frame); default sdl when windowed, else null\n"
    "  --server PORT         start a network server on PORT (0: any free port) once level 0 is loaded\n"
    "  --connect HOST:PORT   connect to a network server once level 0 is loaded\n";

// Frame counts and durations beyond this are refused (a frame count must fit
// its integer).
constexpr double kLargestNumber = 1.0e15;
constexpr double kHighestFrameRate = 1000.0;
constexpr double kHighestSeed = 4294967295.0;

bool ParseNumber(const char* text, double& outValue)
{
    char* end = nullptr;
    outValue = std::strtod(text, &end);
    return end != text && *end == '\0' && outValue >= 0.0 && outValue <= kLargestNumber;
}

bool ParseWholeNumber(const char* text, double lowest, double highest, double& outValue)
{
    return ParseNumber(text, outValue) && outValue >= lowest && outValue <= highest &&
           outValue == static_cast<double>(static_cast<int64_t>(outValue));
}

bool ParseScreen(const char* text, int& outWidth, int& outHeight)
{
    return std::sscanf(text, "%dx%d", &outWidth, &outHeight) == 2 && outWidth > 0 && outHeight > 0 &&
           outWidth <= 8192 && outHeight <= 8192;
}

bool IsAudioOutput(const char* text)
{
    Velto::AudioOutputKind kind;
    std::string path;
    return Velto::ParseAudioOutput(text, kind, path);
}

bool IsHostAndPort(const char* text)
{
    std::string host;
    int port = 0;
    return Velto::SplitHostAndPort(text, host, port);
}

int Usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "velto-player: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Velto::ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0.0;
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--windowed") {
            options.windowed = true;
        } else if (argument == "--fast") {
            options.asFastAsPossible = true;
        } else if (argument == "--gles1") {
            options.api = Velto::GlesApiChoice::kForceES11;
        } else if (argument == "--frames" && hasValue && ParseNumber(argv[i + 1], number)) {
            options.frameCount = static_cast<int64_t>(number);
            ++i;
        } else if (argument == "--fixed-fps" && hasValue &&
                   ParseWholeNumber(argv[i + 1], 1.0, kHighestFrameRate, number)) {
            options.framesPerSecond = static_cast<int>(number);
            ++i;
        } else if (argument == "--seed" && hasValue && ParseWholeNumber(argv[i + 1], 0.0, kHighestSeed, number)) {
            options.seeded = true;
            options.seed = static_cast<uint32_t>(number);
            ++i;
        } else if (argument == "--seconds" && hasValue && ParseNumber(argv[i + 1], number)) {
            options.duration = number;
            ++i;
        } else if (argument == "--audio" && hasValue && IsAudioOutput(argv[i + 1])) {
            options.audio = argv[++i];
        } else if (argument == "--output" && hasValue) {
            options.outputFolder = argv[++i];
        } else if (argument == "--server" && hasValue && ParseWholeNumber(argv[i + 1], 0.0, 65535.0, number)) {
            options.serverPort = static_cast<int>(number);
            ++i;
        } else if (argument == "--connect" && hasValue && IsHostAndPort(argv[i + 1])) {
            options.connectTo = argv[++i];
        } else if (argument == "--touch-script" && hasValue) {
            options.touchScriptPath = argv[++i];
        } else if (argument == "--screen" && hasValue &&
                   ParseScreen(argv[i + 1], options.screenWidth, options.screenHeight)) {
            ++i;
        } else if (!argument.empty() && argument[0] != '-' && options.bundlePath.empty()) {
            options.bundlePath = argument;
        } else {
            return Usage(("unknown or incomplete option: " + argument).c_str());
        }
    }
    if (options.bundlePath.empty())
        return Usage("no bundle folder given");
    Velto::AppController shell(options);
    return shell.Run();
}
