// The player, the content tool and the local services given bad command lines
// and bad input: each exits with its documented status and says first what is
// wrong (the shell's "-> " progress lines aside).
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Velto {
namespace {

// The first line that is not one of the player shell's "-> " progress lines.
std::string FirstMessageLine(const std::string& output)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("-> ", 0) != 0)
            return line;
    }
    return std::string();
}

// A bundle source folder: bundle.txt listing the assemblies, and one level.
std::string WriteBundleSource(const Testing::TemporaryDirectory& folder, const std::string& assembly,
                              const std::string& scene)
{
    std::ofstream(folder / "bundle.txt") << "assembly VeltoEngine.dll\n"
                                            "assembly VeltoEngineEditor.dll\n"
                                            "assembly " << assembly << "\n"
                                            "level level.scene\n";
    std::ofstream(folder / "level.scene") << scene;
    return folder / "bundle.txt";
}

struct BadInputCase {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    int status;
    const char* firstLine;   // the first message line starts with it
};

void ExpectRefused(const BadInputCase& c)
{
    SCOPED_TRACE(c.name);
    const PlayerRun run = RunProgram(c.program, c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(FirstMessageLine(run.output).rfind(c.firstLine, 0), 0u) << run.output;
}

// A bad command line: status 2 and one line, the problem and the way to the
// options, without the usage after it or any start-up line before it.
TEST(BadInputTests, ThePlayerRefusesBadCommandLinesInOneLine)
{
    struct CommandLineCase {
        const char* name;
        std::vector<std::string> arguments;
        std::string problem;   // the line without "velto-player: " and the pointer to --help
    };
    const CommandLineCase cases[] = {
        {"a count that is no number", {"--frames", "abc", VELTO_DEMO_BUNDLE},
         "--frames: 'abc' is not a number of frames (0 or more)"},
        {"a count in hexadecimal", {"--frames", "0x10", VELTO_DEMO_BUNDLE},
         "--frames: '0x10' is not a number of frames (0 or more)"},
        {"a count with an exponent", {"--frames", "1e2", VELTO_DEMO_BUNDLE},
         "--frames: '1e2' is not a number of frames (0 or more)"},
        {"a count with a sign", {"--frames", "+5", VELTO_DEMO_BUNDLE},
         "--frames: '+5' is not a number of frames (0 or more)"},
        {"a count after a space", {"--frames", " 5", VELTO_DEMO_BUNDLE},
         "--frames: ' 5' is not a number of frames (0 or more)"},
        {"a part of a frame", {"--frames", "2.5", VELTO_DEMO_BUNDLE},
         "--frames: '2.5' is not a number of frames (0 or more)"},
        {"seconds in hexadecimal", {"--seconds", "0x1p3", VELTO_DEMO_BUNDLE},
         "--seconds: '0x1p3' is not a number of seconds (0 or more)"},
        {"seconds with a point and no digits after it", {"--seconds", "5.", VELTO_DEMO_BUNDLE},
         "--seconds: '5.' is not a number of seconds (0 or more)"},
        {"a frame rate in hexadecimal", {"--fixed-fps", "0x1e", VELTO_DEMO_BUNDLE},
         "--fixed-fps: '0x1e' is not a whole number of frames per second (1 to 1000)"},
        {"a seed below 0", {"--seed", "-1", VELTO_DEMO_BUNDLE},
         "--seed: '-1' is not a whole number (0 to 4294967295)"},
        {"a server port in hexadecimal", {"--server", "0x50", VELTO_DEMO_BUNDLE},
         "--server: '0x50' is not a port (0 to 65535), or an IPv4 address and a port HOST:PORT"},
        {"a server address that is no IPv4 address", {"--server", "localhost:0", VELTO_DEMO_BUNDLE},
         "--server: 'localhost:0' is not a port (0 to 65535), or an IPv4 address and a port HOST:PORT"},
        {"an empty output folder", {"--output", "", VELTO_DEMO_BUNDLE}, "--output: '' is not a folder"},
        {"an empty touch script", {"--touch-script", "", VELTO_DEMO_BUNDLE}, "--touch-script: '' is not a file"},
        {"an empty frame times file", {"--frame-times", "", VELTO_DEMO_BUNDLE}, "--frame-times: '' is not a file"},
        {"an option without its value", {"--frames"}, "--frames needs a value: a number of frames (0 or more)"},
        {"an unknown option", {"--what", VELTO_DEMO_BUNDLE}, "unknown option: --what"},
        {"no bundle folder", {"--fast"}, "no bundle folder given"},
        {"an empty bundle folder", {"--fast", ""}, "an empty argument is no bundle folder"},
        {"two bundle folders", {VELTO_DEMO_BUNDLE, VELTO_DEMO_BUNDLE},
         "more than one bundle folder: " + VELTO_DEMO_BUNDLE},
        {"a screen size with more after it", {"--screen", "10x10junk", VELTO_DEMO_BUNDLE},
         "--screen: '10x10junk' is not a size WxH (1 to 8192 each)"},
        {"a screen side with a sign", {"--screen", "+10x10", VELTO_DEMO_BUNDLE},
         "--screen: '+10x10' is not a size WxH (1 to 8192 each)"},
        {"a screen size without its height", {"--screen", "10x", VELTO_DEMO_BUNDLE},
         "--screen: '10x' is not a size WxH (1 to 8192 each)"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayerRun run = RunPlayer(c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(run.output,
                  "velto-player: " + c.problem + " ('" + VELTO_PLAYER_PATH + " --help' lists the options)\n");
    }
}

// Files the player would hang on or could not write: each is named in one
// line and the run fails (status 1), before the engine starts where that can
// be known then. A FIFO stands for any file that is not a regular one (the
// frame times, written as they come, go into one that something reads).
TEST(BadInputTests, ThePlayerRefusesFilesItCannotReadOrWrite)
{
    Testing::TemporaryDirectory folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Writes beyond 64 blocks fail (EFBIG) instead of stopping the process.
    const std::string smallFiles = "ulimit -f 64; trap '' XFSZ;";
    struct FileCase {
        const char* name;
        std::vector<std::string> options;
        std::string environment;
        std::string message;
        bool engineStarts;
    };
    const FileCase cases[] = {
        {"a touch script that is a FIFO", {"--frames", "2", "--touch-script", fifo}, "",
         "Touch script '" + fifo + "' could not be read: it is not a regular file; the player refuses the script and "
         "stops", false},
        {"a recording into a FIFO", {"--frames", "2", "--audio", "wav:" + fifo}, "",
         "Cannot record the audio to '" + fifo + "': it is not a regular file", false},
        {"a recording into a missing folder", {"--frames", "2", "--audio", "wav:/no/such/dir/x.wav"}, "",
         "Cannot record the audio to '/no/such/dir/x.wav': there is no folder '/no/such/dir'", false},
        {"a recording too long for the file", {"--frames", "60", "--audio", "wav:" + (folder / "long.wav")},
         smallFiles, "Could not write the audio recording to " + (folder / "long.wav"), true},
        {"frame times into a full device", {"--frames", "5", "--frame-times", "/dev/full"}, "",
         "Could not write the frame times file '/dev/full': No space left on device; the player stops timing frames "
         "and exits with status 1", false},
        {"frame times into a FIFO that nothing reads", {"--frames", "2", "--frame-times", fifo}, "",
         "Could not create the frame times file '" + fifo + "': it is a FIFO that nothing reads", false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--fast"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(VELTO_DEMO_BUNDLE);
        const PlayerRun run = RunProgram(VELTO_PLAYER_PATH, arguments, c.environment);
        EXPECT_EQ(run.status, 1) << run.output;
        const size_t found = run.output.find(c.message);
        EXPECT_NE(found, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(c.message, found + 1), std::string::npos) << "one line:\n" << run.output;
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching") != std::string::npos, c.engineStarts)
            << run.output;
    }
}

// A bundle path that is wrong is said in one line, before the engine starts,
// with nothing before it (the start-up's registration line goes to the log).
TEST(BadInputTests, AFolderWithoutABundleIsRefusedInOneLine)
{
    Testing::TemporaryDirectory folder;
    const std::string empty = folder / "empty";
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    const std::string dataFolder = folder / "data-folder";
    ASSERT_EQ(mkdir(dataFolder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dataFolder + "/Data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dataFolder + "/Data/mainData").c_str(), 0755), 0);
    struct FolderCase {
        const char* name;
        std::string bundle;
        std::string output;
    };
    const FolderCase cases[] = {
        {"a missing folder", folder / "missing", "There is no bundle folder '" + (folder / "missing") + "'\n"},
        {"an empty folder", empty, "The folder '" + empty + "' holds no bundle: Data/mainData is missing\n"},
        {"a folder where mainData should be", dataFolder,
         "The folder '" + dataFolder + "' holds no bundle: Data/mainData is not a regular file\n"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayerRun run = RunPlayer({"--fast", "--frames", "2", c.bundle});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, c.output);
    }
}

// A window asked for where no display answers: SDL would fall back to a video
// driver that shows nothing, and the game would run unseen until killed. The
// player says so in one line and ends at once, before the engine starts (a
// minute's limit turns a run that never ends into a failure); a driver the
// user chose stands.
TEST(BadInputTests, AWindowWithNoDisplayIsRefusedInOneLine)
{
    Testing::TemporaryDirectory runtime;
    struct DisplayCase {
        const char* name;
        std::string environment;
        const char* said;   // empty: the window opens and the run ends normally
    };
    const std::string common = "XDG_RUNTIME_DIR='" + runtime.Path() + "' timeout 60 env -u SDL_VIDEODRIVER";
    const DisplayCase cases[] = {
        {"no display", common + " -u DISPLAY -u WAYLAND_DISPLAY",
         "No display to open the window on (DISPLAY is not set, WAYLAND_DISPLAY is not set; SDL fell back to its "
         "'offscreen' video driver, which shows nothing): play headless, without --windowed, or under a virtual "
         "display, as in 'xvfb-run tools/run-game --windowed'"},
        {"a display that answers nothing", common + " -u WAYLAND_DISPLAY DISPLAY=:9731",
         "No display to open the window on (DISPLAY ':9731' answers nothing, WAYLAND_DISPLAY is not set; "},
        {"the offscreen driver chosen", common + " -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen", ""},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayerRun run =
            RunPlayer({"--windowed", "--audio", "null", "--fast", "--frames", "3", VELTO_DEMO_BUNDLE}, c.environment);
        if (c.said[0] == '\0') {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("-> player finished after 3 frames"), std::string::npos) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(FirstMessageLine(run.output).rfind(c.said, 0), 0u) << run.output;
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << run.output;
    }
}

TEST(BadInputTests, ARunAskedToConnectThatNeverConnectsFails)
{
    // Nothing listens on port 1 of the loopback address.
    const PlayerRun run =
        RunProgram(VELTO_PLAYER_PATH, {"--fast", "--frames", "10", "--connect", "127.0.0.1:1", VELTO_DEMO_BUNDLE});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("-> player finished after 10 frames"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Network: no connection to 127.0.0.1:1 was made; the player ran alone\n"),
              std::string::npos)
        << run.output;
}

TEST(BadInputTests, TheLocalServicesRefuseUnknownOptionsAndValuesOutOfRange)
{
    const BadInputCase cases[] = {
        {"an unknown option", VELTO_NETSERVICE_PATH, {"--bogus"}, 2, "velto-netservice: unknown option: --bogus"},
        {"a NAT type out of range", VELTO_NETSERVICE_PATH, {"--tester", "0", "--nat-type", "7"}, 2,
         "velto-netservice: --nat-type: '7' is not a NAT type from 1 to 4"},
        {"a NAT type of 0", VELTO_NETSERVICE_PATH, {"--tester", "0", "--nat-type", "0"}, 2,
         "velto-netservice: --nat-type: '0' is not a NAT type from 1 to 4"},
        {"an option without its value", VELTO_NETSERVICE_PATH, {"--master"}, 2,
         "velto-netservice: --master: needs a value"},
        {"no role", VELTO_NETSERVICE_PATH, {"--seconds", "1"}, 2, "velto-netservice: no role given"},
        {"a bad address", VELTO_NETSERVICE_PATH, {"--master", "localhost:x"}, 2,
         "velto-netservice: --master: 'localhost:x' is not an address HOST:PORT or PORT"},
    };
    for (const BadInputCase& c : cases)
        ExpectRefused(c);
}

TEST(BadInputTests, TheContentToolNamesTheFirstFaultOfABundleSource)
{
    struct Case {
        const char* name;
        const char* assembly;
        const char* scene;
        std::string firstLine;   // after "velto-content: ", FOLDER for the source folder
    };
    const Case cases[] = {
        {"a misspelt assembly", "DemoScriptz.dll", "object Drone\n    script Mover\n",
         VELTO_DEMO_BUNDLE + "/Data/Managed/DemoScriptz.dll: missing (an assembly the bundle file lists)"},
        {"a misspelt keyword", "DemoScripts.dll",
         "objekt Drone\n    position 1 2 3\n    script Mover\n        field speed 2\n",
         "FOLDER/level.scene:1: unknown word 'objekt'"},
        {"a word for a number", "DemoScripts.dll", "object Drone\n    script Mover\n        field speed two\n",
         "FOLDER/level.scene:3: 'two' for 'speed': expected a number"},
        {"a missing material", "DemoScripts.dll",
         "object Box\n    component MeshRenderer\n        set m_Materials Nothing\n",
         "FOLDER/level.scene:3: 'Nothing' for 'm_Materials': expected a material name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TemporaryDirectory folder;
        const std::string bundleFile = WriteBundleSource(folder, c.assembly, c.scene);
        const PlayerRun run = RunProgram(VELTO_CONTENT_TOOL, {bundleFile, folder / "out", VELTO_DEMO_BUNDLE});
        std::string expected = std::string("velto-content: ") + c.firstLine;
        if (const size_t at = expected.find("FOLDER"); at != std::string::npos)
            expected.replace(at, 6, folder.Path());
        EXPECT_EQ(run.status, 1) << run.output;
        // One fault, one line: no cascade of follow-on complaints (the script
        // runtime's own start-up line aside).
        std::vector<std::string> messages;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("velto-content: ", 0) == 0)
                messages.push_back(line);
        }
        ASSERT_EQ(messages.size(), 1u) << run.output;
        EXPECT_EQ(messages[0].rfind(expected, 0), 0u) << run.output;
    }
}

} // namespace
} // namespace Velto
