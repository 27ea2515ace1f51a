// Compiles the test programs' precompiled header (tests/CMakeLists.txt); GoogleTest's
// own main makes it a program.
