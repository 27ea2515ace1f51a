#pragma once
#include <string>

namespace Velto::Testing {

// Files of the checkout and of the build folder as test programs and
// benchmarks name them: a path below its root, joined to the root at run
// time. The roots are compiled into one small file (TestPaths.cpp), so every
// other object file of a test program is the same whatever folder the
// checkout is in, and a clone elsewhere builds it from the compiler cache.
// CMake's velto_test_definitions() turns path definitions into these calls.
std::string TestSourcePath(const char* relative);
std::string TestBuildPath(const char* relative);

} // namespace Velto::Testing
