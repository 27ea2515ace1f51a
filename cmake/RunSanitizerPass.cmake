# The sanitizer pass: runs the tests of its labels (VELTO_SANITIZER_LABELS in
# SanitizerBuild.cmake) in the clang build folder that BuildSanitizerTree.cmake
# made (address and undefined-behaviour checks, the latter fatal). Run with
# cmake -P and:
#   -DBUILD_DIR=<sanitizer build folder>
# There each test program of those labels is one CTest entry (or a few shards)
# running all its tests (velto_register_tests in cmake/Velto.cmake).
if(NOT DEFINED BUILD_DIR)
    message(FATAL_ERROR "RunSanitizerPass.cmake needs -DBUILD_DIR=...")
endif()

# Mono's own allocations still held at exit are not leaks of ours; any
# undefined behaviour stops the program with a stack trace.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1")

include(${CMAKE_CURRENT_LIST_DIR}/SanitizerBuild.cmake)
set(arguments --test-dir ${BUILD_DIR} --output-on-failure -j ${VELTO_BUILD_JOBS} -L ${VELTO_SANITIZER_LABELS})
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} ${arguments} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the sanitizer pass failed (${result}); its tests run in ${BUILD_DIR}")
endif()
