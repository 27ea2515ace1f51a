// velto-player: runs a bundle folder headless (the default) or in a window.
#include "PlatformDependent/LinuxPlayer/AppController.h"
#include "PlatformDependent/LinuxPlayer/AudioOutput.h"
#include "Runtime/Network/NetworkUtility.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

const char kUsage[] =
    "usage: velto-player [options] BUNDLE_FOLDER\n"
    "Runs the bundle (the folder holding Data/mainData).\n"
    "  --windowed            show an SDL2 window instead of rendering headless\n"
    "  --frames N            run N frames, then terminate (0: start up and run none)\n"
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
    "  --frame-times FILE    write a CSV row per frame to FILE: the frame's number, its time and\n"
    "                        the times of its scripts, physics, animation, particles and\n"
    "                        rendering, in milliseconds\n"
    "  --screen WxH          the main screen in points, held upright (default 320x480;\n"
    "                        960x640 is the same screen as 640x960)\n"
    "  --gles1               create an OpenGL ES 1.1 context instead of trying ES 2.0 first\n"
    "  --audio OUT           null (no device), sdl (the audio device) or wav:FILE (record the\n"
    "                        mix, one frame period per frame); default sdl when windowed, else null\n"
    "  --server [HOST:]PORT  start a network server on PORT (0: any free port) once level 0 is loaded,\n"
    "                        listening on the IPv4 address HOST (default: every interface)\n"
    "  --connect HOST:PORT   connect to a network server once level 0 is loaded\n"
    "Exit status: 0 when a script quits or the frames or seconds are used up, 1 when start-up\n"
    "fails (the reason is printed), --connect never got a connection or the audio recording or\n"
    "the frame times could not be written, 2 on a usage error.\n";

// Frame counts and durations beyond this are refused (a frame count must fit
// its integer).
constexpr double kLargestNumber = 1.0e15;
constexpr double kHighestFrameRate = 1000.0;
constexpr double kHighestSeed = 4294967295.0;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A plain decimal number: digits, a point and more digits after it when
// fractions are allowed. No sign, exponent, hexadecimal form or spaces, and
// no point without digits after it ("5."), so a number reads the same to the
// player as to the one who wrote it.
bool ParseDecimal(const char* text, bool allowFraction, double& outValue)
{
    const char* const end = text + std::strlen(text);
    if (text == end || !IsDigit(*text))
        return false;
    const char* const point = std::find(text, end, '.');
    if (point != end && (!allowFraction || point + 1 == end || !IsDigit(point[1])))
        return false;
    const std::from_chars_result result = std::from_chars(text, end, outValue, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && outValue <= kLargestNumber;
}

bool ParseNumber(const char* text, double& outValue)
{
    return ParseDecimal(text, true, outValue);
}

bool ParseWholeNumber(const char* text, double lowest, double highest, double& outValue)
{
    return ParseDecimal(text, false, outValue) && outValue >= lowest && outValue <= highest;
}

// One side of a screen size: decimal digits only, 1 to 8192.
bool ParseScreenSide(std::string_view text, int& outSide)
{
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), outSide);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && outSide >= 1 && outSide <= 8192;
}

// "WxH" and nothing after it, the sides in either order: a device's main
// screen is held upright (its shorter side is its width), and the game turns
// its view to its own orientation, so 960x640 is the same screen as 640x960.
bool ParseScreen(std::string_view text, int& outWidth, int& outHeight)
{
    const size_t x = text.find('x');
    if (x == std::string_view::npos || !ParseScreenSide(text.substr(0, x), outWidth) ||
        !ParseScreenSide(text.substr(x + 1), outHeight))
        return false;
    if (outWidth > outHeight)
        std::swap(outWidth, outHeight);
    return true;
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

// "PORT" (every interface) or "HOST:PORT" with a dotted IPv4 HOST; port 0 is any free port.
bool ParseServerAddress(const std::string& text, Velto::ShellOptions& options)
{
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    uint32_t address = 0;
    double number = 0.0;
    if ((!host.empty() || colon != std::string::npos) && !Velto::IsDottedIPv4(host, address))
        return false;
    if (!ParseWholeNumber(port.c_str(), 0.0, 65535.0, number))
        return false;
    options.serverBindHost = host;
    options.serverPort = static_cast<int>(number);
    return true;
}

// The player as it was started, for the pointer to --help.
const char* g_ProgramName = "velto-player";

// A usage error: one line saying what is wrong, with the way to the options.
int Usage(const std::string& problem)
{
    std::fprintf(stderr, "velto-player: %s ('%s --help' lists the options)\n", problem.c_str(), g_ProgramName);
    return 2;
}

// What an option's value must be, for the message when it is not.
struct ValueOption {
    const char* name;
    const char* expected;
};

constexpr ValueOption kValueOptions[] = {
    {"--frames", "a number of frames (0 or more)"},
    {"--fixed-fps", "a whole number of frames per second (1 to 1000)"},
    {"--seed", "a whole number (0 to 4294967295)"},
    {"--seconds", "a number of seconds (0 or more)"},
    {"--audio", "an audio output (null, sdl or wav:FILE)"},
    {"--output", "a folder"},
    {"--server", "a port (0 to 65535), or an IPv4 address and a port HOST:PORT"},
    {"--connect", "an address HOST:PORT"},
    {"--touch-script", "a file"},
    {"--frame-times", "a file"},
    {"--screen", "a size WxH (1 to 8192 each)"},
};

const ValueOption* FindValueOption(const std::string& argument)
{
    for (const ValueOption& option : kValueOptions) {
        if (argument == option.name)
            return &option;
    }
    return nullptr;
}

// Takes the value of one option into the options; false when it is not one.
bool TakeValue(const std::string& option, const char* value, Velto::ShellOptions& options)
{
    double number = 0.0;
    if (option == "--frames" && ParseWholeNumber(value, 0.0, kLargestNumber, number))
        options.frameCount = static_cast<int64_t>(number);
    else if (option == "--fixed-fps" && ParseWholeNumber(value, 1.0, kHighestFrameRate, number))
        options.framesPerSecond = static_cast<int>(number);
    else if (option == "--seed" && ParseWholeNumber(value, 0.0, kHighestSeed, number)) {
        options.seeded = true;
        options.seed = static_cast<uint32_t>(number);
    } else if (option == "--seconds" && ParseNumber(value, number))
        options.duration = number;
    else if (option == "--audio" && IsAudioOutput(value))
        options.audio = value;
    else if (option == "--output" && *value != '\0')
        options.outputFolder = value;
    else if (option == "--server" && ParseServerAddress(value, options))
        return true;
    else if (option == "--connect" && IsHostAndPort(value))
        options.connectTo = value;
    else if (option == "--touch-script" && *value != '\0')
        options.touchScriptPath = value;
    else if (option == "--frame-times" && *value != '\0')
        options.frameTimesPath = value;
    else if (option == "--screen" && ParseScreen(value, options.screenWidth, options.screenHeight))
        return true;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Velto::ShellOptions options;
    if (argc > 0 && argv[0][0] != '\0')
        g_ProgramName = argv[0];
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--windowed") {
            options.windowed = true;
        } else if (argument == "--fast") {
            options.asFastAsPossible = true;
        } else if (argument == "--gles1") {
            options.api = Velto::GlesApiChoice::kForceES11;
        } else if (const ValueOption* option = FindValueOption(argument)) {
            if (i + 1 >= argc)
                return Usage(argument + " needs a value: " + option->expected);
            const char* value = argv[++i];
            if (!TakeValue(argument, value, options))
                return Usage(argument + ": '" + value + "' is not " + option->expected);
        } else if (argument.empty()) {
            return Usage("an empty argument is no bundle folder");
        } else if (argument[0] != '-' && options.bundlePath.empty()) {
            options.bundlePath = argument;
        } else if (argument[0] != '-') {
            return Usage("more than one bundle folder: " + argument);
        } else {
            return Usage("unknown option: " + argument);
        }
    }
    if (options.bundlePath.empty())
        return Usage("no bundle folder given");
    Velto::AppController shell(options);
    return shell.Run();
}
