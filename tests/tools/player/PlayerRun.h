#pragma once
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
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

// Little-endian numbers at an offset of a file's bytes (as ReadText gives them).
inline uint32_t ReadU32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

inline uint16_t ReadU16(const std::string& bytes, size_t offset)
{
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The reports of a text in a player's log: the lines that hold it, written
// whole, and the repeats counted by the summary lines that hold it and then
// their count ("... (repeated 29 more times in the last second)").
struct LogReportCount {
    int whole = 0;
    int repeats = 0;
    int Total() const { return whole + repeats; }
};

inline LogReportCount CountReportsInLog(const std::string& log, const std::string& text)
{
    static constexpr char kRepeated[] = " (repeated ";
    LogReportCount count;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(text);
        if (at == std::string::npos)
            continue;
        const size_t summary = line.find(kRepeated, at + text.size());
        if (summary == std::string::npos)
            ++count.whole;
        else
            count.repeats += std::atoi(line.c_str() + summary + sizeof(kRepeated) - 1);
    }
    return count;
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

// velto-player in a child process, its output (standard output and standard
// error) in a file, with the environment's NAME=VALUE settings added. It is
// killed when the object goes away unless it ended before, and when the test
// program dies.
class PlayerProcess {
public:
    PlayerProcess(const std::vector<std::string>& arguments, const std::string& outputFile,
                  const std::vector<std::string>& environment = {})
        : m_OutputFile(outputFile)
    {
        const std::string player = VELTO_PLAYER_PATH;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(player.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        m_Pid = fork();
        if (m_Pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (const std::string& setting : environment)
                putenv(const_cast<char*>(setting.c_str()));
            const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            execv(player.c_str(), argv.data());
            _exit(127);
        }
    }
    ~PlayerProcess()
    {
        if (m_Pid > 0 && !m_Ended)
            Kill(SIGKILL);
    }
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // True once the player ended, with its wait status; does not wait.
    bool HasEnded(int& outStatus)
    {
        if (!m_Ended && m_Pid > 0 && waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
            m_Ended = true;
        outStatus = m_Status;
        return m_Ended;
    }
    // Sends the signal and waits for the player to end; its wait status.
    int Kill(int signal)
    {
        if (!m_Ended && m_Pid > 0) {
            kill(m_Pid, signal);
            waitpid(m_Pid, &m_Status, 0);
            m_Ended = true;
        }
        return m_Status;
    }

    const std::string& OutputFile() const { return m_OutputFile; }

private:
    std::string m_OutputFile;
    pid_t m_Pid = -1;
    bool m_Ended = false;
    int m_Status = 0;
};

// The first line of a program's output, without its line end.
inline std::string FirstLine(const std::string& output)
{
    return output.substr(0, output.find('\n'));
}

} // namespace Velto
