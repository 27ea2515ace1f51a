# Configures and builds the clang build folder of the sanitizers: the engine,
# the tools, the tests of the sanitizer pass's labels and the fuzzers, checked
# by the address and undefined-behaviour sanitizers. Run with cmake -P and:
#   -DSOURCE_DIR=<repository> -DBUILD_DIR=<sanitizer build folder>
foreach(variable SOURCE_DIR BUILD_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BuildSanitizerTree.cmake needs -D${variable}=...")
    endif()
endforeach()

# The build runs checked programs too (the content tool makes the bundles).
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1")

include(${CMAKE_CURRENT_LIST_DIR}/SanitizerBuild.cmake)
string(TIMESTAMP started "%s")
velto_configure_sanitizer_build(${SOURCE_DIR} ${BUILD_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -j ${VELTO_BUILD_JOBS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the sanitizer build in ${BUILD_DIR} failed")
endif()
string(TIMESTAMP finished "%s")
math(EXPR seconds "${finished} - ${started}")
message(STATUS "sanitizer build: ${seconds} s with ${VELTO_BUILD_JOBS} jobs")
