#include "Support/TestPaths.h"

namespace Velto::Testing {

namespace {

// The root itself for an empty relative path, as the folder was named
// before it was resolved at run time (no trailing '/').
std::string BelowRoot(const char* root, const char* relative)
{
    return *relative == '\0' ? std::string(root) : std::string(root) + "/" + relative;
}

} // namespace

std::string TestSourcePath(const char* relative)
{
    return BelowRoot(VELTO_TEST_SOURCE_ROOT, relative);
}

std::string TestBuildPath(const char* relative)
{
    return BelowRoot(VELTO_TEST_BUILD_ROOT, relative);
}

} // namespace Velto::Testing
