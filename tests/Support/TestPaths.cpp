#include "Support/TestPaths.h"

namespace Velto::Testing {

std::string TestSourcePath(const char* relative)
{
    return std::string(VELTO_TEST_SOURCE_ROOT "/") + relative;
}

std::string TestBuildPath(const char* relative)
{
    return std::string(VELTO_TEST_BUILD_ROOT "/") + relative;
}

} // namespace Velto::Testing
