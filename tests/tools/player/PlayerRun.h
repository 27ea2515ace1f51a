#pragma once
#include "Support/TemporaryDirectory.h"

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

// Runs velto-player with the arguments (no shell is involved in building the
// argument list: every argument is single-quoted) and collects its output.
inline PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::string& environment = "")
{
    Testing::TemporaryDirectory scratch;
    std::string command = environment + " '" VELTO_PLAYER_PATH "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " > '" + (scratch / "output") + "' 2>&1";
    PlayerRun run;
    const int result = std::system(command.c_str());
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.output = ReadText(scratch / "output");
    return run;
}

} // namespace Velto
