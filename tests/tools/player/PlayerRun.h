#pragma once
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// Runs the velto-player executable (VELTO_PLAYER_PATH) for the player's tests.
namespace Velto {

struct PlayerRun {
    int status = -1;
    std::string output;   // standard output and standard error together
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs a program with the arguments (no shell is involved in building the
// argument list: every argument is single-quoted) and collects its output.
inline PlayerRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& environment = "")
{
    Testing::TemporaryDirectory scratch;
    std::string command = environment + " '" + program + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " > '" + (scratch / "output") + "' 2>&1";
    PlayerRun run;
    const int result = std::system(command.c_str());
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.output = ReadText(scratch / "output");
    return run;
}

// Runs velto-player with the arguments and collects its output.
inline PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::string& environment = "")
{
    return RunProgram(VELTO_PLAYER_PATH, arguments, environment);
}

// The first line of a program's output, without its line end.
inline std::string FirstLine(const std::string& output)
{
    return output.substr(0, output.find('\n'));
}

} // namespace Velto
