#include "XvfbEnvironment.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Velto::Testing {

void XvfbEnvironment::SetUp()
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    m_Server = fork();
    ASSERT_GE(m_Server, 0);
    if (m_Server == 0) {
        close(pipeEnds[0]);
        const std::string fd = std::to_string(pipeEnds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    // Xvfb writes the display number and a newline once it accepts clients;
    // end of file means it failed to start.
    std::string number;
    char c = 0;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeEnds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

void XvfbEnvironment::TearDown()
{
    if (m_Server <= 0)
        return;
    kill(m_Server, SIGTERM);
    waitpid(m_Server, nullptr, 0);
    m_Server = -1;
}

} // namespace Velto::Testing
