#pragma once
#include <gtest/gtest.h>

#include <sys/types.h>

namespace Velto::Testing {

// Starts a private X server for the windowed tests and points DISPLAY at it.
// The server picks a free display number itself (-displayfd), so several test
// processes can run at once; its answer doubles as the ready signal.
class XvfbEnvironment final : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    pid_t m_Server = -1;
};

} // namespace Velto::Testing
